// components_fuzz.cpp - GetComponentsByConnectedNeighborExt on arbitrary small
// images and regions, with failing heap blocks, image rows or component records;
// FindAllNeighbor and FindSpecificNeighbor on arbitrary matrices, seeds, masks
// and point buffers too small for their component.
//
// Input: one byte choosing the function. For the extraction: bytes per row
// (1..8), rows (1..48), the image's bits, a region byte (0: none, else four
// signed bytes follow, left, top, right, bottom, scaled by 2), the minimum pixel
// count (signed byte), a fault byte (0 none; 1, 2 a heap block once or from then
// on; 3, 4 an image row once or from then on; 5 the component pool holding n - 1
// records) and its n (1..8, so that a failing row is one of those the page is
// unpacked from), and the bytes a row the image claims beyond its bank's (0..2;
// past the end of the input 0). For the searches: width and height (3..24), the matrix
// bytes (the frame is cleared), the seed's x and y, the capacity (0..64), the
// mask and the start index (signed byte).
//
// The extraction is held against a plain eight-connected flood fill of the
// unpacked page with its frame cleared, scanning the region cut to the page: the
// same components, in the same order, with the same boxes and pixel counts. A
// failure must give 0 and no list, with everything released; an image that
// claims longer rows than its bank holds must be refused so before a heap block
// is asked for or a row fetched. The searches are
// held against a plain first-in-first-out search that stores a point only while
// the buffer has room: the same points and the same matrix afterwards.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ocrkernel/image.h"

namespace {

struct Found {
    int32_t left, top, right, bottom;
    uint32_t pixels;
};

const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// The components met scanning the region of the page, by a plain flood fill.
std::vector<Found> reference_components(const fuzz::BankImage &img, bool whole, ocr_rect region, int min_pixels) {
    const int w = img.width(), h = img.height();
    std::vector<uint8_t> m(static_cast<size_t>(w) * h, 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) m[static_cast<size_t>(y) * w + x] = img.ink(x, y);
    if (whole) region = {0, 0, w - 1, h - 1};
    region.left = std::max(region.left, 0);
    region.top = std::max(region.top, 0);
    region.right = std::min(region.right, w - 1);
    region.bottom = std::min(region.bottom, h - 1);
    std::vector<Found> out;
    for (int y = region.top; y <= region.bottom; ++y)
        for (int x = region.left; x <= region.right; ++x) {
            if (!m[static_cast<size_t>(y) * w + x]) continue;
            Found f{x, y, x, y, 0};
            std::deque<std::pair<int, int>> queue{{x, y}};
            m[static_cast<size_t>(y) * w + x] = 0;
            while (!queue.empty()) {
                auto [px, py] = queue.front();
                queue.pop_front();
                ++f.pixels;
                f.left = std::min(f.left, px);
                f.right = std::max(f.right, px);
                f.top = std::min(f.top, py);
                f.bottom = std::max(f.bottom, py);
                for (int k = 0; k < 8; ++k) {
                    const int nx = px + dx[k], ny = py + dy[k];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !m[static_cast<size_t>(ny) * w + nx]) continue;
                    m[static_cast<size_t>(ny) * w + nx] = 0;
                    queue.push_back({nx, ny});
                }
            }
            if (static_cast<long long>(f.pixels) > min_pixels) out.push_back(f);
        }
    return out;
}

void check_extraction(fuzz::Input &in) {
    const int bpr = 1 + in.u8() % 8;
    const int rows = 1 + in.u8() % 48;
    const std::string bits = in.bytes(static_cast<size_t>(bpr) * rows);
    const bool whole = in.u8() == 0;
    ocr_rect region{};
    if (!whole) {
        region.left = 2 * static_cast<int8_t>(in.u8());
        region.top = 2 * static_cast<int8_t>(in.u8());
        region.right = 2 * static_cast<int8_t>(in.u8());
        region.bottom = 2 * static_cast<int8_t>(in.u8());
    }
    const int min_pixels = static_cast<int8_t>(in.u8());
    const int fault = in.u8() % 6;
    const long nth = 1 + in.u8() % 8;
    const int wider = in.u8() % 3;

    const fuzz::Live before = fuzz::Live::now();
    {
        const fuzz::BankImage img(bpr, rows, bits);
        bank_image claimed = *img.image();
        claimed.bytes_per_row += wider;
        const std::vector<Found> expected = reference_components(img, whole, region, min_pixels);
        std::vector<void *> held;
        int fault_kind = -1;
        corral_fault_disarm_all(); // the takes are counted from here
        if (fault == 5) {
            for (int n = ocrk::detail::pool_free_count(ocrk::detail::POOL_CPNT); n > nth - 1; --n)
                held.push_back(ocrk::detail::cpnt_node_get());
            corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
        } else if (fault) {
            fault_kind = fault <= 2 ? CORRAL_FAULT_HEAP : CORRAL_FAULT_BANK_GET;
            corral_fault_arm(fault_kind, nth, fault % 2 == 0);
        }
        cpnt_node *list = reinterpret_cast<cpnt_node *>(&held); // must be written
        const int got = GetComponentsByConnectedNeighborExt(&claimed, whole ? nullptr : &region, min_pixels, &list);
        const bool took = corral_fault_calls(CORRAL_FAULT_HEAP) > 0 || corral_fault_calls(CORRAL_FAULT_BANK_GET) > 0;
        // The page is unpacked from its rows first; the scan may fetch them again,
        // but only to go faster: a row that fails it there costs nothing.
        const bool failed = wider        ? true
                            : fault == 5 ? static_cast<long>(expected.size()) >= nth
                            : fault == 0 ? false
                            : fault <= 2 ? corral_fault_calls(fault_kind) >= nth
                                         : nth <= rows;
        corral_fault_disarm_all();
        if (wider) FUZZ_CHECK(!took);
        for (void *r : held) ocrk::detail::cpnt_node_put(static_cast<cpnt_node *>(r));
        corral_console_take();
        if (failed) {
            FUZZ_CHECK(got == 0);
            FUZZ_CHECK(list == nullptr);
        } else {
            FUZZ_CHECK(got == 1);
            size_t i = 0;
            for (cpnt_node *c = list; c; c = c->next, ++i) {
                FUZZ_CHECK(i < expected.size());
                const Found &f = expected[i];
                cpnt_node want{};
                want.coord_left = want.ori_left = f.left;
                want.coord_right = want.ori_right = f.right;
                want.coord_top = want.ori_top = f.top;
                want.coord_bottom = want.ori_bottom = f.bottom;
                want.pixel_count = f.pixels;
                want.next = c->next;
                FUZZ_CHECK(std::memcmp(c, &want, sizeof want) == 0);
            }
            FUZZ_CHECK(i == expected.size());
            while (list) {
                cpnt_node *next = list->next;
                cpnt_free(list);
                list = next;
            }
        }
    }
    FUZZ_CHECK(fuzz::Live::now() == before);
}

