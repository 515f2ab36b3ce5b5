/* replace.c - replacing a file whole, and removing one.
 *
 *   OCR_fopen_temp, OCR_rename, OCR_remove
 *
 * A file is replaced whole by writing a new one beside it and renaming that over
 * it: OCR_fopen_temp creates the new file exclusively (O_EXCL, CREATE_NEW) under
 * a random name, trying another name when one is taken; OCR_rename is rename(2),
 * or MoveFileEx replacing an existing file, and refuses to replace anything but a
 * file or a link. */
#if defined(_WIN32)
#define _CRT_RAND_S /* rand_s, the system's random numbers */
#else
#define _POSIX_C_SOURCE 200809L
#endif
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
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
