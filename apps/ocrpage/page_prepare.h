// page_prepare.h - a decoded page image made ready for the kernel, with
// Leptonica: made one bit (binary images as they are; grey and colour ones by
// adaptive or global binarisation), straightened when it lies askew, and rid of
// the tiny specks and pin-holes of a scan full of them; a grey or colour page
// keeps its grey for the recogniser.
#ifndef OCRK_APPS_PAGE_PREPARE_H
#define OCRK_APPS_PAGE_PREPARE_H

#include <cstdint>
#include <vector>

#include "page_flow.h"

struct Pix;

namespace page_prepare {

enum class Binarize {
    adaptive,  // the background estimated per tile and evened out, then one level
    global,    // one gray level for the whole page (Options::threshold)
};

enum class Despeckle {
    automatic,  // only a page that is full of specks (is_speckled)
    on,         // every page
    off,        // none
};

struct Options {
    Binarize binarize = Binarize::adaptive;
    int threshold = 128;  // global: a pixel darker than this (0..255, gray value) is ink
    bool deskew = true;   // straighten a page found askew by 0.3 to 7 degrees
    Despeckle despeckle = Despeckle::automatic;
};

// Despeckling: the isolated black specks and the white pin-holes of a page
// full of them (is_speckled) are taken out up to speck_side x speck_side
// pixels, those of any other page (--despeckle on) up to judged_side x
// judged_side. The full stops and the dots of the i of 300 dpi text from about
// 7 points up are larger than speck_side, those of 5 points and more larger
// than judged_side; those of smaller text are not, which is why a page is
// despeckled by default only when it is full of specks.
constexpr int speck_side = 3, judged_side = 2;
// A page is full of specks when, counting the pieces of at most judged_side x
// judged_side pixels, it has at least least_specks specks and pin-holes
// together, and at least one speck and one pin-hole for every specks_per_ink
// pixels of its ink. Measured on the sample pages: a scan with specks has a
// speck for every 400 to 430 pixels of its ink and a pin-hole for every 310 to
// 390; the clean pages and cards have a pin-hole for every 5 400 pixels of ink
// or fewer and a speck (the dakuten of small kana, the dots of small serif
// text) for every 2 200 or fewer; photographed pages, whose tiny pieces come
// from their threshold, may have many of one kind (a blurred bold stroke its
// pin-holes, one for every 1 100 pixels of ink; small text its specks, one for
// every 300), but then few of the other, one for every 2 300 pixels of ink or
// fewer.
constexpr int least_specks = 50, specks_per_ink = 1000;

// What despeckle found: the specks (black, on the paper) and the pin-holes
// (white, in the strokes), counted as 8-connected pieces, the ink of the page
// before (its set pixels), and whether they were taken out.
struct SpeckCount {
    int specks = 0, holes = 0;
    long ink = 0;
    bool cleaned = false;
};

// Whether a page with count is full of specks (see least_specks).
bool is_speckled(const SpeckCount &count);

// Counts the isolated specks and pin-holes of at most judged_side x judged_side
// pixels of the binary page bin (1 bpp, set = ink) into count and, when mode is
// on, or automatic and the page is full of them (is_speckled), takes them out
// of bin in place (those of at most speck_side x speck_side on a page full of
// them): a speck becomes paper and a pin-hole ink. A speck is ink that fits in
// the square with paper all round it (a ring one pixel wide), a pin-hole the
// same in white. When mode is automatic, what need not be looked for is not,
// and stays 0 in count: the specks of a page with too few pin-holes, and
// everything on a page of 512 rows or more whose every fourth band of 64 rows
// holds fewer than half the pin-holes its ink wants. When grey is not empty
// (width x height bytes, 0 black), a pixel taken out is set there too: a
// speck's to the lightest grey of its eight neighbours, a pin-hole's to the
// darkest. Returns true, or false when there is no memory (bin may then be
// despeckled in part).
bool despeckle(Pix *bin, Despeckle mode, std::vector<uint8_t> &grey, SpeckCount &count);

// Page skews below this (degrees) are left alone, and those above the largest the
// search looks at are not straightened.
constexpr double least_skew = 0.3, most_skew = 7.0;
// The least confidence of a skew search (its best score over its worst) that is
// taken: the few lines of a business card give about 2, a clean vertical card
// with no skew as much as 1.77.
constexpr float least_confidence = 1.8f;
// From this confidence the rows' search is taken without looking at the columns.
constexpr float sure_confidence = 3.0f;

// The page pix (any depth, a palette included) as one bit per pixel, set = ink:
// a binary image as it is, any other made binary as options say. The skew is then
// measured on the binary page (Leptonica's sweep and binary search) and, when
// that is less sure than sure_confidence, on the page turned a quarter (for text
// down the page), the one of the larger confidence taken when that is at least
// least_confidence; when options.deskew and its size lies between least_skew and
// most_skew the page is turned straight about its centre (a grey or colour page
// is turned before its threshold, by area mapping; a binary page by
// sampling), its size kept. Then the specks and pin-holes of the page are taken
// out (despeckle) when options.despeckle is on, or automatic and the page is
// full of them (is_speckled). page.binarization, skew_degrees, deskewed,
// turned_by and despeckled are set, and page.grey: for a grey or colour page
// the page before its threshold, evened out (adaptive: its levels then
// stretched so that the evened paper is white, and a pixel is ink exactly where
// its grey is 190 or darker), turned like the bits and mended where they were
// despeckled, one byte a pixel, as wide and high as the returned image; empty
// for a binary page. The other fields of page are left
// alone.
// Returns the new image (the caller destroys it), or null when there is no memory.
Pix *prepare(Pix *pix, const Options &options, page_flow::Page &page);

}  // namespace page_prepare

#endif
