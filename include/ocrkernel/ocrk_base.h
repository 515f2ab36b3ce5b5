/* ocrk_base.h - the export macro, C linkage guards and the named failure values
 * shared by every public header of libocrkernel.
 *
 * Failure values differ by family; each function's doc block names its own:
 *   1 / 0         most functions (1 success, 0 null or unusable argument)
 *   -1            attribute, pool and string functions
 *   OCRK_BAD_PTR  the _alloc functions and NewBlankChar (the all-ones pointer)
 *   NULL          NewTabChar and the duplicate_ functions
 */
#ifndef OCRKERNEL_OCRK_BASE_H
#define OCRKERNEL_OCRK_BASE_H

#include <stddef.h>
#include <stdint.h>

#if defined(OCRK_STATIC)
#  define OCRK_API
#elif defined(_WIN32)
#  if defined(OCRK_BUILDING_LIBRARY)
#    define OCRK_API __declspec(dllexport)
#  else
#    define OCRK_API __declspec(dllimport)
#  endif
#else
#  if defined(OCRK_BUILDING_LIBRARY)
#    define OCRK_API __attribute__((visibility("default")))
#  else
#    define OCRK_API
#  endif
#endif

/* OCRK_STATIC: the kernel's objects are linked in whole (the test programs that
 * reach its internals do so), so nothing is imported from a DLL. */

/* The calling convention of every exported function: the C convention (__cdecl),
 * written on each declaration so that a caller compiled with another default
 * convention (-mrtd, /Gz) still binds. 64-bit Windows and other systems have one
 * convention only. */
#if defined(_WIN32) && !defined(_WIN64)
#  define OCRK_CALL __cdecl
#elif defined(__i386__) && defined(__GNUC__)
#  define OCRK_CALL __attribute__((cdecl))
#else
#  define OCRK_CALL
#endif

#ifdef __cplusplus
#  define OCRK_BEGIN_DECLS extern "C" {
#  define OCRK_END_DECLS }
#else
#  define OCRK_BEGIN_DECLS
#  define OCRK_END_DECLS
#endif

/* The all-ones pointer ((void *)-1): the failure value of the _alloc functions
 * and NewBlankChar. Callers compare the result against it, not against NULL. */
#define OCRK_BAD_PTR ((void *)(intptr_t)-1)

/* Text directions held in subblocks, lines and the image and layout calls. */
#define OCRK_DIR_HORIZONTAL 104 /* 'h' */
#define OCRK_DIR_VERTICAL   118 /* 'v' */

#endif /* OCRKERNEL_OCRK_BASE_H */
