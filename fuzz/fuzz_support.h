// fuzz_support.h - what the fuzz targets share: a reader that takes the fields of
// an input from its front, a check that aborts with its condition, a temporary
// folder of the process's own, the live counts that must come back after every
// input (pool records and banks, heap blocks, mappings), and a page image in a
// corral bank.
//
// Inputs are read field by field; a field past the end of the input reads as
// zero bytes, so every input, however short, is a valid one.
#ifndef OCRK_FUZZ_SUPPORT_H
#define OCRK_FUZZ_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "corral_testing.h"
#include "ocrkernel/bank_image.h"
#include "ocrkernel/records.h"
#include "portable_files.h"
#include "records/pools.h"

namespace fuzz {

[[noreturn]] inline void fail(const char *file, int line, const char *what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::fail(__FILE__, __LINE__, #cond))

class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), left_(size) {}

    bool empty() const { return left_ == 0; }
    size_t left() const { return left_; }

    uint8_t u8() {
        if (!left_) return 0;
        --left_;
        return *p_++;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u16() | static_cast<uint32_t>(u16()) << 16); }
    bool flag() { return u8() & 1; }

    // The next n bytes, fewer at the end of the input.
    std::string bytes(size_t n) {
        if (n > left_) n = left_;
        std::string s(reinterpret_cast<const char *>(p_), n);
        p_ += n;
        left_ -= n;
        return s;
    }
    // The bytes up to the next zero byte, which is consumed, or up to the end.
    std::string until_zero() {
        const void *z = std::memchr(p_, 0, left_);
        const size_t n = z ? static_cast<size_t>(static_cast<const uint8_t *>(z) - p_) : left_;
        std::string s = bytes(n);
        if (left_) u8();
        return s;
    }
    std::string rest() { return bytes(left_); }

private:
    const uint8_t *p_;
    size_t left_;
};

// A heap copy of exactly the bytes of s and its terminator: a read past the
// terminator is a fault the address sanitizer reports.
struct ExactString {
    explicit ExactString(const std::string &s, size_t room = 0)
        : size(std::max(s.size(), room) + 1), p(static_cast<char *>(std::malloc(size))) {
        std::memset(p, 0, size);
        std::memcpy(p, s.data(), s.size());
    }
    ~ExactString() { std::free(p); }
    ExactString(const ExactString &) = delete;
    ExactString &operator=(const ExactString &) = delete;
    size_t size;
    char *p;
};

// ---- files ----------------------------------------------------------------------

inline void remove_temp_dir();

// A folder of this process's own under the system temporary folder, made at the
// first call and removed when the process exits.
inline const std::string &temp_dir() {
    static const std::string dir = [] {
        std::error_code ec;
        std::string base = std::filesystem::temp_directory_path(ec).string();
        if (ec || base.empty()) base = ".";
        const std::string made = ocrk_test::make_temp_dir(base, "ocrk_fuzz_");
        if (made.empty()) fail(__FILE__, __LINE__, "making a temporary folder");
        return made;
    }();
    static const bool registered = (std::atexit(remove_temp_dir), true);
    (void)registered;
    return dir;
}

inline void remove_temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(temp_dir(), ec);
}

inline std::string temp_path(const std::string &name) { return temp_dir() + "/" + name; }

inline void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail(__FILE__, __LINE__, "writing a temporary file");
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The open file descriptors of the process (-1 where that cannot be seen).
inline int open_files() { return ocrk_test::open_descriptors(); }

// ---- live counts -----------------------------------------------------------------

// Opens one bank of every pool that has none, so that what one input takes
// comes from a free list and opens no bank; console output is captured from then on.
inline void open_pools() {
    using namespace ocrk::detail;
    int (*const inits[POOL_KINDS])() = {init_block, init_subblock, init_line, init_char, init_cpnt,
                                        init_word, init_record, init_sblk_record, init_rtf_record};
    corral_console_capture(1);
    for (int k = 0; k < POOL_KINDS; ++k)
        if (pool_bank_count(static_cast<pool_kind>(k)) == 0) FUZZ_CHECK(inits[k]() == 1);
    corral_console_take();
}

// Records per bank of each pool, in the order of ocrk::detail::pool_kind.
constexpr int pool_per_bank[ocrk::detail::POOL_KINDS] = {10, 1000, 1000, 4000, 10000, 2000, 400, 400, 400};

// What an input may use and must give back: the records on each pool's free
// list and the banks it has, heap blocks, mappings and ordinary banks.
struct Live {
    int free[ocrk::detail::POOL_KINDS];
    int banks[ocrk::detail::POOL_KINDS];
    long heap;
    int mappings;
    int corral_banks;

    static Live now() {
        Live l{};
        for (int k = 0; k < ocrk::detail::POOL_KINDS; ++k) {
            l.free[k] = ocrk::detail::pool_free_count(static_cast<ocrk::detail::pool_kind>(k));
            l.banks[k] = ocrk::detail::pool_bank_count(static_cast<ocrk::detail::pool_kind>(k));
        }
        l.heap = corral_live_heap_blocks();
        l.mappings = corral_live_mappings();
        l.corral_banks = corral_live_banks();
        return l;
    }
    bool operator==(const Live &o) const {
        return std::memcmp(free, o.free, sizeof free) == 0 && std::memcmp(banks, o.banks, sizeof banks) == 0 &&
               heap == o.heap && mappings == o.mappings && corral_banks == o.corral_banks;
    }
};

// ---- page images -------------------------------------------------------------------

// A binary image in an ordinary corral bank, as the image and layout functions
// take it: rows of bytes_per_row bytes, the most significant bit leftmost, a set
// bit ink.
class BankImage {
public:
    BankImage(int bytes_per_row, int rows, const std::string &bits)
        : bpr_(bytes_per_row), rows_(rows), bits_(bits) {
        bits_.resize(static_cast<size_t>(bpr_) * static_cast<size_t>(rows_), '\0');
        handle_ = mem_create_bank("FUZZ_IMAGE", bpr_, rows_);
        FUZZ_CHECK(handle_ > 0);
        for (int y = 0; y < rows_; ++y)
            std::memcpy(mem_get_bank(handle_, y, nullptr, 1), bits_.data() + static_cast<size_t>(y) * bpr_,
                        static_cast<size_t>(bpr_));
        img_ = {handle_, bpr_, rows_};
    }
    ~BankImage() { mem_free_bank(handle_); }
    BankImage(const BankImage &) = delete;
    BankImage &operator=(const BankImage &) = delete;

    const bank_image *image() const { return &img_; }
    int width() const { return 8 * bpr_; }
    int height() const { return rows_; }
    // Pixels outside the image hold no ink.
    bool ink(long long x, long long y) const {
        if (x < 0 || y < 0 || x >= width() || y >= rows_) return false;
        return (static_cast<unsigned char>(bits_[static_cast<size_t>(y) * bpr_ + static_cast<size_t>(x / 8)]) &
                (0x80 >> (x % 8))) != 0;
    }

private:
    int bpr_, rows_, handle_;
    std::string bits_;
    bank_image img_;
};

}  // namespace fuzz

#endif
