/* corral.h - the service library through which the kernel gets every resource:
 * memory banks, heap blocks, matrices, read-only file mappings, stdio-style files
 * and the console.
 *
 * Banks. A bank is a named array of elements of one fixed size, created whole
 * and freed whole. Element addresses stay valid, and distinct, until the bank is
 * freed. Handles are small positive integers (never 0); -1 is the failure value.
 *
 * Special banks. A fixed set of numbered banks (0 .. CORRAL_SPECIAL_BANKS - 1)
 * that a caller can re-point at an image buffer it holds: the caller rewrites the
 * bank's bank_info (record size, record count, segment table, records per segment,
 * segment count, segment bytes). Once the segment table is set, mem_get_bank on
 * the special bank's handle answers
 *     segment_table[row / records_per_segment]
 *         + (row % records_per_segment) * record_size
 * for 0 <= row < record_count, and NULL for any other row. The segment table is
 * the caller's OCR_malloc block; mem_free_bank on a special handle releases it
 * with OCR_free and empties the bank.
 *
 * Heap. OCR_malloc, OCR_realloc and OCR_free behave as malloc, realloc and free,
 * except that OCR_malloc(0) answers a unique block and OCR_realloc(p, 0) frees p
 * and answers NULL. AllocMatrix takes one heap block.
 *
 * The console is standard output.
 */
#ifndef CORRAL_H
#define CORRAL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(CORRAL_BUILDING_LIBRARY)
#    define CORRAL_API __declspec(dllexport)
#  else
#    define CORRAL_API __declspec(dllimport)
#  endif
#elif defined(CORRAL_BUILDING_LIBRARY)
#  define CORRAL_API __attribute__((visibility("default")))
#else
#  define CORRAL_API
#endif

/* The calling convention of every exported function: the C convention, written
 * out so that a caller compiled with another default (-mrtd, /Gz) still binds. */
#if defined(_WIN32) && !defined(_WIN64)
#  define CORRAL_CALL __cdecl
#elif defined(__i386__) && defined(__GNUC__)
#  define CORRAL_CALL __attribute__((cdecl))
#else
#  define CORRAL_CALL
#endif

#if defined(__GNUC__)
#  define CORRAL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#  define CORRAL_PRINTF(f, a)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Number of special banks, numbered 0 and up. */
#define CORRAL_SPECIAL_BANKS 16

/* The information record of a bank. The first 32 bytes are corral's own (the
 * bank's name); the fields after them are shared with the kernel, which reads and
 * rewrites them for special banks. 60 bytes on ILP32, 72 on LP64. */
typedef struct bank_info {
    char name[32];               /* the bank's name, cut to 31 bytes */
    int32_t handle;              /* the handle mem_get_bank takes */
    int32_t record_size;         /* bytes per record (image banks: bytes per row) */
    int32_t record_count;        /* number of records (image banks: rows) */
    uint8_t **segment_table;     /* segment base addresses (special banks), or NULL */
    int32_t records_per_segment; /* records held by one segment */
    int32_t segment_count;       /* entries of segment_table */
    int32_t segment_bytes;       /* bytes per segment */
} bank_info;

/* A bank as mem_get_special_bank gives it; passed only to mem_bank_info. */
typedef struct corral_bank corral_bank;

/* A stdio-style file handle. */
typedef struct corral_file OCR_FILE;

/* mem_create_bank() - create a bank of count elements of size bytes each.
 * The name is read during the call only. Elements start zeroed.
 * Returns the handle (1 or more), or -1 when size or count is not positive,
 * the bank would exceed INT_MAX bytes, or memory cannot be had. */
CORRAL_API int CORRAL_CALL mem_create_bank(const char *name, int size, int count);

/* mem_get_bank() - the address of element index of a bank.
 * hint may be NULL, a scratch word or the answer of the previous call; it is
 * neither read nor written. flag is 1. Returns NULL for a bad handle, an index
 * outside the bank, or an empty special bank. */
CORRAL_API void *CORRAL_CALL mem_get_bank(int handle, int index, void *hint, int flag);

/* mem_free_bank() - free a whole bank. Returns 1, or 0 for a bad handle. */
CORRAL_API int CORRAL_CALL mem_free_bank(int handle);

/* mem_get_special_bank() - special bank number n, or NULL when n is out of range.
 * Its handle (in its bank_info: n + 1) is fixed for the life of the process. */
CORRAL_API corral_bank *CORRAL_CALL mem_get_special_bank(int n);

/* mem_bank_info() - the bank_info record of a bank, or NULL for NULL. */
CORRAL_API bank_info *CORRAL_CALL mem_bank_info(corral_bank *bank);

/* mem_bank_record_size() - the bytes of one element of a bank: the bytes that
 * follow an address mem_get_bank answers for it (image banks: the bytes of a
 * row). For an ordinary bank, the size it was created with; for a special bank,
 * the record_size of its bank_info when mem_get_bank can answer its records
 * (segment table set, record size and records per segment positive), else 0.
 * Returns -1 for a handle that names no bank (also one already freed). */
CORRAL_API int CORRAL_CALL mem_bank_record_size(int handle);

/* Heap blocks. OCR_free(NULL) does nothing. */
CORRAL_API void *CORRAL_CALL OCR_malloc(size_t size);
CORRAL_API void *CORRAL_CALL OCR_realloc(void *ptr, size_t size);
CORRAL_API void CORRAL_CALL OCR_free(void *ptr);

/* AllocMatrix() - rows row pointers, each to columns * element_size bytes, in one
 * heap block (contents unspecified). Returns NULL when a size is not positive or
 * memory cannot be had. FreeMatrix(NULL) does nothing. */
