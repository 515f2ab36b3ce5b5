/* pools.cpp - a records source that reaches into the layout code. */
#include "records/pools.h"
#include "layout/internal.h"
