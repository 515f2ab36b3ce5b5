// fields_test.cpp - the field rules of the card reader (apps/page_flow/fields.h)
// with the word lists of data/wordlists and the code tables of data/codetables:
// the lines of the sample cards (their size classes from the kernel's
// RecordRelativeSizeOfField, their fields against the cards' .fields files) and
// of made-up cards of every language with their kinds and fields; corrections of
// real recognition slips and values that must stay as they are, in each code
// set; which of the kernel's conversions give a code set's bytes; the kinds table
// against the kernel's field identifiers; the word-list files; the vCard of a
// card byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "code_map.h"
#include "fields.h"
#include "ocrkernel/ocrkernel.h"
#include "sample_pages.h"
#include "temp_files.h"

namespace {

using page_fields::Fields;
using page_fields::Kind;
using page_fields::Line;

std::string wordlist_dir() { return sample_pages::source_dir() + "/data/wordlists"; }
std::string codetable_dir() { return sample_pages::source_dir() + "/data/codetables/"; }

const char *name_of(Kind k) { return page_fields::info(k).name; }

// The UTF-8 text as one string per code point.
std::vector<std::string> split_chars(const std::string &s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string joined(const std::vector<std::string> &chars) {
    std::string t;
    for (const std::string &c : chars) t += c;
    return t;
}

// Every test starts with the committed code tables and the lists, and shows that
// the code parameters it set before the rules are the ones after them.
struct FieldRules : ::testing::Test {
    page_fields::WordLists lists;

    void SetUp() override {
        ASSERT_EQ(set_code_converte_path(codetable_dir().c_str()), 1);
        std::string error;
        ASSERT_TRUE(lists.load(wordlist_dir(), error)) << error;
    }
    void TearDown() override { SetCodeParameter(CODE_BIG5, CODE_BIG5); }

    void read(std::vector<Line> &lines, int codeset, Fields &fields) {
        SetCodeParameter(CODE_GB, CODE_SJIS);
        page_fields::read_fields(lines, codeset, lists, fields);
        uint8_t display = 0, index = 0;
        GetCodeParameter(&display, &index);
        EXPECT_EQ(display, CODE_GB) << "the display code set was not put back";
        EXPECT_EQ(index, CODE_SJIS) << "the index code set was not put back";
    }

    // One line on its own, 28-pixel characters.
    Line read_one(const std::string &text, int codeset, Fields &fields) {
        std::vector<Line> lines(1);
        lines[0].chars = split_chars(text);
        lines[0].box = ocr_rect{60, 100, 60 + 28 * int(lines[0].chars.size()), 127};
        lines[0].char_size = 28;
        lines[0].size_class = 3;
        read(lines, codeset, fields);
        return lines[0];
    }
};

// ---- cards: lines with their character boxes, size classes from the kernel -----

struct CardLine {
    std::string text;
    char direction = 'h';
    ocr_rect box{};
    std::vector<ocr_rect> char_boxes;  // the characters with ink
};

ocr_rect read_rect(std::istringstream &in) {
    ocr_rect r{};
    std::string v[4];
    in >> v[0] >> v[1] >> v[2] >> v[3];
    if (v[0] == "-") return ocr_rect{0, 0, -1, -1};
    r.left = std::stoi(v[0]);
    r.top = std::stoi(v[1]);
    r.right = std::stoi(v[2]);
    r.bottom = std::stoi(v[3]);
    return r;
}

// The lines of a sample card's ground truth, in either of the two forms the
// renderers write ("line FONT BASELINE CELL INK N | TEXT" with its characters'
// ink and cell boxes, or "line DIRECTION BOX N | TEXT" with their ink boxes), and
// its code set when the truth names it.
std::vector<CardLine> read_card(const std::string &path, int *codeset = nullptr) {
    std::ifstream in(path);
    std::vector<CardLine> lines;
    std::string row;
    while (std::getline(in, row)) {
        if (row.empty() || row[0] == '#') continue;
        std::istringstream ls(row);
        std::string key;
        ls >> key;
        if (key == "truth" && codeset) {
            std::string name, image, w, h, dpi, set;
            ls >> name >> image >> w >> h >> dpi >> set;
            const std::map<std::string, int> sets = {{"big5", CODE_BIG5}, {"gb", CODE_GB},
                                                     {"sjis", CODE_SJIS}, {"ksc", CODE_KSC},
                                                     {"english", CODE_ENGLISH}};
            *codeset = sets.count(set) ? sets.at(set) : -1;
        } else if (key == "line") {
            const size_t bar = row.find(" | ");
            CardLine l;
            l.text = bar == std::string::npos ? "" : row.substr(bar + 3);
            std::string first;
            ls >> first;
            if (first == "h" || first == "v") {
                l.direction = first[0];
                l.box = read_rect(ls);
            } else {
                std::string baseline;
                ls >> baseline;
                read_rect(ls);  // the cells
                l.box = read_rect(ls);
            }
            lines.push_back(l);
        } else if (key == "c" && !lines.empty()) {
            std::string code;
            ls >> code;
            const ocr_rect ink = read_rect(ls);
            if (ink.right >= ink.left) lines.back().char_boxes.push_back(ink);
        }
    }
    return lines;
}

int extent(const ocr_rect &r, char direction) {
    return direction == 'v' ? r.right - r.left + 1 : r.bottom - r.top + 1;
}

// The lines as the reader gives them to the rules: the characters' boxes in line
// records of one subblock, every line taken as a body line (fid 3) while the
// kernel's RecordRelativeSizeOfField gives the size classes.
std::vector<Line> to_lines(const std::vector<CardLine> &card) {
    std::vector<line_node> line_records(card.size());
    std::vector<std::vector<char_node>> char_records(card.size());
    subblock_node sub{};
    block_node block{};
    block.subblock_list = &sub;
    for (size_t i = 0; i < card.size(); ++i) {
        line_node &l = line_records[i];
        l.coord = l.ori_coord = card[i].box;
        l.direction = card[i].direction;
        l.char_size = extent(card[i].box, card[i].direction);
        l.fid = 3;
        char_records[i].resize(card[i].char_boxes.size());
        for (size_t k = 0; k < card[i].char_boxes.size(); ++k) {
            char_node &c = char_records[i][k];
            c.coord = c.ori_coord = card[i].char_boxes[k];
            c.width = c.coord.right - c.coord.left + 1;
            c.height = c.coord.bottom - c.coord.top + 1;
            if (k + 1 < card[i].char_boxes.size()) c.next = &char_records[i][k + 1];
        }
        l.char_list = char_records[i].empty() ? nullptr : &char_records[i][0];
        if (i + 1 < card.size()) l.next = &line_records[i + 1];
    }
    sub.line_list = card.empty() ? nullptr : &line_records[0];
    RecordRelativeSizeOfField(&block);
    std::vector<Line> lines(card.size());
    for (size_t i = 0; i < card.size(); ++i) {
        lines[i].chars = split_chars(card[i].text);
        lines[i].box = card[i].box;
        lines[i].direction = card[i].direction;
        lines[i].char_size = line_records[i].char_size;
        lines[i].size_class = line_records[i].rel_size;
    }
    return lines;
}

// A made-up card: each line's characters size pixels square, side by side.
struct MadeLine {
    const char *text;
    int size;
    Kind kind;
};

std::vector<CardLine> lay_out(const std::vector<MadeLine> &made) {
    std::vector<CardLine> card;
    int top = 40;
    for (const MadeLine &m : made) {
        CardLine l;
        l.text = m.text;
        const size_t n = split_chars(m.text).size();
        l.box = ocr_rect{60, top, 60 + int(n) * m.size - 1, top + m.size - 1};
        for (size_t k = 0; k < n; ++k)
            if (split_chars(m.text)[k] != " ")
                l.char_boxes.push_back(
                    ocr_rect{60 + int(k) * m.size, top, 60 + int(k + 1) * m.size - 3, top + m.size - 1});
        card.push_back(l);
        top += m.size + m.size / 2;
    }
    return card;
}

// ---- the .fields files: one flat JSON object of strings and lists of strings ------

struct Json {
    std::map<std::string, std::vector<std::string>> values;  // a string as a list of one
};

bool parse_string(const std::string &s, size_t &i, std::string &out) {
    if (s[i] != '"') return false;
    out.clear();
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i];
        } else {
            out += s[i];
        }
    }
    return i++ < s.size();
}

