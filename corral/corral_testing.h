/* corral_testing.h - test controls of libcorral: fault injection, live counts and
 * console capture. For test programs only; production callers never use them.
 * libcorral has them only when built with the test programs (OCRK_BUILD_TESTS or
 * OCRK_BUILD_FUZZ, which compile them in and export them); a build without tests,
 * the one that is installed, has none of them, and this header is never
 * installed.
 *
 * Fault injection. corral_fault_arm(kind, n, sticky) makes the n-th call of that
 * kind counted from now fail (n >= 1); with sticky set, that call and every later
 * one fail until the kind is disarmed. n = 0 disarms the kind. Kinds:
 *   CORRAL_FAULT_BANK_CREATE   mem_create_bank answers -1
 *   CORRAL_FAULT_BANK_GET      mem_get_bank answers NULL
 *   CORRAL_FAULT_HEAP          OCR_malloc, OCR_realloc and AllocMatrix answer NULL
 *                              (a failed OCR_realloc leaves the old block alone)
 *   CORRAL_FAULT_MAP           OCR_MemoryMap_short answers NULL
 *   CORRAL_FAULT_WRITE         OCR_fwrite answers 0 and OCR_fprintf -1, writing
 *                              nothing
 *   CORRAL_FAULT_CLOSE         OCR_fclose closes the file and answers -1, as when
 *                              its last write fails
 *   CORRAL_FAULT_RENAME        OCR_rename answers -1 and moves nothing
 * corral_fault_calls(kind) counts the calls of that kind since it was last armed
 * or disarmed, so that a sweep can tell when a run no longer reaches its fault.
 */
#ifndef CORRAL_TESTING_H
#define CORRAL_TESTING_H

#include "corral/corral.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CORRAL_FAULT_BANK_CREATE = 0,
    CORRAL_FAULT_BANK_GET = 1,
    CORRAL_FAULT_HEAP = 2,
    CORRAL_FAULT_MAP = 3,
    CORRAL_FAULT_WRITE = 4,
    CORRAL_FAULT_CLOSE = 5,
    CORRAL_FAULT_RENAME = 6,
    CORRAL_FAULT_KINDS = 7
};

CORRAL_API void CORRAL_CALL corral_fault_arm(int kind, long nth, int sticky);
CORRAL_API void CORRAL_CALL corral_fault_disarm_all(void);
CORRAL_API long CORRAL_CALL corral_fault_calls(int kind);

/* Live counts: heap blocks (OCR_malloc/OCR_realloc/AllocMatrix not yet freed),
 * ordinary banks not yet freed, mappings not yet unmapped. */
CORRAL_API long CORRAL_CALL corral_live_heap_blocks(void);
CORRAL_API int CORRAL_CALL corral_live_banks(void);
CORRAL_API int CORRAL_CALL corral_live_mappings(void);
/* Totals since the process started: banks created, mappings made and unmapped. */
CORRAL_API long CORRAL_CALL corral_banks_created(void);
CORRAL_API long CORRAL_CALL corral_mappings_made(void);
CORRAL_API long CORRAL_CALL corral_mappings_freed(void);

/* The name a live bank was created with (NULL for a bad handle). */
CORRAL_API const char *CORRAL_CALL corral_bank_name(int handle);

/* Console capture: while on, OCR_printf appends to a buffer instead of writing to
 * standard output. corral_console_take() answers the text captured so far and
 * empties the buffer; the text stays valid until the next call into corral's
 * console. */
CORRAL_API void CORRAL_CALL corral_console_capture(int on);
CORRAL_API const char *CORRAL_CALL corral_console_take(void);

#ifdef __cplusplus
}
#endif

#endif /* CORRAL_TESTING_H */
