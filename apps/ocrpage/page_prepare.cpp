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
//
// Despeckling is a hit-miss transform: a ring of misses one pixel wide round a
// square of k x k pixels that it does not look at marks every place where the
// square holds what ink there is within the ring; the marks grown to the square
// and kept where there is ink are the specks, those of every k up to the
// largest taken together. The same on the page turned over (ink for paper)
// gives the pin-holes. A clean page is told by its pin-holes, of which it has
// almost none, first looked for in a quarter of its rows. Despeckling runs on
// the final bits (after any turn), so that a speck is one of the bits the
// kernel gets.
#include "page_prepare.h"

#include <algorithm>
#include <cmath>
#include <string>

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

struct SelHolder {
    SEL *sel;
    explicit SelHolder(SEL *s) : sel(s) {}
    SelHolder(const SelHolder &) = delete;
    SelHolder &operator=(const SelHolder &) = delete;
    ~SelHolder() { selDestroy(&sel); }
};

// The hit-miss element of a ring of misses one pixel wide round a square of
// side x side pixels it does not look at, its origin the square's first pixel.
SEL *ring(int side) {
    const int n = side + 2;
    std::string text(size_t(n * n), ' ');
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1) text[size_t(y * n + x)] = 'o';
    text[size_t(n + 1)] = 'C';
    return selCreateFromString(text.c_str(), n, n, "ring");
}

// The set pixels of bin that are isolated specks of from x from to side x side
// pixels (every square between: a speck of one pixel with ink two pixels off
// fits the ring round 1 x 1, not the one round 2 x 2), added to into when it is
// not null. The specks (into when given), or null when there is no memory.
PIX *isolated(PIX *bin, int from, int side, PIX *into) {
    PixHolder all(into ? into : pixCreateTemplate(bin));
    if (!all.pix) return nullptr;
    for (int k = from; k <= side; ++k) {
        const SelHolder r(ring(k)), square(selCreateBrick(k, k, 0, 0, SEL_HIT));
        if (!r.sel || !square.sel) return nullptr;
        PixHolder marks(pixHMT(nullptr, bin, r.sel));
        if (!marks.pix || !pixDilate(marks.pix, marks.pix, square.sel)) return nullptr;
        pixOr(all.pix, all.pix, marks.pix);
    }
    pixAnd(all.pix, all.pix, bin);
    return all.release();
}

// The set pixels of mark set in grey (w x h bytes) to the lightest (light) or
// darkest of their eight neighbours there that mark does not hold.
void mend_grey(PIX *mark, bool light, std::vector<uint8_t> &grey) {
    const int w = pixGetWidth(mark), h = pixGetHeight(mark), wpl = pixGetWpl(mark);
    if (grey.size() != size_t(w) * size_t(h)) return;
    const l_uint32 *data = pixGetData(mark);
    const auto marked = [&](int x, int y) {
        return GET_DATA_BIT(data + size_t(y) * size_t(wpl), x) != 0;
    };
    for (int y = 0; y < h; ++y) {
        const l_uint32 *line = data + size_t(y) * size_t(wpl);
        for (int x = 0; x < w; ++x) {
            if (!GET_DATA_BIT(line, x)) continue;
            int v = light ? 0 : 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || marked(nx, ny)) continue;
                    const int g = grey[size_t(ny) * size_t(w) + size_t(nx)];
                    v = light ? std::max(v, g) : std::min(v, g);
                }
            grey[size_t(y) * size_t(w) + size_t(x)] = uint8_t(v);
        }
    }
}

}  // namespace

bool is_speckled(const SpeckCount &count) {
    return count.specks + count.holes >= least_specks && long(count.specks) * specks_per_ink >= count.ink &&
           long(count.holes) * specks_per_ink >= count.ink;
}

namespace {

// A first look at a page's pin-holes takes the first sample_rows rows of every
// sample_rows x sample_every.
constexpr int sample_rows = 64, sample_every = 4;

// The pin-holes of at most judged_side x judged_side pixels of bin, counted,
// and its ink; false when there is no memory.
bool count_holes(PIX *bin, l_int32 &holes, l_int32 &ink) {
    PixHolder paper(pixInvert(nullptr, bin));
    if (!paper.pix) return false;
    PixHolder found(isolated(paper.pix, 1, judged_side, nullptr));
    return found.pix && pixCountConnComp(found.pix, 8, &holes) == 0 &&
           pixCountPixels(bin, &ink, nullptr) == 0;
}

// Whether a first look at a quarter of a page of many rows (a band of
// sample_rows in every sample_every, stacked with a blank row between them, so
// that no band's edge closes a hole) finds it far from full of pin-holes: with
// fewer than half the pin-holes is_speckled wants for its ink. A page of fewer
// rows is never.
bool few_holes(PIX *bin) {
    const int w = pixGetWidth(bin), h = pixGetHeight(bin), step = sample_rows * sample_every;
    const int bands = h / step;
    if (bands < 2) return false;
    PixHolder sample(pixCreate(w, bands * (sample_rows + 1), 1));
    if (!sample.pix) return false;
    for (int b = 0; b < bands; ++b)
        pixRasterop(sample.pix, 0, b * (sample_rows + 1), w, sample_rows, PIX_SRC, bin, 0, b * step);
    l_int32 holes = 0, ink = 0;
    return count_holes(sample.pix, holes, ink) && long(holes) * specks_per_ink * 2 < long(ink);
}

}  // namespace

