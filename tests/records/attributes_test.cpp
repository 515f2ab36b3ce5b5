// The packed attribute area: one table of every attribute type's byte, bits and
// valid values, checked against every value from -1 to 256 for writing and
// against every stored byte for reading and copying, over backgrounds of clear,
// set and mixed bits; then the particular cases callers rely on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "ocrkernel/records.h"

namespace {

// Where one attribute type lives in the area and which values it accepts. The expected results are
// worked out from these rows, independently of the functions under test.
struct AttrCase {
    uint32_t type;
    int byte;
    uint8_t mask;
    bool is_signed;  // a whole byte read as signed 8-bit
    // Both ends are included. The values are those after shifting down, so type 1, in the upper
    // half of byte 1, is listed as 1 to 4 and not as 0x10 to 0x40.
    int low, high;   // valid values
};

// Several types share a byte: types 5 and 6 take the two halves of byte 3, and byte 7 holds seven
// single-bit types. A store must therefore leave its neighbours' bits alone.
constexpr AttrCase attrs[] = {
    {0, 0, 0xFF, true, 1, 119},   {1, 1, 0xF0, false, 1, 4},    {2, 1, 0x0F, false, 0, 5},
    {3, 2, 0xF0, false, 0, 2},    {4, 2, 0x0F, false, 0, 1},    {5, 3, 0xF0, false, 0, 4},
    {6, 3, 0x0F, false, 1, 12},   {7, 7, 0x80, false, 0, 1},    {8, 4, 0xFF, false, 0, 255},
    {9, 7, 0x40, false, 0, 1},    {10, 5, 0xF0, false, 1, 3},   {11, 7, 0x20, false, 0, 1},
    {12, 7, 0x10, false, 0, 1},   {13, 7, 0x08, false, 0, 1},   {14, 6, 0xFF, true, 1, 127},
    {15, 5, 0x0F, false, 0, 3},   {16, 7, 0x01, false, 0, 1},   {17, 7, 0x04, false, 0, 1},
    {18, 9, 0x0F, false, 0, 4},   {19, 8, 0xF0, false, 0, 15},  {20, 8, 0x08, false, 0, 1},
    {21, 8, 0x04, false, 0, 1},   {22, 9, 0xF0, false, 0, 15},  {23, 8, 0x02, false, 0, 1},
    {24, 10, 0x20, false, 0, 1},
};
// The loops below run over this table, so a type added without a row would go untested; the build
// stops instead.
static_assert(sizeof attrs / sizeof attrs[0] == OCRK_ATTR_TYPES, "one row per type");

using Area = std::array<uint8_t, OCRK_ATTR_BYTES>;

// Position of the lowest set bit: 0xF0 gives 4, 0x20 gives 5. The mask must not be 0, or the loop
// would find no bit to stop at.
int shift_of(uint8_t mask) {
    int s = 0;
    while (!(mask >> s & 1)) ++s;
    return s;
}

// What the type reads from an area, valid or not.
int32_t raw_value(const AttrCase &a, const Area &area) {
    uint8_t b = area[a.byte];
    // The signed branch ignores mask and shift, which is right only because both signed types, 0
    // and 14, own a whole byte. There a stored 200 reads as -56. A masked example: type 5 on byte
    // 0x4C gives 0x40 >> 4 = 4.
    return a.is_signed ? static_cast<int8_t>(b) : (b & a.mask) >> shift_of(a.mask);
}

bool valid(const AttrCase &a, int v) { return v >= a.low && v <= a.high; }

// The area after a successful store: the type's bits replaced, nothing else.
Area stored(const AttrCase &a, Area area, int v) {
    // Clears the type's bits, then puts in the shifted value cut to the mask. Type 6 with 12 on a
    // byte of 0x40 gives 0x40 | 0x0C = 0x4C. Callers pass only valid values, since a refused one
    // must leave the area as it was.
    area[a.byte] = static_cast<uint8_t>((area[a.byte] & ~a.mask) | ((static_cast<unsigned>(v) << shift_of(a.mask)) & a.mask));
    return area;
}

// Byte i is first + step * i, wrapped to 8 bits; a step of 0 gives a uniform area.
Area filled(uint8_t first, uint8_t step) {
    Area a{};
    for (int i = 0; i < OCRK_ATTR_BYTES; ++i) a[i] = static_cast<uint8_t>(first + step * i);
    return a;
}

// The clear area shows bits wrongly set, the full one bits wrongly cleared, and the mixed one,
// where neighbouring bytes differ, a store into the wrong byte.
const Area backgrounds[] = {filled(0x00, 0), filled(0xFF, 0), filled(0x5A, 0x33)};

TEST(Attributes, TypesOwnDisjointBitsAndLeaveTheRestFree) {
    Area owned{};
    for (const AttrCase &a : attrs) {
        // Checked before the mask is added, so any bit claimed by two rows is reported at the
        // second of them.
        EXPECT_EQ(owned[a.byte] & a.mask, 0) << "type " << a.type << " overlaps another";
        owned[a.byte] |= a.mask;
    }
    const Area expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFE, 0xFF, 0x20, 0, 0, 0, 0, 0};
    EXPECT_EQ(owned, expected) << "bit 1 of byte 7, bit 0 of byte 8, byte 10 but bit 5, bytes 11-15 are free";
}

