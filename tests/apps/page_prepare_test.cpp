// page_prepare_test.cpp - pages made ready for the kernel, then through the flow:
// the Traditional Chinese card as it is, in grey under a shadow (adaptive finds
// every line, one global level does not), turned by a few degrees (measured,
// straightened, and the lines' boxes given back in the turned page's
// coordinates), and turned with straightening switched off; despeckling: which
// sample pages are full of specks, a clean page of 11-point text whose every i
// dot and full stop is kept even when despeckling is forced, and the same page
// with specks and pin-holes strewn over it given back bit for bit.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "page_flow.h"
#include "page_prepare.h"
#include "sample_pages.h"

namespace {

using page_prepare::Binarize;

struct Held {
    PIX *pix;
    explicit Held(PIX *p) : pix(p) {}
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { pixDestroy(&pix); }
};

// The card in grey, its paper darkened towards the left to 40 in a hundred of
// white (a shadow), its ink black.
PIX *shaded(PIX *card) {
    PIX *g = pixConvert1To8(nullptr, card, 255, 0);
    const int w = pixGetWidth(g), h = pixGetHeight(g), wpl = pixGetWpl(g);
    l_uint32 *data = pixGetData(g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            l_uint32 *line = data + size_t(y) * size_t(wpl);
            const int v = GET_DATA_BYTE(line, x);
            SET_DATA_BYTE(line, x, v * (40 + 60 * x / w) / 100);
        }
    return g;
}

// A point of the card turned clockwise by degrees about the page's centre.
void turn(double degrees, int w, int h, double &x, double &y) {
    const double a = degrees * M_PI / 180, dx = x - w / 2.0, dy = y - h / 2.0;
    x = w / 2.0 + dx * std::cos(a) - dy * std::sin(a);
    y = h / 2.0 + dx * std::sin(a) + dy * std::cos(a);
}

sample_pages::Box turned_box(const sample_pages::Box &b, double degrees, int w, int h) {
    sample_pages::Box out;
    for (int x : {b.left, b.right})
        for (int y : {b.top, b.bottom}) {
            double tx = x, ty = y;
            turn(degrees, w, h, tx, ty);
            out.left = std::min(out.left, int(std::lround(tx)));
            out.right = std::max(out.right, int(std::lround(tx)));
            out.top = std::min(out.top, int(std::lround(ty)));
            out.bottom = std::max(out.bottom, int(std::lround(ty)));
        }
    return out;
}

double overlap(const sample_pages::Box &a, const page_flow::Box &b) {
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    if (w <= 0 || h <= 0) return 0;
    const double both = double(a.width()) * a.height() +
                        double(b.right - b.left + 1) * (b.bottom - b.top + 1) - w * h;
    return w * h / both;
}

struct Case {
    const char *why;
    bool grey;        // shaded grey, else the binary card
    double degrees;   // the card turned clockwise by this before it is read
    Binarize binarize;
    bool deskew;
    const char *binarization;
    bool deskewed;
    bool all_lines;   // every drawn line found (half the union) in the input's coordinates
};

const Case cases[] = {
    {"binary, as it is", false, 0, Binarize::adaptive, true, "binary", false, true},
    {"shadow, adaptive", true, 0, Binarize::adaptive, true, "adaptive", false, true},
    {"shadow, one level: the shadow becomes ink", true, 0, Binarize::global, true, "global", false, false},
    {"shadow, turned 3 degrees", true, 3, Binarize::adaptive, true, "adaptive", true, true},
    {"binary, turned -4 degrees", false, -4, Binarize::adaptive, true, "binary", true, true},
    {"turned 3 degrees, not straightened: the lines follow the text", false, 3, Binarize::adaptive, false,
     "binary", false, true},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.why; }

class Prepare : public ::testing::TestWithParam<Case> {};

TEST_P(Prepare, SaysWhatItDidAndTheFlowFindsTheLines) {
    const Case &c = GetParam();
    setMsgSeverity(L_SEVERITY_NONE);
    sample_pages::Page truth;
    std::string why;
    ASSERT_TRUE(sample_pages::load(sample_pages::samples_dir(), "card_tc", truth, &why)) << why;
    Held card(pixRead((sample_pages::samples_dir() + "/card_tc.pbm").c_str()));
    ASSERT_NE(card.pix, nullptr);
    Held input(c.grey ? shaded(card.pix) : pixClone(card.pix));
    if (c.degrees != 0) {
        PIX *t = pixRotate(input.pix, float(c.degrees * M_PI / 180),
                           c.grey ? L_ROTATE_AREA_MAP : L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0);
        pixDestroy(&input.pix);
        input.pix = t;
    }
    page_prepare::Options opt;
    opt.binarize = c.binarize;
    opt.deskew = c.deskew;
    page_flow::Page page;
    Held bin(page_prepare::prepare(input.pix, opt, page));
    ASSERT_NE(bin.pix, nullptr);
    EXPECT_EQ(pixGetDepth(bin.pix), 1);
    EXPECT_EQ(page.binarization, c.binarization);
    EXPECT_EQ(page.deskewed, c.deskewed);
    if (c.binarize == Binarize::adaptive) {
        EXPECT_NEAR(page.skew_degrees, c.degrees, 0.3);
    }

    pixSetPadBits(bin.pix, 0);
    page.width = pixGetWidth(bin.pix);
    page.height = pixGetHeight(bin.pix);
    page.bytes_per_row = (page.width + 7) / 8;
    page.bits.resize(size_t(page.bytes_per_row) * size_t(page.height));
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.bytes_per_row; ++x)
            page.bits[size_t(y) * size_t(page.bytes_per_row) + size_t(x)] =
                uint8_t(GET_DATA_BYTE(pixGetData(bin.pix) + size_t(y) * size_t(pixGetWpl(bin.pix)), x));
    page_flow::Result r;
    ASSERT_EQ(page_flow::run(page, page_flow::Options{}, r, why), page_flow::ok) << why;
    int found = 0;
    for (const sample_pages::Line &l : truth.lines) {
        const sample_pages::Box want = turned_box(l.ink, c.degrees, truth.width, truth.height);
        bool hit = false;
        for (const page_flow::LineFigures &f : r.line_figures) hit = hit || overlap(want, f.box) >= 0.5;
        found += hit;
    }
    if (c.all_lines)
        EXPECT_EQ(found, int(truth.lines.size()));
    else
        EXPECT_LT(found, int(truth.lines.size()));
    EXPECT_EQ(r.line_figures.size(), size_t(r.lines));
}

