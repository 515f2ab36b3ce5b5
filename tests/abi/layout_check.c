/* layout_check.c - the record layouts, pinned field by field.
 *
 * The offsets were worked out from the field tables (order, width, natural
 * alignment), not read off a compiler. The file is compiled as part of
 * c_headers_test on every platform (LP64 on x86-64 Linux, ILP32 on 32-bit
 * Windows and Linux, and on 64-bit Windows LLP64, which lays the records out as
 * LP64 does: they hold fixed-width integers and pointers, never a long) and with
 * gcc -m32 -fsyntax-only (ILP32). Each check is a C99 compile-time assertion.
 *
 * Built with OCRK_LAYOUT_PROGRAM it is also the program layout_check, which
 * prints the size of every record and the offset and size of each of its fields
 * as the platform it runs on lays them out, and compares the table with a
 * golden file (tests/data/abi/layout_ilp32.txt or layout_lp64.txt); with
 * OCRK_WRITE_GOLDEN=1 in the environment it writes the file instead. The two
 * tables must agree with the assertions above. */
#include <stddef.h>
#include <stdint.h>
#include "ocrkernel/record_types.h"
#include "ocrkernel/bank_image.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/image.h"
#include "corral/corral.h"

/* The extra level is needed because an operand of ## is pasted unexpanded. OCRK_CAT first expands
   its arguments and passes them on here, so __LINE__ arrives as a number; pasted directly, every
   check would get the same name ending in the word __LINE__. */
#define OCRK_CAT2(a, b) a##b
#define OCRK_CAT(a, b) OCRK_CAT2(a, b)
/* A false condition gives the array a size of -1, which a compiler must reject, and a true one
   gives a harmless one-character type that takes no storage. The condition has to be a constant
   expression. The type's name carries the line number, so two checks cannot share a line. */
#define OCRK_CHECK(cond) typedef char OCRK_CAT(layout_check_, __LINE__)[(cond) ? 1 : -1]
/* The size is pinned as well as the offsets, since it also covers what the offsets cannot show:
   the width of the last field and any padding after it. */
#define OCRK_SIZE(T, n) OCRK_CHECK(sizeof(T) == (n))
#define OCRK_AT(T, f, n) OCRK_CHECK(offsetof(T, f) == (n))

#if UINTPTR_MAX == 0xffffffffu
/* ILP32 */
OCRK_SIZE(ocr_rect, 16);
/* Four 32-bit coordinates with no gaps, 4 * 4 = 16 bytes. The order is left, top, right, bottom,
   unlike word_node and cpnt_node, whose coordinates run left, right, top, bottom, so the two forms
   cannot be copied over each other as a block. */
OCRK_AT(ocr_rect, left, 0);
OCRK_AT(ocr_rect, top, 4);
OCRK_AT(ocr_rect, right, 8);
OCRK_AT(ocr_rect, bottom, 12);
OCRK_SIZE(block_node, 220);
OCRK_AT(block_node, ori_coord, 0);
OCRK_AT(block_node, attr, 16);
/* The two coordinate and attribute areas before this pointer take 32 bytes, a multiple of 8, so it
   starts at 32 on both pointer widths; the layouts part only after it. */
OCRK_AT(block_node, subblock_list, 32);
OCRK_AT(block_node, next, 36);
OCRK_AT(block_node, aux1, 40);
OCRK_AT(block_node, coord, 44);
OCRK_AT(block_node, word_list, 60);
/* The area runs from 64 to 92, 28 bytes, which is seven 4-byte pointers; with 8-byte pointers the
   same seven take 56. */
OCRK_AT(block_node, cpnt_lists, 64);
OCRK_AT(block_node, param_area, 92);
OCRK_SIZE(subblock_node, 288);
OCRK_AT(subblock_node, ori_coord, 0);
/* This word between ori_coord and attr is what puts attr at 20 here, while block_node, line_node
   and char_node have it at 16. Code that reads attributes through a pointer to the wrong kind of
   record would be off by one word. */
