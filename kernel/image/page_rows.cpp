/* page_rows.cpp - reading page images out of their banks.
 *
 * Internal: bank_row_bytes, rows_inside_bank, page_extent, fetch_image_row,
 * unpack_bits, unpack_page.
 *
 * A page row is one bank element of bytes_per_row bytes, eight pixels a byte,
 * the most significant bit leftmost. The bank knows how long its elements are:
 * a bank_image that claims longer rows than that is refused before a row is
 * fetched, and a caller that fetches by a region of its own (the extraction)
 * reads no byte past the bank's row length. Unpacking turns each byte into eight
 * bytes of 0 or 1 through a 256-entry table, and hands runs of eight blank bytes
 * (the margins and the space between lines, most of a text page) to a single
 * fill.
 */
#include <climits>
#include <cstring>

#include "image/internal.h"
#include "image/page_rows.h"
#include "corral/corral.h"

namespace ocrk::detail {
namespace {

/* The eight unpacked bytes of every packed byte. */
struct unpack_table {
    uint8_t bytes[256][8];
    constexpr unpack_table() : bytes{}
    {
        for (int v = 0; v < 256; ++v)
            for (int bit = 0; bit < 8; ++bit)
                bytes[v][bit] = static_cast<uint8_t>((v >> (7 - bit)) & 1);
    }
};

constexpr unpack_table unpacked{};

} // namespace

int32_t bank_row_bytes(int32_t handle)
{
    const int size = mem_bank_record_size(handle);
    return size > 0 ? size : 0;
}

bool rows_inside_bank(const bank_image &image)
{
    return image.bytes_per_row > 0 && image.bytes_per_row <= bank_row_bytes(image.handle);
}

bool page_extent(const bank_image &image, int32_t &columns, int32_t &rows)
{
    if (image.rows <= 0 || image.bytes_per_row > INT32_MAX / 8 || !rows_inside_bank(image))
        return false;
    columns = 8 * image.bytes_per_row;
    rows = image.rows;
    return true;
}

const uint8_t *fetch_image_row(int32_t handle, int32_t y, const void *hint)
{
    return static_cast<const uint8_t *>(mem_get_bank(handle, y, const_cast<void *>(hint), 1));
}

void unpack_bits(const uint8_t *packed, size_t bytes, uint8_t *out)
{
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, packed + i, 8);
        if (word == 0) {
            std::memset(out + 8 * i, 0, 64);
            continue;
        }
        for (size_t k = 0; k < 8; ++k)
            std::memcpy(out + 8 * (i + k), unpacked.bytes[packed[i + k]], 8);
    }
    for (; i < bytes; ++i)
        std::memcpy(out + 8 * i, unpacked.bytes[packed[i]], 8);
}

pixel_matrix unpack_page(const bank_image &image, int32_t columns, int32_t rows)
{
    auto matrix = reinterpret_cast<pixel_matrix>(AllocMatrix(rows, columns, 1));
    if (!matrix)
        return nullptr;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t *row = fetch_image_row(image.handle, y);
        if (!row) {
            FreeMatrix(reinterpret_cast<void **>(matrix));
            return nullptr;
        }
        unpack_bits(row, static_cast<size_t>(image.bytes_per_row), matrix[y]);
    }
    return matrix;
}

} // namespace ocrk::detail
