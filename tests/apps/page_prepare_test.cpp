// page_prepare_test.cpp - pages made ready for the kernel, then through the flow:
// the Traditional Chinese card as it is, in grey under a shadow (adaptive finds
// every line, one global level does not), turned by a few degrees (measured,
// straightened, and the lines' boxes given back in the turned page's
// coordinates), and turned with straightening switched off.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cmath>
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

}  // namespace
