// grouping.h - the page tool's layout rules, on boxes alone: what of a page's
// components is not text (frames, rules, table grids, dashed and dotted rules
// and arrows, logos, pictures, specks), how the text components make lines
// (across or down the page, parted by rules and by the gaps between columns),
// and how lines make subblocks and at most a pool's worth of blocks. The rules
// are the tool's own, made to be simple and predictable; page_flow.cpp applies
// them to a page and builds the records (it asks the kernel what the rules need
// of it: which components are tiny, which are outlines). grouping.cpp holds the
// rules for text, grouping_graphics.cpp those for what is not text.
//
// Every box is an ocr_rect with inclusive bounds. A rule that works along the
// writing direction is written once for text across the page; text down the page
// goes through the same rule with each box turned (x and y swapped).
#ifndef OCRK_APPS_GROUPING_H
#define OCRK_APPS_GROUPING_H

#include <cstdint>
#include <vector>

#include "ocrkernel/ocrkernel.h"

namespace grouping {

using Box = ocr_rect;

inline int height_of(const Box &b) { return b.bottom - b.top + 1; }
inline int width_of(const Box &b) { return b.right - b.left + 1; }
// The start of every running union of boxes.
inline Box empty_box() { return Box{32767, 32767, -32767, -32767}; }
// Grows into to hold b.
void extend(Box &into, const Box &b);
// Rows (columns) two boxes share; negative: the blank rows (columns) between them.
int shared_rows(const Box &a, const Box &b);
int shared_columns(const Box &a, const Box &b);
// The box with x and y swapped: text down the page seen as text across it.
Box turned(const Box &b);
// The box round the corners of box turned back (anticlockwise, y down) by radians
// about the centre of a page of width x height that was turned clockwise by it.
Box turned_back(const Box &box, double radians, int width, int height);
// The middle value (the upper of the two middle ones); 0 for none.
int median(std::vector<int> v);

// A component as the rules see it: its box and ink pixels, and, for the large
// ones that may be graphics (see measure_shape), how its ink lies.
struct Component {
    Box box{};
    long pixels = 0;
    long runs = 0;                  // horizontal runs of its ink; 0 when not measured
    std::vector<Box> vertical_bars;   // its strokes down at least half its height
    std::vector<Box> horizontal_bars; // its strokes across at least half its width
    int tallest_hole = 0;             // of a solid one: the rows of its tallest hole
};

// A packed binary page: rows of bytes_per_row bytes, the most significant bit
// leftmost, a set bit is ink.
struct Bits {
    const uint8_t *data = nullptr;
    int bytes_per_row = 0, width = 0, height = 0;
    bool ink(int x, int y) const {
        return (data[size_t(y) * size_t(bytes_per_row) + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
    }
};

// Fills runs, vertical_bars and horizontal_bars of c from the page, and, when at
// least 3/4 of its box is ink (pixels), tallest_hole: the rows of the tallest
// patch of paper (four-connected) inside it that the box's border does not
// reach (0 without one). The component is found again by following its ink
// (eight-connected) from the first ink pixel of its top row whose connected ink
// has exactly its box. Leaves them as they are when no such pixel is found.
void measure_shape(const Bits &page, Component &c);

// A piece of a component's ink: its box and ink pixels.
struct Piece {
    Box box{};
    long pixels = 0;
};

// The ink of component c (found again on the page as measure_shape finds it)
// that is left when its strokes are taken away, in eight-connected pieces, each
// at least least pixels on its longer side and 3 on its shorter, with at least
// twice as many ink pixels as its longer side (a sliver of a stroke's ragged
// edge is none): the characters that touch a rule of a table or frame and so
// became one component with it. A stroke pixel is one of a run of ink across,
// or of a run down, of at least reach pixels. The pieces come top to bottom (by
// their first pixel, left to right in a row); none when c is not found on the
// page or reach is not positive.
std::vector<Piece> cut_from_strokes(const Bits &page, const Component &c, int reach, int least);

// The page's dominant character size: the most common larger side of its
// components (in steps of 2 pixels, each step counted with half of its two
// neighbours), components of fewer than 4 pixels a side left out, and those
// below a third of a first guess: the same count with each component weighed by
// its larger side, so that a multitude of specks or dots does not outweigh the
// characters; 0 without one.
int dominant_size(const std::vector<Component> &cpnts);

// Whether a component may be a frame, a table, a logo or a picture and so wants
// measure_shape: its sides at least 5/2 and 6/5 of size.
bool may_be_graphic(const Box &b, int size);

enum Kind { text, frame, rule, table, logo, picture, speck, part };

// "frame", "rule", "table", "logo", "picture", "speck"; "text" and "part".
const char *kind_name(Kind k);

// What each component is, against the dominant size (size 0: all text):
//   rule     at least 3 sizes long and at most 2/3 of a size thick, across or
//            down, or a stroke at a slant: at least 6 times as long as wide and
//            at most a quarter of a size of ink for each pixel of its length;
//   frame    at least 4 sizes on its longer side and 3/2 on the other, an outline
//            by the kernel's BeOutlineComponent (character height size, gap
//            size / 4) with at most two strokes down and two across its box and
//            at most 5/2 runs a row;
//   table    the same outline with more strokes or runs: a grid;
//   picture  at least 12 sizes each way and not an outline; logo: at least 5/2 sizes
//            on its longer side and 6/5 on the other, not an outline, and
//            either a solid shape with letters cut out of it (at least 3/4 of
//            its box ink, its tallest hole at least a third of its height) or
//            with no neighbour of a similar height in its row within two
//            heights, or of a similar size in its column within one width (the
//            large characters of a name have them) and no component at least
//            3/5 of its size within half its smaller side (another part of a
//            large character);
//   part     a component inside the box of a logo or a picture;
//   text     everything else. Dashed rules (dashed_rules) and specks
//            (drop_specks, mark_specks) are told from the text after this.
std::vector<Kind> classify(const std::vector<Component> &cpnts, int size);

// A graphic made of several components: its kind, box and members.
struct Graphic {
    Kind kind = rule;
    Box box{};
    std::vector<int> members;
};

// Dashed and dotted rules and dashed arrows, across or down the page: runs of
// similar small strokes of text on one axis (each at most a third of size thick
// and 3 sizes long; each within its thickness, at least 2, of the axis of the
// first, of about its thickness and length, at about one pitch: the gap after
// the first at most twice its length or three times its thickness, every later
// one within a third of that, at least 2), at least four strokes and three
// sizes long, three in four of them with no other text within half a size
// across from them (which a stack of letters has). A solid head at either end
// (the axis through its rows, at most two sizes each way, at least twice as
// thick as the strokes, a third of its box ink, within twice the pitch's gap and
// the thickness) makes an arrow; a stroke there of the thickness and no longer
// than the first is one cut short, and belongs to it. Each becomes a graphic of
// kind rule, its members marked part. None with size 0.
std::vector<Graphic> dashed_rules(const std::vector<Component> &cpnts, std::vector<Kind> &kinds, int size);

// Separators that no line crosses: the strokes down of frames and tables and the
// rules down the page (those of groups too), and, for text down the page, the
// strokes across (turned).
std::vector<Box> separators(const std::vector<Component> &cpnts, const std::vector<Kind> &kinds,
                            bool down, const std::vector<Graphic> &groups = {});

// A line: the components it holds (indexes into the boxes given) in reading
// order, its box and direction ('h' across, 'v' down).
struct Line {
    Box box = empty_box();
    char direction = 'h';
    std::vector<int> members;
};

// Lines across the page from the boxes named by which:
//   components are taken from left to right; each joins the open line whose tip
//   (the union of its last three components of full height) it shares the most rows
//   with, when no separator lies between them, the component starts at most 5/2
//   tip heights right of the line's end, and either their heights are within twice
//   each other and they share at least half the rows of the lower, or it is at most
//   half as high, lies at least half in the tip's rows and starts at most half a tip
//   height after the line's end (punctuation, parts of a syllable), or it is more
//   than twice as high, holds half the tip's rows and starts at most half its own
//   height after the line's end; otherwise it starts a line;
//   then a lower line joins a higher one near it, measured against the band of
//   the higher line's components near it (so that a long line at a slant never
//   reaches into the next row): beside it (sharing at most half the columns of
//   the narrower), within 5/2 line heights, when their heights are within twice each other and they share half
//   the rows of the lower, or when it is a fragment (no wider than the band is
//   high, within half a band height of it) lying half in the band's rows; over
//   its columns (more than half the narrower's): when it is at most 2/3 as high
//   as that band and lies half in its rows, or, at most half as high and no
//   wider than it is high, within a quarter of its height above or below it
//   (dots, accents, the parts of characters that stand apart); a line higher
//   than that only when each of its components lies half in the rows of the
//   band of the higher line's components within 5/2 line heights of its
//   columns (or is such a fragment of that band); any line also when half its
//   components and the components of the higher line over their columns are
//   the parts of characters stacked (at most a third of the lower's height
//   apart, at least 2, together about square: neither side more than 5/4 of
//   the other);
//   repeated until nothing joins;
//   last, a line of one or two components that is a bullet or a list dash for
//   the start of a line right of it joins that line: a small round mark (at
//   most half as high as the band of that line's first components, at least a
//   fifth, no more than twice as wide as high or as high as wide) or a dash (at
//   least three times as wide as high, from a quarter of the band's height to
//   all of it long), its middle in the middle half of the band's rows, at most
//   the band's height before it, no separator between.
// With thickest above 0, a line thicker than that takes no part in the second
// pass, and no line joins another there to become thicker than that.
// Lines come out top to bottom (left to right in a row), members left to right.
std::vector<Line> lines_across(const std::vector<Box> &boxes, const std::vector<int> &which,
                               const std::vector<Box> &separators, int thickest = 0);

// The gaps between columns of text, found in lines across (those of direction
// 'h'): text starts at the start of each line and after every gap in a line at
// least 3/2 as wide as the line is high; starts within a quarter of the middle line
// height of each other, in a run of rows where each is at most three middle line
// heights below the one before, are the edge of a column when there are at
// least three of them and one comes after a gap. Each edge gives a separator:
// the column just left of its leftmost start, over the rows of its run.
std::vector<Box> column_gaps(const std::vector<Box> &boxes, const std::vector<Line> &lines);

// Lines across and down from the boxes named by which. First the lines across;
// the gaps between columns they show (column_gaps) join the separators across,
// and the lines across are made again. The lines down are the lines across of
// the turned boxes (but those in tight lines across: four or more components, at
// least three times as long as high, at most twice as high as the upper quarter
// of its members, three in four of the gaps between them at most 3/10 of the
// line's height and the gaps wider than 3/5 of it together at most a fifth of
// its length) that are columns: at least 3 components, at least 5/2 times as
// long as thick, at most one gap in three along it wider than it is thick (a
// blank character cell), three in four of its members with the nearest
// component across from them (not in the column) further than 3/2 of the
// column's middle gap and a third of its thickness (or none), and at most twice
// as thick as the upper quarter of its members (the parts of a character are
// narrower than it); what a column holds of components flagged tiny (by index
// into boxes; none when tiny is empty) counts for none of that. Every other
// component goes into lines across.
// Lines down come out right to left, members top to bottom, after the lines across.
std::vector<Line> find_lines(const std::vector<Box> &boxes, const std::vector<int> &which,
                             const std::vector<Box> &across_separators,
                             const std::vector<Box> &down_separators, const std::vector<char> &tiny = {});

// The rules (of kinds; boxes by index) that may be strokes of characters
// rather than rules: the top of a large character that stands apart, the
// strokes of a large 一 or 二, a dash in a large title. One is when a text
// component that is not tiny (by index into tiny; none when it is empty) stands
// beside it along a line across or down: at least twice as thick across the
// line as the rule's thinner side, the rule no longer than 3/2 of that
// thickness, inside its band widened by a quarter of it on each side, at most an
// eighth of it over the component along the line and at most 3/4 of it before
// or after it; a rule along the line (a dash) with its middle in the
// component's middle half. The rules come in ascending order.
std::vector<int> stroke_candidates(const std::vector<Box> &boxes, const std::vector<Kind> &kinds,
                                   const std::vector<char> &tiny = {});

// Of strokes (stroke_candidates, taken as text when lines were found), those
// the lines do not hold as text: a stroke is text when its line holds at least
// two other members and the stroke is no longer than 3/2 of their band's
// thickness and lies inside that band widened by a quarter of it on each side;
// a stroke in no line, or in a line of fewer members, is a rule after all. In
// the order of strokes.
std::vector<int> strokes_out_of_lines(const std::vector<Box> &boxes, const std::vector<Line> &lines,
                                      const std::vector<int> &strokes);

// The side up to which a component may be a speck: a third of size, at least 2.
int speck_side(int size);

// Specks on the paper: every text component flagged tiny (the flow asks the
// kernel's BeNoiseSpotComponent with speck_side) without a text component that
// is not tiny within size of its box (the blank rows and the blank columns
// between the boxes both at most that) becomes a speck. A tiny one near
// text may be a dot, a full stop or a part of a character: it goes into the
// lines, where mark_specks judges it again. Nothing changes with size 0.
void drop_specks(const std::vector<Box> &boxes, const std::vector<char> &tiny, int size, std::vector<Kind> &kinds);

// Specks in the lines: a line of tiny components only is taken out, its members
// marked speck; a tiny member that strays from the band of the rest of its line
// (less than half in its rows, but for a comma: its top in the band's lower
// half, at most a quarter of the band's height below it, right after a member
// that is not tiny; or more than a quarter of the band's height beyond its
// ends, but for a bullet: up to the band's height before its start with its
// middle in the band's middle half; a line down seen turned) is marked
// speck and leaves the line, whose box is then the union of the members it
// keeps.
void mark_specks(const std::vector<Box> &boxes, const std::vector<char> &tiny, std::vector<Line> &lines,
                 std::vector<Kind> &kinds);

// A group of lines (a subblock) or of subblocks (a block): its members, box, and
// the thickness of the last line it took.
struct Group {
    Box box = empty_box();
    std::vector<int> members;
    int last_height = 0;
};

// Subblocks from lines of one direction, in their order: a line joins the nearest
// subblock whose last line ends before it (above it; for lines down, right of it)
// at most 3/4 of that line's thickness away, shares columns (rows) with it, and
// whose last line is at most half as thick again as the line or the line as it;
// otherwise it starts a subblock.
std::vector<Group> subblocks_of(const std::vector<Line> &lines, const std::vector<int> &which);

// Blocks from subblocks, in their order: a subblock joins the nearest block that
// ends before it at most 3/2 of the thicker of the two last lines away and shares
// columns (rows) with it; otherwise it starts a block. down tells the direction.
std::vector<Group> blocks_of(const std::vector<Group> &subblocks, bool down);

// Blocks of both directions brought down to at most most in all: the blocks
// whose boxes lie inside one region (a table; the smallest that holds them)
// join into one, then, while more than most remain, the two nearest blocks
// of one direction join (nearest: the fewest blank columns or rows between their
// boxes, the larger of the two counted). across and down are the blocks of each
// direction (blocks_of); a block that joins another leaves its list, the other
// keeps its place and holds the members of both in ascending order.
void limit_blocks(std::vector<Group> &across, std::vector<Group> &down, const std::vector<Box> &regions,
                  size_t most);

// The pieces of a line between the profile's cuts become characters; in the
// double-byte code sets a piece joins the one before it when both belong to the
// same word, the word is tall (the median height of its pieces is at least 4/5 of
// cell, the line's height), the two together are no wider than cell, one of them
// is narrower than half of it, and the blank between them is at most a quarter of
// it: the strokes of an ideograph or the parts of a syllable that stand apart
// (Latin letters are too low for it, and a Latin word keeps its letters); a
// small mark low in the line (in its lowest third, at most a third of cell wide
// and high, at least 3 pixels high: a full stop, a comma) joins neither
// neighbour. In a column (a line down) the strokes across it that are pieces of
// their own (at most a quarter of cell long along it, at least half of it
// across: the strokes of 一, 二 and 三, which the cuts between them part) go
// by the column's pitch instead, whatever their words: each run of them
// between other pieces is parted into groups at most cell long, the first of
// which may take the piece before the run and the last the piece after it (the
// rest of a character whose top is such a stroke), the groups' middles and
// those of the characters on either side of the run (placed by their edge
// towards it) as near as can be at whole multiples of the pitch from one
// another (the pitch: the median distance between the middles of neighbouring
// pieces at least half a cell long and at most 3/2 cells apart; with fewer
// than two of those they are pieces like the rest), and each group is a
// character; the other pieces of a column of a pitch join as above, but
// together up to the pitch less a pixel long when that is more than cell. pieces
// are in line order (turned for a line down), word[k] the word of piece k; the
// result gives for each piece the first piece of its character.
std::vector<int> join_pieces(const std::vector<Box> &pieces, const std::vector<int> &word, int cell,
                             bool column = false);

}  // namespace grouping

#endif
