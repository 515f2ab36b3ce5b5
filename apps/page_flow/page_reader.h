// page_reader.h - the recognition steps of the page flow, as an engine runs
// them: each line's picture read by a recogniser (recognizer.h), its symbols
// made the line's characters with candidate class indexes, distances and a
// confirmation, the candidate filters, the line joins and blanks, the size
// classes and the fields (fields.h), and the display text through the kernel's
// code front ends.
#ifndef OCRK_APPS_PAGE_READER_H
#define OCRK_APPS_PAGE_READER_H

#include <string>
#include <vector>

#include "fields.h"
#include "page_flow.h"
#include "recognizer.h"

namespace page_reader {

// At most this many candidates a character keeps (the records hold ten).
constexpr int max_candidates = 10;

// One line of the flow's tree as the reader is given it: the line, its
// subblock, its direction, and the blank width and column start that
// find_max_tabline_space_num takes for it.
struct TreeLine {
    line_node *line = nullptr;  // null once the line was joined to another
    subblock_node *subblock = nullptr;
    bool down = false;
    int blank_size = 0;
    int origin = 0;
};

// What was read of a line.
struct LineRead {
    std::string text;         // UTF-8, blanks as spaces, ends trimmed
    double confidence = 0;    // the mean of its characters' first confidences
    std::string field;        // the kind's name
};

// The recognition steps over the flow's tree (options.recognizer and
// options.word_lists set): every line read, its characters made from the
// symbols (cells split with UpdateBoundaryBetweenCharacters where the
// recogniser saw two characters, joined where it saw one, moved where a cut
// lies wrong; cells it saw nothing in released), their candidates filled and
// filtered, label fragments joined to their values with OCR_AppendLine, the
// blanks inserted, the size classes and the fields set, and the text made
// through Index_to_code_with_offset. reads gets what was read of each line
// still in the tree; result gets the page's text, code text and fields.
// Returns page_flow::ok, or kernel_failed with error set when records cannot be
// had (the tree stays whole for its release).
page_flow::Status read_tree(const page_flow::Page &page, const bank_image &img, block_node *tree,
                            std::vector<TreeLine> &lines, const page_flow::Options &options,
                            page_flow::Result &result, std::vector<std::pair<const line_node *, LineRead>> &reads,
                            std::string &error);

// A line of text with its box as some other reader gave it (the benchmark's
// peer), for the field rules alone.
struct PlainLine {
    std::string text;  // UTF-8
    page_flow::Box box{};
    char direction = 'h';
    page_fields::Kind kind = page_fields::Kind::other;  // out
};

// The field rules over plain lines, as the reader applies them to its own: the
// lines become line records of the kernel (characters spread evenly over the
// box), get their size classes from RecordRelativeSizeOfField and their kinds
// and corrections from page_fields::read_fields. The pools are used and given
// back; the code parameters are left as codeset, codeset.
void fields_of_lines(std::vector<PlainLine> &lines, int codeset, const page_fields::WordLists &lists,
                     page_fields::Fields &fields);

}  // namespace page_reader

#endif
