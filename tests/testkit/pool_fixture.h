// pool_fixture.h - what record tests share: a table of the nine pools through
// the public interface, and a fixture that starts every test with closed pools,
// disarmed faults and a captured console, and checks that nothing leaked.
#ifndef OCRK_TESTS_POOL_FIXTURE_H
#define OCRK_TESTS_POOL_FIXTURE_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "corral_testing.h"
#include "ocrkernel/records.h"

namespace ocrk_test {

struct PoolCase {
    const char *pool;
    int (*init)();
    int (*close)();
    void *(*alloc)();
    int (*free)(void *);
    // Empties the list heads of a scribbled record, so that its release has
    // nothing to follow; null where the release is a plain push.
    void (*unhook)(void *);
    int record_size;
    int per_bank;
    const char *bank_template;  // the bank name with Z for the digit
    const char *open_msg, *fetch_msg, *empty_msg, *init_msg, *alloc_msg;
};

template <class T, T *(*A)()> void *alloc_as_void() { return A(); }
template <class T, int (*F)(T *)> int free_as_void(void *p) { return F(static_cast<T *>(p)); }

inline void unhook_block(void *p) {
    auto *b = static_cast<block_node *>(p);
    b->subblock_list = nullptr;
    b->word_list = nullptr;
    for (cpnt_node *&l : b->cpnt_lists) l = nullptr;
}
inline void unhook_subblock(void *p) {
    auto *s = static_cast<subblock_node *>(p);
    s->line_list = s->line_list2 = nullptr;
    s->word_list = s->word_list2 = nullptr;
    s->cpnt_list = s->cpnt_list2 = nullptr;
}
inline void unhook_line(void *p) {
    auto *l = static_cast<line_node *>(p);
    l->char_list = nullptr;
    l->cpnt_list = nullptr;
}
inline void unhook_char(void *p) { static_cast<char_node *>(p)->cpnt_list = nullptr; }

#define OCRK_POOL_CASE(T, name, unhookfn)                                                      \
    #name, init_##name, close_##name, alloc_as_void<T, name##_alloc>, free_as_void<T, name##_free>, \
        unhookfn, static_cast<int>(sizeof(T))

inline const PoolCase pool_cases[] = {
    {OCRK_POOL_CASE(block_node, block, unhook_block), 10, "BLOCK_LISTZ", "block_node_open() error\n", "",
     "block free list is empty\n", "block_node_open() error\n", "block_node_alloc err\n"},
    {OCRK_POOL_CASE(subblock_node, subblock, unhook_subblock), 1000, "SUBBLOCK_LISTZ",
     "subblock_node_open() error\n", "", "subblock free list is empty\n",
     "subblock_node_open() error\n", "subblock_node_open() error\n"},
    {OCRK_POOL_CASE(line_node, line, unhook_line), 1000, "LINE_LISTZ", "line_node_open() error\n", "",
     "line free list is empty\n", "line_node_open() error\n", "line_node_alloc err\n"},
    {OCRK_POOL_CASE(char_node, char, unhook_char), 4000, "CHAR_LISTZ", "char_node_open() error\n",
     "char_node_open mem_get_bank() NULL\n", "char free list is empty\n", "char_node_open() error\n", ""},
    {OCRK_POOL_CASE(cpnt_node, cpnt, nullptr), 10000, "CPNT_LISTZ",
     "cpnt_node_open() error\n", "", "cpnt free list is empty\n", "", "cpnt_node_alloc err\n"},
    {OCRK_POOL_CASE(word_node, word, nullptr), 2000, "WORD_LISTZ",
     "word_node_open() error\n", "", "", "word_node_open() error\n", "word_node_alloc err\n"},
    {OCRK_POOL_CASE(record_node, record, nullptr), 400, "RECORD_LISTZ",
     "record_node_open() error\n", "", "record free list is empty\n", "record_node_open() error\n",
     "record_node_alloc err\n"},
    {OCRK_POOL_CASE(sblk_record_node, sblk_record, nullptr),
     400, "SBLK_RECORD_LISTZ", "sblk_record_node_open() error\n",
     "sblk_record_node_open mem_get_bank() NULL\n", "sblk record free list is empty\n",
     "sblk_record_node_open() error\n", "sblk_record_node_alloc err\n"},
    {OCRK_POOL_CASE(rtf_record_node, rtf_record, nullptr), 400,
     "RTF_RECORD_LISTZ", "rtf_record_node_open() error\n", "", "rtf record free list is empty\n",
     "rtf record_node_open() error\n", "rtf_record_node_alloc err\n"},
};
#undef OCRK_POOL_CASE

// Parameterised tests print the pool's name, not the bytes of the case.
inline void PrintTo(const PoolCase &p, std::ostream *os) { *os << p.pool; }

inline void close_all_pools() {
    for (const PoolCase &p : pool_cases) p.close();
}

inline std::string bank_name(const PoolCase &p, int n) {
    std::string s = p.bank_template;
    s[s.find('Z')] = static_cast<char>('0' + n);
    return s;
}

// Every test starts with all pools closed, no fault armed and the console
// captured; it ends with every bank freed and no heap block left.
struct PoolFixture : ::testing::Test {
    long heap_before = 0;
    void SetUp() override {
        corral_fault_disarm_all();
        close_all_pools();
        corral_console_capture(1);
        corral_console_take();
        heap_before = corral_live_heap_blocks();
        ASSERT_EQ(corral_live_banks(), 0);
    }
    void TearDown() override {
        corral_fault_disarm_all();
        close_all_pools();
        corral_console_take();
        corral_console_capture(0);
        EXPECT_EQ(corral_live_banks(), 0) << "a bank outlived its pool";
        EXPECT_EQ(corral_live_heap_blocks(), heap_before) << "a heap block leaked";
    }
    static std::string console() { return corral_console_take(); }
};

}  // namespace ocrk_test

#endif
