/* results.h - recognition results: result assembly, Class II filter, field identifiers, dumps.
 *
 * Candidates. A character holds cand_count valid candidates (0 to 10) in two
 * parallel arrays, cand_code (class indexes, cand_code[0] the recognised
 * character) and cand_dist (distances, the smallest first). A class index below
 * zero is minus a single-byte code (-32 the space, -65 "A"); zero and above are
 * double-byte characters of the index code set. Where a function below walks the
 * candidates, a cand_count above 10 counts as 10 and one below 0 as 0, so that no
 * slot outside the arrays is ever read or written.
 *
 * Nothing here prints, except the pools' own messages when a character record
 * cannot be had; the error word is kept for the callers and never set by these
 * functions.
 */
#ifndef OCRKERNEL_RESULTS_H
#define OCRKERNEL_RESULTS_H

#include "ocrk_base.h"
#include "record_types.h"

/* Slots of a candidate array. */
#define OCRK_CAND_SLOTS 10

/* The fixed candidate lists: distances of the blank and of the rules' slots. */
#define OCRK_SPACE_DIST 10000

/* The Class II mark table covers the class indexes 0 .. OCRK_CLASS_II_MARKS - 1. */
#define OCRK_CLASS_II_MARKS 15000

/* The plain-text result: the longest text written, in bytes, and the longest
 * name of the result file, in bytes without the terminating zero. */
#define OCRK_RESULT_TEXT_MAX 8191
#define OCRK_RESULT_NAME_MAX 259

/* The environment variable that names the folder of the plain-text result on
 * systems other than Windows (see WriteRecogntionResult). */
#define OCRK_RESULT_DIR_ENV "OCRK_OCRDBG_DIR"

OCRK_BEGIN_DECLS

/* ---- result assembly -------------------------------------------------------- */

/* OCR_IntersectRect() - the overlap of two rectangles.
 * The overlap is left = the larger left, top = the larger top, right = the
 * smaller right, bottom = the smaller bottom. It counts only when left < right and
 * top < bottom (both strict): rectangles that share an edge column or row, or
 * whose overlap is one pixel wide or high, do not intersect. result may be a or b.
 * Returns 1 with the overlap in result; 0 with result set to 0, 0, 0, 0 when they
 * do not intersect; 0 without writing anything when any pointer is NULL. */
OCRK_API int OCRK_CALL OCR_IntersectRect(ocr_rect *result, const ocr_rect *a, const ocr_rect *b);

/* OCR_CopyRect() - copy the four fields of src to dst.
 * Returns 1; 0, writing nothing, when either pointer is NULL. */
OCRK_API int OCRK_CALL OCR_CopyRect(ocr_rect *dst, const ocr_rect *src);

/* OCR_InsertCandidate() - make room for n = last - first + 1 entries (1 to 3) at
 * slots first .. last of a 10-entry candidate array and fill them with the first
 * n of v1, v2, v3. The entries from slot first on move up by n slots and the last
 * n entries of the array are dropped: the 9 - last entries starting at slot first
 * move to slots last + 1 .. 9. cand_count is not changed: the caller applies this to
 * cand_code and cand_dist alike and adjusts the count. Example: first 2, last 3 on
 * a0 .. a9 gives a0, a1, v1, v2, a2, a3, a4, a5, a6, a7.
 * Nothing changes when cand is NULL, first < 0, last > 9, first > last, or n > 3. */
OCRK_API void OCRK_CALL OCR_InsertCandidate(int32_t *cand, int first, int last, int32_t v1, int32_t v2,
                                  int32_t v3);

/* OCR_RecordSpaceInformation() - make a character a blank: cand_count 1 and the
 * candidate (code -32, distance OCRK_SPACE_DIST) in slot 0. Everything else,
 * char_type included, stays as it was (NewBlankChar, by contrast, gives type 9
 * and distance 0).
 * Returns c (NULL for NULL, changing nothing). */
OCRK_API char_node *OCRK_CALL OCR_RecordSpaceInformation(char_node *c);

/* OCR_RecordHorLineInformation() - make a character a horizontal rule:
 * char_type 3, cand_count 3, candidates (code, distance) (-7, 2000), (-7, 2010),
 * (-9, 2030) in slots 0 to 2. The other slots and fields stay as they were.
 * Returns c (NULL for NULL, changing nothing). */
