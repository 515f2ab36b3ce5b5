// page_prepare.cpp - binarisation and deskew with Leptonica (see page_prepare.h).
//
// Adaptive binarisation evens out the background (pixBackgroundNorm) and takes
// one level on the evened page. Chosen by measurement on the photographed test
// pages (grey, uneven light, a shadow, blur, noise, JPEG): Sauvola's local
// threshold (window 25) hollows out every solid area wider than its window (a
// logo block comes out as its outline, and the card with it scored 0 of 8
// lines); Otsu's level on the evened page is pulled down by such dark areas and
// loses thin grey text (0 of 10 lines on the photographed logo card, 2 of 6 on
// the vertical card); a fixed level on the evened page found every line of
// every photographed page. On a clean black and white page it gives the bits of
// the global threshold. A page askew is turned while grey, after it is evened
// out (the white brought in at the corners then matches the evened paper).
#include "page_prepare.h"

#include <algorithm>
#include <cmath>

#include <leptonica/allheaders.h>

#include "pix_holder.h"

namespace page_prepare {

namespace {

// The grey the evened paper is brought to.
constexpr int evened_paper = 200;

// A gray page (8 bpp, no palette) made ready for its threshold: adaptive, the
// background estimated on tiles of 10 x 15 (pixels darker than 100 taken for ink
// there, at least 50 of paper a tile, smoothed over 2 x 1 tiles) and evened out
// to evened_paper (200), so that ink is darker than 150; global, the page as it
// is.
PIX *even_out(PIX *gray, const Options &options) {
    if (options.binarize == Binarize::global) return pixClone(gray);
    return pixBackgroundNorm(gray, nullptr, nullptr, 10, 15, 100, 50, evened_paper, 2, 1);
}

int level(const Options &options) { return options.binarize == Binarize::global ? options.threshold : 150; }

// The grey page (8 bpp, before its threshold) into page.grey, width bytes a
// row: the evened page with its levels stretched so that its paper is white,
// as the paper round a line's picture is (line_image.h); the page of one
// global level as it is.
void keep_grey(PIX *grey, const Options &options, page_flow::Page &page) {
    const int paper = options.binarize == Binarize::global ? 255 : evened_paper;
    uint8_t map[256];
    for (int v = 0; v < 256; ++v) map[v] = uint8_t(std::min(255, (v * 255 + paper / 2) / paper));
    const int w = pixGetWidth(grey), h = pixGetHeight(grey), wpl = pixGetWpl(grey);
    const l_uint32 *data = pixGetData(grey);
    page.grey.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const l_uint32 *line = data + size_t(y) * size_t(wpl);
        uint8_t *out = page.grey.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) out[x] = map[GET_DATA_BYTE(line, x)];
    }
}

}  // namespace

Pix *prepare(Pix *pix, const Options &options, page_flow::Page &page) {
    page.binarization = "binary";
    page.skew_degrees = 0;
    page.deskewed = false;
    page.turned_by = 0;
    page.grey.clear();
    const bool binary = pixGetDepth(pix) == 1 && !pixGetColormap(pix);
    PixHolder gray;  // a grey or colour page evened out, before its threshold
    PixHolder bin;
    if (binary) {
        bin.pix = pixClone(pix);
    } else {
        PixHolder plain(pixConvertTo8(pix, 0));
        if (!plain.pix || !(gray.pix = even_out(plain.pix, options))) return nullptr;
        bin.pix = pixThresholdToBinary(gray.pix, level(options));
        page.binarization = options.binarize == Binarize::global ? "global" : "adaptive";
    }
    if (!bin.pix) return nullptr;
    // the rows of the page and, when they leave the search unsure, of the page
    // turned a quarter (the columns of text down it; a turn keeps the angle): the
    // search more sure of itself counts
    l_float32 angle = 0, conf = 0, quarter_angle = 0, quarter_conf = 0;
    if (pixFindSkew(bin.pix, &angle, &conf) != 0) conf = 0;
    if (conf < sure_confidence) {
        PixHolder quarter(pixRotate90(bin.pix, 1));
        if (!quarter.pix || pixFindSkew(quarter.pix, &quarter_angle, &quarter_conf) != 0) quarter_conf = 0;
        if (quarter_conf > conf) {
            angle = quarter_angle;
            conf = quarter_conf;
        }
    }
    if (conf < least_confidence) {
        if (!binary) keep_grey(gray.pix, options, page);
        return bin.release();
    }
    // angle is the turn that straightens the page, clockwise positive: the page
    // itself lies turned the other way
    page.skew_degrees = -double(angle);
    const double size = std::fabs(double(angle));
    if (!options.deskew || size < least_skew || size > most_skew) {
        if (!binary) keep_grey(gray.pix, options, page);
        return bin.release();
    }
    const l_float32 radians = angle * float(M_PI / 180.0);
    PIX *turned = binary ? pixRotate(bin.pix, radians, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0)
                         : pixRotate(gray.pix, radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
    if (!turned) return nullptr;
    if (!binary) {
        PixHolder straight_gray(turned);
        turned = pixThresholdToBinary(straight_gray.pix, level(options));
        if (!turned) return nullptr;
        keep_grey(straight_gray.pix, options, page);
    }
    page.deskewed = true;
    page.turned_by = double(radians);
    pixDestroy(&bin.pix);
    return turned;
}

}  // namespace page_prepare