OCRK_AT(subblock_node, aux1, 16);
OCRK_AT(subblock_node, attr, 20);
OCRK_AT(subblock_node, line_list, 36);
OCRK_AT(subblock_node, next, 40);
OCRK_AT(subblock_node, aux2, 44);
OCRK_AT(subblock_node, coord, 48);
OCRK_AT(subblock_node, aux3, 64);
OCRK_AT(subblock_node, line_count, 68);
OCRK_AT(subblock_node, char_size, 72);
OCRK_AT(subblock_node, aux4, 76);
OCRK_AT(subblock_node, direction, 80);
OCRK_AT(subblock_node, aux5, 84);
OCRK_AT(subblock_node, word_list, 88);
OCRK_AT(subblock_node, cpnt_list, 92);
OCRK_AT(subblock_node, word_list2, 96);
OCRK_AT(subblock_node, aux6, 100);
/* The area starts at 152 and the next field at 280, which leaves 128 bytes, the same room as
   block_node has from 92 to its end at 220. */
OCRK_AT(subblock_node, param_area, 152);
OCRK_AT(subblock_node, cpnt_list2, 280);
OCRK_AT(subblock_node, line_list2, 284);
OCRK_SIZE(line_node, 176);
OCRK_AT(line_node, ori_coord, 0);
OCRK_AT(line_node, attr, 16);
OCRK_AT(line_node, direction, 32);
OCRK_AT(line_node, char_list, 36);
OCRK_AT(line_node, next, 40);
OCRK_AT(line_node, coord, 44);
OCRK_AT(line_node, aux1, 60);
OCRK_AT(line_node, char_count, 64);
OCRK_AT(line_node, char_size, 68);
OCRK_AT(line_node, aux2, 72);
OCRK_AT(line_node, aux3, 76);
OCRK_AT(line_node, aux4, 80);
OCRK_AT(line_node, fid, 84);
OCRK_AT(line_node, score, 88);
OCRK_AT(line_node, aux5, 92);
OCRK_AT(line_node, fid4dbs, 144);
OCRK_AT(line_node, fid4vex5, 148);
OCRK_AT(line_node, aux6, 152);
OCRK_AT(line_node, aux7, 156);
OCRK_AT(line_node, aux8, 160);
OCRK_AT(line_node, no_break, 164);
OCRK_AT(line_node, aux9, 168);
/* Two bytes after aux9 and two before the pointer at 172: aux9 and rel_size share one 32-bit word,
   so widening either would move cpnt_list and change the size. */
OCRK_AT(line_node, rel_size, 170);
OCRK_AT(line_node, cpnt_list, 172);
OCRK_SIZE(char_node, 248);
OCRK_AT(char_node, ori_coord, 0);
OCRK_AT(char_node, attr, 16);
OCRK_AT(char_node, cand_count, 32);
OCRK_AT(char_node, cand_dist, 36);
/* The distances fill 36 to 76 and the codes 76 to 116, 40 bytes each. A change to the length of
   either array moves every field after it. */
OCRK_AT(char_node, cand_code, 76);
OCRK_AT(char_node, code_offset, 116);
/* An odd offset is possible only for data with byte alignment. The bytes from here up to 128 keep
   next on a pointer boundary in both layouts. */
OCRK_AT(char_node, aux1, 117);
OCRK_AT(char_node, next, 128);
OCRK_AT(char_node, char_type, 132);
OCRK_AT(char_node, width, 136);
OCRK_AT(char_node, height, 140);
OCRK_AT(char_node, coord, 144);
OCRK_AT(char_node, cpnt_list, 160);
OCRK_AT(char_node, confirm_idx, 164);
OCRK_AT(char_node, aux2, 165);
/* The byte at 171 completes the word that begins with confirm_idx at 164 + 4, so aux3 can start at
   172 without a gap. */
