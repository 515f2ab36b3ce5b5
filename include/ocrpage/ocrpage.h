/* ocrpage.h - libocrpage, the page reader as a library: page images (files, or a
 * caller's pixels) run through the kernel's page flow and, with read=1, read into
 * text and a card's fields, each page given back as the JSON object the page tool
 * ocrpage writes for it in JSON Lines mode (ocrpage.schema.json describes it).
 *
 *     const char *opts[] = {"codeset=big5", "read=1", "times=0", NULL};
 *     char *error = NULL;
 *     ocrpage_reader *r = ocrpage_open(opts, &error);
 *     if (!r) { fprintf(stderr, "%s\n", error); ocrpage_free(error); return 1; }
 *     char *json = ocrpage_read_file(r, "card.png");
 *     if (json) puts(json); else fprintf(stderr, "%s\n", ocrpage_last_error(r));
 *     ocrpage_free(json);
 *     ocrpage_close(r);
 *
 * One reader at a time in a process: the kernel's pools, code set and code
 * tables are the process's own, so a second ocrpage_open while a reader is open
 * fails (its error says so) and the first reader goes on unharmed; after
 * ocrpage_close another may be opened. A reader is used by one thread at a
 * time. For many pages at once, run several processes, each with its reader.
 * The kernel's console messages (a pool running out, for one) go to the
 * process's standard output.
 *
 * Every function catches what goes wrong inside (no memory included) and gives
 * it back as its failure value; nothing is thrown to the caller. */
#ifndef OCRPAGE_OCRPAGE_H
#define OCRPAGE_OCRPAGE_H

#if defined(OCRPAGE_BUILDING_LIBRARY) && !defined(_WIN32)
#  define OCRPAGE_API __attribute__((visibility("default")))
#else
#  define OCRPAGE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A reader: the options it was opened with, its recogniser (with read=1) and the
 * error and status of its last read. */
typedef struct ocrpage_reader ocrpage_reader;

/* ocrpage_open() - a reader made from options.
 *
 * options is NULL (every default) or a NULL-terminated list of "name=value"
 * strings named as the page tool's long options:
 *   codeset=big5|gb|sjis|ksc|english   the code set of the pages (big5)
 *   read=0|1                           read the text and the fields (0)
 *   lang=LANGS                         the recogniser's languages, joined by +
 *                                      (by default from the code set)
 *   binarize=adaptive|global           how a page not binary is made binary
 *   threshold=1..255                   the gray level of binarize=global (128)
 *   deskew=0|1                         straighten a skewed page (1)
 *   despeckle=auto|on|off              take the tiny specks and pin-holes out
 *                                      of a page full of them, of every page,
 *                                      of none (auto)
 *   min-pixels=N                       drop components of N pixels or fewer (2)
 *   code-tables=DIR                    the folder of the code-table files
 *   word-lists=DIR                     the folder of the field rules' word lists
 *   page=N                             only page N (from 1) of each file (all)
 *   times=0|1                          "times_ms" in the JSON (1); times=0
 *                                      gives the same bytes for the same pages
 * A name given twice takes its last value. Without code-tables (word-lists),
 * the installed folder beside the library is used, else the source tree's for a
 * library run from its build tree. With read=1 the recogniser is made here, once
 * for the reader.
 *
 * Returns the reader (closed with ocrpage_close), or NULL when an option is not
 * one of the names above or has a bad value, a folder is missing, the word
 * lists cannot be read, the recogniser's language data is not installed (the
 * message names the package to install), the build has no recogniser and read=1
 * was given, another reader is open, or there is no memory. Then, when error is
 * not NULL, *error is the message (freed with ocrpage_free), or NULL when even
 * that could not be had; on success *error is set to NULL. */
OCRPAGE_API ocrpage_reader *ocrpage_open(const char *const *options, char **error);

/* ocrpage_read_file() - every page of the image file at path (PBM, PGM, PPM,
 * PAM, PNG, TIFF, JPEG, BMP, whatever the installed Leptonica decodes), or the
 * one page=N names, read.
 *
 * Returns the JSON text, freed with ocrpage_free: one object a page, each on a
 * line of its own ending in "\n", with the file's fields (version, file, format,
 * codeset, page_count, code_tables) and the page's, byte for byte what
 * `ocrpage --json` writes for this file among several. A page that fails in a
 * file of which several pages are read gives a line {version, file, page,
 * error} in its place; the last status is then the highest of the failed pages'
 * and the last error the first one's (status 0 and "" when every page is read).
 * Returns NULL when reader or path is NULL, the file is missing, unreadable, not
 * a regular file, damaged or not an image (status 2), has no page=N (status 1),
 * the only page read cannot be decoded (2), the kernel cannot take it (3), or
 * there is no memory (3); ocrpage_last_error and ocrpage_last_status say why. */
OCRPAGE_API char *ocrpage_read_file(ocrpage_reader *reader, const char *path);

/* ocrpage_read_pixels() - a page in the caller's memory read.
 *
 * pixels holds height rows, each beginning stride bytes after the one before;
 * bits_per_pixel is 8 (grey, 0 black, 255 white: width bytes a row) or 1 (packed,
 * the most significant bit leftmost, a set bit ink: (width + 7) / 8 bytes a row,
 * the bits past width ignored). Nothing past the row's bytes is read. The page
 * is made binary and straightened as a page of a file would be; dpi is its
 * resolution, 0 when unknown; page=N does not apply.
 *
 * Returns the JSON of the page as ocrpage_read_file gives it (one line), with
 * "file" set to name ("" when name is NULL), "format" "pixels" and "page_count"
 * 1; freed with ocrpage_free. Returns NULL when reader or pixels is NULL, width
 * or height is 0 or less, bits_per_pixel is neither 1 nor 8, stride is smaller
 * than a row's bytes, dpi is negative (status 1), the kernel cannot take the
 * page or there is no memory (status 3). */
OCRPAGE_API char *ocrpage_read_pixels(ocrpage_reader *reader, const void *pixels, int width,
                                      int height, int stride, int bits_per_pixel, int dpi,
                                      const char *name);

/* ocrpage_last_error() - why the reader's last read failed.
 * Returns the message (owned by the reader, valid until its next read or its
 * close); "" when the last read succeeded or there was none; "no reader" when
 * reader is NULL. */
OCRPAGE_API const char *ocrpage_last_error(const ocrpage_reader *reader);

/* ocrpage_last_status() - the status of the reader's last read: the page tool's
 * exit code for it. 0 done; 1 a bad argument or a page=N beyond the file's
 * pages; 2 a missing, unreadable, damaged or non-image file; 3 the kernel could
 * not take a page (a pool or memory ran out) or a record was lost. Returns 1
 * when reader is NULL, 0 before the first read. */
OCRPAGE_API int ocrpage_last_status(const ocrpage_reader *reader);

/* ocrpage_free() - frees what ocrpage_open's error, ocrpage_read_file and
 * ocrpage_read_pixels returned. NULL is ignored. */
OCRPAGE_API void ocrpage_free(void *p);

/* ocrpage_close() - closes the reader and frees what it holds, its recogniser
 * included; another reader may then be opened. NULL is ignored. */
OCRPAGE_API void ocrpage_close(ocrpage_reader *reader);

/* ocrpage_version() - the library's version, "MAJOR.MINOR.PATCH" (the same as
 * the "version" of the JSON). Never NULL. */
OCRPAGE_API const char *ocrpage_version(void);

#ifdef __cplusplus
}
#endif

#endif