INSTANTIATE_TEST_SUITE_P(Card, Prepare, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::to_string(i.index); });

// ---- despeckling -------------------------------------------------------------------

using page_prepare::Despeckle;

// The image made ready with despeckling as mode; page says what was done.
PIX *prepared(PIX *input, Despeckle mode, page_flow::Page &page) {
    page_prepare::Options opt;
    opt.despeckle = mode;
    return page_prepare::prepare(input, opt, page);
}

int components(PIX *bin) {
    l_int32 n = -1;
    pixCountConnComp(bin, 8, &n);
    return n;
}

bool same_bits(PIX *a, PIX *b) {
    l_int32 same = 0;
    return pixEqual(a, b, &same) == 0 && same == 1;
}

// Whether every pixel of the square of side s at (x, y) is set (ink) or clear.
bool all_of(PIX *pix, int x, int y, int s, bool ink) {
    if (x < 0 || y < 0 || x + s > pixGetWidth(pix) || y + s > pixGetHeight(pix)) return false;
    for (int v = y; v < y + s; ++v)
        for (int u = x; u < x + s; ++u) {
            l_uint32 bit = 0;
            pixGetPixel(pix, u, v, &bit);
            if ((bit != 0) != ink) return false;
        }
    return true;
}

void fill(PIX *pix, int x, int y, int s, bool ink) {
    for (int v = y; v < y + s; ++v)
        for (int u = x; u < x + s; ++u) pixSetPixel(pix, u, v, ink ? 1 : 0);
}