OCRK_API char_node *OCRK_CALL OCR_RecordHorLineInformation(char_node *c);

/* OCR_RecordVerLineInformation() - make a character a vertical rule: char_type 3,
 * cand_count 5, candidates (-49, 2000), (-108, 2010), (-73, 2030), (-23, 2050),
 * (-9, 2070) in slots 0 to 4 ("1", "l", "I" and the marks -23 and -9). The other
 * slots and fields stay as they were.
 * Returns c (NULL for NULL, changing nothing). */
OCRK_API char_node *OCRK_CALL OCR_RecordVerLineInformation(char_node *c);

/* OCR_RemoveHongKongCharacter() - drop every candidate whose code is a Hong Kong
 * character of BIG5 (13096 to 13879): the later candidates of both arrays move
 * down one slot each time, in order, and cand_count is lowered.
 * Returns the number of candidates kept, which is also stored in cand_count; 0
 * for NULL and for a character without candidates (cand_count 0 or below), which
 * is left unchanged. */
OCRK_API int OCRK_CALL OCR_RemoveHongKongCharacter(char_node *c);

/* OCR_AppendOCRONresult() - widen the candidate list of a character recognised as
 * a single-byte character that is easily taken for others. When v = -cand_code[0]
 * is in 0 .. 126 and belongs to a confusion group, the group's k alternatives go
 * into slots 1 .. k of cand_code, the entries of slots 1 .. 9 - k move up to
 * k + 1 .. 9 (the last k are dropped), and cand_count becomes the smaller of
 * cand_count + k and 10; for ":" ";" "," "." it is then set to 3. Slot 0 and
 * cand_dist are not touched. The groups (selecting characters: alternatives):
 *   1 I ] l      : l 1 I ]          2 Z z : z 2 Z        5 S s : s 5 S
 *   6 G          : 6 G              7 ?   : 7 ?          8 9 g : g 9 8
 *   0 O o        : o 0 O            : ;   : : ;          , .   : . ,
 *   ! f i j r t | : 1 r t f
 * An alternative may repeat the first candidate. A NULL character, one without
 * candidates (cand_count 0 or below, whatever cand_code[0] holds), another
 * single-byte character or a double-byte one (index 0 or above) is left alone. */
OCRK_API void OCRK_CALL OCR_AppendOCRONresult(char_node *c);

/* OCR_AppendStringToLineStructure() - append the characters of a text to the end
 * of a line's char_list.
 * The text is walked to its terminating zero: a byte for which CChHigh answers 1
 * takes the next byte with it into one code (lead byte * 256 + trail byte); any
 * other byte is a code of its own. A lead byte directly before the terminator is
 * taken as a single byte, and nothing past the terminator is read. Each code
 * becomes a character from the character pool with cand_count 1, cand_code[0] =
 * Code_to_index_for_train_with_offset of the code (which writes the character's
 * code_offset) and fid_tag = tag; everything else stays as the pool hands it out
 * (zero boxes and distances, char_type -1). When the pool runs dry the
 * characters made so far are appended and the rest of the text is dropped (the
 * pool prints its messages).
 * Returns the line's new character count, which is also stored in char_count;
 * 0 when text or line is NULL (nothing changes). */
OCRK_API int OCRK_CALL OCR_AppendStringToLineStructure(const char *text, int16_t tag, line_node *line);

/* OCR_AppendLine() - move every character of src to the end of dst.
 * When dst's last character or src's first character is a single-byte character
 * other than the space and the control codes (cand_code[0] below -32), a blank
 * from the character pool (as OCR_RecordSpaceInformation, char_type -1) goes
 * between them; when no character can be had, the lines are joined without it.
 * src->char_list becomes NULL, both lines are re-measured (as
 * UpdateLineInformation) and dst->score becomes the larger of the two scores. The
 * src record stays where it is with its other fields; the caller unlinks and
 * frees it.
 * Returns 1; 0, changing nothing, when either line is NULL, both are the same
 * line, or their lists share characters (one line a copy of the other's record,
 * or one's char_list starting inside the other's), which joined would form a
 * loop. */
OCRK_API int OCRK_CALL OCR_AppendLine(line_node *dst, line_node *src);

