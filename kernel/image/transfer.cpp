/* transfer.cpp - an image buffer of the caller's read as a memory bank.
 *
 * Exported: TransferImageBufferToBank.
 *
 * A special bank of libcorral answers its rows from a table of segments: row r
 * lies in segment r / (rows per segment) at (r mod rows per segment) x bytes per
 * row. Pointing the segments one after another into the caller's buffer, each
 * holding as many whole rows as fit into 32764 bytes, makes row r of the bank
 * the buffer's row r, with no copy. The table is the only thing allocated; it
 * replaces the bank's earlier table only once it is had, so a failed transfer
 * leaves the bank as it was. */
#include <cstddef>
#include <cstdint>

#include "corral/corral.h"
#include "ocrkernel/image.h"

namespace {

constexpr int largest_segment = 32764;

} // namespace

extern "C" {

OCRK_API int TransferImageBufferToBank(void *buffer, int bank_number, int bytes_per_row, int rows,
                                       int *handle)
{
    const int row_bytes = bytes_per_row & 0xFFFF;
    const int row_count = rows & 0xFFFF;
    if (!buffer || !handle || row_bytes == 0 || row_count == 0 || row_bytes > largest_segment)
        return 0;
    bank_info *info = mem_bank_info(mem_get_special_bank(bank_number));
    if (!info)
        return 0;
    const int per_segment = largest_segment / row_bytes;
    const int segments = row_count / per_segment + 1;
    const int segment_bytes = per_segment * row_bytes;
    auto **table = static_cast<uint8_t **>(OCR_malloc(sizeof(uint8_t *) * static_cast<size_t>(segments)));
    if (!table)
        return 0;
    auto *base = static_cast<uint8_t *>(buffer);
    for (int i = 0; i < segments; ++i)
        table[i] = base + static_cast<size_t>(i) * static_cast<size_t>(segment_bytes);

    *handle = info->handle;
    OCR_free(info->segment_table);
    info->segment_table = table;
    info->segment_count = segments;
    info->segment_bytes = segment_bytes;
    info->record_size = row_bytes;
    info->record_count = row_count;
    info->records_per_segment = per_segment;
    return 1;
}

} // extern "C"
