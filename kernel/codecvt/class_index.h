/* class_index.h - the reference of the class-index lookups, for tests and benchmarks.
 * Not part of the exported interface. */
#ifndef OCRK_CODECVT_CLASS_INDEX_H
#define OCRK_CODECVT_CLASS_INDEX_H

#include <cstdint>

#include "ocrkernel/codecvt.h"

namespace ocrk::detail {

/* BIG5_to_index by a plain scan of the 800 Hong Kong entries on every call, the
 * first match winning: the reference that the constant-time lookup of
 * BIG5_to_index is tested and measured against. */
int32_t big5_to_index_by_scan(uint32_t code);

} // namespace ocrk::detail

#endif
