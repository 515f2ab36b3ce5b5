/* records.h - record pools, tree copies and releases, packed attributes.
 *
 * Every node record comes from a pool of its own type. A pool draws banks of
 * records from libcorral: the first take opens bank 0, every take that finds the
 * free list empty opens the next bank, up to ten banks. Records are handed out
 * cleared (all zero, except a character's char_type, which is -1); a returned
 * record is the next one handed out (last in, first out), and a fresh bank hands
 * out its records from the highest index down.
 *
 * Pool             bank names                        records per bank   at 10 banks
 * block            BLOCK_LIST0 .. BLOCK_LIST9                10              100
 * subblock         SUBBLOCK_LIST0 ..                       1000           10 000
 * line             LINE_LIST0 ..                           1000           10 000
 * char             CHAR_LIST0 ..                           4000           40 000
 * cpnt             CPNT_LIST0 ..                          10000          100 000
 * word             WORD_LIST0 ..                           2000           20 000
 * record           RECORD_LIST0 ..                          400             4000
 * sblk_record      SBLK_RECORD_LIST0 ..                     400             4000
 * rtf_record       RTF_RECORD_LIST0 ..                      400             4000
 *
 * Diagnostics go to the console through OCR_printf, one line each:
 *   open    a bank could not be created:    "<pool>_node_open() error\n"
 *   fetch   a record address was null:      char and sblk_record only,
 *                                           "<pool>_node_open mem_get_bank() NULL\n"
 *   empty   a take failed:                  "<pool> free list is empty\n"
 *                                           ("sblk record ...", "rtf record ...";
 *                                           the word pool prints none)
 *   init    an init_ function failed:       "<pool>_node_open() error\n"
 *                                           ("rtf record_node_open() error\n";
 *                                           the cpnt pool prints none)
 *   alloc   an _alloc function failed:      "<pool>_node_alloc err\n"
 *                                           (subblock: "subblock_node_open() error\n";
 *                                           the char pool prints none)
 *   twice   a record released twice in a    "<pool> freed twice\n"
 *           row (the second is refused):    ("sblk record ...", "rtf record ...")
 * A full pool (ten banks, no free record) prints no open message.
 *
 * A record released twice in a row is the record the pool took back last, at
 * the head of its free list: the second release (of any of the nine types, by
 * the _free functions or a cascading release) changes nothing, so the record is
 * handed out once and the rest of the free list stays. A record released again
 * after others is not recognised.
 *
 * Closing a pool (close_ functions, ResetMemoryManagementSystem) frees all its
 * banks at once and invalidates every record of that type ever handed out.
 *
 * Further down: deep copies and cascading releases of record trees, the blank
 * and tab factories, and the packed attribute area.
 */
#ifndef OCRKERNEL_RECORDS_H
#define OCRKERNEL_RECORDS_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

/* init_block() and its kind - open one more bank of the pool.
 * Not a once-only initialiser: each call opens a further bank, ahead of the free
 * records already there. No pool needs it before its first _alloc.
 * Returns 1, or -1 when no bank can be opened (ten banks already, or the bank
 * cannot be created or filled); then the pool's init message is printed. */
OCRK_API int OCRK_CALL init_block(void);
OCRK_API int OCRK_CALL init_subblock(void);
OCRK_API int OCRK_CALL init_line(void);
OCRK_API int OCRK_CALL init_char(void);
OCRK_API int OCRK_CALL init_cpnt(void);
OCRK_API int OCRK_CALL init_word(void);
OCRK_API int OCRK_CALL init_record(void);
OCRK_API int OCRK_CALL init_sblk_record(void);
OCRK_API int OCRK_CALL init_rtf_record(void);

/* close_block() and its kind - free every bank of the pool; the next take starts
 * again from bank 0. Every record of the type handed out before is invalid.
 * Returns 1. */
OCRK_API int OCRK_CALL close_block(void);
OCRK_API int OCRK_CALL close_subblock(void);
OCRK_API int OCRK_CALL close_line(void);
OCRK_API int OCRK_CALL close_char(void);
OCRK_API int OCRK_CALL close_cpnt(void);
OCRK_API int OCRK_CALL close_word(void);
OCRK_API int OCRK_CALL close_record(void);
OCRK_API int OCRK_CALL close_sblk_record(void);
OCRK_API int OCRK_CALL close_rtf_record(void);

/* block_alloc() and its kind - take a cleared record from the pool.
 * Returns the record (all zero; a character's char_type is -1), or OCRK_BAD_PTR
 * (the all-ones pointer, not NULL) when none can be had; then the pool's empty
 * message and its alloc message are printed. */
OCRK_API block_node *OCRK_CALL block_alloc(void);
OCRK_API subblock_node *OCRK_CALL subblock_alloc(void);
OCRK_API line_node *OCRK_CALL line_alloc(void);
OCRK_API char_node *OCRK_CALL char_alloc(void);
OCRK_API cpnt_node *OCRK_CALL cpnt_alloc(void);
OCRK_API word_node *OCRK_CALL word_alloc(void);
OCRK_API record_node *OCRK_CALL record_alloc(void);
OCRK_API sblk_record_node *OCRK_CALL sblk_record_alloc(void);
OCRK_API rtf_record_node *OCRK_CALL rtf_record_alloc(void);

