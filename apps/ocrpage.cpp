// ocrpage - a page image through the kernel: what it finds, how long each step
// takes, the block-list dump and a picture of the boxes. See usage() for the
// options and the exit codes, and page_flow.cpp for the steps and the grouping.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "page_flow.h"
#include "page_image.h"

namespace {

// The process exit codes, as listed at the end of usage_text; scripts depend on the numbers. The
// loop in main stops at the first page that fails, so the code is that of the first failure and
// not the worst of several.
enum Exit { exit_ok = 0, exit_usage = 1, exit_input = 2, exit_kernel = 3, exit_output = 4 };

// Written with fputs and not as a printf format, so a percent sign in it would need no doubling.
// The defaults it states for --codeset and --min-pixels are set in Args: a change there needs one
// here too.
const char *const usage_text =
    "usage: ocrpage [options] IMAGE\n"
    "\n"
    "Runs a page image through the kernel as far as it reaches without a recognizer:\n"
    "connected components, their grouping into blocks, subblocks, lines, words and\n"
    "characters, the boxes, the character cuts, the measured character size, pitch\n"
    "and gap, and the blanks of tab lines. Prints a summary on stdout.\n"
    "\n"
    "IMAGE is a PBM, PGM, PPM, PNG or TIFF file (CCITT G4 and multi-page TIFF\n"
    "included; anything else the installed Leptonica reads works too). A binary\n"
    "image is taken as it is; any other is thresholded to one bit.\n"
    "\n"
    "options:\n"
    "  --codeset SET     big5, gb, sjis, ksc or english: the display and index code\n"
    "                    set of the page (default big5)\n"
    "  --dump FILE       write the block-list dump of every page to FILE (replaced\n"
    "                    first, then each page appended)\n"
    "  --overlay FILE    write a PNG of the page with the boxes drawn over it:\n"
    "                    components blue, characters green, lines red, subblocks\n"
    "                    orange, what is not text magenta. With several pages, page N goes to FILE with -N\n"
    "                    before its extension (out-2.png).\n"
    "  --json            print the summary as JSON instead of text\n"
    "  --page N          only page N (from 1) of a multi-page file\n"
    "  --binarize HOW    adaptive (default: the background evened out, then one\n"
    "                    level) or global (--threshold) for an image that is not\n"
    "                    binary\n"
    "  --threshold N     gray level (1..255) below which a pixel is ink with\n"
    "                    --binarize global (default 128)\n"
    "  --no-deskew       leave a page askew by 0.3 to 7 degrees as it is\n"
    "  --min-pixels N    drop components of N pixels or fewer (default 2)\n"
    "  -h, --help        this text\n"
    "\n"
    "Grouping (the tool's own, simple and predictable):\n"
    "  graphics   against the page's dominant character size: long thin strokes\n"
    "             are rules, large outlines frames or (with inner strokes) tables,\n"
    "             large solid shapes without neighbours of their size logos or\n"
    "             pictures, lone dots specks; they stay out of the lines, and no\n"
    "             line crosses a frame's, table's or rule's stroke;\n"
    "  lines      components taken left to right join the line whose last\n"
    "             components they share the most rows with (heights within twice\n"
    "             each other, starting at most 2.5 line heights after the line's\n"
    "             end); small pieces above, below or inside a line (dots, accents,\n"
    "             parts of a syllable) then join it; columns of characters down\n"
    "             the page become lines down, read right to left;\n"
    "  words      a new word where the blank before a component is wider than a\n"
    "             quarter of the line's height;\n"
    "  subblocks  lines of similar height (within half again) at most 3/4 of a\n"
    "             line height apart, sharing columns;\n"
    "  blocks     subblocks at most 1.5 line heights apart, sharing columns;\n"
    "  characters each line's box is cut with the kernel's column profile; a\n"
    "             component goes to the piece whose columns hold its centre; except\n"
    "             with --codeset english, pieces of a tall word (the median piece\n"
    "             at least 4/5 of the line's height) join when together they are\n"
    "             no wider than the line is high, one is narrower than half that,\n"
    "             and the blank between them is at most a quarter of it.\n"
    "  sizes      each subblock is measured by the kernel from a reference size\n"
    "             of 4/5 of its median line height; the summary gives the figures\n"
    "             of the subblock with the most characters.\n"
    "\n"
    "Pool check: after the page is released, as many records of each type as the\n"
    "page held are taken again; since a record given back is the next one handed\n"
    "out, they must be exactly the page's own records, or one was lost.\n"
    "\n"
    "Exit codes: 0 done; 1 bad arguments; 2 a missing, unreadable or non-image\n"
    "file; 3 the kernel could not take the page (a pool or memory ran out) or a\n"
    "record was lost; 4 the dump or the overlay could not be written.\n";

// What parse makes of the command line. The initial values are the defaults of options not given;
// those of prepare come from page_prepare::Options.
struct Args {
    // An empty dump or overlay means none was asked for; parse refuses an empty name for either,
    // so the two cases cannot be confused.
    std::string image, dump, overlay;
    int codeset = CODE_BIG5;
    int page = 0;  // 0: every page
    page_prepare::Options prepare;
    int min_pixels = 2;
    bool json = false;
};

// Reads s as a decimal number from lo to hi. out is written only on success, so a refused value
// leaves the default in place. "12x" fails because strtol stops at the x, and a number too long
// for a long fails through errno, which is why errno is cleared first.
bool to_int(const char *s, int lo, int hi, int &out) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // The test for an empty s is needed: strtol gives 0 for it with *end at the terminator, which
    // would pass as a valid 0 where lo is 0, as for --min-pixels.
    if (!*s || *end || errno || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// Returns the exit code so that parse can report and leave in one statement. The message goes to
// stderr, which keeps stdout for the summary.
int bad_usage(const std::string &why) {
    std::fprintf(stderr, "ocrpage: %s\n(ocrpage --help tells more)\n", why.c_str());
    return exit_usage;
}

// parse: -1 to go on, else the exit code
int parse(int argc, char **argv, Args &a) {
    // Options and the image name may come in any order, and an option given twice keeps its last
    // value. Arguments are judged one by one from the left, so --help ends the run before anything
    // after it is checked, but not before an error ahead of it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value, even one that begins with a dash, and
        // moves i past it so the loop does not read it again as an option. False when the option
        // was the last argument.
        auto value = [&](const char *&v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char *v = nullptr;
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage_text, stdout);
            return exit_ok;
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--codeset") {
            if (!value(v)) return bad_usage("--codeset needs a code set");
            a.codeset = page_flow::codeset_from_name(v);
            if (a.codeset < 0)
                return bad_usage(std::string("unknown code set ") + v +
                                 " (big5, gb, sjis, ksc or english)");
        } else if (arg == "--dump") {
            if (!value(v) || !*v) return bad_usage("--dump needs a file name");
            a.dump = v;
        } else if (arg == "--overlay") {
            if (!value(v) || !*v) return bad_usage("--overlay needs a file name");
            a.overlay = v;
        } else if (arg == "--page") {
            if (!value(v) || !to_int(v, 1, 1 << 30, a.page))
                return bad_usage("--page needs a page number from 1");
        } else if (arg == "--threshold") {
            if (!value(v) || !to_int(v, 1, 255, a.prepare.threshold))
                return bad_usage("--threshold needs a gray level from 1 to 255");
        } else if (arg == "--binarize") {
            // strcmp gives 0 for a match, so the value is refused when both comparisons are
            // nonzero.
            if (!value(v) || (std::strcmp(v, "adaptive") && std::strcmp(v, "global")))
                return bad_usage("--binarize needs adaptive or global");
            // The first letter is enough here: only "adaptive" and "global" get past the check
            // above. A third method would need a full comparison.
            a.prepare.binarize = *v == 'g' ? page_prepare::Binarize::global : page_prepare::Binarize::adaptive;
        } else if (arg == "--no-deskew") {
            a.prepare.deskew = false;
        } else if (arg == "--min-pixels") {
            if (!value(v) || !to_int(v, 0, 1 << 30, a.min_pixels))
                return bad_usage("--min-pixels needs a count from 0");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and falls through to be taken as the
            // image name.
            return bad_usage("unknown option " + arg);
        } else if (!a.image.empty()) {
            return bad_usage("one image at a time (" + a.image + " and " + arg + ")");
        } else {
            a.image = arg;
        }
    }
    if (a.image.empty()) return bad_usage("no image given");
    // Outside the range of Exit, so that main can tell "go on" from exit_ok, which --help returns.
    return -1;
}

