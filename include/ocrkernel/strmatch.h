/* strmatch.h - string matching: alignment, similarity, word lists and field patterns. */
#ifndef OCRKERNEL_STRMATCH_H
#define OCRKERNEL_STRMATCH_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

OCRK_END_DECLS

#endif /* OCRKERNEL_STRMATCH_H */
