// ocrpage_test.cpp - the page tool end to end. Each sample page goes through the
// built tool; the figures of its JSON summary are checked against the renderer's
// ground truth: the lines exactly, the characters within a tenth, 93 in a hundred
// of them found one by one in the dump, the character size against the font's
// pixel size. The block-list dump is read back (its block, subblock, line and
// character entries agree with the summary, and every line of the page has one
// dumped line box round it), and the overlay must be a PNG of the page's size.
// Then the other image formats the tool reads, made here from a sample with
// Leptonica (PNG, PGM, CCITT G4 TIFF, a two-page TIFF), and the errors: each must
// give its exit code and a sentence that names the problem.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ocrpage_run.h"
#include "sample_pages.h"

namespace {

using namespace ocrpage_run;

// The figures one page's summary gives.
struct Summary {
    long blocks, subblocks, lines, characters, blanks, components, char_height, line_height;
    long pool_chars;
    bool all_returned;
};

Summary summary_of(const std::string &json, size_t at) {
    Summary s{};
    s.blocks = json_number(json, "blocks", at);
    s.subblocks = json_number(json, "subblocks", at);
    s.lines = json_number(json, "lines", at);
    s.characters = json_number(json, "characters", at);
    s.blanks = json_number(json, "blanks", at);
    s.components = json_number(json, "components", at);
    s.char_height = json_number(json, "char_height", at);
    s.line_height = json_number(json, "line_height", at);
    const size_t pools = json.find("\"pools\": ", at);
    s.pool_chars = json_number(json, "characters", pools);
    s.all_returned = json.find("\"all_returned\": true", pools) < json.find("}", pools);
    return s;
}

// The entries of a block-list dump: how many of each label, and the line boxes.
struct Dump {
    std::map<std::string, int> count;
    std::vector<sample_pages::Box> lines, chars;
};

Dump read_dump(const std::string &path) {
    Dump d;
    const std::string text = slurp(path);
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        char label[16] = {0};
        sample_pages::Box b;
        if (std::sscanf(row.c_str(), "%15s ori_coord: (%d, %d) (%d, %d)", label, &b.left, &b.top,
                        &b.right, &b.bottom) != 5)
            continue;
        ++d.count[label];
        if (std::string(label) == "Line") d.lines.push_back(b);
        if (std::string(label) == "Char") d.chars.push_back(b);
    }
    return d;
}

// The pixel size of the font most of the page's characters are in.
int body_font_size(const sample_pages::Page &page) {
    std::map<int, int> per_font;
    for (const sample_pages::Line &l : page.lines) per_font[l.font] += int(l.chars.size());
    int best = 0, most = -1;
    for (const auto &[font, n] : per_font)
        if (n > most) {
            most = n;
            best = font;
        }
    return page.fonts[size_t(best)].pixel_size;
}

int ink_characters(const sample_pages::Page &page) {
    int n = 0;
    for (const sample_pages::Line &l : page.lines)
        for (const sample_pages::Char &c : l.chars) n += c.has_ink;
    return n;
}

struct Sample {
    const char *name;
    const char *codeset;
    bool ideographic;  // the subblock of the most characters is ideographic text, which
                       // the kernel's size measure is made for
};

const Sample samples[] = {
    {"card_tc", "big5", true},  {"page_sc", "gb", true},       {"page_ja", "sjis", true},
    {"page_ko", "ksc", true},   {"page_en", "english", false}, {"a4_mixed", "big5", false},
};

void PrintTo(const Sample &s, std::ostream *os) { *os << s.name; }

class SamplePage : public ::testing::TestWithParam<Sample> {};

