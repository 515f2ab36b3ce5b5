#define _POSIX_C_SOURCE 200809L /* popen, pclose */
/* libocrpage_test.c - libocrpage through its C interface, compiled as C99: a page
 * read from a file, and from a buffer (the sample card's bits as 1 bit a pixel,
 * and the same page as 8-bit grey), each byte for byte the JSON the built ocrpage
 * writes for the same page and options (--no-times); the failures the header
 * documents for bad options, a second reader, a missing file, a stride too small
 * and NULL arguments. With the recogniser, a card read (read=1) against the tool
 * with --read, and a language that is not installed.
 *
 * Usage: libocrpage_test OCRPAGE SAMPLE.pbm WORK_DIR [reads]
 * Prints one line a failed check and exits 1 when any failed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ocrpage/ocrpage.h"

static int failures;
static const char *tool, *sample, *work;

#define CHECK(cond, ...)                                                        \
    do {                                                                        \
        if (!(cond)) {                                                          \
            ++failures;                                                         \
            fprintf(stderr, "%s:%d: failed: %s: ", __FILE__, __LINE__, #cond); \
            fprintf(stderr, __VA_ARGS__);                                       \
            fputc('\n', stderr);                                                \
        }                                                                       \
    } while (0)

/* What the command prints on stdout, malloc'd; NULL when it cannot be run. */
static char *run(const char *command)
{
    FILE *p = popen(command, "r");
    size_t n = 0, cap = 1 << 16;
    char *out = malloc(cap);
    if (!p || !out) {
        if (p)
            pclose(p);
        free(out);
        return NULL;
    }
    for (size_t got; (got = fread(out + n, 1, cap - n - 1, p)) > 0;) {
        n += got;
        if (n + 1 == cap) {
            char *more = realloc(out, cap *= 2);
            if (!more) {
                free(out);
                pclose(p);
                return NULL;
            }
            out = more;
        }
    }
    out[n] = '\0';
    pclose(p);
    return out;
}

/* The tool's JSON Lines (-j 1) for the IMAGEs with options. */
static char *tool_json(const char *options, const char *images)
{
    char command[4096];
    snprintf(command, sizeof command, "'%s' --json --no-times -j 1 %s %s 2>/dev/null", tool, options, images);
    return run(command);
}

/* a + b, malloc'd */
static char *joined(const char *a, const char *b)
{
    char *s = malloc(strlen(a) + strlen(b) + 1);
    if (s) {
        strcpy(s, a);
        strcat(s, b);
    }
    return s;
}

/* A PBM file's bits (P4: rows of (width + 7) / 8 bytes, a set bit ink). */
struct bitmap {
    int width, height;
    unsigned char *bits;
};

static int read_pbm(const char *path, struct bitmap *b)
{
    FILE *f = fopen(path, "rb");
    int ok = f && fscanf(f, "P4 %d %d", &b->width, &b->height) == 2 && fgetc(f) != EOF;
    size_t size = ok ? (size_t)(b->width + 7) / 8 * (size_t)b->height : 0;
    b->bits = ok ? malloc(size) : NULL;
    ok = b->bits && fread(b->bits, 1, size, f) == size;
    if (f)
        fclose(f);
    return ok;
}

/* The JSON from its "codeset" on: what a page read from a buffer shares with the
 * same page read from a file (the file's name and format differ). */
static const char *from_codeset(const char *json)
{
    const char *at = json ? strstr(json, "\"codeset\"") : NULL;
    return at ? at : "";
}

