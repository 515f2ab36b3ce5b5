/* card_run.c - the loader's card run: the sample page read, taken through the
 * kernel by the addresses the loader bound (the steps are listed in loader.c),
 * the dump and the figures written, and both compared with their golden files. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "loader.h"
#include "golden.h"

/* ---- files ------------------------------------------------------------------- */

static int read_file(const char *path, struct bytes *out)
{
    /* Binary mode keeps Windows from turning CRLF into LF or ending the read at a Ctrl-Z byte,
       either of which would damage a raster. */
    FILE *f = fopen(path, "rb");
    /* The buffer starts at 65,536 bytes and doubles when full. A file of 70,000 bytes fills it,
       grows it to 131,072 and reads the remaining 4,464; a file of exactly 65,536 grows it once
       and then reads nothing. */
    size_t cap = 1 << 16;
    out->data = NULL;
    out->size = 0;
    if (!f)
        return 0;
    out->data = malloc(cap);
    while (out->data) {
        size_t n = fread(out->data + out->size, 1, cap - out->size, f);
        out->size += n;
        /* A read that leaves room means the end of the file or an error; ferror after the loop
           tells which. */
        if (out->size < cap)
            break;
        cap *= 2;
        {
            /* On failure realloc leaves the old block allocated, so its address must be kept until
               it has been freed. */
            unsigned char *bigger = realloc(out->data, cap);
            if (!bigger) {
                free(out->data);
                out->data = NULL;
            } else {
                out->data = bigger;
            }
        }
    }
    /* Bytes read before an error are dropped, so a file read in part is not taken for a whole one. */
    if (ferror(f) && out->data) {
        free(out->data);
        out->data = NULL;
    }
    fclose(f);
    /* An empty file succeeds with size 0 and a block that the caller must still free. */
    return out->data != NULL;
}

