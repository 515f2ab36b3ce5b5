/* assembly.cpp - result assembly: rectangles, candidate lists, text appended to a
 * line, lines joined.
 *
 * Exported: OCR_IntersectRect, OCR_CopyRect, OCR_InsertCandidate,
 * OCR_RecordSpaceInformation, OCR_RecordHorLineInformation,
 * OCR_RecordVerLineInformation, OCR_RemoveHongKongCharacter, OCR_AppendOCRONresult,
 * OCR_AppendStringToLineStructure, OCR_AppendLine.
 *
 * The recognizer's results are written into caller records in place. A
 * character's candidates are two parallel arrays of ten slots; the fixed lists
 * (blank, horizontal rule, vertical rule) overwrite their start, the Hong Kong
 * filter closes the gaps it makes, and the confusion groups push the list up to
 * make room for the look-alikes of a Latin letter, digit or punctuation mark
 * behind the first candidate; both leave a character without candidates as it
 * is. Every walk over the slots is bounded by the ten slots, whatever
 * cand_count says.
 *
 * Text becomes characters through the training front end, one character record
 * per code, and is hung behind the line's last character in one piece. Joining
 * two lines splices the second line's list behind the first, with a blank between
 * them when either side of the join is a Latin character, and re-measures both;
 * two lists that share characters (they end in the same one) are not joined. */
#include <cstdint>
#include <cstring>

#include "codecvt/internal.h"
#include "ocrkernel/layout.h"
#include "ocrkernel/records.h"
#include "records/internal.h"
#include "ocrkernel/results.h"