void skip_space(const std::string &s, size_t &i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t' || s[i] == ',' ||
                            s[i] == ':'))
        ++i;
}

Json read_fields_file(const std::string &path) {
    std::ifstream in(path);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json j;
    size_t i = s.find('{');
    if (i == std::string::npos) return j;
    ++i;
    for (;;) {
        skip_space(s, i);
        if (i >= s.size() || s[i] == '}') break;
        std::string key, value;
        if (!parse_string(s, i, key)) break;
        skip_space(s, i);
        if (s[i] == '[') {
            ++i;
            for (;;) {
                skip_space(s, i);
                if (s[i] == ']') {
                    ++i;
                    break;
                }
                if (!parse_string(s, i, value)) return j;
                j.values[key].push_back(value);
            }
            j.values[key];  // an empty list is there too
        } else if (parse_string(s, i, value)) {
            j.values[key] = {value};
        }
    }
    return j;
}

std::map<std::string, std::vector<std::string>> as_map(const Fields &f) {
    std::map<std::string, std::vector<std::string>> m;
    auto one = [&](const char *k, const std::string &v) {
        if (!v.empty()) m[k] = {v};
    };
    auto many = [&](const char *k, const std::vector<std::string> &v) {
        if (!v.empty()) m[k] = v;
    };
    one("name", f.name);
    one("title", f.title);
    one("company", f.company);
    one("address", f.address);
    many("phone", f.phone);
    many("mobile", f.mobile);
    many("fax", f.fax);
    many("email", f.email);
    many("url", f.url);
    return m;
}

std::string show(const std::map<std::string, std::vector<std::string>> &m) {
    std::string out;
    for (const auto &[k, v] : m) {
        out += k + ":";
        for (const std::string &s : v) out += " [" + s + "]";
        out += "\n";
    }
    return out;
}

// ---- the sample cards ------------------------------------------------------------------

TEST_F(FieldRules, SampleCardsGiveTheirLinesKindsAndTheirFieldsFiles) {
    struct Case {
        const char *card;
        int codeset;
        std::vector<Kind> kinds;  // of the lines in reading order
    } const cases[] = {
        {"card_tc", CODE_BIG5,
         {Kind::name, Kind::name, Kind::title, Kind::company, Kind::company, Kind::address, Kind::phone,
          Kind::email}},
        {"card_logo", CODE_BIG5,
         {Kind::name, Kind::name, Kind::title, Kind::address, Kind::phone, Kind::mobile, Kind::company,
          Kind::email, Kind::url, Kind::other}},
        {"card_ja_v", CODE_SJIS,
         {Kind::company, Kind::title, Kind::name, Kind::address, Kind::phone, Kind::mobile}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.card);
        const std::string at = sample_pages::samples_dir() + "/" + c.card;
        std::vector<Line> lines = to_lines(read_card(at + ".txt"));
        ASSERT_EQ(lines.size(), c.kinds.size());
        std::vector<std::string> before;
        for (const Line &l : lines) before.push_back(joined(l.chars));
        Fields fields;
        read(lines, c.codeset, fields);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(name_of(lines[i].kind), std::string(name_of(c.kinds[i]))) << before[i];
            EXPECT_EQ(joined(lines[i].chars), before[i]) << "a right line was changed";
            ASSERT_EQ(lines[i].char_kinds.size(), lines[i].chars.size());
        }
        EXPECT_EQ(show(as_map(fields)), show(read_fields_file(at + ".fields").values));
    }
}

