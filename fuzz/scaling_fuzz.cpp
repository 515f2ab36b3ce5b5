// scaling_fuzz.cpp - ExtractAndScalingInterestedAreaForBinaryImage on arbitrary
// small images, regions inside and across them and scales (with failing heap
// blocks and image rows), SmoothEdge on arbitrary images of any sizes, and
// TransferImageBufferToBank on arbitrary buffers, sizes and bank numbers.
//
// Input: one byte choosing the function. For the extraction: bytes per row
// (1..8), rows (1..48), the image's bits, the region as four signed bytes, a
// scale byte (below 200: (b + 1) / 32, else the next four bytes as a float), a
// fault byte (0 none; 1, 2 a heap block once or from then on; 3, 4 an image row
// once or from then on) and its n, and a byte whose bit 0 lets the region's
// right reach past the end of the rows (else, and past the end of the input,
// it is kept inside them). For the smoothing: source width and height (0..24),
// destination width and height (0..120), the source bytes. For the transfer: bytes per row (16 bits), rows
// (0..64), the bank number (signed byte), whether the heap fails, the buffer.
//
// The extraction must give exactly the packed result of SmoothEdge over the
// byte-aligned cut of the page (rows outside the bank and columns left or right
// of the page blank), with the documented sizes, stride and left edge, the bytes
// of a row past its pixels 0; a refused call or a failed allocation writes no
// output.
// The smoothing must stay inside both images (the sanitizer sees every byte past
// them), write only 0 and 1, draw nothing for sources under 5 x 5, read any
// nonzero source byte as ink, and give the same result when called again. The
// transfer must answer every row at buffer + row * bytes_per_row and none past
// the last, find the same components as an ordinary bank of the same rows, keep
// the bank as it was when it fails, and leave nothing allocated once the bank is
// freed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ocrkernel/image.h"

