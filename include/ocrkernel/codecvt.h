/* codecvt.h - character codes: code sets, class index, patch classes, front ends, code pages, BIG5/GB transcoding, code parameters.
 *
 * A character code is an unsigned 16-bit value: a single byte as itself, a
 * double-byte character as lead byte * 256 + trail byte. Functions taking a code
 * read only the low 16 bits of their argument.
 *
 * A class index is what the recognizer names a character by:
 *   0             no character (every code-to-index function answers 0 for a code it rejects)
 *   1 and above   a double-byte character of the code set (layouts below)
 *   -1 to -31     a patch class: a punctuation class common to all code sets
 *   -32 to -255   a single byte, negated (space is -32, "(" is -40)
 * A code below 0x100 maps to its negation (0 stays 0), so the control bytes 1 to 31
 * land on the patch classes.
 *
 * Index layouts (n is the linear number of a code within its set):
 *   BIG5  n = (lead - 0x81) * 157 + t + 1, t = trail - 0x40 (0x40..0x7E) or trail - 0x62 (0xA1..0xFE)
 *         0xA440..0xC67E -> 1..5401      0xC940..0xFEFE -> 5402..13879
 *         0xC6A1..0xC8FE -> 13880..14287 0x8140..0xA3FE -> 14288..19782
 *         with the Hong Kong classes 13081..13880 taken first in both directions
 *   GB    n = (lead - 0xA1) * 94 + trail - 0xA1 + 1
 *         0xB0A1..0xD7F9 -> 1..3755      0xD8A1..0xF7FE -> 3756..6763
 *         0xA1A1..0xAFFE -> 6764..8173   0xD7FA..0xD7FE -> 8174..8178
 *   SJIS  n = (lead - 0x81) * 188 + t, t = trail - 0x3F (0x40..0x7E) or trail - 0x40 (0x80..0xFC)
 *         0x889F..0x9872 -> 281..3245    0x989F..0x9FFC -> 3246..4655
 *         0xE040..0xEA9E -> 4656..6629   0x8140..0x889E -> 6630..8039
 *         0x9873..0x989E -> 0 (the gap between the kanji levels); 1..280 are the
 *         Japanese patch classes
 *   KSC   lead 0xA1..0xFD, trail 0xA1..0xFE -> 1..8742
 *         lead 0x81..0xA0, trail 0x41..0xFE -> 8743..14822
 *         lead 0xA1..0xC6, trail 0x41..0xA0 -> 14823..18470
 *
 * The single-character conversions and the patch functions read no code parameter
 * and keep no state. The string and numeral functions read the code parameters
 * set with SetCodeParameter at the moment of the call. The parameters are
 * process-wide and unguarded: set them before conversions start.
 */
#ifndef OCRKERNEL_CODECVT_H
#define OCRKERNEL_CODECVT_H

#include "ocrk_base.h"
#include "record_types.h"

/* Code-set identifiers (unsigned 8-bit values). 255 is accepted everywhere and
 * treated exactly like CODE_ENGLISH; every other value is an unsupported set. */
#define CODE_BIG5    0 /* BIG5, traditional Chinese (code page 950) */
#define CODE_GB      1 /* GB 2312, simplified Chinese (code page 936) */
#define CODE_SJIS    2 /* Shift-JIS, Japanese (code page 932) */
#define CODE_KSC     3 /* KSC 5601 with its extended Hangul area, Korean (code page 949) */
#define CODE_ENGLISH 4 /* single-byte text only (code page 1252) */
#define CODE_UNICODE 5 /* UTF-16 code units; valid only as the display code set */

/* The largest class index of each code set. */
#define OCRK_BIG5_LAST_INDEX 19782
#define OCRK_GB_LAST_INDEX   8178
#define OCRK_SJIS_LAST_INDEX 8039
#define OCRK_KSC_LAST_INDEX  18470

/* The Hong Kong classes of BIG5: indexes 13081 to 13880, of which 13096 to 13879
 * hold characters (codes of the BIG5 user-defined areas, lead bytes 0x89..0xA0
 * and 0xFA..0xFE). */
#define OCRK_HONGKONG_FIRST_INDEX 13081
#define OCRK_HONGKONG_LAST_INDEX  13880

