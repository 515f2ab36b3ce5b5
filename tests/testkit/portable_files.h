// portable_files.h - the few file and process services the suites need in one
// form on POSIX systems and on Windows: a fresh temporary folder, a file's bytes
// as written in text mode, an environment variable set and removed, a symbolic
// link, and the count of open file descriptors.
#ifndef OCRK_TESTS_PORTABLE_FILES_H
#define OCRK_TESTS_PORTABLE_FILES_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <stdint.h>

#include <atomic>
#include <chrono>
#else
#include <unistd.h>
#endif

namespace ocrk_test {

// Whether a stream opened in text mode turns a line feed into CR LF on disk.
#if defined(_WIN32)
constexpr bool text_mode_writes_crlf = true;
#else
constexpr bool text_mode_writes_crlf = false;
#endif

// base closed by exactly one "/" (a Windows folder may end in "\").
inline std::string folder_prefix(std::string base) {
    while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    return base + "/";
}

// Makes a new folder of this process's own, named prefix and six more
// characters, below base; answers its name, or an empty string on failure.
inline std::string make_temp_dir(const std::string &base, const std::string &prefix) {
#if defined(_WIN32)
    static std::atomic<unsigned> serial{0};
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long v = static_cast<unsigned long long>(_getpid()) * 7919u + serial++ * 104729u +
                               static_cast<unsigned long long>(
                                   std::chrono::steady_clock::now().time_since_epoch().count());
        std::string name = folder_prefix(base) + prefix;
        for (int i = 0; i < 6; ++i, v /= 36) name += digits[v % 36];
        std::error_code ec;
        if (std::filesystem::create_directory(name, ec)) return name;
        if (ec && !std::filesystem::is_directory(base, ec)) return "";
    }
    return "";
#else
    std::string tmpl = folder_prefix(base) + prefix + "XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : "";
#endif
}

// The bytes of a file; empty when it cannot be read.
inline std::string read_bytes(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes a text-mode stream puts on disk for text.
inline std::string text_on_disk(const std::string &text) {
    if (!text_mode_writes_crlf) return text;
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The text of a file a text-mode stream wrote: where such a stream writes a line
// feed as CR LF, each CR LF reads as a line feed; elsewhere the bytes as they are.
inline std::string read_text(const std::string &p) {
    std::string s = read_bytes(p);
    if (!text_mode_writes_crlf) return s;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// Sets an environment variable of this process; an empty value is kept as such
// where the system can hold one (Windows cannot: there it removes the variable).
inline void set_env(const char *name, const std::string &value) {
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char *name) {
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// Makes a symbolic link at link to target; false where the system makes none
// (Windows grants them only with a privilege or in developer mode, and Wine
// answers as if it had made one but leaves nothing at the name).
inline bool make_symlink(const std::string &target, const std::string &link) {
#if defined(_WIN32)
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec && std::filesystem::is_symlink(link, ec);
#else
    return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

// Ends a test that needs a symbolic link make_symlink could not make: skipped on
// Windows, which grants them only with a privilege (Wine makes none), failed
// elsewhere. Used inside the test body, like GTEST_SKIP and FAIL.
#if defined(_WIN32)
#define OCRK_NO_SYMLINK_MADE() \
    GTEST_SKIP() << "this Windows system makes no symbolic links (no privilege for them, or Wine)"
#else
#define OCRK_NO_SYMLINK_MADE() FAIL() << "no symbolic link made"
#endif

#if defined(_WIN32)
inline void ignore_invalid_parameter(const wchar_t *, const wchar_t *, const wchar_t *, unsigned, uintptr_t) {}
#endif

// Open file descriptors of the process, or -1 where that cannot be seen. On
// Windows these are the C runtime's descriptors (every stream the runtime opens
// holds one), found by asking each possible one for its system handle.
inline int open_descriptors() {
#if defined(_WIN32)
    const _invalid_parameter_handler old = _set_invalid_parameter_handler(ignore_invalid_parameter);
    int n = 0;
    for (int fd = 0; fd < 2048; ++fd)  // the runtime's limit of descriptors
        if (_get_osfhandle(fd) != -1) ++n;
    _set_invalid_parameter_handler(old);
    return n;
#else
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/self/fd", ec);
    if (ec) return -1;
    int n = 0;
    for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) ++n;
    return n;
#endif
}

}  // namespace ocrk_test

#endif
