/* files.c - stdio-style files, read-only whole-file mappings and the console.
 *
 *   OCR_fopen, OCR_fopen_nofollow, OCR_fclose, OCR_fread, OCR_fwrite, OCR_fseek,
 *   OCR_ftell, OCR_fgets,
 *   OCR_MemoryMap_short, OCR_MemoryMapSize, OCR_FreeMemoryMap,
 *   OCR_printf, OCR_fprintf
 *
 * An OCR_FILE is a standard stream. OCR_fopen_nofollow opens the descriptor itself
 * (refusing a symbolic link in the last component and anything but a regular
 * file, and truncating only after that check) and hands it to fdopen. Mappings are kept on a short list so that
 * unmapping knows each one's length. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <stdarg.h>
#include <string.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include "internal.h"

static FILE *stream(OCR_FILE *f)
{
    return (FILE *)f;
}

OCR_FILE *OCR_fopen(const char *name, const char *mode)
{
    if (!name || !mode)
        return NULL;
    return (OCR_FILE *)fopen(name, mode);
}

/* The open(2) flags of an fopen mode ("r", "w", "a", each with an optional "+"
 * and "b" in any order behind it); -1 for anything else. Truncation is left to
 * the caller: it is done only once the file is known to be a regular one. */
static int mode_flags(const char *mode, int *truncate)
{
    int base;
    *truncate = 0;
    switch (mode[0]) {
    case 'r': base = 0; break;
    case 'w': base = O_CREAT; *truncate = 1; break;
    case 'a': base = O_CREAT | O_APPEND; break;
    default: return -1;
    }
    int plus = 0, binary = 0;
    for (const char *m = mode + 1; *m; ++m) {
        if (*m == '+' && !plus)
            plus = 1;
        else if (*m == 'b' && !binary)
            binary = 1;
        else
            return -1;
    }
    if (plus)
        return base | O_RDWR;
    return base | (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
}

OCR_FILE *OCR_fopen_nofollow(const char *name, const char *mode)
{
    if (!name || !mode)
        return NULL;
    int truncate;
    int flags = mode_flags(mode, &truncate);
    if (flags < 0)
        return NULL;
    /* O_NONBLOCK keeps a FIFO planted at the place from holding the open. */
    int fd = open(name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return NULL;
    struct stat st;
    int fl = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 ||
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return NULL;
    }
    FILE *f = fdopen(fd, mode);
    if (!f) {
        close(fd);
        return NULL;
    }
    return (OCR_FILE *)f;
}

int OCR_fclose(OCR_FILE *file)
{
    return file ? fclose(stream(file)) : -1;
}

size_t OCR_fread(void *buffer, size_t size, size_t count, OCR_FILE *file)
{
    return (file && buffer) ? fread(buffer, size, count, stream(file)) : 0;
}

size_t OCR_fwrite(const void *buffer, size_t size, size_t count, OCR_FILE *file)
{
    return (file && buffer) ? fwrite(buffer, size, count, stream(file)) : 0;
}

int OCR_fseek(OCR_FILE *file, long offset, int origin)
{
    return file ? fseek(stream(file), offset, origin) : -1;
}

long OCR_ftell(OCR_FILE *file)
{
    return file ? ftell(stream(file)) : -1L;
}

char *OCR_fgets(char *buffer, int size, OCR_FILE *file)
{
    if (!file || !buffer || size <= 0)
        return NULL;
    return fgets(buffer, size, stream(file));
}

/* ---- mappings ---- */

struct mapping {
    const void *base;
    size_t length;
    struct mapping *next;
};

static struct {
    struct mapping *list;
    int live;
    long made, freed;
} map_state;

const void *OCR_MemoryMap_short(const char *path, int flags)
{
    (void)flags;
    if (!path || corral_fault_hit(CORRAL_FAULT_MAP))
        return NULL;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return NULL;
    }
    struct mapping *m = malloc(sizeof *m);
    if (!m) {
        close(fd);
        return NULL;
    }
    void *base = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (base == MAP_FAILED) {
        free(m);
        return NULL;
    }
    m->base = base;
    m->length = (size_t)st.st_size;
    m->next = map_state.list;
    map_state.list = m;
    ++map_state.live;
    ++map_state.made;
    return base;
}

size_t OCR_MemoryMapSize(const void *map)
{
    for (struct mapping *m = map_state.list; m; m = m->next)
        if (m->base == map)
            return m->length;
    return 0;
}

void OCR_FreeMemoryMap(const void *map)
{
    for (struct mapping **pm = &map_state.list; *pm; pm = &(*pm)->next) {
        struct mapping *m = *pm;
        if (m->base == map) {
            munmap((void *)m->base, m->length);
            *pm = m->next;
            free(m);
            --map_state.live;
            ++map_state.freed;
            return;
        }
    }
}

int corral_live_mappings(void) { return map_state.live; }
long corral_mappings_made(void) { return map_state.made; }
long corral_mappings_freed(void) { return map_state.freed; }

/* ---- console ---- */

static struct {
    int capture;
    char *text;       /* captured text, always terminated while capture is on */
    size_t length, capacity;
    char *taken;      /* what the last corral_console_take handed out */
} console_state;

static void capture_append(const char *format, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(NULL, 0, format, again);
    va_end(again);
    if (n < 0)
        return;
    size_t need = console_state.length + (size_t)n + 1;
    if (need > console_state.capacity) {
        size_t cap = console_state.capacity ? console_state.capacity : 256;
        while (cap < need)
            cap *= 2;
        char *t = realloc(console_state.text, cap);
        if (!t)
            return;
        console_state.text = t;
        console_state.capacity = cap;
    }
    vsnprintf(console_state.text + console_state.length, (size_t)n + 1, format, ap);
    console_state.length += (size_t)n;
}

int OCR_printf(const char *format, ...)
{
    if (!format)
        return -1;
    va_list ap;
    va_start(ap, format);
    int r;
    if (console_state.capture) {
        capture_append(format, ap);
        r = 0;
    } else {
        r = vprintf(format, ap);
    }
    va_end(ap);
    return r;
}

int OCR_fprintf(OCR_FILE *file, const char *format, ...)
{
    if (!file || !format)
        return -1;
    va_list ap;
    va_start(ap, format);
    int r = vfprintf(stream(file), format, ap);
    va_end(ap);
    return r;
}

void corral_console_capture(int on)
{
    if (!on)
        fflush(stdout);
    console_state.capture = on != 0;
}

const char *corral_console_take(void)
{
    free(console_state.taken);
    console_state.taken = console_state.text ? console_state.text : NULL;
    console_state.text = NULL;
    console_state.length = console_state.capacity = 0;
    return console_state.taken ? console_state.taken : "";
}
