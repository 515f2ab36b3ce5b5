/* a public suite: the test kit and the public headers only. */
#include "ocrkernel/layout.h"
#include "layout/internal.h"
