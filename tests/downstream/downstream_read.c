/* downstream_read.c - an installed libocrpage used as another project uses it:
 * the sample card read from its file and a small page from a buffer, with the
 * code tables the library finds beside itself. Built by the projects of cmake/
 * (find_package, target ocrkernel::ocrpage) and pkgconfig/ (ocrpage.pc).
 *
 * Usage: downstream_read SAMPLE.pbm (data/samples/card_tc.pbm)
 * Prints one line per check and exits 0 when all of them hold, 1 otherwise. */
#include <stdio.h>
#include <string.h>
#include "ocrpage/ocrpage.h"

static int failures;

/* Prints the outcome of one check and counts a failure. */
static void check(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: downstream_read SAMPLE.pbm\n");
        return 2;
    }
    const char *options[] = {"codeset=big5", "times=0", NULL};
    char *error = NULL;
    ocrpage_reader *reader = ocrpage_open(options, &error);
    check(reader != NULL, "libocrpage opens a reader");
    if (!reader) {
        fprintf(stderr, "%s\n", error ? error : "no message");
        ocrpage_free(error);
        return 1;
    }
    char *json = ocrpage_read_file(reader, argv[1]);
    check(json && strstr(json, "\"lines\": 8, ") && strstr(json, "\"all_returned\": true") &&
              !strstr(json, "\"code_tables\": null") && strchr(json, '\n') == json + strlen(json) - 1,
          "the sample card read from its file: 8 lines, every record back, the installed code tables");
    if (!json)
        fprintf(stderr, "%s\n", ocrpage_last_error(reader));
    ocrpage_free(json);

    /* a bar of ink across a white page, 1 bit a pixel */
    static unsigned char page[40][8];
    for (int y = 16; y < 24; ++y)
        memset(page[y] + 1, 0xff, 6);
    json = ocrpage_read_pixels(reader, page, 64, 40, 8, 1, 300, "bar");
    check(json && strstr(json, "\"file\": \"bar\", \"format\": \"pixels\"") && strstr(json, "\"dpi\": 300"),
          "a page from a buffer");
    ocrpage_free(json);
    check(!ocrpage_read_pixels(reader, page, 64, 40, 7, 1, 0, NULL) && ocrpage_last_status(reader) == 1,
          "a stride too small is refused");
    ocrpage_close(reader);
    return failures ? 1 : 0;
}
