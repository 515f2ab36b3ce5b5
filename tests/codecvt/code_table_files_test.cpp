// Code-table files as the file system may really hold them: a FIFO, a link to
// one, a folder or a device where "big5.bin" should be (no table: the system
// converts, and the call never waits on the open), and a table file that is cut
// short or rewritten while its table is selected (the conversions go on with the
// table as it was read, and never fault).
//
// A conversion that could hang or raise a signal is run first in a child process
// with a time limit (on POSIX systems), so that a hang or a signal fails the test
// instead of stopping the suite; then here, where the fixture sees whether a
// heap block or an open file was left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "code_tables.h"

namespace {

using namespace ocrk_test;
using U = std::vector<uint16_t>;

// The units that a conversion for 950 writes, as many as it answers, or the
// answer alone when it is negative.
U big5_units(const std::string &mb) {
    U out(mb.size() + 1, 0xEEEE);
    const int32_t n = OCR_MultiByteToWideChar(950, 0, mb.data(), static_cast<int32_t>(mb.size()), out.data(),
                                              static_cast<int32_t>(out.size()));
    if (n < 0) return {static_cast<uint16_t>(n)};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Whether conversions for 950 go through a table file: those convert nothing back
// from Unicode, the system does.
bool big5_through_file() {
    const uint16_t a = 'A';
    char out[4] = {};
    return OCR_WideCharToMultiByte(950, 0, &a, 1, out, 4, nullptr, nullptr) == 0;
}

// What a watched call answers when its checks held: neither 0 nor 1, the exit
// code of a sanitizer that reports a signal in the child.
constexpr int held = 42;

// Whether check() held, run where a hang or a signal cannot stop the suite: in a
// child process given 10 seconds, which fails when it does not end by itself in
// time or ends by a signal. Windows has no child of that kind; there it runs
// here.
bool watched(const std::function<bool()> &check) {
#if defined(_WIN32)
    return check();
#else
    return in_child([&] { return check() ? held : 0; }, 10) == held;
#endif
}

// A text of 950 that tells the committed table from the system: the file leaves
// the area after the frequent hanzi empty (0xC6A1 gives 0), the system gives it a
// private-use character.
const std::string telling_text = "\xA4\xA4\xC6\xA1" "A";

using TableFileKinds = CodeTables;

// Whatever stands at the name of a code-table file other than a regular file is
// a missing table: the call passes to the system at once (a plain open of a FIFO
// would wait for a writer for ever), closes what it opened, and the next call
// looks again.
TEST_F(TableFileKinds, NoRegularFileIsAMissingTable) {
    use_own_folder();
    const U by_system = big5_units(telling_text);
    ASSERT_FALSE(big5_through_file());
    ASSERT_EQ(by_system, U({0x4E2D, 0xF6B1, 'A'})) << "the system's conversion";

    const std::string name = path("big5.bin");
    struct Case {
        const char *what;
        std::function<bool()> make;  // plants the thing at name
    } const cases[] = {
        {"a folder", [&] { return std::filesystem::create_directory(name); }},
#if !defined(_WIN32)
        {"a FIFO", [&] { return mkfifo(name.c_str(), 0600) == 0; }},
        {"a link to a FIFO",
         [&] { return mkfifo(path("fifo").c_str(), 0600) == 0 && symlink("fifo", name.c_str()) == 0; }},
        {"a link to a device", [&] { return symlink("/dev/zero", name.c_str()) == 0; }},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        release_code_table_selection();
        std::error_code ec;
        std::filesystem::remove_all(name, ec);
        std::filesystem::remove(path("fifo"), ec);
        ASSERT_TRUE(c.make());
        const bool promptly = watched([&] { return big5_units(telling_text) == by_system && !big5_through_file(); });
        EXPECT_TRUE(promptly) << "the conversion hung or did not go to the system";
        if (!promptly) continue;
        EXPECT_EQ(big5_units(telling_text), by_system);
        EXPECT_FALSE(big5_through_file());
    }

    // The refusal is not remembered: a real file in its place is used.
    std::error_code ec;
    std::filesystem::remove_all(name, ec);
    std::filesystem::copy_file(codetable_dir() + "big5.bin", name);
    EXPECT_EQ(big5_units(telling_text), U({0x4E2D, 0, 'A'}));
    EXPECT_TRUE(big5_through_file());
}

// A table file that changes while its table is selected: the conversions give
// the answers of the file as it was read, by search (a short text) and through
// the direct index (a long one, whose index is made only after the change), and
// raise no signal; the next selection reads the file as it is then.
TEST_F(TableFileKinds, ChangedFileKeepsTheTableAsRead) {
    const std::string committed = codetable_dir() + "big5.bin";
    const std::vector<Record> records = read_records(committed);
    std::string long_text;
    for (std::size_t i = 0; i < records.size(); i += 3)
        if (records[i].code != 0) long_text += code_bytes(records[i].code);
    use_committed_tables();
    const U want_short = big5_units(telling_text), want_long = big5_units(long_text);
    ASSERT_EQ(want_short, U({0x4E2D, 0, 'A'})) << "through the file";
    ASSERT_GT(want_long.size(), 4000u);

    const auto size = static_cast<std::uintmax_t>(std::filesystem::file_size(committed));
    struct Case {
        const char *what;
        std::uintmax_t cut_to;  // the new length, or the old one when rewritten in place
        bool zeros;             // every byte rewritten as 0
    } const cases[] = {
        {"cut to nothing", 0, false},
        {"cut to half", size / 2, false},
        {"cut inside a record", size / 2 + 3, false},
        {"rewritten in place with zeros", size, true},
    };
    const std::string name = path("big5.bin");
    use_own_folder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        release_code_table_selection();
        std::filesystem::copy_file(committed, name, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(big5_units("\xA4\xA4"), U({0x4E2D})) << "selected, through the file";
        if (c.zeros) {
            std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
            if (!f.is_open()) GTEST_SKIP() << "the file system keeps a file in use from writers";
            f << std::string(static_cast<std::size_t>(size), '\0');
            f.close();
            ASSERT_FALSE(f.fail());
        } else {
            std::error_code ec;
            std::filesystem::resize_file(name, c.cut_to, ec);
            if (ec) GTEST_SKIP() << "the file system keeps a file in use whole: " << ec.message();
        }
        const bool as_read =
            watched([&] { return big5_units(telling_text) == want_short && big5_units(long_text) == want_long; });
        EXPECT_TRUE(as_read) << "a signal, or answers other than the table's as read";
        if (!as_read) continue;
        EXPECT_EQ(big5_units(telling_text), want_short);
        EXPECT_EQ(big5_units(long_text), want_long);
        EXPECT_TRUE(big5_through_file());

        release_code_table_selection();
        EXPECT_EQ(big5_through_file(), c.cut_to >= 4) << "the next selection reads the file as it is now";
    }
}

}  // namespace