// out.png -> out-2.png
std::string numbered(const std::string &path, int n) {
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot counts as the start of an extension only when it lies after the last slash and is not
    // the path's first character. Otherwise the number goes at the end: for page 2, "scan.d/out"
    // has its dot at 4 and its slash at 6, and becomes "scan.d/out-2".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0)
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

// Quotes s for JSON. Quotes, backslashes and control characters are escaped; bytes from 0x80 up
// pass unchanged, so a UTF-8 file name stays UTF-8.
std::string json_string(const std::string &s) {
    std::string o = "\"";
    // The bytes are taken as unsigned because, where char is signed, those from 0x80 up would be
    // negative, pass the test for less than 0x20 and be escaped as control characters.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            o += buf;
        } else {
            o += char(c);
        }
    }
    return o + "\"";
}

// All that the printing functions need about one page. main makes a new one for each page, so no
// figure or time carries over from the page before.
struct PageReport {
    int number = 0;
    page_flow::Page page;
    page_flow::Result result;
    // The name of the picture written for this page, numbered when there are several; empty when
    // none was asked for, which also keeps the overlay's time out of the printout.
    std::string overlay;
    double read_ms = 0, overlay_ms = 0;
};

// The figures of the subblock with the most characters (all zero without text).
const page_flow::SubblockFigures &main_figures(const page_flow::Result &r) {
    // Static because the function returns a reference, which must stay valid after the call. The
    // other reference returned points into r and lasts only as long as r does.
    static const page_flow::SubblockFigures none{};
    return r.main_subblock < 0 ? none : r.subblock_figures[size_t(r.main_subblock)];
}

