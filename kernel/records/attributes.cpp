/* attributes.cpp - the packed attribute area of blocks, subblocks, lines and
 * characters.
 *
 * Exported: get_attribute, set_attribute, copy_attribute.
 *
 * Each of the 25 attribute types is one field of the 16-byte area: a byte index
 * and a mask that selects a whole byte, a nibble or one bit of it, the range of
 * valid values, and whether a whole byte reads signed. Reading shifts the masked
 * bits down (a signed byte is sign-extended) and tests the range; writing tests
 * the range first and then replaces the masked bits alone, so the neighbours in
 * the same byte and the bytes no attribute owns are never changed.
 */
#include <cstdint>

#include "ocrkernel/records.h"

namespace ocrk::detail {
namespace {

struct attr_field {
    uint8_t byte;   /* index in the area */
    uint8_t mask;   /* the field's bits in that byte */
    bool is_signed; /* a whole byte read as signed 8-bit */
    int32_t low, high; /* valid values, inclusive */
};

const attr_field attr_fields[OCRK_ATTR_TYPES] = {
    {0, 0xFF, true, 1, 119},   /* 0 */
    {1, 0xF0, false, 1, 4},    /* 1 */
    {1, 0x0F, false, 0, 5},    /* 2 */
    {2, 0xF0, false, 0, 2},    /* 3 */
    {2, 0x0F, false, 0, 1},    /* 4 */
    {3, 0xF0, false, 0, 4},    /* 5 */
    {3, 0x0F, false, 1, 12},   /* 6 */
    {7, 0x80, false, 0, 1},    /* 7 */
    {4, 0xFF, false, 0, 255},  /* 8 */
    {7, 0x40, false, 0, 1},    /* 9 */
    {5, 0xF0, false, 1, 3},    /* 10 */
    {7, 0x20, false, 0, 1},    /* 11 */
    {7, 0x10, false, 0, 1},    /* 12 */
    {7, 0x08, false, 0, 1},    /* 13 */
    {6, 0xFF, true, 1, 127},   /* 14 */
    {5, 0x0F, false, 0, 3},    /* 15 */
    {7, 0x01, false, 0, 1},    /* 16 */
    {7, 0x04, false, 0, 1},    /* 17 */
    {9, 0x0F, false, 0, 4},    /* 18 */
    {8, 0xF0, false, 0, 15},   /* 19 */
    {8, 0x08, false, 0, 1},    /* 20 */
    {8, 0x04, false, 0, 1},    /* 21 */
    {9, 0xF0, false, 0, 15},   /* 22 */
    {8, 0x02, false, 0, 1},    /* 23 */
    {10, 0x20, false, 0, 1},   /* 24 */
};

/* Position of the mask's lowest set bit. */
int shift_of(uint8_t mask)
{
    int s = 0;
    while (!(mask & (1u << s)))
        ++s;
    return s;
}

int32_t read_field(const attr_field &f, const uint8_t *area)
{
    uint8_t b = area[f.byte];
    if (f.is_signed)
        return static_cast<int8_t>(b);
    return (b & f.mask) >> shift_of(f.mask);
}

bool valid(const attr_field &f, int32_t value)
{
    return value >= f.low && value <= f.high;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t get_attribute(uint32_t type, const uint8_t *area, int32_t *out)
{
    if (!area)
        return -1;
    if (type >= OCRK_ATTR_TYPES) {
        if (out)
            *out = 0;
        return -1;
    }
    const attr_field &f = attr_fields[type];
    int32_t value = read_field(f, area);
    if (out)
        *out = value;
    return valid(f, value) ? value : -1;
}

OCRK_API int32_t set_attribute(uint32_t type, uint8_t *area, int32_t value)
{
    if (!area || type >= OCRK_ATTR_TYPES || !valid(attr_fields[type], value))
        return -1;
    const attr_field &f = attr_fields[type];
    uint8_t bits = static_cast<uint8_t>((static_cast<uint32_t>(value) << shift_of(f.mask)) & f.mask);
    area[f.byte] = static_cast<uint8_t>((area[f.byte] & ~f.mask) | bits);
    return value;
}

OCRK_API int32_t copy_attribute(uint32_t type, const uint8_t *src, uint8_t *dst)
{
    int32_t value = get_attribute(type, src, nullptr);
    if (value == -1)
        return -1;
    return set_attribute(type, dst, value);
}

} // extern "C"
