/* tool.c - a caller: the public header is allowed, a kernel header is not. */
#include "ocrkernel/records.h"
#include "layout/internal.h"
#include "../include/ocrkernel/records.h"
