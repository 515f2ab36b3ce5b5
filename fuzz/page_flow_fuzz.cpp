// page_flow_fuzz.cpp - whole pages through the kernel as the page tool runs them
// (apps/page_flow/page_flow.cpp): the bank, the components, their grouping into a record
// tree, the boxes, the character cuts, the metrics, the blanks and the release,
// on arbitrary small pages, under every code set, with failing heap blocks or
// image rows.
//
// Input: bytes per row (1..16), rows (1..96), the padding columns at the end of
// a row (0..7), a code set byte, the minimum pixel count, a fault byte (0 none;
// 1, 2 a heap block once or from then on; 3, 4 a row of the kernel's own fetches
// once or from then on) and its n, then the page's bits (padding bits at the end
// of a row cleared, as a decoded page has them).
//
// Whatever the page, the run must end with every record back in its pool (the
// pools' free counts against their banks; at least those when a row failed, as
// a pool filling a bank then keeps the records it had threaded without counting
// the bank), no heap block, bank or mapping left, and, without a fault, no
// failure but a pool's limit.
#include <string>

#include "fuzz_support.h"
#include "page_flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    page_flow::Page page;
    page.bytes_per_row = 1 + in.u8() % 16;
    page.height = 1 + in.u8() % 96;
    page.width = 8 * page.bytes_per_row - in.u8() % 8;
    page_flow::Options options;
    const int sets[] = {CODE_BIG5, CODE_GB, CODE_SJIS, CODE_KSC, CODE_ENGLISH};
    options.codeset = sets[in.u8() % 5];
    options.min_pixels = in.u8() % 8;
    const int fault = in.u8() % 5;
    const long nth = 1 + in.u8() % 64;
    page.bits.assign(static_cast<size_t>(page.bytes_per_row) * page.height, 0);
    const std::string bits = in.rest();
    std::memcpy(page.bits.data(), bits.data(), std::min(bits.size(), page.bits.size()));
    for (int y = 0; y < page.height; ++y)
        for (int x = page.width; x < 8 * page.bytes_per_row; ++x)
            page.bits[static_cast<size_t>(y) * page.bytes_per_row + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));

    corral_console_capture(1);
    const long heap = corral_live_heap_blocks();
    // The run first resets the pools, which fetch every record of a new bank, and
    // fills the page's bank: a failing row is counted from the kernel's first
    // row after those.
    long skip = 0;
    if (fault > 2) {
        for (int per_bank : fuzz::pool_per_bank) skip += per_bank;
        skip += page.height;
    }
    if (fault) corral_fault_arm(fault <= 2 ? CORRAL_FAULT_HEAP : CORRAL_FAULT_BANK_GET, skip + nth, fault % 2 == 0);
    page_flow::Result result;
    std::string error;
    const page_flow::Status status = page_flow::run(page, options, result, error);
    corral_fault_disarm_all();
    corral_console_take();

    // Without a fault only a pool's limit stops a page (a page of dots can make
    // more than the block pool's hundred blocks).
    const bool pool_limit = status == page_flow::kernel_failed && error.find("pool holds") != std::string::npos;
    if (!fault && status != page_flow::ok && !pool_limit) {
        std::fprintf(stderr, "page flow: %s\n", error.c_str());
        FUZZ_CHECK(!"a page failed without a fault");
    }
    FUZZ_CHECK(status != page_flow::records_lost);
    if (status == page_flow::ok) FUZZ_CHECK(result.pools.all_returned);
    // Every record of every bank free again, and no bank but the pools' own. A
    // row failing while a pool fills a new bank leaves that bank partly threaded:
    // its records are free too, but the pool does not count the bank.
    int pool_banks = 0;
    for (int k = 0; k < ocrk::detail::POOL_KINDS; ++k) {
        const auto pk = static_cast<ocrk::detail::pool_kind>(k);
        pool_banks += ocrk::detail::pool_bank_count(pk);
        const int whole = ocrk::detail::pool_bank_count(pk) * fuzz::pool_per_bank[k];
        if (fault > 2)
            FUZZ_CHECK(ocrk::detail::pool_free_count(pk) >= whole);
        else
            FUZZ_CHECK(ocrk::detail::pool_free_count(pk) == whole);
    }
    if (fault > 2)
        FUZZ_CHECK(corral_live_banks() >= pool_banks);
    else
        FUZZ_CHECK(corral_live_banks() == pool_banks);
    FUZZ_CHECK(corral_live_heap_blocks() == heap);
    FUZZ_CHECK(corral_live_mappings() == 0);
    return 0;
}