/* ---- Class II filter ---------------------------------------------------------
 *
 * The filter is process-wide state, off at load: a mark per class index 0 ..
 * 14999, an on/off switch, and the last Class I index of the index code set in
 * force when it was set up. Set it up after SetCodeParameter; later changes of
 * the code parameters do not change it until it is set up again. */

/* OCR_GetLastCodeOfClassI() - the last class index of Class I (the common
 * characters) of the current index code set: BIG5 5401, GB 3755, SJIS 3245, KSC
 * 8742, any other set 2147483647 (every index counts as Class I). */
OCRK_API int32_t OCRK_CALL OCR_GetLastCodeOfClassI(void);

/* OCR_InitClassIIFilter() - set the filter up from a text of double-byte codes.
 * The Class I bound is taken from OCR_GetLastCodeOfClassI and all marks are
 * cleared. A NULL or empty text then switches the filter off. Otherwise the text
 * is read two bytes at a time while the first byte of a pair is not zero; each
 * pair's code (first byte * 256 + second byte, both unsigned) goes through
 * Code_to_index_for_train and marks its index when that is in 0 .. 14999. A
 * pair whose second byte is the terminating zero is the last one read (a text of
 * odd length is never read past its end). The filter is then on.
 * Returns 1. */
OCRK_API int OCRK_CALL OCR_InitClassIIFilter(const char *text);

/* OCR_TermClassIIFilter() - switch the filter off and clear every mark; the Class
 * I bound keeps its value. */
OCRK_API void OCRK_CALL OCR_TermClassIIFilter(void);

/* OCR_RemoveClassIICharacter() - move a marked rare first candidate behind a
 * common one. Acts only while the filter is on, on a character of char_type 1
 * whose cand_code[0] is marked (0 .. 14999): the first of the candidates in slots
 * 1 .. cand_count - 1 whose code is at most the Class I bound (a signed
 * comparison, so a single-byte candidate always qualifies) swaps its code with
 * cand_code[0]. Only those two codes change: distances, count and the other
 * candidates stay. Nothing changes when no candidate qualifies or c is NULL. */
OCRK_API void OCRK_CALL OCR_RemoveClassIICharacter(char_node *c);

/* ---- field identifiers -----------------------------------------------------
 *
 * The field identifier word of a line (fid4vex5) has four bytes, most
 * significant first: the field class (1 to 13), a subclass, a variant, and a low
 * byte left 0 here that the callers use as the line's serial number. The field
 * tag of a character (fid_tag) has two: the field class and a number within it.
 * Types 0 to 53 have a row each; every other type (negative ones arrive as large
 * unsigned values) gives class 10 and the tag 0x0A01, like types 5, 19, 20, 51
 * and 52. */

/* OCR_GetFid4VEX5() - the field identifier word of a field type: class *
 * 16777216 + subclass * 65536 + variant * 256 (type 31 gives 0x06030200). */
OCRK_API uint32_t OCRK_CALL OCR_GetFid4VEX5(uint32_t type);

/* OCR_GetTag4VEX5() - the field tag of a field type (type 29 gives 0x0C00). */
OCRK_API uint16_t OCRK_CALL OCR_GetTag4VEX5(uint32_t type);

/* ---- diagnostic dumps and the error word ---------------------------------- */

/* set_OCR_error() - store the low 16 bits of code in the process-wide error word
 * (0 at load; the library never sets or reads it itself).
 * Returns the stored value (70000 gives 4464). */
OCRK_API int16_t OCRK_CALL set_OCR_error(int32_t code);

/* get_OCR_error() - the error word. */
OCRK_API int16_t OCRK_CALL get_OCR_error(void);

/* OCR_Timer() - does nothing. Returns 1. */
OCRK_API int OCRK_CALL OCR_Timer(void);

/* TracePageInformation() - visit every character of both line lists of every
 * subblock of every block; changes and prints nothing. Returns 1 (NULL too). */
OCRK_API int OCRK_CALL TracePageInformation(const block_node *page);