TEST(Attributes, SetAndGetEveryValueOfEveryType) {
    for (const AttrCase &a : attrs) {
        for (const Area &bg : backgrounds) {
            // The range goes one past a byte at both ends. A value of 256 cut to 8 bits would be
            // 0, which many types accept, so it must be refused before any narrowing.
            for (int v = -1; v <= 256; ++v) {
                SCOPED_TRACE(testing::Message() << "type " << a.type << " value " << v);
                Area area = bg;
                int32_t got = set_attribute(a.type, area.data(), v);
                if (!valid(a, v)) {
                    EXPECT_EQ(got, -1);
                    EXPECT_EQ(area, bg) << "a refused value changes nothing";
                    continue;
                }
                EXPECT_EQ(got, v);
                EXPECT_EQ(area, stored(a, bg, v)) << "only the type's own bits change";
                // Starts at a value outside the range tried, so a matching out must have been
                // written by the call.
                int32_t out = -2;
                EXPECT_EQ(get_attribute(a.type, area.data(), &out), v);
                EXPECT_EQ(out, v);
            }
        }
    }
}

TEST(Attributes, GetEveryStoredByteOfEveryType) {
    for (const AttrCase &a : attrs) {
        for (const Area &bg : backgrounds) {
            for (int b = 0; b <= 255; ++b) {
                SCOPED_TRACE(testing::Message() << "type " << a.type << " byte " << b);
                Area area = bg;
                // The whole byte is replaced, so types that share it are read with every
                // combination of their neighbours' bits.
                area[a.byte] = static_cast<uint8_t>(b);
                const Area before = area;
                const int32_t raw = raw_value(a, area);
                int32_t out = -2;
                // An out-of-range value answers -1 but is still delivered through out, so a caller
                // can see what the area really holds.
                EXPECT_EQ(get_attribute(a.type, area.data(), &out), valid(a, raw) ? raw : -1);
                EXPECT_EQ(out, raw) << "the value read is stored, valid or not";
                EXPECT_EQ(get_attribute(a.type, area.data(), nullptr), valid(a, raw) ? raw : -1);
                EXPECT_EQ(area, before);
            }
        }
    }
}

TEST(Attributes, CopyEveryStoredByteOfEveryType) {
    for (const AttrCase &a : attrs) {
        for (int b = 0; b <= 255; ++b) {
            SCOPED_TRACE(testing::Message() << "type " << a.type << " byte " << b);
            // The mixed background gives the other source bytes content of their own, which must
            // not travel with the copied attribute.
            Area src = backgrounds[2];
            src[a.byte] = static_cast<uint8_t>(b);
            const Area src_before = src;
            const int32_t read = raw_value(a, src);
            for (const Area &bg : backgrounds) {
                Area dst = bg;
                int32_t got = copy_attribute(a.type, src.data(), dst.data());
                if (valid(a, read)) {
                    EXPECT_EQ(got, read);
                    // The destination keeps its own neighbouring bits; only the type's bits come
                    // from the source, not the whole byte.
                    EXPECT_EQ(dst, stored(a, bg, read));
                } else {
                    EXPECT_EQ(got, -1);
                    EXPECT_EQ(dst, bg) << "an invalid source changes nothing";
                }
                EXPECT_EQ(src, src_before);
            }
        }
    }
}

