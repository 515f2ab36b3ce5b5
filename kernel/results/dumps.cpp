/* dumps.cpp - diagnostic dumps, the plain-text result and the error word.
 *
 * Exported: set_OCR_error, get_OCR_error, OCR_Timer, TracePageInformation,
 * DumpBlockListInformationToFile, WriteRecogntionResult.
 * Internal: dump_coords, dump_candidates, has_fid4vex5.
 *
 * The block-list dump appends a page to a text file the caller names: an entry
 * per block, subblock, line and character with its two boxes, the line's field
 * identifiers when the page carries any, and each character's candidates as the
 * bytes of their display codes. Every piece of text goes out through one
 * OCR_fprintf call with its own format, so that the file holds exactly the bytes
 * of those formats. The first write that fails ends the dump, and the dump
 * answers 0 for it as for a failed close; what was appended before stays.
 *
 * The plain-text result gathers the first candidate of every character, a line
 * feed behind every line that does not run on, into a fixed buffer, and writes it
 * to a file in the result folder named after the page image. The image name
 * comes from the caller, so only its base name is used, and only when it cannot
 * name another folder; the file is opened without following a symbolic link or
 * writing through a hard link. */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ocrkernel/codecvt.h"
#include "ocrkernel/records.h"
#include "ocrkernel/results.h"
#include "results/dumps.h"