// The further sample cards of every language that the build renders (clean and
// photographed, their truth lines as a reader without slips would give them):
// their .fields files.
TEST_F(FieldRules, RenderedSampleCardsGiveTheirFieldsFiles) {
    const std::string dir = sample_pages::generated_dir();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("card_", 0) == 0 && e.path().extension() == ".fields")
            names.push_back(e.path().stem().string());
    }
    if (names.empty()) GTEST_SKIP() << "the build rendered no sample cards into " << dir;
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        int codeset = -1;
        std::vector<Line> lines = to_lines(read_card(dir + "/" + name + ".txt", &codeset));
        ASSERT_FALSE(lines.empty());
        ASSERT_GE(codeset, 0);
        Fields fields;
        read(lines, codeset, fields);
        EXPECT_EQ(show(as_map(fields)), show(read_fields_file(dir + "/" + name + ".fields").values));
    }
}

TEST_F(FieldRules, LabelCharactersTakeTheKindOfTheFieldTheyName) {
    std::vector<Line> lines = to_lines(read_card(sample_pages::samples_dir() + "/card_tc.txt"));
    Fields fields;
    read(lines, CODE_BIG5, fields);
    const Line &numbers = lines[6];  // 電話 (02) 2736-5108  傳真 (02) 2736-5109
    ASSERT_EQ(numbers.char_kinds.size(), 36u);
    const std::string kinds_of = [&] {
        std::string s;
        for (Kind k : numbers.char_kinds) s += k == Kind::phone ? 'p' : k == Kind::fax ? 'f' : '?';
        return s;
    }();
    EXPECT_EQ(kinds_of, std::string(19, 'p') + std::string(17, 'f'));
    EXPECT_EQ(numbers.kind, Kind::phone) << "a line of two fields has the kind of its first";
}

// ---- made-up cards of the other languages ----------------------------------------------