/* The pages of a file and of a buffer against the tool's. */
static void check_pages_against_tool(void)
{
    struct bitmap b;
    CHECK(read_pbm(sample, &b), "%s is not a PBM file", sample);
    if (!b.bits)
        return;
    const int row = (b.width + 7) / 8;

    /* the same page as grey, 0 black, written as a PGM file for the tool */
    unsigned char *grey = malloc((size_t)b.width * (size_t)b.height);
    char pgm[1024];
    snprintf(pgm, sizeof pgm, "%s/libocrpage_grey.pgm", work);
    FILE *f = fopen(pgm, "wb");
    CHECK(grey && f, "cannot write %s", pgm);
    if (!grey || !f) {
        if (f)
            fclose(f);
        free(grey);
        free(b.bits);
        return;
    }
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            grey[(size_t)y * (size_t)b.width + (size_t)x] =
                (b.bits[(size_t)y * (size_t)row + (size_t)(x / 8)] >> (7 - x % 8)) & 1 ? 0 : 255;
    fprintf(f, "P5\n%d %d\n255\n", b.width, b.height);
    fwrite(grey, 1, (size_t)b.width * (size_t)b.height, f);
    fclose(f);

    const char *options[] = {"codeset=big5", "times=0", NULL};
    char *error = NULL;
    ocrpage_reader *r = ocrpage_open(options, &error);
    CHECK(r && !error, "ocrpage_open: %s", error ? error : "no message");
    ocrpage_free(error);
    if (!r) {
        free(grey);
        free(b.bits);
        return;
    }

    /* files: the tool's JSON of several IMAGEs is the library's, one file after
     * the other */
    char images[2100];
    snprintf(images, sizeof images, "'%s' '%s'", sample, pgm);
    char *want = tool_json("", images);
    char *card = ocrpage_read_file(r, sample), *page = ocrpage_read_file(r, pgm);
    char *got = card && page ? joined(card, page) : NULL;
    CHECK(want && got && strcmp(want, got) == 0, "files: the tool gave\n%s\nthe library\n%s",
          want ? want : "nothing", got ? got : ocrpage_last_error(r));
    CHECK(card && !strstr(card, "times_ms") && strstr(card, "\"all_returned\": true"),
          "times=0 leaves the times out: %s", card ? card : "");
    CHECK(ocrpage_last_status(r) == 0 && !*ocrpage_last_error(r), "status %d after a read",
          ocrpage_last_status(r));

    /* buffers: rows with padding after them (filled, so that a read past the row
     * would show), each page against the tool's for its file */
    const int pad = 5;
    struct {
        const char *what;
        int bits, stride;
        const char *want;
    } cases[] = {
        {"1 bit a pixel", 1, row + pad, card},
        {"8-bit grey", 8, b.width + pad, page},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const int stride = cases[c].stride;
        unsigned char *pixels = malloc((size_t)stride * (size_t)b.height);
        if (!pixels)
            continue;
        memset(pixels, cases[c].bits == 1 ? 0xff : 0x00, (size_t)stride * (size_t)b.height);
        for (int y = 0; y < b.height; ++y)
            memcpy(pixels + (size_t)y * (size_t)stride,
                   cases[c].bits == 1 ? b.bits + (size_t)y * (size_t)row : grey + (size_t)y * (size_t)b.width,
                   cases[c].bits == 1 ? (size_t)row : (size_t)b.width);
        char *json = ocrpage_read_pixels(r, pixels, b.width, b.height, stride, cases[c].bits, 0, "card");
        CHECK(json && strcmp(from_codeset(json), from_codeset(cases[c].want)) == 0,
              "%s: the file gave\n%s\nthe pixels\n%s", cases[c].what, cases[c].want ? cases[c].want : "nothing",
              json ? json : ocrpage_last_error(r));
        CHECK(json && strstr(json, "\"file\": \"card\", \"format\": \"pixels\", \"codeset\": \"big5\", "
                                   "\"page_count\": 1"),
              "%s: the file's fields: %s", cases[c].what, json ? json : "");
        ocrpage_free(json);
        free(pixels);
    }
    ocrpage_free(card);
    ocrpage_free(page);
    free(got);
    free(want);

    /* the times are there by default */
    ocrpage_close(r);
    r = ocrpage_open(NULL, NULL);
    card = r ? ocrpage_read_file(r, sample) : NULL;
    CHECK(card && strstr(card, "\"times_ms\": {\"read\": "), "times by default: %s", card ? card : "");
    ocrpage_free(card);
    ocrpage_close(r);
    remove(pgm);
    free(grey);
    free(b.bits);
}

/* Options refused, each with its message. */
static void check_bad_options(void)
{
    static const struct {
        const char *option, *message;
    } cases[] = {
        {"colour=red", "unknown option colour"},
        {"codeset", "needs a value"},
        {"codeset=latin", "unknown code set latin"},
        {"threshold=0", "threshold needs a gray level from 1 to 255"},
        {"threshold=12x", "threshold needs a gray level"},
        {"binarize=otsu", "unknown binarization otsu"},
        {"deskew=yes", "deskew needs 0 or 1"},
        {"despeckle=1", "unknown despeckling 1"},
        {"min-pixels=-1", "min-pixels needs a count from 0"},
        {"page=0", "page needs a page number from 1"},
        {"lang=chi tra", "lang needs Tesseract language names"},
        {"code-tables=/no/such/folder", "is not a folder"},
        {"word-lists=", "is not a folder"},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const char *options[] = {"codeset=gb", cases[c].option, NULL};
        char *error = NULL;
        ocrpage_reader *r = ocrpage_open(options, &error);
        CHECK(!r && error && strstr(error, cases[c].message), "%s: %s", cases[c].option,
              error ? error : "no message");
        ocrpage_free(error);
        ocrpage_close(r);
    }
    /* refused without a place for the message too */
    const char *bad[] = {"colour=red", NULL};
    CHECK(!ocrpage_open(bad, NULL), "a bad option without an error pointer");
}

