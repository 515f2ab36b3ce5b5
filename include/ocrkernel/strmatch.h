/* strmatch.h - string matching: alignment, similarity, word lists and field patterns.
 *
 * All functions work on byte strings ended by a zero byte. A byte with the high
 * bit set is the lead byte of a double-byte character whose trail byte follows
 * it; the code parameters are not consulted for that.
 *
 * Look-alike classes. The alignment treats some ASCII characters as alike; the
 * cost of aligning two different members of one class:
 *   cost 0   0 O o | 1 I l '|' | C c | P p | V v | W w | X x
 *   cost 1   2 Z z | 5 S s | , .
 *   cost 4   7 ? | : ; | h n
 *   cost 7   8 9 g q | f r t | 6 G | K k
 * any other pair of different bytes costs 8 (16 for a double-byte character).
 *
 * Pattern mode. match_FLE reads its pattern with these place holders: "A" any
 * upper-case letter, "a" any lower-case letter, "n" any digit, the byte 0xA4 any
 * byte with the high bit set and the pair 0xA4 0xA4 any double-byte character;
 * every other byte stands for itself.
 *
 * State. match_two_string, match_wordlist and match_FLE share one process-wide
 * alignment state: they must not run on two threads at once. str_similarity and
 * most_similar_str_in_db keep their working storage in the call.
 */
#ifndef OCRKERNEL_STRMATCH_H
#define OCRKERNEL_STRMATCH_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

/* Longest string, in bytes, that match_two_string, match_wordlist and match_FLE
 * accept on either side. */
#define OCRK_MATCH_MAX_LEN 128

/* match_two_string() - map every byte of s onto a byte position of t.
 *
 * s is cut into chunks of 4 or 5 bytes (never splitting a double-byte character;
 * the last chunk holds what remains). Each chunk's bytes take the non-decreasing
 * positions of t that cost least: equal or look-alike characters, near the byte's
 * own place (2 per position of distance), positions not yet taken by an earlier
 * chunk (8 more for a taken one), one byte per position (8 for a byte that shares
 * its predecessor's position). Of equal costs the assignment whose positions,
 * compared from the chunk's last byte back, are smallest wins. Of the leading
 * bytes of a chunk that share its first position, the first whose character
 * matches it (equal, look-alike or a pattern place; cost below 8) keeps it and
 * the others get -1; every later byte keeps its position, matching or not,
 * unless it shares it with the byte before it. Finally, of two mappings that
 * cross, the one farther from its own place is dropped, on a tie the one of the
 * later byte of s (only positions of t below strlen(s) take part in this).
 *
 * \param[in]   s    at most 128 bytes; read up to its terminator or 129 bytes
 * \param[in]   t    at most 128 bytes; read up to its terminator or 129 bytes
 * \param[out]  out  strlen(s) entries: the position in t of each byte of s, or -1
 * \return  0; -1 when s, t or out is NULL or s or t is longer than 128 bytes,
 *          and then out is not written.
 *
 * A lone lead byte at the end of s (its trail byte missing) takes part in no
 * alignment and gets -1. A byte with the high bit set that the alignment meets
 * as the last byte of a chunk without its trail byte is compared as a single
 * byte. An empty t maps every byte to -1. */
OCRK_API int OCRK_CALL match_two_string(const char *s, const char *t, int16_t *out);

/* str_similarity() - similarity of two strings from 0 to 100.
 *
 * With k the length of the longest common subsequence of the two byte strings
 * (a double-byte character counts as two bytes) and la, lb their lengths:
 * 100 for equal strings; otherwise k * 200 / (la + lb), then, when the lengths
 * differ by d, multiplied by (la + lb - d) / (la + lb), both in integer
 * arithmetic. Strings of any length are measured exactly.
 *
 * \return  the similarity; 0 when a or b is NULL or empty; -1 when the shorter
 *          string is longer than 256 bytes and working memory cannot be had. */
OCRK_API int32_t OCRK_CALL str_similarity(const char *a, const char *b);