namespace ocrk::detail {
namespace {

struct error_word_state {
    int16_t value; /* the callers' error code, 0 at load */
};

error_word_state error_word = {0};

/* The line attribute that selects the "by Fid" note and the score raised by 100. */
constexpr uint32_t attr_by_fid = 21;

/* The bytes of the display code of a class index: lead and trail byte for a
 * double-byte code, else its low byte. Returns how many. */
int code_bytes(int32_t index, unsigned char out[2])
{
    const uint16_t code = Index_to_code(index);
    if (DBCS(code)) {
        out[0] = static_cast<unsigned char>(code >> 8);
        out[1] = static_cast<unsigned char>(code & 0xFF);
        return 2;
    }
    out[0] = static_cast<unsigned char>(code & 0xFF);
    return 1;
}

/* Whether an OCR_fprintf call wrote its whole text. */
bool wrote(int printed)
{
    return printed >= 0;
}

/* Calls f on every line of line_list of every subblock of every block. */
template <class F>
void for_each_line(const block_node *page, F f)
{
    for (const block_node *b = page; b; b = b->next)
        for (const subblock_node *s = b->subblock_list; s; s = s->next)
            for (const line_node *l = s->line_list; l; l = l->next)
                if (!f(*l))
                    return;
}

} // namespace

/* ---- the block-list dump ---- */

int dump_coords(OCR_FILE *f, const char *label, const ocr_rect *ori, const ocr_rect *box, bool lf)
{
    if (!f || !ori || !box)
        return 0;
    if (lf && !wrote(OCR_fprintf(f, "\n")))
        return 0;
    if (label)
        return wrote(OCR_fprintf(f, "%8s ori_coord: (%4d, %4d) (%4d, %4d) ", label, ori->left, ori->top,
                                 ori->right, ori->bottom)) &&
               wrote(OCR_fprintf(f, "    coord: (%4d, %4d) (%4d, %4d) ", box->left, box->top, box->right,
                                 box->bottom));
    return wrote(OCR_fprintf(f, " ori_coord: (%4d, %4d) (%4d, %4d) ", ori->left, ori->top, ori->right,
                             ori->bottom)) &&
           wrote(OCR_fprintf(f, " coord: (%4d, %4d) (%4d, %4d) ", box->left, box->top, box->right, box->bottom));
}

int dump_candidates(OCR_FILE *f, const char_node *c, bool lf)
{
    if (!f || !c)
        return 0;
    char cells[2 * OCRK_CAND_SLOTS + 1];
    for (int i = 0; i < OCRK_CAND_SLOTS; ++i) {
        char *cell = cells + 2 * i;
        cell[0] = cell[1] = ' ';
        if (i >= c->cand_count)
            continue;
        unsigned char bytes[2];
        if (code_bytes(c->cand_code[i], bytes) == 2) {
            cell[0] = static_cast<char>(bytes[0]);
            cell[1] = static_cast<char>(bytes[1]);
        } else {
            cell[1] = static_cast<char>(bytes[0]);
        }
    }
    cells[2 * OCRK_CAND_SLOTS] = '\0';
    if (lf && !wrote(OCR_fprintf(f, "\n")))
        return 0;
    return wrote(OCR_fprintf(f, "%s", cells));
}

int has_fid4vex5(const block_node *page)
{
    bool found = false;
    for_each_line(page, [&](const line_node &l) {
        found = l.fid4vex5 != 0;
        return !found;
    });
    return found;
}

namespace {

bool dump_line_ids(OCR_FILE *f, const line_node &l)
{
    const bool by_fid = get_attribute(attr_by_fid, l.attr, nullptr) == 1;
    const int32_t score =
        by_fid ? static_cast<int32_t>(static_cast<uint32_t>(l.score) + 100u) : l.score;
    return wrote(OCR_fprintf(f, " Fid: %d   Fid4DBS: %d   Fid4VEX5: 0x%08x ", l.fid, l.fid4dbs, l.fid4vex5)) &&
           wrote(OCR_fprintf(f, " { SN:%3d  Score:%3d  %s } ", static_cast<int>(l.fid4vex5 & 0xFF), score,
                             by_fid ? "by Fid" : "by Fid_all"));
}

bool dump_char(OCR_FILE *f, const char_node &c, bool ids)
{
    return dump_coords(f, "Char", &c.ori_coord, &c.coord, true) && dump_candidates(f, &c, false) &&
           wrote(OCR_fprintf(f, " EngIDX:%3d   ConfirmIdx:%3d ", c.eng_idx, c.confirm_idx)) &&
           (!ids || wrote(OCR_fprintf(f, "   FidTag: 0x%04x ", static_cast<unsigned>(static_cast<int>(c.fid_tag)))));
}

/* An empty line, then the labelled coordinates of a block, subblock or line. */
template <class Record>
bool dump_entry(OCR_FILE *f, const char *label, const Record &r)
{
    return wrote(OCR_fprintf(f, "\n")) && dump_coords(f, label, &r.ori_coord, &r.coord, true);
}

/* ---- the plain-text result ---- */

/* A zero-terminated text of at most max bytes that refuses, whole, what does not
 * fit. */
template <size_t Max>
struct bounded_text {
    char bytes[Max + 1] = {0};
    size_t length = 0;
    bool append(const char *p, size_t n)
    {
        if (n > Max - length)
            return false;
        std::memcpy(bytes + length, p, n);
        length += n;
        bytes[length] = '\0';
        return true;
    }
    bool append(const char *s) { return append(s, std::strlen(s)); }
    bool ends_with(char ch) const { return length > 0 && bytes[length - 1] == ch; }
};

using result_name = bounded_text<OCRK_RESULT_NAME_MAX>;

bool host_separator(char ch)
{
#if defined(_WIN32)
    return ch == '/' || ch == '\\' || ch == ':';
#else
    return ch == '/';
#endif
}

#if !defined(_WIN32)
const char *environment(const char *name)
{
#if defined(__GLIBC__)
    /* Nothing in a set-user-ID program's environment may pick its folders. */
    const char *v = secure_getenv(name);
#else
    const char *v = std::getenv(name);
#endif
    return v && v[0] ? v : nullptr;
}

/* The folder, closed by a "/". */
bool append_folder(result_name &name, const char *folder, const char *below)
{
    if (!name.append(folder) || (!name.ends_with('/') && !name.append("/")))
        return false;
    return name.append(below);
}
#endif

enum class folder_result { ok, none, too_long };

/* Puts the result folder, closed by its separator, into name. */
folder_result result_folder(result_name &name)
{
#if defined(_WIN32)
    return name.append("c:\\temp\\ocrdbg\\") ? folder_result::ok : folder_result::too_long;
#else
    bool fits;
    if (const char *dir = environment(OCRK_RESULT_DIR_ENV)) {
        fits = append_folder(name, dir, "");
    } else if (const char *cache = environment("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        fits = append_folder(name, cache, "ocrdbg/");
    } else if (const char *home = environment("HOME"); home && home[0] == '/') {
        fits = append_folder(name, home, ".cache/ocrdbg/");
    } else {
        return folder_result::none;
    }
    return fits ? folder_result::ok : folder_result::too_long;
#endif
}

/* The base name of an image name: the text between its last backslash and its
 * last dot. False when there is none, or when it holds a separator of this
 * system. Any other base stays inside the result folder, because ".txt" follows
 * it: an empty one, "." and ".." give ".txt", "..txt" and "...txt". */
bool base_name(const char *image, size_t length, const char *&base, size_t &base_length)
{
    const char *backslash = nullptr, *dot = nullptr;
    for (const char *p = image; p < image + length; ++p) {
        if (*p == '\\')
            backslash = p;
        else if (*p == '.')
            dot = p;
    }
    if (!backslash || !dot || dot < backslash)
        return false;
    base = backslash + 1;
    base_length = static_cast<size_t>(dot - base);
    for (size_t i = 0; i < base_length; ++i)
        if (host_separator(base[i]))
            return false;
    return true;
}

/* The first candidates of the page, a line feed behind each line whose no_break
 * is 0, up to the first piece that does not fit whole. */
void gather_text(const block_node *page, bounded_text<OCRK_RESULT_TEXT_MAX> &text)
{
    for_each_line(page, [&](const line_node &l) {
        for (const char_node *c = l.char_list; c; c = c->next) {
            unsigned char bytes[2];
            const int n = code_bytes(c->cand_code[0], bytes);
            char piece[2];
            size_t kept = 0;
            for (int i = 0; i < n; ++i)
                if (bytes[i])
                    piece[kept++] = static_cast<char>(bytes[i]);
            if (!text.append(piece, kept))
                return false;
        }
        return l.no_break != 0 || text.append("\n", 1);
    });
}

} // namespace
} // namespace ocrk::detail

using namespace ocrk::detail;

OCRK_API int16_t set_OCR_error(int32_t code)
{
    error_word.value = static_cast<int16_t>(static_cast<uint16_t>(code & 0xFFFF));
    return error_word.value;
}

OCRK_API int16_t get_OCR_error(void)
{
    return error_word.value;
}

OCRK_API int OCR_Timer(void)
{
    return 1;
}

OCRK_API int TracePageInformation(const block_node *page)
{
    /* The walk is the whole trace: it reaches every character and leaves each
     * as it is. */
    for (const block_node *b = page; b; b = b->next)
        for (const subblock_node *s = b->subblock_list; s; s = s->next)
            for (const line_node *list : {s->line_list, s->line_list2})
                for (const line_node *l = list; l; l = l->next)
                    for (const char_node *c = l->char_list; c; c = c->next)
                        continue;
    return 1;
}

OCRK_API int DumpBlockListInformationToFile(const block_node *page, const char *file_name)
{
    if (!page || !file_name)
        return 0;
    OCR_FILE *f = OCR_fopen(file_name, "a+");
    if (!f)
        return 0;
    const bool ids = has_fid4vex5(page);
    /* The dump stops at the first write that fails; what went out before it stays. */
    bool ok = true;
    for (const block_node *b = page; ok && b; b = b->next) {
        ok = dump_entry(f, "Block", *b);
        for (const subblock_node *s = b->subblock_list; ok && s; s = s->next) {
            ok = dump_entry(f, "Sblk", *s);
            for (const line_node *l = s->line_list; ok && l; l = l->next) {
                ok = dump_entry(f, "Line", *l) && (!ids || dump_line_ids(f, *l));
                for (const char_node *c = l->char_list; ok && c; c = c->next)
                    ok = dump_char(f, *c, ids);
            }
        }
    }
    /* The close writes out what is still buffered, and may fail as a write does. */
    const bool closed = OCR_fclose(f) == 0;
    return ok && closed ? 1 : 0;
}

OCRK_API int WriteRecogntionResult(const char *image_name, const block_node *page)
{
    if (!image_name)
        return 0;
    const size_t length = strnlen(image_name, OCRK_RESULT_NAME_MAX + 1);
    const char *base;
    size_t base_length;
    if (length > OCRK_RESULT_NAME_MAX || !base_name(image_name, length, base, base_length))
        return 0;
    result_name name;
    switch (result_folder(name)) {
    case folder_result::too_long: return 0;
    case folder_result::none: return 1;
    case folder_result::ok: break;
    }
    if (!name.append(base, base_length) || !name.append(".txt"))
        return 0;
    bounded_text<OCRK_RESULT_TEXT_MAX> text;
    gather_text(page, text);
    if (OCR_FILE *f = OCR_fopen_nofollow(name.bytes, "w+")) {
        OCR_fprintf(f, "%s", text.bytes);
        OCR_fclose(f);
    }
    return 1;
}
