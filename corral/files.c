/* files.c - stdio-style files, read-only whole-file mappings and the console.
 *
 *   OCR_fopen, OCR_fopen_nofollow, OCR_fopen_regular, OCR_fclose, OCR_fread,
 *   OCR_fwrite, OCR_fseek, OCR_ftell, OCR_fgets,
 *   OCR_fopen_temp, OCR_rename, OCR_remove,
 *   OCR_MemoryMap_short, OCR_MemoryMapSize, OCR_FreeMemoryMap,
 *   OCR_printf, OCR_fprintf
 *
 * An OCR_FILE is a standard stream. OCR_fopen_nofollow opens the file itself
 * (refusing a symbolic link in the last component and anything but a regular
 * file, for a mode that writes also a file with more than one hard link, and
 * truncating only after those checks) and hands it to fdopen. On Windows the
 * same refusals take the system's forms: a reparse point (a symbolic link or a
 * junction) is opened as itself and refused, as are a folder and anything that
 * is not a disk file (a device such as NUL or CON, a pipe). OCR_fopen_regular
 * makes the same checks but follows a link.
 *
 * A file is replaced whole by writing a new one beside it and renaming that over
 * it: OCR_fopen_temp creates the new file exclusively (O_EXCL, CREATE_NEW) under
 * a random name, trying another name when one is taken; OCR_rename is rename(2),
 * or MoveFileEx replacing an existing file, and refuses to replace anything but a
 * file or a link. Mappings are read-only views (mmap, or CreateFileMapping and
 * MapViewOfFile on Windows), kept on a short list so that unmapping knows each
 * one's length. */
#if defined(_WIN32)
#define _CRT_RAND_S /* rand_s, the system's random numbers */
#else
#define _POSIX_C_SOURCE 200809L
#endif
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>
#include <fcntl.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#endif
#include "bookkeeping.h"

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

/* What follows the letter of an fopen mode: an optional "+" and an optional "b"
 * or "t" (text, the default), in any order, each at most once. 0 for anything
 * else, and for an empty mode. */
static int mode_suffix(const char *mode, int *plus, int *binary)
{
    int text = 0;
    *plus = *binary = 0;
    if (!mode[0])
        return 0;
    for (const char *m = mode + 1; *m; ++m) {
        if (*m == '+' && !*plus)
            *plus = 1;
        else if (*m == 'b' && !*binary && !text)
            *binary = 1;
        else if (*m == 't' && !*binary && !text)
            text = 1;
        else
            return 0;
    }
    return 1;
}

#if defined(_WIN32)
/* What an fopen mode ("r", "w", "a", each with an optional "+" and "b" or "t" in
 * any order behind it) asks of CreateFile and of the C runtime's descriptor; 0
 * for anything else. Truncation is left to the caller, as on other systems. */
static int mode_access(const char *mode, DWORD *access, DWORD *creation, int *fd_flags,
                       int *truncate)
{
    int plus, binary;
    if (!mode_suffix(mode, &plus, &binary))
        return 0;
    *truncate = 0;
    *fd_flags = binary ? _O_BINARY : _O_TEXT;
    switch (mode[0]) {
    case 'r':
        *access = GENERIC_READ | (plus ? GENERIC_WRITE : 0);
        *creation = OPEN_EXISTING;
        *fd_flags |= plus ? 0 : _O_RDONLY;
        break;
    case 'w':
        *access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
        *creation = OPEN_ALWAYS;
        *truncate = 1;
        break;
    case 'a':
        *access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
        *creation = OPEN_ALWAYS;
        *fd_flags |= _O_APPEND;
        break;
    default:
        return 0;
    }
    return 1;
}

/* Opens name for an fopen mode only when it is a disk file: a pipe, a device and
 * a folder are refused. With own_name set a reparse point (a symbolic link or a
 * junction) is opened as itself and refused; without, a link is followed. */
