// ocrpage - page images through the kernel: what it finds, how long each step
// takes, the block-list dump and a picture of the boxes. See usage_text for the
// options and the exit codes, page_flow.cpp for the steps and the grouping,
// batch.cpp for the worker processes, input_checks.cpp for the checks of what is
// read and staged_outputs.cpp for the staging of what is written.
#include <getopt.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "batch.h"
#include "fields.h"
#include "recognizer.h"
#include "page_flow.h"
#include "page_image.h"
#include "page_prepare.h"
#include "page_run.h"
#include "report.h"
#include "staged_outputs.h"

namespace {

using ocrpage_report::PageReport;
using ocrpage_report::strf;

// The exit codes (see usage_text), libocrpage's statuses too.
using page_run::exit_ok;
using page_run::exit_usage;
using page_run::exit_input;
using page_run::exit_kernel;
using page_run::exit_output;

// What --help prints, kept in step with ocrpage.1.
const char *const usage_text =
    "usage: ocrpage [options] IMAGE...\n"
    "\n"
    "Runs page images through the kernel: connected components, their grouping into\n"
    "blocks, subblocks, lines, words and characters, the boxes, the character cuts,\n"
    "the measured character size, pitch and gap, and the blanks of tab lines; with\n"
    "--read also the text of every line and the fields of a card. Prints a summary\n"
    "on stdout.\n"
    "\n"
    "IMAGE is a PBM, PGM, PPM, PAM, PNG, TIFF (CCITT G4 and multi-page TIFF\n"
    "included), JPEG or BMP file; anything else the installed Leptonica reads works\n"
    "too. Only regular files are read; a file of those formats whose header promises\n"
    "more pixels than the file can hold, or whose data ends early, is refused as\n"
    "damaged before anything is decoded. A binary image is taken as it is; any other\n"
    "is made binary (--binarize).\n"
    "\n"
    "options:\n"
    "  -c, --codeset SET   big5, gb, sjis, ksc or english: the display and index code\n"
    "                      set of the pages (default big5)\n"
    "  -d, --dump FILE     write the block-list dump of every page to FILE, the pages\n"
    "                      in the order of the IMAGEs\n"
    "  -o, --overlay FILE  write a PNG of each page with the boxes drawn over it:\n"
    "                      components blue, characters green, lines red, subblocks\n"
    "                      orange, what was set apart from the text (frames, rules,\n"
    "                      tables, logos, pictures, specks) magenta.\n"
    "                      With several pages, page N goes to FILE with -N\n"
    "                      before its extension (out-2.png); with several IMAGEs,\n"
    "                      the I-th IMAGE's pages go to FILE with -I (out-3.png,\n"
    "                      out-3-2.png)\n"
    "      --json          print the summary as JSON instead of text (below)\n"
    "      --no-times      leave the times of the steps (times_ms) out of the JSON,\n"
    "                      so that two runs over the same pages give the same bytes\n"
    "  -j, --jobs N        run N worker processes (1 to 256), each taking the next\n"
    "                      IMAGE when it is done with one; the output comes in the\n"
    "                      order of the IMAGEs whatever the workers' timing\n"
    "  -p, --page N        only page N (from 1) of each IMAGE\n"
    "      --binarize M    adaptive (the default) or global: how a page that is not\n"
    "                      binary is made binary: its background evened out, then\n"
    "                      one level found, or one gray level (--threshold)\n"
    "  -t, --threshold N   the gray level (1..255) below which a pixel is ink with\n"
    "                      --binarize global (default 128)\n"
    "      --no-deskew     leave a skewed page as it is (by default a skew of 0.3 to\n"
    "                      7 degrees is measured and straightened)\n"
    "      --despeckle M   auto (the default), on or off: take out the isolated black\n"
    "                      specks and white pin-holes (ink, or paper in a stroke,\n"
    "                      fitting a small square) once the page is binary and\n"
    "                      straight; auto only on a page full of them, as a scan\n"
    "                      with specks is (at least 50 of at most 2 x 2 pixels, and\n"
    "                      a speck and a pin-hole for every 1000 pixels of ink),\n"
    "                      and then those of at most 3 x 3 pixels; on, every page,\n"
    "                      up to 2 x 2 pixels where it is not full of them (the\n"
    "                      full stops and i dots of 300 dpi text of 5 points and\n"
    "                      more are larger)\n"
    "  -m, --min-pixels N  drop components of N pixels or fewer (default 2)\n"
    "      --code-tables DIR  the folder of the code-table files (big5.bin, gb.bin,\n"
    "                      sjis.bin, ksc.bin); by default the installed tables, or\n"
    "                      the source tree's when the tool runs from its build tree\n"
    "      --progress      a progress line on stderr (pages done, pages per second);\n"
    "                      shown anyway when stderr is a terminal and several IMAGEs\n"
    "                      or -j are given\n"
    "      --read          read the text: every line's picture goes to the recognizer\n"
    "                      (Tesseract's LSTM engine), its characters become the\n"
    "                      line's characters with candidates in the page's code\n"
    "                      set, filtered and corrected by the kernel; each line gets\n"
    "                      its text, confidence and field kind, the page its text in\n"
    "                      reading order and a card its fields (name, title, company,\n"
    "                      address, phone, mobile, fax, email, url)\n"
    "      --lang LANGS    the recognizer's languages, Tesseract's names joined by +\n"
    "                      (default from the code set: big5 chi_tra+eng, gb\n"
    "                      chi_sim+eng, sjis jpn+eng, ksc kor+eng, english eng)\n"
    "      --vcard FILE    write a vCard 4.0 of every page (a card) to FILE\n"
    "      --text FILE     write the text of every page to FILE in the page's code set\n"
    "                      (BIG5, GB, Shift-JIS, KSC or single bytes of code page\n"
    "                      1252), pages parted by a form feed\n"
    "      --utf8          write --text in UTF-8 instead\n"
    "      --result DIR    write the kernel's plain-text result of every page into the\n"
    "                      folder DIR (WriteRecogntionResult: DIR/NAME.txt for the\n"
    "                      IMAGE NAME.EXT, NAME-N.txt for its page N when it has\n"
    "                      several), written under a fresh name and put in place\n"
    "                      whole; a page read in bands has every band's result, in\n"
    "                      band order; a page the kernel wrote nothing for leaves\n"
    "                      the file as it was (exit 4)\n"
    "                      --vcard, --text and --result read the text (--read)\n"
    "      --word-lists DIR  the folder of the field rules' word lists and place\n"
    "                      names; by default the installed ones, or the source\n"
    "                      tree's from the build tree\n"
    "  -h, --help          this text\n"
    "  -V, --version       the version\n"
    "Options and IMAGEs may come in any order; --opt=value and --opt value are\n"
    "the same; -- ends the options.\n"
    "\n"
    "JSON: for one IMAGE without -j, one object: version, file, format, codeset,\n"
    "page_count, code_tables and pages, a list of page objects. With several\n"
    "IMAGEs or -j, JSON Lines: one object a line for each page, with the fields of\n"
    "both. A page object holds the page's size and figures, binarization,\n"
    "skew_degrees, deskewed, despeckled, subblock_list, line_list (box, direction h or v,\n"
    "characters, char_boxes; with --read text, confidence and field), graphics\n"
    "(kind, box), times_ms (not with --no-times) and pools; with --read also text\n"
    "and fields (name, title, company and address strings; phone, mobile, fax,\n"
    "email and url lists; a field not found is left out). Boxes are\n"
    "[left, top, right, bottom], inclusive. The output is UTF-8: a byte of a file\n"
    "name that is not part of UTF-8 becomes U+FFFD, and the name's bytes are then\n"
    "given in file_bytes as hexadecimal digits. A file that fails gives no object;\n"
    "a page that holds more than the kernel's pools is read in bands of rows, split\n"
    "in the widest blank gap between rows of ink near the middle (where every row\n"
    "there holds ink, at the emptiest row, and a line across it becomes two); one\n"
    "the kernel cannot take even so (a pool or memory ran out) gives an object\n"
    "holding its page number and the error in place of its page object (exit 3);\n"
    "messages are on stderr, and so is whatever the kernel prints while it works.\n"
    "ocrpage.schema.json describes the output.\n"
    "\n"
    "Grouping (the tool's own, simple and predictable):\n"
    "  graphics   against the page's dominant character size (found so that\n"
    "             specks do not set it): long thin strokes are rules, large\n"
    "             outlines frames or (with inner strokes) tables, large solid\n"
    "             shapes logos or pictures when no neighbour of their size stands\n"
    "             beside them or letters are cut out of them; rows of similar\n"
    "             small strokes at one pitch on one axis are dashed or dotted\n"
    "             rules, with a solid head at an end arrows; they stay out of the\n"
    "             lines, and no line crosses a frame's, table's or rule's stroke;\n"
    "             characters that touch a table's or frame's rule are cut from it\n"
    "             and stay with their text, and a rule beside characters, no\n"
    "             longer than 1.5 of them, that a line holds is text (the top of\n"
    "             a large character standing apart, a dash in a title);\n"
    "  specks     tiny components (the kernel's noise-spot test, a third of the\n"
    "             character size) with no character within a character size, and\n"
    "             tiny members straying from their line's rows, are specks;\n"
    "  lines      components taken left to right join the line whose last\n"
    "             components they share the most rows with (heights within twice\n"
    "             each other, starting at most 2.5 line heights after the line's\n"
    "             end); small pieces above, below or inside a line (dots, accents,\n"
    "             parts of a syllable or character) then join it, and a bullet or\n"
    "             list dash the line it starts; a gap between columns (where three\n"
    "             or more lines start at one column, one after a blank 1.5 line\n"
    "             heights wide) parts the lines across it; columns of characters\n"
    "             down the page that stand apart from the text beside them become\n"
    "             lines down, read right to left;\n"
    "  words      a new word where the blank before a component is wider than a\n"
    "             quarter of the line's height;\n"
    "  subblocks  lines of similar height (within half again) at most 3/4 of a\n"
    "             line height apart, sharing columns;\n"
    "  blocks     subblocks at most 1.5 line heights apart, sharing columns; the\n"
    "             blocks inside a table are one, and while there are more than the\n"
    "             100 the block pool holds, the nearest two join;\n"
    "  characters each line's box is cut with the kernel's column profile; a\n"
    "             component goes to the piece whose columns hold its centre; except\n"
    "             with --codeset english, pieces of a tall word (the median piece\n"
    "             at least 4/5 of the line's height) join when together they are\n"
    "             no wider than the line is high, one is narrower than half that,\n"
    "             and the blank between them is at most a quarter of it, but for a\n"
    "             small mark low in the line (a full stop, a comma); in a column,\n"
    "             the strokes across it that stand apart (of the numerals one,\n"
    "             two and three) join by the column's pitch.\n"
    "  sizes      each subblock is measured by the kernel from a reference size\n"
    "             of 4/5 of its median line height; the summary gives the figures\n"
    "             of the subblock with the most characters.\n"
    "\n"
    "Pool check: after the page is released, as many records of each type as the\n"
    "page held are taken again; since a record given back is the next one handed\n"
    "out, they must be exactly the page's own records, or one was lost.\n"
    "\n"
    "Output files: the dump, each overlay and each result file are written under a\n"
    "temporary name beside the destination and renamed over it when complete, so\n"
    "a failure leaves the destination as it was; a destination that is a device or\n"
    "a FIFO is written from a temporary file in $TMPDIR, but a result file that is\n"
    "not a plain file is left as it is.\n"

