/* ocrkernel.h - the whole exported interface of libocrkernel. */
#ifndef OCRKERNEL_OCRKERNEL_H
#define OCRKERNEL_OCRKERNEL_H

#include "ocrk_base.h"
#include "record_types.h"
#include "bank_image.h"
#include "records.h"
#include "codecvt.h"
#include "layout.h"
#include "results.h"
#include "image.h"
#include "strmatch.h"
#include "settings.h"

#endif /* OCRKERNEL_OCRKERNEL_H */
