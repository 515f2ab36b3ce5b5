/* bank_image.h - the binary page image as the engine hands it to the image and
 * layout functions: a libcorral memory bank whose records are the image rows.
 *
 * One bit per pixel, eight pixels per byte, the most significant bit leftmost
 * (pixel x of a row is the bit 0x80 >> (x % 8) of byte x / 8); a set bit is ink.
 * The image is 8 x bytes_per_row pixels wide: every bit of a row counts, padding
 * bits at the row's end included. Rows are fetched one at a time with
 * mem_get_bank(handle, row, hint, 1). bytes_per_row may be less than the bank's
 * record size (mem_bank_record_size), never more: the functions that read rows
 * by bytes_per_row refuse an image whose rows would pass the bank's. */
#ifndef OCRKERNEL_BANK_IMAGE_H
#define OCRKERNEL_BANK_IMAGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct bank_image {
    int32_t handle;        /* the image bank's handle; valid only when greater than 0 */
    int32_t bytes_per_row; /* bytes of one packed row; at most the bank's record size */
    int32_t rows;          /* number of rows */
} bank_image;

#ifdef __cplusplus
}
#endif

#endif /* OCRKERNEL_BANK_IMAGE_H */
