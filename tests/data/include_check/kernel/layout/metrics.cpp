/* metrics.cpp - a layout source: one allowed include, one named by its folder. */
#include "records/pools.h"
#include "internal.h"
