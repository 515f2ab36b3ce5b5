// profiles_fuzz.cpp - binimg_profile (all methods and both directions) and
// img_profile on arbitrary small images and regions inside and across them, with
// failing heap blocks and image rows.
//
// Input: one byte of choices (bits 0-1: method 1, 2, 3 or another; bit 2: 'v',
// else 'h' (bit 5 with it: a direction that is neither); bit 3: img_profile on the
// page itself; bit 4: its invert; bit 6: the cut arrays start as heap blocks
// rather than NULL), bytes per row (1..8), rows (1..48), the image's bits, the
// region as four signed bytes (left, top, right, bottom), the parameter (16
// bits), a fault byte (0 none; 1, 2 a heap block once or from then on; 3, 4 an
// image row once or from then on) and its n, and the bytes a row the image
// claims beyond its bank's (0..2; past the end of the input 0).
//
// Without a fault: a region the functions refuse gives 0 and the record as it
// was, and so does an image that claims longer rows than its bank holds, before
// a heap block is asked for or a row fetched; any other gives 1 and cuts inside the region's measured span, with the
// kinds of methods 2 and 3. Method 1 is held against a plain run of the profile
// (counts, robust level, runs, the first lowest point of each gap), and
// binimg_profile's method 1 against img_profile on the page: both must give the
// same page positions. With a fault: 0 or 1, the arrays still the caller's heap
// blocks. In every case nothing is left allocated once the caller frees them.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ocrkernel/image.h"

namespace {

bool pixel(const std::string &bits, int bpr, int x, int y) {
    return (static_cast<unsigned char>(bits[static_cast<size_t>(y) * bpr + x / 8]) & (0x80 >> (x % 8))) != 0;
}

// Method 1 by its description, on the page: the cut positions, or none.
std::vector<int> reference_method1(const std::string &bits, int bpr, const ocr_rect &r, bool columns,
                                   int threshold, bool invert) {
    const int first = columns ? r.left : r.top, last = columns ? r.right : r.bottom;
    std::vector<long long> count(static_cast<size_t>(last) + 1, 0);
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            if (pixel(bits, bpr, x, y) != invert) ++count[static_cast<size_t>(columns ? x : y)];
    long long peak = -32767, total = 0;
    for (int j = first; j <= last; ++j) {
        peak = std::max(peak, count[j]);
        total += count[j];
    }
    if (total == 0) return {};
    long long level = peak / 2;
    float share = 0;
    while (share < 95.0f) {
        level = (level + peak + 1) / 2;
        long long below = 0;
        for (int j = first; j <= last; ++j)
            if (count[j] <= level) below += count[j];
        share = static_cast<float>(below * 100) / static_cast<float>(total);
    }
    const long long norm = std::min(level, peak);
    for (int j = first; j <= last; ++j) count[j] = count[j] * 100 / norm;
    std::vector<int> starts, ends;
    bool was_high = false;
    for (int j = first; j <= last; ++j) {
        const bool high = count[j] >= threshold;
        if (high && !was_high) starts.push_back(j);
        if (!high && was_high) ends.push_back(j);
        was_high = high;
    }
    std::vector<int> cuts;
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        int at = (ends[i] + starts[i + 1]) / 2;
        long long best = 32767;
        for (int j = ends[i]; j <= starts[i + 1]; ++j)
            if (count[j] < best) {
                best = count[j];
                at = j;
            }
        cuts.push_back(at);
    }
    return cuts;
}

// A cut record whose arrays are NULL or small heap blocks of libcorral.
profile_cuts fresh_cuts(bool heap) {
    profile_cuts c{-5, nullptr, nullptr};
    if (heap) {
        c.pos = static_cast<int16_t *>(OCR_malloc(6));
        c.kind = static_cast<int16_t *>(OCR_malloc(6));
        FUZZ_CHECK(c.pos && c.kind);
    }
    return c;
}

void release(profile_cuts &c) {
    OCR_free(c.pos);
    OCR_free(c.kind);
}