/* One reader at a time; the failures of a read. */
static void check_failures(void)
{
    char *error = NULL;
    ocrpage_reader *r = ocrpage_open(NULL, &error);
    CHECK(r && !error, "open: %s", error ? error : "");
    ocrpage_free(error);
    if (!r)
        return;
    ocrpage_reader *second = ocrpage_open(NULL, &error);
    CHECK(!second && error && strstr(error, "already open"), "a second reader: %s", error ? error : "");
    ocrpage_free(error);
    ocrpage_close(second);

    char missing[1100];
    snprintf(missing, sizeof missing, "%s/no-such-card.png", work);
    unsigned char pixels[4 * 10] = {0};
    static const struct {
        const char *what;
        int file;  /* 1: ocrpage_read_file(missing), 2: (NULL), 0: the pixels */
        int width, height, stride, bits, dpi, with_pixels;
        int status;
        const char *message;
    } cases[] = {
        {"a missing file", 1, 0, 0, 0, 0, 0, 0, 2, "no-such-card.png"},
        {"no path", 2, 0, 0, 0, 0, 0, 0, 1, "NULL"},
        {"a stride too small (1 bit)", 0, 33, 10, 4, 1, 0, 1, 1, "stride of 4 bytes"},
        {"a stride too small (8 bits)", 0, 5, 8, 4, 8, 0, 1, 1, "stride of 4 bytes"},
        {"a negative stride", 0, 8, 8, -4, 1, 0, 1, 1, "stride"},
        {"no pixels", 0, 8, 8, 4, 1, 0, 0, 1, "not an image"},
        {"4 bits a pixel", 0, 8, 8, 4, 4, 0, 1, 1, "not an image"},
        {"a width of 0", 0, 0, 8, 4, 1, 0, 1, 1, "not an image"},
        {"a negative resolution", 0, 8, 8, 4, 1, -1, 1, 1, "not an image"},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        char *json = cases[c].file ? ocrpage_read_file(r, cases[c].file == 1 ? missing : NULL)
                                   : ocrpage_read_pixels(r, cases[c].with_pixels ? pixels : NULL, cases[c].width,
                                                         cases[c].height, cases[c].stride, cases[c].bits,
                                                         cases[c].dpi, NULL);
        CHECK(!json && ocrpage_last_status(r) == cases[c].status &&
                  strstr(ocrpage_last_error(r), cases[c].message),
              "%s: status %d, %s", cases[c].what, ocrpage_last_status(r), ocrpage_last_error(r));
        ocrpage_free(json);
    }
    /* a page beyond the file's */
    ocrpage_close(r);
    const char *page2[] = {"page=2", NULL};
    r = ocrpage_open(page2, NULL);
    char *json = r ? ocrpage_read_file(r, sample) : NULL;
    CHECK(r && !json && ocrpage_last_status(r) == 1 && strstr(ocrpage_last_error(r), "has 1 page, not 2"),
          "page=2: %s", r ? ocrpage_last_error(r) : "no reader");
    ocrpage_free(json);
    ocrpage_close(r);

    /* NULL for the reader */
    CHECK(!ocrpage_read_file(NULL, sample), "read_file(NULL)");
    CHECK(!ocrpage_read_pixels(NULL, pixels, 8, 8, 1, 1, 0, NULL), "read_pixels(NULL)");
    CHECK(strcmp(ocrpage_last_error(NULL), "no reader") == 0 && ocrpage_last_status(NULL) == 1, "NULL reader");
    ocrpage_free(NULL);
    ocrpage_close(NULL);
    CHECK(strcmp(ocrpage_version(), OCRPAGE_TEST_VERSION) == 0, "version %s", ocrpage_version());
}

/* A card read into its text and fields, as the tool reads it; a language whose
 * data is not installed named by its package. */
static void check_reading(void)
{
    const char *options[] = {"read=1", "times=0", NULL};
    char *error = NULL;
    ocrpage_reader *r = ocrpage_open(options, &error);
    CHECK(r, "read=1: %s", error ? error : "");
    ocrpage_free(error);
    char images[1100];
    snprintf(images, sizeof images, "'%s'", sample);
    char *want = tool_json("--read", images), *got = r ? ocrpage_read_file(r, sample) : NULL;
    CHECK(want && got && strcmp(want, got) == 0 && strstr(got, "\"fields\": {"),
          "read: the tool gave\n%s\nthe library\n%s", want ? want : "nothing", got ? got : ocrpage_last_error(r));
    free(want);
    ocrpage_free(got);
    ocrpage_close(r);

    const char *klingon[] = {"read=1", "lang=tlh", NULL};
    r = ocrpage_open(klingon, &error);
    CHECK(!r && error && strstr(error, "install the package tesseract-ocr-tlh"), "lang=tlh: %s",
          error ? error : "no message");
    ocrpage_free(error);
    ocrpage_close(r);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: libocrpage_test OCRPAGE SAMPLE.pbm WORK_DIR [reads]\n");
        return 2;
    }
    tool = argv[1];
    sample = argv[2];
    work = argv[3];
    check_pages_against_tool();
    check_bad_options();
    check_failures();
    if (argc > 4 && strcmp(argv[4], "reads") == 0)
        check_reading();
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
