/* support.h - support services: settings files and file encoding. */
#ifndef OCRKERNEL_SUPPORT_H
#define OCRKERNEL_SUPPORT_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

OCRK_END_DECLS

#endif /* OCRKERNEL_SUPPORT_H */