// The plain search: FIFO over the stored points, a point stored while there is
// room, every taken pixel cleared. mask < 0 takes every nonzero pixel.
size_t reference_search(std::vector<uint8_t> &m, int w, int x, int y, std::vector<ocr_point> &points,
                        size_t capacity, size_t start, int mask) {
    size_t next = start;
    auto take = [&](int px, int py) {
        m[static_cast<size_t>(py) * w + px] = 0;
        if (next < capacity) points[next++] = {px, py};
    };
    take(x, y);
    for (size_t i = start; i < next; ++i)
        for (int k = 0; k < 8; ++k) {
            const int nx = points[i].x + dx[k], ny = points[i].y + dy[k];
            const uint8_t v = m[static_cast<size_t>(ny) * w + nx];
            if (mask < 0 ? v != 0 : (v & mask) != 0) take(nx, ny);
        }
    return next;
}

void check_search(fuzz::Input &in, bool specific) {
    const int w = 3 + in.u8() % 22, h = 3 + in.u8() % 22;
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h, 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) bytes[static_cast<size_t>(y) * w + x] = in.u8();
    const int x = 1 + in.u8() % (w - 2), y = 1 + in.u8() % (h - 2);
    const size_t capacity = in.u8() % 65;
    const int mask = in.u8();
    const int start_byte = static_cast<int8_t>(in.u8());
    const size_t start = specific && start_byte > 0 ? std::min<size_t>(start_byte, capacity) : 0;

    const fuzz::Live before = fuzz::Live::now();
    pixel_matrix m = reinterpret_cast<pixel_matrix>(AllocMatrix(h, w, 1));
    FUZZ_CHECK(m);
    for (int r = 0; r < h; ++r) std::memcpy(m[r], bytes.data() + static_cast<size_t>(r) * w, static_cast<size_t>(w));
    auto *points = static_cast<ocr_point *>(std::malloc(std::max<size_t>(capacity, 1) * sizeof(ocr_point)));
    std::vector<ocr_point> want(std::max<size_t>(capacity, 1), ocr_point{-1, -1});
    for (size_t i = 0; i < std::max<size_t>(capacity, 1); ++i) points[i] = {-1, -1};
    size_t got_next;
    if (specific) {
        int index = start_byte > 0 ? static_cast<int>(start) : start_byte;
        FUZZ_CHECK(FindSpecificNeighbor(m, y, x, points, static_cast<int>(capacity), mask, &index) == 1);
        got_next = static_cast<size_t>(index);
    } else {
        int count = -1;
        FUZZ_CHECK(FindAllNeighbor(m, y, x, points, static_cast<int>(capacity), &count) == 1);
        got_next = static_cast<size_t>(count);
    }
    const size_t want_next = reference_search(bytes, w, x, y, want, capacity, start, specific ? (mask & 0xFF) : -1);
    FUZZ_CHECK(got_next == want_next);
    for (size_t i = 0; i < std::max<size_t>(capacity, 1); ++i)
        FUZZ_CHECK(points[i].x == want[i].x && points[i].y == want[i].y);
    for (int r = 0; r < h; ++r) FUZZ_CHECK(std::memcmp(m[r], bytes.data() + static_cast<size_t>(r) * w, static_cast<size_t>(w)) == 0);
    std::free(points);
    FreeMatrix(reinterpret_cast<void **>(m));
    FUZZ_CHECK(fuzz::Live::now() == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::open_pools();
    fuzz::Input in(data, size);
    const uint8_t choice = in.u8();
    if (choice % 4 < 2)
        check_extraction(in);
    else
        check_search(in, choice % 4 == 3);
    return 0;
}
