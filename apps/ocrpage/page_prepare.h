// page_prepare.h - a decoded page image made ready for the kernel, with
// Leptonica: made one bit (binary images as they are; grey and colour ones by
// adaptive or global binarisation) and straightened when it lies askew; a grey
// or colour page keeps its grey for the recogniser.
#ifndef OCRK_APPS_PAGE_PREPARE_H
#define OCRK_APPS_PAGE_PREPARE_H

#include "page_flow.h"

struct Pix;

namespace page_prepare {

enum class Binarize {
    adaptive,  // the background estimated per tile and evened out, then one level
    global,    // one gray level for the whole page (Options::threshold)
};

struct Options {
    Binarize binarize = Binarize::adaptive;
    int threshold = 128;  // global: a pixel darker than this (0..255, gray value) is ink
    bool deskew = true;   // straighten a page found askew by 0.3 to 7 degrees
};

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
// sampling), its size kept. page.binarization, skew_degrees, deskewed and
// turned_by are set, and page.grey: for a grey or colour page the page before
// its threshold, evened out (adaptive: its levels then stretched so that the
// evened paper is white, and a pixel is ink exactly where its grey is 190 or
// darker) and turned like the bits, one byte a pixel, as wide and high as the
// returned image; empty for a binary page. The other fields of page are left
// alone.
// Returns the new image (the caller destroys it), or null when there is no memory.
Pix *prepare(Pix *pix, const Options &options, page_flow::Page &page);

}  // namespace page_prepare

#endif
