/* class_ii.cpp - the Class II filter: rare characters named by the application
 * are moved behind the first common candidate.
 *
 * Exported: OCR_GetLastCodeOfClassI, OCR_InitClassIIFilter, OCR_TermClassIIFilter,
 * OCR_RemoveClassIICharacter.
 *
 * The class indexes of each double-byte code set start with its common
 * characters (Class I) and go on with the rarer ones (Class II). The filter
 * keeps a mark per class index below 15000, set from a text of double-byte codes
 * through the training front end, the Class I bound of the index code set in
 * force at set-up, and an on/off switch. A character whose first candidate is
 * marked swaps that code with the first later candidate at or below the bound.
 * Indexes of 15000 and more (BIG5 and KSC have them) can be neither marked nor
 * filtered. */
#include <cstdint>
#include <cstring>

#include "codecvt/internal.h"
#include "ocrkernel/results.h"

namespace {

struct class_ii_state {
    uint8_t marks[OCRK_CLASS_II_MARKS]; /* 1 for a character named at set-up */
    int32_t enabled;                    /* 1 while a non-empty set-up text is in force */
    int32_t class_i_last;               /* the Class I bound taken at set-up */
};

class_ii_state class_ii_filter = {{0}, 0, 0};

bool markable(int32_t index)
{
    return index >= 0 && index < OCRK_CLASS_II_MARKS;
}

} // namespace

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t OCR_GetLastCodeOfClassI(void)
{
    uint8_t index_set = 0;
    GetCodeParameter(nullptr, &index_set);
    switch (index_set) {
    case CODE_BIG5: return big5_class_i_last;
    case CODE_GB: return gb_class_i_last;
    case CODE_SJIS: return sjis_class_i_last;
    case CODE_KSC: return ksc_class_i_last;
    default: return INT32_MAX;
    }
}

OCRK_API int OCR_InitClassIIFilter(const char *text)
{
    class_ii_filter.class_i_last = OCR_GetLastCodeOfClassI();
    std::memset(class_ii_filter.marks, 0, sizeof class_ii_filter.marks);
    class_ii_filter.enabled = 0;
    if (!text || !text[0])
        return 1;
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); p[0]; p += 2) {
        const int32_t index = Code_to_index_for_train(static_cast<uint32_t>(p[0]) << 8 | p[1]);
        if (markable(index))
            class_ii_filter.marks[index] = 1;
        if (!p[1])
            break; /* the pair ended at the terminator */
    }
    class_ii_filter.enabled = 1;
    return 1;
}

OCRK_API void OCR_TermClassIIFilter(void)
{
    class_ii_filter.enabled = 0;
    std::memset(class_ii_filter.marks, 0, sizeof class_ii_filter.marks);
}

OCRK_API void OCR_RemoveClassIICharacter(char_node *c)
{
    if (!class_ii_filter.enabled || !c || c->char_type != OCRK_CHAR_DOUBLE)
        return;
    const int32_t first = c->cand_code[0];
    if (!markable(first) || !class_ii_filter.marks[first])
        return;
    const int n = c->cand_count > OCRK_CAND_SLOTS ? OCRK_CAND_SLOTS : c->cand_count;
    for (int i = 1; i < n; ++i) {
        if (c->cand_code[i] <= class_ii_filter.class_i_last) {
            c->cand_code[0] = c->cand_code[i];
            c->cand_code[i] = first;
            return;
        }
    }
}

} // extern "C"
