// temp_files.h - what the file tests share: a fixture that gives every test a
// fresh folder of its own under the test temporary folder, removes it afterwards,
// disarms corral's faults, and checks that no heap block and no open file
// outlived the test; and, on POSIX systems, a call run in a child process that
// may not hang the test and may meet a file-size limit.
#ifndef OCRK_TESTS_SUPPORT_TEMP_FILES_H
#define OCRK_TESTS_SUPPORT_TEMP_FILES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "corral_testing.h"
#include "portable_files.h"

namespace ocrk_test {

struct TempFiles : ::testing::Test {
    std::string dir;
    long heap_before = 0;
    int fds_before = 0;

    void SetUp() override {
        corral_fault_disarm_all();
        dir = make_temp_dir(::testing::TempDir(), "ocrk_files_");
        ASSERT_FALSE(dir.empty()) << "no folder below " << ::testing::TempDir();
        heap_before = corral_live_heap_blocks();
        fds_before = open_descriptors();
    }
    void TearDown() override {
        corral_fault_disarm_all();
        EXPECT_EQ(corral_live_heap_blocks(), heap_before) << "a heap block leaked";
        EXPECT_EQ(open_descriptors(), fds_before) << "a file was left open";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    std::string write(const std::string &name, const std::string &bytes) const {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    static std::string read(const std::string &p) { return read_bytes(p); }

    static bool exists(const std::string &p) { return std::filesystem::exists(p); }

    // The names in the test's folder, sorted: what a call left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(dir, ec)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

#if !defined(_WIN32)
// Runs fn in a child process and answers the low byte of what it returned, or -1
// when the child did not end by itself within the seconds given (it is then
// killed) or ended by a signal. With file_size_limit above 0 the child may write
// no file past that many bytes: a write beyond it fails as on a full disk
// (SIGXFSZ is ignored). fn must not use the test's assertions.
inline int in_child(const std::function<int()> &fn, unsigned seconds, rlim_t file_size_limit = 0) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        alarm(seconds);
        if (file_size_limit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {file_size_limit, file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(255);
        }
        _exit(fn() & 0xFF);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace ocrk_test

#endif
