/* mappings.c - read-only whole-file mappings.
 *
 *   OCR_MemoryMap_short, OCR_MemoryMapSize, OCR_FreeMemoryMap
 *
 * Mappings are read-only views (mmap, or CreateFileMapping and MapViewOfFile on
 * Windows), kept on a short list so that unmapping knows each one's length. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif
#include <stdlib.h>
#include <fcntl.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#endif
#include "bookkeeping.h"

/* One live mapping: where its view starts and how long it is. */
struct mapping {
    const void *base;
    size_t length;
    struct mapping *next;
};

/* The live mappings, newest first, and their counts for the test controls. */
static struct {
    struct mapping *list;
    int live;
    long made, freed;
} map_state;

#if defined(_WIN32)
/* The file's whole content as a read-only view, and its length in *length. */
static const void *map_whole_file(const char *path, size_t *length)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return NULL;
    LARGE_INTEGER size;
    const void *base = NULL;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) && size.QuadPart > 0 &&
        (unsigned long long)size.QuadPart <= (size_t)-1) {
        HANDLE section = CreateFileMappingA(h, NULL, PAGE_READONLY, 0, 0, NULL);
        if (section) {
            /* the view keeps the section and the file open until it is unmapped */
            base = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(section);
        }
        *length = (size_t)size.QuadPart;
    }
    CloseHandle(h);
    return base;
}

static void unmap_whole_file(const void *base, size_t length)
{
    (void)length;
    UnmapViewOfFile(base);
}
#else
static const void *map_whole_file(const char *path, size_t *length)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat st;
    void *base = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        base = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        *length = (size_t)st.st_size;
    }
    close(fd);
    return base == MAP_FAILED ? NULL : base;
}

static void unmap_whole_file(const void *base, size_t length)
{
    munmap((void *)base, length);
}
#endif

const void *OCR_MemoryMap_short(const char *path, int flags)
{
    (void)flags;
    if (!path || corral_fault_hit(CORRAL_FAULT_MAP))
        return NULL;
    struct mapping *m = malloc(sizeof *m);
    if (!m)
        return NULL;
    size_t length = 0;
    const void *base = map_whole_file(path, &length);
    if (!base) {
        free(m);
        return NULL;
    }
    m->base = base;
    m->length = length;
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
            unmap_whole_file(m->base, m->length);
            *pm = m->next;
            free(m);
            --map_state.live;
            ++map_state.freed;
            return;
        }
    }
}

#ifdef CORRAL_TEST_CONTROLS
int corral_live_mappings(void) { return map_state.live; }
long corral_mappings_made(void) { return map_state.made; }
long corral_mappings_freed(void) { return map_state.freed; }
#endif