// Prints one page's summary as text, adding up the step times on the way. Figures that do not
// apply are left out: the page number of a single-page file, an unknown resolution, the dump and
// overlay lines.
void print_text(const Args &a, const page_image::Source &src, const PageReport &p) {
    const page_flow::Result &r = p.result;
    std::printf("%s", a.image.c_str());
    if (src.pages() > 1) std::printf(", page %d of %d", p.number, src.pages());
    std::printf(": %d x %d pixels", p.page.width, p.page.height);
    if (p.page.dpi > 0) std::printf(", %d dpi", p.page.dpi);
    std::printf(", %s, code set %s\n", src.format().c_str(), page_flow::codeset_name(a.codeset));
    std::printf("  blocks %d, subblocks %d, lines %d, words %d, characters %d (and %d blanks), "
                "components %d\n",
                r.blocks, r.subblocks, r.lines, r.words, r.characters, r.blanks, r.components);
    const page_flow::SubblockFigures &f = main_figures(r);
    if (r.main_subblock >= 0) {
        std::printf("  character size %d x %d pixels, pitch %d, gap %d (the subblock of the most "
                    "characters: %d lines of %d pixels, %d characters, reference size %d)\n",
                    f.param.char_width, f.param.char_height, f.param.char_pitch, f.param.char_gap,
                    f.lines, f.line_height, f.characters, f.char_size);
    } else {
        std::printf("  no text found\n");
    }
    // Starts from the two steps timed in main; the loop adds those timed by the flow. With read
    // 12.0, steps of 30.0 and 8.0 and no overlay (0), the total is 50.0. It is summed before
    // rounding, so it may differ in the last digit from the sum of the printed figures.
    double total = p.read_ms + p.overlay_ms;
    std::printf("  steps (ms): read %.1f", p.read_ms);
    for (const page_flow::Step &s : r.steps) {
        std::printf("  %s %.1f", s.name, s.ms);
        total += s.ms;
    }
    if (!p.overlay.empty()) std::printf("  overlay %.1f", p.overlay_ms);
    std::printf("  total %.1f\n", total);
    const page_flow::PoolCheck &pc = r.pools;
    std::printf("  pools: %ld blocks, %ld subblocks, %ld lines, %ld words, %ld characters, "
                "%ld components taken; %s\n",
                pc.blocks, pc.subblocks, pc.lines, pc.words, pc.chars, pc.cpnts,
                pc.all_returned ? "every one came back" : pc.problem.c_str());
    if (r.dumped) std::printf("  dump: %s\n", a.dump.c_str());
    if (!p.overlay.empty()) std::printf("  overlay: %s\n", p.overlay.c_str());
}

