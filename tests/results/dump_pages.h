// dump_pages.h - pages and files for the dump and result-file suites: pages
// built from the rendered business card and English strip in BIG5 (the display
// and the index code set both BIG5, so that a candidate's bytes are its BIG5
// code), the files the library writes read back as text streams, and a fixture
// with a fresh folder per test that no file may stay open in.
#ifndef OCRK_TEST_DUMP_PAGES_H
#define OCRK_TEST_DUMP_PAGES_H

#include <gtest/gtest.h>
#include <stdlib.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "ocrkernel/results.h"
#include "pool_fixture.h"
#include "portable_files.h"
#include "sample_pages.h"
#include "tree_fixture.h"

namespace dump_pages {

using ocrk_test::free_page;
using ocrk_test::PoolFixture;

// ---- files ----------------------------------------------------------------------

// A file the library wrote as a text stream.
inline std::string read_file(const std::string &p) { return ocrk_test::read_text(p); }

// Writes a file of exactly these bytes.
inline void write_file(const std::string &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// ---- BIG5 text of the sample pages --------------------------------------------------

// The BIG5 bytes of a Unicode character, empty when it has none.
inline std::string big5_of(uint32_t cp) {
#if defined(_WIN32)
    // code page 950, the system's BIG5; the characters of the pages are all in
    // the basic plane
    if (cp > 0xFFFF) return "";
    const wchar_t in = static_cast<wchar_t>(cp);
    char out[8];
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(950, WC_NO_BEST_FIT_CHARS, &in, 1, out, sizeof out, nullptr, &defaulted);
    return n <= 0 || defaulted ? "" : std::string(out, out + n);
#else
    iconv_t cd = iconv_open("BIG5", "UTF-32LE");
    if (cd == (iconv_t)-1) return "";
    unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                           static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
    char out[8];
    char *ip = reinterpret_cast<char *>(in), *op = out;
    size_t il = 4, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return r == (size_t)-1 ? "" : std::string(out, op);
#endif
}

// The code of one or two BIG5 bytes, the lead byte high.
inline uint16_t code_of(const std::string &big5) {
    return big5.size() == 2 ? uint16_t(uint8_t(big5[0]) << 8 | uint8_t(big5[1])) : uint8_t(big5[0]);
}

// ---- pages --------------------------------------------------------------------------

// The identifiers a line of the test page carries.
struct LineIds {
    uint32_t field_type;  // for the word and the characters' tags
    uint32_t serial;      // low byte of the word; with no_word the word stays 0
    bool no_word;
    int32_t fid, fid4dbs, score;
    bool by_fid;  // attribute 21
};

// A sample box moved by dx, dy.
inline ocr_rect shifted(const sample_pages::Box &b, int dx, int dy) {
    return {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
}

// One line of a sample page as characters: a space is a blank, an ASCII
// character a single-byte candidate widened by its look-alikes, any other
// character its BIG5 index with a neighbour and "?" behind it.
inline line_node *line_from(const sample_pages::Line &src, const LineIds &ids, bool with_ids) {
    line_node *l = line_alloc();
    l->direction = OCRK_DIR_HORIZONTAL;
    char_node **tail = &l->char_list;
    int j = 0;
    for (const sample_pages::Char &sc : src.chars) {
        char_node *c = char_alloc();
        const sample_pages::Box &box = sc.has_ink ? sc.ink : sc.cell;
        c->ori_coord = shifted(box, 0, 0);
        c->coord = shifted(box, 5, 6);
        if (sc.code == 0x20) {
            OCR_RecordSpaceInformation(c);
            c->char_type = OCRK_CHAR_BLANK;
        } else if (sc.code < 0x80) {
            c->cand_code[0] = -int32_t(sc.code);
            c->cand_dist[0] = 50;
            c->cand_count = 1;
            OCR_AppendOCRONresult(c);
        } else {
            const std::string b = big5_of(sc.code);
            EXPECT_EQ(b.size(), 2u) << std::hex << sc.code;
            const int32_t index = BIG5_to_index(code_of(b));
            c->cand_code[0] = index;
            c->cand_code[1] = index + 1;
            c->cand_code[2] = -63;
            c->cand_dist[0] = 120;
            c->cand_dist[1] = 180;
            c->cand_dist[2] = 400;
            c->cand_count = 3;
            c->char_type = OCRK_CHAR_DOUBLE;
        }
        c->eng_idx = static_cast<int8_t>(j % 7 - 3);
        c->confirm_idx = static_cast<int8_t>(j * 13 % 50);
        c->fid_tag = with_ids ? static_cast<int16_t>(OCR_GetTag4VEX5(ids.field_type)) : 0;
        *tail = c;
        tail = &c->next;
        ++j;
    }
    l->fid = ids.fid;
    l->fid4dbs = ids.fid4dbs;
    l->score = ids.score;
    l->fid4vex5 = with_ids && !ids.no_word ? OCR_GetFid4VEX5(ids.field_type) | ids.serial : 0;
    set_attribute(21, l->attr, ids.by_fid ? 1 : 0);
    UpdateLineInformation(l);
    return l;
}

// The character at place n (from 0) of a line.
inline char_node *nth(line_node *l, int n) {
    char_node *c = l->char_list;
    while (n-- > 0) c = c->next;
    return c;
}

// A horizontal subblock holding the lines in order, its geometry brought up to date.
inline subblock_node *subblock_of(std::vector<line_node *> lines) {
    subblock_node *s = subblock_alloc();
    s->direction = OCRK_DIR_HORIZONTAL;
    line_node **tail = &s->line_list;
    for (line_node *l : lines) {
        *tail = l;
        tail = &l->next;
    }
    UpdataSubblockInformation(s);
    return s;
}

// A block holding the subblocks in order, its boxes the unions of theirs.
inline block_node *block_of(std::vector<subblock_node *> subs) {
    block_node *b = block_alloc();
    ocr_rect ori = {32767, 32767, -32767, -32767}, box = ori;
    subblock_node **tail = &b->subblock_list;
    for (subblock_node *s : subs) {
        find_rectangle_boundary(&ori, &s->ori_coord);
        find_rectangle_boundary(&box, &s->coord);
        *tail = s;
        tail = &s->next;
    }
    b->ori_coord = ori;
    b->coord = box;
    return b;
}

// A sample page, read once per program.
inline const sample_pages::Page &sample(const char *name) {
    static std::vector<std::pair<std::string, sample_pages::Page>> pages;
    for (auto &p : pages)
        if (p.first == name) return p.second;
    sample_pages::Page page;
    std::string err;
    EXPECT_TRUE(sample_pages::load(sample_pages::samples_dir(), name, page, &err)) << err;
    pages.emplace_back(name, page);
    return pages.back().second;
}

// The rendered card as two blocks: the name and title in one subblock, the
// company and its address, phone and mail lines in two more. One line carries no
// field word, the others words of several classes with serial numbers; attribute
// 21 is set on some. A second line list hangs from the last subblock, which the
// dump must leave out.
inline block_node *card_page(bool with_ids) {
    const sample_pages::Page &card = sample("card_tc");
    EXPECT_EQ(card.lines.size(), 8u);
    const LineIds ids[8] = {
        {0, 1, false, 1, 11, 40, true},     // name
        {0, 0, true, 0, 0, 12, false},      // romanized name: no word
        {21, 3, false, 3, 13, 77, false},   // title
        {28, 4, false, 4, 14, 95, true},    // company
        {28, 5, false, 4, 14, -5, false},   // company, romanized
        {31, 6, false, 6, 16, 40, true},    // address
        {45, 7, false, 7, 17, 100, false},  // phone
        {22, 255, false, 8, 18, 0, true},   // mail
    };
    std::vector<line_node *> lines;
    for (int i = 0; i < 8; ++i) lines.push_back(line_from(card.lines[i], ids[i], with_ids));
    nth(lines[3], 0)->cand_count = 0;             // no candidates: ten blank cells
    nth(lines[5], 1)->cand_code[2] = 13081;       // an unassigned Hong Kong class: code 0 ends the cells
    nth(lines[6], 2)->fid_tag = int16_t(0x8001);  // a negative tag
    nth(lines[4], 1)->cand_count = 12;            // a count past the slots: ten cells
    subblock_node *last = subblock_of({lines[5], lines[6], lines[7]});
    last->line_list2 = duplicate_line(lines[7]);
    block_node *first = block_of({subblock_of({lines[0], lines[1], lines[2]})});
    first->next = block_of({subblock_of({lines[3], lines[4]}), last});
    return first;
}

// The first two lines of the English page, with identifiers but no field word
// anywhere, after an empty block and beside an empty subblock and an empty line.
inline block_node *plain_page() {
    const sample_pages::Page &en = sample("page_en");
    const LineIds ids = {14, 9, true, 3, 7, 50, true};
    line_node *a = line_from(en.lines[0], ids, false);
    line_node *b = line_from(en.lines[1], {14, 9, true, 5, 0, 60, false}, false);
    for (char_node *c = a->char_list; c; c = c->next) c->fid_tag = 0x0101;
    line_node *empty = line_alloc();
    empty->fid = 9;
    block_node *lead = block_of({});
    lead->next = block_of({subblock_of({a, empty, b}), subblock_of({})});
    return lead;
}


// The BIG5 text of the first lines of the card, as the result file holds it.
inline std::string card_line_text(int i) {
    std::string t;
    for (const sample_pages::Char &c : sample("card_tc").lines[i].chars)
        t += c.code < 0x80 ? std::string(1, char(c.code)) : big5_of(c.code);
    return t;
}

// Every test starts with closed pools and BIG5 on both sides, and gets a fresh
// folder of its own; no file may stay open.
struct Dumps : PoolFixture {
    std::string dir;
    int fds_before = 0;
    void SetUp() override {
        PoolFixture::SetUp();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        dir = ocrk_test::make_temp_dir(::testing::TempDir(), "ocrk_dumps_");
        ASSERT_FALSE(dir.empty());
        fds_before = ocrk_test::open_descriptors();
    }
    void TearDown() override {
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        EXPECT_EQ(ocrk_test::open_descriptors(), fds_before) << "a file was left open";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        PoolFixture::TearDown();
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    std::string dump(const block_node *page, const std::string &name) {
        EXPECT_EQ(DumpBlockListInformationToFile(page, path(name).c_str()), 1);
        return read_file(path(name));
    }
};

}  // namespace dump_pages

#endif
