/* image.h - image analysis: connected components, profiles, region extraction, histograms, rotation, bank transfer. */
#ifndef OCRKERNEL_IMAGE_H
#define OCRKERNEL_IMAGE_H

#include "ocrk_base.h"
#include "record_types.h"

OCRK_BEGIN_DECLS

OCRK_END_DECLS

#endif /* OCRKERNEL_IMAGE_H */
