/* blanks.cpp - tab lines and spaces: blank characters for the empty space of a
 * tabular line.
 *
 * Exported: find_max_tabline_space_num.
 *
 * Recognised text has no characters for empty space, so a form, a price list or
 * a card with aligned columns loses its layout unless the space comes back as
 * blanks. The blank width is worked out from the caller's character size, or
 * from the line's own when that is more than twice the caller's: a full width
 * of one and a half characters, a three-quarter width, and from those the width
 * of one blank, narrower behind a single-byte character and halved in
 * horizontal text. The line is walked pair by pair as it
 * was before the call; where two neighbours stand further apart than the step
 * threshold, the gap between them is cut into blanks. Then the indentation, the
 * distance from the column's start to the line's own start, is cut into blanks
 * put in front of the first character.
 *
 * A blank width of 0 (a character size of one or two pixels) would cut a gap
 * into blanks without end: such a width inserts nothing. Distances are taken in
 * 64 bits, so that no box, however absurd, overflows them. */
#include <cstdint>

#include "codecvt/internal.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "records/internal.h"

namespace ocrk::detail {
namespace {

/* How many blanks of the given width fit while room > width, each taking width
 * off room (with or_equal: while room >= width). A width of 0 or less gives 0. */
int64_t blanks_in(int64_t room, int64_t width, bool or_equal)
{
    if (width <= 0)
        return 0;
    if (or_equal)
        return room >= 0 ? room / width : 0;
    return room > 0 ? (room - 1) / width : 0;
}

/* Links count blanks in at *at, in front of what was there. Stops at the first
 * blank that cannot be had; the blanks already linked stay. */
void insert_blanks(char_node **at, int64_t count)
{
    for (; count > 0; --count) {
        char_node *blank = NewBlankChar();
        if (is_bad_ptr(blank))
            return;
        blank->next = *at;
        *at = blank;
        at = &blank->next;
    }
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int find_max_tabline_space_num(line_node *line, int32_t size, int32_t vertical, int32_t origin)
{
    if (!line)
        return 1;
    const int64_t cs = line->char_size;
    if (cs <= 0 || size <= 0)
        return 1;
    const bool horizontal = vertical == 0;
    const bool ksc = index_code_set() == CODE_KSC;

    const bool base_is_size = !(cs > 2 * int64_t{size});
    const int64_t base = base_is_size ? size : cs;
    const int64_t full = 3 * base / 2;
    const int64_t three_quarter = 3 * base / 4;
    /* the step beyond which a gap is cut into blanks */
    const int64_t threshold = horizontal && base_is_size && ksc ? three_quarter : full;
    const int64_t lead = horizontal ? 5 * full / 8 / 2 : 5 * full / 8;

    const int64_t start = horizontal ? line->ori_coord.left : line->ori_coord.top;

    /* Between characters: n is read before anything goes in behind p, so the
     * walk steps over the blanks it inserts. */
    for (char_node *p = line->char_list; p && p->next;) {
        char_node *n = p->next;
        const int64_t p_low = horizontal ? p->coord.left : p->coord.top;
        const int64_t p_high = horizontal ? p->coord.right : p->coord.bottom;
        const int64_t n_low = horizontal ? n->coord.left : n->coord.top;
        const int64_t gap = p->char_type == OCRK_CHAR_BLANK || !n->cpnt_list ? 0 : n_low - p_high;
        int64_t unit = p->cand_code[0] <= -32 ? 4 * three_quarter / 5 : 5 * full / 8;
        if (horizontal)
            unit /= 2;
        if (n_low - p_low > threshold) {
            if (horizontal && ksc)
                unit = static_cast<int64_t>(static_cast<double>(unit) * 1.3);
            insert_blanks(&p->next, blanks_in(gap, unit, false));
        }
        p = n;
    }

    /* The indentation, cut into blanks in front of the first character. */
    insert_blanks(&line->char_list, blanks_in(start - origin, lead, true));
    return 1;
}

} // extern "C"
