// str_similarity and most_similar_str_in_db: fixed scores, the bit-parallel
// subsequence against the plain table at every length (one word, several words,
// beyond the in-call storage; every pair of lengths up to 130; strings at the edge
// of a page that cannot be read), heap failure,
// independence from the alignment's state, and the record scan's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "corral_testing.h"
#include "ocrkernel/strmatch.h"
#include "reference_similarity.h"

namespace {

using ocrk_ref::reference_most_similar;
using ocrk_ref::reference_similarity;

TEST(StrSimilarity, Scores) {
    struct Case {
        const char *a, *b;
        int score;
        const char *why;
    } const cases[] = {
        {"abc", "abc", 100, "equal"},
        {"abc", "abd", 66, "k = 2: 400 / 6"},
        {"abc", "ab", 64, "k = 2: 400 / 5 = 80, then 80 * 4 / 5"},
        {"ab", "abc", 64, "either order"},
        {"abcd", "abdc", 75, "equal lengths: no length penalty, never 100"},
        {"ab", "ba", 50, "k = 1"},
        {"\xB1\x61", "\xB1\x62", 50, "a double-byte character counts as two bytes"},
        {"\xB1\x61", "\x31\x61", 50, "bytes compare unsigned"},
        {"", "abc", 0, "empty"},
        {"abc", "", 0, "empty"},
        {"xyz", "abc", 0, "nothing in common"},
    };
    for (const Case &c : cases) EXPECT_EQ(str_similarity(c.a, c.b), c.score) << c.why;
    EXPECT_EQ(str_similarity(nullptr, "abc"), 0);
    EXPECT_EQ(str_similarity("abc", nullptr), 0);
}

TEST(StrSimilarity, LongStringsAreMeasuredWhole) {
    std::string a(200, 'a'), b(199, 'a');
    b += 'b';
    EXPECT_EQ(str_similarity(a.c_str(), b.c_str()), 99);  // k = 199 over 400 bytes
    std::string c(1000, 'x');
    c[999] = 'y';
    EXPECT_EQ(str_similarity(c.c_str(), std::string(1000, 'x').c_str()), 99);
    EXPECT_EQ(str_similarity(std::string(300, 'q').c_str(), std::string(300, 'q').c_str()), 100);
}

// Random pairs of every length class against the plain table: small alphabets
// make long common subsequences, and all 255 byte values appear.
TEST(StrSimilarity, EqualsThePlainTable) {
    std::mt19937 rng(77);
    const int lengths[] = {1, 2, 7, 63, 64, 65, 127, 128, 129, 200, 255, 256, 257, 600};
    for (int round = 0; round < 1500; ++round) {
        auto pick_length = [&] {
            return round % 3 == 0 ? lengths[rng() % std::size(lengths)] : 1 + rng() % 140;
        };
        int alphabet = round % 4 == 0 ? 255 : 2 + round % 5;
        auto make = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i)  // bytes 1 to 255, never a terminator
                s += static_cast<char>(1 + (rng() % alphabet + (round % 2) * 100) % 255);
            return s;
        };
        std::string a = make(pick_length()), b = make(pick_length());
        ASSERT_EQ(str_similarity(a.c_str(), b.c_str()), reference_similarity(a.c_str(), b.c_str()))
            << a.size() << " x " << b.size() << " bytes, alphabet " << alphabet;
    }
}

// Every pair of lengths 0 to 130 (one word, across the 64-byte edge, two and
// three words), each in both orders: equal strings, copies with a byte changed,
// and random strings over alphabets from two bytes to all 255 with high bytes.
TEST(StrSimilarity, EveryLengthPairUpTo130EqualsThePlainTable) {
    std::mt19937 rng(131);
    for (int la = 0; la <= 130; ++la) {
        for (int lb = 0; lb <= 130; ++lb) {
            const int shape = (la * 131 + lb) % 5;
            const int alphabet = shape == 4 ? 255 : 2 << (2 * shape);  // 2, 8, 32, 128, 255
            auto make = [&](int n) {
                std::string s;
                for (int i = 0; i < n; ++i)
                    s += static_cast<char>(1 + (rng() % alphabet + (shape == 3 ? 127 : 0)) % 255);
                return s;
            };
            std::string a = make(la), b = make(lb);
            if (la == lb && rng() % 3 == 0) {
                b = a;  // equal, or one byte apart
                if (lb > 0 && rng() % 2) b[rng() % lb] = static_cast<char>(1 + rng() % 255);
            }
            const int expected = reference_similarity(a.c_str(), b.c_str());
            ASSERT_EQ(str_similarity(a.c_str(), b.c_str()), expected)
                << la << " x " << lb << " bytes, alphabet " << alphabet;
            ASSERT_EQ(str_similarity(b.c_str(), a.c_str()), expected)
                << lb << " x " << la << " bytes, alphabet " << alphabet;
        }
    }
}

