/* internal.h - what other subsystems of the kernel may call of the image code:
 * the bound check and row fetch of page images (the layout code reads them too).
 * Not part of the exported interface. */
#ifndef OCRK_IMAGE_INTERNAL_H
#define OCRK_IMAGE_INTERNAL_H

#include <cstdint>

#include "ocrkernel/image.h"

namespace ocrk::detail {

/* Whether image's rows lie inside its bank's: bytes_per_row is positive and no
 * more than a row of the bank holds. The functions that read an image through
 * its bytes_per_row refuse one that fails this before they fetch a row. */
bool rows_inside_bank(const bank_image &image);

/* Row y of the image in bank handle, as mem_get_bank(handle, y, hint, 1) gives
 * it; NULL when the bank cannot give it. bank_row_bytes(handle) bytes of it
 * (image/page_rows.h) may be read. */
const uint8_t *fetch_image_row(int32_t handle, int32_t y, const void *hint = nullptr);

} // namespace ocrk::detail

#endif