/* DumpBlockListInformationToFile() - append a text dump of a page to a file
 * (opened with mode "a+": a second dump follows the first).
 *
 * For each block "\n", then "\n%8s ori_coord: (%4d, %4d) (%4d, %4d) " with the
 * label "Block" and its ori_coord (left, top, right, bottom), then
 * "    coord: (%4d, %4d) (%4d, %4d) " with its coord; the same for each subblock
 * of subblock_list ("Sblk") and each line of line_list ("Line"). When any line
 * of the page has a nonzero fid4vex5, each line entry goes on with
 * " Fid: %d   Fid4DBS: %d   Fid4VEX5: 0x%08x " and
 * " { SN:%3d  Score:%3d  %s } " (the low byte of fid4vex5; the score plus 100 and
 * "by Fid" when the line's attribute 21 is 1, else the score and "by Fid_all").
 * Each character of the line's char_list: the "Char" coordinates (after "\n"),
 * ten two-byte cells of its candidates, " EngIDX:%3d   ConfirmIdx:%3d " and,
 * with the identifiers as above, "   FidTag: 0x%04x " (fid_tag widened to a
 * signed int, so a negative tag prints eight digits). A cell is the code
 * Index_to_code gives for the candidate: lead and trail byte when DBCS says it is
 * double-byte, else a blank and the code's low byte; a slot at or above
 * cand_count is two blanks. The cells are written as a string, so a cell whose
 * byte is zero ends the cells there. line_list2 is not dumped; the file ends
 * without a final line feed.
 *
 * Returns 1 after writing the whole dump and closing the file; 0, writing
 * nothing, when page or file_name is NULL or the file cannot be opened; 0 when a
 * write or the close fails (a full disk, a file-size limit). The dump stops at
 * the first write that fails, and what was appended before the failure, a part
 * of the dump, stays in the file. */
OCRK_API int OCRK_CALL DumpBlockListInformationToFile(const block_node *page, const char *file_name);

/* WriteRecogntionResult() - write the recognised text of a page to a file named
 * after the page image.
 *
 * The image name is in the engine's form, folders closed by a backslash
 * ("d:\scans\card01.jpg"); it is read up to OCRK_RESULT_NAME_MAX (259) bytes.
 * The base name is the text between its last backslash and its last dot
 * ("card01"). The result file is the result folder followed by the base name and
 * ".txt", at most OCRK_RESULT_NAME_MAX bytes in all. An empty base name, "." and
 * ".." are names like any other: "d:\scans\.jpg" writes ".txt", "d:\scans\..jpg"
 * "..txt" and "d:\scans\...jpg" "...txt", all in the result folder.
 *
 * The result folder. On Windows it is "c:\temp\ocrdbg\". Elsewhere it is the
 * value of the environment variable OCRK_OCRDBG_DIR when that is set and not
 * empty (read at each call; a "/" is put behind it when it has none), else the
 * user's own debug folder "$XDG_CACHE_HOME/ocrdbg/" (when XDG_CACHE_HOME is an
 * absolute path) or "$HOME/.cache/ocrdbg/"; without any of these nothing is
 * written. The folder is never created here: as with the Windows folder,
 * creating it is what switches the output on.
 *
 * The text is cand_code[0] of every character of every line of line_list of
 * every subblock of every block, through Index_to_code: lead and trail byte when
 * DBCS says the code is double-byte, else its low byte; a zero byte is left out.
 * A line whose no_break is 0 is followed by a line feed. cand_count is not looked
 * at. The text holds at most OCRK_RESULT_TEXT_MAX (8191) bytes: it ends before
 * the first character (or line feed) that does not fit whole.
 *
 * The file is opened with OCR_fopen_nofollow, mode "w+": a symbolic link, a hard
 * link (a file with more than one name), a FIFO or a folder at its place is not
 * opened, and what it names is left as it was. A file that cannot be opened is
 * not reported.
 *
 * Returns 1, also when the file could not be opened or no folder is set; 0,
 * writing nothing, when image_name is NULL or longer than 259 bytes, lacks a
 * backslash or a dot, has its last dot in front of its last backslash, when the
 * base name holds a path separator of the system ("/"; on Windows also ":"), and
 * when the result file's name would be longer than 259 bytes (names are never
 * cut). The page may be NULL (an empty text). */
OCRK_API int OCRK_CALL WriteRecogntionResult(const char *image_name, const block_node *page);

OCRK_END_DECLS

#endif /* OCRKERNEL_RESULTS_H */