const char *base_name(const char *path)
{
    /* The result points into path, so it lives as long as path does: "a/b\c.txt" gives "c.txt",
       and a path that ends in a separator gives an empty string. */
    const char *p, *base = path;
    for (p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

/* Compares a written file with its golden file (line ends CRLF and LF alike),
 * or writes the golden file with OCRK_WRITE_GOLDEN=1. */
int check_golden(const char *written, const char *golden)
{
    struct bytes got;
    int ok;
    if (!read_file(written, &got)) {
        fprintf(stderr, "cannot read %s\n", written);
        return 0;
    }
    /* The carriage returns are dropped in the buffer itself, so the shorter length must replace
       the old one before the comparison. */
    got.size = ocrk_golden_drop_cr((char *)got.data, got.size);
    ok = ocrk_golden_check(written, got.data, got.size, golden, 1);
    free(got.data);
    return ok;
}

/* ---- the page ----------------------------------------------------------------- */

static int pbm_number(const struct bytes *b, size_t *at, int *value)
{
    long v = 0;
    int digits = 0;
    for (;;) {
        /* The test for a non-zero byte is needed because strchr also finds the string's
           terminator: a zero byte would otherwise count as white space. */
        while (*at < b->size && b->data[*at] && strchr(" \t\r\n\v\f", b->data[*at]))
            ++*at;
        /* The comment is skipped up to its line feed, which the next pass takes as white space;
           several comments in a row are handled the same way. */
        if (*at < b->size && b->data[*at] == '#') {
            while (*at < b->size && b->data[*at] != '\n')
                ++*at;
            continue;
        }
        break;
    }
    /* Stopping once v exceeds 65536 keeps it at 655,369 or less, within a 32-bit long however many
       digits follow. For 100000 all the digits are read and the range check below refuses the
       number. */
    while (*at < b->size && b->data[*at] >= '0' && b->data[*at] <= '9' && v <= 65536) {
        v = v * 10 + (b->data[(*at)++] - '0');
        ++digits;
    }
    *value = (int)v;
    return digits > 0 && v > 0 && v <= 65536;
}

/* A raw PBM: "P4", the width and the height, one white-space byte, then the rows,
 * each padded to whole bytes, the most significant bit leftmost, 1 = ink. */
int read_pbm(const char *path, struct page *pg)
{
    size_t at = 2;
    if (!read_file(path, &pg->file)) {
        fprintf(stderr, "cannot read %s\n", path);
        return 0;
    }
    /* The order matters: the length is checked before two bytes are compared, and the width is
       read before the height because each call moves at forward. The last test makes sure the
       separating byte exists. */
    if (pg->file.size < 2 || memcmp(pg->file.data, "P4", 2) != 0 ||
        !pbm_number(&pg->file, &at, &pg->width) || !pbm_number(&pg->file, &at, &pg->height) ||
        at >= pg->file.size) {
        fprintf(stderr, "%s: not a raw PBM\n", path);
        return 0;
    }
    /* Exactly one byte is skipped, since the first raster byte may itself have the value of a
       blank or a line feed. */
    ++at;
    /* Rounded up to whole bytes: a width of 10 gives 17 / 8 = 2 bytes. */
    pg->bytes_per_row = (pg->width + 7) / 8;
    if (pg->file.size - at != (size_t)pg->bytes_per_row * (size_t)pg->height) {
        fprintf(stderr, "%s: the raster is not %d rows of %d bytes\n", path, pg->height,
                pg->bytes_per_row);
        return 0;
    }
    /* bits points into the file's buffer and owns nothing, so that buffer must stay allocated
       while the rows are used. */
    pg->bits = pg->file.data + at;
    return 1;
}

/* Both edges belong to the box: top 10 and bottom 10 make a height of 1. */
static int height_of(const ocr_rect *b) { return b->bottom - b->top + 1; }
static int min_int(int a, int b) { return a < b ? a : b; }
static int max_int(int a, int b) { return a > b ? a : b; }

static void extend(ocr_rect *into, const ocr_rect *b)
{
    into->left = min_int(into->left, b->left);
    into->top = min_int(into->top, b->top);
    into->right = max_int(into->right, b->right);
    into->bottom = max_int(into->bottom, b->bottom);
}

/* The edges are inverted so that the first extend replaces all four: min(32767, 5) is 5 and
   max(-32767, 9) is 9. The box has no meaningful height until then. */
static const ocr_rect empty_box = {32767, 32767, -32767, -32767};

static ocr_rect cpnt_box(const cpnt_node *c)
{
    ocr_rect b;
    b.left = c->ori_left;
    b.top = c->ori_top;
    b.right = c->ori_right;
    b.bottom = c->ori_bottom;
    return b;
}

/* The components, left to right, then top to bottom; the order they were met
 * decides the rest, so that the order is total. */
struct cpnt_ref {
    /* Sorting moves these records, not the components, whose addresses stay valid. */
    cpnt_node *cpnt;
    ocr_rect box;
    int met;  /* place in the extraction's list */
    int line; /* the line it joined */
};

static int by_left(const void *pa, const void *pb)
{
    const struct cpnt_ref *a = pa, *b = pb;
    if (a->box.left != b->box.left)
        return a->box.left < b->box.left ? -1 : 1;
    if (a->box.top != b->box.top)
        return a->box.top < b->box.top ? -1 : 1;
    return a->met < b->met ? -1 : a->met > b->met;
}

static int by_value(const void *pa, const void *pb)
{
    /* The values are compared, not subtracted, so no difference can overflow an int. */
    const int a = *(const int *)pa, b = *(const int *)pb;
    return a < b ? -1 : a > b;
}

struct line_group {
    ocr_rect box;
    /* Kept when the records are packed and sorted, so that a component's old line number can still
       be mapped to the new place. */
    int first; /* the line's number as it was started */
    int into;  /* the line it joined, or -1 */
};

static int by_top(const void *pa, const void *pb)
{
    const struct line_group *a = pa, *b = pb;
    if (a->box.top != b->box.top)
        return a->box.top < b->box.top ? -1 : 1;
    if (a->box.left != b->box.left)
        return a->box.left < b->box.left ? -1 : 1;
    return a->first < b->first ? -1 : a->first > b->first;
}

/* Everything the run holds, released whatever happens. */
struct run {
    /* Positive while a bank is held; 0 or a negative value means there is none to free. */
    int bank;
    cpnt_node *extracted;   /* the extraction's list, until it is taken apart */
    struct cpnt_ref *cpnts; /* then every component */
    /* A mark hands the component over to the page tree, and release leaves its freeing to
       block_free. */
    char *placed;           /* whether it is in the tree */
    int count;
    block_node *page;
};

static void release(struct run *r)
{
    int i;
    if (r->page)
        api.block_free(r->page);
    while (r->extracted) {
        /* The link is read before the node that holds it is freed. */
        cpnt_node *next = r->extracted->next;
        api.cpnt_free(r->extracted);
        r->extracted = next;
    }
    /* Only components outside the tree are freed here, so none is freed twice. With count 0 the
       loop touches neither array, which may then be NULL. */
    for (i = 0; i < r->count; ++i)
        if (!r->placed[i])
            api.cpnt_free(r->cpnts[i].cpnt);
    free(r->cpnts);
    free(r->placed);
    if (r->bank > 0)
        api.mem_free_bank(r->bank);
    memset(r, 0, sizeof *r);
}

static int fail(const char *what)
{
    /* The constant 0 lets a caller report and give up in one statement. */
    fprintf(stderr, "%s\n", what);
    return 0;
}

/* Groups the components into lines: cpnts[i].line, and the lines' boxes in
 * lines[0 .. *nlines - 1] in reading order. lines and rank have room for one
 * line per component. */
static void group_lines(struct cpnt_ref *cpnts, int count, struct line_group *lines, int *rank,
                        int *nlines)
{
    int i, l, m, n = 0, kept = 0, joined;
    for (i = 0; i < count; ++i) {
        /* The components must come sorted by left edge, because a line grows to the right as it
           takes them in and the distance test looks only that way. */
        const ocr_rect *c = &cpnts[i].box;
        int best = -1, best_shared = 0;
        for (l = 0; l < n; ++l) {
            const ocr_rect *lb = &lines[l].box;
            /* The number of rows in common, zero or less when there are none: rows 10 to 29 and 15
               to 40 share 29 - 15 + 1 = 15. Twice that is at least the smaller height, 20, so
               these two fit. */
            const int shared = min_int(c->bottom, lb->bottom) - max_int(c->top, lb->top) + 1;
            /* A line that ends more than 2.5 of its heights to the left is out of reach: at height
               20, a gap above 50 columns. */
            if (c->left - lb->right > height_of(lb) * 5 / 2)
                continue;
            /* best_shared starts at 0, so boxes without a common row cannot match, and on a tie
               the line started first is kept. */
            if (shared * 2 >= min_int(height_of(c), height_of(lb)) && shared > best_shared) {
                best = l;
                best_shared = shared;
            }
        }
        if (best < 0) {
            /* Each component starts at most one line, so n stays within the room the caller gave. */
            best = n++;
            lines[best].box = empty_box;
            lines[best].first = best;
            lines[best].into = -1;
        }
        cpnts[i].line = best;
        extend(&lines[best].box, c);
    }

    /* A line whose rows all lie within the rows of a higher line no further
     * apart across than 2.5 of its heights joins it (dots, accents, the low
     * strokes of a character met first); repeated until nothing joins. Heights
     * only grow along the joins, so they end. */
    for (joined = 1; joined;) {
        joined = 0;
        for (l = 0; l < n; ++l) {
            const ocr_rect *small = &lines[l].box;
            if (lines[l].into >= 0)
                continue;
            for (m = 0; m < n; ++m) {
                const ocr_rect *big = &lines[m].box;
                const int reach = height_of(big) * 5 / 2;
                /* The other line must be strictly taller, which keeps two lines with the same rows
                   from joining each other in a circle. */
                if (m == l || lines[m].into >= 0 || height_of(big) <= height_of(small) ||
                    small->top < big->top || small->bottom > big->bottom ||
                    small->left - big->right > reach || big->left - small->right > reach)
                    continue;
                extend(&lines[m].box, small);
                lines[l].into = m;
                joined = 1;
                break;
            }
        }
    }
    for (i = 0; i < count; ++i)
        while (lines[cpnts[i].line].into >= 0)
            cpnts[i].line = lines[cpnts[i].line].into;

    /* the lines left, in reading order, and the components renumbered to it */
    for (l = 0; l < n; ++l)
        if (lines[l].into < 0)
            lines[kept++] = lines[l];
    /* Packing the surviving records overwrites joined ones, so into must not be followed after
       this point; the components already refer to survivors. */
    qsort(lines, (size_t)kept, sizeof *lines, by_top);
    for (l = 0; l < kept; ++l)
        rank[lines[l].first] = l;
    for (i = 0; i < count; ++i)
        cpnts[i].line = rank[cpnts[i].line];
    *nlines = kept;
}

/* Cuts one line into characters: the line's components, in order, are
 * line_cpnts[0 .. n - 1]. Writes the cuts to the figures. */
static int cut_line(struct run *r, const bank_image *img, line_node *line, int index,
                    const int *line_cpnts, int n, FILE *figures, int *total_cuts)
{
    profile_cuts pc;
    ocr_rect region = empty_box;
    int *cuts = NULL, *piece, ncuts = 0, i, p, k = 0;
    char_node **tail = &line->char_list;

    for (i = 0; i < n; ++i)
        extend(&region, &r->cpnts[line_cpnts[i]].box);
    /* Two columns are added on the right, but not past the last pixel of a row: with 10 bytes per
       row the limit is column 79. */
    region.right = min_int(region.right + 2, 8 * img->bytes_per_row - 1);
    memset(&pc, 0, sizeof pc);
    /* When the call fails or finds no cut, ncuts stays 0 and the whole line becomes one piece. */
    if (api.binimg_profile(img, &region, OCRK_DIR_VERTICAL, 1, &pc, 1) == 1 && pc.count > 0) {
        cuts = malloc(sizeof *cuts * (size_t)pc.count);
        if (!cuts)
            return fail("out of memory");
        for (i = 0; i < pc.count; ++i)
            cuts[i] = pc.pos[i];
        ncuts = pc.count;
    }
    /* Both arrays came from the kernel and go back through its own OCR_free; the cuts were copied
       out first. */
    api.OCR_free(pc.pos);
    api.OCR_free(pc.kind);
    /* Counting the cuts left of a centre stops at the first one that is not, so they must be in
       ascending order. */
    if (ncuts > 1)
        qsort(cuts, (size_t)ncuts, sizeof *cuts, by_value);
    *total_cuts += ncuts;
    fprintf(figures, "line %d: region (%d, %d) (%d, %d), %d components, %d cuts:", index, region.left,
            region.top, region.right, region.bottom, n, ncuts);
    for (i = 0; i < ncuts; ++i)
        fprintf(figures, " %d", cuts[i]);
    fprintf(figures, "\n");

    /* a component's piece: the number of cuts left of its centre */
    piece = malloc(sizeof *piece * (size_t)(n ? n : 1));
    if (!piece) {
        free(cuts);
        return fail("out of memory");
    }
    for (i = 0; i < n; ++i) {
        const ocr_rect *b = &r->cpnts[line_cpnts[i]].box;
        /* With cuts at 40 and 80, a box from 50 to 60 has its centre at 55 and falls in piece 1. A
           centre exactly on a cut belongs to the piece on its left. */
        const int centre = (b->left + b->right) / 2;
        int below = 0;
        while (below < ncuts && cuts[below] < centre)
            ++below;
        piece[i] = below;
    }
    free(cuts);

    /* one character per piece that holds a component */
    for (p = 0; p <= ncuts; ++p) {
        /* ncuts cuts make ncuts + 1 pieces. The record is allocated when the first component of a
           piece is met, so an empty piece makes no character. */
        char_node *c = NULL;
        cpnt_node **ctail = NULL;
        ocr_rect box = empty_box;
        for (i = 0; i < n; ++i) {
            struct cpnt_ref *ref = &r->cpnts[line_cpnts[i]];
            if (piece[i] != p)
                continue;
            if (!c) {
                c = api.char_alloc();
                if ((void *)c == OCRK_BAD_PTR || !c) {
                    free(piece);
                    return fail("more characters than the character pool holds");
                }
                *tail = c;
                /* tail is the address of the link to fill next, so the first character and later
                   ones are appended alike. */
                tail = &c->next;
                ctail = &c->cpnt_list;
                /* k counts the characters made in this line, not the pieces, so the tags run -2,
                   -1, 0, 1 without gaps. */
                c->fid_tag = (int16_t)(k - 2);
                ++k;
            }
            /* The component still carries its link from the extraction's list; left in place, this
               character's list would run on into components that belong elsewhere. */
            ref->cpnt->next = NULL;
            *ctail = ref->cpnt;
            ctail = &ref->cpnt->next;
            /* Marked as soon as it is linked, so that a later failure in this line leaves release
               with the right owner for each component. */
            r->placed[line_cpnts[i]] = 1;
            extend(&box, &ref->box);
        }
        if (c) {
            c->ori_coord = box;
            c->coord = box;
        }
    }
    free(piece);
    /* Called once the character list and the boxes are complete, since it works from the line
       alone. */
    api.UpdateLineInformation(line);
    return 1;
}

int run_page(const struct page *pg, const char *dump_path, const char *figures_path)
{
    struct run r;
    bank_image img;
    struct line_group *lines = NULL;
    int *line_cpnts = NULL, *rank = NULL;
    int nlines = 0, i, l, y, total_cuts = 0, ok = 0;
    int banks_before;
    long blocks_before;
    subblock_node *sb;
    line_node **ltail;
    cpnt_node *c;
    FILE *figures = NULL;

    /* Cleared before anything can fail, so that release finds either a held resource or nothing in
       each member. */
    memset(&r, 0, sizeof r);
    api.ResetMemoryManagementSystem();
    /* The counts are taken after the reset and before the first bank is made; they are what the
       run must return to at the end. */
    banks_before = api.corral_live_banks();
    blocks_before = api.corral_live_heap_blocks();

    /* the page in a bank, one row per element */
    r.bank = api.mem_create_bank("PAGE_IMAGE", pg->bytes_per_row, pg->height);
    if (r.bank <= 0)
        return fail("the page's bank could not be made");
    for (y = 0; y < pg->height; ++y) {
        /* Rows are fetched and copied one at a time, because the raster is one packed run of bytes
           while the bank hands out an address per row. */
        void *row = api.mem_get_bank(r.bank, y, NULL, 1);
        if (!row) {
            fail("a row of the page's bank cannot be had");
            goto done;
        }
        memcpy(row, pg->bits + (size_t)y * (size_t)pg->bytes_per_row, (size_t)pg->bytes_per_row);
    }
    /* img carries only the handle, so the bank must stay alive until the last line has been cut. */
    img.handle = r.bank;
    img.bytes_per_row = pg->bytes_per_row;
    img.rows = pg->height;

    /* components */
    if (api.GetComponentsByConnectedNeighborExt(&img, NULL, 2, &r.extracted) != 1) {
        fail("the connected components could not be had");
        goto done;
    }
    /* Counted first, because the arrays are allocated once. A blank page still asks for one
       element, as malloc(0) may return NULL and would look like a lack of memory. */
    for (c = r.extracted; c; c = c->next)
        ++r.count;
    r.cpnts = malloc(sizeof *r.cpnts * (size_t)(r.count ? r.count : 1));
    r.placed = calloc((size_t)(r.count ? r.count : 1), 1);
    lines = malloc(sizeof *lines * (size_t)(r.count ? r.count : 1));
    line_cpnts = malloc(sizeof *line_cpnts * (size_t)(r.count ? r.count : 1));
    rank = malloc(sizeof *rank * (size_t)(r.count ? r.count : 1));
    if (!r.cpnts || !r.placed || !lines || !line_cpnts || !rank) {
        /* The components are still on the extraction's list and are freed from there; a count left
           standing would make release index arrays that may be NULL. */
        r.count = 0;
        fail("out of memory");
        goto done;
    }
    for (i = 0, c = r.extracted; c; c = c->next, ++i) {
        r.cpnts[i].cpnt = c;
        r.cpnts[i].box = cpnt_box(c);
        r.cpnts[i].met = i;
    }
    /* From here the array owns the components. Keeping the list's head as well would make release
       free them twice. */
    r.extracted = NULL;
    qsort(r.cpnts, (size_t)r.count, sizeof *r.cpnts, by_left);
    printf("components: %d\n", r.count);

    figures = fopen(figures_path, "wb");
    if (!figures) {
        fail("cannot write the figures file");
        goto done;
    }
    fprintf(figures, "page %d x %d, %d components\n", pg->width, pg->height, r.count);

    /* lines, and the tree: one block, one subblock */
    group_lines(r.cpnts, r.count, lines, rank, &nlines);
    r.page = api.block_alloc();
    if ((void *)r.page == OCRK_BAD_PTR || !r.page) {
        /* Cleared because release hands any non-null page to block_free, and the pool's failure
           value is not a block. */
        r.page = NULL;
        fail("no block record");
        goto done;
    }
    sb = api.subblock_alloc();
    if ((void *)sb == OCRK_BAD_PTR || !sb) {
        fail("no subblock record");
        goto done;
    }
    /* Linked into the page at once, so that freeing the page covers it on any later failure; each
       line below is linked before it is filled for the same reason. */
    r.page->subblock_list = sb;
    sb->direction = OCRK_DIR_HORIZONTAL;
    ltail = &sb->line_list;
    for (l = 0; l < nlines; ++l) {
        layout_parameter param;
        int n = 0;
        line_node *line = api.line_alloc();
        if ((void *)line == OCRK_BAD_PTR || !line) {
            fail("more lines than the line pool holds");
            goto done;
        }
        *ltail = line;
        ltail = &line->next;
        line->direction = OCRK_DIR_HORIZONTAL;
        line->fid = l + 1;
        line->fid4dbs = 100 + l;
        line->fid4vex5 = 0xa5000000u | (uint32_t)l;
        line->score = 3 * l;
        /* Walking the sorted array keeps the line's components in order from left to right, which
           cut_line relies on. */
        for (i = 0; i < r.count; ++i)
            if (r.cpnts[i].line == l)
                line_cpnts[n++] = i;
        if (!cut_line(&r, &img, line, l, line_cpnts, n, figures, &total_cuts))
            goto done;

        /* metrics */
        line->char_size = height_of(&lines[l].box) * 4 / 5;
        memset(&param, 0, sizeof param);
        api.get_parameter_of_line(line, &param, 0);
        fprintf(figures,
                "  %d characters, size %d: width %d height %d pitch %d (%d %d %d) gap %d left %d "
                "right %d direction %d extent %d valid %d %d\n",
                line->char_count, line->char_size, param.char_width, param.char_height,
                param.char_pitch, param.width_conf, param.height_conf, param.pitch_conf,
                param.char_gap, param.left_gap, param.right_gap, param.direction,
                param.line_extent, param.size_valid, param.gap_valid);
    }
    api.UpdataSubblockInformation(sb);
    /* The page holds this one subblock, so its boxes are the same; they are copied after the
       update that works them out. */
    r.page->ori_coord = sb->ori_coord;
    r.page->coord = sb->coord;
    fprintf(figures, "%d lines, %d cuts\n", nlines, total_cuts);
    printf("lines: %d, cuts: %d\n", nlines, total_cuts);

    /* dump */
    remove(dump_path);
    /* The dump of an earlier run is removed beforehand, so it cannot be compared in place of one
       that was not written. */
    if (api.DumpBlockListInformationToFile(r.page, dump_path) != 1) {
        fail("cannot write the dump file");
        goto done;
    }
    ok = 1;

done:
    /* Buffered figures may reach the disk only at the close, so a failure there turns a finished
       run into a failed one. */
    if (figures && fclose(figures) != 0)
        ok = fail("cannot write the figures file");
    free(lines);
    free(line_cpnts);
    free(rank);
    release(&r);
    /* Checked after release on success and failure alike: a bank or heap block still live fails
       the run even if both output files were written. */
    if (api.corral_live_banks() != banks_before || api.corral_live_heap_blocks() != blocks_before) {
        fprintf(stderr, "after the release: %d banks and %ld heap blocks live, %d and %ld before\n",
                api.corral_live_banks(), api.corral_live_heap_blocks(), banks_before,
                blocks_before);
        ok = 0;
    }
    return ok;
}
