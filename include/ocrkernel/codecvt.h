/* codecvt.h - character codes: code sets, class index, patch classes, front ends, code pages, BIG5/GB transcoding, code parameters. */
#ifndef OCRKERNEL_CODECVT_H
#define OCRKERNEL_CODECVT_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

OCRK_END_DECLS

#endif /* OCRKERNEL_CODECVT_H */
