/* support.h - support services: settings files and file encoding. */
#ifndef OCRKERNEL_SUPPORT_H
#define OCRKERNEL_SUPPORT_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

/* OCR_GetProfileString() - read one value from a sectioned settings file.
 *
 * The file holds lines of the form
 *     [Section]
 *     Key = value
 * Leading spaces, tabs, carriage returns and line feeds of every line are
 * skipped. A line starting with "[" is a section header; its name is everything
 * up to the first "]", spaces included ("[ Paths ]" names " Paths "), and a header
 * without "]" names no section at all. Inside the wanted section any other line is
 * a key line: the key is everything before the first "=" (or the whole line) with
 * trailing blanks removed; the value is what follows the "=" with the spaces and
 * tabs after it and the trailing blanks removed, empty when there is no "=". Lines
 * before the first header and lines of other sections are ignored; a section may
 * appear more than once. There is no comment syntax: ";x" and "#x" are ordinary
 * keys. An empty key names the first blank line or line starting with "=". Section
 * names and keys compare without regard to the case of ASCII letters (other bytes
 * compare exactly). The first matching key line in file order wins.
 *
 * The file is read in pieces of at most 127 characters: the rest of a longer line
 * is read as a line of its own. A zero byte in a line ends its text; the rest of
 * that piece is ignored. Any file content is safe to read.
 *
 * out receives the default text first, cut to size characters (so out needs
 * size + 1 bytes, never more), then, when the key is found, the value in its
 * place, cut to size characters; out is always ended with a zero byte. A NULL
 * default counts as "". The file is always closed before the call returns.
 *
 * Returns the number of characters of the value copied into out (its length,
 * cut to size), or 0 when the key was not found (out holds the default), when the
 * file cannot be opened, or when section, key or file_name is NULL. A key found
 * with an empty value also gives 0, with out empty. For a NULL out or a negative
 * size the result is 0 and nothing is written or read. */
OCRK_API int OCRK_CALL OCR_GetProfileString(const char *section, const char *key, const char *default_text,
                                  char *out, int size, const char *file_name);

/* EncodingFile() - write the stored form of a data file.
 * DecodingFile() - write the plain form of a stored data file.
 *
 * Both read the source whole, replace every byte by the same fixed rearrangement
 * of its bits and write the result, of the same length, to the destination
 * (created or replaced). The rearrangement reverses the bit order of each byte
 * (bit 0 <-> bit 7, 1 <-> 6, 2 <-> 5, 3 <-> 4, so 0x01 is stored as 0x80); it is
 * its own inverse, so the two functions do the same and either undoes the other,
 * and applying one twice gives the original back. This keeps stored data from
 * being plain to read; it is obfuscation, not encryption: no key, every byte on
 * its own. Source and destination may name the same file.
 *
 * Returns 1 when the whole source was read and the whole result written and
 * closed. Returns 0 when a name is NULL, the source cannot be opened, measured
 * (a folder, a pipe) or read in full, or no heap block can be had; in these cases
 * the destination is not touched. Returns 0 as well when the destination cannot
 * be created (then it is not touched either) or not written in full (then it may
 * hold part of the result, or be empty; when it is also the source, the original
 * content is lost with it). */
OCRK_API int OCRK_CALL EncodingFile(const char *source, const char *destination);
OCRK_API int OCRK_CALL DecodingFile(const char *source, const char *destination);

OCRK_END_DECLS

#endif /* OCRKERNEL_SUPPORT_H */
