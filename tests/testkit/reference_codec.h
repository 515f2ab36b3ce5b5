// reference_codec.h - the independent peer of the kernel's code-page conversions:
// glibc iconv, or on Windows, where there is no iconv, the system's own
// MultiByteToWideChar and WideCharToMultiByte. The tests choose between them here
// and nowhere else.
//
// Where the two peers disagree it is in what they take for defined: the system
// passes the unassigned bytes of its single-byte code pages and the single byte
// 0x80 of 932 and 949 through as the C1 control of the same value, and gives the
// unassigned bytes of 1253 and the user-defined areas of the double-byte code
// pages private-use characters; glibc refuses most of those.
#ifndef OCRK_TESTS_CODECVT_REFERENCE_CODEC_H
#define OCRK_TESTS_CODECVT_REFERENCE_CODEC_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace ocrk_test {

// The code page that code page 0 stands for: on Windows what the system reports,
// elsewhere what the kernel's platform layer takes, 1252 unless the environment
// variable OCRK_ANSI_CODE_PAGE names another.
inline unsigned default_ansi_code_page() {
#if defined(_WIN32)
    return GetACP();
#else
    if (const char *env = std::getenv("OCRK_ANSI_CODE_PAGE"); env && *env) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(env, &end, 10);
        if (*end == '\0' && v > 3 && v < 65536) return static_cast<unsigned>(v);
    }
    return 1252;
#endif
}

// One code page, both ways, by its Windows number. iconv knows it as "CP" and the
// number unless another name is given (the Windows system ignores the name).
class ReferenceCodec {
public:
    explicit ReferenceCodec(unsigned code_page, const char *iconv_name = nullptr) : code_page_(code_page) {
#if defined(_WIN32)
        (void)iconv_name;
#else
        char name[24];
        if (!iconv_name) {
            std::snprintf(name, sizeof name, "CP%u", code_page);
            iconv_name = name;
        }
        to_units_ = iconv_open("UTF-16LE", iconv_name);
        to_bytes_ = iconv_open(iconv_name, "UTF-16LE");
#endif
    }
    ~ReferenceCodec() {
#if !defined(_WIN32)
        if (to_units_ != no_cd) iconv_close(to_units_);
        if (to_bytes_ != no_cd) iconv_close(to_bytes_);
#endif
    }
    ReferenceCodec(const ReferenceCodec &) = delete;
    ReferenceCodec &operator=(const ReferenceCodec &) = delete;

    bool ok() const {
#if defined(_WIN32)
        return IsValidCodePage(code_page_) != 0;
#else
        return to_units_ != no_cd && to_bytes_ != no_cd;
#endif
    }
    unsigned code_page() const { return code_page_; }

    // The UTF-16 units of the whole input, or nothing when the peer refuses any of it.
    std::optional<std::vector<uint16_t>> units(const std::string &bytes) {
        if (bytes.empty()) return std::vector<uint16_t>();
#if defined(_WIN32)
        std::vector<uint16_t> u(bytes.size() * 2 + 4);
        const int n = MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(),
                                          static_cast<int>(bytes.size()), reinterpret_cast<LPWSTR>(u.data()),
                                          static_cast<int>(u.size()));
        if (n <= 0) return std::nullopt;
        u.resize(static_cast<std::size_t>(n));
        return u;
#else
        const auto out = run(to_units_, bytes);
        if (!out) return std::nullopt;
        std::vector<uint16_t> u(out->size() / 2);
        std::memcpy(u.data(), out->data(), u.size() * 2);
        return u;
#endif
    }

    // The unit of one code (one byte below 0x100, else lead byte first), 0 when the
    // peer refuses it or gives more than one unit.
    uint16_t unit(uint16_t code) {
        const std::string b = code < 0x100 ? std::string(1, static_cast<char>(code))
                                           : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const auto u = units(b);
        return u && u->size() == 1 ? (*u)[0] : 0;
    }

    // The bytes of the whole UTF-16 input, or nothing when any of it is not in the
    // code page (no best-fit character stands in).
    std::optional<std::string> bytes(const std::vector<uint16_t> &units) {
        if (units.empty()) return std::string();
#if defined(_WIN32)
        std::string out(units.size() * 4 + 4, '\0');
        BOOL used = FALSE;
        const int n = WideCharToMultiByte(code_page_, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWSTR>(units.data()),
                                          static_cast<int>(units.size()), &out[0], static_cast<int>(out.size()),
                                          nullptr, &used);
        if (n <= 0 || used) return std::nullopt;
        out.resize(static_cast<std::size_t>(n));
        return out;
#else
        return run(to_bytes_, std::string(reinterpret_cast<const char *>(units.data()), units.size() * 2));
#endif
    }

    // The code of one code point in a double-byte code page (lead byte first), 0 when
    // the code page lacks it or holds it in other than two bytes.
    uint16_t double_byte_code(uint32_t code_point) {
        std::vector<uint16_t> u;
        if (code_point < 0x10000) {
            u.push_back(static_cast<uint16_t>(code_point));
        } else {
            u.push_back(static_cast<uint16_t>(0xD800 + ((code_point - 0x10000) >> 10)));
            u.push_back(static_cast<uint16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
        }
        const auto b = bytes(u);
        if (!b || b->size() != 2) return 0;
        return static_cast<uint16_t>(static_cast<unsigned char>((*b)[0]) << 8 | static_cast<unsigned char>((*b)[1]));
    }

private:
    unsigned code_page_;
#if !defined(_WIN32)
    static inline const iconv_t no_cd = reinterpret_cast<iconv_t>(-1);
    iconv_t to_units_ = no_cd, to_bytes_ = no_cd;

    // The whole input converted (the shift state flushed), or nothing when iconv
    // refuses any of it.
    std::optional<std::string> run(iconv_t cd, const std::string &in) {
        if (cd == no_cd) return std::nullopt;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        char *src = const_cast<char *>(in.data());
        char *dst = &out[0];
        std::size_t in_left = in.size(), out_left = out.size();
        if (iconv(cd, &src, &in_left, &dst, &out_left) == static_cast<std::size_t>(-1) || in_left)
            return std::nullopt;
        if (iconv(cd, nullptr, nullptr, &dst, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
        out.resize(out.size() - out_left);
        return out;
    }
#endif
};

}  // namespace ocrk_test

#endif
