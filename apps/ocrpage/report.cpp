// report.cpp - the text summary and the JSON of a page (see report.h).
#include "report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace ocrpage_report {

// Builds everything said of a page as strings, once as JSON and once as a text summary. The JSON
// grows from pieces without outer braces: the image's fields come first, the page's are appended,
// and json_line closes them into one object on its own line. Both forms take the character size
// from the same subblock, chosen by main_figures, so they agree. Formatted figures pass through
// strf, which measures first and allocates only for long output, while free text goes through
// json_string for its quoting.
std::string strf(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // The count leaves out the terminating zero, so 511 characters still fit the buffer and 512 go
    // on to the second pass. A negative count, a formatting error, gives an empty string.
    if (n < int(sizeof buf)) return std::string(buf, size_t(n < 0 ? 0 : n));
    std::string s(size_t(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it is started again before the second
    // pass.
    va_start(ap, fmt);
    std::vsnprintf(&s[0], s.size(), fmt, ap);
    va_end(ap);
    // The string was made one longer for the terminating zero that vsnprintf writes; that zero is
    // taken off again here.
    s.pop_back();
    return s;
}

namespace {

// A box is an array in the order left, top, right, bottom: two corners, not a corner and a size.
std::string json_box(const page_flow::Box &b) {
    return strf("[%d, %d, %d, %d]", b.left, b.top, b.right, b.bottom);
}

}  // namespace

namespace {

// "version" and "file" (with "file_bytes" when the name is not all UTF-8).
std::string version_and_file(const std::string &image) {
    bool replaced = false;
    std::string o = strf("\"version\": \"%s\", \"file\": ", OCRPAGE_VERSION) +
                    json_string(image, &replaced);
    // With a byte replaced, the name in "file" no longer leads back to the file, so its exact
    // bytes are added in hexadecimal.
    if (replaced) {
        o += ", \"file_bytes\": \"";
        // The bytes are read as unsigned char so that each gives two digits: 0xe9 becomes e9,
        // where a signed char would be widened to ffffffe9.
        for (unsigned char c : image) o += strf("%02x", c);
        o += "\"";
    }
    return o;
}

}  // namespace

// What the JSON says of an IMAGE, ahead of its pages (without braces).
std::string json_file_fields(const std::string &image, const page_image::Source &src,
                             int codeset, const std::string &tables) {
    return json_file_fields(image, src.format(), src.pages(), codeset, tables);
}

std::string json_file_fields(const std::string &image, const std::string &format, int pages,
                             int codeset, const std::string &tables) {
    return version_and_file(image) + ", \"format\": " + json_string(format) +
           strf(", \"codeset\": \"%s\", \"page_count\": %d, \"code_tables\": ",
                page_flow::codeset_name(codeset), pages) +
           (tables.empty() ? "null" : json_string(tables));
}

// Such a line stands alone in the output, so it repeats the version and file that json_page_error
// can leave out.
std::string json_lost_page(const std::string &image, int page, const std::string &error) {
    return "{" + version_and_file(image) + strf(", \"page\": %d, \"error\": ", page) +
           json_string(error) + "}\n";
}

std::string json_page_error(int page, const std::string &error) {
    return strf("{\"page\": %d, \"error\": ", page) + json_string(error) + "}";
}

namespace {

// The figures of the subblock the page's character size is told from: of those
// whose characters the kernel measured (a width and a height; a subblock
// without double-byte characters has no height), the one with the most
// characters; all zero when there is none.
const page_flow::SubblockFigures &main_figures(const page_flow::Result &r) {
    // Static, because the function returns a reference that must still be valid after the call.
    // The other reference it may return points into r, which has to outlive its use.
    static const page_flow::SubblockFigures none{};
    const page_flow::SubblockFigures *best = nullptr;
    // The comparison is strict, so the first of equals wins: with measured subblocks of 40, 120
    // and 120 characters, the second is taken.
    for (const page_flow::SubblockFigures &f : r.subblock_figures)
        if (f.param.char_width > 0 && f.param.char_height > 0 && (!best || f.characters > best->characters))
            best = &f;
    return best ? *best : none;
}

}  // namespace

std::string json_fields(const page_fields::Fields &f) { return page_fields::json(f); }

// What the JSON says of a page (without braces).
std::string json_page_fields(const PageReport &p, const std::string &dump, bool times) {
    const page_flow::Result &r = p.result;
    const page_flow::SubblockFigures &m = main_figures(r);
    // JSON has no way to write a NaN or an infinity, which %.3f would print as a word, so such a
    // skew is given as 0.
    const double skew = std::isfinite(p.page.skew_degrees) ? p.page.skew_degrees : 0;
    std::string o = strf("\"page\": %d, \"width\": %d, \"height\": %d, \"dpi\": %d, "
                         "\"binarization\": ", p.number, p.page.width, p.page.height, p.page.dpi) +
                    json_string(p.page.binarization) +
                    strf(", \"skew_degrees\": %.3f, \"deskewed\": %s, \"despeckled\": %s, ", skew,
                         p.page.deskewed ? "true" : "false", p.page.despeckled ? "true" : "false");
    o += strf("\"blocks\": %d, \"subblocks\": %d, \"lines\": %d, \"words\": %d, "
              "\"characters\": %d, \"blanks\": %d, \"components\": %d, ",
              r.blocks, r.subblocks, r.lines, r.words, r.characters, r.blanks, r.components);
    o += strf("\"char_width\": %d, \"char_height\": %d, \"char_pitch\": %d, \"char_gap\": %d, "
              "\"line_height\": %d, \"reference_size\": %d, \"subblock_list\": [",
              m.param.char_width, m.param.char_height, m.param.char_pitch, m.param.char_gap,
              m.line_height, m.char_size);
    // The separator goes ahead of each object but the first, so an empty list comes out as [] and
    // no comma is left before the closing bracket. The lists below work the same way.
    for (size_t s = 0; s < r.subblock_figures.size(); ++s) {
        const page_flow::SubblockFigures &f = r.subblock_figures[s];
        const layout_parameter &q = f.param;
        o += (s ? ", {\"box\": " : "{\"box\": ") + json_box(f.box) +
             strf(", \"lines\": %d, \"characters\": %d, \"line_height\": %d, "
                  "\"reference_size\": %d, \"char_width\": %d, \"char_height\": %d, "
                  "\"char_pitch\": %d, \"char_gap\": %d, \"width_conf\": %d, \"height_conf\": %d, "
                  "\"pitch_conf\": %d, \"line_extent\": %d}",
                  f.lines, f.characters, f.line_height, f.char_size, q.char_width, q.char_height,
                  q.char_pitch, q.char_gap, q.width_conf, q.height_conf, q.pitch_conf,
                  q.line_extent);
    }
    o += "], \"line_list\": [";
    for (size_t l = 0; l < r.line_figures.size(); ++l) {
        const page_flow::LineFigures &f = r.line_figures[l];
        o += (l ? ", {\"box\": " : "{\"box\": ") + json_box(f.box) +
             strf(", \"direction\": \"%s\", \"characters\": %zu, \"char_boxes\": [",
                  f.direction == 'v' ? "v" : "h", f.chars.size());
        for (size_t c = 0; c < f.chars.size(); ++c) o += (c ? ", " : "") + json_box(f.chars[c]);
        o += "]";
        // The keys for recognised text appear only when the page was read; without them a line
        // still gives its box, direction and character boxes. A line with no field is named
        // "other", as in the text summary.
        if (r.read)
            o += ", \"text\": " + json_string(f.text) + strf(", \"confidence\": %.3f", f.confidence) +
                 ", \"field\": " + json_string(f.field.empty() ? "other" : f.field);
        o += "}";
    }
    o += "], \"graphics\": [";
    for (size_t g = 0; g < r.graphics.size(); ++g)
        o += (g ? ", {\"kind\": " : "{\"kind\": ") + json_string(r.graphics[g].kind) +
             ", \"box\": " + json_box(r.graphics[g].box) + "}";
    o += "], ";
    if (times) {
        o += strf("\"times_ms\": {\"read\": %.3f", p.read_ms);
        // Step names become JSON keys without escaping, so they must hold no quotes, backslashes
        // or control characters, and must differ from one another and from "read" and "overlay".
        for (const page_flow::Step &s : r.steps) o += strf(", \"%s\": %.3f", s.name, s.ms);
        if (!p.overlay.empty()) o += strf(", \"overlay\": %.3f", p.overlay_ms);
        o += "}, ";
    }
    const page_flow::PoolCheck &pc = r.pools;
    o += strf("\"pools\": {\"blocks\": %ld, \"subblocks\": %ld, \"lines\": %ld, "
              "\"words\": %ld, \"characters\": %ld, \"components\": %ld, \"all_returned\": %s}, ",
              pc.blocks, pc.subblocks, pc.lines, pc.words, pc.chars, pc.cpnts,
              pc.all_returned ? "true" : "false");
    // The dump's name is given only when the flow reports a dump, whatever name the caller passed;
    // otherwise the key stays, with null.
    o += "\"dump\": " + (r.dumped ? json_string(dump) : "null") +
         ", \"overlay\": " + (p.overlay.empty() ? "null" : json_string(p.overlay));
    // Everything up to the pools ends in a comma and a space, but "overlay" does not. These
    // optional keys therefore bring their own comma, and the result can be closed with a brace
    // either way.
    if (r.read) o += ", \"text\": " + json_string(r.text) + ", \"fields\": " + json_fields(r.fields);
    return o;
}

std::string json_line(const std::string &file_fields, const PageReport &p, const std::string &dump,
                      bool times) {
    return "{" + file_fields + ", " + json_page_fields(p, dump, times) + "}\n";
}

// ---- text --------------------------------------------------------------------------

std::string text_summary(const std::string &image, const page_image::Source &src,
                         const PageReport &p, int codeset, const std::string &dump) {
    const page_flow::Result &r = p.result;
    std::string o = image;
    if (src.pages() > 1) o += strf(", page %d of %d", p.number, src.pages());
    o += strf(": %d x %d pixels", p.page.width, p.page.height);
    // An unknown resolution is left out here, while the JSON writes its number as it stands.
    if (p.page.dpi > 0) o += strf(", %d dpi", p.page.dpi);
    o += strf(", %s, code set %s\n", src.format().c_str(), page_flow::codeset_name(codeset));
    o += strf("  binarization %s, skew %.2f degrees%s%s\n", p.page.binarization.c_str(),
              p.page.skew_degrees, p.page.deskewed ? " (straightened)" : "",
              p.page.despeckled ? ", despeckled" : "");
    o += strf("  blocks %d, subblocks %d, lines %d, words %d, characters %d (and %d blanks), "
              "components %d, graphics %zu\n",
              r.blocks, r.subblocks, r.lines, r.words, r.characters, r.blanks, r.components,
              r.graphics.size());
    if (r.bands) o += "  read in bands of rows: the page holds more than the pools\n";
    const page_flow::SubblockFigures &f = main_figures(r);
    // Three cases: a measured subblock with characters gives the sizes; text without one gives
    // only a remark, since main_figures then returns zeros; and a negative main_subblock means
    // that no text was found.
    if (f.characters > 0)
        o += strf("  character size %d x %d pixels, pitch %d, gap %d (the measured subblock of the "
                  "most characters: %d lines of %d pixels, %d characters, reference size %d)\n",
                  f.param.char_width, f.param.char_height, f.param.char_pitch, f.param.char_gap,
                  f.lines, f.line_height, f.characters, f.char_size);
    else if (r.main_subblock >= 0)
        o += "  character size: no double-byte character was measured\n";
    else
        o += "  no text found\n";
    // The total starts with reading and overlay, and the loop adds the steps: 12.0 to read, steps
    // of 3.5 and 4.5 and no overlay make 20.0.
    double total = p.read_ms + p.overlay_ms;
    o += strf("  steps (ms): read %.1f", p.read_ms);
    for (const page_flow::Step &s : r.steps) {
        o += strf("  %s %.1f", s.name, s.ms);
        total += s.ms;
    }
    if (!p.overlay.empty()) o += strf("  overlay %.1f", p.overlay_ms);
    o += strf("  total %.1f\n", total);
    const page_flow::PoolCheck &pc = r.pools;
    o += strf("  pools: %ld blocks, %ld subblocks, %ld lines, %ld words, %ld characters, "
              "%ld components taken; %s\n",
              pc.blocks, pc.subblocks, pc.lines, pc.words, pc.chars, pc.cpnts,
              pc.all_returned ? "every one came back" : pc.problem.c_str());
    if (r.read) {
        o += "  text:\n";
        // Lines without text are skipped here, though the JSON lists them with an empty string.
        for (const page_flow::LineFigures &l : r.line_figures)
            if (!l.text.empty()) o += "    " + l.text + "  [" + (l.field.empty() ? "other" : l.field) + "]\n";
        const page_fields::Fields &fl = r.fields;
        std::string fields;
        // Empty values add nothing, so fields stays empty when the card gave none, and that is
        // what the "none found" test below relies on.
        const auto one = [&](const char *name, const std::string &v) {
            if (!v.empty()) fields += std::string("    ") + name + ": " + v + "\n";
        };
        one("name", fl.name);
        one("title", fl.title);
        one("company", fl.company);
        one("address", fl.address);
        // The pairs hold pointers, so the lists are not copied. Each entry of a list gets a line
        // of its own under the same name: two phone numbers make two phone lines.
        for (const auto &[name, v] : {std::make_pair("phone", &fl.phone), std::make_pair("mobile", &fl.mobile),
                                      std::make_pair("fax", &fl.fax), std::make_pair("email", &fl.email),
                                      std::make_pair("url", &fl.url)})
            for (const std::string &x : *v) one(name, x);
        o += fields.empty() ? "  fields: none found\n" : "  fields:\n" + fields;
    }
    if (r.dumped) o += "  dump: " + dump + "\n";
    if (!p.overlay.empty()) o += "  overlay: " + p.overlay + "\n";
    return o;
}

}  // namespace ocrpage_report
