/* internal.h - what the image code shares among its files and with the layout
 * code that reads page images: row fetch, unpacking, the page's size.
 * Not part of the exported interface. */
#ifndef OCRK_IMAGE_INTERNAL_H
#define OCRK_IMAGE_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "ocrkernel/image.h"

namespace ocrk::detail {

/* The size of a page in pixels: columns = 8 * bytes_per_row, rows = rows.
 * False when either is not positive or the width does not fit an int. */
bool page_extent(const bank_image &image, int32_t &columns, int32_t &rows);

/* Row y of the image in bank handle, as mem_get_bank(handle, y, hint, 1) gives
 * it; NULL when the bank cannot give it. */
const uint8_t *fetch_image_row(int32_t handle, int32_t y, void *hint = nullptr);

/* Unpacks bytes packed bytes into 8 * bytes bytes, most significant bit first:
 * 1 for a set bit, 0 for a clear one. */
void unpack_bits(const uint8_t *packed, size_t bytes, uint8_t *out);

/* Unpacks the whole page into a new matrix of rows x columns bytes taken with
 * AllocMatrix (page_extent gives the sizes), every byte written. NULL when the
 * matrix cannot be had or a row cannot be fetched (nothing is then left
 * allocated). Release it with FreeMatrix. */
pixel_matrix unpack_page(const bank_image &image, int32_t columns, int32_t rows);

} // namespace ocrk::detail

#endif