OCRK_AT(char_node, eng_idx, 171);
OCRK_AT(char_node, aux3, 172);
OCRK_AT(char_node, fid_tag, 196);
OCRK_AT(char_node, aux4, 198);
OCRK_SIZE(word_node, 64);
OCRK_AT(word_node, coord_left, 0);
OCRK_AT(word_node, coord_right, 4);
OCRK_AT(word_node, coord_top, 8);
OCRK_AT(word_node, coord_bottom, 12);
OCRK_AT(word_node, ori_left, 16);
OCRK_AT(word_node, ori_right, 20);
OCRK_AT(word_node, ori_top, 24);
OCRK_AT(word_node, ori_bottom, 28);
OCRK_AT(word_node, aux1, 32);
OCRK_AT(word_node, cpnt_list, 56);
OCRK_AT(word_node, next, 60);
OCRK_SIZE(cpnt_node, 64);
OCRK_AT(cpnt_node, coord_left, 0);
OCRK_AT(cpnt_node, coord_right, 4);
OCRK_AT(cpnt_node, coord_top, 8);
OCRK_AT(cpnt_node, coord_bottom, 12);
OCRK_AT(cpnt_node, ori_left, 16);
OCRK_AT(cpnt_node, ori_right, 20);
OCRK_AT(cpnt_node, ori_top, 24);
OCRK_AT(cpnt_node, ori_bottom, 28);
OCRK_AT(cpnt_node, aux1, 32);
OCRK_AT(cpnt_node, run_count, 40);
OCRK_AT(cpnt_node, aux2, 44);
OCRK_AT(cpnt_node, pixel_count, 48);
OCRK_AT(cpnt_node, aux3, 52);
OCRK_AT(cpnt_node, next, 56);
OCRK_AT(cpnt_node, block_next, 60);
OCRK_SIZE(record_node, 24);
OCRK_AT(record_node, payload, 0);
/* The payload fills 20 bytes, enough for a 4-byte pointer to follow directly; 8-byte pointers need
   a gap here, so the link lies at 24 in the other table. */
OCRK_AT(record_node, next, 20);
OCRK_SIZE(rtf_record_node, 8);
OCRK_AT(rtf_record_node, payload, 0);
OCRK_AT(rtf_record_node, next, 4);
OCRK_SIZE(sblk_record_node, 48);
OCRK_AT(sblk_record_node, payload, 0);
OCRK_AT(sblk_record_node, next, 44);
OCRK_SIZE(bank_info, 60);
OCRK_AT(bank_info, name, 0);
OCRK_AT(bank_info, handle, 32);
OCRK_AT(bank_info, record_size, 36);
OCRK_AT(bank_info, record_count, 40);
OCRK_AT(bank_info, segment_table, 44);
OCRK_AT(bank_info, records_per_segment, 48);
OCRK_AT(bank_info, segment_count, 52);
OCRK_AT(bank_info, segment_bytes, 56);
#else
/* LP64 */
OCRK_SIZE(ocr_rect, 16);
/* From here on, each pointer takes 8 bytes and starts at a multiple of 8. Fields before a record's
   first pointer keep their 32-bit offsets; later ones move by 4 for each pointer passed and by the
   padding put in for alignment. */
OCRK_AT(ocr_rect, left, 0);
OCRK_AT(ocr_rect, top, 4);
OCRK_AT(ocr_rect, right, 8);
OCRK_AT(ocr_rect, bottom, 12);
OCRK_SIZE(block_node, 264);
OCRK_AT(block_node, ori_coord, 0);
OCRK_AT(block_node, attr, 16);
OCRK_AT(block_node, subblock_list, 32);
OCRK_AT(block_node, next, 40);
OCRK_AT(block_node, aux1, 48);
OCRK_AT(block_node, coord, 52);
/* coord ends at 52 + 16 = 68, which is no multiple of 8, so 4 bytes of padding bring the pointer
   to 72. */
OCRK_AT(block_node, word_list, 72);
OCRK_AT(block_node, cpnt_lists, 80);
OCRK_AT(block_node, param_area, 136);
OCRK_SIZE(subblock_node, 328);
OCRK_AT(subblock_node, ori_coord, 0);
OCRK_AT(subblock_node, aux1, 16);
OCRK_AT(subblock_node, attr, 20);
/* attr ends at 20 + 16 = 36 and the pointer needs 40, so the extra word that shifted attr also
   costs 4 bytes of padding here. */
OCRK_AT(subblock_node, line_list, 40);
OCRK_AT(subblock_node, next, 48);
OCRK_AT(subblock_node, aux2, 56);
OCRK_AT(subblock_node, coord, 60);
OCRK_AT(subblock_node, aux3, 76);
OCRK_AT(subblock_node, line_count, 80);
OCRK_AT(subblock_node, char_size, 84);
OCRK_AT(subblock_node, aux4, 88);
OCRK_AT(subblock_node, direction, 92);
OCRK_AT(subblock_node, aux5, 96);
OCRK_AT(subblock_node, word_list, 104);
OCRK_AT(subblock_node, cpnt_list, 112);
OCRK_AT(subblock_node, word_list2, 120);
OCRK_AT(subblock_node, aux6, 128);
OCRK_AT(subblock_node, param_area, 180);
/* param_area ends at 180 + 128 = 308, and 4 bytes of padding follow before the pointer at 312. Two
   pointers then end the record at 328. */