CORRAL_API void **CORRAL_CALL AllocMatrix(int rows, int columns, int element_size);
CORRAL_API void CORRAL_CALL FreeMatrix(void **matrix);

/* OCR_MemoryMap_short() - map a whole file read-only. flags is 0.
 * Returns the file's bytes, or NULL when it cannot be opened, is empty or cannot
 * be mapped. OCR_MemoryMapSize() gives the mapped length of such a pointer (0 for
 * anything else); OCR_FreeMemoryMap() unmaps it (NULL and unknown pointers are
 * ignored). */
CORRAL_API const void *CORRAL_CALL OCR_MemoryMap_short(const char *path, int flags);
CORRAL_API size_t CORRAL_CALL OCR_MemoryMapSize(const void *map);
CORRAL_API void CORRAL_CALL OCR_FreeMemoryMap(const void *map);

/* Files, as the standard streams: OCR_fopen answers NULL on failure; the others
 * accept a NULL handle and then answer 0, -1 or NULL as their standard
 * counterparts answer failure (OCR_fclose(NULL) answers -1). */
CORRAL_API OCR_FILE *CORRAL_CALL OCR_fopen(const char *name, const char *mode);

/* OCR_fopen_nofollow() - OCR_fopen for a file at a place others may reach: the
 * same modes ("r", "w", "a", each with "+" and "b" or "t" allowed), but the open
 * fails, and nothing is created, truncated or written, when the last component
 * of the name is a symbolic link or the name is not a regular file (a FIFO, a
 * device, a folder). A mode that writes ("w", "a" or a "+") also fails, leaving the file
 * as it was, when the file has more than one hard link (another name may be
 * someone else's file); "r" and "rb" open such a file. A new file gets the
 * permissions 0666 less the process's umask. A "w" mode empties the file only
 * after these checks.
 * Returns the handle, or NULL on failure (also for a NULL name or mode and a
 * mode outside the list). */
CORRAL_API OCR_FILE *CORRAL_CALL OCR_fopen_nofollow(const char *name, const char *mode);

/* OCR_fopen_regular() - OCR_fopen for reading a file that must be a regular one
 * ("r", "rb" or "rt"): a symbolic link is followed to what it names, but the open
 * fails at once, without waiting for a writer and without reading, when the name
 * (or what it leads to) is not a regular file: a FIFO, a device, a socket, a
 * folder (on Windows: a pipe, a device such as NUL or CON, a folder).
 * Returns the handle, or NULL on failure (also for a NULL name or mode and any
 * other mode). */
CORRAL_API OCR_FILE *CORRAL_CALL OCR_fopen_regular(const char *name, const char *mode);
CORRAL_API int CORRAL_CALL OCR_fclose(OCR_FILE *file);
CORRAL_API size_t CORRAL_CALL OCR_fread(void *buffer, size_t size, size_t count, OCR_FILE *file);
CORRAL_API size_t CORRAL_CALL OCR_fwrite(const void *buffer, size_t size, size_t count, OCR_FILE *file);
CORRAL_API int CORRAL_CALL OCR_fseek(OCR_FILE *file, long offset, int origin);
CORRAL_API long CORRAL_CALL OCR_ftell(OCR_FILE *file);
CORRAL_API char *CORRAL_CALL OCR_fgets(char *buffer, int size, OCR_FILE *file);

/* Room that a temporary name needs beyond the length of the name it is made
 * beside (terminator included). */
#define CORRAL_TEMP_NAME_EXTRA 23

/* OCR_fopen_temp() - create a new, empty file in the folder of the file named
 * beside and open it for writing in binary ("wb"), to be renamed over beside
 * with OCR_rename or removed with OCR_remove. Its name, written to name (size
 * bytes, strlen(beside) + CORRAL_TEMP_NAME_EXTRA always suffice), is beside's
 * folder part (up to its last path separator; "" for none) followed by
 * ".ocrk-", 12 random letters and digits and ".tmp". The file is created
 * exclusively (O_CREAT | O_EXCL, CREATE_NEW on Windows): whatever already stands
 * at a name, a link to anywhere included, is never opened; another random name is
 * tried instead. It gets the permissions of a new file (0666 less the umask).
 * Returns the handle, or NULL when beside or name is NULL, size is too small, or
 * no file can be created in that folder (then nothing is created). */
CORRAL_API OCR_FILE *CORRAL_CALL OCR_fopen_temp(const char *beside, char *name, size_t size);

/* OCR_rename() - give the file from the name to in one step, replacing what
 * stands at to when that is a regular file or a symbolic link (the link itself,
 * never what it names): rename(2), on Windows MoveFileExA with
 * MOVEFILE_REPLACE_EXISTING. A folder, a FIFO, a device or a socket at to is not
 * replaced. Returns 0, or -1 when nothing was moved (also for a NULL name and
 * for names on different file systems). */
CORRAL_API int CORRAL_CALL OCR_rename(const char *from, const char *to);

/* OCR_remove() - delete the file name (a symbolic link itself, never what it
 * names; never a folder): unlink(2), on Windows DeleteFileA. Returns 0, or -1 on
 * failure (also for NULL). */
CORRAL_API int CORRAL_CALL OCR_remove(const char *name);

/* Formatted output to the console, or to a file. Results as printf's. */
CORRAL_API int CORRAL_CALL OCR_printf(const char *format, ...) CORRAL_PRINTF(1, 2);
CORRAL_API int CORRAL_CALL OCR_fprintf(OCR_FILE *file, const char *format, ...) CORRAL_PRINTF(2, 3);

#ifdef __cplusplus
}
#endif

#endif /* CORRAL_H */
