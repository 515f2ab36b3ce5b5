/* dumps.cpp - the diagnostic dumps.
 *
 * Exported: OCR_Timer, TracePageInformation, DumpBlockListInformationToFile.
 * Internal: dump_coords, dump_candidates, has_fid4vex5, code_bytes.
 *
 * The block-list dump appends a page to a text file the caller names: an entry
 * per block, subblock, line and character with its two boxes, the line's field
 * identifiers when the page carries any, and each character's candidates as the
 * bytes of their display codes. Every piece of text goes out through one
 * OCR_fprintf call with its own format, so that the file holds exactly the bytes
 * of those formats. The first write that fails ends the dump, and the dump
 * answers 0 for it as for a failed close; what was appended before stays.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/records.h"
#include "ocrkernel/results.h"
#include "results/dumps.h"

namespace ocrk::detail {
namespace {

/* The line attribute that selects the "by Fid" note and the score raised by 100. */
constexpr uint32_t attr_by_fid = 21;

/* Whether an OCR_fprintf call wrote its whole text. */
bool wrote(int printed)
{
    return printed >= 0;
}

} // namespace

/* ---- the block-list dump ---- */

int code_bytes(int32_t index, unsigned char out[2])
{
    const uint16_t code = Index_to_code(index);
    if (DBCS(code)) {
        out[0] = static_cast<unsigned char>(code >> 8);
        out[1] = static_cast<unsigned char>(code & 0xFF);
        return 2;
    }
    out[0] = static_cast<unsigned char>(code & 0xFF);
    return 1;
}

int dump_coords(OCR_FILE *f, const char *label, const ocr_rect *ori, const ocr_rect *box, bool lf)
{
    if (!f || !ori || !box)
        return 0;
    if (lf && !wrote(OCR_fprintf(f, "\n")))
        return 0;
    if (label)
        return wrote(OCR_fprintf(f, "%8s ori_coord: (%4d, %4d) (%4d, %4d) ", label, ori->left, ori->top,
                                 ori->right, ori->bottom)) &&
               wrote(OCR_fprintf(f, "    coord: (%4d, %4d) (%4d, %4d) ", box->left, box->top, box->right,
                                 box->bottom));
    return wrote(OCR_fprintf(f, " ori_coord: (%4d, %4d) (%4d, %4d) ", ori->left, ori->top, ori->right,
                             ori->bottom)) &&
           wrote(OCR_fprintf(f, " coord: (%4d, %4d) (%4d, %4d) ", box->left, box->top, box->right, box->bottom));
}

int dump_candidates(OCR_FILE *f, const char_node *c, bool lf)
{
    if (!f || !c)
        return 0;
    char cells[2 * OCRK_CAND_SLOTS + 1];
    for (int i = 0; i < OCRK_CAND_SLOTS; ++i) {
        char *cell = cells + 2 * i;
        cell[0] = cell[1] = ' ';
        if (i >= c->cand_count)
            continue;
        unsigned char bytes[2];
        if (code_bytes(c->cand_code[i], bytes) == 2) {
            cell[0] = static_cast<char>(bytes[0]);
            cell[1] = static_cast<char>(bytes[1]);
        } else {
            cell[1] = static_cast<char>(bytes[0]);
        }
    }
    cells[2 * OCRK_CAND_SLOTS] = '\0';
    if (lf && !wrote(OCR_fprintf(f, "\n")))
        return 0;
    return wrote(OCR_fprintf(f, "%s", cells));
}

int has_fid4vex5(const block_node *page)
{
    bool found = false;
    for_each_line(page, [&](const line_node &l) {
        found = l.fid4vex5 != 0;
        return !found;
    });
    return found;
}

namespace {

bool dump_line_ids(OCR_FILE *f, const line_node &l)
{
    const bool by_fid = get_attribute(attr_by_fid, l.attr, nullptr) == 1;
    const int32_t score =
        by_fid ? static_cast<int32_t>(static_cast<uint32_t>(l.score) + 100u) : l.score;
    return wrote(OCR_fprintf(f, " Fid: %d   Fid4DBS: %d   Fid4VEX5: 0x%08x ", l.fid, l.fid4dbs, l.fid4vex5)) &&
           wrote(OCR_fprintf(f, " { SN:%3d  Score:%3d  %s } ", static_cast<int>(l.fid4vex5 & 0xFF), score,
                             by_fid ? "by Fid" : "by Fid_all"));
}

bool dump_char(OCR_FILE *f, const char_node &c, bool ids)
{
    return dump_coords(f, "Char", &c.ori_coord, &c.coord, true) && dump_candidates(f, &c, false) &&
           wrote(OCR_fprintf(f, " EngIDX:%3d   ConfirmIdx:%3d ", c.eng_idx, c.confirm_idx)) &&
           (!ids || wrote(OCR_fprintf(f, "   FidTag: 0x%04x ", static_cast<unsigned>(static_cast<int>(c.fid_tag)))));
}

/* An empty line, then the labelled coordinates of a block, subblock or line. */
template <class Record>
bool dump_entry(OCR_FILE *f, const char *label, const Record &r)
{
    return wrote(OCR_fprintf(f, "\n")) && dump_coords(f, label, &r.ori_coord, &r.coord, true);
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int OCR_Timer(void)
{
    return 1;
}

OCRK_API int TracePageInformation(const block_node *page)
{
    /* The walk is the whole trace: it reaches every character and leaves each
     * as it is. */
    for (const block_node *b = page; b; b = b->next)
        for (const subblock_node *s = b->subblock_list; s; s = s->next)
            for (const line_node *list : {s->line_list, s->line_list2})
                for (const line_node *l = list; l; l = l->next)
                    for (const char_node *c = l->char_list; c; c = c->next)
                        continue;
    return 1;
}

OCRK_API int DumpBlockListInformationToFile(const block_node *page, const char *file_name)
{
    if (!page || !file_name)
        return 0;
    OCR_FILE *f = OCR_fopen(file_name, "a+");
    if (!f)
        return 0;
    const bool ids = has_fid4vex5(page);
    /* The dump stops at the first write that fails; what went out before it stays. */
    bool ok = true;
    for (const block_node *b = page; ok && b; b = b->next) {
        ok = dump_entry(f, "Block", *b);
        for (const subblock_node *s = b->subblock_list; ok && s; s = s->next) {
            ok = dump_entry(f, "Sblk", *s);
            for (const line_node *l = s->line_list; ok && l; l = l->next) {
                ok = dump_entry(f, "Line", *l) && (!ids || dump_line_ids(f, *l));
                for (const char_node *c = l->char_list; ok && c; c = c->next)
                    ok = dump_char(f, *c, ids);
            }
        }
    }
    /* The close writes out what is still buffered, and may fail as a write does. */
    const bool closed = OCR_fclose(f) == 0;
    return ok && closed ? 1 : 0;
}

} // extern "C"
