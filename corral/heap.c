/* heap.c - heap blocks and matrices over the standard heap, with a live count.
 *
 *   OCR_malloc, OCR_realloc, OCR_free, AllocMatrix, FreeMatrix
 *
 * A matrix is one heap block: the row pointers first, then the rows, each row
 * starting at a multiple of 16 bytes. */
#include <stdlib.h>
#include <stdint.h>
#include "bookkeeping.h"

long corral_heap_live;

#ifdef CORRAL_TEST_CONTROLS
long corral_live_heap_blocks(void)
{
    return corral_heap_live;
}
#endif

void *OCR_malloc(size_t size)
{
    if (corral_fault_hit(CORRAL_FAULT_HEAP))
        return NULL;
    void *p = malloc(size ? size : 1);
    if (p)
        ++corral_heap_live;
    return p;
}

void *OCR_realloc(void *ptr, size_t size)
{
    if (ptr && size == 0) {
        OCR_free(ptr);
        return NULL;
    }
    if (corral_fault_hit(CORRAL_FAULT_HEAP))
        return NULL;
    void *p = realloc(ptr, size ? size : 1);
    if (p && !ptr)
        ++corral_heap_live;
    return p;
}

void OCR_free(void *ptr)
{
    if (!ptr)
        return;
    --corral_heap_live;
    free(ptr);
}

void **AllocMatrix(int rows, int columns, int element_size)
{
    if (rows <= 0 || columns <= 0 || element_size <= 0)
        return NULL;
    size_t row_bytes = (size_t)columns * (size_t)element_size;
    if (row_bytes / (size_t)element_size != (size_t)columns || row_bytes > SIZE_MAX - 15)
        return NULL;
    row_bytes = (row_bytes + 15) & ~(size_t)15;
    size_t head = ((size_t)rows * sizeof(void *) + 15) & ~(size_t)15;
    if ((size_t)rows > (SIZE_MAX - head) / row_bytes)
        return NULL;
    unsigned char *block = OCR_malloc(head + (size_t)rows * row_bytes);
    if (!block)
        return NULL;
    void **matrix = (void **)block;
    for (int r = 0; r < rows; ++r)
        matrix[r] = block + head + (size_t)r * row_bytes;
    return matrix;
}

void FreeMatrix(void **matrix)
{
    OCR_free(matrix);
}