OCRK_AT(subblock_node, cpnt_list2, 312);
OCRK_AT(subblock_node, line_list2, 320);
OCRK_SIZE(line_node, 192);
OCRK_AT(line_node, ori_coord, 0);
OCRK_AT(line_node, attr, 16);
OCRK_AT(line_node, direction, 32);
OCRK_AT(line_node, char_list, 40);
OCRK_AT(line_node, next, 48);
/* From this field to cpnt_list every offset is the 32-bit one plus 12: 4 bytes of padding before
   char_list and 4 more for each of char_list and next. For example, score goes from 88 to 100. */
OCRK_AT(line_node, coord, 56);
OCRK_AT(line_node, aux1, 72);
OCRK_AT(line_node, char_count, 76);
OCRK_AT(line_node, char_size, 80);
OCRK_AT(line_node, aux2, 84);
OCRK_AT(line_node, aux3, 88);
OCRK_AT(line_node, aux4, 92);
OCRK_AT(line_node, fid, 96);
OCRK_AT(line_node, score, 100);
OCRK_AT(line_node, aux5, 104);
OCRK_AT(line_node, fid4dbs, 156);
OCRK_AT(line_node, fid4vex5, 160);
OCRK_AT(line_node, aux6, 164);
OCRK_AT(line_node, aux7, 168);
OCRK_AT(line_node, aux8, 172);
OCRK_AT(line_node, no_break, 176);
OCRK_AT(line_node, aux9, 180);
OCRK_AT(line_node, rel_size, 182);
OCRK_AT(line_node, cpnt_list, 184);
OCRK_SIZE(char_node, 264);
OCRK_AT(char_node, ori_coord, 0);
OCRK_AT(char_node, attr, 16);
OCRK_AT(char_node, cand_count, 32);
OCRK_AT(char_node, cand_dist, 36);
OCRK_AT(char_node, cand_code, 76);
OCRK_AT(char_node, code_offset, 116);
OCRK_AT(char_node, aux1, 117);
OCRK_AT(char_node, next, 128);
OCRK_AT(char_node, char_type, 136);
OCRK_AT(char_node, width, 140);
OCRK_AT(char_node, height, 144);
OCRK_AT(char_node, coord, 148);
/* coord ends at 148 + 16 = 164, so 4 bytes of padding come first. The fields after this pointer
   lie 12 bytes past their 32-bit places, as confirm_idx does at 176 against 164. */
OCRK_AT(char_node, cpnt_list, 168);
OCRK_AT(char_node, confirm_idx, 176);
OCRK_AT(char_node, aux2, 177);
OCRK_AT(char_node, eng_idx, 183);
OCRK_AT(char_node, aux3, 184);
OCRK_AT(char_node, fid_tag, 208);
/* The offset grows by 12 over the 32-bit layout but the record by 16, from 248 to 264. The other 4
   bytes are padding at the end, which keeps the pointers aligned when records stand in an array. */
OCRK_AT(char_node, aux4, 210);
OCRK_SIZE(word_node, 72);
OCRK_AT(word_node, coord_left, 0);
OCRK_AT(word_node, coord_right, 4);
OCRK_AT(word_node, coord_top, 8);
OCRK_AT(word_node, coord_bottom, 12);
OCRK_AT(word_node, ori_left, 16);
OCRK_AT(word_node, ori_right, 20);
OCRK_AT(word_node, ori_top, 24);
OCRK_AT(word_node, ori_bottom, 28);
OCRK_AT(word_node, aux1, 32);
/* Everything before this pointer ends at 56, a multiple of 8, so no padding is needed and the
   record grows only by its two wider pointers, from 64 to 72. */
