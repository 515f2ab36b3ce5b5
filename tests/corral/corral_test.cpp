// The service library: banks, special banks, heap and matrices, mappings, files,
// console capture and fault injection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "corral_testing.h"
#include "portable_files.h"

namespace {

// Brackets each test with the library's own counters: faults are disarmed, the live heap-block and
// bank counts are noted, and after the body both counts must be back where they began. The
// counters belong to the library and not to one test, so they are compared with the starting
// values and not with zero. A test therefore has to release what it takes, and CorralFiles adds a
// folder on top of the same checks.
struct CorralTest : ::testing::Test {
    long heap_before = 0;
    int banks_before = 0;
    void SetUp() override {
        corral_fault_disarm_all();
        heap_before = corral_live_heap_blocks();
        banks_before = corral_live_banks();
    }
    void TearDown() override {
        // A test may end with a fault still armed, so it is cleared here before anything else
        // runs.
        corral_fault_disarm_all();
        EXPECT_EQ(corral_live_heap_blocks(), heap_before);
        EXPECT_EQ(corral_live_banks(), banks_before);
    }
};

TEST_F(CorralTest, BankElementsAreDistinctStableAndBounded) {
    int h = mem_create_bank("TEST_BANK", 24, 100);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(corral_bank_name(h), "TEST_BANK");
    std::set<void *> seen;
    int scratch = 7;
    for (int i = 0; i < 100; ++i) {
        auto *p = static_cast<unsigned char *>(mem_get_bank(h, i, &scratch, 1));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, mem_get_bank(h, i, nullptr, 1));
        // The zero check has to come before the fill: elements 0 to i - 1 already hold 0xAB, so an
        // element overlapping one of them would show a nonzero byte here.
        for (int b = 0; b < 24; ++b) EXPECT_EQ(p[b], 0);
        std::memset(p, 0xAB, 24);  // each element is writable without overlap
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(scratch, 7);  // the hint is never written
    EXPECT_EQ(mem_get_bank(h, -1, nullptr, 1), nullptr);
    EXPECT_EQ(mem_get_bank(h, 100, nullptr, 1), nullptr);
    EXPECT_EQ(mem_free_bank(h), 1);
    // Once freed, the handle serves no element, and freeing it again answers 0 instead of 1.
    EXPECT_EQ(mem_get_bank(h, 0, nullptr, 1), nullptr);
    EXPECT_EQ(mem_free_bank(h), 0);
}

TEST_F(CorralTest, BankCreationRefusesBadSizes) {
    // The last pair is positive in both numbers, but its product is 2^60, which a 32-bit int
    // cannot hold; a size check done in int would miss it.
    struct Case { int size, count; } const cases[] = {{0, 1}, {1, 0}, {-4, 10}, {10, -1}, {1 << 30, 1 << 30}};
    for (const Case &c : cases) EXPECT_EQ(mem_create_bank("X", c.size, c.count), -1) << c.size << " x " << c.count;
    EXPECT_EQ(mem_get_bank(-1, 0, nullptr, 1), nullptr);
    EXPECT_EQ(mem_get_bank(1 << 20, 0, nullptr, 1), nullptr);
}

TEST_F(CorralTest, FreedHandlesAreReused) {
    int a = mem_create_bank("A", 8, 1);
    int b = mem_create_bank("B", 8, 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    mem_free_bank(a);
    int c = mem_create_bank("C", 8, 1);
    // The freed handle is given out again while b is still live, so a stale copy of a would now
    // reach bank C. The name check shows that the new bank's name replaced the old one.
    EXPECT_EQ(c, a);
    EXPECT_STREQ(corral_bank_name(c), "C");
    mem_free_bank(b);
    mem_free_bank(c);
}

TEST_F(CorralTest, SpecialBankServesRowsThroughItsSegmentTable) {
    corral_bank *bank = mem_get_special_bank(3);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(mem_get_special_bank(-1), nullptr);
    EXPECT_EQ(mem_get_special_bank(CORRAL_SPECIAL_BANKS), nullptr);
    bank_info *info = mem_bank_info(bank);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(mem_bank_info(nullptr), nullptr);
    EXPECT_EQ(mem_get_bank(info->handle, 0, nullptr, 1), nullptr);  // empty until re-pointed
    EXPECT_EQ(mem_bank_record_size(info->handle), 0);
    // No handle is 0, so every special bank can stand for an image.
    for (int n = 0; n < CORRAL_SPECIAL_BANKS; ++n)
        EXPECT_EQ(mem_bank_info(mem_get_special_bank(n))->handle, n + 1) << n;

    // Ten rows of 7 bytes, three rows to a segment: 4 segments.
    static unsigned char image[70];
    // The table comes from OCR_malloc because freeing the bank releases it, which also brings the
    // heap count back for TearDown. The image itself is static and stays outside the bank's
    // ownership.
    auto **table = static_cast<uint8_t **>(OCR_malloc(4 * sizeof(uint8_t *)));
    ASSERT_NE(table, nullptr);
    // A full segment is 3 rows of 7 bytes, 21 in all. The fourth starts at byte 63 and holds row 9
    // alone, which ends the 70-byte image. Row 7, for example, lies in segment 2 at offset 7: 42 +
    // 7 = 49 = 7 * 7.
    for (int i = 0; i < 4; ++i) table[i] = image + i * 21;
    info->segment_table = table;
    info->records_per_segment = 3;
    info->segment_count = 4;
    info->segment_bytes = 21;
    info->record_size = 7;
    info->record_count = 10;
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(mem_get_bank(info->handle, row, nullptr, 1), image + row * 7) << row;
    // Four segments of three rows would have room for 12, so the limit here is record_count: row
    // 10 would start at byte 70, just past the image.
    EXPECT_EQ(mem_get_bank(info->handle, 10, nullptr, 1), nullptr);
    EXPECT_EQ(mem_bank_record_size(info->handle), 7);
    info->records_per_segment = 0;  // then no record is served, and none has a size
    EXPECT_EQ(mem_get_bank(info->handle, 0, nullptr, 1), nullptr);
    EXPECT_EQ(mem_bank_record_size(info->handle), 0);
    info->records_per_segment = 3;
    EXPECT_EQ(mem_free_bank(info->handle), 1);  // releases the segment table
    EXPECT_EQ(info->segment_table, nullptr);
    EXPECT_EQ(mem_get_bank(info->handle, 0, nullptr, 1), nullptr);
    // A freed special bank still has its record, so its size is 0, while a freed ordinary handle
    // gives -1.
    EXPECT_EQ(mem_bank_record_size(info->handle), 0);
}

// The bytes of one element: an ordinary bank's element size, -1 for a handle
// that names no bank (special banks: with their segment tables above).
TEST_F(CorralTest, RecordSizeIsWhatOneElementHolds) {
    const int h = mem_create_bank("ROWS", 13, 4);
    ASSERT_GT(h, 0);
    EXPECT_EQ(mem_bank_record_size(h), 13);
    EXPECT_EQ(mem_free_bank(h), 1);
    // The handle just freed is tried along with numbers that name no bank.
    for (int none : {h, 0, -1, 1 << 20}) EXPECT_EQ(mem_bank_record_size(none), -1) << none;
}

TEST_F(CorralTest, HeapCountsLiveBlocks) {
    long base = corral_live_heap_blocks();
    // A request for zero bytes still gives a distinct block that is counted and has to be freed.
    void *a = OCR_malloc(0);
    void *b = OCR_malloc(16);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(corral_live_heap_blocks(), base + 2);
    // Fifteen characters and the terminator fill the 16 bytes exactly, so the string comparison
    // after the growth checks the whole old content.
    std::memcpy(b, "0123456789abcde", 16);
    b = OCR_realloc(b, 4096);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(static_cast<char *>(b), "0123456789abcde");
    EXPECT_EQ(corral_live_heap_blocks(), base + 2);
    void *c = OCR_realloc(nullptr, 8);
    EXPECT_EQ(corral_live_heap_blocks(), base + 3);
    // Resizing to zero frees the block and returns null, so c must not be freed again below; only
    // a and b remain to bring the count back to base.
    EXPECT_EQ(OCR_realloc(c, 0), nullptr);
    OCR_free(a);
    OCR_free(b);
    OCR_free(nullptr);
    EXPECT_EQ(corral_live_heap_blocks(), base);
}

TEST_F(CorralTest, MatrixRowsHoldTheirColumns) {
    void **m = AllocMatrix(5, 13, 2);
    ASSERT_NE(m, nullptr);
    // The row pointers and the cells together count as one heap block.
    EXPECT_EQ(corral_live_heap_blocks(), heap_before + 1);
    for (int r = 0; r < 5; ++r) std::memset(m[r], r + 1, 26);
    // Checked only after every row is filled, with 13 columns of 2 bytes making 26 per row, so a
    // row running into its neighbour would show the wrong value.
    for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 26; ++b) ASSERT_EQ(static_cast<unsigned char *>(m[r])[b], r + 1);
    FreeMatrix(m);
    FreeMatrix(nullptr);
    EXPECT_EQ(AllocMatrix(0, 5, 1), nullptr);
    EXPECT_EQ(AllocMatrix(5, 0, 1), nullptr);
    EXPECT_EQ(AllocMatrix(5, 5, 0), nullptr);
}

TEST_F(CorralTest, FaultInjectionFailsTheNthCall) {
    // Arguments are the kind of call, which call fails counting from the arming, and whether the
    // failure is sticky. With 2 and 0 the second allocation fails and the third works again; the
    // failed call is counted too, giving 3.
    corral_fault_arm(CORRAL_FAULT_HEAP, 2, 0);
    void *a = OCR_malloc(4);
    void *b = OCR_malloc(4);
    void *c = OCR_malloc(4);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(corral_fault_calls(CORRAL_FAULT_HEAP), 3);
    // a failed realloc leaves the old block alone
    corral_fault_arm(CORRAL_FAULT_HEAP, 1, 0);
    EXPECT_EQ(OCR_realloc(a, 64), nullptr);
    OCR_free(a);
    OCR_free(c);

    corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);  // sticky: every call fails
    EXPECT_EQ(AllocMatrix(2, 2, 1), nullptr);
    EXPECT_EQ(OCR_malloc(1), nullptr);
    // A call number of 0 disarms this kind, ending the sticky failure.
    corral_fault_arm(CORRAL_FAULT_HEAP, 0, 0);
    void *d = OCR_malloc(1);
    EXPECT_NE(d, nullptr);
    OCR_free(d);