/* cpnt_free() and its kind - return one record to its pool; nothing it points to
 * is released (free a word's cpnt_list before the word). cpnt_free clears the
 * component's block_next first. Returns 1, also for NULL and for a record
 * released twice in a row (neither changes anything; the second prints the
 * pool's "freed twice" message). Blocks, subblocks, lines and characters are
 * released with everything they hold: block_free and its kind, below. */
OCRK_API int OCRK_CALL cpnt_free(cpnt_node *cpnt);
OCRK_API int OCRK_CALL word_free(word_node *word);
OCRK_API int OCRK_CALL record_free(record_node *record);
OCRK_API int OCRK_CALL sblk_record_free(sblk_record_node *record);
OCRK_API int OCRK_CALL rtf_record_free(rtf_record_node *record);

/* ResetMemoryManagementSystem() - close and reopen every pool, in the order block,
 * subblock, line, char, cpnt, word, record, sblk_record, rtf_record. Every record
 * handed out before is invalid afterwards. Returns 1 whatever the reopening gives. */
OCRK_API int OCRK_CALL ResetMemoryManagementSystem(void);

/* report_unfreed_memory_buffer() - kept for the callers' shutdown sequence; does
 * nothing. */
OCRK_API void OCRK_CALL report_unfreed_memory_buffer(void);

/* ---- Tree copies and releases -------------------------------------------------
 *
 * A copy is deep: it owns fresh records for every list it holds, so the copy and
 * its source can be edited and released independently. A copied record starts as
 * a field-for-field copy of its source (boxes, attribute area, param_area and the
 * caller-owned aux fields included); its own next is NULL, and each list it holds
 * is a copy of the source's list in the same order. Every component of a copied
 * component list has next equal to block_next, so the list can hang from a
 * character, line, word or subblock (followed through next) and from a block's
 * cpnt_lists (followed through block_next) alike.
 *
 * The source is only read. Records are taken with the _alloc functions, so a pool
 * that cannot give one prints what its _alloc function prints. A copy is all or
 * nothing: when any record it needs cannot be had, a component included, it
 * stops there, every record already taken for it goes back to its pool, and the
 * result is NULL.
 *
 * A release takes one record with its subtree: it does not follow the record's
 * own next, so unlink the record from its list first. Copies and releases walk
 * the lists iteratively; a list's length is bounded only by the pools. A
 * released record's list heads are NULL, so releasing it again straight away
 * releases nothing more, and its pool refuses the record itself with its
 * "freed twice" message.
 */

/* duplicate_block() - copy a block with its subblocks (and everything under
 * them), its word_list with the words' components, and all seven cpnt_lists.
 * A block's component list is followed through block_next, as it is linked and
 * released; members chained only through block_next are all copied.
 * Returns the copy, or NULL for a NULL source or when a record cannot be had. */
OCRK_API block_node *OCRK_CALL duplicate_block(const block_node *src);

/* duplicate_subblock() - copy a subblock with line_list and line_list2 (lines with
 * their characters and components), word_list and word_list2 (words with their
 * components), cpnt_list and cpnt_list2.
 * Returns the copy, or NULL for a NULL source or when a record cannot be had. */
OCRK_API subblock_node *OCRK_CALL duplicate_subblock(const subblock_node *src);

/* duplicate_line() - copy a line with its characters (each with its components)
 * and its cpnt_list.
 * Returns the copy, or NULL for a NULL source or when a record cannot be had. */
OCRK_API line_node *OCRK_CALL duplicate_line(const line_node *src);

/* duplicate_char() - copy a character with its cpnt_list.
 * Returns the copy, or NULL for a NULL source or when a record cannot be had. */
OCRK_API char_node *OCRK_CALL duplicate_char(const char_node *src);

/* duplicate_word() - copy a word with its cpnt_list.
 * Returns the copy, or NULL for a NULL source or when a record cannot be had. */
OCRK_API word_node *OCRK_CALL duplicate_word(const word_node *src);

/* duplicate_cpnt_list() - copy a whole component list, following next from src.
 * The copies are linked in the same order through both next and block_next; the
 * last has both NULL.
 * Returns the first copied component; NULL for a NULL (empty) source, or when a
 * component cannot be had (then every copy made so far has gone back). */
OCRK_API cpnt_node *OCRK_CALL duplicate_cpnt_list(const cpnt_node *src);

/* char_free() - release a character: every component of its cpnt_list (through
 * next), then the character itself.
 * Returns 1, also for NULL (which changes nothing). */
OCRK_API int OCRK_CALL char_free(char_node *chr);

/* line_free() - release a line: every character of char_list with char_free,
 * every component of cpnt_list, then the line itself. The rest of the list the
 * line is on is not touched.
 * Returns 1, also for NULL (which changes nothing). */
OCRK_API int OCRK_CALL line_free(line_node *line);

/* subblock_free() - release a subblock: the lines of line_list, then of
 * line_list2, with line_free; the words of word_list, then of word_list2, each
 * after its components; the components of cpnt_list, then of cpnt_list2; then
 * the subblock itself. Each list field is set to NULL once its list is released.
 * Returns 1, also for NULL (which changes nothing). */