// Prints one page as an object of the "pages" array that main opens and closes. No newline or
// comma follows the object: the next page writes the separator in front of itself, which is why it
// must know whether it is the first.
void print_json_page(const Args &a, const PageReport &p, bool first) {
    const page_flow::Result &r = p.result;
    const page_flow::SubblockFigures &m = main_figures(r);
    std::printf("%s    {\"page\": %d, \"width\": %d, \"height\": %d, \"dpi\": %d,\n", first ? "" : ",\n",
                p.number, p.page.width, p.page.height, p.page.dpi);
    std::printf("     \"blocks\": %d, \"subblocks\": %d, \"lines\": %d, \"words\": %d, "
                "\"characters\": %d, \"blanks\": %d, \"components\": %d,\n",
                r.blocks, r.subblocks, r.lines, r.words, r.characters, r.blanks, r.components);
    std::printf("     \"char_width\": %d, \"char_height\": %d, \"char_pitch\": %d, \"char_gap\": %d, "
                "\"line_height\": %d, \"reference_size\": %d,\n",
                m.param.char_width, m.param.char_height, m.param.char_pitch, m.param.char_gap,
                m.line_height, m.char_size);
    std::printf("     \"subblock_list\": [");
    // The comma goes before every entry but the first; a page without subblocks gives an empty
    // list.
    for (size_t s = 0; s < r.subblock_figures.size(); ++s) {
        const page_flow::SubblockFigures &f = r.subblock_figures[s];
        const layout_parameter &q = f.param;
        std::printf("%s\n       {\"box\": [%d, %d, %d, %d], \"lines\": %d, \"characters\": %d, "
                    "\"line_height\": %d, \"reference_size\": %d, \"char_width\": %d, "
                    "\"char_height\": %d, "
                    "\"char_pitch\": %d, \"char_gap\": %d, \"width_conf\": %d, \"height_conf\": %d, "
                    "\"pitch_conf\": %d, \"line_extent\": %d}",
                    s ? "," : "", f.box.left, f.box.top, f.box.right, f.box.bottom, f.lines,
                    f.characters, f.line_height, f.char_size, q.char_width, q.char_height,
                    q.char_pitch, q.char_gap, q.width_conf, q.height_conf, q.pitch_conf,
                    q.line_extent);
    }
    // "read" is always there and comes first, so each later time can start with its comma. The
    // step names are printed without escaping and so must hold no quote or backslash.
    std::printf("],\n     \"times_ms\": {\"read\": %.3f", p.read_ms);
    for (const page_flow::Step &s : r.steps) std::printf(", \"%s\": %.3f", s.name, s.ms);
    if (!p.overlay.empty()) std::printf(", \"overlay\": %.3f", p.overlay_ms);
    const page_flow::PoolCheck &pc = r.pools;
    std::printf("},\n     \"pools\": {\"blocks\": %ld, \"subblocks\": %ld, \"lines\": %ld, "
                "\"words\": %ld, \"characters\": %ld, \"components\": %ld, \"all_returned\": %s},\n",
                pc.blocks, pc.subblocks, pc.lines, pc.words, pc.chars, pc.cpnts,
                pc.all_returned ? "true" : "false");
    // The strings made by json_string are temporaries that live until the end of the whole printf
    // statement, so their c_str() pointers are good for the call but must not be kept beyond it.
    std::printf("     \"dump\": %s, \"overlay\": %s}", r.dumped ? json_string(a.dump).c_str() : "null",
                p.overlay.empty() ? "null" : json_string(p.overlay).c_str());
}

