/* c_headers_test.c - a C99 program over the whole public interface: it includes
 * every header (compiled with -Wall -Wextra -Werror -pedantic) and makes a few
 * calls through plain C to show the linkage. */
#include <stdio.h>
#include <string.h>
#include "ocrkernel/ocrkernel.h"
#include "corral/corral.h"

static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    char_node *c;
    block_node *b;
    check(ResetMemoryManagementSystem() == 1, "ResetMemoryManagementSystem answers 1");
    c = char_alloc();
    check((void *)c != OCRK_BAD_PTR, "char_alloc gives a record");
    if ((void *)c != OCRK_BAD_PTR)
        check(c->char_type == -1 && c->cand_count == 0, "a fresh character is unclassified");
    b = block_alloc();
    check((void *)b != OCRK_BAD_PTR && b->subblock_list == NULL, "block_alloc gives a cleared block");
    check(cpnt_free(NULL) == 1, "cpnt_free(NULL) answers 1");
    report_unfreed_memory_buffer();
    check(close_char() == 1 && close_block() == 1, "closing pools answers 1");
    return failures ? 1 : 0;
}
