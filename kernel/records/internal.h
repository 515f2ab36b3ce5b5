/* internal.h - what other subsystems of the kernel may call of the records code.
 * Not part of the exported interface. */
#ifndef OCRK_RECORDS_INTERNAL_H
#define OCRK_RECORDS_INTERNAL_H

#include "ocrkernel/records.h"

namespace ocrk::detail {

/* is_bad_ptr() - whether p is OCRK_BAD_PTR, the all-ones pointer that the _alloc
 * functions and NewBlankChar answer when no record can be had (NULL is not). */
inline bool is_bad_ptr(const void *p)
{
    return p == OCRK_BAD_PTR;
}

} // namespace ocrk::detail

#endif