// Which pages are full of specks (the default takes out their specks) and
// which are not: the clean pages and cards, the one with the dakuten of small
// kana and the serif cards with the dots of their small text, and the
// photographed pages, whose threshold leaves tiny pieces of their own.
TEST(Despeckle, OnlyAPageFullOfSpecksIsDespeckledByDefault) {
    setMsgSeverity(L_SEVERITY_NONE);
    struct Page {
        const char *name;
        bool generated;
        bool speckled;
    } const pages[] = {
        {"page_en.pbm", false, false},          {"card_tc.pbm", false, false},
        {"card_ja.pbm", true, false},           {"card_tc_serif.pbm", true, false},
        {"card_ja_photo.jpg", true, false},     {"card_tc_serif_photo.jpg", true, false},
        {"page_vertical_photo.jpg", true, false}, {"scan_specks_photo.jpg", true, false},
        {"scan_specks.pbm", true, true},        {"scan_specks_skew.pbm", true, true},
    };
    for (const Page &c : pages) {
        const std::string dir = c.generated ? sample_pages::generated_dir() : sample_pages::samples_dir();
        Held input(pixRead((dir + "/" + c.name).c_str()));
        if (!input.pix && c.generated) continue;  // the build could not render it
        ASSERT_NE(input.pix, nullptr) << c.name;
        page_flow::Page page, plain;
        Held bin(prepared(input.pix, Despeckle::automatic, page));
        Held off(prepared(input.pix, Despeckle::off, plain));
        ASSERT_TRUE(bin.pix && off.pix) << c.name;
        EXPECT_EQ(page.despeckled, c.speckled) << c.name;
        EXPECT_FALSE(plain.despeckled) << c.name;
        if (c.speckled) {
            // a quarter of the pieces and more were specks
            EXPECT_LT(components(bin.pix), components(off.pix) * 3 / 4) << c.name;
        } else {
            // the bits, and the grey the recogniser reads, as they were
            EXPECT_TRUE(same_bits(bin.pix, off.pix)) << c.name;
            EXPECT_EQ(page.grey, plain.grey) << c.name;
        }
    }
}

// page_en is 300 dpi text of 46 pixels (11 points): despeckling forced on
// takes none of its i dots and full stops, nor anything else of its ink.
TEST(Despeckle, ForcedOnAClean300DpiPageKeepsEveryDotAndFullStop) {
    setMsgSeverity(L_SEVERITY_NONE);
    Held input(pixRead((sample_pages::samples_dir() + "/page_en.pbm").c_str()));
    ASSERT_NE(input.pix, nullptr);
    page_flow::Page page;
    Held bin(prepared(input.pix, Despeckle::on, page));
    ASSERT_NE(bin.pix, nullptr);
    EXPECT_TRUE(page.despeckled);
    // the input itself is left as it was
    l_int32 ink_in = 0, ink_out = 0;
    pixCountPixels(input.pix, &ink_in, nullptr);
    pixCountPixels(bin.pix, &ink_out, nullptr);
    EXPECT_EQ(components(bin.pix), components(input.pix));
    EXPECT_GE(ink_out, ink_in);  // pin-holes filled at most, no ink taken
    Held lost(pixSubtract(nullptr, input.pix, bin.pix));
    l_int32 gone = -1;
    pixCountPixels(lost.pix, &gone, nullptr);
    EXPECT_EQ(gone, 0);
}

// page_en with black specks of 1 to 3 pixels strewn over its paper (two
// pixels at least from any ink) and white pin-holes of 1 and 2 pixels in its
// strokes (ink all round them): by default the page is found full of them and
// given back exactly as it was drawn, its i dots and full stops with it.
TEST(Despeckle, SpecksAndPinHolesStrewnOverAPageAreTakenOutAndNothingElse) {
    setMsgSeverity(L_SEVERITY_NONE);
    Held clean(pixRead((sample_pages::samples_dir() + "/page_en.pbm").c_str()));
    ASSERT_NE(clean.pix, nullptr);
    Held dirty(pixCopy(nullptr, clean.pix));
    const int w = pixGetWidth(clean.pix), h = pixGetHeight(clean.pix);
    std::mt19937 rng(17);
    int specks = 0, holes = 0;
    while (specks < 1500) {
        const int s = 1 + int(rng() % 3), x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
        if (!all_of(dirty.pix, x - 2, y - 2, s + 4, false)) continue;
        fill(dirty.pix, x, y, s, true);
        ++specks;
    }
    for (int tries = 0; holes < 600 && tries < 10000000; ++tries) {
        const int s = 1 + int(rng() % 2), x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
        if (!all_of(dirty.pix, x - 1, y - 1, s + 2, true)) continue;
        fill(dirty.pix, x, y, s, false);
        ++holes;
    }
    ASSERT_EQ(holes, 600) << "the strokes took too few pin-holes";
    ASSERT_GT(components(dirty.pix), components(clean.pix) + 1000);
    page_flow::Page page;
    Held bin(prepared(dirty.pix, Despeckle::automatic, page));
    ASSERT_NE(bin.pix, nullptr);
    EXPECT_TRUE(page.despeckled);
    EXPECT_TRUE(same_bits(bin.pix, clean.pix));
    EXPECT_EQ(components(bin.pix), components(clean.pix));
}

}  // namespace