    corral_fault_arm(CORRAL_FAULT_BANK_CREATE, 1, 0);
    EXPECT_EQ(mem_create_bank("F", 4, 4), -1);
    int h = mem_create_bank("F", 4, 4);
    ASSERT_GE(h, 0);
    // The fault follows the number of calls, not the element: element 2 fails as the third call
    // and is served by the fourth.
    corral_fault_arm(CORRAL_FAULT_BANK_GET, 3, 0);
    EXPECT_NE(mem_get_bank(h, 0, nullptr, 1), nullptr);
    EXPECT_NE(mem_get_bank(h, 1, nullptr, 1), nullptr);
    EXPECT_EQ(mem_get_bank(h, 2, nullptr, 1), nullptr);
    EXPECT_NE(mem_get_bank(h, 2, nullptr, 1), nullptr);
    mem_free_bank(h);
}

// A file of its own in a fresh folder under the test temporary folder.
struct CorralFiles : CorralTest {
    std::string dir;
    void SetUp() override {
        // The base runs first, so no fault left armed can disturb the setup and the counts are
        // taken before the folder is made.
        CorralTest::SetUp();
        dir = ocrk_test::make_temp_dir(testing::TempDir(), "corral_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw, so the base checks below still run.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        CorralTest::TearDown();
    }
    std::string temp_path(const char *tag) const { return dir + "/" + tag; }
};

TEST_F(CorralFiles, MappingGivesTheWholeFileReadOnly) {
    std::string path = temp_path("map");
    {
        OCR_FILE *f = OCR_fopen(path.c_str(), "wb+");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(OCR_fwrite("\x01\x02\x03\x04\x05", 1, 5, f), 5u);
        // Closing flushes the buffered bytes, so the mapping below sees all five.
        OCR_fclose(f);
    }
    // This counter is a running total that unmapping does not lower, hence the difference; the
    // live count does fall back.
    long made = corral_mappings_made();
    const void *m = OCR_MemoryMap_short(path.c_str(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(corral_live_mappings(), 1);
    EXPECT_EQ(corral_mappings_made(), made + 1);
    EXPECT_EQ(OCR_MemoryMapSize(m), 5u);
    EXPECT_EQ(std::memcmp(m, "\x01\x02\x03\x04\x05", 5), 0);
    OCR_FreeMemoryMap(m);
    OCR_FreeMemoryMap(m);  // a second unmap is ignored
    OCR_FreeMemoryMap(nullptr);
    EXPECT_EQ(corral_live_mappings(), 0);
    // The address serves only as a key here; its memory must not be read after the unmap.
    EXPECT_EQ(OCR_MemoryMapSize(m), 0u);

    EXPECT_EQ(OCR_MemoryMap_short((path + ".missing").c_str(), 0), nullptr);
    EXPECT_EQ(OCR_MemoryMap_short(nullptr, 0), nullptr);
    corral_fault_arm(CORRAL_FAULT_MAP, 1, 0);
    EXPECT_EQ(OCR_MemoryMap_short(path.c_str(), 0), nullptr);
    // an empty file has nothing to map
    OCR_fclose(OCR_fopen(path.c_str(), "wb+"));
    // The map fault was not sticky and was used up by the call above, so this null comes from the
    // empty file.
    EXPECT_EQ(OCR_MemoryMap_short(path.c_str(), 0), nullptr);
    std::remove(path.c_str());
}

TEST_F(CorralFiles, FilesBehaveAsStandardStreams) {
    // "w+" and "a+" are text streams: where those write a line feed as CR LF
    // (Windows), positions and sizes count both bytes, and reading the stream
    // back gives the line feeds alone
    const long eol = ocrk_test::text_mode_writes_crlf ? 2 : 1;
    std::string path = temp_path("file");
    OCR_FILE *f = OCR_fopen(path.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_GT(OCR_fprintf(f, "[%s]\nkey=%d\n", "sec", 42), 0);
    EXPECT_EQ(OCR_fseek(f, 0, 2), 0);
    // The two lines hold 5 and 6 characters besides their line ends: 13 bytes with LF, 15 with CR
    // LF.
    EXPECT_EQ(OCR_ftell(f), 11 + 2 * eol);
    // Besides going back to the start, a seek is what a standard update stream needs between
    // writing and reading.
    EXPECT_EQ(OCR_fseek(f, 0, 0), 0);
    char line[64];
    ASSERT_NE(OCR_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "[sec]\n");
    ASSERT_NE(OCR_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "key=42\n");
    EXPECT_EQ(OCR_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(OCR_fclose(f), 0);

    f = OCR_fopen(path.c_str(), "a+");
    OCR_fprintf(f, "more\n");
    OCR_fclose(f);
    const std::string text = ocrk_test::text_on_disk("[sec]\nkey=42\nmore\n");
    f = OCR_fopen(path.c_str(), "rb");
    char all[64] = {0};
    EXPECT_EQ(OCR_fread(all, 1, sizeof all, f), text.size());
    EXPECT_EQ(std::string(all), text);
    OCR_fclose(f);

    // a binary stream writes its bytes as they are on every system
    f = OCR_fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The literal is split because a hex escape takes every hex digit after it: joined, the c
    // would become part of \x1a.
    EXPECT_EQ(OCR_fwrite("a\r\nb\n\x1a" "c", 1, 7, f), 7u);
    EXPECT_EQ(OCR_ftell(f), 7);
    OCR_fclose(f);
    EXPECT_EQ(ocrk_test::read_bytes(path), std::string("a\r\nb\n\x1a" "c"));
    f = OCR_fopen(path.c_str(), "rb");
    // The longer text read earlier is still in the buffer; without clearing, its tail would follow
    // the 7 new bytes in the string.
    std::memset(all, 0, sizeof all);
    EXPECT_EQ(OCR_fread(all, 1, sizeof all, f), 7u);
    EXPECT_EQ(std::string(all), "a\r\nb\n\x1a" "c");
    OCR_fclose(f);
    std::remove(path.c_str());

    EXPECT_EQ(OCR_fopen(nullptr, "rb"), nullptr);
    EXPECT_EQ(OCR_fopen((path + ".missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(OCR_fclose(nullptr), -1);
    EXPECT_EQ(OCR_fread(all, 1, 1, nullptr), 0u);
    EXPECT_EQ(OCR_fwrite(all, 1, 1, nullptr), 0u);
    EXPECT_EQ(OCR_fseek(nullptr, 0, 0), -1);
    EXPECT_EQ(OCR_ftell(nullptr), -1);
    EXPECT_EQ(OCR_fgets(line, sizeof line, nullptr), nullptr);
    EXPECT_EQ(OCR_fprintf(nullptr, "x"), -1);
}

TEST_F(CorralTest, ConsoleCaptureKeepsTextByteForByte) {
    corral_console_capture(1);
    OCR_printf("block free list is empty\n");
    OCR_printf("%s-%d\n", "x", 7);
    EXPECT_STREQ(corral_console_take(), "block free list is empty\nx-7\n");
    // Taking the text also empties the capture, so a second take gives an empty string.
    EXPECT_STREQ(corral_console_take(), "");
    // Capture is switched off so that it does not carry over into tests that run later.
    corral_console_capture(0);
}

}  // namespace
