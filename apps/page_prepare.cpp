// page_prepare.cpp - binarisation and deskew with Leptonica (see page_prepare.h).
//
// Adaptive binarisation is background normalisation followed by Otsu's threshold
// (pixOtsuThreshOnBackgroundNorm), chosen over Sauvola's local threshold by
// measurement on the photographed test pages (grey, uneven light, blur, noise,
// JPEG): both follow the light, but Sauvola's window hollows out every solid area
// wider than itself (a logo block comes out as its outline and is taken for a
// frame), while the normalised background fills such areas in from around them;
// on a clean page it gives the same bits as the global threshold.
#include "page_prepare.h"

#include <cmath>

#include <leptonica/allheaders.h>

namespace page_prepare {

namespace {

struct Held {
    PIX *pix = nullptr;
    explicit Held(PIX *p = nullptr) : pix(p) {}
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { pixDestroy(&pix); }
    PIX *release() {
        PIX *p = pix;
        pix = nullptr;
        return p;
    }
};

// A gray page (8 bpp, no palette) as one bit.
PIX *binarize(PIX *gray, const Options &options) {
    if (options.binarize == Binarize::global) return pixThresholdToBinary(gray, options.threshold);
    // tiles of 10 x 15 for the background, pixels below 100 taken as ink there,
    // at least 50 background pixels a tile, the background brought to 255; the
    // threshold from a 2 x 2 smoothed Otsu over the whole page
    return pixOtsuThreshOnBackgroundNorm(gray, nullptr, 10, 15, 100, 50, 255, 2, 2, 0.1f, nullptr);
}

}  // namespace

Pix *prepare(Pix *pix, const Options &options, page_flow::Page &page) {
    page.binarization = "binary";
    page.skew_degrees = 0;
    page.deskewed = false;
    page.turned_by = 0;
    const bool binary = pixGetDepth(pix) == 1 && !pixGetColormap(pix);
    Held gray;
    Held bin;
    if (binary) {
        bin.pix = pixClone(pix);
    } else {
        gray.pix = pixConvertTo8(pix, 0);
        if (!gray.pix) return nullptr;
        bin.pix = binarize(gray.pix, options);
        page.binarization = options.binarize == Binarize::global ? "global" : "adaptive";
    }
    if (!bin.pix) return nullptr;
    l_float32 angle = 0, conf = 0;
    if (pixFindSkew(bin.pix, &angle, &conf) != 0 || conf < 3.0f) return bin.release();
    // angle is the turn that straightens the page, clockwise positive: the page
    // itself lies turned the other way
    page.skew_degrees = -double(angle);
    const double size = std::fabs(double(angle));
    if (!options.deskew || size < least_skew || size > most_skew) return bin.release();
    const l_float32 radians = angle * float(M_PI / 180.0);
    PIX *turned = binary ? pixRotate(bin.pix, radians, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0)
                         : pixRotate(gray.pix, radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
    if (!turned) return nullptr;
    if (!binary) {
        Held straight_gray(turned);
        turned = binarize(straight_gray.pix, options);
        if (!turned) return nullptr;
    }
    page.deskewed = true;
    page.turned_by = double(radians);
    pixDestroy(&bin.pix);
    return turned;
}

}  // namespace page_prepare