static OCR_FILE *open_regular(const char *name, const char *mode, int own_name)
{
    if (!name || !mode)
        return NULL;
    DWORD access, creation;
    int fd_flags, truncate;
    if (!mode_access(mode, &access, &creation, &fd_flags, &truncate))
        return NULL;
    /* FILE_FLAG_OPEN_REPARSE_POINT opens a link as itself, never what it names;
     * without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all. */
    HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, creation,
                           FILE_ATTRIBUTE_NORMAL | (own_name ? FILE_FLAG_OPEN_REPARSE_POINT : 0), NULL);
    if (h == INVALID_HANDLE_VALUE)
        return NULL;
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | (own_name ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & refused) ||
        ((access & GENERIC_WRITE) && info.nNumberOfLinks > 1) || (truncate && !SetEndOfFile(h))) {
        CloseHandle(h);
        return NULL;
    }
    int fd = _open_osfhandle((intptr_t)h, fd_flags);
    if (fd < 0) {
        CloseHandle(h);
        return NULL;
    }
    FILE *f = _fdopen(fd, mode);
    if (!f) {
        _close(fd);
        return NULL;
    }
    return (OCR_FILE *)f;
}

#else
/* The open(2) flags of an fopen mode ("r", "w", "a", each with an optional "+"
 * and "b" or "t" in any order behind it); -1 for anything else. Truncation is
 * left to the caller: it is done only once the file is known to be a regular
 * one. */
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
    int plus, binary;
    if (!mode_suffix(mode, &plus, &binary))
        return -1;
    if (plus)
        return base | O_RDWR;
    return base | (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
}

/* Opens name for an fopen mode only when it is a regular file: a FIFO, a device,
 * a socket and a folder are refused before anything is read or written. With
 * own_name set a symbolic link in the last component is refused as well;
 * without, it is followed. */
static OCR_FILE *open_regular(const char *name, const char *mode, int own_name)
{
    if (!name || !mode)
        return NULL;
    int truncate;
    int flags = mode_flags(mode, &truncate);
    if (flags < 0)
        return NULL;
    /* O_NONBLOCK keeps a FIFO planted at the place from holding the open. */
    int fd = open(name, flags | (own_name ? O_NOFOLLOW : 0) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return NULL;
    struct stat st;
    int fl = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ((flags & O_ACCMODE) != O_RDONLY && st.st_nlink > 1) ||
        fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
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

#endif

OCR_FILE *OCR_fopen_nofollow(const char *name, const char *mode)
{
    return open_regular(name, mode, 1);
}

OCR_FILE *OCR_fopen_regular(const char *name, const char *mode)
{
    if (!mode || mode[0] != 'r' || strchr(mode, '+'))
        return NULL;
    return open_regular(name, mode, 0);
}

int OCR_fclose(OCR_FILE *file)
{
    if (!file)
        return -1;
    int r = fclose(stream(file));
    return corral_fault_hit(CORRAL_FAULT_CLOSE) ? -1 : r;
}

size_t OCR_fread(void *buffer, size_t size, size_t count, OCR_FILE *file)
{
    return (file && buffer) ? fread(buffer, size, count, stream(file)) : 0;
}

size_t OCR_fwrite(const void *buffer, size_t size, size_t count, OCR_FILE *file)
{
    if (!file || !buffer || corral_fault_hit(CORRAL_FAULT_WRITE))
        return 0;
    return fwrite(buffer, size, count, stream(file));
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

/* ---- replacing files ---- */

/* The last component of a temporary name: the prefix, the random characters and
 * the suffix. */
static const char temp_prefix[] = ".ocrk-", temp_suffix[] = ".tmp";
enum { temp_random_chars = 12, temp_tries = 100 };
_Static_assert(sizeof temp_prefix - 1 + temp_random_chars + sizeof temp_suffix <= CORRAL_TEMP_NAME_EXTRA,
               "a temporary name fits the room promised for it");

/* The length of the folder part of a name: up to and with its last separator. */
static size_t folder_length(const char *name)
{
    size_t n = 0;
    for (size_t i = 0; name[i]; ++i)
#if defined(_WIN32)
        if (name[i] == '/' || name[i] == '\\' || name[i] == ':')
#else
        if (name[i] == '/')
#endif
            n = i + 1;
    return n;
}

/* 64 bits from the system's random source. Where it cannot be read, a mix of the
 * clock, the process and a count: the exclusive create keeps even a guessed name
 * from being anything but a new file. */
static unsigned long long random_bits(void)
{
    static unsigned long long count;
    unsigned long long v = 0;
#if defined(_WIN32)
    unsigned int hi, lo;
    if (rand_s(&hi) == 0 && rand_s(&lo) == 0)
        return (unsigned long long)hi << 32 | lo;
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    v = (unsigned long long)t.QuadPart ^ (unsigned long long)GetCurrentProcessId() << 40;
#else
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t got = read(fd, &v, sizeof v);
        close(fd);
        if (got == (ssize_t)sizeof v)
            return v;
    }
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    v = ((unsigned long long)t.tv_sec * 1000000000u + (unsigned long long)t.tv_nsec) ^
        (unsigned long long)getpid() << 40;
#endif
    v += ++count * 0x9E3779B97F4A7C15ull;
    v = (v ^ v >> 30) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ v >> 27) * 0x94D049BB133111EBull;
    return v ^ v >> 31;
}

/* Writes a fresh last component at the end of a temporary name. */
static void random_component(char *at)
{
    static const char chars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned long long v = random_bits();
    memcpy(at, temp_prefix, sizeof temp_prefix - 1);
    at += sizeof temp_prefix - 1;
    for (int i = 0; i < temp_random_chars; ++i, v /= 36)
        *at++ = chars[v % 36];
    memcpy(at, temp_suffix, sizeof temp_suffix);
}

/* Creates the file name, which must not exist, and opens it for writing in
 * binary. *taken is set when something already stands at the name. */
static FILE *create_new(const char *name, int *taken)
{
#if defined(_WIN32)
    HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           NULL);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        *taken = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
        return NULL;
    }
    int fd = _open_osfhandle((intptr_t)h, _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileA(name);
        return NULL;
    }
    FILE *f = _fdopen(fd, "wb");
    if (!f) {
        _close(fd);
        DeleteFileA(name);
    }
    return f;
