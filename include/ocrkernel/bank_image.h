/* bank_image.h - the binary page image as the engine hands it to the image and
 * layout calls: a corral memory bank whose records are the image rows.
 *
 * One bit per pixel, eight pixels per byte, the most significant bit leftmost
 * (pixel x of a row is the bit 0x80 >> (x % 8) of byte x / 8); a set bit is ink.
 * The image is 8 * bytes_per_row pixels wide, padding bits included. Row y is
 * the address mem_get_bank(handle, y, hint, 1) answers. */
#ifndef OCRKERNEL_BANK_IMAGE_H
#define OCRKERNEL_BANK_IMAGE_H

#include <stdint.h>

typedef struct bank_image {
    int32_t handle;        /* the corral bank holding the rows; valid only when > 0 */
    int32_t bytes_per_row; /* bytes of one row (the bank's record size) */
    int32_t rows;          /* number of rows (the bank's record count) */
} bank_image;

#endif /* OCRKERNEL_BANK_IMAGE_H */
