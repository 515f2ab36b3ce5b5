/* dumps.h - the pieces of the block-list dump, for the dump itself, the
 * plain-text result and their tests. Not part of the exported interface. */
#ifndef OCRK_RESULTS_DUMPS_H
#define OCRK_RESULTS_DUMPS_H

#include "ocrkernel/results.h"
#include "corral/corral.h"

namespace ocrk::detail {

/* dump_coords() - write a record's two boxes: "\n" first when lf is set; then
 * with a label "%8s ori_coord: (%4d, %4d) (%4d, %4d) " (the label, ori's left,
 * top, right, bottom) and "    coord: (%4d, %4d) (%4d, %4d) " (box's), without
 * one " ori_coord: (%4d, %4d) (%4d, %4d) " and " coord: (%4d, %4d) (%4d, %4d) ".
 * Returns 1; 0 writing nothing when f, ori or box is null, and 0 when a write
 * fails (the pieces behind it are not written). */
int dump_coords(OCR_FILE *f, const char *label, const ocr_rect *ori, const ocr_rect *box, bool lf);

/* dump_candidates() - write "\n" when lf is set, then, as one "%s" string, ten
 * two-byte cells, one per candidate slot: for a slot below cand_count the code
 * Index_to_code gives for its candidate, lead and trail byte when DBCS says it is
 * double-byte, else a blank and the code's low byte; two blanks for the other
 * slots. A cell whose byte is zero ends the string there.
 * Returns 1; 0 writing nothing when f or c is null, and 0 when a write fails. */
int dump_candidates(OCR_FILE *f, const char_node *c, bool lf);

/* code_bytes() - the bytes of the display code of a class index into out: lead
 * and trail byte for a double-byte code, else its low byte. Returns how many. */
int code_bytes(int32_t index, unsigned char out[2]);

/* for_each_line() - calls f on every line of line_list of every subblock of
 * every block of the page, until f answers false. */
template <class F>
void for_each_line(const block_node *page, F f)
{
    for (const block_node *b = page; b; b = b->next)
        for (const subblock_node *s = b->subblock_list; s; s = s->next)
            for (const line_node *l = s->line_list; l; l = l->next)
                if (!f(*l))
                    return;
}

/* has_fid4vex5() - 1 when any line of line_list of any subblock of any block of
 * the page has a nonzero fid4vex5 (line_list2 is not looked at); 0 otherwise and
 * for a null page. */
int has_fid4vex5(const block_node *page);

} // namespace ocrk::detail

#endif