namespace ocrk::detail {
namespace {

/* The candidates a walk may look at: cand_count within 0 .. 10. */
int valid_slots(const char_node &c)
{
    if (c.cand_count < 0)
        return 0;
    return c.cand_count > OCRK_CAND_SLOTS ? OCRK_CAND_SLOTS : c.cand_count;
}

struct candidate {
    int32_t code;
    int32_t dist;
};

/* Writes a fixed list into the first slots and sets the count. */
template <int N>
char_node *record_fixed(char_node *c, const candidate (&list)[N])
{
    if (!c)
        return nullptr;
    for (int i = 0; i < N; ++i) {
        c->cand_code[i] = list[i].code;
        c->cand_dist[i] = list[i].dist;
    }
    c->cand_count = N;
    return c;
}

constexpr candidate space_list[] = {{-32, OCRK_SPACE_DIST}};
constexpr candidate hor_line_list[] = {{-7, 2000}, {-7, 2010}, {-9, 2030}};
constexpr candidate ver_line_list[] = {{-49, 2000}, {-108, 2010}, {-73, 2030}, {-23, 2050}, {-9, 2070}};

/* ---- confusion groups ---- */

struct confusion_group {
    uint8_t id;              /* the group number of the table */
    int8_t count_after;      /* cand_count forced afterwards, or 0 */
    const char *members;          /* the single-byte codes that select it */
    int8_t alternatives[4];  /* cand_code values for slots 1 .. k */
    uint8_t k;               /* number of alternatives */
};

constexpr confusion_group confusion_groups[] = {
    {1, 0, "1I]l", {-108, -49, -73, -93}, 4},
    {2, 0, "2Zz", {-122, -50, -90}, 3},
    {5, 0, "5Ss", {-115, -53, -83}, 3},
    {6, 0, "6G", {-54, -71}, 2},
    {7, 0, "7?", {-55, -63}, 2},
    {8, 0, "89g", {-103, -57, -56}, 3},
    {10, 0, "0Oo", {-111, -48, -79}, 3},
    {11, 3, ":;", {-58, -59}, 2},
    {12, 3, ",.", {-46, -44}, 2},
    {91, 0, "!fijrt|", {-49, -114, -116, -102}, 4},
};
constexpr int confusion_codes = 127;

/* The 127-entry table from single-byte code to group number (0: in no group). */
struct confusion_table {
    uint8_t group_of[confusion_codes];
    constexpr confusion_table() : group_of()
    {
        for (const confusion_group &g : confusion_groups)
            for (const char *m = g.members; *m; ++m)
                group_of[static_cast<unsigned char>(*m)] = g.id;
    }
};
constexpr confusion_table confusion;
static_assert(confusion.group_of['l'] == 1 && confusion.group_of['|'] == 91 && confusion.group_of['o'] == 10 &&
                  confusion.group_of['A'] == 0 && confusion.group_of[0] == 0,
              "the confusion table");

const confusion_group *group_numbered(int id)
{
    for (const confusion_group &g : confusion_groups)
        if (g.id == id)
            return &g;
    return nullptr;
}

/* Last character of a list, or null for an empty one. */
char_node *last_of(char_node *c)
{
    if (!c)
        return nullptr;
    while (c->next)
        c = c->next;
    return c;
}

/* Where a list ends: the next field of its last character, or the head. */
char_node **tail_of(line_node &line)
{
    char_node *last = last_of(line.char_list);
    return last ? &last->next : &line.char_list;
}

int count_chars(const line_node &line)
{
    int n = 0;
    for (const char_node *c = line.char_list; c; c = c->next)
        ++n;
    return n;
}

/* A single-byte character other than the space and the control codes. */
bool is_latin(const char_node *c)
{
    return c && c->cand_code[0] < -32;
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int OCR_IntersectRect(ocr_rect *result, const ocr_rect *a, const ocr_rect *b)
{
    if (!result || !a || !b)
        return 0;
    const ocr_rect r = {a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                        a->right < b->right ? a->right : b->right,
                        a->bottom < b->bottom ? a->bottom : b->bottom};
    if (r.left < r.right && r.top < r.bottom) {
        *result = r;
        return 1;
    }
    *result = ocr_rect{0, 0, 0, 0};
    return 0;
}

OCRK_API int OCR_CopyRect(ocr_rect *dst, const ocr_rect *src)
{
    if (!dst || !src)
        return 0;
    *dst = *src;
    return 1;
}

OCRK_API void OCR_InsertCandidate(int32_t *cand, int first, int last, int32_t v1, int32_t v2, int32_t v3)
{
    if (!cand || first < 0 || last > OCRK_CAND_SLOTS - 1 || first > last)
        return;
    const int n = last - first + 1;
    if (n > 3)
        return;
    std::memmove(cand + last + 1, cand + first,
                 static_cast<size_t>(OCRK_CAND_SLOTS - 1 - last) * sizeof *cand);
    const int32_t values[3] = {v1, v2, v3};
    for (int i = 0; i < n; ++i)
        cand[first + i] = values[i];
}

OCRK_API char_node *OCR_RecordSpaceInformation(char_node *c)
{
    return record_fixed(c, space_list);
}

OCRK_API char_node *OCR_RecordHorLineInformation(char_node *c)
{
    if (c)
        c->char_type = OCRK_CHAR_RULE;
    return record_fixed(c, hor_line_list);
}

OCRK_API char_node *OCR_RecordVerLineInformation(char_node *c)
{
    if (c)
        c->char_type = OCRK_CHAR_RULE;
    return record_fixed(c, ver_line_list);
}

OCRK_API int OCR_RemoveHongKongCharacter(char_node *c)
{
    if (!c)
        return 0;
    int n = valid_slots(*c);
    if (n == 0)
        return 0;
    for (int i = 0; i < n;) {
        const int32_t code = c->cand_code[i];
        if (code < hongkong_assigned_first || code > hongkong_assigned_last) {
            ++i;
            continue;
        }
        const size_t later = static_cast<size_t>(n - 1 - i);
        std::memmove(c->cand_code + i, c->cand_code + i + 1, later * sizeof c->cand_code[0]);
        std::memmove(c->cand_dist + i, c->cand_dist + i + 1, later * sizeof c->cand_dist[0]);
        --n;
    }
    c->cand_count = n;
    return n;
}

OCRK_API void OCR_AppendOCRONresult(char_node *c)
{
    if (!c || c->cand_count <= 0 || c->cand_code[0] > 0 || c->cand_code[0] < -(confusion_codes - 1))
        return;
    const confusion_group *found = group_numbered(confusion.group_of[-c->cand_code[0]]);
    if (!found)
        return;
    const confusion_group &group = *found;
    const int k = group.k;
    std::memmove(c->cand_code + 1 + k, c->cand_code + 1,
                 static_cast<size_t>(OCRK_CAND_SLOTS - 1 - k) * sizeof c->cand_code[0]);
    for (int i = 0; i < k; ++i)
        c->cand_code[1 + i] = group.alternatives[i];
    c->cand_count = c->cand_count > OCRK_CAND_SLOTS - k ? OCRK_CAND_SLOTS : c->cand_count + k;
    if (group.count_after)
        c->cand_count = group.count_after;
}

OCRK_API int OCR_AppendStringToLineStructure(const char *text, int16_t tag, line_node *line)
{
    if (!text || !line)
        return 0;
    char_node *head = nullptr, **tail = &head;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        uint32_t code = *p++;
        if (CChHigh(static_cast<int32_t>(code)) && *p)
            code = code << 8 | *p++;
        char_node *c = char_alloc();
        if (is_bad_ptr(c))
            break;
        c->cand_code[0] = Code_to_index_for_train_with_offset(code, &c->code_offset);
        c->cand_count = 1;
        c->fid_tag = tag;
        *tail = c;
        tail = &c->next;
    }
    *tail_of(*line) = head;
    line->char_count = count_chars(*line);
    return line->char_count;
}

OCRK_API int OCR_AppendLine(line_node *dst, line_node *src)
{
    if (!dst || !src || dst == src)
        return 0;
    char_node **tail = tail_of(*dst);
    const char_node *before = last_of(dst->char_list);
    /* Lists that share a character end in the same one; splicing them would
     * close a loop. */
    if (before && before == last_of(src->char_list))
        return 0;
    if (is_latin(before) || is_latin(src->char_list)) {
        char_node *blank = char_alloc();
        if (!is_bad_ptr(blank)) {
            OCR_RecordSpaceInformation(blank);
            *tail = blank;
            tail = &blank->next;
        }
    }
    *tail = src->char_list;
    src->char_list = nullptr;
    UpdateLineInformation(dst);
    UpdateLineInformation(src);
    if (src->score > dst->score)
        dst->score = src->score;
    return 1;
}

} // extern "C"