TEST_F(FieldRules, MadeUpCardsOfEveryLanguage) {
    struct Case {
        const char *why;
        int codeset;
        std::vector<MadeLine> lines;
        std::map<std::string, std::vector<std::string>> fields;
    } const cases[] = {
        {"Simplified Chinese",
         CODE_GB,
         {{"李明远", 70, Kind::name},
          {"Li Mingyuan", 30, Kind::name},
          {"高级产品经理", 30, Kind::title},
          {"北京星河科技有限公司", 34, Kind::company},
          {"北京市海淀区中关村大街 27 号 8 层", 26, Kind::address},
          {"电话：010-6251 3388  传真：010-6251 3389", 26, Kind::phone},
          {"手机 138 1234 5678", 26, Kind::mobile},
          {"邮箱：mingyuan.li@xinghe.example", 26, Kind::email},
          {"网址：www.xinghe.example", 26, Kind::url}},
         {{"name", {"李明远"}},
          {"title", {"高级产品经理"}},
          {"company", {"北京星河科技有限公司"}},
          {"address", {"北京市海淀区中关村大街 27 号 8 层"}},
          {"phone", {"010-6251 3388"}},
          {"fax", {"010-6251 3389"}},
          {"mobile", {"138 1234 5678"}},
          {"email", {"mingyuan.li@xinghe.example"}},
          {"url", {"www.xinghe.example"}}}},
        {"Japanese, across, full-width labels",
         CODE_SJIS,
         {{"株式会社みなと設計", 34, Kind::company},
          {"設計部　マネージャー", 26, Kind::title},
          {"佐藤　花子", 72, Kind::name},
          {"Hanako Sato", 28, Kind::name},
          {"〒105-0023 東京都港区芝浦1-2-3 8F", 24, Kind::address},
          {"ＴＥＬ：03-5432-1098　ＦＡＸ：03-5432-1099", 24, Kind::phone},
          {"携帯：090-1234-5678", 24, Kind::mobile},
          {"E-mail：hanako.sato@minato.example", 24, Kind::email}},
         {{"name", {"佐藤　花子"}},
          {"title", {"設計部　マネージャー"}},
          {"company", {"株式会社みなと設計"}},
          {"address", {"105-0023 東京都港区芝浦1-2-3 8F"}},  // 〒 is the label
          {"phone", {"03-5432-1098"}},
          {"fax", {"03-5432-1099"}},
          {"mobile", {"090-1234-5678"}},
          {"email", {"hanako.sato@minato.example"}}}},
        {"Korean",
         CODE_KSC,
         {{"김민준", 70, Kind::name},
          {"Minjun Kim", 30, Kind::name},
          {"마케팅팀 과장", 28, Kind::title},
          {"(주)한빛소프트", 34, Kind::company},
          {"서울특별시 강남구 테헤란로 152, 12층", 24, Kind::address},
          {"전화 02-555-1234  팩스 02-555-1235", 24, Kind::phone},
          {"휴대폰 010-9876-5432", 24, Kind::mobile},
          {"이메일 minjun.kim@hanbit.example", 24, Kind::email},
          {"홈페이지 www.hanbit.example", 24, Kind::url}},
         {{"name", {"김민준"}},
          {"title", {"마케팅팀 과장"}},
          {"company", {"(주)한빛소프트"}},
          {"address", {"서울특별시 강남구 테헤란로 152, 12층"}},
          {"phone", {"02-555-1234"}},
          {"fax", {"02-555-1235"}},
          {"mobile", {"010-9876-5432"}},
          {"email", {"minjun.kim@hanbit.example"}},
          {"url", {"www.hanbit.example"}}}},
        {"English, labels only before numbers",
         CODE_ENGLISH,
         {{"Sarah J. Miller", 60, Kind::name},
          {"Senior Land Surveyor", 28, Kind::title},  // no title word: the line under the name
          {"Northwind Traders Inc.", 32, Kind::company},
          {"1200 Harbor Street, Suite 400, Seattle, WA 98101", 24, Kind::address},
          {"Tel +1 206 555 0142  Fax +1 206 555 0143", 24, Kind::phone},
          {"Mobile +1 206 555 0199", 24, Kind::mobile},
          {"sarah.miller@northwind.example", 24, Kind::email},
          {"www.northwind.example", 24, Kind::url}},
         {{"name", {"Sarah J. Miller"}},
          {"title", {"Senior Land Surveyor"}},
          {"company", {"Northwind Traders Inc."}},
          {"address", {"1200 Harbor Street, Suite 400, Seattle, WA 98101"}},
          {"phone", {"+1 206 555 0142"}},
          {"fax", {"+1 206 555 0143"}},
          {"mobile", {"+1 206 555 0199"}},
          {"email", {"sarah.miller@northwind.example"}},
          {"url", {"www.northwind.example"}}}},
        {"Traditional Chinese, numbers without labels",
         CODE_BIG5,
         {{"陳怡君", 66, Kind::name},
          {"業務經理", 30, Kind::title},
          {"禾森國際股份有限公司", 32, Kind::company},
          {"新北市板橋區文化路一段 100 號 7 樓之 2", 24, Kind::address},
          {"(02) 2960-1234 / 0921-555-888", 24, Kind::phone},
          {"TEL/FAX 02-2960-5678", 24, Kind::phone},
          {"yijun.chen@hesen.example", 24, Kind::email}},
         {{"name", {"陳怡君"}},
          {"title", {"業務經理"}},
          {"company", {"禾森國際股份有限公司"}},
          {"address", {"新北市板橋區文化路一段 100 號 7 樓之 2"}},
          {"phone", {"(02) 2960-1234", "02-2960-5678"}},
          {"mobile", {"0921-555-888"}},
          {"fax", {"02-2960-5678"}},
          {"email", {"yijun.chen@hesen.example"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<Line> lines = to_lines(lay_out(c.lines));
        Fields fields;
        read(lines, c.codeset, fields);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(name_of(lines[i].kind), std::string(name_of(c.lines[i].kind))) << c.lines[i].text;
        EXPECT_EQ(show(as_map(fields)), show(c.fields));
    }
}

// ---- corrections --------------------------------------------------------------------------

TEST_F(FieldRules, SlipsAreCorrectedAndRightValuesStay) {
    struct Case {
        int codeset;
        const char *read;   // as recognised
        const char *fixed;  // after the rules
        Kind kind;
    } const cases[] = {
        // label words through match_wordlist
        {CODE_BIG5, "電諾 (02) 2736-5108", "電話 (02) 2736-5108", Kind::phone},
        {CODE_BIG5, "傳具 (02) 2736-5109", "傳真 (02) 2736-5109", Kind::fax},
        {CODE_BIG5, "TEI 02-2736-5108", "TEL 02-2736-5108", Kind::phone},
        {CODE_BIG5, "E-maiI: chinghan.chou@yaochuan.example", "E-mail: chinghan.chou@yaochuan.example",
         Kind::email},
        {CODE_GB, "电诂 010-6251 3388", "电话 010-6251 3388", Kind::phone},
        {CODE_SJIS, "電詰 03-5432-1098", "電話 03-5432-1098", Kind::phone},
        {CODE_KSC, "전회 02-555-1234", "전화 02-555-1234", Kind::phone},
        {CODE_ENGLISH, "EmaiI: sarah@northwind.example", "Email: sarah@northwind.example", Kind::email},
        // numbers, postcodes, mail and web addresses through match_FLE
        {CODE_BIG5, "電話 (O2) 2736-51O8", "電話 (02) 2736-5108", Kind::phone},
        {CODE_BIG5, "手機 O9l2-345-678", "手機 0912-345-678", Kind::mobile},
        {CODE_GB, "手机 l38 1234 S678", "手机 138 1234 5678", Kind::mobile},
        {CODE_ENGLISH, "FAX +1 206 555 O14B", "FAX +1 206 555 0148", Kind::fax},
        {CODE_SJIS, "ＴＥＬ：０３－５４３２－１Ｏ９８", "ＴＥＬ：０３－５４３２－１０９８", Kind::phone},
        {CODE_SJIS, "〒1O5-0023 東京都港区芝浦1-2-3", "〒105-0023 東京都港区芝浦1-2-3", Kind::address},
        {CODE_BIG5, "yating.lin@guangyan.examp1e", "yating.lin@guangyan.example", Kind::email},
        {CODE_BIG5, "www.guangyan.exampIe", "www.guangyan.example", Kind::url},
        // what Tesseract made of the sample cards: closing brackets read as digits,
        // braces, look-alikes with blanks between all characters, kana and round
        // letters among CJK numerals, labels cut by blanks, a label whose nearest
        // listed word is another kind's (網址) before the address label
        {CODE_BIG5, "電話 (040 2251-7730", "電話 (04) 2251-7730", Kind::phone},
        {CODE_GB, "电话 : {0101 6255-3187", "电话 : (010) 6255-3187", Kind::phone},
        {CODE_SJIS, "TEL    O   4    5-   2    2    3    -8    8   0    1",
         "TEL    0   4    5-   2    2    3    -8    8   0    1", Kind::phone},
        {CODE_SJIS, "電 話〇三・五ハーニ・四四七 O 〇", "電 話〇三・五八一二・四四七 〇 〇", Kind::phone},
        {CODE_SJIS, "携帯 O  九〇 0  ・三ミー八・二 〇五六", "携帯 〇  九〇 〇  ・三三一八・二 〇五六", Kind::mobile},
        {CODE_BIG5, "傘址   : 新北市板橋區文化路二段 215 號 9 樓", "地址   : 新北市板橋區文化路二段 215 號 9 樓",
         Kind::address},
        {CODE_ENGLISH, "M obi le     07700   900318", "M obi le     07700   900318", Kind::mobile},
        {CODE_GB, "下 FAX  0571-8812-6631", "下 FAX  0571-8812-6631", Kind::fax},
        {CODE_KSC, "팩스 051-  7 45- 229]", "팩스 051-  7 45- 2291", Kind::fax},
        {CODE_GB, "E-mail xiaolan,lin@qingmu,example", "E-mail xiaolan.lin@qingmu.example", Kind::email},
        // right values that look like slips
        {CODE_BIG5, "電話 (02) 2736-5108", "電話 (02) 2736-5108", Kind::phone},
        {CODE_BIG5, "0912-345-678", "0912-345-678", Kind::mobile},
        {CODE_BIG5, "電腦股份有限公司", "電腦股份有限公司", Kind::company},
        {CODE_BIG5, "地球科技股份有限公司", "地球科技股份有限公司", Kind::company},
        {CODE_BIG5, "手機殼專賣店", "手機殼專賣店", Kind::other},
        {CODE_ENGLISH, "Fox Design Studio Ltd.", "Fox Design Studio Ltd.", Kind::company},
        {CODE_ENGLISH, "Office Manager", "Office Manager", Kind::title},
        {CODE_ENGLISH, "Suite 5B, 12 Main Street", "Suite 5B, 12 Main Street", Kind::address},
        {CODE_ENGLISH, "b2b.sales@trade1.example", "b2b.sales@trade1.example", Kind::email},
        {CODE_ENGLISH, "Iris.Ivanova@Example.com", "Iris.Ivanova@Example.com", Kind::email},
        {CODE_ENGLISH, "www.web2go.example", "www.web2go.example", Kind::url},
        {CODE_ENGLISH, "Tel 02-2736-5108 ext. 12", "Tel 02-2736-5108 ext. 12", Kind::phone},
        {CODE_GB, "010-6251 3388", "010-6251 3388", Kind::phone},    // Beijing
        {CODE_KSC, "010-9876-5432", "010-9876-5432", Kind::mobile},  // a Korean mobile
        {CODE_GB, "电话：(010) 6255-3187", "电话：(010) 6255-3187", Kind::phone},
        {CODE_GB, "电话：(0571) 8812 6630", "电话：(0571) 8812 6630", Kind::phone},
        {CODE_ENGLISH, "11340010.]4118@10416410540.620101016", "11340010.]4118@10416410540.620101016", Kind::other},
    };
    for (const Case &c : cases) {
        Fields fields;
        const Line line = read_one(c.read, c.codeset, fields);
        EXPECT_EQ(joined(line.chars), c.fixed) << c.read;
        EXPECT_EQ(name_of(line.kind), std::string(name_of(c.kind))) << c.read;
        EXPECT_EQ(line.chars.size(), split_chars(c.read).size()) << c.read;
    }
}

// Addresses against the place names of data/wordlists/places_*.txt: a stretch
// one character off a name (two in one of six or more, a name after the place
// it lies in) is corrected where no other name comes as near; a right address,
// a road named like a place and a stretch two names come as near to stay.
TEST_F(FieldRules, AddressesTakeThePlaceNamesTheyMisread) {
    struct Case {
        int codeset;
        const char *read;   // an address line as recognised
        const char *fixed;  // after the rules
    } const cases[] = {
        // misread: a district's unit, a city's first character and a district's
        // middle one, a prefecture's unit and a city's first character, Hangul
        {CODE_BIG5, "台中市西屯守市政路 402 號 12 樓", "台中市西屯區市政路 402 號 12 樓"},
        {CODE_GB, "核州市西浙区文三路 508 号 7 楼", "杭州市西湖区文三路 508 号 7 楼"},
        {CODE_SJIS, "〒220-0012 神奈川黒楠浜市西区みなとみらい三丁目6番1号",
         "〒220-0012 神奈川県横浜市西区みなとみらい三丁目6番1号"},
        {CODE_SJIS, "東京都港区芝浦1-2-3", "東京都港区芝浦1-2-3"},
        {CODE_KSC, "서울특별시 마포구 월드겁북로 12길 34", "서울특별시 마포구 월드겁북로 12길 34"},
        {CODE_KSC, "부산광역시 해운데구 센텀중앙로 78", "부산광역시 해운대구 센텀중앙로 78"},
        {CODE_BIG5, "高雄市前鎮之成功二路 88 號", "高雄市前鎮區成功二路 88 號"},
        // a stray character before the city at the start (a speck read as one)
        {CODE_BIG5, "人台中市西屯區市政路 402 號", " 台中市西屯區市政路 402 號"},
        // right: as they are, a road named like a place (成功二路, not 成功鎮),
        // a district's name before a road's unit (大安路), a new district
        {CODE_BIG5, "台北市大安區大安路一段 20 號", "台北市大安區大安路一段 20 號"},
        {CODE_BIG5, "台東縣成功二路 5 號", "台東縣成功二路 5 號"},
        {CODE_GB, "天津市河西新区友谊路 8 号", "天津市河西新区友谊路 8 号"},
        {CODE_GB, "北京市海淀区中关村南大街 27 号", "北京市海淀区中关村南大街 27 号"},
        // ambiguous: 新六市 is as near to 新北市 as to 新竹市
        {CODE_BIG5, "新六市中正路 100 號", "新六市中正路 100 號"},
    };
    for (const Case &c : cases) {
        Fields fields;
        const Line line = read_one(c.read, c.codeset, fields);
        EXPECT_EQ(joined(line.chars), c.fixed) << c.read;
        EXPECT_EQ(name_of(line.kind), std::string("address")) << c.read;
        std::string value = c.fixed;
        if (value[0] == ' ') value.erase(0, 1);
        EXPECT_EQ(fields.address, value.rfind("〒", 0) == 0 ? value.substr(3) : value) << c.read;
    }
}

TEST_F(FieldRules, TheFieldHoldsTheValueWithoutItsLabel) {
    struct Case {
        int codeset;
        const char *line;
        Kind kind;
        std::vector<std::string> values;  // of the field of that kind
    } const cases[] = {
        {CODE_BIG5, "TEI: (O2) 2736-51O8", Kind::phone, {"(02) 2736-5108"}},
        {CODE_ENGLISH, "Tel 02-2736-5108 ext. 12", Kind::phone, {"02-2736-5108 ext. 12"}},
        {CODE_BIG5, "(02) 2960-1234 / 0921-555-888", Kind::phone, {"(02) 2960-1234"}},
        {CODE_BIG5, "(02) 2960-1234 / 0921-555-888", Kind::mobile, {"0921-555-888"}},
        {CODE_BIG5, "Tel/Fax: 02-2960-5678", Kind::fax, {"02-2960-5678"}},
        {CODE_ENGLISH, "Mobile Phone: 0912-345-678", Kind::mobile, {"0912-345-678"}},
        {CODE_KSC, "hayoon.jung@pureunsup.example    www.pureunsup.example", Kind::url, {"www.pureunsup.example"}},
        {CODE_KSC, "hayoon.jung@pureunsup.example    www.pureunsup.example", Kind::email,
         {"hayoon.jung@pureunsup.example"}},
        // mail and web addresses without the blanks the reader put inside them
        {CODE_GB, "E-mail   xiaolan    lin  @q ingm u.ex   ample", Kind::email, {"xiaolanlin@qingmu.example"}},
        {CODE_ENGLISH, "e.w hit  combe   @  mar lowefi nch.exam ple", Kind::email,
         {"e.whitcombe@marlowefinch.example"}},
        {CODE_SJIS, "https/n ハ https://www.shiomi-seiko.example", Kind::url, {"https://www.shiomi-seiko.example"}},
        {CODE_KSC, "hayoon.jung@ pureunsup.example   www.pureunsup.example", Kind::email,
         {"hayoon.jung@pureunsup.example"}},
        {CODE_KSC, "hayoon.jung@ pureunsup.example   www.pureunsup.example", Kind::url, {"www.pureunsup.example"}},
        {CODE_GB, "电话 : (010) 6255-3187    传真 : {010) 6255-3189", Kind::fax, {"(010) 6255-3189"}},
        // a label the reader could not read, before a colon and a number
        {CODE_BIG5, "FRR    : 0918-526-307", Kind::mobile, {"0918-526-307"}},
        {CODE_SJIS, "〒220-0012 神奈川県横浜市西区みなとみらい三丁目6番1号", Kind::address,
         {"220-0012 神奈川県横浜市西区みなとみらい三丁目6番1号"}},
    };
    for (const Case &c : cases) {
        Fields fields;
        read_one(c.line, c.codeset, fields);
        const auto m = as_map(fields);
        const auto found = m.find(name_of(c.kind));
        EXPECT_EQ(found == m.end() ? std::vector<std::string>{} : found->second, c.values) << c.line;
    }
}

// ---- conversions ---------------------------------------------------------------------------

// With the code-table folder set, as the page tool sets it: the front ends give
// BIG5 and GB codes from Unicode but no Shift-JIS or KSC code; the code-table
// files convert only towards Unicode, so OCR_WideCharToMultiByte gives nothing
// for the four double-byte code pages and the byte for 1252 (a built-in table).
// The rules' corrections in every set (above) come through what works.
TEST_F(FieldRules, WhichConversionsGiveTheCodeSetsBytes) {
    struct Case {
        int set;
        unsigned code_page;
        uint16_t unit;
        uint16_t code;
        bool front_ends;  // Code_to_index_for_train, then Index_to_code
    } const cases[] = {
        {CODE_BIG5, 950, 0x96FB, 0xB971, true},     // 電
        {CODE_GB, 936, 0x7535, 0xB5E7, true},       // 电
        {CODE_SJIS, 932, 0x96FB, 0x9364, false},    // 電
        {CODE_KSC, 949, 0xC804, 0xC0FC, false},     // 전
        {CODE_ENGLISH, 1252, 0x00E9, 0x00E9, true}, // é
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code_page);
        SetCodeParameter(CODE_UNICODE, c.set);
        const int32_t index = Code_to_index_for_train(c.unit);
        SetCodeParameter(c.set, c.set);
        const uint16_t code = index ? Index_to_code(index) : 0;
        EXPECT_EQ(code == c.code, c.front_ends) << std::hex << code;
        char mb[4] = {};
        const int32_t n = OCR_WideCharToMultiByte(c.code_page, 0, &c.unit, 1, mb, 4, nullptr, nullptr);
        if (c.code < 0x100) {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(static_cast<unsigned char>(mb[0]), c.code);
        } else {
            EXPECT_EQ(n, 0) << "a code-table file converted away from Unicode";
        }
        // the way towards Unicode works for every set: the rules' tables for
        // Shift-JIS and KSC are made from it
        SetCodeParameter(CODE_UNICODE, c.set);
        EXPECT_EQ(Index_to_code(CodeToIndex(c.code)), c.unit);
    }
}

// The one map of a code set's characters that the reader and the rules share:
// every unit it knows goes to a code that gives the unit back, a unit that two
// codes give goes to the one of the front ends (BIG5 writes 十 at A451 and again
// at A2CC among its symbols), and a set's map is made once.
TEST_F(FieldRules, TheCodeMapGivesEachUnitACodeThatGivesItBack) {
    struct Case {
        int set;
        char32_t unit;
        uint16_t code;  // 0: the set has none
    } const cases[] = {
        {CODE_BIG5, 0x96FB, 0xB971},    // 電
        {CODE_BIG5, 0x5341, 0xA451},    // 十, not the A2CC of the symbol rows
        {CODE_BIG5, 0x5345, 0xA4CA},    // 卅, not A2CE
        {CODE_BIG5, 0xAC00, 0},         // 가: no Hangul in BIG5
        {CODE_GB, 0x7535, 0xB5E7},      // 电
        {CODE_SJIS, 0x96FB, 0x9364},    // 電
        {CODE_SJIS, 0xFF76, 0xB6},      // ｶ, a single byte
        {CODE_KSC, 0xC804, 0xC0FC},     // 전
        {CODE_ENGLISH, 0x00E9, 0xE9},   // é
        {CODE_ENGLISH, 0x96FB, 0},      // 電
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " U+" << std::hex << uint32_t(c.unit));
        const code_map::CodeMap &m = code_map::of(c.set);
        EXPECT_EQ(&m, &code_map::of(c.set));
        EXPECT_EQ(m.code(c.unit), c.code);
        if (c.code) {
            EXPECT_EQ(m.unit(c.code), c.unit);
        }
    }
    for (int set : {CODE_BIG5, CODE_GB, CODE_SJIS, CODE_KSC, CODE_ENGLISH}) {
        const code_map::CodeMap &m = code_map::of(set);
        int known = 0, wrong = 0;
        for (char32_t u = 0x20; u < 0x10000; ++u) {
            const uint16_t code = m.code(u);
            if (!code) continue;
            ++known;
            wrong += m.unit(code) != u;
        }
        EXPECT_EQ(wrong, 0) << "set " << set;
        EXPECT_GT(known, set == CODE_ENGLISH ? 200 : 7000) << "set " << set;
    }
}

// ---- the kinds table -------------------------------------------------------------------------

TEST(FieldKinds, EachKindHasAFieldClassOfItsOwn) {
    struct Case {
        Kind kind;
        const char *name;
        int32_t fid;
        uint32_t type;
        uint32_t field_class;
    } const cases[] = {
        {Kind::other, "other", 0, 5, 10},   {Kind::name, "name", 1, 0, 1},
        {Kind::title, "title", 2, 1, 2},    {Kind::company, "company", 5, 2, 3},
        {Kind::address, "address", 3, 4, 4}, {Kind::phone, "phone", 4, 14, 5},
        {Kind::mobile, "mobile", 6, 17, 6}, {Kind::fax, "fax", 7, 6, 7},
        {Kind::email, "email", 8, 7, 8},    {Kind::url, "url", 9, 50, 9},
    };
    ASSERT_EQ(page_fields::kinds().size(), std::size(cases));
    EXPECT_EQ(page_fields::kinds()[0].kind, Kind::other);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const page_fields::KindInfo &k = page_fields::info(c.kind);
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_STREQ(k.name, c.name);
        EXPECT_EQ(k.fid, c.fid);
        EXPECT_EQ(k.field_type, c.type);
        EXPECT_EQ(OCR_GetFid4VEX5(k.field_type), c.field_class << 24);
        EXPECT_EQ(OCR_GetTag4VEX5(k.field_type) >> 8, c.field_class);
        EXPECT_EQ(page_fields::kinds()[size_t(c.kind)].kind, c.kind);
    }
}

// ---- the word-list files --------------------------------------------------------------------

struct FieldWordLists : ocrk_test::TempFiles {
    void write_all(const std::string &bad_file, const std::string &bad_text) {
        for (const char *f : {"zh_hant.txt", "zh_hans.txt", "ja.txt", "ko.txt", "en.txt"})
            write(f, f == bad_file ? bad_text : "# labels\nphone\t電話\n\nfax\tFAX\n");
        for (const char *f : {"places_zh_hant.txt", "places_zh_hans.txt", "places_ja.txt", "places_ko.txt"})
            write(f, f == bad_file ? bad_text : "# places\n臺北市 台北市\n\t大安區\n");
    }
};

TEST_F(FieldWordLists, EveryLanguageIsRead) {
    page_fields::WordLists lists;
    std::string error;
    ASSERT_TRUE(lists.load(wordlist_dir(), error)) << error;
    struct Case {
        Kind kind;
        const char *word;
    } const cases[] = {
        {Kind::phone, "電話"},    {Kind::phone, "TEL"},     {Kind::fax, "傳真"},      {Kind::fax, "传真"},
        {Kind::mobile, "手機"},   {Kind::mobile, "手机"},   {Kind::mobile, "携帯"},   {Kind::mobile, "휴대폰"},
        {Kind::mobile, "Mobile"}, {Kind::address, "地址"},  {Kind::address, "住所"},  {Kind::address, "주소"},
        {Kind::email, "E-mail"},  {Kind::email, "메일"},    {Kind::url, "網址"},      {Kind::url, "网址"},
        {Kind::url, "ホームページ"}, {Kind::url, "홈페이지"}, {Kind::url, "Web"},
        {Kind::company, "股份有限公司"}, {Kind::company, "株式会社"}, {Kind::company, "주식회사"},
        {Kind::title, "經理"},    {Kind::title, "Manager"},
    };
    for (const Case &c : cases) {
        const auto &w = lists.words();
        EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const page_fields::WordLists::Word &x) {
            return x.kind == c.kind && x.text == c.word;
        })) << c.word;
    }
    // the places alone and after the place they lie in, every spelling
    struct Place {
        const char *name;
        bool top;
    } const places[] = {
        {"新北市", true},          {"板橋區", false},        {"新北市板橋區", true},  {"臺北市大安區", true},
        {"台北市大安區", true},    {"杭州市西湖区", false},  {"浙江省杭州市", true},  {"北京市海淀区", true},
        {"神奈川県横浜市", true},  {"横浜市西区", false},    {"東京都港区", true},    {"서울특별시마포구", true},
        {"부산광역시해운대구", true}, {"강원도춘천시", true},
    };
    const auto &p = lists.places();
    for (const Place &c : places)
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const page_fields::WordLists::Place &x) {
            return x.text == c.name && x.top == c.top;
        })) << c.name;
}

