// sample_pages.h - the rendered sample pages of data/samples/ for the image tests:
// a raw PBM reader and a reader of the ground truth that tools/render_samples.py
// writes beside each page. Header-only, standard C++17, nothing of the kernel.
//
//     sample_pages::Page page;
//     std::string err;
//     if (!sample_pages::load(sample_pages::samples_dir(), "card_tc", page, &err)) ...
//     page.row(y)            // bytes_per_row bytes: MSB leftmost, 1 = ink, as a bank row
//     page.lines[i].chars[j] // code point, ink box, advance cell
//
// Boxes are left, top, right, bottom with inclusive bounds, like ocr_rect. A
// character without ink (a space) has has_ink false and an empty ink box
// (32767, 32767, -32767, -32767). The full A4 page (a4_mixed) is not committed:
// the build renders it into generated_dir() when Debian's python3-pil is there.
#ifndef OCRK_TESTS_SAMPLE_PAGES_H
#define OCRK_TESTS_SAMPLE_PAGES_H

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sample_pages {

struct Box {
    int left = 32767, top = 32767, right = -32767, bottom = -32767;
    bool empty() const { return right < left || bottom < top; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool contains(const Box &b) const {
        return left <= b.left && top <= b.top && b.right <= right && b.bottom <= bottom;
    }
};

struct Char {
    uint32_t code = 0;  // Unicode code point
    bool has_ink = false;
    Box ink;            // tight box of the character's set pixels
    Box cell;           // pen position over the advance, ascent to descent
};

struct Font {
    std::string file;    // file name of the font (Debian's fonts-noto-cjk, fonts-dejavu-core)
    int face = 0;        // face index in a collection
    int pixel_size = 0;  // pixels per em
    std::string name;    // family and style
};

struct Line {
    int font = 0;      // index into Page::fonts
    int baseline = 0;  // row of the baseline
    Box cell;          // union of the characters' cells
    Box ink;           // union of the characters' ink boxes
    std::vector<Char> chars;
};

struct Page {
    std::string name;
    int width = 0, height = 0, dpi = 0;
    int gap = 0;  // least blank columns between the ink of neighbours in a line
    int bytes_per_row = 0;
    std::vector<uint8_t> bits;  // height rows of bytes_per_row bytes
    std::vector<Font> fonts;
    std::vector<Line> lines;
    int char_count = 0;

    const uint8_t *row(int y) const { return bits.data() + size_t(y) * bytes_per_row; }
    bool ink(int x, int y) const { return (row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }
};

// The source tree: the environment variable OCRK_SOURCE_DIR, else the compile
// definition of the same name.
inline std::string source_dir() {
    if (const char *env = std::getenv("OCRK_SOURCE_DIR"); env && *env) return env;
#ifdef OCRK_SOURCE_DIR
    return OCRK_SOURCE_DIR;
#else
    return ".";
#endif
}

inline std::string samples_dir() { return source_dir() + "/data/samples"; }

// Where the build put the pages that are not committed; empty when it did not.
inline std::string generated_dir() {
#ifdef OCRK_GENERATED_SAMPLES_DIR
    return OCRK_GENERATED_SAMPLES_DIR;
#else
    return "";
#endif
}

// The committed pages and the one the build renders.
inline const std::vector<std::string> &committed_names() {
    static const std::vector<std::string> names = {"card_tc", "page_sc", "page_ja", "page_ko",
                                                   "page_en"};
    return names;
}
inline const char *const generated_name = "a4_mixed";

namespace detail {

inline bool fail(std::string *err, const std::string &what) {
    if (err) *err = what;
    return false;
}

// The next header token of a PBM, skipping white space and # comments.
inline bool pbm_token(std::istream &in, std::string &tok) {
    tok.clear();
    int c;
    while ((c = in.get()) != EOF) {
        if (c == '#') {
            while ((c = in.get()) != EOF && c != '\n') {}
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!tok.empty()) return true;
        } else {
            tok.push_back(char(c));
        }
    }
    return !tok.empty();
}

inline bool to_int(const std::string &s, int &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    long x = std::strtol(s.c_str(), &end, 10);
    if (*end || x < -2147483647L || x > 2147483647L) return false;
    v = int(x);
    return true;
}

inline bool read_box(std::istringstream &in, Box &b, bool &present) {
    std::string t[4];
    for (auto &s : t)
        if (!(in >> s)) return false;
    if (t[0] == "-" && t[1] == "-" && t[2] == "-" && t[3] == "-") {
        b = Box{};
        present = false;
        return true;
    }
    present = true;
    return to_int(t[0], b.left) && to_int(t[1], b.top) && to_int(t[2], b.right) &&
           to_int(t[3], b.bottom);
}

}  // namespace detail

// Reads a raw PBM (P4) into page.width, height, bytes_per_row and bits.
inline bool load_pbm(const std::string &path, Page &page, std::string *err = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return detail::fail(err, "cannot open " + path);
    std::string magic, ws, hs;
    int w = 0, h = 0;
    if (!detail::pbm_token(in, magic) || magic != "P4")
        return detail::fail(err, path + ": not a raw PBM (P4)");
    if (!detail::pbm_token(in, ws) || !detail::pbm_token(in, hs) || !detail::to_int(ws, w) ||
        !detail::to_int(hs, h) || w <= 0 || h <= 0 || w > 65536 || h > 65536)
        return detail::fail(err, path + ": bad PBM size");
    // pbm_token consumed the single white-space character after the height
    page.width = w;
    page.height = h;
    page.bytes_per_row = (w + 7) / 8;
    page.bits.assign(size_t(page.bytes_per_row) * h, 0);
    in.read(reinterpret_cast<char *>(page.bits.data()), std::streamsize(page.bits.size()));
    if (size_t(in.gcount()) != page.bits.size())
        return detail::fail(err, path + ": raster is short");
    if (in.get() != EOF) return detail::fail(err, path + ": bytes after the raster");
    return true;
}

// Reads the ground truth of render_samples.py; the page's size must agree with
// what load_pbm read when that came first (width 0 means not yet read).
inline bool load_truth(const std::string &path, Page &page, std::string *err = nullptr) {
    std::ifstream in(path);
    if (!in) return detail::fail(err, "cannot open " + path);
    std::string text;
    int nfonts = -1, nlines = -1, declared_chars = -1, line_chars = 0, lineno = 0;
    bool ended = false;
    page.fonts.clear();
    page.lines.clear();
    page.char_count = 0;
    auto bad = [&](const std::string &why) {
        return detail::fail(err, path + ":" + std::to_string(lineno) + ": " + why);
    };
    while (std::getline(in, text)) {
        ++lineno;
        if (text.empty() || text[0] == '#') continue;
        if (ended) return bad("text after end");
        std::istringstream ls(text);
        std::string key;
        ls >> key;
        if (key == "page") {
            int w = 0, h = 0;
            if (!(ls >> page.name >> w >> h >> page.dpi >> page.gap)) return bad("bad page");
            if (page.width && (w != page.width || h != page.height))
                return bad("page size differs from the image");
            page.width = w;
            page.height = h;
        } else if (key == "fonts") {
            if (!(ls >> nfonts) || nfonts < 0) return bad("bad fonts");
        } else if (key == "font") {
            Font f;
            int id = 0;
            if (!(ls >> id >> f.file >> f.face >> f.pixel_size) || id != int(page.fonts.size()) ||
                f.pixel_size <= 0)
                return bad("bad font");
            std::getline(ls >> std::ws, f.name);
            page.fonts.push_back(f);
        } else if (key == "lines") {
            if (!(ls >> nlines >> declared_chars)) return bad("bad lines");
        } else if (key == "line") {
            if (!page.lines.empty() && int(page.lines.back().chars.size()) != line_chars)
                return bad("the line before has the wrong number of characters");
            Line l;
            bool has = false;
            if (!(ls >> l.font >> l.baseline) || !detail::read_box(ls, l.cell, has) ||
                !detail::read_box(ls, l.ink, has) || !(ls >> line_chars) || l.font < 0 ||
                l.font >= int(page.fonts.size()))
                return bad("bad line");
            page.lines.push_back(l);
        } else if (key == "c") {
            Char c;
            std::string code;
            bool has_cell = false;
            if (page.lines.empty() || !(ls >> code) || code.size() < 3 ||
                code.compare(0, 2, "U+") != 0 || !detail::read_box(ls, c.ink, c.has_ink) ||
                !detail::read_box(ls, c.cell, has_cell) || !has_cell)
                return bad("bad character");
            char *end = nullptr;
            c.code = uint32_t(std::strtoul(code.c_str() + 2, &end, 16));
            if (*end) return bad("bad code point");
            page.lines.back().chars.push_back(c);
            ++page.char_count;
        } else if (key == "end") {
            ended = true;
        } else {
            return bad("unknown record " + key);
        }
    }
    if (!ended) return bad("no end record");
    if (!page.lines.empty() && int(page.lines.back().chars.size()) != line_chars)
        return bad("the last line has the wrong number of characters");
    if (nfonts != int(page.fonts.size()) || nlines != int(page.lines.size()) ||
        declared_chars != page.char_count)
        return bad("counts of fonts, lines or characters disagree");
    return true;
}

// dir/name.pbm and dir/name.txt.
inline bool load(const std::string &dir, const std::string &name, Page &page,
                 std::string *err = nullptr) {
    page = Page{};
    return load_pbm(dir + "/" + name + ".pbm", page, err) &&
           load_truth(dir + "/" + name + ".txt", page, err);
}

}  // namespace sample_pages

#endif
