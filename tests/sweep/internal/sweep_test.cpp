// The failure-path sweep. Every exported function that takes records, heap
// blocks, image rows or mappings, or writes a file, is called with its n-th take
// failing, for n = 1, 2, ... until a call no longer reaches the failure, and then
// it must succeed exactly as it does untouched. A take fails in one of these
// ways:
//   pool       the pool is left with n - 1 free records and no bank can be opened
//   heap       the n-th OCR_malloc / OCR_realloc / AllocMatrix, once or from then on
//   rows       the n-th mem_get_bank (image rows), once or from then on
//   map        the n-th OCR_MemoryMap_short
//   files      the n-th OCR_fwrite, OCR_fclose or OCR_rename
// After every call the result is the function's failure value (or, for those
// that go on, what they leave), the caller's records are whole, every record of
// every pool is either held by the caller or on its free list, no heap block or
// mapping is left beyond those the caller owns, and nothing is printed but the
// failing pool's own messages.
//
// The calls live in sweep_record_calls.cpp and sweep_image_file_calls.cpp
// (sweep_calls.h); this file holds the failing takes, the checks after each call
// and the two parameterised suites.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corral_testing.h"
#include "ocrkernel/ocrkernel.h"
#include "pool_fixture.h"
#include "records/pools.h"
#include "sweep_calls.h"
#include "tree_fixture.h"

using namespace ocrk::detail;
using namespace ocrk_test;
using namespace ocrk_test::sweep;

namespace {

// ---- what fails ----------------------------------------------------------------

// The name a site gives its tests.
std::string site_name(const Site &s) {
    switch (s.kind) {
    case POOL: return std::string(kind_names[s.pool]) + "_pool";
    case HEAP_ONCE: return "heap_once";
    case HEAP_FROM: return "heap_from_then_on";
    case ROWS_ONCE: return "row_once";
    case ROWS_FROM: return "rows_from_then_on";
    case MAP_ONCE: return "mapping";
    case WRITE_ONCE: return "write";
    case CLOSE_ONCE: return "close";
    case RENAME_ONCE: return "rename";
    }
    return "";
}

// The corral fault that fails a take of kind k (all but POOL).
int corral_kind(SiteKind k) {
    switch (k) {
    case HEAP_ONCE:
    case HEAP_FROM: return CORRAL_FAULT_HEAP;
    case ROWS_ONCE:
    case ROWS_FROM: return CORRAL_FAULT_BANK_GET;
    case WRITE_ONCE: return CORRAL_FAULT_WRITE;
    case CLOSE_ONCE: return CORRAL_FAULT_CLOSE;
    case RENAME_ONCE: return CORRAL_FAULT_RENAME;
    default: return CORRAL_FAULT_MAP;
    }
}

// One record of pool k taken from its free list, and put back.
void *take_record(Kind k) {
    switch (k) {
    case K_BLOCK: return block_node_get();
    case K_SUBBLOCK: return subblock_node_get();
    case K_LINE: return line_node_get();
    case K_CHAR: return char_node_get();
    case K_CPNT: return cpnt_node_get();
    default: return word_node_get();
    }
}

void put_record(Kind k, void *r) {
    switch (k) {
    case K_BLOCK: block_node_put(static_cast<block_node *>(r)); break;
    case K_SUBBLOCK: subblock_node_put(static_cast<subblock_node *>(r)); break;
    case K_LINE: line_node_put(static_cast<line_node *>(r)); break;
    case K_CHAR: char_node_put(static_cast<char_node *>(r)); break;
    case K_CPNT: cpnt_node_put(static_cast<cpnt_node *>(r)); break;
    default: word_node_put(static_cast<word_node *>(r)); break;
    }
}

// ---- what the caller holds ------------------------------------------------------

// Every record of the six node pools is held by the caller or free.
void expect_every_record_accounted_for(const Walk &held) {
    for (int k = 0; k < K_KINDS; ++k) {
        const auto pk = static_cast<pool_kind>(k);
        EXPECT_EQ(count(held, static_cast<Kind>(k)) + pool_free_count(pk),
                  pool_bank_count(pk) * pool_cases[k].per_bank)
            << kind_names[k] << " records lost or doubled";
    }
}

// ---- the sweep -----------------------------------------------------------------

// Every call under the sweep, the record calls first.
std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> v = record_sweep_cases();
    for (SweepCase &c : image_file_sweep_cases()) v.push_back(std::move(c));
    return v;
}

struct SweepParam {
    std::string name;
    std::function<Call *()> make;
    Site site;
};

void PrintTo(const SweepParam &p, std::ostream *os) { *os << p.name; }

std::vector<SweepParam> sweep_params() {
    std::vector<SweepParam> v;
    for (const SweepCase &c : sweep_cases())
        for (const Site &s : c.sites) v.push_back({c.name + "_" + site_name(s), c.make, s});
    return v;
}

struct Sweep : PoolFixture, ::testing::WithParamInterface<SweepParam> {
    // The printed text of k >= 1 failing takes of the pool, with extra after each.
    static bool only_pool_messages(const std::string &printed, Kind k, const std::string &extra) {
        const PoolCase &p = pool_cases[k];
        const std::string one = std::string(p.open_msg) + p.empty_msg + p.alloc_msg + extra;
        if (printed.empty() || printed.size() % one.size() != 0) return false;
        for (size_t at = 0; at < printed.size(); at += one.size())
            if (printed.compare(at, one.size(), one) != 0) return false;
        return true;
    }

