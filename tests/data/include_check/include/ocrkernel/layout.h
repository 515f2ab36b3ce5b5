/* layout.h - a public header. */
#include "record_types.h"
