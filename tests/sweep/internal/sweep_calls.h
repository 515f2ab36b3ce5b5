// sweep_calls.h - what the failure-path sweep shares with the calls it makes:
// the kinds of take that fail, one call of a function set up afresh for every
// run, the sweeps' page image in a corral bank, and the lists of calls each
// group of them contributes (sweep_record_calls.cpp: calls that build or change
// the caller's records; sweep_image_file_calls.cpp: calls over page images,
// strings and files).
#ifndef OCRK_TESTS_SWEEP_CALLS_H
#define OCRK_TESTS_SWEEP_CALLS_H

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "corral/corral.h"
#include "ocrkernel/ocrkernel.h"
#include "tree_fixture.h"

namespace ocrk_test::sweep {

// ---- what fails ----------------------------------------------------------------

// The kind of take that fails, once (_ONCE) or from the n-th take on (_FROM).
enum SiteKind { POOL, HEAP_ONCE, HEAP_FROM, ROWS_ONCE, ROWS_FROM, MAP_ONCE, WRITE_ONCE, CLOSE_ONCE, RENAME_ONCE };

// One way a take fails: its kind and, for POOL, the pool left short.
struct Site {
    SiteKind kind;
    Kind pool = K_BLOCK; // the pool that runs short, for POOL
};

// ---- the calls -----------------------------------------------------------------

// One call of a function, set up afresh for every run.
struct Call {
    virtual ~Call() = default;
    virtual void build() = 0;                 // the caller's records, images and files
    virtual void call() = 0;
    virtual Walk held() const = 0;            // every record the caller holds
    virtual std::string outcome() const = 0;  // what the call left, without addresses
    // After a call whose failure was reached: its failure value, and the caller's
    // records whole. untouched is the outcome of the call without a failure.
    virtual void expect_failed(const Site &site, long n, const std::string &untouched) const = 0;
    virtual long heap_owned() const { return 0; } // heap blocks the caller owns now
    virtual std::string extra_message(const Site &) const { return ""; }
    virtual void release() = 0;
};

// A page image in a corral bank: ink inside the given boxes (x0, y0, x1, y1).
// With wider > 0 the image claims that many bytes a row more than the bank holds.
struct PageImage {
    static constexpr int bytes_per_row = 6, rows = 16;
    bank_image img{};
    explicit PageImage(std::initializer_list<ocr_rect> ink, int wider = 0) {
        img = {mem_create_bank("SWEEP_PAGE", bytes_per_row, rows), bytes_per_row + wider, rows};
        for (int y = 0; y < rows; ++y) {
            auto *row = static_cast<uint8_t *>(mem_get_bank(img.handle, y, nullptr, 1));
            for (const ocr_rect &r : ink)
                for (int x = r.left; x <= r.right; ++x)
                    if (y >= r.top && y <= r.bottom) row[x >> 3] |= 0x80 >> (x & 7);
        }
    }
    ~PageImage() { mem_free_bank(img.handle); }
};

// The ink of the sweeps' page: a glyph, two split strokes, a glyph.
inline PageImage *new_page_image(int wider = 0) {
    return new PageImage({{2, 2, 8, 12}, {11, 3, 15, 11}, {24, 5, 27, 13}, {17, 2, 18, 6},
                          {22, 8, 33, 12}, {38, 2, 45, 13}, {30, 1, 31, 1}},
                         wider);
}

// One function under the sweep: its name, a maker of a fresh call, and the
// takes of it that are failed in turn.
struct SweepCase {
    std::string name;
    std::function<Call *()> make;
    std::vector<Site> sites;
};

// A site for each pool that is left short.
inline std::vector<Site> pools_of(std::initializer_list<Kind> kinds) {
    std::vector<Site> s;
    for (Kind k : kinds) s.push_back({POOL, k});
    return s;
}

// The sites a with one of each kind added.
inline std::vector<Site> plus(std::vector<Site> a, std::initializer_list<SiteKind> kinds) {
    for (SiteKind k : kinds) a.push_back({k});
    return a;
}

// The calls that build or change the caller's records, in the sweep's order.
std::vector<SweepCase> record_sweep_cases();
// The calls over page images, strings and files, in the sweep's order.
std::vector<SweepCase> image_file_sweep_cases();

// Calls on the sweeps' page claiming wider bytes a row more than its bank holds.
Call *new_boundary_call(int wider);
Call *new_components_call(int wider);
// binimg_profile by method in direction, or img_profile when page_buffer is set.
Call *new_profile_call(int method, int direction, bool page_buffer, int wider);

}  // namespace ocrk_test::sweep

#endif