    // One call with the site failing at n (0: nothing fails). Answers whether the
    // failure was reached; the outcome of a call that did not reach it is stored.
    bool run(Call &c, const Site &site, long n, const std::string &untouched, std::string *outcome) {
        ResetMemoryManagementSystem();
        const long heap_at_start = corral_live_heap_blocks();
        const int maps_at_start = corral_live_mappings();
        c.build();
        const long heap_before = corral_live_heap_blocks();

        std::vector<void *> held_back;
        if (n > 0 && site.kind == POOL) {
            const auto k = static_cast<pool_kind>(site.pool);
            for (int left = pool_free_count(k); left > n - 1; --left) held_back.push_back(take_record(site.pool));
            corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 1);
        } else if (n > 0) {
            corral_fault_arm(corral_kind(site.kind), n, site.kind == HEAP_FROM || site.kind == ROWS_FROM);
        }
        console();
        c.call();
        const bool reached = n > 0 && (site.kind == POOL ? corral_fault_calls(CORRAL_FAULT_BANK_CREATE) > 0
                                                         : corral_fault_calls(corral_kind(site.kind)) >= n);
        corral_fault_disarm_all();
        for (void *r : held_back) put_record(site.pool, r);
        const std::string printed = console();

        expect_every_record_accounted_for(c.held());
        EXPECT_EQ(corral_live_heap_blocks(), heap_before + c.heap_owned()) << "a heap block leaked";
        if (!reached) {
            EXPECT_EQ(printed, "");
            *outcome = c.outcome();
        } else {
            c.expect_failed(site, n, untouched);
            if (site.kind == POOL)
                EXPECT_TRUE(only_pool_messages(printed, site.pool, c.extra_message(site))) << printed;
            else
                EXPECT_EQ(printed, "");
        }
        c.release();
        expect_every_record_accounted_for({});
        EXPECT_EQ(corral_live_heap_blocks(), heap_at_start);
        EXPECT_EQ(corral_live_mappings(), maps_at_start);
        return reached;
    }
};

TEST_P(Sweep, EveryFailingTakeLeavesTheCallerWholeUntilTheCallSucceedsUntouched) {
    const SweepParam &p = GetParam();
    std::unique_ptr<Call> c(p.make());
    std::string untouched;
    ASSERT_FALSE(run(*c, p.site, 0, "", &untouched));
    long n = 1;
    for (;; ++n) {
        SCOPED_TRACE("take " + std::to_string(n) + " fails");
        ASSERT_LT(n, 1000) << "the sweep does not end";
        std::string outcome;
        if (!run(*c, p.site, n, untouched, &outcome)) {
            EXPECT_EQ(outcome, untouched) << "the call did not succeed as it does untouched";
            break;
        }
        if (HasFatalFailure() || HasFailure()) break;
    }
    EXPECT_GT(n, 1) << "the call never reached a take of this kind";
}

INSTANTIATE_TEST_SUITE_P(Calls, Sweep, ::testing::ValuesIn(sweep_params()),
                         [](const ::testing::TestParamInfo<SweepParam> &info) { return info.param.name; });

// ---- images wider than their banks -------------------------------------------------

// A call on a page image that claims one byte a row more than its bank holds,
// and its result when refused.
struct RefusalParam {
    std::string name;
    std::function<Call *()> make;
    std::string result; // the outcome's text before the caller's records
};

void PrintTo(const RefusalParam &p, std::ostream *os) { *os << p.name; }

std::vector<RefusalParam> refusal_params() {
    std::vector<RefusalParam> v{
        {"GetComponentsByConnectedNeighborExt", [] { return new_components_call(1); }, "0"},
        {"UpdateBoundaryBetweenCharacters", [] { return new_boundary_call(1); }, "1"},
    };
    for (int m = 1; m <= 3; ++m)
        for (int d : {OCRK_DIR_VERTICAL, OCRK_DIR_HORIZONTAL})
            v.push_back({"binimg_profile_method" + std::to_string(m) + (d == OCRK_DIR_VERTICAL ? "_v" : "_h"),
                         [m, d] { return new_profile_call(m, d, false, 1); }, "0 -1"});
    return v;
}

struct WiderThanItsBank : PoolFixture, ::testing::WithParamInterface<RefusalParam> {};

// Refused before anything is taken: with bank creation, row fetches and heap
// blocks all failing from the first, the call reaches none of them, answers its
// failure value and leaves the caller's records as they were.
TEST_P(WiderThanItsBank, IsRefusedBeforeAnythingIsTaken) {
    const RefusalParam &p = GetParam();
    std::unique_ptr<Call> c(p.make());
    ResetMemoryManagementSystem();
    c->build();
    const Walk before = c->held();
    const std::string bytes_before = snapshot(before);
    const long heap_before = corral_live_heap_blocks();
    const int kinds[] = {CORRAL_FAULT_BANK_CREATE, CORRAL_FAULT_BANK_GET, CORRAL_FAULT_HEAP};
    for (int kind : kinds) corral_fault_arm(kind, 1, 1);
    console();
    c->call();
    for (int kind : kinds) EXPECT_EQ(corral_fault_calls(kind), 0) << "a take of kind " << kind << " was reached";
    corral_fault_disarm_all();
    EXPECT_EQ(console(), "");
    EXPECT_EQ(c->outcome(), p.result + shape(before));
    EXPECT_EQ(snapshot(c->held()), bytes_before) << "the caller's records were changed";
    EXPECT_EQ(corral_live_heap_blocks(), heap_before);
    expect_every_record_accounted_for(c->held());
    c->release();
}

INSTANTIATE_TEST_SUITE_P(Calls, WiderThanItsBank, ::testing::ValuesIn(refusal_params()),
                         [](const ::testing::TestParamInfo<RefusalParam> &info) { return info.param.name; });

}  // namespace