/* The codes given for a character without a counterpart (both are the double
 * circle): GB for a BIG5 code, BIG5 for a GB code. */
#define OCRK_GB_DEFAULT_CODE   0xA1F2
#define OCRK_BIG5_DEFAULT_CODE 0xA1B7

/* The longest code-table folder, in characters, without the terminating zero. */
#define OCRK_CODE_FOLDER_MAX 259

OCRK_BEGIN_DECLS

/* ---- code to class index ---------------------------------------------------- */

/* BIG5_to_index() - the class index of a BIG5 code (low 16 bits).
 * A code of a Hong Kong class gives 13081 + its position in the Hong Kong table
 * (the first position when the code stands twice); otherwise a code below 0x100
 * gives its negation, a code with lead 0x81..0xFE and trail 0x40..0x7E or
 * 0xA1..0xFE its layout index. Returns 0 for code 0 and every other code. */
OCRK_API int32_t OCRK_CALL BIG5_to_index(uint32_t code);

/* GB_to_index() - the class index of a GB code (low 16 bits): the negation of a
 * code below 0x100, the layout index of lead 0xA1..0xF7 with trail 0xA1..0xFE.
 * Returns 0 for every other code. */
OCRK_API int32_t OCRK_CALL GB_to_index(uint32_t code);

/* SJIS_to_index() - the class index of a Shift-JIS code (low 16 bits): the
 * negation of a code below 0x100, the layout index of 0x8140..0x9FFC and
 * 0xE040..0xEA9E with trail 0x40..0xFC other than 0x7F. Returns 0 for every
 * other code and for the gap 0x9873..0x989E. */
OCRK_API int32_t OCRK_CALL SJIS_to_index(uint32_t code);

/* KSC_to_index() - the class index of a KSC code (low 16 bits): the negation of a
 * code below 0x100, the layout index of the three areas. Returns 0 for every other
 * code (the extended areas count their trail bytes without gaps, so codes such as
 * 0x815B that hold no character still have an index). */
OCRK_API int32_t OCRK_CALL KSC_to_index(uint32_t code);

/* ---- class index to code ---------------------------------------------------- */

/* Index_to_BIG5() - the BIG5 code of a class index.
 * 13081..13880 give the Hong Kong table's entry (0 for an unassigned class);
 * otherwise the index goes through IndexPatch(CODE_BIG5, index) first. A patched
 * index of -32..-255 gives the byte; 0, -256 and below, and indexes above 19782
 * give 0x0020 (space). */
OCRK_API uint16_t OCRK_CALL Index_to_BIG5(int32_t index);

/* Index_to_GB() - the GB code of a class index, after IndexPatch(CODE_GB, index).
 * -32..-255 give the byte; 0, -256 and below, and indexes above 8178 give 0x0020. */
OCRK_API uint16_t OCRK_CALL Index_to_GB(int32_t index);

/* Index_to_SJIS() - the Shift-JIS code of a class index, after
 * IndexPatch(CODE_SJIS, index), which turns the Japanese patch classes into their
 * codes. -32..-255 give the byte; 0, -256 and below, the reserved indexes 50..89
 * and 111, and indexes above 8039 give 0x0020. */
OCRK_API uint16_t OCRK_CALL Index_to_SJIS(int32_t index);

/* Index_to_KSC() - the KSC code of a class index, without patching: -1..-255 give
 * the byte (a patch class -k gives the byte k); 0, -256 and below, and indexes
 * above 18470 give 0x0020. */
OCRK_API uint16_t OCRK_CALL Index_to_KSC(int32_t index);

/* ---- patch classes -------------------------------------------------------------- */

/* IndexPatch() - the real class index of a patch class in a code set (low 16 bits
 * of code_set). For CODE_BIG5..CODE_KSC a common class -1..-31 gives the index of
 * its punctuation code in that set; for CODE_SJIS the Japanese classes 1..49,
 * 90..110 and 112..280 give the index of their symbol or kana code. Every other
 * index, and every index of another code set, is returned unchanged. */
OCRK_API int32_t OCRK_CALL IndexPatch(int32_t code_set, int32_t index);