// Uses the steady clock, so a change of the system time during a page cannot distort a step.
double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// Opens the image, then takes each page through reading, the kernel, the overlay and printing
// before the next one starts. Messages and progress go to stderr, so stdout holds the summary
// alone.
int main(int argc, char **argv) {
    Args a;
    if (int code = parse(argc, argv, a); code >= 0) return code;

    std::string error;
    page_image::Source src;
    if (!src.open(a.image, error)) {
        std::fprintf(stderr, "ocrpage: %s\n", error.c_str());
        return exit_input;
    }
    // Can be checked only now, since the page count is known once the file is open. The default 0
    // passes and means every page.
    if (a.page > src.pages()) {
        std::fprintf(stderr, "ocrpage: %s has %d page%s, not %d\n", a.image.c_str(), src.pages(),
                     src.pages() == 1 ? "" : "s", a.page);
        return exit_usage;
    }
    // With --page 3 both ends are 3 and several is false, so the overlay keeps the name given even
    // when the file has more pages. Without --page a file of five pages runs from 1 to 5 and its
    // overlays are numbered.
    const int first = a.page ? a.page : 1, last = a.page ? a.page : src.pages();
    const bool several = last > first;

    page_flow::Options opt;
    opt.codeset = a.codeset;
    opt.min_pixels = a.min_pixels;
    // The boxes are needed only by write_overlay.
    opt.keep_boxes = !a.overlay.empty();
    // Empties the dump file once, before the loop, because each page is then appended to it. It
    // comes after the image has been opened and --page checked, so a mistake in either leaves an
    // earlier dump as it was, and a file that cannot be written is reported before any page is
    // read.
    if (!a.dump.empty()) {
        std::FILE *f = std::fopen(a.dump.c_str(), "w");
        if (!f) {
            std::fprintf(stderr, "ocrpage: cannot write the dump file %s: %s\n", a.dump.c_str(),
                         std::strerror(errno));
            return exit_output;
        }
        std::fclose(f);
        opt.dump_path = a.dump;
    }

    // Printed after the last early return, so that from here on every path reaches the closing
    // brackets below.
    if (a.json)
        std::printf("{\"file\": %s, \"format\": %s, \"codeset\": \"%s\", \"page_count\": %d,\n"
                    " \"pages\": [\n",
                    json_string(a.image).c_str(), json_string(src.format()).c_str(),
                    page_flow::codeset_name(a.codeset), src.pages());
    int code = exit_ok;
    for (int n = first; n <= last && code == exit_ok; ++n) {
        if (several) std::fprintf(stderr, "ocrpage: page %d of %d\n", n, last - first + 1);
        PageReport p;
        p.number = n;
        auto t = std::chrono::steady_clock::now();
        // Pages are counted from 1 for the user and from 0 by the source. On failure the loop
        // ends, and the pages already printed stay.
        if (!src.read(n - 1, a.prepare, p.page, error)) {
            std::fprintf(stderr, "ocrpage: %s\n", error.c_str());
            code = exit_input;
            break;
        }
        p.read_ms = ms_since(t);
        const page_flow::Status st = page_flow::run(p.page, opt, p.result, error);
        if (st != page_flow::ok) {
            std::fprintf(stderr, "ocrpage: %s%s\n",
                         several ? ("page " + std::to_string(n) + ": ").c_str() : "", error.c_str());
            // A dump that could not be written counts as an output failure; every other failure of
            // the flow is put down to the kernel.
            code = st == page_flow::dump_failed ? exit_output : exit_kernel;
            break;
        }
        if (!a.overlay.empty()) {
            // The clock is started again so that the overlay's time does not include the kernel's
            // steps, which are timed on their own.
            t = std::chrono::steady_clock::now();
            p.overlay = several ? numbered(a.overlay, n) : a.overlay;
            if (!page_image::write_overlay(p.overlay, p.page, p.result, error)) {
                std::fprintf(stderr, "ocrpage: %s\n", error.c_str());
                code = exit_output;
                break;
            }
            p.overlay_ms = ms_since(t);
        }
        if (a.json)
            print_json_page(a, p, n == first);
        else
            print_text(a, src, p);
    }
    // Reached after a failure too, so the JSON is closed around the pages finished before it,
    // possibly none. Nothing in the JSON tells of the failure; the exit code and stderr do.
    if (a.json) std::printf("\n ]}\n");
    return code;
}
