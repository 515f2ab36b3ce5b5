/* page_rows.h - what the image code shares among its files of reading page
 * images: the bank's row length, the page's size, unpacking.
 * Not part of the exported interface. */
#ifndef OCRK_IMAGE_PAGE_ROWS_H
#define OCRK_IMAGE_PAGE_ROWS_H

#include <cstddef>
#include <cstdint>

#include "ocrkernel/image.h"

namespace ocrk::detail {

/* The bytes a row of bank handle holds: the bank's record size as libcorral
 * answers it; 0 when the handle names no bank or the bank gives no rows. Every
 * read of a fetched row stays within these bytes. */
int32_t bank_row_bytes(int32_t handle);

/* The size of a page in pixels: columns = 8 * bytes_per_row, rows = rows.
 * False when either is not positive, the width does not fit an int, or the
 * rows do not lie inside the bank's (rows_inside_bank). */
bool page_extent(const bank_image &image, int32_t &columns, int32_t &rows);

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
