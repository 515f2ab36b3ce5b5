/* files.c - stdio-style files, their guarded opens and the console.
 *
 *   OCR_fopen, OCR_fopen_nofollow, OCR_fopen_regular, OCR_fclose, OCR_fread,
 *   OCR_fwrite, OCR_fseek, OCR_ftell, OCR_fgets,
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
 * Replacing a file whole is in replace.c, the read-only mappings in
 * mappings.c. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif
#include <stdio.h>
#include <stdlib.h>
#include <stdarg.h>
#include <string.h>
#include <fcntl.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#include <sys/stat.h>
#endif
#include "bookkeeping.h"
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