OCRK_AT(word_node, cpnt_list, 56);
OCRK_AT(word_node, next, 64);
OCRK_SIZE(cpnt_node, 72);
OCRK_AT(cpnt_node, coord_left, 0);
OCRK_AT(cpnt_node, coord_right, 4);
OCRK_AT(cpnt_node, coord_top, 8);
OCRK_AT(cpnt_node, coord_bottom, 12);
OCRK_AT(cpnt_node, ori_left, 16);
OCRK_AT(cpnt_node, ori_right, 20);
OCRK_AT(cpnt_node, ori_top, 24);
OCRK_AT(cpnt_node, ori_bottom, 28);
OCRK_AT(cpnt_node, aux1, 32);
OCRK_AT(cpnt_node, run_count, 40);
OCRK_AT(cpnt_node, aux2, 44);
OCRK_AT(cpnt_node, pixel_count, 48);
OCRK_AT(cpnt_node, aux3, 52);
OCRK_AT(cpnt_node, next, 56);
OCRK_AT(cpnt_node, block_next, 64);
OCRK_SIZE(record_node, 32);
OCRK_AT(record_node, payload, 0);
OCRK_AT(record_node, next, 24);
OCRK_SIZE(rtf_record_node, 16);
OCRK_AT(rtf_record_node, payload, 0);
OCRK_AT(rtf_record_node, next, 8);
OCRK_SIZE(sblk_record_node, 56);
OCRK_AT(sblk_record_node, payload, 0);
/* The payload is 44 bytes, as the 32-bit table shows, and 4 bytes of padding carry the link to 48. */
OCRK_AT(sblk_record_node, next, 48);
OCRK_SIZE(bank_info, 72);
OCRK_AT(bank_info, name, 0);
OCRK_AT(bank_info, handle, 32);
OCRK_AT(bank_info, record_size, 36);
OCRK_AT(bank_info, record_count, 40);
/* record_count ends at 44, so the pointer waits until 48. With its own 4 extra bytes, that moves
   the fields after it by 8: records_per_segment goes from 48 to 56. */
OCRK_AT(bank_info, segment_table, 48);
OCRK_AT(bank_info, records_per_segment, 56);
OCRK_AT(bank_info, segment_count, 60);
OCRK_AT(bank_info, segment_bytes, 64);
#endif

/* The image records are plain 32-bit fields on both. */
OCRK_SIZE(bank_image, 12);
OCRK_AT(bank_image, handle, 0);
OCRK_AT(bank_image, bytes_per_row, 4);
OCRK_AT(bank_image, rows, 8);
OCRK_SIZE(ocr_point, 8);
OCRK_AT(ocr_point, x, 0);
OCRK_AT(ocr_point, y, 4);

/* Seen from a subblock, the attribute area lies one 32-bit word later. */
OCRK_CHECK(offsetof(subblock_node, attr) == offsetof(block_node, attr) + 4);

/* The same on both: records of 32-bit fields only. */
OCRK_SIZE(layout_parameter, 52);
/* Six 32-bit fields come before this one, 6 * 4 = 24. With gap_valid as the thirteenth and last,
   at 12 * 4 = 48, the two offsets and the size of 52 catch a field added or removed on either side
   of char_gap. */
OCRK_AT(layout_parameter, char_gap, 24);
OCRK_AT(layout_parameter, gap_valid, 48);

/* The cut record: a 16-bit count and two pointers. */
#if UINTPTR_MAX == 0xffffffffu
OCRK_SIZE(profile_cuts, 12);
/* The count takes only 2 bytes; 2 more of padding align the pointer. */
OCRK_AT(profile_cuts, pos, 4);
OCRK_AT(profile_cuts, kind, 8);
#else
OCRK_SIZE(profile_cuts, 24);
/* Here the 2-byte count is followed by 6 bytes of padding, so the record takes 8 + 8 + 8 = 24
   bytes, twice its 32-bit size. */
OCRK_AT(profile_cuts, pos, 8);
OCRK_AT(profile_cuts, kind, 16);
#endif

#ifdef OCRK_LAYOUT_PROGRAM
/* ---- the table at run time ---------------------------------------------------- */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "golden.h"

/* One line of the printed table. Records and fields share one flat array: a record's row comes
   first and the field rows after it belong to it until the next record's row. */
struct layout_row {
    const char *name;  /* the record's, or the field's */
    int is_field;
    /* Zero and not printed for a record's own row. */
    size_t offset;
    size_t size;
};

/* The # operator takes the name as it is spelled in the source, so the printed names follow the
   declarations, and renaming a record or a field changes the text to be compared. */
#define RECORD(T) {#T, 0, 0, sizeof(T)}
/* sizeof does not evaluate its operand, so the null pointer only supplies the field's type and is
   never followed. */
#define FIELD(T, f) {#f, 1, offsetof(T, f), sizeof(((T *)0)->f)}

