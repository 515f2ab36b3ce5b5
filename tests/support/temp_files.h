// temp_files.h - what the file tests share: a fixture that gives every test a
// fresh folder of its own under the test temporary folder, removes it afterwards,
// disarms corral's faults, and checks that no heap block and no open file
// outlived the test.
#ifndef OCRK_TESTS_SUPPORT_TEMP_FILES_H
#define OCRK_TESTS_SUPPORT_TEMP_FILES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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
};

}  // namespace ocrk_test

#endif