TEST(Attributes, TypesBeyondTheTableAndNullAreas) {
    // Starts with the first number past the table. The largest ones would be negative if taken as
    // signed and so slip past a plain upper-bound check.
    const uint32_t missing[] = {25, 26, 255, 0x80000000u, static_cast<uint32_t>(-1)};
    for (uint32_t t : missing) {
        SCOPED_TRACE(t);
        Area area = backgrounds[1], dst = backgrounds[2];
        int32_t out = 77;
        EXPECT_EQ(get_attribute(t, area.data(), &out), -1);
        // The two failures treat out differently: an unknown type writes 0 to it, while a null
        // area, tested below, leaves it as it was.
        EXPECT_EQ(out, 0) << "a type that does not exist reads 0";
        EXPECT_EQ(set_attribute(t, area.data(), 1), -1);
        EXPECT_EQ(copy_attribute(t, area.data(), dst.data()), -1);
        EXPECT_EQ(area, backgrounds[1]);
        EXPECT_EQ(dst, backgrounds[2]);
    }
    Area area = filled(0x11, 0);
    for (const AttrCase &a : attrs) {
        int32_t out = 77;
        EXPECT_EQ(get_attribute(a.type, nullptr, &out), -1);
        EXPECT_EQ(out, 77) << "a null area leaves out alone";
        // The lowest valid value is used, so the refusal can only come from the null area.
        EXPECT_EQ(set_attribute(a.type, nullptr, a.low), -1);
        EXPECT_EQ(copy_attribute(a.type, nullptr, area.data()), -1);
        EXPECT_EQ(copy_attribute(a.type, area.data(), nullptr), -1);
    }
    EXPECT_EQ(area, filled(0x11, 0));
}

TEST(Attributes, CasesCallersRelyOn) {
    Area area{};
    EXPECT_EQ(set_attribute(0, area.data(), 120), -1);
    EXPECT_EQ(area[0], 0);
    EXPECT_EQ(set_attribute(0, area.data(), 119), 119);
    EXPECT_EQ(area[0], 119);

    area[0] = 200;  // written by a caller directly
    int32_t out = 0;
    EXPECT_EQ(get_attribute(0, area.data(), &out), -1);
    // Type 0 reads its byte as signed, so 200 comes out as 200 - 256 = -56.
    EXPECT_EQ(out, -56);

    // Type 8 also fills a byte but reads it unsigned, so the same 200 is valid here.
    EXPECT_EQ(set_attribute(8, area.data(), 200), 200);
    EXPECT_EQ(get_attribute(8, area.data(), nullptr), 200);

    // Puts 4 into type 5, the upper half of the byte; storing type 6 in the lower half must keep
    // it.
    area[3] = 0x40;
    EXPECT_EQ(set_attribute(6, area.data(), 12), 12);
    EXPECT_EQ(area[3], 0x4C);
    EXPECT_EQ(get_attribute(5, area.data(), nullptr), 4);

    EXPECT_EQ(set_attribute(7, area.data(), 2), -1);
    EXPECT_EQ(set_attribute(7, area.data(), 1), 1);
    // Only the accepted store shows; the refused 2 before it left no bit in the byte.
    EXPECT_EQ(area[7], 0x80);

    // A fresh area: types 0, 1, 6, 10 and 14 read as invalid, the rest as 0.
    const Area fresh{};
    for (const AttrCase &a : attrs) {
        // These are the types whose valid range starts at 1, so a cleared area has no value for
        // them. A caller must store one before it can read or copy them.
        const bool zero_invalid = a.type == 0 || a.type == 1 || a.type == 6 || a.type == 10 || a.type == 14;
        EXPECT_EQ(get_attribute(a.type, fresh.data(), nullptr), zero_invalid ? -1 : 0) << a.type;
    }
    Area to{};
    EXPECT_EQ(copy_attribute(1, fresh.data(), to.data()), -1);
    EXPECT_EQ(to, fresh);

    // The area of any of the four records: a subblock's lies one word further in.
    subblock_node s{};
    block_node b{};
    EXPECT_EQ(set_attribute(6, s.attr, 3), 3);
    EXPECT_EQ(copy_attribute(6, s.attr, b.attr), 3);
    EXPECT_EQ(b.attr[3], 0x03);
    // The store through s.attr must not spill into the subblock's aux1.
    EXPECT_EQ(std::memcmp(s.aux1, "\0\0\0\0", 4), 0);

    // Copying onto itself is a no-op that answers the value.
    EXPECT_EQ(copy_attribute(6, b.attr, b.attr), 3);
    EXPECT_EQ(b.attr[3], 0x03);
}

}  // namespace