/* The order of the rows is the order of the text, so moving one changes the comparison as much as
   a changed offset does. Nothing derives the rows from the headers: a new field must be added here
   by hand. Fields without an assertion above, such as those of histogram_info, are held only by
   this table and the golden file. */
static const struct layout_row rows[] = {
    RECORD(ocr_rect),
    FIELD(ocr_rect, left), FIELD(ocr_rect, top), FIELD(ocr_rect, right), FIELD(ocr_rect, bottom),
    RECORD(cpnt_node),
    FIELD(cpnt_node, coord_left), FIELD(cpnt_node, coord_right), FIELD(cpnt_node, coord_top),
    FIELD(cpnt_node, coord_bottom), FIELD(cpnt_node, ori_left), FIELD(cpnt_node, ori_right),
    FIELD(cpnt_node, ori_top), FIELD(cpnt_node, ori_bottom), FIELD(cpnt_node, aux1),
    FIELD(cpnt_node, run_count), FIELD(cpnt_node, aux2), FIELD(cpnt_node, pixel_count),
    FIELD(cpnt_node, aux3), FIELD(cpnt_node, next), FIELD(cpnt_node, block_next),
    RECORD(word_node),
    FIELD(word_node, coord_left), FIELD(word_node, coord_right), FIELD(word_node, coord_top),
    FIELD(word_node, coord_bottom), FIELD(word_node, ori_left), FIELD(word_node, ori_right),
    FIELD(word_node, ori_top), FIELD(word_node, ori_bottom), FIELD(word_node, aux1),
    FIELD(word_node, cpnt_list), FIELD(word_node, next),
    RECORD(char_node),
    FIELD(char_node, ori_coord), FIELD(char_node, attr), FIELD(char_node, cand_count),
    FIELD(char_node, cand_dist), FIELD(char_node, cand_code), FIELD(char_node, code_offset),
    FIELD(char_node, aux1), FIELD(char_node, next), FIELD(char_node, char_type),
    FIELD(char_node, width), FIELD(char_node, height), FIELD(char_node, coord),
    FIELD(char_node, cpnt_list), FIELD(char_node, confirm_idx), FIELD(char_node, aux2),
    FIELD(char_node, eng_idx), FIELD(char_node, aux3), FIELD(char_node, fid_tag),
    FIELD(char_node, aux4),
    RECORD(line_node),
    FIELD(line_node, ori_coord), FIELD(line_node, attr), FIELD(line_node, direction),
    FIELD(line_node, char_list), FIELD(line_node, next), FIELD(line_node, coord),
    FIELD(line_node, aux1), FIELD(line_node, char_count), FIELD(line_node, char_size),
    FIELD(line_node, aux2), FIELD(line_node, aux3), FIELD(line_node, aux4), FIELD(line_node, fid),
    FIELD(line_node, score), FIELD(line_node, aux5), FIELD(line_node, fid4dbs),
    FIELD(line_node, fid4vex5), FIELD(line_node, aux6), FIELD(line_node, aux7),
    FIELD(line_node, aux8), FIELD(line_node, no_break), FIELD(line_node, aux9),
    FIELD(line_node, rel_size), FIELD(line_node, cpnt_list),
    RECORD(subblock_node),
    FIELD(subblock_node, ori_coord), FIELD(subblock_node, aux1), FIELD(subblock_node, attr),
    FIELD(subblock_node, line_list), FIELD(subblock_node, next), FIELD(subblock_node, aux2),
    FIELD(subblock_node, coord), FIELD(subblock_node, aux3), FIELD(subblock_node, line_count),
    FIELD(subblock_node, char_size), FIELD(subblock_node, aux4), FIELD(subblock_node, direction),
    FIELD(subblock_node, aux5), FIELD(subblock_node, word_list), FIELD(subblock_node, cpnt_list),
    FIELD(subblock_node, word_list2), FIELD(subblock_node, aux6), FIELD(subblock_node, param_area),
    FIELD(subblock_node, cpnt_list2), FIELD(subblock_node, line_list2),
    RECORD(block_node),
    FIELD(block_node, ori_coord), FIELD(block_node, attr), FIELD(block_node, subblock_list),
    FIELD(block_node, next), FIELD(block_node, aux1), FIELD(block_node, coord),
    FIELD(block_node, word_list), FIELD(block_node, cpnt_lists), FIELD(block_node, param_area),
    RECORD(record_node),
    FIELD(record_node, payload), FIELD(record_node, next),
    RECORD(rtf_record_node),
    FIELD(rtf_record_node, payload), FIELD(rtf_record_node, next),
    RECORD(sblk_record_node),
    FIELD(sblk_record_node, payload), FIELD(sblk_record_node, next),
    RECORD(bank_info),
    FIELD(bank_info, name), FIELD(bank_info, handle), FIELD(bank_info, record_size),
    FIELD(bank_info, record_count), FIELD(bank_info, segment_table),
    FIELD(bank_info, records_per_segment), FIELD(bank_info, segment_count),
    FIELD(bank_info, segment_bytes),
    RECORD(bank_image),
    FIELD(bank_image, handle), FIELD(bank_image, bytes_per_row), FIELD(bank_image, rows),
    RECORD(ocr_point),
    FIELD(ocr_point, x), FIELD(ocr_point, y),
    RECORD(profile_cuts),
    FIELD(profile_cuts, count), FIELD(profile_cuts, pos), FIELD(profile_cuts, kind),
    RECORD(histogram_info),
    FIELD(histogram_info, type), FIELD(histogram_info, reserved), FIELD(histogram_info, value1),
    FIELD(histogram_info, value2),
    RECORD(layout_parameter),
    FIELD(layout_parameter, char_width), FIELD(layout_parameter, char_height),
    FIELD(layout_parameter, char_pitch), FIELD(layout_parameter, width_conf),
    FIELD(layout_parameter, height_conf), FIELD(layout_parameter, pitch_conf),
    FIELD(layout_parameter, char_gap), FIELD(layout_parameter, left_gap),
    FIELD(layout_parameter, right_gap), FIELD(layout_parameter, direction),
    FIELD(layout_parameter, line_extent), FIELD(layout_parameter, size_valid),
    FIELD(layout_parameter, gap_valid),
};