TEST_P(SamplePage, FiguresDumpAndOverlayAgreeWithTheRenderer) {
    const Sample &s = GetParam();
    const bool generated = std::string(s.name) == sample_pages::generated_name;
    const std::string dir = generated ? sample_pages::generated_dir() : sample_pages::samples_dir();
    const std::string image = dir + "/" + s.name + ".pbm";
    if (generated && !std::ifstream(image)) GTEST_SKIP() << "the A4 page was not rendered";
    sample_pages::Page page;
    std::string why;
    ASSERT_TRUE(sample_pages::load(dir, s.name, page, &why)) << why;

    const std::string dump = scratch(std::string(s.name) + ".dump");
    const std::string overlay = scratch(std::string(s.name) + ".png");
    const Outcome o = run_tool({"--json", "--codeset", s.codeset, "--dump", dump, "--overlay",
                                overlay, image});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::vector<size_t> at = page_starts(o.out);
    ASSERT_EQ(at.size(), 1u) << o.out;
    const Summary sum = summary_of(o.out, at[0]);

    EXPECT_EQ(sum.lines, long(page.lines.size()));
    const int ink = ink_characters(page);
    EXPECT_NEAR(double(sum.characters), double(ink), ink * 0.10) << "characters found vs drawn";
    const int font = body_font_size(page);
    EXPECT_NEAR(double(sum.line_height), double(font), font * 0.15) << "line height vs font size";
    if (s.ideographic) {
        EXPECT_GE(sum.char_height * 100, font * 80L) << "character height vs font size";
        EXPECT_LE(sum.char_height * 100, font * 105L) << "character height vs font size";
    }
    EXPECT_TRUE(sum.all_returned);
    EXPECT_EQ(sum.pool_chars, sum.characters + sum.blanks);

    // the dump reads back as the summary says
    Dump d = read_dump(dump);
    EXPECT_EQ(d.count["Block"], sum.blocks);
    EXPECT_EQ(d.count["Sblk"], sum.subblocks);
    EXPECT_EQ(d.count["Line"], sum.lines);
    EXPECT_EQ(d.count["Char"], sum.characters + sum.blanks);
    // each drawn line lies in exactly one dumped line box
    for (size_t i = 0; i < page.lines.size(); ++i) {
        const sample_pages::Box &ink_box = page.lines[i].ink;
        int holders = 0;
        for (const sample_pages::Box &b : d.lines) holders += b.contains(ink_box);
        EXPECT_EQ(holders, 1) << "line " << i << " of " << s.name;
    }

    // most drawn characters are found one by one: a dumped character box holds
    // the drawn ink and is not much wider (two characters taken as one, or one cut
    // in two, miss)
    int found = 0;
    for (const sample_pages::Line &l : page.lines)
        for (const sample_pages::Char &c : l.chars) {
            if (!c.has_ink) continue;
            for (const sample_pages::Box &b : d.chars)
                if (b.contains(c.ink) && b.width() * 4 <= c.ink.width() * 5 + 8) {
                    ++found;
                    break;
                }
        }
    EXPECT_GE(found * 100, ink * 93) << found << " of " << ink << " characters found one by one";

    PIX *pic = pixRead(overlay.c_str());
    ASSERT_NE(pic, nullptr) << "the overlay is not a readable PNG";
    l_int32 format = IFF_UNKNOWN;
    findFileFormat(overlay.c_str(), &format);
    EXPECT_EQ(format, IFF_PNG);
    EXPECT_EQ(pixGetWidth(pic), page.width);
    EXPECT_EQ(pixGetHeight(pic), page.height);
    pixDestroy(&pic);
    std::remove(dump.c_str());
    std::remove(overlay.c_str());
}

INSTANTIATE_TEST_SUITE_P(Samples, SamplePage, ::testing::ValuesIn(samples),
                         [](const ::testing::TestParamInfo<Sample> &i) { return std::string(i.param.name); });

// ---- image formats -----------------------------------------------------------------

class Formats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setMsgSeverity(L_SEVERITY_NONE);
        card_ = sample_pages::samples_dir() + "/card_tc.pbm";
        PIX *card = pixRead(card_.c_str());
        PIX *en = pixRead((sample_pages::samples_dir() + "/page_en.pbm").c_str());
        ASSERT_TRUE(card && en);
        PIX *gray = pixConvert1To8(nullptr, card, 255, 0);
        pixWrite(file("card.png").c_str(), card, IFF_PNG);
        pixWrite(file("card.pgm").c_str(), gray, IFF_PNM);
        pixWrite(file("gray.png").c_str(), gray, IFF_PNG);
        pixWrite(file("card.tif").c_str(), card, IFF_TIFF_G4);
        pixWriteTiff(file("two.tif").c_str(), card, IFF_TIFF_G4, "w");
        pixWriteTiff(file("two.tif").c_str(), en, IFF_TIFF_G4, "a");
        pixDestroy(&gray);
        pixDestroy(&card);
        pixDestroy(&en);
    }
    static void TearDownTestSuite() {
        for (const char *f : {"card.png", "card.pgm", "gray.png", "card.tif", "two.tif"})
            std::remove(file(f).c_str());
    }
    static std::string file(const std::string &name) { return scratch(name); }
    static Summary first_page(const Outcome &o) {
        const std::vector<size_t> at = page_starts(o.out);
        return at.empty() ? Summary{} : summary_of(o.out, at[0]);
    }
    static std::string card_;
};
std::string Formats::card_;