std::vector<int> positions(const profile_cuts &c) {
    FUZZ_CHECK(c.count >= 0);
    return std::vector<int>(c.pos, c.pos + c.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.u8();
    const int method_codes[4] = {1, 2, 3, choice & 0x80 ? 0 : 4};
    const int method = method_codes[choice & 3];
    const int direction = (choice & 4) ? ((choice & 0x20) ? 0 : OCRK_DIR_VERTICAL) : OCRK_DIR_HORIZONTAL;
    const bool columns = direction == OCRK_DIR_VERTICAL;
    const bool direct = choice & 8, invert = choice & 0x10, heap_arrays = choice & 0x40;
    const int bpr = 1 + in.u8() % 8;
    const int rows = 1 + in.u8() % 48;
    std::string bits = in.bytes(static_cast<size_t>(bpr) * rows);
    bits.resize(static_cast<size_t>(bpr) * rows, '\0');
    ocr_rect r;
    r.left = static_cast<int8_t>(in.u8());
    r.top = static_cast<int8_t>(in.u8());
    r.right = static_cast<int8_t>(in.u8());
    r.bottom = static_cast<int8_t>(in.u8());
    const int parameter = in.i16();
    const int fault = in.u8() % 5;
    const long nth = 1 + in.u8() % 8;
    const int wider = in.u8() % 3;

    const fuzz::Live before = fuzz::Live::now();
    {
        const fuzz::BankImage img(bpr, rows, bits);
        bank_image claimed = *img.image();
        claimed.bytes_per_row += wider;
        profile_cuts cuts = fresh_cuts(heap_arrays);
        const profile_cuts untouched = cuts;
        corral_fault_disarm_all(); // the takes are counted from here
        if (fault) corral_fault_arm(fault <= 2 ? CORRAL_FAULT_HEAP : CORRAL_FAULT_BANK_GET, nth, fault % 2 == 0);
        bool usable;
        int got;
        if (direct) {
            // the rows of the region must lie inside the buffer
            r.bottom = std::min(r.bottom, rows - 1);
            got = img_profile(reinterpret_cast<const uint8_t *>(bits.data()), bpr, &r, direction, &cuts, parameter,
                              invert);
            usable = r.left >= 0 && r.top >= 0 && r.right >= r.left && r.bottom >= r.top && r.right / 8 < bpr;
        } else {
            got = binimg_profile(&claimed, &r, direction, method, &cuts, parameter);
            usable = !wider && r.right - r.left > 8 && r.left >= 0 && r.right / 8 < bpr && r.top >= 0 &&
                     r.top <= r.bottom && r.bottom < rows;
            if (wider)
                FUZZ_CHECK(corral_fault_calls(CORRAL_FAULT_HEAP) == 0 && corral_fault_calls(CORRAL_FAULT_BANK_GET) == 0);
        }
        const bool faulted = fault && corral_fault_calls(fault <= 2 ? CORRAL_FAULT_HEAP : CORRAL_FAULT_BANK_GET) >= nth;
        corral_fault_disarm_all();

        if (!usable) {
            FUZZ_CHECK(got == 0);
            FUZZ_CHECK(cuts.count == untouched.count && cuts.pos == untouched.pos && cuts.kind == untouched.kind);
        } else if (faulted) {
            FUZZ_CHECK(got == 0 || got == 1);
            if (got == 0) FUZZ_CHECK(cuts.count == 0 || cuts.count == untouched.count);
        } else {
            FUZZ_CHECK(got == 1);
            const std::vector<int> pos = positions(cuts);
            const int first = columns ? r.left : r.top, last = columns ? r.right : r.bottom;
            for (int p : pos) FUZZ_CHECK(p >= first && p <= last);
            if (direct || method == 1) {
                const std::vector<int> want = reference_method1(bits, bpr, r, columns, parameter, direct && invert);
                FUZZ_CHECK(pos == want);
                if (want.empty()) FUZZ_CHECK(cuts.pos == untouched.pos && cuts.kind == untouched.kind);
                if (!direct) {
                    // the same cuts as img_profile on the page itself
                    profile_cuts page = fresh_cuts(false);
                    FUZZ_CHECK(img_profile(reinterpret_cast<const uint8_t *>(bits.data()), bpr, &r, direction, &page,
                                           parameter, 0) == 1);
                    FUZZ_CHECK(positions(page) == pos);
                    release(page);
                }
            } else if (method == 2 || method == 3) {
                for (int k = 0; k < cuts.count; ++k)
                    FUZZ_CHECK(cuts.kind[k] == OCRK_CUT_BLANK || cuts.kind[k] == OCRK_CUT_STRONG ||
                               cuts.kind[k] == OCRK_CUT_WEAK);
                if (method == 3) {
                    FUZZ_CHECK(cuts.count <= 1);
                    // never at the copy's first column (the region's first byte) or row
                    if (cuts.count == 1) FUZZ_CHECK(pos[0] > (columns ? 8 * (r.left / 8) : r.top));
                }
            } else {
                FUZZ_CHECK(cuts.count == 0);
            }
        }
        release(cuts);
    }
    FUZZ_CHECK(fuzz::Live::now() == before);
    return 0;
}
