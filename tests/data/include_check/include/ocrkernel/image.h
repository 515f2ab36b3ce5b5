/* image.h - a public header that reaches into the layout header. */
#include "record_types.h"
#include "layout.h"