TEST_F(FieldWordLists, AFileThatIsMissingOrWrongIsNamed) {
    struct Case {
        const char *file;
        const char *text;
        const char *error;  // what the error holds
    } const cases[] = {
        {"ko.txt", "phone 전화\n", "ko.txt:1: no tab"},
        {"ja.txt", "# ok\nfone\t電話\n", "ja.txt:2: unknown kind \"fone\""},
        {"en.txt", "other\tfoo\n", "en.txt:1: unknown kind \"other\""},
        {"en.txt", "phone\t\n", "en.txt:1: no word"},
        {"en.txt", "phone\tTEL\tFAX\n", "en.txt:1: a second tab"},
        {"en.txt", "phone\tTEL \n", "en.txt:1: blank at an end"},
        {"en.txt", "phone\t\xE9\n", "en.txt:1: not UTF-8"},
        {"zh_hans.txt", "\xEF\xBB\xBFphone\t电话\n", "zh_hans.txt:1: a byte-order mark"},
        {"places_ko.txt", "서울특별시\n\t\t중구\n", "places_ko.txt:2: a division of no place"},
        {"places_ja.txt", "東京都\t港区\n", "places_ja.txt:1: a tab inside"},
        {"places_zh_hans.txt", "北京\xE5\n", "places_zh_hans.txt:1: not UTF-8"},
        {"places_zh_hant.txt", "\t大安區\n", "places_zh_hant.txt:1: a division of no place"},
    };
    for (const Case &c : cases) {
        write_all(c.file, c.text);
        page_fields::WordLists lists;
        std::string error;
        EXPECT_FALSE(lists.load(dir, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    write_all("", "");
    page_fields::WordLists lists;
    std::string error;
    ASSERT_TRUE(lists.load(dir + "/", error)) << error;
    EXPECT_EQ(lists.words().size(), 10u);
    EXPECT_EQ(lists.places().size(), 4 * 5u);  // two spellings, 大安區 and both joins, each file
    for (const char *f : {"zh_hant.txt", "places_ko.txt"}) {
        std::filesystem::remove(path(f));
        EXPECT_FALSE(lists.load(dir, error));
        EXPECT_NE(error.find(f), std::string::npos) << error;
        write_all("", "");
    }
}

// ---- the vCard ------------------------------------------------------------------------------

TEST(FieldsVCard, AFullCardByteForByte) {
    Fields f;
    f.name = "周景翰";
    f.title = "資深軟體工程師  Senior Software Engineer";
    f.company = "曜川資訊股份有限公司; Yaochuan Information Co., Ltd.";
    f.address = "台北市大安區晴光路三段 118 號 6 樓之 3 曜川資訊大樓東側入口 (近捷運站)\\後門";
    f.phone = {"(02) 2736-5108", "(02) 2736-5100"};
    f.mobile = {"0912-345-678"};
    f.fax = {"(02) 2736-5109"};
    f.email = {"chinghan.chou@yaochuan.example"};
    f.url = {"www.yaochuan.example"};
    // ADR: 74 octets fit on its first line; the next character, three octets,
    // opens the second line after its blank
    const std::string expected =
        "BEGIN:VCARD\r\n"
        "VERSION:4.0\r\n"
        "FN:周景翰\r\n"
        "N:周;景翰;;;\r\n"
        "ORG:曜川資訊股份有限公司\\; Yaochuan Information Co.\\, Ltd.\r\n"
        "TITLE:資深軟體工程師  Senior Software Engineer\r\n"
        "TEL;TYPE=work:(02) 2736-5108\r\n"
        "TEL;TYPE=work:(02) 2736-5100\r\n"
        "TEL;TYPE=cell:0912-345-678\r\n"
        "TEL;TYPE=fax:(02) 2736-5109\r\n"
        "EMAIL:chinghan.chou@yaochuan.example\r\n"
        "URL:www.yaochuan.example\r\n"
        "ADR:;;台北市大安區晴光路三段 118 號 6 樓之 3 曜川資訊大\r\n"
        " 樓東側入口 (近捷運站)\\\\後門;;;;\r\n"
        "END:VCARD\r\n";
    const std::string card = page_fields::vcard(f);
    EXPECT_EQ(card, expected);
    // no physical line longer than 75 octets, none cut inside a character
    for (size_t at = 0; at < card.size();) {
        const size_t end = card.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 75u);
        if (end > at) {
            EXPECT_NE(static_cast<unsigned char>(card[at]) & 0xC0, 0x80u) << "a cut character";
        }
        at = end + 2;
    }
}

TEST(FieldsVCard, NamesFamilyFirst) {
    struct Case {
        const char *name;
        const char *n;
    } const cases[] = {
        {"周景翰", "N:周;景翰;;;"},           {"歐陽娜娜", "N:歐陽;娜娜;;;"},
        {"司馬中原", "N:司馬;中原;;;"},       {"林雅婷", "N:林;雅婷;;;"},
        {"王明", "N:王;明;;;"},               {"高橋　澄人", "N:高橋;澄人;;;"},
        {"김민준", "N:김;민준;;;"},           {"남궁민수", "N:남궁;민수;;;"},
        {"Ching-Han Chou", "N:Chou;Ching-Han;;;"}, {"Sarah J. Miller", "N:Miller;Sarah J.;;;"},
    };
    for (const Case &c : cases) {
        Fields f;
        f.name = c.name;
        const std::string card = page_fields::vcard(f);
        EXPECT_NE(card.find(std::string("\r\n") + c.n + "\r\n"), std::string::npos) << card;
        EXPECT_NE(card.find(std::string("\r\nFN:") + c.name + "\r\n"), std::string::npos) << card;
    }
}

TEST(FieldsVCard, ACardWithOnlyACompanyOrNothing) {
    Fields f;
    f.company = "光晏設計有限公司";
    f.title = "Line one\nline two";
    EXPECT_EQ(page_fields::vcard(f),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:光晏設計有限公司\r\nORG:光晏設計有限公司\r\n"
              "TITLE:Line one\\nline two\r\nEND:VCARD\r\n");
    EXPECT_EQ(page_fields::vcard(Fields{}), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\r\nEND:VCARD\r\n");
}

}  // namespace