/* IndexReversePatch() - folds the real index of a patch character of a code set
 * (low 16 bits of code_set) back into its patch class, by the set's reverse list;
 * for CODE_SJIS an index of a hiragana or katakana code also gives its kana class
 * 112..280. The reverse lists are not the inverse of IndexPatch: the class -7 is
 * never folded back, the BIG5 vertical parentheses fold to -40 and -41 ("(" and
 * ")"), KSC 202 folds to -8, SJIS 6641 folds to -25 and the SJIS full-width
 * parentheses to 101 and 102. Every other index is returned unchanged. */
OCRK_API int32_t OCRK_CALL IndexReversePatch(int32_t code_set, int32_t index);

/* ---- front ends ------------------------------------------------------------------ */

/* The front ends convert between a code of the application's side and a class
 * index of the recognizer's, reading the code parameters at every call:
 *
 *   function                        index side        code side         BIG5/GB  Unicode
 *   Code_to_index_for_train(_with_offset)
 *                                   index set         display set       yes      display set 5
 *   Index_to_code(_with_offset)     index set         display set       yes      display set 5
 *   Code_to_index                   display set       index set         yes      none (5 gives 0)
 *   CodeToIndex, IndexToCode        index set         index set         no       no
 *
 * The index side picks BIG5_to_index .. KSC_to_index (Index_to_BIG5 ..
 * Index_to_KSC); CODE_ENGLISH and 255 take single bytes only (a code gives its
 * negated low 16 bits, 0 when DBCS says it is double-byte; an index of -32 or below
 * gives its negation as 16 bits, any other 0). When the index side is BIG5 and the
 * code side GB, a code is first turned into BIG5 with GB_to_BIG5s (and an index's
 * BIG5 code into GB with BIG5_to_GBs), and the other way round for index side GB
 * and code side BIG5. Shift-JIS and KSC are never transcoded: a code of another
 * set (Unicode included) gives index 0, and an index gives its Shift-JIS or KSC
 * code whatever the display set (as a UTF-16 unit for CODE_UNICODE). An
 * unsupported index side gives 0.
 *
 * Unicode: with display set CODE_UNICODE the code is a UTF-16 unit, converted one
 * character at a time through the code page of the index set (BIG5 950, GB 936,
 * Shift-JIS 932, KSC 949, any other 1252; the default ANSI code page when the
 * system cannot serve that one) with OCR_MultiByteToWideChar and
 * OCR_WideCharToMultiByte; a code-table file converts only towards Unicode, so
 * the way back goes to the system even while that file is selected. A unit
 * without a character in the code page becomes "?" (0x3F) on the system path and
 * 0 through the built-in table of 1252. */

/* Code_to_index_for_train() - the class index of the index set for a code of the
 * display set (low 16 bits; a UTF-16 unit when the display set is CODE_UNICODE).
 * Returns the index, or 0 for a code without one, an index set of Shift-JIS or KSC
 * with another display set, and an unsupported index set. */
OCRK_API int32_t OCRK_CALL Code_to_index_for_train(uint32_t code);

/* Code_to_index_for_train_with_offset() - as Code_to_index_for_train, also telling
 * which traditional form a BIG5 code is when the index set is GB and the display
 * set BIG5: *offset receives the position (0-based) of the code among the forms
 * that GB_to_BIG5 gives for its GB code, 0 when it is not among them and for every
 * other pair of sets. offset may be NULL (then only the index is answered).
 * Returns the index as Code_to_index_for_train. */
OCRK_API int32_t OCRK_CALL Code_to_index_for_train_with_offset(uint32_t code, int8_t *offset);

/* Code_to_index() - the class index of the display set for a code of the index set
 * (low 16 bits): the parameters are read the other way round from
 * Code_to_index_for_train. Returns the index, or 0 when the display set is
 * CODE_UNICODE, for a code without an index, Shift-JIS or KSC from another set,
 * and an unsupported display set. */
OCRK_API int32_t OCRK_CALL Code_to_index(uint32_t code);

