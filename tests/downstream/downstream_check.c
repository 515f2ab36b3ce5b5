/* downstream_check.c - an installed ocrkernel used as another project uses it:
 * the code-page conversion through the installed code tables, records taken and
 * released, and the components of a small page held in a bank. Built by the
 * projects of cmake/ (find_package) and pkgconfig/ (pkg-config).
 *
 * Usage: downstream_check CODETABLE_DIR
 * Prints one line per check and exits 0 when all of them hold, 1 otherwise. */
#include <stdio.h>
#include <string.h>
#include "ocrkernel/ocrkernel.h"
#include "corral/corral.h"

static int failures;

/* Prints the outcome of one check and counts a failure. */
static void check(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

/* BIG5 through the table file big5.bin of the folder. Only the table tells
 * these answers from the platform's conversion: it does not count the
 * terminator of a zero-terminated text (the platform does: 3 for the first)
 * and gives 0 for a code without a record (the platform U+FFFD). */
static void check_code_page(const char *dir)
{
    char folder[300];
    snprintf(folder, sizeof folder, "%s/", dir);
    check(set_code_converte_path(folder) == 1, "set_code_converte_path takes the installed folder");

    uint16_t wide[8];
    memset(wide, 0xEE, sizeof wide);
    int n = OCR_MultiByteToWideChar(950, 0, "\xA4\xA4\xA4\xE5", -1, wide, 8);
    check(n == 2 && wide[0] == 0x4E2D && wide[1] == 0x6587 && wide[2] == 0,
          "code page 950 through big5.bin: A4A4 A4E5 gives U+4E2D U+6587");
    memset(wide, 0xEE, sizeof wide);
    n = OCR_MultiByteToWideChar(950, 0, "\xA3\xFE", -1, wide, 8);
    check(n == 1 && wide[0] == 0, "code page 950 through big5.bin: A3FE has no record");
}

/* A record handed back is the next one handed out, cleared. */
static void check_records(void)
{
    char_node *c = char_alloc();
    check((void *)c != OCRK_BAD_PTR && c->char_type == -1, "char_alloc gives a cleared character");
    if ((void *)c == OCRK_BAD_PTR)
        return;
    c->char_type = 7;
    check(char_free(c) == 1, "char_free takes it back");
    char_node *again = char_alloc();
    check(again == c && again->char_type == -1, "the character released is handed out again, cleared");
    if ((void *)again != OCRK_BAD_PTR)
        char_free(again);

    block_node *b = block_alloc();
    check((void *)b != OCRK_BAD_PTR, "block_alloc gives a block");
    if ((void *)b != OCRK_BAD_PTR)
        check(block_free(b) == 1, "block_free takes it back");
}

/* A 24 x 8 page (3 bytes a row, 1 = ink) in special bank 0: a 3 x 2 block, an
 * 8-connected diagonal pair and a single pixel, met in that order. */
static void check_components(void)
{
    static unsigned char page[8][3];
    memset(page, 0, sizeof page);
    for (int y = 1; y <= 2; ++y)
        for (int x = 2; x <= 4; ++x)
            page[y][x / 8] |= (unsigned char)(0x80 >> (x % 8));
    page[3][15 / 8] |= 0x80 >> (15 % 8);
    page[4][16 / 8] |= 0x80 >> (16 % 8);
    page[5][10 / 8] |= 0x80 >> (10 % 8);

    bank_image image = {0, 3, 8};
    check(TransferImageBufferToBank(page, 0, 3, 8, &image.handle) == 1, "the page becomes special bank 0");
    cpnt_node *list = NULL;
    check(GetComponentsByConnectedNeighborExt(&image, NULL, 0, &list) == 1, "the components are extracted");

    static const int want[3][5] = {  /* left, top, right, bottom, pixels */
        {2, 1, 4, 2, 6}, {15, 3, 16, 4, 2}, {10, 5, 10, 5, 1}};
    int count = 0, boxes_ok = 1;
    for (cpnt_node *c = list; c; c = c->next, ++count)
        if (count >= 3 || c->coord_left != want[count][0] || c->coord_top != want[count][1] ||
            c->coord_right != want[count][2] || c->coord_bottom != want[count][3] ||
            c->pixel_count != (uint32_t)want[count][4])
            boxes_ok = 0;
    check(count == 3 && boxes_ok, "three components with their boxes and pixel counts, in scan order");
    while (list) {
        cpnt_node *next = list->next;
        cpnt_free(list);
        list = next;
    }
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: downstream_check CODETABLE_DIR\n");
        return 2;
    }
    check_code_page(argv[1]);
    check_records();
    check_components();
    return failures ? 1 : 0;
}
