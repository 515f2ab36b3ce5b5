// page_flow.h - one binary page through the kernel, as far as it reaches without a
// recognizer: the bank, the connected components, their grouping into blocks,
// subblocks, lines, words and characters, the boxes, the character cuts, the
// measured character size, the blanks, the block-list dump and the release, with
// a check that every record went back to its pool.
//
// The page tool (ocrpage.cpp) and the whole-page benchmark (bench/page_bench.cpp)
// share it. It uses the public interface of libocrkernel and libcorral only, and
// nothing of the image library that decodes the page: the page comes in as packed
// rows.
#ifndef OCRK_APPS_PAGE_FLOW_H
#define OCRK_APPS_PAGE_FLOW_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fields.h"
#include "ocrkernel/ocrkernel.h"

namespace page_flow {

// A binary page: rows of bytes_per_row bytes, the most significant bit leftmost,
// a set bit = ink, padding bits at the end of a row clear.
struct Page {
    int width = 0, height = 0;
    int bytes_per_row = 0;
    int dpi = 0;  // 0 when the file does not say
    std::vector<uint8_t> bits;
    // The page in grey as it was before its threshold (evened out, and
    // straightened like bits), one byte a pixel, 0 black, rows of width bytes;
    // empty for a page that came binary. The recogniser reads lines from it.
    std::vector<uint8_t> grey;
    // How the page was made one bit: "binary" (the file was), "adaptive" or
    // "global"; and the skew measured before it was straightened (degrees,
    // positive clockwise), deskewed telling whether it was.
    std::string binarization = "binary";
    double skew_degrees = 0;
    bool deskewed = false;
    // Whether its tiny specks and pin-holes were taken out before the kernel
    // saw it (the page tool's --despeckle).
    bool despeckled = false;
    // When deskewed: the page was turned by this angle (radians, clockwise
    // positive) about its centre to straighten it; the input image's coordinates
    // come back by turning a point the other way.
    double turned_by = 0;
    const uint8_t *row(int y) const { return bits.data() + size_t(y) * size_t(bytes_per_row); }
};

class Recognizer;

struct Options {
    int codeset = CODE_BIG5;   // display and index code set (SetCodeParameter)
    int min_pixels = 2;        // components of at most this many pixels are dropped
    int cut_threshold = 1;     // column level (per cent of the line's normalised profile)
                               // from which a column counts as ink when lines are cut
    std::string dump_path;     // where the block-list dump is appended; empty: no dump
    bool keep_boxes = false;   // keep every box for a picture of the page
    // Reading: with a recogniser, every line is read and its characters get
    // their candidates, the lines their fields (page_reader.h); word_lists are
    // the label words of the field rules (needed with a recogniser).
    Recognizer *recognizer = nullptr;
    const page_fields::WordLists *word_lists = nullptr;
    // With a recogniser: the image name, in the engine's form ("x\\card01.png"),
    // that WriteRecogntionResult names the page's plain-text result after (in the
    // folder of OCRK_OCRDBG_DIR); empty for none.
    std::string result_image;
    // With result_image, for a page read in bands (run): gives the image name
    // the next band's result is written under, called before each band is
    // read; the names of the bands read are in Result::result_parts, in band
    // order, for the caller to put together. Without it every band writes
    // under result_image, and the last band's result is what stays.
    std::function<std::string()> band_result_image;
};

// Input-image boxes, inclusive bounds.
using Box = ocr_rect;

struct SubblockFigures {
    Box box{};
    int lines = 0, characters = 0;
    int line_height = 0;          // the median height of its lines
    int char_size = 0;            // the reference size the measuring started from
    layout_parameter param{};     // what get_parameter_of_subblock measured
};

// One line as the page holds it: its box, its direction ('h' across, 'v' down)
// and the boxes of its characters in reading order (left to right; top to bottom
// for a line down). In the input image's coordinates: the boxes of a straightened
// page are turned back (each the box round its turned corners).
struct LineFigures {
    Box box{};
    char direction = 'h';
    std::vector<Box> chars;
    // when the page was read (Options::recognizer): the line's text (UTF-8,
    // blanks as spaces), the mean confidence of its characters (0..1) and its
    // field kind ("name" .. "url", "other"); a line the recogniser failed on
    // has no text and confidence 0
    std::string text;
    double confidence = 0;
    std::string field;
};

// What is set apart from the text: kind is "frame", "rule", "table", "logo",
// "picture" or "speck"; box in the input image's coordinates, like LineFigures.
struct Graphic {
    std::string kind;
    Box box{};
};

struct Step {
    const char *name;
    double ms;
};

// What the page held, per pool, and whether every record came back.
struct PoolCheck {
    long blocks = 0, subblocks = 0, lines = 0, words = 0, chars = 0, cpnts = 0;
    bool all_returned = false;
    std::string problem;  // the first record type that did not come back, when any
};

struct Result {
    int blocks = 0, subblocks = 0, lines = 0, words = 0;
    int characters = 0;  // characters cut from the lines, blanks not counted
    int blanks = 0;      // blanks inserted in tab lines
    int components = 0;
    int main_subblock = -1;  // index into subblock_figures of the subblock with the most characters
    std::vector<SubblockFigures> subblock_figures;
    std::vector<LineFigures> line_figures;  // every line of the page
    std::vector<Graphic> graphics;
    std::vector<Step> steps;
    PoolCheck pools;
    bool dumped = false;
    int char_size = 0;  // the page's dominant character size (grouping::dominant_size)
    // when the page was read: its text in reading order (UTF-8, lines ending in
    // '\n'), the same text in the page's code set (the kernel's codes as bytes),
    // and the card's fields
    bool read = false;
    std::string text, code_text;
    // the page held more than the pools and was read in bands of rows, each as
    // a page of its own (a line across a band's edge is two lines then)
    bool bands = false;
    // with Options::band_result_image: the image names the bands' results were
    // written under, in band order (empty for a page read whole)
    std::vector<std::string> result_parts;
    page_fields::Fields fields;
    // with Options::keep_boxes, in the page's own coordinates (straightened)
    std::vector<Box> block_boxes, subblock_boxes, line_boxes, char_boxes, cpnt_boxes, graphic_boxes;
};

enum Status {
    ok = 0,
    bank_failed,       // the page's bank could not be made
    kernel_failed,     // a kernel step could not have its records or memory
    dump_failed,       // the dump file could not be opened
    records_lost,      // a record did not come back to its pool
};

// Runs the page through the kernel. The pools are reset first; everything the
// page took is released before the call returns, also on failure. A page that
// holds more than the pools (components, characters, lines) is read in bands of
// rows, split again while a band still holds too much (down to 64 rows, 64
// bands at most): at the middle of the widest run of blank rows in the middle
// half of the band's rows, else in its middle three quarters, else (ink in
// every row there) at the row of least ink of the middle half, where a line
// across the split becomes two; Result::bands says so. With
// Options::band_result_image each band's result goes under a name of its own
// (Result::result_parts). On failure error says what went wrong (for a page too full even in
// bands, which pool it met).
Status run(const Page &page, const Options &options, Result &result, std::string &error);

// A box of the page (straightened) in the input image's coordinates: the box
// round its corners turned back by page.turned_by; the box itself when the page
// was not turned.
Box to_input(const Page &page, const Box &box);

// The name of a code set for --codeset, and back (-1 for an unknown name).
const char *codeset_name(int codeset);
int codeset_from_name(const std::string &name);

}  // namespace page_flow

#endif