/* most_similar_str_in_db() - the record of a table whose string is most similar
 * to the query.
 *
 * The string of record k starts at table + k * size + offset and ends at its
 * terminator. Records first to last are scored with str_similarity; the first
 * record with the highest similarity wins, and the scan stops at the first record
 * that reaches 100.
 *
 * \param[in]   query   the string looked for
 * \param[in]   table   the records, size bytes each
 * \param[in]   size    record size in bytes, 1 or more
 * \param[in]   first   first record number scanned, 0 or more
 * \param[in]   last    last record number scanned, 0 or more
 * \param[in]   offset  offset of the string in a record, below strlen(query)
 * \param[out]  out     the best similarity, 0 when no record scores above 0
 * \return  the number of the best record; first when no record scores above 0
 *          (also when last < first); -1 when query, table or out is NULL, size is
 *          not positive, first, last or offset is negative, the query is empty,
 *          offset is not below the query's length, or the query is longer than
 *          256 bytes and working memory cannot be had; out is not written then. */
OCRK_API int OCRK_CALL most_similar_str_in_db(const char *query, const char *table, int32_t size,
                                    int32_t first, int32_t last, int32_t offset,
                                    int32_t *out);

/* match_FLE() - force s into the shape of a field pattern.
 *
 * s is mapped onto the pattern in pattern mode (see above). A byte of s mapped to
 * a place of its kind ("n" and a digit, "A" and an upper-case letter, "a" and a
 * lower-case letter, a 0xA4 0xA4 pair and a double-byte character) is put at that
 * place. An unmapped byte whose own position in the pattern is a place "n", "A"
 * or "a" is put there when the place's correction table turns it into a
 * character of the kind:
 *   "n": ! ( ) : ; I J [ ] f i j l t { | } -> 1; ? -> 7; C D O Q c o -> 0;
 *        G b -> 6; $ S s -> 5; Z z -> 2; g q -> 9
 *   "A": ! ( ) 1 : ; [ ] i j l { | } -> I; $ 5 s -> S; 0 o -> O; 2 z -> Z;
 *        6 -> G; 8 -> R; b -> D; and c h k m p t u v w x y as capitals
 *   "a": ! ( ) 1 : ; I [ ] { | } -> l; $ 5 S -> s; + -> t; 0 O -> o; 2 Z -> z;
 *        9 -> g; and B C F H J K M P U V W X Y as small letters
 * Every fixed byte of the pattern is copied in, and places that got no
 * character hold the fill character. The result has the pattern's length.
 *
 * \param[in,out]  s        at most 128 bytes, with room for strlen(pattern) + 1
 * \param[in]      pattern  at most 128 bytes
 * \param[in]      fill     the byte of the places left empty
 * \return  s. s is left unchanged when s or pattern is NULL or either is longer
 *          than 128 bytes.
 *
 * A double-byte character is put into a 0xA4 0xA4 place only when its trail byte
 * is in s. strlen(pattern) + 1 bytes are always written, so a fill of 0 leaves
 * zero bytes inside s. */
OCRK_API char *OCRK_CALL match_FLE(char *s, const char *pattern, char fill);

/* match_wordlist() - put in place of s the word of a list that s matches best.
 *
 * The list holds count words, each ended by one or more zero bytes. s is mapped
 * onto every word (match_two_string); a word scores the number of bytes of s that
 * got a position, plus 1 when the first byte did. The word with the highest
 * score, the earliest of equal ones, replaces s.
 *
 * \param[in,out]  s      at most 128 bytes, with room for the longest word
 * \param[in]      list   count words; nothing after the count-th word is read
 * \param[in]      count  number of words, 1 or more
 * \param[out]     out    128 entries: the map of s onto the best word (the first
 *                        strlen(s) entries, s as it was), -1 in the others
 * \return  the number of the best word, from 0; -1 when s, list or out is NULL,
 *          count is not positive, or no word maps a byte of s; s and out are
 *          unchanged then. A word longer than 128 bytes scores 0. */
OCRK_API int OCRK_CALL match_wordlist(char *s, const char *list, int16_t count, int16_t *out);

/* WordListLen() - length in bytes of a list of count words.
 *
 * The bytes from the start of the list to the end of the count-th word, the zero
 * bytes before and between the words included, the terminator of the last word
 * not. Nothing after the count-th word is read.
 *
 * \return  the length, 65535 at most (a longer list gives 65535); 0 when the list
 *          is NULL, starts with a zero byte or count is not positive. */
OCRK_API uint16_t OCRK_CALL WordListLen(const char *list, int16_t count);

OCRK_END_DECLS

#endif /* OCRKERNEL_STRMATCH_H */