    "\n"
    "Exit codes: 0 done; 1 bad arguments (or --page beyond an IMAGE's pages, or\n"
    "--read in a build without the recognizer); 2 a\n"
    "missing, unreadable, damaged or non-image file, or one that is not a regular\n"
    "file, or the recognizer's language data not installed; 3 the kernel could not take a page (a pool or memory ran out), a record\n"
    "was lost or a worker died; 4 the dump, an overlay, the text, the vCards or a\n"
    "result file could not be written.\n"
    "With several pages or IMAGEs every one is tried, and the exit code is the\n"
    "highest of theirs.\n";

// The command line.
struct Args {
    // Filled after the option loop, in the order given on the command line; an IMAGE's index here
    // is the item number used by the batch run, the dump, the text and the vCard file.
    std::vector<std::string> images;
    // An empty name means the option was not given. That is why parse refuses an empty value for
    // --dump and --overlay.
    std::string dump, overlay, code_tables;
    // An empty lang is replaced in main by the default languages of the code set; an empty
    // word_lists sends data_folder looking for the installed or the source tree's folder.
    std::string lang, vcard, text, result_dir, word_lists;
    // read is set by --read and also by --vcard, --text and --result, which have nothing to write
    // unless the page is read. utf8 changes which of a page's two texts write_read appends.
    bool read = false, utf8 = false;
    int codeset = CODE_BIG5;
    int page = 0;  // 0: every page
    int min_pixels = 2;
    int jobs = 1;
    // jobs alone cannot tell "-j 1" from no -j at all, and the two differ: giving -j switches the
    // output to its batch form even with one worker.
    bool jobs_given = false, json = false, progress = false;
    bool times = true;  // times_ms in the JSON (--no-times: none)
    page_prepare::Options prepare;  // binarisation and deskew, for the page reader
    // Decides the shape of the output: JSON Lines instead of one object around the pages, and
    // messages that name the IMAGE and page. "-j 1 a.png" is a batch, plain "a.png" is not, and
    // "a.png b.png" is one without -j.
    bool batch() const { return jobs_given || images.size() > 1; }
};

// s as a whole number from lo to hi into out; false when it is not one.
bool to_int(const char *s, int lo, int hi, int &out) {
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look wrong.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // Refuses an empty string, trailing characters ("12x" stops at x), a number too large for
    // long, and one outside lo to hi. The range is tested while the value is still a long, so the
    // cast to int below loses nothing; on failure out keeps its old value.
    if (!*s || *end || errno || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// Says why the arguments are wrong; the exit code of bad arguments.
int bad_usage(const std::string &why) {
    // Returning the exit code lets a caller print the message and leave in one statement, as parse
    // does throughout.
    std::fprintf(stderr, "ocrpage: %s\n(ocrpage --help tells more)\n", why.c_str());
    return exit_usage;
}

using page_run::is_folder;

// The options that have no short form.
enum LongOnly {
    // The values start at 256, above the character codes of the short options, so both kinds fit
    // in one switch. The default branch of parse also relies on this border to tell a long-only
    // option from a letter.
    opt_json = 256, opt_progress, opt_binarize, opt_no_deskew, opt_despeckle, opt_code_tables,
    opt_read, opt_lang, opt_vcard, opt_text, opt_utf8, opt_result, opt_word_lists, opt_no_times
};

// Every option, for getopt_long.
const option long_options[] = {
    {"codeset", required_argument, nullptr, 'c'},
    {"dump", required_argument, nullptr, 'd'},
    {"overlay", required_argument, nullptr, 'o'},
    {"json", no_argument, nullptr, opt_json},
    {"no-times", no_argument, nullptr, opt_no_times},
    {"jobs", required_argument, nullptr, 'j'},
    {"page", required_argument, nullptr, 'p'},
    {"binarize", required_argument, nullptr, opt_binarize},
    {"threshold", required_argument, nullptr, 't'},
    {"no-deskew", no_argument, nullptr, opt_no_deskew},
    {"despeckle", required_argument, nullptr, opt_despeckle},
    {"min-pixels", required_argument, nullptr, 'm'},
    {"code-tables", required_argument, nullptr, opt_code_tables},
    {"progress", no_argument, nullptr, opt_progress},
    {"read", no_argument, nullptr, opt_read},
    {"lang", required_argument, nullptr, opt_lang},
    {"vcard", required_argument, nullptr, opt_vcard},
    {"text", required_argument, nullptr, opt_text},
    {"utf8", no_argument, nullptr, opt_utf8},
    {"result", required_argument, nullptr, opt_result},
    {"word-lists", required_argument, nullptr, opt_word_lists},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option as it was written, without a value after '='.
std::string option_name(const char *arg) {
    const std::string s = arg;
    // Without an '=' find gives npos and substr keeps the whole string; "--jobs=x" becomes
    // "--jobs".
    return s.substr(0, s.find('='));
}

// parse: -1 to go on, else the exit code
int parse(int argc, char **argv, Args &a) {
    // Turns off getopt's own messages, because the branches for ':' and for unknown options word
    // them here. The leading ':' in the option string below makes a missing value come back as ':'
    // rather than '?'.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":c:d:o:j:p:t:m:hV", long_options, nullptr)) != -1;) {
        // Null for options without an argument, so v may be used just in the cases whose table
        // entry says required_argument.
        const char *v = optarg;
        switch (c) {
        // Acts as soon as it is met: a wrong option before --help is still reported, while
        // whatever follows it is not looked at. The same holds for --version.
        case 'h': std::fputs(usage_text, stdout); return exit_ok;
        case 'V': std::printf("ocrpage (ocrkernel) %s\n", OCRPAGE_VERSION); return exit_ok;
        case opt_json: a.json = true; break;
        case opt_no_times: a.times = false; break;
        case opt_progress: a.progress = true; break;
        case opt_no_deskew: a.prepare.deskew = false; break;
        case 'c':
            a.codeset = page_flow::codeset_from_name(v);
            // A negative number is the answer for an unknown name; it must not get further, since
            // the code set goes into the page options and the reports as it is.
            if (a.codeset < 0)
                return bad_usage(std::string("unknown code set ") + v +
                                 " (big5, gb, sjis, ksc or english)");
            break;
        case 'd':
            if (!*v) return bad_usage("--dump needs a file name");
            a.dump = v;
            break;
        case 'o':
            if (!*v) return bad_usage("--overlay needs a file name");
            a.overlay = v;
            break;
        case 'j':
            // The number is written straight into a.jobs, which stays at its default when the text
            // is refused.
            if (!to_int(v, 1, 256, a.jobs)) return bad_usage("--jobs needs a count from 1 to 256");
            a.jobs_given = true;
            break;
        case 'p':
            // The upper end keeps the number well inside an int. Whether the IMAGE has such a page
            // is known once it is open, so image() tests that.
            if (!to_int(v, 1, 1 << 30, a.page)) return bad_usage("--page needs a page number from 1");
            break;
        case 't':
            // Stored whatever the binarization is, so -t and --binarize may come in either order.
            if (!to_int(v, 1, 255, a.prepare.threshold))
                return bad_usage("--threshold needs a gray level from 1 to 255");
            break;
        case 'm':
            // 0 is allowed here, unlike for the page and the threshold: components of 0 pixels or
            // fewer do not exist, so nothing is dropped.
            if (!to_int(v, 0, 1 << 30, a.min_pixels))
                return bad_usage("--min-pixels needs a count from 0");
            break;
        case opt_binarize:
            // strcmp gives 0 for equal strings, so the condition holds when v is neither of the
            // two names.
            if (std::strcmp(v, "adaptive") && std::strcmp(v, "global"))
                return bad_usage(std::string("unknown binarization ") + v + " (adaptive or global)");
            // A nonzero strcmp means that v is not "global"; after the check above it can then
            // only be "adaptive", so the arms are in the right order although they read as if
            // swapped.
            a.prepare.binarize = std::strcmp(v, "global") ? page_prepare::Binarize::adaptive
                                                          : page_prepare::Binarize::global;
            break;
        case opt_despeckle:
            if (!std::strcmp(v, "auto"))
                a.prepare.despeckle = page_prepare::Despeckle::automatic;
            else if (!std::strcmp(v, "on"))
                a.prepare.despeckle = page_prepare::Despeckle::on;
            else if (!std::strcmp(v, "off"))
                a.prepare.despeckle = page_prepare::Despeckle::off;
            else
                return bad_usage(std::string("unknown despeckling ") + v + " (auto, on or off)");
            break;
        case opt_read: a.read = true; break;
        case opt_utf8: a.utf8 = true; break;
        case opt_lang:
            // strspn counts the leading characters that belong to the set, and the value passes
            // when that count is its whole length. "chi_sim+eng" gives 11 of 11; "../eng" gives 0
            // of 6 and is refused, so a dot or a slash does not reach the recognizer as part of a
            // language name.
            if (!*v || std::strspn(v, "abcdefghijklmnopqrstuvwxyz_+ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") !=
                           std::strlen(v))
                return bad_usage(std::string("--lang needs Tesseract language names joined by + (") + v + ")");
            a.lang = v;
            break;
        case opt_vcard:
        case opt_text:
            // The two options share their handling, and c picks the name for the message and the
            // member to fill.
            if (!*v) return bad_usage(std::string(c == opt_vcard ? "--vcard" : "--text") + " needs a file name");
            (c == opt_vcard ? a.vcard : a.text) = v;
            // The text and the fields of a card exist only for a page that was read, so asking for
            // the file implies --read.
            a.read = true;
            break;
        case opt_result:
            // The folder has to exist already; it is not made here. Finding this out now saves
            // working through the pages for results that have nowhere to go.
            if (!is_folder(v)) return bad_usage(std::string("--result: ") + v + " is not a folder");
            a.result_dir = v;
            a.read = true;
            break;
        case opt_word_lists:
            // Does not turn reading on: without --read or an option that implies it, main never
            // loads the lists and the folder goes unused.
            if (!is_folder(v)) return bad_usage(std::string("--word-lists: ") + v + " is not a folder");
            a.word_lists = v;
            break;
        case opt_code_tables:
            if (!is_folder(v)) return bad_usage(std::string("--code-tables: ") + v + " is not a folder");
            a.code_tables = v;
            break;
        // getopt has already stepped past the option that lacks its value, so it stands just
        // before optind.
        case ':': return bad_usage(option_name(argv[optind - 1]) + " needs a value");
        default: {
            // optopt holds the letter of an unknown short option, 0 for an unknown long one, and
            // the table's value for a long option given a value it does not take. An argument
            // starting with two dashes is therefore named from argv even when optopt is a letter,
            // as for --help=1, where optopt is 'h'.
            const std::string name = optopt && optopt < 256 && argv[optind - 1][1] != '-'
                                         ? std::string("-") + char(optopt)
                                         : option_name(argv[optind - 1]);
            // Tells a known option with an unwanted value from an unknown one. "--json=1" has
            // optopt 256 and "--help=1" has 'h' with a name longer than two characters, so both
            // "take no value"; "-x" has a name of just two characters and "--bogus" has optopt 0,
            // so both are unknown.
            if (optopt >= 256 || (optopt && name.size() > 2))
                return bad_usage("option " + name + " takes no value");
            return bad_usage("unknown option " + name);
        }
        }
    }
    // getopt_long moves the operands behind the options while it scans and keeps their order, so
    // everything from optind on is an IMAGE, even if it stood between options.
    for (int i = optind; i < argc; ++i) a.images.push_back(argv[i]);
    if (a.images.empty()) return bad_usage("no image given");
    // No exit code is negative, so main can take any value from 0 up as a reason to stop,
    // including the 0 of --help.
    return -1;
}

// A data folder of the tool: given, else the first of the installed one
// (relative to the executable's folder) and the source tree's that exists; empty
// when none does.
std::string data_folder(const std::string &given, const char *relative, const char *build, const char *argv0) {
    // A folder named on the command line is taken without a fallback; parse has already checked
    // that it is one.
    if (!given.empty()) return given;
    char self[PATH_MAX];
    // readlink does not end the string with a zero byte, so the text is built from the returned
    // length. When the link cannot be read, as where /proc is not mounted, argv[0] has to do.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe = n > 0 ? std::string(self, size_t(n)) : std::string(argv0);
    // "/usr/bin/ocrpage" gives "/usr/bin". A name without a slash can only come from argv[0] and
    // gives the current folder.
    std::string dir = exe.find('/') == std::string::npos ? "." : exe.substr(0, exe.rfind('/'));
    return page_run::first_folder(dir, relative, build);
}

// ---- the work ----------------------------------------------------------------------

// Milliseconds since t.
double ms_since(std::chrono::steady_clock::time_point t) {
    // The steady clock does not jump when the system time is set, so a step cannot come out
    // negative; the double keeps the fractions of a millisecond.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// out.png -> out-2.png
std::string numbered(const std::string &path, const std::string &suffix) {
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // The last dot starts an extension only inside the file name and not at its beginning. In
    // "run.1/out" the dot belongs to the folder, and in "a/.png" or ".png" it opens a hidden
    // file's name; in these cases the number goes at the end, as in "run.1/out-2".
    if (dot == std::string::npos || (slash != std::string::npos && dot <= slash + 1) || dot == 0)
        dot = path.size();
    return path.substr(0, dot) + "-" + suffix + path.substr(dot);
}

// The overlay of a page written whole; false, with error set, when it cannot be.
bool overlay_page(const std::string &name, const PageReport &p, std::string &error) {
    staged_outputs::Staged out;
    std::string why;
    // The order matters: the picture is drawn into the temporary file and commit puts it in place,
    // and since && stops at the first failure, an unfinished picture is never committed.
    if (out.begin(name, why) && page_image::write_overlay(out.temp(), p.page, p.result, why) &&
        out.commit(why))
        return true;
    // rfind with position 0 tests whether the reason starts with these words. It is then replaced,
    // so that the full message does not say "cannot write" twice.
    if (why.rfind("cannot write", 0) == 0) why = "it cannot be written";
    error = "cannot write the overlay picture " + name + ": " + why;
    return false;
}

// While it lives, what is printed on standard output goes to standard error:
// the kernel's console messages (a pool's "block free list is empty") and
// anything a recogniser prints never mix with the summary or the JSON.
class ConsoleToStderr {
public:
    ConsoleToStderr() {
        // Text already waiting in the stdio buffer belongs on the real standard output, so it has
        // to leave before descriptor 1 points elsewhere.
        std::fflush(stdout);
        saved_ = dup(1);
        // The switch is made on the descriptor and not on the stdout stream, so it also catches
        // output of libraries that write to descriptor 1 by other ways. If it fails, the spare
        // copy is closed and saved_ goes back to -1, which tells the destructor that there is
        // nothing to restore.
        if (saved_ >= 0 && dup2(2, 1) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }
    ~ConsoleToStderr() {
        // Flushed while descriptor 1 still leads to standard error; after the dup2 below, text
        // buffered during the object's life would come out in the middle of the summary or the
        // JSON.
        std::fflush(stdout);
        if (saved_ < 0) return;
        dup2(saved_, 1);
        close(saved_);
    }
    // A copy would hold the same descriptor, and the second destructor would restore from and
    // close a number that is already closed or in use for something else.
    ConsoleToStderr(const ConsoleToStderr &) = delete;
    ConsoleToStderr &operator=(const ConsoleToStderr &) = delete;

private:
    int saved_ = -1;
};

// One run of the tool: its arguments and the IMAGEs' work.
struct Tool {
    Args a;
    std::string tables;                   // the code-table folder in use, empty for none
    // main points these three at its own objects before the run, whether or not the options were
    // given, so the members below use them without a null test. The objects must outlive the run.
    staged_outputs::Dump *dump = nullptr;  // the dump of the run (none without --dump)
    staged_outputs::Dump *text = nullptr;  // the text and the vCards (none without
    staged_outputs::Dump *vcard = nullptr; // --text, --vcard)
    // with --read: the recognizer of this process and the field rules' word lists
    std::unique_ptr<page_flow::Recognizer> recognizer;
    // Loaded in main before the run; the page options hold its address, so it must stay where it
    // is while pages are read.
    page_fields::WordLists word_lists;

    // What a finished page leaves for the after hook: the size of each part.
    ocrpage_batch::Marks marks(size_t i) const {
        // The order is part of the agreement with the after hook in main, which reads entry 0 for
        // the dump, 1 for the text and 2 for the vCards. A new output has to be added in both
        // places.
        return {dump->written(i), text->written(i), vcard->written(i)};
    }

    // Every page of IMAGE number i; the highest exit code of its pages. A dump of
    // it that could not be written whole spoils the run's dump.
    int image(size_t i, ocrpage_batch::Reporter &rep) {
        const std::string &name = a.images[i];
        std::string error;
        page_image::Source src;
        // Nothing of this IMAGE has been printed yet, so a file that cannot be opened leaves no
        // half-written JSON object behind.
        if (!src.open(name, error)) {
            rep.err("ocrpage: " + error + "\n");
            return exit_input;
        }
        // Without --page a.page is 0, which is never above the page count, so the test concerns a
        // chosen page alone.
        if (a.page > src.pages()) {
            rep.err("ocrpage: " + page_run::beyond_pages(name, src.pages(), a.page) + "\n");
            return exit_usage;
        }
        // Both ends inclusive: --page 3 gives 3 to 3, and a file of four pages without --page
        // gives 1 to 4.
        const int first = a.page ? a.page : 1, last = a.page ? a.page : src.pages();
        page_flow::Options opt;
        opt.codeset = a.codeset;
        opt.min_pixels = a.min_pixels;
        // Spares keeping the boxes when no overlay will be drawn from them.
        opt.keep_boxes = !a.overlay.empty();
        opt.dump_path = dump->file_of(i);
        if (a.read) {
            // Lent, not handed over: the Tool goes on owning the recognizer and the lists, and the
            // same ones serve each IMAGE this process works on.
            opt.recognizer = recognizer.get();
            opt.word_lists = &word_lists;
        }
        // The fields of the file are made once and reused in each page's JSON line. The struct
        // refers to name, src and opt instead of copying them, so it must not outlive this call.
        Image im{i, name, src, opt, a.json ? ocrpage_report::json_file_fields(name, src, a.codeset, tables) : "",
                 last > first};
        // Outside a batch one object encloses the pages: it is opened here, page() puts commas
        // between the page objects, and the end is written after the loop. In a batch each page is
        // a complete line and needs no frame.
        if (a.json && !a.batch()) rep.out("{" + im.file_fields + ",\n \"pages\": [\n");
        int code = exit_ok;
        bool dump_ok = true;
        for (int n = first; n <= last; ++n) {
            // Left out in a batch or with --progress, where the progress line takes its place.
            // When im.several is true no page was chosen, so the difference plus one is the page
            // count of the file.
            if (im.several && !a.batch() && !a.progress)
                rep.err(strf("ocrpage: page %d of %d\n", n, last - first + 1));
            // A failed page does not stop the loop, and the maximum keeps its code when later
            // pages succeed: 0, 3, 0 gives 3.
            code = std::max(code, page(im, n, rep, dump_ok));
        }
        // Written even when pages failed, or the object opened above would stay open and the JSON
        // could not be parsed.
        if (a.json && !a.batch()) rep.out("\n ]}\n");
        // Done once, after the last page, however many pages failed to write their dump.
        if (!dump_ok) dump->spoil(i);
        return code;
    }

    // The name the kernel's result file of page n of IMAGE path is made from
    // (engine form: the base name behind a backslash), "-n" behind the base
    // name when the IMAGE has several pages.
    static std::string result_image(const std::string &path, int n, bool several) {
        std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        const size_t dot = base.find_last_of('.');
        // A dot at position 0 begins a hidden file's name and is kept. Only the last extension
        // goes: page 3 of "scans/card.v2.png", a file of several pages, becomes "card.v2", then
        // "card.v2-3", and the result is "page\card.v2-3.image".
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        if (several) base += "-" + std::to_string(n);
        return "page\\" + base + ".image";
    }
    // The base name of the result file of such an image name.
    static std::string result_base(const std::string &image) {
        // Undoes result_image: what lies between the first backslash and the last dot. In
        // "page\card-2.image" these are at 4 and 11, so 6 characters from 5 on give "card-2". A
        // backslash or a dot in the IMAGE's own name does no harm, since the added ones are the
        // first and the last.
        return image.substr(image.find('\\') + 1, image.rfind('.') - image.find('\\') - 1);
    }

    // The text and the vCard of a read page appended to their files; false when
    // one cannot be written whole.
    bool write_read(size_t i, const PageReport &p, bool first_page, std::string &error) {
        const page_flow::Result &r = p.result;
        bool ok = true;
        if (text->active()) {
            std::string t = a.utf8 ? r.text : r.code_text;
            // The form feed goes before each page except the first of the run, so it parts pages
            // and does not end the file.
            if (!first_page) t = "\f" + t;
            if (!text->append(i, t)) {
                error = "cannot write the text file " + a.text;
                ok = false;
            }
        }
        // Tried even when the text could not be written, so that trouble with one file does not
        // cost the page its place in the other.
        if (vcard->active() && !vcard->append(i, page_fields::vcard(r.fields))) {
            error = "cannot write the vCard file " + a.vcard;
            ok = false;
        }
        return ok;
    }

private:
    // Shares its name with the namespace page_fields. Before :: the language looks for namespaces,
    // types and templates and passes over functions, so page_fields::vcard above still means the
    // namespace.
    std::string page_fields(const PageReport &p) const {
        return ocrpage_report::json_page_fields(p, a.dump, a.times);
    }

    // What the pages of one IMAGE share.
    struct Image {
        // Counted from 0 for the dump, text and vCard calls; the overlay names count from 1 and
        // add one.
        size_t index;
        const std::string &name;
        const page_image::Source &src;
        const page_flow::Options &opt;
        std::string file_fields;  // JSON, without braces
        // Not the same as a file of several pages: with --page 2 of a long TIFF this is false. The
        // overlay then keeps its plain name, while the result file still gets "-2", because its
        // name goes by the page count of the file.
        bool several;             // more than one page of it is read
        // Lost pages count too, because their error objects stand in the same list. Above 0 means
        // that the next object needs a comma before it.
        int printed = 0;          // page objects or summaries written
    };

    // Page n of an IMAGE: its exit code; dump_ok false when its dump could not be
    // written.
    int page(Image &im, int n, ocrpage_batch::Reporter &rep, bool &dump_ok) {
        // Names the IMAGE and page in front of a message when there could be doubt about which is
        // meant; a run over one single-page file gets no prefix.
        const std::string where =
            a.batch() || im.src.pages() > 1 ? im.name + strf(", page %d: ", n) : std::string();
        PageReport p;
        std::string error;
        // A copy, because the result names set below belong to this page and must not carry over
        // to the next.
        page_flow::Options opt = im.opt;
        // the kernel's result: written under fresh names (the page's, or each
        // band's), then put in place of the result file
        staged_outputs::ResultFile result;
        if (!a.result_dir.empty()) {
            result.begin(a.result_dir, result_base(result_image(im.name, n, im.src.pages() > 1)));
            opt.result_image = result.part();
            // Called for a page read in bands, so that each band gets a fresh name of its own and
            // does not write over the one before. It holds a reference to result, which lives
            // until this function returns.
            opt.band_result_image = [&result] { return result.part(); };
            // Tested before the page is read, which would be wasted work. The other early return
            // and the normal end also call page_done once, so each page tried here is counted
            // whatever becomes of it.
            if (opt.result_image.empty()) {
                rep.err("ocrpage: " + where + "cannot write the result file " + result.path() +
                        ": no temporary name could be had\n");
                rep.page_done(marks(im.index));
                return exit_output;
            }
        }
        int code;
        {
            // The block around this bounds the redirection: standard output is back in place
            // before anything is reported.
            const ConsoleToStderr quiet;
            code = page_run::read_page(im.src, n, a.prepare, opt, p, error);
        }
        // A page that cannot be read from its file gives a message and no JSON object, unlike one
        // the kernel could not take, which gets an error object further down.
        if (code == exit_input) {
            rep.err("ocrpage: " + error + "\n");
            rep.page_done(marks(im.index));
            return exit_input;
        }
        // Remembers that the page went through, since code may still turn into exit_output below.
        // The overlay is drawn even if the text or the result file failed.
        const bool ran = code == exit_ok;
        if (code == exit_output) {
            rep.err("ocrpage: " + where + "cannot write the dump file " + a.dump + "\n");
            // Passed back through the reference so that image() can spoil this IMAGE's part of the
            // dump after its last page.
            dump_ok = false;
        } else if (code == exit_kernel) {
            rep.err("ocrpage: " + where + error + "\n");
        } else {
            // The first page of the whole run is the first page read of IMAGE 0, which is a.page
            // when --page is given; its text gets no form feed.
            if (a.read && !write_read(im.index, p, im.index == 0 && n == (a.page ? a.page : 1), error)) {
                rep.err("ocrpage: " + where + error + "\n");
                code = exit_output;
            }
            std::string why;
            // A page read in bands hands over the names of its parts, in band order; a page read
            // whole has an empty list there, and the single name made before reading stands in for
            // it.
            if (!opt.result_image.empty() &&
                !result.finish(p.result.result_parts.empty() ? std::vector<std::string>{opt.result_image}
                                                             : p.result.result_parts,
                               why)) {
                rep.err("ocrpage: " + where + "cannot write the result file " + result.path() + ": " + why +
                        "\n");
                code = exit_output;
            }
        }
        if (ran && !a.overlay.empty()) {
            const auto t = std::chrono::steady_clock::now();
            std::string ov = a.overlay;
            // The IMAGE's number goes in before the page's: for out.png, page 2 of the third IMAGE
            // first gives out-3.png and then out-3-2.png. With one IMAGE or one page that step is
            // left out.
            if (a.images.size() > 1) ov = numbered(ov, std::to_string(im.index + 1));
            if (im.several) ov = numbered(ov, std::to_string(n));
            if (overlay_page(ov, p, error)) {
                // Set only when the picture is in place, so the report does not name an overlay
                // that was not written.
                p.overlay = ov;
            } else {
                rep.err("ocrpage: " + error + "\n");
                code = exit_output;
            }
            // Taken before the report is made below, which gets p and with it this time.
            p.overlay_ms = ms_since(t);
        }
        // A page whose output file failed was still taken by the kernel, so its figures are
        // printed; the failure shows in the message and the exit code.
        if (code == exit_ok || code == exit_output) {
            if (!a.json)
                rep.out(ocrpage_report::text_summary(im.name, im.src, p, a.codeset, a.dump));
            else if (a.batch())
                rep.out(ocrpage_report::json_line(im.file_fields, p, a.dump, a.times));
            else
                rep.out(std::string(im.printed ? ",\n" : "") + "  {" + page_fields(p) + "}");
            ++im.printed;
        } else if (code == exit_kernel && a.json) {
            // the page the kernel could not take: an object holding the error
            // where its page object would be
            if (a.batch())
                rep.out(ocrpage_report::json_lost_page(im.name, n, error));
            else
                rep.out(std::string(im.printed ? ",\n" : "") + "  " + ocrpage_report::json_page_error(n, error));
            ++im.printed;
        }
        // Comes last because marks() must see the file sizes with this page's dump, text and vCard
        // in them; an earlier call would record the page as done without its output.
        rep.page_done(marks(im.index));
        return code;
    }
};

}  // namespace

// Checks arguments, folders, word lists and the recognizer before it opens any output, then opens
// the outputs, runs the IMAGEs through ocrpage_batch::run and commits. An error during the
// preparation returns at once; from the run on, the highest exit code is kept.
int main(int argc, char **argv) {
    Tool tool;
    Args &a = tool.a;
    if (int code = parse(argc, argv, a); code >= 0) return code;
    tool.tables = data_folder(a.code_tables, OCRPAGE_CODE_TABLES_RELATIVE, OCRPAGE_CODE_TABLES_BUILD, argv[0]);
    // The slash is added because the converter gets the folder as a prefix for its file names.
    // With no folder found the path is left alone and the run goes on without tables.
    if (!tool.tables.empty() && !set_code_converte_path((tool.tables + "/").c_str()))
        return bad_usage("the code-table folder " + tool.tables + " has too long a name");
    std::string error;
    if (a.read) {
        // Asked before the word lists are looked for, so a build without the recognizer gives that
        // reason and not a complaint about a folder. --text, --vcard and --result end here too,
        // since they turn reading on.
        if (!page_flow::have_tesseract()) {
            std::fprintf(stderr, "ocrpage: --read: this build of ocrpage has no recognizer (it was built "
                                 "without Tesseract)\n");
            return exit_usage;
        }
        const std::string lists =
            data_folder(a.word_lists, OCRPAGE_WORD_LISTS_RELATIVE, OCRPAGE_WORD_LISTS_BUILD, argv[0]);
        // load is reached only with a folder in hand; the message then gives its reason, or says
        // that no folder was found.
        if (lists.empty() || !tool.word_lists.load(lists, error)) {
            std::fprintf(stderr, "ocrpage: cannot read the word lists%s%s: %s\n", lists.empty() ? "" : " of ",
                         lists.c_str(), lists.empty() ? "no folder of them found (--word-lists)" : error.c_str());
            return exit_input;
        }
        std::string package;
        // Depends on the final code set, which is why the default is chosen here and not in parse,
        // where --lang may come before --codeset.
        const std::string langs = a.lang.empty() ? page_flow::default_languages(a.codeset) : a.lang;
        // one engine a process, made before the workers are: they share it as it
        // was made (it runs no threads of its own)
        {
            const ConsoleToStderr quiet;
            tool.recognizer = page_flow::make_tesseract(langs, "", error, &package);
        }
        // When a package name came back, the message also says what to install; otherwise that
        // part stays empty.
        if (!tool.recognizer) {
            std::fprintf(stderr, "ocrpage: the recognizer cannot be had: %s%s%s\n", error.c_str(),
                         package.empty() ? "" : "; install the package ", package.c_str());
            return exit_input;
        }
    }

    // The dump, the text and the vCards: the pages of every IMAGE, in the order of
    // the IMAGEs.
    staged_outputs::Dump dump, text, vcard;
    // Handles the three outputs alike: those whose option was not given are skipped, and the first
    // that cannot be opened ends the run before a page is read. The flag a.jobs > 1 tells begin
    // whether several workers will write.
    for (auto [file, out, what] : {std::make_tuple(&a.dump, &dump, "dump file"),
                                   std::make_tuple(&a.text, &text, "text file"),
                                   std::make_tuple(&a.vcard, &vcard, "vCard file")})
        if (!file->empty() && !out->begin(*file, a.jobs > 1, error, what)) {
            std::fprintf(stderr, "ocrpage: cannot write the %s %s: %s\n", what, file->c_str(), error.c_str());
            return exit_output;
        }
    // Set before the run starts its workers, because a process inherits the environment as it is
    // when it is created.
    if (!a.result_dir.empty() && setenv(OCRK_RESULT_DIR_ENV, a.result_dir.c_str(), 1) != 0) {
        std::fprintf(stderr, "ocrpage: cannot name the result folder %s\n", a.result_dir.c_str());
        return exit_output;
    }
    tool.dump = &dump;
    tool.text = &text;
    tool.vcard = &vcard;
    // The workers are to be stopped before the temporary files go away on a signal, or one could
    // still be writing to a file being removed.
    staged_outputs::before_removing_on_signal(ocrpage_batch::stop_workers);
    ocrpage_batch::Settings s;
    s.items = a.images.size();
    s.jobs = a.jobs;
    // Descriptor 2 is standard error: the line is for someone watching a terminal and stays out of
    // a log file unless --progress asks for it.
    s.progress = a.progress || (a.batch() && isatty(2));
    s.label = [&](size_t i) { return a.images[i]; };
    // The hooks take a and the three outputs by reference; these are locals of main and live past
    // the end of the run.
    s.before = [&](size_t i) {
        dump.before(i);
        text.before(i);
        vcard.before(i);
    };
    s.after = [&](size_t i, int, const ocrpage_batch::Marks *marks) {
        // Without marks the size is the largest uint64_t, a limit no file reaches, so nothing is
        // cut off. Marks with no entry k give 0, which keeps nothing of that output.
        const auto mark = [&](size_t k) {
            return !marks ? ~uint64_t(0) : k < marks->size() ? (*marks)[k] : 0;
        };
        dump.after(i, mark(0));
        text.after(i, mark(1));
        vcard.after(i, mark(2));
    };
    // a page lost with its worker: left out of the dump, said on stderr, and in
    // JSON Lines a line of its own with the error
    s.lost = [&](size_t i, size_t pages, const std::string &why) {
        // An empty string adds nothing to standard output: the text summary has no form for a lost
        // page, and outside a batch a separate line would break the single JSON object.
        if (!a.json || !a.batch()) return std::string();
        // pages is how many were finished before the worker was lost, so after two the lost one is
        // page 3. With --page there is just the chosen page to lose.
        return ocrpage_report::json_lost_page(a.images[i], a.page ? a.page : int(pages) + 1, why);
    };
    int code = ocrpage_batch::run(
        s, [&](size_t i, ocrpage_batch::Reporter &r) { return tool.image(i, r); });
    // Each output is committed even when one before it fails, so a bad dump does not hold back the
    // text or the vCards. The cast gives std::max two arguments of the same type.
    for (staged_outputs::Dump *out : {&dump, &text, &vcard})
        if (!out->commit()) code = std::max(code, int(exit_output));
    return code;
}
