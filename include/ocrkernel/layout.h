/* layout.h - layout analysis: metrics, line geometry, merging, blanks, character boundaries, predicates. */
#ifndef OCRKERNEL_LAYOUT_H
#define OCRKERNEL_LAYOUT_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

OCRK_END_DECLS

#endif /* OCRKERNEL_LAYOUT_H */
