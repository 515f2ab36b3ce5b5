/* pool_demo.c - a page tree from the record pools.
 *
 * Builds a page of blocks, subblocks, lines, characters and components from the
 * pools, prints its shape, shows the pools' limit on the block pool (100 blocks
 * at ten banks) with its console messages, then discards everything with
 * ResetMemoryManagementSystem. */
#include <stdio.h>
#include "ocrkernel/ocrkernel.h"

#define BLOCKS 3
#define SUBBLOCKS 2
#define LINES 4
#define CHARS 12

/* The allocators report a full pool with OCRK_BAD_PTR, so a NULL test would miss it. The void
   pointer lets one check serve every record type. */
static int failed(const void *p)
{
    return p == OCRK_BAD_PTR;
}

int main(void)
{
    /* tail holds the address of the link to fill next, first page itself and then each block's
       next, so the first record needs no special case. The inner lists grow the same way. */
    block_node *page = NULL, **tail = &page;
    long n_sub = 0, n_line = 0, n_char = 0, n_cpnt = 0;

    ResetMemoryManagementSystem();
    for (int b = 0; b < BLOCKS; ++b) {
        block_node *blk = block_alloc();
        if (failed(blk))
            return 1;
        *tail = blk;
        tail = &blk->next;
        subblock_node **stail = &blk->subblock_list;
        for (int s = 0; s < SUBBLOCKS; ++s) {
            subblock_node *sb = subblock_alloc();
            if (failed(sb))
                return 1;
            sb->direction = OCRK_DIR_HORIZONTAL;
            *stail = sb;
            stail = &sb->next;
            ++n_sub;
            line_node **ltail = &sb->line_list;
            for (int l = 0; l < LINES; ++l) {
                line_node *ln = line_alloc();
                if (failed(ln))
                    return 1;
                ln->direction = OCRK_DIR_HORIZONTAL;
                *ltail = ln;
                ltail = &ln->next;
                ++n_line;
                char_node **ctail = &ln->char_list;
                for (int c = 0; c < CHARS; ++c) {
                    char_node *ch = char_alloc();
                    cpnt_node *cp = cpnt_alloc();
                    if (failed(ch) || failed(cp))
                        return 1;
                    /* Edges are inclusive: character 2 spans 80 to 111 and character 3 starts at
                       120, leaving 8 free columns. */
                    cp->coord_left = cp->ori_left = c * 40;
                    cp->coord_right = cp->ori_right = c * 40 + 31;
                    cp->coord_top = cp->ori_top = l * 50;
                    cp->coord_bottom = cp->ori_bottom = l * 50 + 31;
                    ch->cpnt_list = cp;
                    /* The code is stored negated, so 'A' becomes -65; the print loop below negates
                       it again. */
                    ch->cand_code[0] = -('A' + c);
                    ch->cand_count = 1;
                    *ctail = ch;
                    ctail = &ch->next;
                    ++n_char;
                    ++n_cpnt;
                }
                /* Linking records updates no count, so it must be set by hand to match the list. */
                ln->char_count = CHARS;
            }
            sb->line_count = LINES;
        }
    }
    printf("page: %d blocks, %ld subblocks, %ld lines, %ld characters, %ld components\n",
           BLOCKS, n_sub, n_line, n_char, n_cpnt);
    printf("first line reads: ");
    for (char_node *c = page->subblock_list->line_list->char_list; c; c = c->next)
        putchar(-c->cand_code[0]);
    putchar('\n');

    printf("taking blocks until the block pool (10 banks of 10) is full:\n");
    /* Flushed so this heading comes out before any console messages from the pool. */
    fflush(stdout);
    int more = 0;
    /* The pointers are dropped, so only the reset below can reclaim these blocks. With 3 of 100 in
       use, 97 more fit. */
    while (!failed(block_alloc()))
        ++more;
    fflush(stdout);
    printf("%d more blocks taken; %d in use in all\n", more, more + BLOCKS);

    /* From here page and every pointer beneath it are stale and must not be followed. */
    ResetMemoryManagementSystem();
    printf("pools reset: every record handed out is released\n");
    block_node *again = block_alloc();
    printf("after the reset a block is %s\n", failed(again) ? "not available" : "available again");
    return failed(again) ? 1 : 0;
}
