// read_peer_fields - the field rules of the page tool's reader over the lines
// some other reader found: tools/read_bench.py gives it the lines Tesseract read
// of a card, so that both readers' fields come from the same rules and only
// what was read differs.
//
//     read_peer_fields CODE_TABLES WORD_LISTS < LINES
//
// CODE_TABLES is the folder of the code-table files (data/codetables/ in the
// source tree), WORD_LISTS the folder of the label words (data/wordlists/).
// LINES: a first line with the page's code set (big5, gb, sjis, ksc or english),
// then one text line a line, in reading order:
//
//     LEFT TOP RIGHT BOTTOM DIR<TAB>TEXT
//
// the line's box in the page's pixels (inclusive bounds), DIR h for a line
// across or v for a column down, TEXT its text in UTF-8 (may be empty). Empty
// lines are skipped.
//
// It prints one JSON object: {"fields": {...}, "kinds": [...]}, the fields as
// the page tool's JSON gives them ("name", "title", "company" and "address"
// strings, "phone", "mobile", "fax", "email" and "url" lists; a field not found
// left out) and each line's kind ("name" .. "url", "other") in the order given.
// Exit status 0; 1 on bad arguments, a line not as above, an unknown code set,
// word lists that cannot be loaded or a code-table folder with too long a name.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "page_flow.h"
#include "page_reader.h"
#include "utf8_text.h"

namespace {

int fail(const std::string &why) {
    std::fprintf(stderr, "read_peer_fields: %s\n", why.c_str());
    return 1;
}

using utf8_text::json_string;


// One input line as a plain line; false when it is not "L T R B DIR<TAB>TEXT".
bool parse_line(const std::string &row, page_reader::PlainLine &line) {
    const size_t tab = row.find('\t');
    if (tab == std::string::npos) return false;
    std::istringstream head(row.substr(0, tab));
    std::string dir, rest;
    page_flow::Box &b = line.box;
    if (!(head >> b.left >> b.top >> b.right >> b.bottom >> dir) || (head >> rest)) return false;
    if (dir != "h" && dir != "v") return false;
    if (b.left < 0 || b.top < 0 || b.right < b.left || b.bottom < b.top) return false;
    line.direction = dir[0];
    line.text = row.substr(tab + 1);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) return fail("usage: read_peer_fields CODE_TABLES WORD_LISTS < LINES");
    std::string tables = argv[1];
    if (tables.empty() || tables.back() != '/') tables += '/';
    if (!set_code_converte_path(tables.c_str()))
        return fail("the code-table folder " + tables + " has too long a name");
    page_fields::WordLists lists;
    std::string error;
    if (!lists.load(argv[2], error)) return fail("the word lists of " + std::string(argv[2]) + ": " + error);

    std::string row;
    if (!std::getline(std::cin, row)) return fail("no code set on the first line");
    if (!row.empty() && row.back() == '\r') row.pop_back();
    const int codeset = page_flow::codeset_from_name(row);
    if (codeset < 0) return fail("unknown code set '" + row + "' (big5, gb, sjis, ksc or english)");
    std::vector<page_reader::PlainLine> lines;
    for (int number = 2; std::getline(std::cin, row); ++number) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty()) continue;
        page_reader::PlainLine line;
        if (!parse_line(row, line))
            return fail("line " + std::to_string(number) + " is not LEFT TOP RIGHT BOTTOM h|v<TAB>TEXT");
        lines.push_back(std::move(line));
    }

    page_fields::Fields fields;
    page_reader::fields_of_lines(lines, codeset, lists, fields);
    std::string kinds;
    for (const page_reader::PlainLine &l : lines)
        kinds += std::string(kinds.empty() ? "" : ", ") + json_string(page_fields::info(l.kind).name);
    std::printf("{\"fields\": %s, \"kinds\": [%s]}\n", page_fields::json(fields).c_str(), kinds.c_str());
    return 0;
}
