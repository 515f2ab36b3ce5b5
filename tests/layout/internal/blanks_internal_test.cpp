// Blanks in tab lines when the character pool runs out: for every n up to the
// number of blanks a price-list row takes, the pool is left with exactly n
// characters and no way to get more. The n blanks go to the first places in
// order (the gaps from left to right, then the indentation), every place still
// wanting one says so through the pool's message, and no record is lost.
#include <algorithm>
#include <string>
#include <vector>

#include "codecvt/internal.h"
#include "free_counts.h"
#include "pool_fixture.h"
#include "price_list.h"
#include "records/pools.h"

using namespace ocrk::detail;
using namespace ocrk_test;

namespace {


struct BlanksRunOut : PoolFixture, ::testing::WithParamInterface<Mode> {};

TEST_P(BlanksRunOut, TheFirstPlacesGetTheBlanksThereAre) {
    const Mode mode = GetParam();
    const PoolCase &chars = pool_cases[POOL_CHAR];
    ASSERT_EQ(index_code_set(), CODE_BIG5);

    // the places of the row in the order they are filled, and their blanks
    const std::string row = "   Green tea      3.50     4.20";
    const int gap1 = 6, gap2 = 5, lead = 2, needed = gap1 + gap2 + lead;
    auto expected_text = [&](int n) {
        const int a = std::min(n, gap1), b = std::min(n - a, gap2), c = std::min(n - a - b, lead);
        return std::string(c, ' ') + "Greentea" + std::string(a, ' ') + "3.50" + std::string(b, ' ') + "4.20";
    };
    auto places_short = [&](int n) {
        int left = n, shorts = 0;
        for (int want : {gap1, gap2, lead}) {
            if (left < want) ++shorts;
            left -= std::min(left, want);
        }
        return shorts;
    };

    for (const PoolCase &p : pool_cases) ASSERT_EQ(p.init(), 1) << p.pool;
    std::vector<void *> held;
    ASSERT_NO_FATAL_FAILURE(run_pool_dry(chars, POOL_CHAR, mode, held));
    // room for one row's characters at a time
    const int row_chars = 16;
    for (int i = 0; i < row_chars; ++i) {
        chars.free(held.back());
        held.pop_back();
    }
    console();
    const std::string one_short = (mode == NO_BANK ? std::string(chars.open_msg) : std::string()) + chars.empty_msg + chars.alloc_msg;

    for (int n = 0; n <= needed; ++n) {
        SCOPED_TRACE("characters left: " + std::to_string(n) + " of " + std::to_string(needed));
        ASSERT_EQ(pool_free_count(POOL_CHAR), row_chars);
        line_node *l = price_line(row, 100);
        ASSERT_EQ(pool_free_count(POOL_CHAR), 0);
        l->char_size = 24;
        for (int i = 0; i < n; ++i) {
            chars.free(held.back());
            held.pop_back();
        }
        ASSERT_EQ(pool_free_count(POOL_CHAR), n);
        EXPECT_EQ(find_max_tabline_space_num(l, 24, 0, 100), 1);
        EXPECT_EQ(text_of(l), expected_text(n));
        EXPECT_EQ(pool_free_count(POOL_CHAR), 0) << "a blank was taken and not linked";
        std::string msgs;
        for (int i = places_short(n); i > 0; --i) msgs += one_short;
        EXPECT_EQ(console(), msgs);

        // the line gives back its row and its blanks; hold the blanks again
        const int before_free = pool_free_count(POOL_LINE);
        line_free(l);
        EXPECT_EQ(pool_free_count(POOL_LINE), before_free + 1);
        ASSERT_EQ(pool_free_count(POOL_CHAR), row_chars + n);
        for (int i = 0; i < n; ++i) held.push_back(chars.alloc());
    }
    corral_fault_disarm_all();
    for (void *r : held) chars.free(r);
}

INSTANTIATE_TEST_SUITE_P(BothWays, BlanksRunOut, ::testing::Values(EXHAUSTED, NO_BANK),
                         [](const ::testing::TestParamInfo<Mode> &i) {
                             return std::string(i.param == EXHAUSTED ? "exhausted" : "no_bank");
                         });

}  // namespace
