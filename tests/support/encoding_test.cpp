// EncodingFile and DecodingFile on real files: the pinned bit rearrangement
// that stored files depend on, round trips, in-place use, and every way a call
// can fail, with the destination checked untouched where that is promised.
#include <algorithm>
#include <string>

#include "ocrkernel/support.h"
#include "support/temp_files.h"

using ocrk_test::TempFiles;

namespace {

using Codec = int (*)(const char *, const char *);

// Holds both codecs to one set of expectations: the tests loop over a table of function pointers,
// apart from the in-place test, which calls the two by name. The pinned rows, the round trips and
// the failure cases are therefore demanded of EncodingFile and DecodingFile alike, with 1 for
// success and 0 for failure. The files live in the fixture's folder, and the fixture's closing
// checks on heap blocks and open descriptors apply to each test as well.
struct CodecCase {
    const char *name;
    Codec fn;
};
const CodecCase codecs[] = {{"EncodingFile", EncodingFile}, {"DecodingFile", DecodingFile}};

// The counter is an int because an unsigned char would wrap from 255 to 0 and never end the loop.
// The ascending unsigned order matters: a sorted copy is compared with this string.
std::string all_bytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

using FileCodec = TempFiles;

// Files encoded by one build are read by another: these rows must never change.
TEST_F(FileCodec, TheStoredFormOfABytePinned) {
    // A stored byte is the plain one with its bits in reverse order: 0x12 is 0001 0010, which
    // backwards is 0100 1000, or 0x48. Rows such as 0xA5 read the same both ways, so they could
    // not tell a reversal from a plain copy.
    const struct {
        unsigned char plain, stored;
    } rows[] = {
        {0x00, 0x00}, {0x01, 0x80}, {0x02, 0x40}, {0x80, 0x01}, {0x0F, 0xF0},
        {0x12, 0x48}, {0xA5, 0xA5}, {0x3C, 0x3C}, {0x41, 0x82}, {0xFF, 0xFF},
    };
    std::string plain, stored;
    for (const auto &r : rows) {
        plain += static_cast<char>(r.plain);
        stored += static_cast<char>(r.stored);
    }
    // Reversing bits twice restores them, so one table serves both directions.
    for (const CodecCase &c : codecs) {
        SCOPED_TRACE(c.name);
        const std::string src = write("plain.bin", plain), dst = path("stored.bin");
        ASSERT_EQ(c.fn(src.c_str(), dst.c_str()), 1);
        EXPECT_EQ(read(dst), stored);
    }
}

TEST_F(FileCodec, EveryByteChangesPlaceAndComesBack) {
    const std::string original = all_bytes();
    const std::string a = write("a.bin", original), b = path("b.bin"), c = path("c.bin");
    // All four pairings must restore the source, including a codec followed by itself.
    for (const CodecCase &first : codecs) {
        for (const CodecCase &second : codecs) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            ASSERT_EQ(first.fn(a.c_str(), b.c_str()), 1);
            const std::string once = read(b);
            ASSERT_EQ(once.size(), original.size());
            EXPECT_NE(once, original) << "not the identity";
            std::string sorted = once;
            // Plain char may be signed, which would sort 0x80 to 0xFF before 0x00 and break the
            // comparison with the ascending original.
            std::sort(sorted.begin(), sorted.end(),
                      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
            EXPECT_EQ(sorted, original) << "every byte value is the image of exactly one";
            ASSERT_EQ(second.fn(b.c_str(), c.c_str()), 1);
            EXPECT_EQ(read(c), original);
        }
    }
}

TEST_F(FileCodec, SourceAndDestinationMayBeTheSameFile) {
    std::string original;
    // i * 31 alone repeats every 256 bytes; adding i / 256 shifts each block, so byte 0 is 0 and
    // byte 256 is 1. A block written to the wrong place would then show.
    for (int i = 0; i < 300000; ++i) original += static_cast<char>(i * 31 + i / 256);
    const std::string f = write("same.bin", original);
    ASSERT_EQ(EncodingFile(f.c_str(), f.c_str()), 1);
    const std::string stored = read(f);
    EXPECT_EQ(stored.size(), original.size());
    EXPECT_NE(stored, original);
    ASSERT_EQ(DecodingFile(f.c_str(), f.c_str()), 1);
    EXPECT_EQ(read(f), original);
}

TEST_F(FileCodec, AnEmptySourceGivesAnEmptyDestination) {
    const std::string src = write("empty.bin", ""), dst = write("old.bin", "old content");
    for (const CodecCase &c : codecs) {
        EXPECT_EQ(c.fn(src.c_str(), dst.c_str()), 1) << c.name;
        EXPECT_TRUE(exists(dst));
        EXPECT_EQ(read(dst), "");
    }
}

TEST_F(FileCodec, FailuresLeaveTheDestinationUntouched) {
    const std::string src = write("src.bin", "some plain data"), dst = write("dst.bin", "kept");
    const std::string missing = path("missing.bin");
    struct Failure {
        const char *why;
        const char *source, *destination;
        bool heap_fault;
    } const cases[] = {
        {"a null source", nullptr, dst.c_str(), false},
        {"a null destination", src.c_str(), nullptr, false},
        {"a missing source", missing.c_str(), dst.c_str(), false},
        {"a folder as the source", dir.c_str(), dst.c_str(), false},
        {"no heap block", src.c_str(), dst.c_str(), true},
    };
    for (const CodecCase &c : codecs) {
        for (const Failure &f : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + f.why);
            // Armed just before the call and disarmed right after it, so that the fixture's own
            // reads do not run under the fault.
            if (f.heap_fault) corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
            EXPECT_EQ(c.fn(f.source, f.destination), 0);
            corral_fault_disarm_all();
            EXPECT_EQ(read(dst), "kept");
            EXPECT_EQ(read(src), "some plain data");
        }
    }
    // A failed call must not create the source it could not find.
    EXPECT_FALSE(exists(missing));
}

TEST_F(FileCodec, ADestinationThatCannotBeWrittenIsAFailure) {
    const std::string src = write("src.bin", std::string(70000, 'q'));
    const std::string nowhere = path("no/such/folder/out.bin");
    for (const CodecCase &c : codecs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(src.c_str(), nowhere.c_str()), 0);
        EXPECT_FALSE(exists(nowhere));
    }
}

TEST_F(FileCodec, AWriteThatFailsForWantOfSpaceIsAFailure) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no device that opens for writing and fails every write";
#else
    // /dev/full opens, but every write to it fails for want of space
    if (!exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    const std::string src = write("src.bin", std::string(70000, 'q'));
    // Only the result is checked: /dev/full supplies zero bytes without end, so reading it back
    // would not finish.
    for (const CodecCase &c : codecs) EXPECT_EQ(c.fn(src.c_str(), "/dev/full"), 0) << c.name;
#endif
}

}  // namespace