bool despeckle(Pix *bin, Despeckle mode, std::vector<uint8_t> &grey, SpeckCount &count) {
    count = SpeckCount{};
    // counted as pieces of at most judged_side, taken out up to speck_side; the
    // pin-holes first, since a clean page has almost none, and then its specks
    // need not be looked for (nor, on a page of many rows where a quarter of
    // them shows far too few, the pin-holes of the rest)
    if (mode == Despeckle::automatic && few_holes(bin)) return true;
    l_int32 ink = 0;
    if (pixCountPixels(bin, &ink, nullptr) != 0) return false;
    count.ink = ink;
    PixHolder paper(pixInvert(nullptr, bin));
    if (!paper.pix) return false;
    PixHolder holes(isolated(paper.pix, 1, judged_side, nullptr)), specks;
    if (!holes.pix || pixCountConnComp(holes.pix, 8, &count.holes) != 0) return false;
    if (mode == Despeckle::automatic && long(count.holes) * specks_per_ink < count.ink) return true;
    specks.pix = isolated(bin, 1, judged_side, nullptr);
    if (!specks.pix || pixCountConnComp(specks.pix, 8, &count.specks) != 0) return false;
    const bool speckled = is_speckled(count);
    if (mode == Despeckle::off || (mode == Despeckle::automatic && !speckled)) return true;
    if (speckled && judged_side < speck_side) {
        specks.pix = isolated(bin, judged_side + 1, speck_side, specks.release());
        holes.pix = isolated(paper.pix, judged_side + 1, speck_side, holes.release());
        if (!specks.pix || !holes.pix) return false;
    }
    count.cleaned = true;
    pixSubtract(bin, bin, specks.pix);
    pixOr(bin, bin, holes.pix);
    mend_grey(specks.pix, true, grey);
    mend_grey(holes.pix, false, grey);
    return true;
}

namespace {

// The page measured for skew and, when options say so, straightened: bin (and
// gray, for a page that was not binary) replaced by the turned page; page.grey
// set for a page that was not binary; page.skew_degrees, deskewed and turned_by
// set. false when there is no memory.
bool straighten(bool binary, const Options &options, PixHolder &gray, PixHolder &bin, page_flow::Page &page) {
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
    // angle is the turn that straightens the page, clockwise positive: the page
    // itself lies turned the other way
    if (conf >= least_confidence) page.skew_degrees = -double(angle);
    const double size = std::fabs(double(angle));
    if (conf < least_confidence || !options.deskew || size < least_skew || size > most_skew) {
        if (!binary) keep_grey(gray.pix, options, page);
        return true;
    }
    const l_float32 radians = angle * float(M_PI / 180.0);
    PIX *turned = binary ? pixRotate(bin.pix, radians, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0)
                         : pixRotate(gray.pix, radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
    if (!turned) return false;
    if (!binary) {
        gray.reset(turned);
        turned = pixThresholdToBinary(gray.pix, level(options));
        if (!turned) return false;
        keep_grey(gray.pix, options, page);
    }
    page.deskewed = true;
    page.turned_by = double(radians);
    bin.reset(turned);
    return true;
}

// The page's specks and pin-holes taken out as options say (despeckle), in bin
// and page.grey, and page.despeckled set. false when there is no memory.
bool despeckle_page(const Options &options, PixHolder &bin, page_flow::Page &page) {
    if (options.despeckle == Despeckle::off) return true;
    SpeckCount count;
    if (!despeckle(bin.pix, options.despeckle, page.grey, count)) return false;
    page.despeckled = count.cleaned;
    return true;
}

}  // namespace

Pix *prepare(Pix *pix, const Options &options, page_flow::Page &page) {
    page.binarization = "binary";
    page.skew_degrees = 0;
    page.deskewed = false;
    page.despeckled = false;
    page.turned_by = 0;
    page.grey.clear();
    const bool binary = pixGetDepth(pix) == 1 && !pixGetColormap(pix);
    PixHolder gray;  // a grey or colour page evened out, before its threshold
    PixHolder bin;
    if (binary) {
        // its own bits when they may be despeckled in place
        bin.pix = options.despeckle == Despeckle::off ? pixClone(pix) : pixCopy(nullptr, pix);
    } else {
        PixHolder plain(pixConvertTo8(pix, 0));
        if (!plain.pix || !(gray.pix = even_out(plain.pix, options))) return nullptr;
        bin.pix = pixThresholdToBinary(gray.pix, level(options));
        page.binarization = options.binarize == Binarize::global ? "global" : "adaptive";
    }
    if (!bin.pix) return nullptr;
    if (!straighten(binary, options, gray, bin, page) || !despeckle_page(options, bin, page)) return nullptr;
    return bin.release();
}

}  // namespace page_prepare