// Two readable pages followed by one that cannot be read: a string whose
// terminator is the last readable byte is measured without touching the
// guard page, and one that runs across the page boundary is measured whole.
class GuardedPages {
public:
    GuardedPages() {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<char *>(
            VirtualAlloc(nullptr, 3 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        if (base_ && !VirtualProtect(base_ + 2 * page_, page_, PAGE_NOACCESS, &old))
            base_ = nullptr;
#else
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char *>(p);
        if (base_ && mprotect(base_ + 2 * page_, page_, PROT_NONE) != 0) base_ = nullptr;
#endif
    }
    ~GuardedPages() {
#ifdef _WIN32
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
#else
        if (base_) munmap(base_, 3 * page_);
#endif
    }
    // s copied so that its terminator is the byte just before offset from the
    // start of the pages.
    const char *place(const std::string &s, size_t offset) {
        char *start = base_ + offset - s.size() - 1;
        std::memcpy(start, s.c_str(), s.size() + 1);
        return start;
    }
    bool ready() const { return base_ != nullptr; }
    size_t page() const { return page_; }

private:
    size_t page_ = 0;
    char *base_ = nullptr;
};

TEST(StrSimilarity, StringsAtAPageEdgeAreReadSafely) {
    GuardedPages pages;
    ASSERT_TRUE(pages.ready());
    std::mt19937 rng(4096);
    for (size_t la = 1; la <= 70; ++la) {
        for (size_t lb : {size_t{1}, size_t{9}, size_t{40}, size_t{63}, size_t{64}, la}) {
            std::string a, b;
            for (size_t i = 0; i < la; ++i) a += static_cast<char>('a' + rng() % 4);
            for (size_t i = 0; i < lb; ++i) b += static_cast<char>('a' + rng() % 4);
            const int expected = reference_similarity(a.c_str(), b.c_str());
            // a ends at the guard page; b ends right after the boundary of the
            // two readable pages, so that it runs across it when long enough.
            const char *pa = pages.place(a, 2 * pages.page());
            const char *pb = pages.place(b, pages.page() + 3);
            ASSERT_EQ(str_similarity(pa, pb), expected) << la << " x " << lb;
            ASSERT_EQ(str_similarity(pb, pa), expected) << lb << " x " << la;
        }
    }
}

// The alignment's process-wide state and the similarity do not disturb each
// other: similarity between alignment calls scores as alone, and an alignment
// after similarity calls maps as before them.
TEST(StrSimilarity, UnaffectedByAlignmentCalls) {
    const std::string s = "0l1O-2Z5S", t = "Ol10-zZSs";
    int16_t first[16], again[16];
    ASSERT_EQ(match_two_string(s.c_str(), t.c_str(), first), 0);
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        std::string a, b;
        for (int n = rng() % 100; n > 0; --n) a += static_cast<char>('0' + rng() % 8);
        for (int n = rng() % 100; n > 0; --n) b += static_cast<char>('0' + rng() % 8);
        int16_t out[128];
        ASSERT_EQ(match_two_string(a.substr(0, 60).c_str(), b.substr(0, 60).c_str(), out), 0);
        ASSERT_EQ(str_similarity(a.c_str(), b.c_str()), reference_similarity(a.c_str(), b.c_str()));
    }
    ASSERT_EQ(match_two_string(s.c_str(), t.c_str(), again), 0);
    EXPECT_TRUE(std::equal(first, first + s.size(), again));
}

TEST(StrSimilarity, OnlyStringsBeyond256BytesTakeHeapAndFailSafely) {
    const long blocks = corral_live_heap_blocks();
    std::string short_a(256, 'a'), short_b(256, 'b');
    corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
    EXPECT_EQ(str_similarity(short_a.c_str(), (short_b + short_a).c_str()), 44);
    std::string long_a(257, 'a');
    EXPECT_EQ(str_similarity(long_a.c_str(), (long_a + "b").c_str()), -1);
    corral_fault_disarm_all();
    EXPECT_EQ(str_similarity(long_a.c_str(), (long_a + "b").c_str()), 98);
    EXPECT_EQ(corral_live_heap_blocks(), blocks);
}

// A table of fixed-size records, each string at an offset.
struct Table {
    int size, offset;
    std::vector<char> bytes;
    Table(int size_, int offset_, std::initializer_list<const char *> strings)
        : size(size_), offset(offset_), bytes(strings.size() * size_, '#') {
        int k = 0;
        for (const char *s : strings) {
            std::string padded = std::string(s) + '\0';
            padded.copy(&bytes[k++ * size + offset], padded.size());
        }
    }
    int count() const { return static_cast<int>(bytes.size()) / size; }
};

TEST(MostSimilarStrInDb, FindsTheFirstBestRecord) {
    struct Case {
        const char *query;
        int first, last;
        int record, similarity;
        const char *why;
    } const cases[] = {
        {"abz", 0, 4, 0, 66, "abx and aby score alike: the first record"},
        {"apple", 0, 4, 3, 100, "the exact match"},
        {"apple", 0, 2, 1, 81, "apples before applet"},
        {"apple", 2, 2, 2, 81, "a range of one"},
        {"qqq", 0, 4, 0, 0, "no record above 0: first, similarity 0"},
        {"qqq", 3, 2, 3, 0, "an empty range: first, similarity 0"},
    };
    Table table(12, 0, {"abx", "apples", "applet", "apple", "aby"});
    for (const Case &c : cases) {
        int32_t out = -7;
        EXPECT_EQ(most_similar_str_in_db(c.query, table.bytes.data(), table.size, c.first, c.last,
                                         table.offset, &out),
                  c.record)
            << c.why;
        EXPECT_EQ(out, c.similarity) << c.why;
    }
}

TEST(MostSimilarStrInDb, AnExactMatchEndsTheScan) {
    // Records past the exact match lie outside the table: the scan must not touch
    // them (the sanitizer build would see the read).
    Table table(8, 2, {"kiwi", "lemon", "lime"});
    int32_t out = 0;
    EXPECT_EQ(most_similar_str_in_db("lemon", table.bytes.data(), 8, 0, 1000, 2, &out), 1);
    EXPECT_EQ(out, 100);
}

TEST(MostSimilarStrInDb, BadArgumentsWriteNothing) {
    Table table(16, 0, {"postcode", "telephone"});
    const char *t = table.bytes.data();
    struct Case {
        const char *query, *table;
        int size, first, last, offset;
        bool out;
    } const cases[] = {
        {nullptr, t, 16, 0, 1, 0, true}, {"tel", nullptr, 16, 0, 1, 0, true},
        {"tel", t, 16, 0, 1, 0, false},  {"tel", t, 0, 0, 1, 0, true},
        {"tel", t, -16, 0, 1, 0, true},  {"tel", t, 16, -1, 1, 0, true},
        {"tel", t, 16, 0, -1, 0, true},  {"tel", t, 16, 0, 1, -1, true},
        {"", t, 16, 0, 1, 0, true},
        {"tel", t, 16, 0, 1, 3, true},  // offset not below the query's length
        {"tel", t, 16, 0, 1, 9, true},  // even though the records are longer
    };
    for (const Case &c : cases) {
        int32_t out = -7;
        EXPECT_EQ(most_similar_str_in_db(c.query, c.table, c.size, c.first, c.last, c.offset,
                                         c.out ? &out : nullptr),
                  -1);
        EXPECT_EQ(out, -7);
    }
}

TEST(MostSimilarStrInDb, EqualsThePlainScanOverManyRecords) {
    std::mt19937 rng(5);
    const int size = 24;
    std::vector<char> bytes(3000 * size);
    for (int k = 0; k < 3000; ++k) {
        int n = 1 + rng() % (size - 4);
        for (int i = 0; i < n; ++i) bytes[k * size + 2 + i] = static_cast<char>('a' + rng() % 6);
        bytes[k * size + 2 + n] = 0;
    }
    for (int round = 0; round < 40; ++round) {
        std::string query;
        int n = 3 + rng() % 30;
        for (int i = 0; i < n; ++i) query += static_cast<char>('a' + rng() % 6);
        int first = rng() % 3000, last = first + rng() % (3000 - first);
        int32_t out = -1;
        int ref_out = -1;
        const char *q = query.c_str();
        EXPECT_EQ(most_similar_str_in_db(q, bytes.data(), size, first, last, 2, &out),
                  reference_most_similar(q, bytes.data(), size, first, last, 2, &ref_out));
        EXPECT_EQ(out, ref_out);
    }
}

// Records of every length 0 to 130 (some of them high bytes, some copies of the
// query) against queries of every length 1 to 130, at two offsets: the record
// scan equals the plain one, including where an exact match stops it.
TEST(MostSimilarStrInDb, RecordsAndQueriesUpTo130BytesEqualThePlainScan) {
    std::mt19937 rng(130);
    const int size = 140, count = 400;
    auto make = [&](int n, int alphabet, int base) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(base + rng() % alphabet);
        return s;
    };
    std::vector<char> bytes(static_cast<size_t>(size) * count, 'z');
    auto put = [&](int k, int offset, const std::string &s) {
        (s + '\0').copy(&bytes[static_cast<size_t>(k) * size + offset], s.size() + 1);
    };
    for (int ql = 1; ql <= 130; ++ql) {
        const int alphabet = ql % 3 == 0 ? 4 : 40;
        const int base = ql % 2 ? 'a' : 0xA0;  // high bytes as signed chars
        const int offset = ql > 3 ? ql % 4 : 0;
        std::string query = make(ql, alphabet, base);
        for (int k = 0; k < count; ++k) put(k, offset, make(k % 131, alphabet, base));
        if (ql % 5 == 0) put(static_cast<int>(rng() % count), offset, query);
        const int first = static_cast<int>(rng() % 50), last = count - 1 - static_cast<int>(rng() % 50);
        int32_t out = -1;
        int ref_out = -1;
        ASSERT_EQ(most_similar_str_in_db(query.c_str(), bytes.data(), size, first, last, offset, &out),
                  reference_most_similar(query.c_str(), bytes.data(), size, first, last, offset,
                                         &ref_out))
            << "query of " << ql << " bytes";
        ASSERT_EQ(out, ref_out) << "query of " << ql << " bytes";
    }
}

}  // namespace
