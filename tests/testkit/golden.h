/* golden.h - golden files for the C and C++ test programs: compare what a test
 * made with the file kept under tests/data/, or, with OCRK_WRITE_GOLDEN=1 in the
 * environment, write that file afresh instead (do so only on purpose, and look
 * at the new file before committing it). Header-only C99. */
#ifndef OCRK_TEST_GOLDEN_H
#define OCRK_TEST_GOLDEN_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ocrk_golden_writing() - 1 when OCRK_WRITE_GOLDEN=1 is in the environment. */
static inline int ocrk_golden_writing(void)
{
    const char *w = getenv("OCRK_WRITE_GOLDEN");
    return w && w[0] == '1';
}

/* ocrk_golden_drop_cr() - the length of b[0..n) after every CR that starts a
 * CRLF is removed in place. */
static inline size_t ocrk_golden_drop_cr(char *b, size_t n)
{
    size_t i, kept = 0;
    for (i = 0; i < n; ++i)
        if (!(b[i] == '\r' && i + 1 < n && b[i + 1] == '\n'))
            b[kept++] = b[i];
    return kept;
}

/* ocrk_golden_check() - compares got (n bytes) with the golden file at path;
 * with text set, CRLF and LF line ends count alike on both sides. When
 * ocrk_golden_writing(), writes got to path instead and prints "wrote PATH" (or
 * "cannot write PATH"). A difference is printed to stderr as its first line in
 * both versions, under the name what. Returns 1 when they agree or the file was
 * written, 0 when they differ or a file cannot be read or written. */
static inline int ocrk_golden_check(const char *what, const void *got, size_t n, const char *path,
                                    int text)
{
    FILE *f;
    char *mine, *want;
    size_t m = 0, room = 4096, r, i, line = 1, start = 0, end_mine, end_want;
    int same;
    if (ocrk_golden_writing()) {
        int ok;
        f = fopen(path, "wb");
        ok = f && fwrite(got, 1, n, f) == n;
        if (f && fclose(f) != 0)
            ok = 0;
        printf("%s %s\n", ok ? "wrote" : "cannot write", path);
        return ok;
    }
    f = fopen(path, "rb");
    want = (char *)malloc(room);
    mine = (char *)malloc(n ? n : 1);
    if (!f || !want || !mine) {
        fprintf(stderr, "cannot read the golden file %s\n", path);
        if (f)
            fclose(f);
        free(want);
        free(mine);
        return 0;
    }
    while ((r = fread(want + m, 1, room - m, f)) > 0) {
        char *grown;
        m += r;
        if (m < room)
            continue;
        grown = (char *)realloc(want, room * 2);
        if (!grown) {
            fclose(f);
            free(want);
            free(mine);
            return 0;
        }
        want = grown;
        room *= 2;
    }
    fclose(f);
    if (n)
        memcpy(mine, got, n);
    if (text) {
        n = ocrk_golden_drop_cr(mine, n);
        m = ocrk_golden_drop_cr(want, m);
    }
    same = n == m && memcmp(mine, want, n) == 0;
    if (!same) {
        for (i = 0; i < n && i < m && mine[i] == want[i]; ++i)
            if (mine[i] == '\n') {
                ++line;
                start = i + 1;
            }
        for (end_mine = start; end_mine < n && mine[end_mine] != '\n'; ++end_mine)
            continue;
        for (end_want = start; end_want < m && want[end_want] != '\n'; ++end_want)
            continue;
        fprintf(stderr, "%s differs from %s (%lu bytes, %lu expected) at line %lu:\n"
                        "  got:      %.*s\n  expected: %.*s\n",
                what, path, (unsigned long)n, (unsigned long)m, (unsigned long)line,
                (int)(end_mine - start), mine + start, (int)(end_want - start), want + start);
    }
    free(mine);
    free(want);
    return same;
}

#endif /* OCRK_TEST_GOLDEN_H */