/* Index_to_code() - the code of the display set for a class index of the index
 * set; a UTF-16 unit when the display set is CODE_UNICODE. Returns the code: as
 * Index_to_BIG5 .. Index_to_KSC for an index without a character (0x0020, or 0 for
 * an unassigned Hong Kong class; the Unicode unit of that code for CODE_UNICODE);
 * for CODE_ENGLISH and 255 the negated index when -32 or below, else 0; 0 for an
 * unsupported index set. */
OCRK_API uint16_t OCRK_CALL Index_to_code(int32_t index);

/* Index_to_code_with_offset() - as Index_to_code, choosing among the traditional
 * forms when the index set is GB and the display set BIG5: the form at position
 * (low 8 bits, signed) in what GB_to_BIG5 gives for the GB code, or the first form
 * (OCRK_BIG5_DEFAULT_CODE when there is none) when the position is negative or
 * beyond the forms. */
OCRK_API uint16_t OCRK_CALL Index_to_code_with_offset(int32_t index, int32_t position);

/* CodeToIndex() - the class index of a code (low 16 bits) in the index set, without
 * transcoding or Unicode: BIG5_to_index .. KSC_to_index, or for CODE_ENGLISH and 255
 * the single-byte rule. Returns 0 for an unsupported index set. */
OCRK_API int32_t OCRK_CALL CodeToIndex(uint32_t code);

/* IndexToCode() - the code of a class index in the index set, without transcoding
 * or Unicode: Index_to_BIG5 .. Index_to_KSC, or for CODE_ENGLISH and 255 the
 * negated index when -32 or below, else 0. Returns 0 for an unsupported index set. */
OCRK_API uint16_t OCRK_CALL IndexToCode(int32_t index);

/* ---- code pages -------------------------------------------------------------------- */

/* Conversions between multibyte text and UTF-16 units (uint16_t) for Windows code
 * page numbers. Eight code pages convert through tables of the library's own:
 *
 *   932 "sjis.bin"   936 "gb.bin"   949 "ksc.bin"   950 "big5.bin"
 *        files of the code-table folder (set_code_converte_path), each read
 *        whole into memory of the library's own when its code page is selected
 *   1250, 1251, 1252, 1253
 *        built in: exactly the byte values that these Windows code pages define
 *        (251, 255, 251 and 239 of them)
 *
 * Every other code page (0 included), and 932..950 when the file is missing, is
 * not a regular file, or cannot be read or held in memory, is the platform's
 * conversion with the same arguments (the system's on Windows, iconv elsewhere);
 * the next call tries the file again. A FIFO, a folder, a device or a socket at a
 * table file's name counts as a missing file, and opening it never waits.
 *
 * Table format: 4-byte records of code (a single byte, or lead byte * 256 + trail
 * byte) and UTF-16 unit, both unsigned 16-bit little-endian, sorted by code
 * ascending, ended by a record of code 0xFFFF (whose unit is 0 in the files of the
 * library). The records are counted up to that record, at most 65536, never past
 * the file's end: a file without it is cut at its last whole record; a file
 * shorter than one record, or a folder and file name longer than
 * OCRK_CODE_FOLDER_MAX (259) characters together, is not used (the platform
 * converts). A code is found by binary search over the records up to the
 * terminating one; a code without a record gives the unit 0 (and a unit without a
 * record the byte 0).
 *
 * One table is selected at a time: the first conversion for one of the eight code
 * pages selects its table, which is kept until a conversion for any other code
 * page releases it. close_code_converter does not release it. A file's table is
 * the file as it was read when its code page was selected: a file rewritten, cut
 * short or removed while its table is selected changes no answer (and raises no
 * signal) until that table is released; the next selection reads the file again.
 * The selection is process-wide and unguarded: conversions must not overlap. */

/* The Windows flag values that the platform's conversions take. */
#define OCRK_MB_PRECOMPOSED       0x001 /* accepted; no composition is done */
#define OCRK_MB_ERR_INVALID_CHARS 0x008 /* an invalid sequence fails the call */
#define OCRK_WC_ERR_INVALID_CHARS 0x080 /* UTF-8 only: a lone surrogate fails the call */
#define OCRK_WC_COMPOSITECHECK    0x200 /* accepted; no composition is done */

