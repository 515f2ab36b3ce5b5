/* support.h - the former name of settings.h (settings files and file encoding),
 * kept so that callers that include it build unchanged. */
#ifndef OCRKERNEL_SUPPORT_H
#define OCRKERNEL_SUPPORT_H

#include "settings.h"

#endif /* OCRKERNEL_SUPPORT_H */
