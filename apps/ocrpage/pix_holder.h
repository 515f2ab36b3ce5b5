// pix_holder.h - a Leptonica image owned by one scope: destroyed with it, replaced
// by reset(), or handed on by release().
#ifndef OCRK_APPS_PIX_HOLDER_H
#define OCRK_APPS_PIX_HOLDER_H

#include <leptonica/allheaders.h>

struct PixHolder {
    PIX *pix = nullptr;
    explicit PixHolder(PIX *p = nullptr) : pix(p) {}
    PixHolder(const PixHolder &) = delete;
    PixHolder &operator=(const PixHolder &) = delete;
    ~PixHolder() { pixDestroy(&pix); }
    // Destroys the image held and holds p.
    void reset(PIX *p) {
        pixDestroy(&pix);
        pix = p;
    }
    // The image held, no longer held.
    PIX *release() {
        PIX *p = pix;
        pix = nullptr;
        return p;
    }
};

#endif