#else
    /* O_EXCL: a file, a link (even one to nowhere) or anything else at the name
     * makes the create fail instead of opening it */
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *taken = errno == EEXIST;
        return NULL;
    }
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(name);
    }
    return f;
#endif
}

OCR_FILE *OCR_fopen_temp(const char *beside, char *name, size_t size)
{
    if (!beside || !name)
        return NULL;
    size_t folder = folder_length(beside);
    if (size < folder + CORRAL_TEMP_NAME_EXTRA)
        return NULL;
    memmove(name, beside, folder);
    for (int attempt = 0; attempt < temp_tries; ++attempt) {
        random_component(name + folder);
        int taken = 0;
        FILE *f = create_new(name, &taken);
        if (f)
            return (OCR_FILE *)f;
        if (!taken)
            break;
    }
    return NULL;
}

#if defined(_WIN32)
/* Whether what stands at name may be replaced: nothing, a disk file, or a reparse
 * point (a link is replaced as itself). */
static int replaceable(const char *name)
{
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 1; /* nothing there, or nothing this process may open: the move decides */
    BY_HANDLE_FILE_INFORMATION info;
    int ok = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
             (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
              (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT));
    CloseHandle(h);
    return ok;
}

int OCR_rename(const char *from, const char *to)
{
    if (!from || !to || corral_fault_hit(CORRAL_FAULT_RENAME) || !replaceable(to))
        return -1;
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

int OCR_remove(const char *name)
{
    return name && DeleteFileA(name) ? 0 : -1;
}
#else
int OCR_rename(const char *from, const char *to)
{
    if (!from || !to || corral_fault_hit(CORRAL_FAULT_RENAME))
        return -1;
    struct stat st;
    if (lstat(to, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return -1;
    return rename(from, to) == 0 ? 0 : -1;
}

int OCR_remove(const char *name)
{
    return name && unlink(name) == 0 ? 0 : -1;
}
#endif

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

/* ---- console ---- */

#ifdef CORRAL_TEST_CONTROLS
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
#endif

int OCR_printf(const char *format, ...)
{
    if (!format)
        return -1;
    va_list ap;
    va_start(ap, format);
#ifdef CORRAL_TEST_CONTROLS
    if (console_state.capture) {
        capture_append(format, ap);
        va_end(ap);
        return 0;
    }
#endif
    int r = vprintf(format, ap);
    va_end(ap);
    return r;
}

int OCR_fprintf(OCR_FILE *file, const char *format, ...)
{
    if (!file || !format || corral_fault_hit(CORRAL_FAULT_WRITE))
        return -1;
    va_list ap;
    va_start(ap, format);
    int r = vfprintf(stream(file), format, ap);
    va_end(ap);
    return r;
}

#ifdef CORRAL_TEST_CONTROLS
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
#endif
