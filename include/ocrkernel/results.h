/* results.h - recognition results: result assembly, Class II filter, field identifiers, dumps. */
#ifndef OCRKERNEL_RESULTS_H
#define OCRKERNEL_RESULTS_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

OCRK_END_DECLS

#endif /* OCRKERNEL_RESULTS_H */
