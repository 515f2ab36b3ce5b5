/* settings.h - settings files and file encoding. */
#ifndef OCRKERNEL_SETTINGS_H
#define OCRKERNEL_SETTINGS_H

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
 * Only a regular file is read; a symbolic link to one is followed. A FIFO, a
 * device, a socket or a folder is refused at once, without waiting for a writer
 * or reading without end: the result is 0 and out holds the default.
 *
 * Returns the number of characters of the value copied into out (its length,
 * cut to size), or 0 when the key was not found (out holds the default), when the
 * file cannot be opened or is no regular file, or when section, key or file_name
 * is NULL. A key found with an empty value also gives 0, with out empty. For a
 * NULL out or a negative size the result is 0 and nothing is written or read. */
OCRK_API int OCRK_CALL OCR_GetProfileString(const char *section, const char *key, const char *default_text,
                                  char *out, int size, const char *file_name);

/* EncodingFile() - write the stored form of a data file.
 * DecodingFile() - write the plain form of a stored data file.
 *
 * Both read the source whole, replace every byte by the same fixed rearrangement
 * of its bits and write the result, of the same length, to the destination.
 * The rearrangement reverses the bit order of each byte (bit 0 <-> bit 7,
 * 1 <-> 6, 2 <-> 5, 3 <-> 4, so 0x01 is stored as 0x80); it is its own inverse,
 * so the two functions do the same and either undoes the other, and applying one
 * twice gives the original back. This keeps stored data from being plain to
 * read; it is obfuscation, not encryption: no key, every byte on its own.
 *
 * The source must be a regular file; a symbolic link to one is followed. A FIFO,
 * a device, a socket or a folder is refused at once, without waiting for a
 * writer or reading without end, and so is a file that holds more than the
 * length it reports (such as /proc/self/cmdline, of length 0).
 *
 * The result is written to a new file in the destination's folder, created
 * exclusively with the permissions of a new file and named ".ocrk-", 12 random
 * letters and digits and ".tmp"; it takes the destination's name in one rename
 * once the whole result is written and the file closed. The destination is thus
 * a new file: a regular file at its name is replaced, as is a symbolic or hard
 * link, never written through (what a link leads to keeps its content); a
 * folder, a FIFO or a device at its name is not replaced (the result is 0).
 * Source and destination may name the same file.
 *
 * Returns 1 when the whole source was read and the whole result written, closed
 * and put in the destination's place. Returns 0 when a name is NULL, the source
 * cannot be opened, is no regular file, or cannot be measured or read in full,
 * no heap block can be had, the new file cannot be created (the destination's
 * folder is missing or not writable), a write or its close fails (a full disk),
 * or the rename fails; in every such case the destination (and so, in place, the
 * source) is exactly as it was, and no new file is left behind. */
OCRK_API int OCRK_CALL EncodingFile(const char *source, const char *destination);
OCRK_API int OCRK_CALL DecodingFile(const char *source, const char *destination);

OCRK_END_DECLS

#endif /* OCRKERNEL_SETTINGS_H */