OCRK_API int OCRK_CALL subblock_free(subblock_node *subblock);

/* block_free() - release a block: every subblock of subblock_list with
 * subblock_free; every word of word_list after its components; then each of
 * cpnt_lists[0] to cpnt_lists[6], following block_next (a member whose
 * block_next is NULL ends its list, whatever its next holds); then the block
 * itself. Each list field is set to NULL once its list is released.
 * Returns 1, also for NULL (which changes nothing). */
OCRK_API int OCRK_CALL block_free(block_node *block);

/* NewBlankChar() - take a blank character for a line: cand_count 1, cand_code[0]
 * -32 (the space), cand_dist[0] 0, char_type 9 (OCRK_CHAR_BLANK), no components.
 * Returns the character, or OCRK_BAD_PTR (the all-ones pointer, not NULL) when
 * none can be had; the character pool prints why ("char free list is empty\n"). */
OCRK_API char_node *OCRK_CALL NewBlankChar(void);

/* NewTabChar() - take a tab character for a line: cand_count 1, cand_code[0] -94,
 * cand_dist[0] 0, char_type 18 (OCRK_CHAR_TAB), no components.
 * Returns the character, or NULL (not OCRK_BAD_PTR, unlike NewBlankChar) when
 * none can be had; the character pool prints why, as for NewBlankChar. */
OCRK_API char_node *OCRK_CALL NewTabChar(void);

/* ---- Packed attributes ---------------------------------------------------------
 *
 * Blocks, subblocks, lines and characters carry a 16-byte attribute area (attr)
 * holding 25 small typed properties in bytes 0 to 10. The functions take the
 * address of the area itself (b->attr, s->attr, ...), not of the record, so they
 * serve all four record types alike (a subblock's area lies one word further in).
 * A nibble is four bits: high = bits 7..4, low = bits 3..0; bit 0 is the least
 * significant.
 *
 * Type  Byte  Bits         Valid      Read as
 *   0    0    whole byte   1..119     signed 8-bit
 *   1    1    high nibble  1..4       0..15
 *   2    1    low nibble   0..5       0..15
 *   3    2    high nibble  0..2       0..15
 *   4    2    low nibble   0..1       0..15
 *   5    3    high nibble  0..4       0..15
 *   6    3    low nibble   1..12      0..15
 *   7    7    bit 7        0, 1       flag
 *   8    4    whole byte   0..255     unsigned 8-bit
 *   9    7    bit 6        0, 1       flag
 *  10    5    high nibble  1..3       0..15
 *  11    7    bit 5        0, 1       flag
 *  12    7    bit 4        0, 1       flag
 *  13    7    bit 3        0, 1       flag
 *  14    6    whole byte   1..127     signed 8-bit
 *  15    5    low nibble   0..3       0..15
 *  16    7    bit 0        0, 1       flag
 *  17    7    bit 2        0, 1       flag
 *  18    9    low nibble   0..4       0..15
 *  19    8    high nibble  0..15      0..15
 *  20    8    bit 3        0, 1       flag
 *  21    8    bit 2        0, 1       flag
 *  22    9    high nibble  0..15      0..15
 *  23    8    bit 1        0, 1       flag
 *  24   10    bit 5        0, 1       flag
 *
 * Bit 1 of byte 7, bit 0 of byte 8, every bit of byte 10 but bit 5, and bytes 11
 * to 15 belong to no attribute and are never changed. Types 25 and above do not
 * exist (a negative type passed in is a large unsigned number). A valid value is
 * never negative, so -1 always means failure. Nothing is printed.
 */

/* Number of attribute types: 0 to OCRK_ATTR_TYPES - 1. */
#define OCRK_ATTR_TYPES 25

/* get_attribute() - read attribute type from the area.
 * Stores the value read through out (when out is not NULL), valid or not; a type
 * that does not exist stores 0; a NULL area leaves out alone.
 * Returns the value, or -1 when the area is NULL, the type does not exist, or the
 * stored value lies outside the type's valid values. */
OCRK_API int32_t OCRK_CALL get_attribute(uint32_t type, const uint8_t *area, int32_t *out);

/* set_attribute() - store value as attribute type of the area, changing only the
 * attribute's own bits (a whole byte, a nibble or one bit).
 * Returns the value, or -1 (and changes nothing) when the area is NULL, the type
 * does not exist or the value is not among the type's valid values. */
OCRK_API int32_t OCRK_CALL set_attribute(uint32_t type, uint8_t *area, int32_t value);

/* copy_attribute() - copy attribute type from the src area to the dst area: reads
 * it as get_attribute does and stores it as set_attribute does.
 * Returns the value copied, or -1 (dst unchanged) when either area is NULL, the
 * type does not exist or the source holds an invalid value. src and dst may be
 * the same area. */
OCRK_API int32_t OCRK_CALL copy_attribute(uint32_t type, const uint8_t *src, uint8_t *dst);

OCRK_END_DECLS

#endif /* OCRKERNEL_RECORDS_H */