/* OCR_MultiByteToWideChar() - converts multibyte text of a code page into UTF-16.
 * Through a table: mb_len bytes of mb are read (all up to the first zero byte when
 * mb_len is negative); when the table is a file, a byte that CChHigh reports as a
 * lead byte (it follows the index code set, not the code page) forms one code
 * with the next byte, and a lead byte without its trail (the last byte, or one
 * before a zero byte) is looked up alone; every character writes one unit, 0 for a
 * code without a record; a zero byte ends the conversion, writing a 0 unit (when
 * there is room for it) that is not counted; at most wide_cap units are written
 * (no size query: a capacity of 0 converts nothing). flags do not matter.
 * A code-table file that changes while its table is selected gives the old
 * answers: the table is the file as read at the selection.
 * Returns, through a table, the number of characters converted, or -1 when mb or
 * wide is NULL; otherwise what the platform's MultiByteToWideChar answers for the
 * same arguments (the units written, or 0 on failure). Nothing past mb_len bytes
 * is read on either path. */
OCRK_API int32_t OCRK_CALL OCR_MultiByteToWideChar(uint32_t code_page, uint32_t flags, const char *mb,
                                         int32_t mb_len, uint16_t *wide, int32_t wide_cap);

/* OCR_WideCharToMultiByte() - converts UTF-16 into multibyte text of a code page.
 * Through a built-in table: at most mb_cap units, and at most wide_len units when
 * wide_len is not negative, each giving one byte, the low byte of the code of its
 * first record (0 for a unit without one); a 0 unit ends the conversion, writing a
 * 0 byte that is not counted. The tables of the files convert only towards
 * Unicode: through one nothing is written and the answer is 0. flags,
 * default_char and used_default do not matter through a table (used_default is
 * not written). A selected file's table answers 0 whatever happens to the file
 * afterwards, until it is released.
 * Returns, through a table, the number of units converted, 0 for a file's table,
 * or -1 when wide or mb is NULL; otherwise what the platform's WideCharToMultiByte
 * answers for the same arguments (the bytes written, or 0 on failure; a unit the
 * code page cannot hold becomes default_char, or "?" when it is NULL, and sets
 * *used_default). Nothing past wide_len units is read on either path. */
OCRK_API int32_t OCRK_CALL OCR_WideCharToMultiByte(uint32_t code_page, uint32_t flags, const uint16_t *wide,
                                         int32_t wide_len, char *mb, int32_t mb_cap,
                                         const char *default_char, int32_t *used_default);

/* ---- BIG5/GB transcoding and Chinese numerals --------------------------------------- */

/* BIG5_to_GB() - the GB code of the simplified form of a BIG5 code (low 16 bits).
 * A code below 0x80 is passed through. The trail byte 0x7F is read as 0xA1.
 * Returns 1 with *out set, or 0 with *out = OCRK_GB_DEFAULT_CODE when the lead byte
 * is outside 0xA1..0xF9, the trail outside 0x40..0xFE or in 0x80..0xA0, or the
 * character has no GB form. Returns 0 and writes nothing when out is NULL. */
OCRK_API int32_t OCRK_CALL BIG5_to_GB(uint32_t code, uint16_t *out);

/* BIG5_to_GBs() - as BIG5_to_GB, answering the code itself: the GB code, the code
 * when below 0x80, else OCRK_GB_DEFAULT_CODE. */
OCRK_API uint16_t OCRK_CALL BIG5_to_GBs(uint32_t code);

/* GB_to_BIG5() - the BIG5 codes of the traditional forms of a GB code (low 16
 * bits), the default form first; out must hold eight codes.
 * Returns the number written: 1 for a code below 0x80 (passed through) or a
 * character with one form (out[0] only is written); 2 to 7 for several forms,
 * the rest of the eight codes then set to 0; 0 with out[0] =
 * OCRK_BIG5_DEFAULT_CODE when the lead byte is outside 0xA1..0xF7, the trail
 * outside 0xA1..0xFE, or the character has no BIG5 form. Returns 0 and writes
 * nothing when out is NULL. */
OCRK_API int32_t OCRK_CALL GB_to_BIG5(uint32_t code, uint16_t *out);

/* GB_to_BIG5s() - the default BIG5 form of a GB code (low 16 bits): the code when
 * below 0x80, else the first traditional form, else OCRK_BIG5_DEFAULT_CODE. */
