// input_checks.cpp - image files checked before they are decoded (see
// input_checks.h).

// large files on 32-bit systems too
#define _FILE_OFFSET_BITS 64

#include "input_checks.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace input_checks {

namespace {

constexpr uint64_t max_side = 2147483647;
constexpr uint64_t huge = ~uint64_t(0);

// a * b, or huge when that does not fit
uint64_t mul(uint64_t a, uint64_t b) { return a && b > huge / a ? huge : a * b; }

// Reads at offsets of an open file of a known size.
struct Reader {
    int fd;
    uint64_t size;
    // n bytes at off; false when the file ends first
    bool at(uint64_t off, void *buf, size_t n) const {
        if (off > size || n > size - off) return false;
        size_t got = 0;
        while (got < n) {
            const ssize_t r = pread(fd, static_cast<char *>(buf) + got, n - got, off_t(off + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
};

std::string number(uint64_t v) { return v == huge ? "more than 2^64" : std::to_string(v); }

// "a width of 0" / "a width of 4294967297" when a side is out of range; else empty
std::string bad_side(const char *name, uint64_t v) {
    if (v >= 1 && v <= max_side) return std::string();
    return std::string("its header gives a ") + name + " of " + number(v) +
           (v ? " (at most 2147483647)" : "");
}

std::string too_small(uint64_t w, uint64_t h, uint64_t need, uint64_t have) {
    return "its header gives " + number(w) + " x " + number(h) + " pixels, which take at least " +
           number(need) + " bytes, but it holds " + number(have);
}

// ---- PBM, PGM, PPM -------------------------------------------------------------------

// The next header number at i (after blanks and comments); false when the header
// ends first. A number too large for 64 bits is huge.
bool pnm_number(const std::string &h, size_t &i, uint64_t &v) {
    for (;;) {
        while (i < h.size() && std::isspace(static_cast<unsigned char>(h[i]))) ++i;
        if (i >= h.size() || h[i] != '#') break;
        while (i < h.size() && h[i] != '\n' && h[i] != '\r') ++i;
    }
    if (i >= h.size() || !std::isdigit(static_cast<unsigned char>(h[i]))) return false;
    v = 0;
    for (; i < h.size() && std::isdigit(static_cast<unsigned char>(h[i])); ++i)
        v = v > (huge - 9) / 10 ? huge : v * 10 + uint64_t(h[i] - '0');
    return true;
}

// head: the first bytes of the file (all of it when it is short)
std::string check_pnm(const std::string &head, uint64_t size) {
    const char type = head[1];
    const bool bitmap = type == '1' || type == '4';
    size_t i = 2;
    uint64_t w = 0, h = 0, maxval = 1;
    const bool whole = pnm_number(head, i, w) && pnm_number(head, i, h) &&
                       (bitmap || pnm_number(head, i, maxval));
    if (!whole) return head.size() < size ? std::string() : "its header is cut short";
    for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
        if (!why.empty()) return why;
    if (!bitmap && (maxval < 1 || maxval > 65535))
        return "its header gives a largest value of " + number(maxval) + " (1 to 65535)";
    const bool raw = type >= '4';
    const uint64_t data = raw ? i + 1 : i;  // one blank ends the header of a raw file
    const uint64_t have = size > data ? size - data : 0;
    const uint64_t samples = mul(mul(w, h), type == '3' || type == '6' ? 3 : 1);
    uint64_t need;
    if (type == '4')
        need = mul((w + 7) / 8, h);
    else if (raw)
        need = mul(samples, maxval > 255 ? 2 : 1);
    else  // one character a sample, a blank between samples but for bitmaps
        need = bitmap ? samples : mul(samples, 2) - 1;
    return need > have ? too_small(w, h, need, have) : std::string();
}

// ---- PAM -----------------------------------------------------------------------------

// head: the first bytes of the file. The header is lines of a keyword and its
// value (WIDTH, HEIGHT, DEPTH, MAXVAL, TUPLTYPE; # starts a comment) up to ENDHDR;
// the samples follow raw, one or two bytes each.
std::string check_pam(const std::string &head, uint64_t size) {
    uint64_t w = 0, h = 0, depth = 0, maxval = 0;
    bool seen[4] = {false, false, false, false};
    size_t i = 3;  // "P7\n"
    for (;;) {
        const size_t end = head.find('\n', i);
        if (end == std::string::npos)
            return head.size() < size ? std::string() : "its header is cut short";
        const std::string line = head.substr(i, end - i);
        i = end + 1;
        size_t k = 0;
        while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
        if (k == line.size() || line[k] == '#') continue;
        const size_t word_end = line.find_first_of(" \t\r", k);
        const std::string word = line.substr(k, word_end == std::string::npos ? std::string::npos
                                                                               : word_end - k);
        if (word == "ENDHDR") break;
        static const char *const names[4] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
        uint64_t *const values[4] = {&w, &h, &depth, &maxval};
        for (int n = 0; n < 4; ++n) {
            if (word != names[n]) continue;
            size_t at = word_end == std::string::npos ? line.size() : word_end;
            if (!pnm_number(line, at, *values[n]))
                return std::string("its header gives no number for ") + names[n];
            seen[n] = true;
        }
    }
    if (!seen[0] || !seen[1] || !seen[2] || !seen[3])
        return "its header lacks one of WIDTH, HEIGHT, DEPTH and MAXVAL";
    for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
        if (!why.empty()) return why;
    if (depth < 1 || depth > 4) return "its header gives a depth of " + number(depth) + " (1 to 4)";
    if (maxval < 1 || maxval > 65535)
        return "its header gives a largest value of " + number(maxval) + " (1 to 65535)";
    const uint64_t have = size > i ? size - i : 0;
    const uint64_t need = mul(mul(mul(w, h), depth), maxval > 255 ? 2 : 1);
    return need > have ? too_small(w, h, need, have) : std::string();
}

// ---- BMP -----------------------------------------------------------------------------

uint32_t le32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t le16(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The file header (14 bytes: "BM", the size, the offset of the pixels) and the
// information header (its size first: 12 bytes with 16-bit sides, 40 or more
// with 32-bit signed ones, a negative height meaning rows from the top). Rows
// without compression (or with bit fields) are padded to four bytes; run-length
// coded rows can be as short as an end-of-bitmap code, so only their sides are
// checked.
std::string check_bmp(const Reader &f) {
    unsigned char hd[30];
    if (!f.at(0, hd, sizeof hd)) return "its header is cut short";
    const uint32_t info = le32(hd + 14), offset = le32(hd + 10);
    uint64_t w, h, bits;
    uint32_t compression = 0;
    if (info == 12) {
        w = le16(hd + 18);
        h = le16(hd + 20);
        bits = le16(hd + 24);
    } else if (info >= 40) {
        unsigned char more[8];
        if (!f.at(30, more, sizeof more)) return "its header is cut short";
        const int32_t sw = int32_t(le32(hd + 18)), sh = int32_t(le32(hd + 22));
        if (sw < 0) return "its header gives a width of " + std::to_string(sw) + " (at least 1)";
        w = uint64_t(sw);
        h = sh < 0 ? uint64_t(-int64_t(sh)) : uint64_t(sh);
        bits = le16(hd + 28);
        compression = le32(more);
    } else {
        return "its information header has a size of " + std::to_string(info) + " bytes";
    }
    for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
        if (!why.empty()) return why;
    if (bits == 0 || bits > 32) return "its header gives " + number(bits) + " bits a pixel";
    if (compression != 0 && compression != 3) return std::string();
    const uint64_t row_bits = mul(w, bits);
    const uint64_t row = mul(row_bits / 32 + (row_bits % 32 != 0), 4);
    const uint64_t have = f.size > offset ? f.size - offset : 0;
    const uint64_t need = mul(row, h);
    return need > have ? too_small(w, h, need, have) : std::string();
}

// ---- JPEG ----------------------------------------------------------------------------

// The markers up to the first frame header (SOF), read at their lengths. The
// frame gives the sides (16 bits each; a height of 0, to be given later by a DNL
// marker, is refused). Sequential Huffman-coded data (SOF0, SOF1) needs at least
// two bits an 8 x 8 block, a block covering at most 32 x 32 pixels with the
// largest subsampling: that bounds what a file of this size can hold. Progressive
// and arithmetic-coded data can be far denser, so only their sides are checked.
std::string check_jpeg(const Reader &f) {
    uint64_t at = 2;
    for (;;) {
        unsigned char m[4];
        if (!f.at(at, m, 2)) return "it ends before its frame header (truncated)";
        if (m[0] != 0xFF) return "a marker is missing where one must be";
        if (m[1] == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (m[1] == 0xD8 || (m[1] >= 0xD0 && m[1] <= 0xD7) || m[1] == 0x01) {
            at += 2;  // markers without a length
            continue;
        }
        if (m[1] == 0xD9 || m[1] == 0xDA) return "it has no frame header before its data";
        if (!f.at(at + 2, m + 2, 2)) return "it ends before its frame header (truncated)";
        const uint32_t length = uint32_t(m[2]) << 8 | m[3];
        if (length < 2) return "a marker gives a length below 2";
        const bool frame = m[1] >= 0xC0 && m[1] <= 0xCF && m[1] != 0xC4 && m[1] != 0xC8 &&
                           m[1] != 0xCC;
        if (frame) {
            unsigned char sof[5];
            if (length < 7 || !f.at(at + 4, sof, sizeof sof))
                return "its frame header is cut short";
            const uint64_t h = uint32_t(sof[1]) << 8 | sof[2], w = uint32_t(sof[3]) << 8 | sof[4];
            for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
                if (!why.empty()) return why;
            if (m[1] != 0xC0 && m[1] != 0xC1) return std::string();
            const uint64_t blocks = mul((w + 31) / 32, (h + 31) / 32);
            const uint64_t need = (blocks * 2 + 7) / 8;
            const uint64_t have = f.size > at + 2 + length ? f.size - at - 2 - length : 0;
            return need > have ? too_small(w, h, need, have) : std::string();
        }
        at += 2 + length;
    }
}

// ---- PNG ---------------------------------------------------------------------------

uint32_t be32(const unsigned char *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::string check_png(const Reader &f) {
    static const char truncated[] = "it ends before its IEND chunk (truncated)";
    uint64_t w = 0, h = 0, row_bits = 0, idat = 0;
    bool header = false;
    for (uint64_t off = 8;;) {
        unsigned char c[8];
        if (!f.at(off, c, 8)) return truncated;
        const uint64_t len = be32(c);
        if (len > max_side) return "a chunk of it has a length above 2^31";
        if (off + 12 + len > f.size) return truncated;
        const bool ihdr = std::memcmp(c + 4, "IHDR", 4) == 0;
        if (ihdr != !header) return "its first chunk is not IHDR";
        if (ihdr) {
            unsigned char d[13];
            if (len != 13 || !f.at(off + 8, d, 13)) return "its IHDR chunk is not 13 bytes";
            w = be32(d);
            h = be32(d + 4);
            for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
                if (!why.empty()) return why;
            static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
            const int depth = d[8], ch = d[9] < 7 ? channels[d[9]] : 0;
            if (!ch || depth < 1 || depth > 16 || (depth & (depth - 1)))
                return "its IHDR chunk gives an unknown pixel format";
            row_bits = mul(w, uint64_t(depth * ch));
            header = true;
        }
        if (std::memcmp(c + 4, "IDAT", 4) == 0) idat += len;
        if (std::memcmp(c + 4, "IEND", 4) == 0) break;
        off += 12 + len;
    }
    // deflate codes at most 258 bytes in 2 bits
    const uint64_t raw = mul(h, 1 + (row_bits + 7) / 8), need = raw / 1032;
    return need > idat ? too_small(w, h, need, idat) : std::string();
}

// ---- TIFF --------------------------------------------------------------------------

struct Tiff {
    const Reader &f;
    bool big_endian;
    uint64_t get(const unsigned char *p, int n) const {
        uint64_t v = 0;
        for (int k = 0; k < n; ++k) v |= uint64_t(p[big_endian ? n - 1 - k : k]) << (8 * k);
        return v;
    }
    // The values of a directory entry (BYTE, SHORT or LONG); false when they lie
    // past the end of the file.
    bool values(const unsigned char *entry, std::vector<uint64_t> &out) const {
        const uint64_t type = get(entry + 2, 2), count = get(entry + 4, 4);
        const int size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
        out.clear();
        if (!size) return true;
        if (count > f.size / uint64_t(size) + 4) return false;
        std::vector<unsigned char> bytes(size_t(count) * size_t(size));
        if (count * size <= 4)
            std::memcpy(bytes.data(), entry + 8, bytes.size());
        else if (!f.at(get(entry + 8, 4), bytes.data(), bytes.size()))
            return false;
        for (uint64_t k = 0; k < count; ++k) out.push_back(get(&bytes[size_t(k) * size_t(size)], size));
        return true;
    }
};

// The fewest bytes that the strips of an image of rows of row_bytes can take in
// the given compression; 0 where no bound is known.
uint64_t tiff_least(uint64_t compression, uint64_t rows, uint64_t row_bytes) {
    const uint64_t raw = mul(rows, row_bytes);
    switch (compression) {
    case 1: return raw;                      // none
    case 32773: return raw / 64;             // PackBits: 128 bytes in 2
    case 5: return raw / 4096;               // LZW: a code stands for at most 4096 bytes
    case 8: case 32946: return raw / 1032;   // deflate
    case 2: case 3: case 4: return rows / 8; // CCITT: a row takes a bit at least
    default: return 0;
    }
}

std::string check_tiff(const Reader &f, bool big_endian) {
    static const char truncated[] = "its data runs past the end of the file (truncated)";
    const Tiff t{f, big_endian};
    unsigned char head[8];
    if (!f.at(0, head, 8)) return truncated;
    uint64_t ifd = t.get(head + 4, 4);
    if (!ifd) return "it has no image directory";
    std::vector<uint64_t> seen, v, offsets, counts;
    while (ifd && seen.size() < 100000) {
        for (uint64_t s : seen)
            if (s == ifd) return "its image directories go round in a circle";
        seen.push_back(ifd);
        unsigned char n2[2];
        if (!f.at(ifd, n2, 2)) return truncated;
        const uint64_t n = t.get(n2, 2);
        std::vector<unsigned char> dir(size_t(n) * 12 + 4);
        if (!f.at(ifd + 2, dir.data(), dir.size())) return truncated;
        uint64_t w = 0, h = 0, bits = 1, spp = 1, compression = 1;
        offsets.clear();
        counts.clear();
        for (uint64_t e = 0; e < n; ++e) {
            const unsigned char *entry = &dir[size_t(e) * 12];
            const uint64_t tag = t.get(entry, 2);
            if (!t.values(entry, v)) return truncated;
            if (v.empty()) continue;
            if (tag == 256) w = v[0];
            if (tag == 257) h = v[0];
            if (tag == 258) bits = v[0];
            if (tag == 277) spp = v[0];
            if (tag == 259) compression = v[0];
            if (tag == 273 || tag == 324) offsets = v;
            if (tag == 279 || tag == 325) counts = v;
        }
        for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
            if (!why.empty()) return why;
        uint64_t data = 0;
        for (size_t k = 0; k < offsets.size() && k < counts.size(); ++k) {
            if (offsets[k] > f.size || counts[k] > f.size - offsets[k]) return truncated;
            data += counts[k];
        }
        if (counts.empty()) data = f.size;
        const uint64_t need = tiff_least(compression, h, (mul(mul(w, bits), spp) + 7) / 8);
        if (need > data) return too_small(w, h, need, data);
        ifd = t.get(&dir[size_t(n) * 12], 4);
    }
    return std::string();
}

}  // namespace

bool check(const std::string &path, Probe &probe, std::string &error) {
    probe = Probe{};
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    std::string why;
    if (fstat(fd, &st) != 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = path + " is a folder, not an image file";
    } else if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file (" +
                (S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISSOCK(st.st_mode) ? "a socket" : "a device") +
                "); only image files are read";
    } else {
        const Reader f{fd, uint64_t(st.st_size)};
        probe.file_size = f.size;
        std::string head(size_t(f.size < 65536 ? f.size : 65536), '\0');
        if (!f.at(0, &head[0], head.size())) {
            error = "cannot read " + path + ": " + std::strerror(errno ? errno : EIO);
        } else if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') {
            probe.kind = Kind::pnm;
            why = check_pnm(head, f.size);
        } else if (head.size() >= 4 && head.compare(0, 4, "\x89PNG") == 0) {
            probe.kind = Kind::png;
            why = head.size() >= 8 && head.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0
                      ? check_png(f)
                      : std::string(head.size() < 8 ? "it ends inside its signature (truncated)"
                                                    : "its signature is wrong");
        } else if (head.size() >= 3 && head.compare(0, 3, "P7\n") == 0) {
            probe.kind = Kind::pam;
            why = check_pam(head, f.size);
        } else if (head.size() >= 2 && head.compare(0, 2, "BM") == 0) {
            probe.kind = Kind::bmp;
            why = check_bmp(f);
        } else if (head.size() >= 3 && head.compare(0, 3, "\xFF\xD8\xFF") == 0) {
            probe.kind = Kind::jpeg;
            why = check_jpeg(f);
        } else if (head.size() >= 4 && (head.compare(0, 4, std::string("II*\0", 4)) == 0 ||
                                        head.compare(0, 4, std::string("MM\0*", 4)) == 0)) {
            probe.kind = Kind::tiff;
            why = check_tiff(f, head[0] == 'M');
        }
        if (!why.empty()) error = path + " is damaged: " + why;
    }
    close(fd);
    return error.empty();
}

}  // namespace input_checks