/* The table as text: "pointer N" first, then each record as "NAME SIZE" and its
 * fields, in declaration order, as "  FIELD OFFSET SIZE". */
static size_t table_text(char *out, size_t room)
{
    /* used is the length the text would have without a limit, so it can pass room once a line is
       cut. */
    size_t i, used;
    /* The pointer width comes first, so a golden file made for the other width differs from its
       first line on. */
    used = (size_t)snprintf(out, room, "pointer %u\n", (unsigned)sizeof(void *));
    /* The test on used must come before each write: past the end, room - used would wrap round to
       a huge size and out + used would point outside the buffer. */
    for (i = 0; i < sizeof rows / sizeof rows[0] && used < room; ++i) {
        const struct layout_row *r = &rows[i];
        /* With ocr_rect, the record gives "ocr_rect 16" and its second field, indented by two
           spaces, "  top 4 4": name, offset, size. */
        if (r->is_field)
            used += (size_t)snprintf(out + used, room - used, "  %s %u %u\n", r->name,
                                     (unsigned)r->offset, (unsigned)r->size);
        else
            used += (size_t)snprintf(out + used, room - used, "%s %u\n", r->name, (unsigned)r->size);
    }
    /* The terminating zero is not counted. A result of room or more tells the caller that the text
       was cut short. */
    return used;
}

/* Static, so its 16 KB do not lie on the stack. */
static char got[16384];

/* Exit status 0 means that the table agreed or was written, 1 that it failed, 2 that the arguments
   were wrong. The assertions are compiled into this program too, so it cannot be built where they
   do not hold. */
int main(int argc, char **argv)
{
    size_t n;
    if (argc != 2) {
        fprintf(stderr, "usage: layout_check GOLDEN_TABLE\n");
        return 2;
    }
    n = table_text(got, sizeof got);
    /* Equality is already too long, since the terminating zero needs the last byte: a text of
       16384 characters would lose its final one. */
    if (n >= sizeof got) {
        fprintf(stderr, "the table does not fit its buffer\n");
        return 1;
    }
    /* Printed before the comparison, so the platform's real layout can be seen in the output also
       when the check fails. */
    fputs(got, stdout);
    if (!ocrk_golden_check("the layout table", got, n, argv[1], 1))
        return 1;
    /* In writing mode the file has just been made from this same table, so there is no agreement
       to report. */
    if (!ocrk_golden_writing())
        printf("the layouts agree with %s\n", argv[1]);
    return 0;
}
#endif /* OCRK_LAYOUT_PROGRAM */