OCRK_API uint16_t OCRK_CALL GB_to_BIG5s(uint32_t code);

/* convert_string_to_display_code() - converts a zero-terminated text of the index
 * code set into the display code set.
 * The same set on both sides copies the text. Index set GB with display set BIG5
 * converts each double-byte character with GB_to_BIG5s; index set BIG5 with
 * display set GB with BIG5_to_GBs; a character without a counterpart becomes the
 * default code. A byte is a lead byte when CChHigh says so; a lead byte directly
 * before the terminating zero is copied as a single byte, and nothing past the
 * terminator is read. The output is as long as the source: out must hold the
 * source's length plus one; out may be the source itself.
 * Returns the number of bytes written without the terminating zero; 0 when either
 * pointer is NULL (nothing written) or the pair of code sets is not converted
 * (out then holds an empty text). */
OCRK_API int32_t OCRK_CALL convert_string_to_display_code(const char *source, char *out);

/* convert_CNumber_to_digit() - the class index of the ASCII digit that a Chinese
 * numeral 一..九 of the index code set stands for: -49 ("1") to -57 ("9").
 * Under every code set 19343 and 19344 (the BIG5 vertical parentheses) give -40
 * and -41; under SJIS also 6658 (the bar 0x815C) gives -49 and 147 (the kana
 * class of つ) gives -56. Every other index is returned unchanged. */
OCRK_API int32_t OCRK_CALL convert_CNumber_to_digit(int32_t index);

/* be_Chinese_number() - 1 when the index is one of the numerals 一..九 and 十 of
 * the index code set (BIG5, GB, SJIS or KSC), else 0. */
OCRK_API int32_t OCRK_CALL be_Chinese_number(int32_t index);

/* ---- code parameters -------------------------------------------------------------- */

/* init_code_converter() - the counterpart of close_code_converter; changes nothing.
 * Returns 1. */
OCRK_API int32_t OCRK_CALL init_code_converter(void);

/* close_code_converter() - empties the code-table folder; the code parameters and
 * a selected code table stay as they are. Returns 1. */
OCRK_API int32_t OCRK_CALL close_code_converter(void);

/* set_code_converte_path() - names the folder of the code-table files. The text is
 * joined directly in front of a file name, so it ends with a path separator.
 * Returns 1 when stored; 0, with the previous folder kept, when folder is NULL or
 * empty or longer than OCRK_CODE_FOLDER_MAX (259) characters (a longer text is
 * refused, never cut; at most 260 bytes of it are read). */
OCRK_API int32_t OCRK_CALL set_code_converte_path(const char *folder);

/* SetCodeParameter() - sets the display code set (the application's text) and the
 * index code set (the recognizer's class index), the low 8 bits of each; every
 * value is accepted (an unsupported one makes the front ends answer 0). Both start
 * at CODE_BIG5. Returns 1. */
OCRK_API int32_t OCRK_CALL SetCodeParameter(int32_t display_code_set, int32_t index_code_set);

/* GetCodeParameter() - reads the display and index code sets into the non-NULL
 * pointers. Returns 1. */
OCRK_API int32_t OCRK_CALL GetCodeParameter(uint8_t *display_code_set, uint8_t *index_code_set);

/* DBCS() - 1 when the code (low 16 bits) is a double-byte code of the index code
 * set: 0x8000..0x9FFF and 0xE000..0xFFFF under SJIS, 0x8000 and above otherwise;
 * else 0. */
OCRK_API int32_t OCRK_CALL DBCS(uint32_t code);

/* CChHigh() - 1 when the byte (low 8 bits) is the lead byte of a double-byte
 * character of the index code set: 0x81..0x9F and 0xE0..0xFF under SJIS, 0x81..0xFF
 * otherwise (0x80 never); else 0. */
OCRK_API int32_t OCRK_CALL CChHigh(int32_t byte);

/* PRINTABLECHAR() - 1 when the byte (low 8 bits) is 0x20 or above, else 0. */
OCRK_API int32_t OCRK_CALL PRINTABLECHAR(int32_t byte);

OCRK_END_DECLS

#endif /* OCRKERNEL_CODECVT_H */
