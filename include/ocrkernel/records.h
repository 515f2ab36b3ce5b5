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
 * A full pool (ten banks, no free record) prints no open message.
 *
 * Closing a pool (close_ functions, ResetMemoryManagementSystem) frees all its
 * banks at once and invalidates every record of that type ever handed out.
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
OCRK_API int init_block(void);
OCRK_API int init_subblock(void);
OCRK_API int init_line(void);
OCRK_API int init_char(void);
OCRK_API int init_cpnt(void);
OCRK_API int init_word(void);
OCRK_API int init_record(void);
OCRK_API int init_sblk_record(void);
OCRK_API int init_rtf_record(void);

/* close_block() and its kind - free every bank of the pool; the next take starts
 * again from bank 0. Every record of the type handed out before is invalid.
 * Returns 1. */
OCRK_API int close_block(void);
OCRK_API int close_subblock(void);
OCRK_API int close_line(void);
OCRK_API int close_char(void);
OCRK_API int close_cpnt(void);
OCRK_API int close_word(void);
OCRK_API int close_record(void);
OCRK_API int close_sblk_record(void);
OCRK_API int close_rtf_record(void);

/* block_alloc() and its kind - take a cleared record from the pool.
 * Returns the record (all zero; a character's char_type is -1), or OCRK_BAD_PTR
 * (the all-ones pointer, not NULL) when none can be had; then the pool's empty
 * message and its alloc message are printed. */
OCRK_API block_node *block_alloc(void);
OCRK_API subblock_node *subblock_alloc(void);
OCRK_API line_node *line_alloc(void);
OCRK_API char_node *char_alloc(void);
OCRK_API cpnt_node *cpnt_alloc(void);
OCRK_API word_node *word_alloc(void);
OCRK_API record_node *record_alloc(void);
OCRK_API sblk_record_node *sblk_record_alloc(void);
OCRK_API rtf_record_node *rtf_record_alloc(void);

/* cpnt_free() and its kind - return one record to its pool; nothing it points to
 * is released (free a word's cpnt_list before the word). cpnt_free clears the
 * component's block_next first. Returns 1, also for NULL (which changes nothing). */
OCRK_API int cpnt_free(cpnt_node *cpnt);
OCRK_API int word_free(word_node *word);
OCRK_API int record_free(record_node *record);
OCRK_API int sblk_record_free(sblk_record_node *record);
OCRK_API int rtf_record_free(rtf_record_node *record);

/* ResetMemoryManagementSystem() - close and reopen every pool, in the order block,
 * subblock, line, char, cpnt, word, record, sblk_record, rtf_record. Every record
 * handed out before is invalid afterwards. Returns 1 whatever the reopening gives. */
OCRK_API int ResetMemoryManagementSystem(void);

/* report_unfreed_memory_buffer() - kept for the callers' shutdown sequence; does
 * nothing. */
OCRK_API void report_unfreed_memory_buffer(void);

OCRK_END_DECLS

#endif /* OCRKERNEL_RECORDS_H */