namespace {

// What the extraction answers for a region of the page, by its description.
struct Extracted {
    int width, height, stride, left_x;
    std::vector<uint8_t> bits;
};

Extracted reference_extraction(const fuzz::BankImage &img, const ocr_rect &r, float scale) {
    const int first_byte = r.left / 8, n = r.right / 8 - first_byte + 1;
    const int w = 8 * n, h = r.bottom - r.top + 1;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src[static_cast<size_t>(y) * w + x] = img.ink(8 * first_byte + x, r.top + y);
    Extracted e;
    e.width = static_cast<int>(static_cast<float>(w) * scale);
    e.height = static_cast<int>(static_cast<float>(h) * scale);
    e.stride = 8 * (e.width / 8) + 1;
    e.left_x = static_cast<int>(static_cast<float>(r.left % 8) * scale);
    std::vector<uint8_t> dst(static_cast<size_t>(e.width) * e.height + 1, 0);
    SmoothEdge(src.data(), w, h, dst.data(), e.width, e.height);
    e.bits.assign(static_cast<size_t>(e.stride) * e.height, 0);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            if (dst[static_cast<size_t>(y) * e.width + x])
                e.bits[static_cast<size_t>(y) * e.stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return e;
}

void check_extraction(fuzz::Input &in) {
    const int bpr = 1 + in.u8() % 8;
    const int rows = 1 + in.u8() % 48;
    const std::string bits = in.bytes(static_cast<size_t>(bpr) * rows);
    ocr_rect r;
    r.left = static_cast<int8_t>(in.u8());
    r.top = static_cast<int8_t>(in.u8());
    const int right = static_cast<int8_t>(in.u8());
    r.bottom = static_cast<int8_t>(in.u8());
    const uint8_t scale_byte = in.u8();
    float scale = (scale_byte + 1) / 32.0f;
    if (scale_byte >= 200) {
        const uint32_t u = static_cast<uint32_t>(in.i32());
        std::memcpy(&scale, &u, sizeof scale);
    }
    const int fault = in.u8() % 5;
    const long nth = 1 + in.u8() % 8;
    const bool past_the_rows = in.u8() & 1;
    r.right = past_the_rows ? right : std::min(right, 8 * bpr - 1);

    // Refused, by the documented sizes: W and H are single-precision products
    // truncated, and no buffer may pass 2^31 - 1 bytes.
    bool refused = !(scale > 0.0f) || r.right < r.left || r.bottom < r.top;
    long long biggest = 0;
    if (!refused) {
        const long long n = r.right / 8 - r.left / 8 + 1, w = 8 * n, h = r.bottom - r.top + 1LL;
        const float fw = static_cast<float>(w) * scale, fh = static_cast<float>(h) * scale;
        refused = !(fw < 2147483648.0f) || !(fh < 2147483648.0f);
        if (!refused) {
            const long long W = static_cast<int32_t>(fw), H = static_cast<int32_t>(fh);
            biggest = std::max({h * n, H * (8 * (W / 8) + 1), h * w, H * W});
            refused = biggest > 2147483647LL;
        }
    }
    if (!refused && biggest > (1 << 18)) return; // keep the work small

    const fuzz::Live before = fuzz::Live::now();
    {
        const fuzz::BankImage img(bpr, rows, bits);
        uint8_t *image = reinterpret_cast<uint8_t *>(&r); // must not be written on failure
        int width = -1, height = -1, stride = -1, left_x = -1;
        if (fault) corral_fault_arm(fault <= 2 ? CORRAL_FAULT_HEAP : CORRAL_FAULT_BANK_GET, nth, fault % 2 == 0);
        const int got = ExtractAndScalingInterestedAreaForBinaryImage(img.image()->handle, &r, scale, &image, &width,
                                                                       &height, &stride, &left_x);
        const bool heap_failed = fault && fault <= 2 && corral_fault_calls(CORRAL_FAULT_HEAP) >= nth;
        const bool rows_failed = fault > 2 && corral_fault_calls(CORRAL_FAULT_BANK_GET) >= nth;
        corral_fault_disarm_all();
        if (refused || heap_failed) {
            FUZZ_CHECK(got == 0);
            FUZZ_CHECK(image == reinterpret_cast<uint8_t *>(&r));
            FUZZ_CHECK(width == -1 && height == -1 && stride == -1 && left_x == -1);
        } else {
            FUZZ_CHECK(got == 1);
            const Extracted e = reference_extraction(img, r, scale);
            FUZZ_CHECK(width == e.width && height == e.height && stride == e.stride && left_x == e.left_x);
            // a row that failed is blank: then only the shape can be held against the page
            if (!rows_failed && !e.bits.empty()) FUZZ_CHECK(std::memcmp(image, e.bits.data(), e.bits.size()) == 0);
            for (int y = 0; y < height; ++y)
                for (int b = (width + 7) / 8; b < stride; ++b) FUZZ_CHECK(image[static_cast<size_t>(y) * stride + b] == 0);
            FUZZ_CHECK(FreeExtractedImageBuffer(image) == 1);
        }
    }
    FUZZ_CHECK(fuzz::Live::now() == before);
}

void check_smoothing(fuzz::Input &in) {
    const int sw = in.u8() % 25, sh = in.u8() % 25;
    const int dw = in.u8() % 121, dh = in.u8() % 121;
    const std::string raw = in.bytes(static_cast<size_t>(sw) * sh);
    const size_t src_bytes = static_cast<size_t>(sw) * sh, dst_bytes = static_cast<size_t>(dw) * dh;
    auto *src = static_cast<uint8_t *>(std::malloc(std::max<size_t>(src_bytes, 1)));
    std::memset(src, 0, src_bytes);
    std::memcpy(src, raw.data(), raw.size());
    std::vector<uint8_t> ink(src, src + src_bytes);
    for (uint8_t &v : ink) v = v != 0;
    auto *dst = static_cast<uint8_t *>(std::calloc(std::max<size_t>(dst_bytes, 1), 1));
    SmoothEdge(src, sw, sh, dst, dw, dh);
    for (size_t i = 0; i < dst_bytes; ++i) FUZZ_CHECK(dst[i] <= 1);
    if (sw < 5 || sh < 5)
        for (size_t i = 0; i < dst_bytes; ++i) FUZZ_CHECK(dst[i] == 0);
    // any nonzero byte is ink, and a second call draws the same
    if (src_bytes) std::memcpy(src, ink.data(), src_bytes);
    auto *again = static_cast<uint8_t *>(std::calloc(std::max<size_t>(dst_bytes, 1), 1));
    SmoothEdge(src, sw, sh, again, dw, dh);
    FUZZ_CHECK(std::memcmp(dst, again, dst_bytes) == 0);
    std::free(again);
    std::free(dst);
    std::free(src);
}

// The components of the rows of a bank, as boxes and pixel counts.
std::vector<uint32_t> components_of(const bank_image &img) {
    std::vector<uint32_t> out;
    cpnt_node *list = nullptr;
    FUZZ_CHECK(GetComponentsByConnectedNeighborExt(&img, nullptr, 0, &list) == 1);
    while (list) {
        out.insert(out.end(), {static_cast<uint32_t>(list->ori_left), static_cast<uint32_t>(list->ori_right),
                               static_cast<uint32_t>(list->ori_top), static_cast<uint32_t>(list->ori_bottom),
                               list->pixel_count});
        cpnt_node *next = list->next;
        cpnt_free(list);
        list = next;
    }
    return out;
}

void check_transfer(fuzz::Input &in) {
    const int bpr_choice = in.u16();
    const int bpr = bpr_choice >= 0xFFF0 ? 32764 + (bpr_choice & 3) : bpr_choice % 65;
    const int rows = in.u8() % 65;
    const int number = static_cast<int8_t>(in.u8());
    const bool heap_fails = in.flag();
    const size_t size = static_cast<size_t>(bpr) * rows;
    // a buffer of 32764 bytes and more is too large to fill from the input: zeros
    std::string raw = bpr < 65 ? in.bytes(size) : std::string();
    raw.resize(size, '\0');

    const fuzz::Live before = fuzz::Live::now();
    auto *buffer = static_cast<uint8_t *>(std::malloc(std::max<size_t>(size, 1)));
    std::memcpy(buffer, raw.data(), size);
    const bool valid = bpr > 0 && rows > 0 && bpr <= 32764 && number >= 0 && number < CORRAL_SPECIAL_BANKS;
    int handle = -7;
    if (heap_fails) corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
    const int got = TransferImageBufferToBank(buffer, number, bpr, rows, &handle);
    corral_fault_disarm_all();
    if (!valid || heap_fails) {
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(handle == -7);
        if (valid) // the bank as it was: empty
            FUZZ_CHECK(!mem_get_bank(mem_bank_info(mem_get_special_bank(number))->handle, 0, nullptr, 1));
    } else {
        FUZZ_CHECK(got == 1);
        for (int r = 0; r < rows; ++r)
            FUZZ_CHECK(mem_get_bank(handle, r, nullptr, 1) == buffer + static_cast<size_t>(r) * bpr);
        FUZZ_CHECK(!mem_get_bank(handle, rows, nullptr, 1));
        if (bpr < 65 && handle > 0) {
            // the rows of the buffer, read through the special bank and through an ordinary one
            const fuzz::BankImage copy(bpr, rows, raw);
            const bank_image special{handle, bpr, rows};
            FUZZ_CHECK(components_of(special) == components_of(*copy.image()));
        }
        // a second transfer into the same bank replaces the first
        FUZZ_CHECK(TransferImageBufferToBank(buffer, number, bpr, rows, &handle) == 1);
        FUZZ_CHECK(mem_free_bank(handle) == 1);
        FUZZ_CHECK(!mem_get_bank(handle, 0, nullptr, 1));
    }
    std::free(buffer);
    FUZZ_CHECK(fuzz::Live::now() == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::open_pools();
    fuzz::Input in(data, size);
    switch (in.u8() % 3) {
    case 0: check_extraction(in); break;
    case 1: check_smoothing(in); break;
    default: check_transfer(in); break;
    }
    return 0;
}
