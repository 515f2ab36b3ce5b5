// EncodingFile and DecodingFile on real files: the pinned bit rearrangement
// that stored files depend on, round trips, in-place use, and every way a call
// can fail (a full disk, sources and destinations that are not files, links),
// with the destination checked as it was and no file left behind.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "ocrkernel/settings.h"
#include "temp_files.h"

using ocrk_test::TempFiles;

namespace {

using Codec = int (*)(const char *, const char *);

struct CodecCase {
    const char *name;
    Codec fn;
};
const CodecCase codecs[] = {{"EncodingFile", EncodingFile}, {"DecodingFile", DecodingFile}};

std::string all_bytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

using FileCodec = TempFiles;

// Files encoded by one build are read by another: these rows must never change.
TEST_F(FileCodec, TheStoredFormOfABytePinned) {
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
    for (const CodecCase &first : codecs) {
        for (const CodecCase &second : codecs) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            ASSERT_EQ(first.fn(a.c_str(), b.c_str()), 1);
            const std::string once = read(b);
            ASSERT_EQ(once.size(), original.size());
            EXPECT_NE(once, original) << "not the identity";
            std::string sorted = once;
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
            if (f.heap_fault) corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
            EXPECT_EQ(c.fn(f.source, f.destination), 0);
            corral_fault_disarm_all();
            EXPECT_EQ(read(dst), "kept");
            EXPECT_EQ(read(src), "some plain data");
            EXPECT_EQ(names(), (std::vector<std::string>{"dst.bin", "src.bin"}));
        }
    }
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

// The result goes to a new file that takes the destination's place only once it
// is whole: a write that fails part way, or a close whose last write finds the
// disk full, leaves the destination as it was (in place, the source) and no
// other file behind.
TEST_F(FileCodec, AWriteOrCloseThatFailsLeavesTheDestinationAsItWas) {
#if defined(_WIN32)
    GTEST_SKIP() << "the full disk is a file-size limit (setrlimit), which Windows lacks";
#else
    const struct {
        const char *why;
        size_t bytes;
        rlim_t limit;
    } limits[] = {
        {"a write fails part way", 70000, 4096},
        {"the close fails: its last write finds the disk full", 100, 10},
    };
    for (const CodecCase &c : codecs)
        for (const auto &l : limits)
            for (const bool in_place : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ": " + l.why + (in_place ? ", in place" : ""));
                for (const std::string &n : names()) std::filesystem::remove(path(n));
                std::string original;
                while (original.size() < l.bytes) original += all_bytes();
                original.resize(l.bytes);
                const std::string src = write("src.bin", original);
                const std::string dst = in_place ? src : write("dst.bin", "kept");
                EXPECT_EQ(ocrk_test::in_child([&] { return c.fn(src.c_str(), dst.c_str()); }, 20, l.limit), 0);
                EXPECT_TRUE(read(src) == original) << "the source was changed";
                EXPECT_TRUE(read(dst) == (in_place ? original : std::string("kept"))) << "the destination was changed";
                const std::vector<std::string> left =
                    in_place ? std::vector<std::string>{"src.bin"} : std::vector<std::string>{"dst.bin", "src.bin"};
                EXPECT_EQ(names(), left);
            }
#endif
}

// A link at the destination's place is replaced by the result, a file of its
// own; what the link leads to keeps its content.
TEST_F(FileCodec, ALinkAtTheDestinationIsReplacedNeverWrittenThrough) {
    const std::string src = write("src.bin", "\x01\x02");
    const std::string target = write("target.bin", "the target's own");
    for (const CodecCase &c : codecs) {
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hard ? ": a hard link" : ": a symbolic link"));
            const std::string link = path("link.bin");
            std::filesystem::remove(link);
            std::error_code ec;
            if (hard) std::filesystem::create_hard_link(target, link, ec);
            if (hard ? bool(ec) : !ocrk_test::make_symlink(target, link)) {
#if defined(_WIN32)
                continue;  // no privilege for symbolic links, or Wine, which makes neither kind
#else
                FAIL() << "no link made";
#endif
            }
