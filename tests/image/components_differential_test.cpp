// GetComponentsByConnectedNeighborExt on the rendered sample pages, against
// Leptonica's eight-connected components (boxes, pixel counts and raster order),
// against the extraction done step by step over FindAllNeighbor, and against
// the ground truth: every component lies in one character's ink box, and the
// components of a character make up its box.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bank_pages.h"
#include "pool_fixture.h"
#include "sample_pages.h"

using ocrk_test::BankPage;
using ocrk_test::Comp;

namespace {

// One rendered page to test, given as the directory and base name under which SetUp looks for its
// .pbm file.
struct Source {
    std::string dir, name;
};
void PrintTo(const Source &s, std::ostream *os) { *os << s.name; }

// The generated page is listed whether or not it exists on disk; SetUp skips it when its file
// cannot be opened.
std::vector<Source> sources() {
    std::vector<Source> out;
    for (const std::string &name : sample_pages::committed_names()) out.push_back({sample_pages::samples_dir(), name});
    out.push_back({sample_pages::generated_dir(), sample_pages::generated_name});
    return out;
}

// Leptonica's components of the page, in its order, with their pixel counts.
std::vector<Comp> leptonica_components(const sample_pages::Page &page) {
    PIX *pix = pixCreate(page.width, page.height, 1);
    l_uint32 *data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < page.height; ++y) {
        const uint8_t *row = page.row(y);
        // Bytes are packed four to a word, so byte 5 (pixels 40 to 47) goes into word 1, shifted
        // left by 16. OR is enough because pixCreate clears the image.
        for (int i = 0; i < page.bytes_per_row; ++i)  // words hold their leftmost pixel in the top bit
            data[y * wpl + i / 4] |= l_uint32(row[i]) << (24 - 8 * (i % 4));
    }
    PIXA *pixa = nullptr;
    BOXA *boxa = pixConnComp(pix, &pixa, 8);
    std::vector<Comp> out;
    for (int i = 0; i < boxaGetCount(boxa); ++i) {
        l_int32 x, y, w, h, n = 0;
        boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
        // L_CLONE only adds a reference to the image the array holds, so each clone is destroyed
        // here and the array itself after the loop.
        PIX *c = pixaGetPix(pixa, i, L_CLONE);
        pixCountPixels(c, &n, nullptr);
        pixDestroy(&c);
        // Width and height become inclusive edges: x = 10 with w = 3 gives right = 12.
        out.push_back({x, y, x + w - 1, y + h - 1, uint32_t(n)});
    }
    boxaDestroy(&boxa);
    pixaDestroy(&pixa);
    pixDestroy(&pix);
    return out;
}

class PageComponents : public ocrk_test::PoolFixture, public ::testing::WithParamInterface<Source> {
  protected:
    // A skip or failed assertion returns early and the test body does not run, so the tests can
    // rely on a loaded page, a usable bank and a non-empty list.
    void SetUp() override {
        PoolFixture::SetUp();
        const Source &s = GetParam();
        if (s.dir.empty() || !std::ifstream(s.dir + "/" + s.name + ".pbm"))
            GTEST_SKIP() << s.name << " was not rendered by this build (needs python3 with PIL)";
        std::string err;
        ASSERT_TRUE(sample_pages::load(s.dir, s.name, page, &err)) << err;
        bank = std::make_unique<BankPage>(page.bytes_per_row, page.height, page.bits.data());
        ASSERT_TRUE(bank->ok());
        ours = ocrk_test::extract(bank->image(), nullptr, 0);
        ASSERT_FALSE(ours.empty());
    }
    // The bank goes before the fixture it was created under. After a skip it is still null, and
    // reset() accepts that.
    void TearDown() override {
        bank.reset();
        PoolFixture::TearDown();
    }
    sample_pages::Page page;
    std::unique_ptr<BankPage> bank;
    std::vector<Comp> ours;
};

TEST_P(PageComponents, SameAsLeptonica) {
    const std::vector<Comp> theirs = leptonica_components(page);
    // The frame follows the packed row, not the pixel width: a 13-pixel page stored in 2 bytes has
    // its last column at 15.
    const int frame_right = 8 * page.bytes_per_row - 1;
    for (const Comp &c : theirs)
        ASSERT_TRUE(c.left > 0 && c.top > 0 && c.right < frame_right && c.bottom < page.height - 1)
            << "a component touches the page's outermost pixels, which are never taken";
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "component " << i;
}

TEST_P(PageComponents, SameAsThePlainSearch) {
    EXPECT_EQ(ours, ocrk_test::reference_components(*bank, nullptr, 0));
    // Edges are inclusive: a height of 101 gives rows 50 to 100. A component whose first pixel
    // lies above this half can still be reported whole if it reaches into it.
    const ocr_rect half{0, page.height / 2, 8 * page.bytes_per_row - 1, page.height - 1};
    EXPECT_EQ(ocrk_test::extract(bank->image(), &half, 20), ocrk_test::reference_components(*bank, &half, 20));
}

TEST_P(PageComponents, MakeUpTheCharacterBoxes) {
    std::vector<const sample_pages::Char *> chars;
    for (const auto &line : page.lines)
        for (const auto &ch : line.chars)
            if (ch.has_ink) chars.push_back(&ch);
    // The min and max below give a true union only if a default Box starts inverted, beyond any
    // ink coordinate on every side.
    std::vector<sample_pages::Box> unions(chars.size());
    for (const Comp &c : ours) {
        const sample_pages::Box b{c.left, c.top, c.right, c.bottom};
        // The first box in reading order that contains the component takes it; k ends at
        // chars.size() when none does.
        size_t k = 0;
        while (k < chars.size() && !chars[k]->ink.contains(b)) ++k;
        ASSERT_LT(k, chars.size()) << "a component outside every character box";
        sample_pages::Box &u = unions[k];
        u = {std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
             std::max(u.bottom, b.bottom)};
    }
    // Equal edges also catch a missing part: a lost dot over a letter would leave the union's top
    // too low.
    for (size_t k = 0; k < chars.size(); ++k) {
        EXPECT_EQ(unions[k].left, chars[k]->ink.left) << "U+" << std::hex << chars[k]->code;
        EXPECT_EQ(unions[k].top, chars[k]->ink.top) << "U+" << std::hex << chars[k]->code;
        EXPECT_EQ(unions[k].right, chars[k]->ink.right) << "U+" << std::hex << chars[k]->code;
        EXPECT_EQ(unions[k].bottom, chars[k]->ink.bottom) << "U+" << std::hex << chars[k]->code;
    }
}

// The page name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, PageComponents, ::testing::ValuesIn(sources()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
