// page_input.cpp - image files checked before they are decoded, and output files
// staged under temporary names (see page_input.h).

// large files on 32-bit systems too
#define _FILE_OFFSET_BITS 64

#include "page_input.h"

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

namespace page_input {

namespace {

// The largest signed 32-bit value, the most a side can have once it is held in an int.
constexpr uint64_t max_side = 2147483647;
// Marks a product or header number that did not fit. mul keeps it at the top unless the other
// factor is 0, so an overflow compares as too large instead of wrapping to a small value.
constexpr uint64_t huge = ~uint64_t(0);

// a * b, or huge when that does not fit
uint64_t mul(uint64_t a, uint64_t b) { return a && b > huge / a ? huge : a * b; }

// Reads at offsets of an open file of a known size.
struct Reader {
    int fd;
    uint64_t size;
    // n bytes at off; false when the file ends first
    bool at(uint64_t off, void *buf, size_t n) const {
        // The order matters: with off > size ruled out first, size - off cannot wrap below zero,
        // and off + n is never formed.
        if (off > size || n > size - off) return false;
        size_t got = 0;
        while (got < n) {
            // pread may return fewer bytes than asked, so the loop goes on from what it has. It
            // leaves the file position alone, so reads can come in any order.
            const ssize_t r = pread(fd, static_cast<char *>(buf) + got, n - got, off_t(off + got));
            if (r < 0 && errno == EINTR) continue;
            // 0 here means that the file became shorter after its size was taken.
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
    // Blanks and comments may alternate, so both are skipped in turn until something else comes. A
    // comment runs to the end of its line.
    for (;;) {
        while (i < h.size() && std::isspace(static_cast<unsigned char>(h[i]))) ++i;
        if (i >= h.size() || h[i] != '#') break;
        while (i < h.size() && h[i] != '\n' && h[i] != '\r') ++i;
    }
    if (i >= h.size() || !std::isdigit(static_cast<unsigned char>(h[i]))) return false;
    // Once v is huge it is above the limit of the loop's test, so further digits leave it there;
    // they are still consumed, which puts i just behind the number.
    v = 0;
    for (; i < h.size() && std::isdigit(static_cast<unsigned char>(h[i])); ++i)
        v = v > (huge - 9) / 10 ? huge : v * 10 + uint64_t(h[i] - '0');
    return true;
}

// head: the first bytes of the file (all of it when it is short)
std::string check_pnm(const std::string &head, uint64_t size) {
    // The caller has made sure of two bytes, 'P' and a digit from 1 to 6; the digit alone decides
    // the layout: 1 to 3 are plain text, 4 to 6 raw, and 1 and 4 are bitmaps without a largest
    // value.
    const char type = head[1];
    const bool bitmap = type == '1' || type == '4';
    size_t i = 2;
    uint64_t w = 0, h = 0, maxval = 1;
    const bool whole = pnm_number(head, i, w) && pnm_number(head, i, h) &&
                       (bitmap || pnm_number(head, i, maxval));
    // Long comments can push the numbers past the bytes in head. Then nothing is claimed and the
    // decoder decides; only when head is the whole file is the header known to be cut short.
    if (!whole) return head.size() < size ? std::string() : "its header is cut short";
    for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
        if (!why.empty()) return why;
    if (!bitmap && (maxval < 1 || maxval > 65535))
        return "its header gives a largest value of " + number(maxval) + " (1 to 65535)";
    const bool raw = type >= '4';
    const uint64_t data = raw ? i + 1 : i;  // one blank ends the header of a raw file
    // A header that reaches the end of the file leaves 0 bytes, not a wrapped difference.
    const uint64_t have = size > data ? size - data : 0;
    const uint64_t samples = mul(mul(w, h), type == '3' || type == '6' ? 3 : 1);
    // The least the pixels can take: a P4 row of 10 pixels needs 2 bytes, a P6 of 100 x 50 with
    // largest value 255 needs 15000 bytes and twice that above 255, and 100 plain gray samples
    // need 100 digits and 99 blanks, 199 in all.
    uint64_t need;
    if (type == '4')
        need = mul((w + 7) / 8, h);
    else if (raw)
        need = mul(samples, maxval > 255 ? 2 : 1);
    else  // one character a sample, a blank between samples but for bitmaps
        need = bitmap ? samples : mul(samples, 2) - 1;
    // Only too little data is an error; bytes left over after the picture are accepted.
    return need > have ? too_small(w, h, need, have) : std::string();
}

// ---- PNG ---------------------------------------------------------------------------

uint32_t be32(const unsigned char *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Walks the chunks from IHDR to IEND without decoding them, adding up the IDAT lengths, and then
// asks whether that much compressed data could hold the picture at all. Checksums are not looked
// at.
std::string check_png(const Reader &f) {
    static const char truncated[] = "it ends before its IEND chunk (truncated)";
    uint64_t w = 0, h = 0, row_bits = 0, idat = 0;
    bool header = false;
    // Starts behind the signature of 8 bytes, which the caller has compared.
    for (uint64_t off = 8;;) {
        unsigned char c[8];
        if (!f.at(off, c, 8)) return truncated;
        const uint64_t len = be32(c);
        if (len > max_side) return "a chunk of it has a length above 2^31";
        // A chunk takes 12 bytes besides its data: length, type and checksum of 4 each. off is at
        // most the file size and len at most max_side, so the sum cannot wrap.
        if (off + 12 + len > f.size) return truncated;
        const bool ihdr = std::memcmp(c + 4, "IHDR", 4) == 0;
        // Catches both a first chunk that is something else and a second IHDR later on.
        if (ihdr != !header) return "its first chunk is not IHDR";
        if (ihdr) {
            unsigned char d[13];
            if (len != 13 || !f.at(off + 8, d, 13)) return "its IHDR chunk is not 13 bytes";
            w = be32(d);
            h = be32(d + 4);
            for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
                if (!why.empty()) return why;
            // Samples per pixel by colour type; the 0 entries are types that PNG does not define,
            // and they are refused below.
            static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
            const int depth = d[8], ch = d[9] < 7 ? channels[d[9]] : 0;
            // depth & (depth - 1) is 0 for powers of two only: 8 & 7 is 0, but 6 & 5 is 4. That
            // leaves 1, 2, 4, 8 and 16.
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
    // Each row has a filter byte before its pixels. 1000 x 800 pixels of 24 bits unpack to 800 *
    // 3001 = 2400800 bytes, so fewer than 2400800 / 1032 = 2326 bytes of IDAT cannot be complete.
    return need > idat ? too_small(w, h, need, idat) : std::string();
}

// ---- TIFF --------------------------------------------------------------------------

struct Tiff {
    const Reader &f;
    bool big_endian;
    // Puts n bytes together in the byte order of the file: 01 02 gives 258 in a big-endian file
    // and 513 in a little-endian one.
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
        // Other types are no error: out stays empty and check_tiff passes over the entry.
        if (!size) return true;
        // Bounds the allocation below by the file size before a count from the file is used. The 4
        // leaves room for values that sit in the entry itself.
        if (count > f.size / uint64_t(size) + 4) return false;
        std::vector<unsigned char> bytes(size_t(count) * size_t(size));
        // Up to 4 bytes of values stand in the entry in place of an offset, packed from its first
        // byte on, so they are read like those stored elsewhere.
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
    // For 800 rows of 100 bytes, 80000 raw, the bounds are 80000 uncompressed, 1250 for PackBits,
    // 19 for LZW, 77 for deflate and 100 for CCITT. Division rounds down, so a bound errs on the
    // low side.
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

// Follows the chain of directories, one per page, and checks for each that its strips or tiles lie
// inside the file and are not too few bytes for the size it gives. The first problem on any page
// refuses the whole file.
std::string check_tiff(const Reader &f, bool big_endian) {
    static const char truncated[] = "its data runs past the end of the file (truncated)";
    const Tiff t{f, big_endian};
    unsigned char head[8];
    if (!f.at(0, head, 8)) return truncated;
    uint64_t ifd = t.get(head + 4, 4);
    if (!ifd) return "it has no image directory";
    std::vector<uint64_t> seen, v, offsets, counts;
    while (ifd && seen.size() < 100000) {
        // A directory that points back to an earlier one would otherwise keep the loop running
        // until the limit on seen.
        for (uint64_t s : seen)
            if (s == ifd) return "its image directories go round in a circle";
        seen.push_back(ifd);
        unsigned char n2[2];
        if (!f.at(ifd, n2, 2)) return truncated;
        const uint64_t n = t.get(n2, 2);
        // Entries of 12 bytes each, then the 4-byte offset of the next directory; 10 entries make
        // 124 bytes.
        std::vector<unsigned char> dir(size_t(n) * 12 + 4);
        if (!f.at(ifd + 2, dir.data(), dir.size())) return truncated;
        // Width and height start at 0 so that bad_side reports a missing entry; the others start
        // at the values TIFF assumes when the entry is absent.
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
            // Strips and tiles have different tags but the same meaning here: where each piece
            // starts and, in the next line, how many bytes it has.
            if (tag == 273 || tag == 324) offsets = v;
            if (tag == 279 || tag == 325) counts = v;
        }
        for (const std::string &why : {bad_side("width", w), bad_side("height", h)})
            if (!why.empty()) return why;
        uint64_t data = 0;
        for (size_t k = 0; k < offsets.size() && k < counts.size(); ++k) {
            // The offset is tested first so that the subtraction cannot wrap.
            if (offsets[k] > f.size || counts[k] > f.size - offsets[k]) return truncated;
            data += counts[k];
        }
        // Without byte counts the whole file is taken as the data, the most it could be.
        if (counts.empty()) data = f.size;
        const uint64_t need = tiff_least(compression, h, (mul(mul(w, bits), spp) + 7) / 8);
        if (need > data) return too_small(w, h, need, data);
        ifd = t.get(&dir[size_t(n) * 12], 4);
    }
    return std::string();
}

// ---- temporary files removed on a signal -----------------------------------------------

struct TempSlot {
    // The signal handler reads this flag, hence the type; it is set after name and owner, so a
    // slot marked used is complete.
    volatile sig_atomic_t used;
    pid_t owner;  // a forked worker leaves the files of its parent alone
    char name[PATH_MAX];
};
TempSlot temps[32];
void (*volatile stop_writers)() = nullptr;

// Runs as a signal handler, which is why the names sit in fixed arrays: nothing here allocates or
// locks. The writers are stopped before the files are unlinked.
void remove_temps_and_die(int sig) {
    if (stop_writers) stop_writers();
    const pid_t me = getpid();
    for (TempSlot &s : temps)
        if (s.used && s.owner == me) unlink(s.name);
    // With the default action back, the raised signal ends the process once the handler returns,
    // so the parent sees a death by that signal and not a normal exit.
    signal(sig, SIG_DFL);
    raise(sig);
}

void watch(const std::string &name) {
    static bool installed = false;
    if (!installed) {
        installed = true;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            struct sigaction old, now;
            std::memset(&now, 0, sizeof now);
            now.sa_handler = remove_temps_and_die;
            // A signal that was ignored at the start, as under nohup, stays ignored.
            if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
                sigaction(sig, &now, nullptr);
        }
    }
    if (name.size() >= PATH_MAX) return;
    for (TempSlot &s : temps)
        if (!s.used) {
            std::memcpy(s.name, name.c_str(), name.size() + 1);
            s.owner = getpid();
            s.used = 1;
            return;
        }
}

// The signals that remove the temporary files held back while a file is made and
// listed, or unlinked and struck off, so that a signal never falls between the two
// and leaves a file nobody removes.
class SignalsHeld {
public:
    // Remembers the mask found here and the destructor puts that back, so signals which the caller
    // had blocked already stay blocked.
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t before_;
};

// Frees the slot for a later file. Slots taken over from the parent by a fork are left as they
// are.
void unwatch(const std::string &name) {
    for (TempSlot &s : temps)
        if (s.used && s.owner == getpid() && name == s.name) s.used = 0;
}

// An empty file made from the template folder/.NAME.XXXXXX with the given mode
// (none: mkstemp's 0600); its name, or empty with error set.
std::string make_temp(const std::string &folder, const std::string &name, int mode,
                      std::string &error) {
    std::string tmpl = folder + "/." + name + ".XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable copy ending in a null
    // byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // Held from before the file exists until watch has listed it.
    const SignalsHeld held;
    const int fd = mkstemp(buf.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return std::string();
    }
    // mkstemp gives 0600 whatever is wanted, so the mode is set afterwards; fchmod is not subject
    // to the umask.
    if (mode >= 0) fchmod(fd, mode_t(mode));
    close(fd);
    watch(buf.data());
    return buf.data();
}

// Copies what is left of in to out; false, with error set, when a read or a write fails.
bool copy_fd(int in, int out, std::string &error) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t r = read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (r == 0) return true;
        if (!write_all(out, buf.data(), size_t(r))) {
            // write_all leaves errno at 0 when write took nothing without reporting an error.
            error = errno ? std::strerror(errno) : "nothing could be written";
            return false;
        }
    }
}

// Copies the file from into the file to, opened with flags; false, with error set.
bool copy_file(const std::string &from, const std::string &to, int flags, std::string &error) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int out = open(to.c_str(), flags | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        error = std::strerror(errno);
        close(in);
        return false;
    }
    bool ok = copy_fd(in, out, error);
    close(in);
    // Some file systems report a failed write only on close, so its result counts too; an error
    // from the copy itself is not overwritten.
    if (close(out) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// "out.png" gives ".", "/out.png" gives "/" and "a/b.png" gives "a".
std::string folder_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool check(const std::string &path, Probe &probe, std::string &error) {
    probe = Probe{};
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which is
    // refused further down; O_NOCTTY keeps a terminal from becoming the controlling one.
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
        // At most 64 KiB, enough to tell the type; the PNG and TIFF checks read further through f,
        // while the PNM check sees the header in head only.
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
        } else if (head.size() >= 4 && (head.compare(0, 4, std::string("II*\0", 4)) == 0 ||
                                        head.compare(0, 4, std::string("MM\0*", 4)) == 0)) {
            probe.kind = Kind::tiff;
            // "MM" files are big-endian, "II" files little-endian.
            why = check_tiff(f, head[0] == 'M');
        }
        if (!why.empty()) error = path + " is damaged: " + why;
    }
    close(fd);
    // Success is told by error being empty, so the caller has to pass in an empty string. A file
    // of no known signature also passes, with the kind left as Probe sets it.
    return error.empty();
}

// Call order: begin makes the temporary file, the caller fills it under temp(), and commit puts it
// in place or discard drops it. A file still pending from an earlier begin is removed first.
bool Staged::begin(const std::string &destination, std::string &error) {
    discard();
    destination_ = target_ = destination;
    copy_ = false;
    int mode;
    struct stat st;
    if (stat(destination.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "it is a folder";
            return false;
        }
        // A device or a FIFO has to be written into; a rename would put a regular file in its
        // place.
        copy_ = !S_ISREG(st.st_mode);
        // A symbolic link is followed to its file, so that the rename replaces the file and the
        // link remains. If realpath fails, the path is used as given.
        if (char *real = copy_ ? nullptr : realpath(destination.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
        mode = int(st.st_mode & 07777);
    } else {
        // The umask can be read only by setting it, so it is cleared and put back at once. A mask
        // of 022 gives 0666 & ~022 = 0644, the mode a newly created file would have.
        const mode_t mask = umask(0);
        umask(mask);
        mode = int(0666 & ~mask);
    }
    if (copy_) {
        const char *tmp = std::getenv("TMPDIR");
        temp_ = make_temp(tmp && *tmp ? tmp : "/tmp", "ocrpage", -1, error);
    } else {
        const std::string folder = folder_of(target_);
        temp_ = make_temp(folder, target_.substr(folder == "." ? 0 : target_.find_last_of('/') + 1),
                          mode, error);
    }
    return !temp_.empty();
}

bool Staged::commit(std::string &error) {
    if (temp_.empty()) {
        error = "nothing was written";
        return false;
    }
    bool ok;
    if (copy_) {
        ok = copy_file(temp_, destination_, O_WRONLY, error);
    } else {
        // The rename swaps the file in one step: whoever opens the destination gets the old
        // content or the complete new one.
        ok = rename(temp_.c_str(), target_.c_str()) == 0;
        if (!ok) {
            error = std::strerror(errno);
        } else {
            // The temporary name is already gone here, so a signal before this line finds nothing
            // to unlink. Clearing temp_ makes the discard below do nothing.
            unwatch(temp_);
            temp_.clear();
        }
    }
    // Removes the temporary file after a copy and after a failure, so a failed commit cannot be
    // tried again without a new begin.
    discard();
    return ok;
}

void Staged::discard() {
    if (temp_.empty()) return;
    remove_temp(temp_);
    temp_.clear();
}

bool append_file(const std::string &from, const std::string &to, std::string &error) {
    // Without O_CREAT the file to append to must exist already.
    return copy_file(from, to, O_WRONLY | O_APPEND, error);
}

std::string part_name(const Staged &staged, size_t n) {
    return staged.temp() + "-" + std::to_string(n);
}

// The name comes from the staged file's own, so part 2 is that name with "-2" added.
// Staged::discard does not remove parts; each needs its own remove_temp.
bool make_part(const Staged &staged, size_t n, std::string &error) {
    const std::string name = part_name(staged, n);
    const SignalsHeld held;
    // O_EXCL makes a name that is already taken an error instead of writing into a file found
    // there.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    close(fd);
    watch(name);
    return true;
}

// The function runs inside the signal handler, so it may do only what is allowed there.
void before_removing_on_signal(void (*stop)()) { stop_writers = stop; }

bool write_all(int fd, const char *p, size_t n) {
    while (n) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // Lets the caller tell a write that took nothing from one that failed, since write sets
        // errno only when it returns -1.
        if (w == 0) errno = 0;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

void remove_temp(const std::string &name) {
    const SignalsHeld held;
    unlink(name.c_str());
    unwatch(name);
}

}  // namespace page_input