#if !defined(_WIN32)
            const mode_t mask = umask(027);
#endif
            EXPECT_EQ(c.fn(src.c_str(), link.c_str()), 1);
#if !defined(_WIN32)
            umask(mask);
            struct stat st;
            ASSERT_EQ(lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permissions of a new file";
#endif
            EXPECT_FALSE(std::filesystem::is_symlink(link));
            EXPECT_EQ(read(link), "\x80\x40");
            EXPECT_EQ(read(target), "the target's own");
        }
    }
}

#if !defined(_WIN32)
// A socket bound at a name, closed when it goes.
struct BoundSocket {
    int fd;
    explicit BoundSocket(const std::string &name) : fd(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        name.copy(a.sun_path, sizeof a.sun_path - 1);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~BoundSocket() {
        if (fd >= 0) close(fd);
    }
};
#endif

// A FIFO, a socket, a device or a folder as the source is refused at once, as is
// a file whose content runs past the length it reports: a source read in part is
// never written.
TEST_F(FileCodec, ASourceThatIsNoRegularFileOrCannotBeReadWholeIsRefused) {
#if defined(_WIN32)
    GTEST_SKIP() << "FIFOs, sockets, /dev/zero and /proc are POSIX systems'";
#else
    const std::string dst = write("dst.bin", "kept"), fifo = path("fifo"), sock = path("sock");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const BoundSocket bound(sock);
    ASSERT_GE(bound.fd, 0);
    struct Source {
        const char *why, *name;
    };
    std::vector<Source> sources = {
        {"a FIFO that no one writes", fifo.c_str()},
        {"a socket", sock.c_str()},
        {"a device without end", "/dev/zero"},
        {"a folder", dir.c_str()},
    };
    // /proc/self/cmdline reports a length of 0 and reads the command line (where
    // nothing stands in for it: valgrind gives a file of its own making)
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    if (cmdline.seekg(0, std::ios::end).tellg() == 0 && cmdline.seekg(0).get() != EOF)
        sources.push_back({"a file of length 0 that reads more", "/proc/self/cmdline"});
    for (const CodecCase &c : codecs)
        for (const Source &s : sources) {
            SCOPED_TRACE(std::string(c.name) + ": " + s.why);
            write("dst.bin", "kept");
            EXPECT_EQ(ocrk_test::in_child([&] { return c.fn(s.name, dst.c_str()); }, 20), 0);
            EXPECT_EQ(read(dst), "kept");
            EXPECT_EQ(names(), (std::vector<std::string>{"dst.bin", "fifo", "sock"}));
        }
#endif
}

// Only a file, or a link, is replaced: a folder, a FIFO or a device at the
// destination's place stays what it is, and the result is 0.
TEST_F(FileCodec, ADestinationThatIsNoFileIsNotReplaced) {
    const std::string src = write("src.bin", std::string(70000, 'q')), folder = path("folder");
    std::filesystem::create_directory(folder);
    std::vector<std::string> destinations = {folder}, expected = {"folder", "src.bin"};
#if !defined(_WIN32)
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    destinations.push_back(fifo);
    expected = {"fifo", "folder", "src.bin"};
    if (exists("/dev/full")) destinations.push_back("/dev/full");
#endif
    for (const CodecCase &c : codecs)
        for (const std::string &d : destinations) {
            SCOPED_TRACE(std::string(c.name) + ": " + d);
#if defined(_WIN32)
            EXPECT_EQ(c.fn(src.c_str(), d.c_str()), 0);
#else
            // writing into a FIFO no one reads would wait for ever
            EXPECT_EQ(ocrk_test::in_child([&] { return c.fn(src.c_str(), d.c_str()); }, 20), 0);
            struct stat st;
            ASSERT_EQ(lstat(d.c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode));
#endif
            EXPECT_TRUE(std::filesystem::is_empty(folder));
            EXPECT_EQ(names(), expected);
        }
}

}  // namespace
