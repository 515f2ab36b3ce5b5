// temp_files.h - what the file tests share: a fixture that gives every test a
// fresh folder of its own under the test temporary folder, removes it afterwards,
// disarms corral's faults, and checks that no heap block and no open file
// outlived the test.
#ifndef OCRK_TESTS_SUPPORT_TEMP_FILES_H
#define OCRK_TESTS_SUPPORT_TEMP_FILES_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "corral_testing.h"

namespace ocrk_test {

// Open file descriptors of the process, or -1 where that cannot be seen.
inline int open_descriptors() {
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/self/fd", ec);
    if (ec) return -1;
    int n = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) ++n;
    return n;
}

struct TempFiles : ::testing::Test {
    std::string dir;
    long heap_before = 0;
    int fds_before = 0;

    void SetUp() override {
        corral_fault_disarm_all();
        std::string base = ::testing::TempDir();
        if (base.empty() || base.back() != '/') base += '/';
        std::string tmpl = base + "ocrk_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
        dir = tmpl;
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

    static std::string read(const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool exists(const std::string &p) { return std::filesystem::exists(p); }
};

}  // namespace ocrk_test

#endif