TEST_F(Formats, EveryFormatGivesTheFiguresOfThePbm) {
    const Outcome pbm = run_tool({"--json", card_});
    ASSERT_EQ(pbm.status, 0) << pbm.err;
    const Summary want = first_page(pbm);
    for (const char *f : {"card.png", "card.pgm", "gray.png", "card.tif"}) {
        const Outcome o = run_tool({"--json", file(f)});
        ASSERT_EQ(o.status, 0) << f << ": " << o.err;
        const Summary got = first_page(o);
        EXPECT_EQ(got.components, want.components) << f;
        EXPECT_EQ(got.lines, want.lines) << f;
        EXPECT_EQ(got.characters, want.characters) << f;
        EXPECT_EQ(got.char_height, want.char_height) << f;
    }
}

TEST_F(Formats, MultiPageTiffReportsEveryPageWithProgress) {
    const std::string overlay = file("pages.png");
    const Outcome o = run_tool({"--json", "--overlay", overlay, file("two.tif")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(json_number(o.out, "page_count"), 2);
    const std::vector<size_t> at = page_starts(o.out);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(summary_of(o.out, at[0]).lines, 8);
    EXPECT_EQ(summary_of(o.out, at[1]).lines, 20);
    EXPECT_NE(o.err.find("page 1 of 2"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("page 2 of 2"), std::string::npos) << o.err;
    for (const char *n : {"pages-1.png", "pages-2.png"}) {
        PIX *p = pixRead(file(n).c_str());
        EXPECT_NE(p, nullptr) << n;
        pixDestroy(&p);
        std::remove(file(n).c_str());
    }

    const Outcome second = run_tool({"--json", "--page", "2", file("two.tif")});
    ASSERT_EQ(second.status, 0) << second.err;
    ASSERT_EQ(page_starts(second.out).size(), 1u);
    EXPECT_EQ(json_number(second.out, "page"), 2);
    EXPECT_EQ(json_number(second.out, "lines"), 20);
    EXPECT_EQ(second.err, "");
}

TEST_F(Formats, TextSummaryNamesTheFigures) {
    const Outcome o = run_tool({card_});
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char *want : {"1050 x 600 pixels", "lines 8,", "character size", "steps (ms): read",
                             "every one came back"})
        EXPECT_NE(o.out.find(want), std::string::npos) << want << " in\n" << o.out;
}

// ---- errors --------------------------------------------------------------------------

TEST(Errors, EachGivesItsExitCodeAndSaysWhy) {
    const std::string text = scratch("notes.txt"), broken = scratch("broken.png");
    std::ofstream(text) << "not an image\n";
    {
        const std::string png = scratch("whole.png");
        PIX *card = pixRead((sample_pages::samples_dir() + "/card_tc.pbm").c_str());
        ASSERT_NE(card, nullptr);
        pixWrite(png.c_str(), card, IFF_PNG);
        pixDestroy(&card);
        std::ofstream(broken, std::ios::binary) << slurp(png).substr(0, 400);
        std::remove(png.c_str());
    }
    const std::string card = sample_pages::samples_dir() + "/card_tc.pbm";
    const std::string nowhere = scratch("no_such_folder") + "/out";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *says;
    } const cases[] = {
        {{scratch("missing.pbm")}, 2, "cannot open"},
        {{text}, 2, "is not an image"},
        {{broken}, 2, "is damaged: it ends before its IEND chunk (truncated)"},
        {{::testing::TempDir()}, 2, "is a folder"},
        {{}, 1, "no image given"},
        {{"--frobnicate", card}, 1, "unknown option --frobnicate"},
        {{"--codeset", "latin", card}, 1, "unknown code set latin"},
        {{"--threshold", "0", card}, 1, "--threshold"},
        {{"--page", "2", card}, 1, "has 1 page, not 2"},
        {{"--overlay", nowhere + ".png", card}, 4, "cannot write the overlay"},
        {{"--dump", nowhere + ".dump", card}, 4, "cannot write the dump"},
    };
    for (const Case &c : cases) {
        const Outcome o = run_tool(c.args);
        std::string line;
        for (const std::string &a : c.args) line += a + " ";
        EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << line << "\n" << o.err;
    }
    std::remove(text.c_str());
    std::remove(broken.c_str());
}

}  // namespace
