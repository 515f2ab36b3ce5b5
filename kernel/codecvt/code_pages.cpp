/* code_pages.cpp - code-page conversion through code tables.
 *
 * Exported: OCR_MultiByteToWideChar, OCR_WideCharToMultiByte.
 * Internal: select_code_table, release_code_table, code_table_lookup,
 * code_table_lookup_by_search, code_table_reverse_lookup, selected_code_table.
 *
 * Eight code pages convert through a table of the library's own instead of the
 * system: 932, 936, 949 and 950 through the code-table files "sjis.bin", "gb.bin",
 * "ksc.bin" and "big5.bin" of the code-table folder, and 1250 to 1253 through
 * tables built into the library. A table is an array of 4-byte records (code,
 * UTF-16 unit, both little-endian) sorted by code and ended by a record of code
 * 0xFFFF. Every other code page, and a code page whose file is missing, is no
 * regular file or cannot be read, goes to the system.
 *
 * A code-table file is read whole, once, when its code page is selected, into a
 * heap block of the selection's own (at most the 65536 records that a table can
 * use; the files of the library are 40 to 90 KB). The conversions read only that
 * copy, so a file that is rewritten, cut short or removed while its table is
 * selected changes nothing: they give the answers of the file as it was read
 * (a mapping of the file would fault on the pages past a shortened end). The
 * file must be a regular one, checked on the opened file itself: a FIFO would
 * block the open until a writer came, and a folder, a device or a socket holds no
 * table; any of them counts as a missing file.
 *
 * One table is selected at a time. A conversion for the selected code page uses it
 * at once; a conversion for any other code page first releases it (freeing a
 * file's copy), then selects the new one if it has a table. A selection counts the
 * records before the terminator, never looking past the bytes read: a file
 * without a terminator is cut at its last whole record, a file shorter than one
 * record is refused.
 *
 * A code is found by binary search over the records up to the terminator
 * (included). Long conversions take a faster way when the codes of the table rise
 * strictly, as those of every table of the library do: the first of them notes,
 * for each lead byte, which trail bytes its records hold (a 256-bit set) and where
 * the records of each quarter of the trail bytes start. A lookup then tells from
 * the set whether the code has a record and goes to it directly: the quarter's
 * first record plus the number of trail bytes held below the code's, a mere
 * subtraction when the quarter holds one run of trail bytes without a gap (as
 * nearly every row of the four files does). A strictly rising table holds each
 * code once, so the answer is the plain search's. Short conversions (a character
 * of the front ends) search, so that selecting a table stays cheap.
 *
 * A long conversion through a strictly rising file table goes faster still: the
 * first one makes, from the rows' records, a direct index of the 65536 codes
 * (128 KB taken with OCR_malloc and kept until the table is released), each
 * holding its record's unit or 0. When that block cannot be had, the conversion
 * goes through the rows as before, and the next long one tries again. */
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecvt/code_pages.h"
#include "codecvt/code_params.h"
#include "codecvt/internal.h"
#include "corral/corral.h"
#include "platform/code_page_services.h"

namespace ocrk::detail {
namespace {

constexpr size_t record_bytes = 4;
constexpr int32_t max_records = 65536;
/* The most of a code-table file that a table can use: its first 65536 records. */
constexpr size_t max_table_bytes = static_cast<size_t>(max_records) * record_bytes;
constexpr uint16_t terminator_code = 0xFFFF;

/* ---- built-in tables --------------------------------------------------------------- */

/* A table as stored: its records in the file layout. */
template <size_t Values> struct record_array {
    unsigned char bytes[Values * 2];
};

/* The little-endian records of (code, unit) pairs. */
template <size_t Values>
constexpr record_array<Values> as_records(const uint16_t (&values)[Values])
{
    record_array<Values> r{};
    for (size_t i = 0; i < Values; ++i) {
        r.bytes[2 * i] = static_cast<unsigned char>(values[i] & 0xFF);
        r.bytes[2 * i + 1] = static_cast<unsigned char>(values[i] >> 8);
    }
    return r;
}

constexpr uint16_t cp1250_values[] = {
#include "codecvt/tables/cp1250_table.inc"
};
constexpr uint16_t cp1251_values[] = {
#include "codecvt/tables/cp1251_table.inc"
};
constexpr uint16_t cp1252_values[] = {
#include "codecvt/tables/cp1252_table.inc"
};
constexpr uint16_t cp1253_values[] = {
#include "codecvt/tables/cp1253_table.inc"
};

/* Records of each code page, the terminator included. */
static_assert(sizeof cp1250_values == 252 * record_bytes, "cp1250 defines 251 bytes");
static_assert(sizeof cp1251_values == 256 * record_bytes, "cp1251 defines 255 bytes");
static_assert(sizeof cp1252_values == 252 * record_bytes, "cp1252 defines 251 bytes");
static_assert(sizeof cp1253_values == 240 * record_bytes, "cp1253 defines 239 bytes");

constexpr auto cp1250_records = as_records(cp1250_values);
constexpr auto cp1251_records = as_records(cp1251_values);
constexpr auto cp1252_records = as_records(cp1252_values);
constexpr auto cp1253_records = as_records(cp1253_values);

struct builtin_table {
    uint32_t code_page;
    const unsigned char *records;
    size_t size;
};

constexpr builtin_table builtin_tables[] = {
    {1250, cp1250_records.bytes, sizeof cp1250_records.bytes},
    {1251, cp1251_records.bytes, sizeof cp1251_records.bytes},
    {1252, cp1252_records.bytes, sizeof cp1252_records.bytes},
    {1253, cp1253_records.bytes, sizeof cp1253_records.bytes},
};

struct table_file {
    uint32_t code_page;
    const char *name;
};

constexpr table_file table_files[] = {
    {932, "sjis.bin"}, {936, "gb.bin"}, {949, "ksc.bin"}, {950, "big5.bin"},
};

/* ---- selection state ---------------------------------------------------------------- */

/* The records of one lead byte (0 for the single bytes) whose trail bytes lie in
 * one quarter (0x00..0x3F, 0x40..0x7F, 0x80..0xBF, 0xC0..0xFF): which trail bytes
 * they hold (bit t % 64 for the trail byte t) and the record of the first of them.
 * The record of a code that the quarter holds is that first record plus the
 * number of trail bytes the quarter holds below the code's. Most quarters hold
 * one run of trail bytes without a gap: then the record is run_base + the trail
 * byte, with no counting; run_base is no_run for the others. */
struct trail_quarter {
    uint64_t present;
    int32_t run_base;
    int32_t first;
};

constexpr int32_t no_run = INT32_MIN;

/* A lead byte's records, on one cache line. */
struct alignas(64) table_row {
    trail_quarter quarter[4];
};

/* The rows are made at the first lookup that wants them: a conversion of a few
 * bytes searches instead, so that selecting a table stays cheap. */
enum row_state { rows_not_made, rows_made_rising, rows_made_not_rising };

/* Conversions of at most this many bytes search rather than make the rows. */
constexpr size_t short_input = 16;

struct selected_table {
    bool selected;
    uint32_t code_page;
    int kind;                      /* builtin_table_kind or file_table_kind */
    const unsigned char *table;    /* the first record: a built-in table, or file_copy */
    unsigned char *file_copy;      /* a file's bytes as read (a heap block), or null */
    size_t size;              /* bytes of the table (of file_copy for a file) */
    int32_t entries;          /* records before the terminator, or whole records when cut */
    bool terminated;               /* the record at entries is the terminator */
    row_state rows_made;           /* whether rows has been made for this table */
    uint16_t *index;          /* rising file tables: the unit of every code, or null */
    table_row rows[256];           /* rising tables: the records of each lead byte */
};

selected_table selection = {false, 0, builtin_table_kind, nullptr, nullptr, 0, 0, false, rows_not_made, nullptr, {}};

constexpr size_t index_codes = 65536;

uint16_t code_at(const unsigned char *t, int32_t i)
{
    const unsigned char *r = t + static_cast<size_t>(i) * record_bytes;
    return static_cast<uint16_t>(r[0] | r[1] << 8);
}

uint16_t unit_at(const unsigned char *t, int32_t i)
{
    const unsigned char *r = t + static_cast<size_t>(i) * record_bytes + 2;
    return static_cast<uint16_t>(r[0] | r[1] << 8);
}

/* The last record that a lookup looks at: the terminator when there is one. */
int32_t last_searched()
{
    return selection.terminated ? selection.entries : selection.entries - 1;
}

/* Binary search for the code over the records lo..hi. */
uint16_t search(uint16_t code, int32_t lo, int32_t hi)
{
    const unsigned char *t = selection.table;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint16_t c = code_at(t, mid);
        if (c == code)
            return unit_at(t, mid);
        if (c > code)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 0;
}

/* The number of bits set. */
int ones(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

/* Counts the entries of the selected table: its whole records up to the
 * terminator. */
void measure_selection()
{
    const unsigned char *t = selection.table;
    const int32_t whole = static_cast<int32_t>(
        selection.size / record_bytes < static_cast<size_t>(max_records)
            ? selection.size / record_bytes
            : max_records);
    selection.entries = whole;
    selection.terminated = false;
    selection.rows_made = rows_not_made;
    for (int32_t i = 0; i < whole; ++i) {
        if (code_at(t, i) == terminator_code) {
            selection.entries = i;
            selection.terminated = true;
            break;
        }
    }
}

/* Notes whether the codes of the searched records rise strictly and, when they
 * do, the records of each lead byte and trail byte. Answers whether the rows
 * serve lookups. */
bool make_rows()
{
    if (selection.rows_made != rows_not_made)
        return selection.rows_made == rows_made_rising;
    const unsigned char *t = selection.table;
    const int32_t last = last_searched();
    selection.rows_made = rows_made_not_rising;
    for (table_row &row : selection.rows)
        row = table_row{};
    int32_t previous = -1;
    for (int32_t i = 0; i <= last; ++i) {
        const uint16_t code = code_at(t, i);
        if (code <= previous)
            return false;
        previous = code;
        trail_quarter &q = selection.rows[code >> 8].quarter[(code & 0xFFu) >> 6];
        if (q.present == 0)
            q.first = i;
        q.present |= uint64_t{1} << (code & 63);
    }
    for (table_row &row : selection.rows) {
        for (int k = 0; k < 4; ++k) {
            trail_quarter &q = row.quarter[k];
            q.run_base = no_run;
            if (q.present == 0)
                continue;
            const int low = ones((q.present & (~q.present + 1)) - 1);  /* the lowest trail byte held */
            const uint64_t run = q.present >> low;
            if ((run & (run + 1)) == 0)
                q.run_base = q.first - (64 * k + low);
        }
    }
    selection.rows_made = rows_made_rising;
    return true;
}

/* The unit of a code through the rows of a strictly rising table. */
inline uint16_t row_lookup(const unsigned char *t, uint16_t code)
{
    const unsigned trail = code & 0xFFu;
    const trail_quarter &q = selection.rows[code >> 8].quarter[trail >> 6];
    const uint64_t bit = uint64_t{1} << (trail & 63);
    if ((q.present & bit) == 0)
        return 0;
    const int32_t at = q.run_base != no_run ? q.run_base + static_cast<int32_t>(trail)
                                                 : q.first + ones(q.present & (bit - 1));
    return unit_at(t, at);
}

/* The direct index of a strictly rising file table, made at the first call that
 * wants it: null when the rows do not serve lookups, the table is built in, or
 * the block cannot be had. */
const uint16_t *make_index()
{
    if (selection.index != nullptr)
        return selection.index;
    if (selection.kind != file_table_kind || !make_rows())
        return nullptr;
    auto *index = static_cast<uint16_t *>(OCR_malloc(index_codes * sizeof(uint16_t)));
    if (index == nullptr)
        return nullptr;
    std::memset(index, 0, index_codes * sizeof(uint16_t));
    const unsigned char *t = selection.table;
    const int32_t last = last_searched();
    for (int32_t i = 0; i <= last; ++i)
        index[code_at(t, i)] = unit_at(t, i);
    selection.index = index;
    return index;
}

/* Reads the code-table file of that name in the code-table folder into a heap
 * block as the table (kind 2): the whole file, or its first max_table_bytes when
 * it is longer; its entries are not counted yet. False, with nothing kept, when
 * folder and name exceed OCRK_CODE_FOLDER_MAX characters together (the path is
 * never cut), the file cannot be opened, is no regular file, cannot be measured
 * or read in full, or is shorter than one record, and when no block can be had. */
bool load_code_table_file(const char *name)
{
    const char *folder = code_table_folder();
    const size_t folder_len = std::strlen(folder), name_len = std::strlen(name);
    char path[OCRK_CODE_FOLDER_MAX + 1];
    if (folder_len + name_len > OCRK_CODE_FOLDER_MAX)
        return false;
    std::memcpy(path, folder, folder_len);
    std::memcpy(path + folder_len, name, name_len + 1);

    /* A code-table file must be a regular file: OCR_fopen_regular opens without
     * waiting and refuses, on the opened file, a FIFO (whose plain open would
     * block until a writer came), a folder, a device and a socket. */
    OCR_FILE *file = OCR_fopen_regular(path, "rb");
    if (file == nullptr)
        return false;
    long length = -1;
    if (OCR_fseek(file, 0, 2) == 0)
        length = OCR_ftell(file);
    unsigned char *copy = nullptr;
    size_t size = 0;
    if (length >= static_cast<long>(record_bytes) && OCR_fseek(file, 0, 0) == 0) {
        size = static_cast<size_t>(length) < max_table_bytes ? static_cast<size_t>(length)
                                                             : max_table_bytes;
        copy = static_cast<unsigned char *>(OCR_malloc(size));
        /* a file cut short while it is read is refused rather than half used */
        if (copy != nullptr && OCR_fread(copy, 1, size, file) != size) {
            OCR_free(copy);
            copy = nullptr;
        }
    }
    /* the file was only read: what its close answers cannot change the copy */
    OCR_fclose(file);
    if (copy == nullptr)
        return false;
    selection.table = copy;
    selection.file_copy = copy;
    selection.size = size;
    selection.kind = file_table_kind;
    return true;
}

/* How a conversion tells a lead byte: never (a built-in single-byte table), or
 * by the rule of CChHigh under the index code set, which is either Shift-JIS's or
 * that of all the other sets. */
enum lead_rule { no_lead_bytes, sjis_lead_bytes, other_lead_bytes };

/* Multibyte text to UTF-16 through the selected table, each code looked up by
 * find. Under a lead-byte rule a lead byte forms one code with the next byte; a
 * lead byte without its trail (at the end of the input, or before the
 * terminating zero) is looked up alone. A zero byte writes a zero unit and ends
 * the conversion, uncounted; at most wide_cap units are written.
 *
 * Each walk is a function of its own that starts on a cache line: the speed of
 * its loop (a few instructions around one load from the direct index) depends on
 * where that loop falls across cache lines by up to a third, and this keeps it
 * from depending on the code around it. */
template <lead_rule Rule, class Find>
[[gnu::noinline, gnu::aligned(64)]] int32_t walk_to_wide(const unsigned char *in, size_t left,
                                                         uint16_t *wide, int32_t wide_cap, Find find)
{
    int32_t n = 0;
    while (left >= 2 && n < wide_cap) {
        const unsigned b = in[0];
        if (b == 0) {
            wide[n] = 0;
            return n;
        }
        if (Rule != no_lead_bytes && is_lead_byte(Rule == sjis_lead_bytes ? CODE_SJIS : CODE_BIG5, b) &&
            in[1] != 0) {
            wide[n++] = find(static_cast<uint16_t>(b << 8 | in[1]));
            in += 2;
            left -= 2;
        } else {
            wide[n++] = find(static_cast<uint16_t>(b));
            ++in;
            --left;
        }
    }
    if (left == 1 && n < wide_cap) {
        if (in[0] == 0) {
            wide[n] = 0;
            return n;
        }
        wide[n++] = find(in[0]);
    }
    return n;
}

/* The same, the lead-byte rule chosen once for the whole conversion: none for a
 * built-in table, else by the index code set. */
template <class Find>
int32_t convert_to_wide(const unsigned char *in, size_t left, uint16_t *wide, int32_t wide_cap,
                        Find find)
{
    if (selection.kind != file_table_kind)
        return walk_to_wide<no_lead_bytes>(in, left, wide, wide_cap, find);
    if (index_code_set() == CODE_SJIS)
        return walk_to_wide<sjis_lead_bytes>(in, left, wide, wide_cap, find);
    return walk_to_wide<other_lead_bytes>(in, left, wide, wide_cap, find);
}

/* Multibyte text to UTF-16 through the selected table. */
int32_t table_to_wide(const char *mb, int32_t mb_len, uint16_t *wide,
                           int32_t wide_cap)
{
    if (mb == nullptr || wide == nullptr)
        return -1;
    const unsigned char *in = reinterpret_cast<const unsigned char *>(mb);
    const size_t left = mb_len < 0 ? SIZE_MAX : static_cast<size_t>(mb_len);
    const unsigned char *t = selection.table;
    if (left > short_input) {
        if (const uint16_t *index = make_index())
            return convert_to_wide(in, left, wide, wide_cap,
                                   [index](uint16_t code) { return index[code]; });
    }
    if (left > short_input && make_rows())
        return convert_to_wide(in, left, wide, wide_cap,
                               [t](uint16_t code) { return row_lookup(t, code); });
    const int32_t last = last_searched();
    return convert_to_wide(in, left, wide, wide_cap,
                           [last](uint16_t code) { return search(code, 0, last); });
}

/* UTF-16 to single bytes through the selected built-in table. */
int32_t table_to_multibyte(const uint16_t *wide, int32_t wide_len, char *mb,
                                int32_t mb_cap)
{
    if (wide == nullptr || mb == nullptr)
        return -1;
    if (selection.kind == file_table_kind)
        return 0;
    int32_t n = 0;
    for (; n < mb_cap && (wide_len < 0 || n < wide_len); ++n) {
        const uint16_t unit = wide[n];
        if (unit == 0) {
            mb[n] = 0;
            return n;
        }
        mb[n] = static_cast<char>(code_table_reverse_lookup(unit) & 0xFF);
    }
    return n;
}

} // namespace

void release_code_table()
{
    OCR_free(selection.file_copy);
    selection.file_copy = nullptr;
    OCR_free(selection.index);
    selection.index = nullptr;
    selection.selected = false;
    selection.code_page = 0;
    selection.kind = builtin_table_kind;
    selection.table = nullptr;
    selection.size = 0;
    selection.entries = 0;
    selection.terminated = false;
    selection.rows_made = rows_not_made;
}

bool select_code_table(uint32_t code_page)
{
    if (selection.selected && selection.code_page == code_page)
        return true;
    if (selection.selected)
        release_code_table();

    bool found = false;
    for (const table_file &f : table_files) {
        if (f.code_page != code_page)
            continue;
        if (!load_code_table_file(f.name))
            return false;
        found = true;
    }
    for (const builtin_table &b : builtin_tables) {
        if (b.code_page != code_page)
            continue;
        selection.table = b.records;
        selection.size = b.size;
        selection.kind = builtin_table_kind;
        found = true;
    }
    if (!found)
        return false;
    measure_selection();
    selection.selected = true;
    selection.code_page = code_page;
    return true;
}

uint16_t code_table_lookup_by_search(uint16_t code)
{
    if (!selection.selected)
        return 0;
    return search(code, 0, last_searched());
}

uint16_t code_table_lookup(uint16_t code)
{
    if (!selection.selected)
        return 0;
    if (!make_rows())
        return search(code, 0, last_searched());
    return row_lookup(selection.table, code);
}

uint16_t code_table_reverse_lookup(uint16_t unit)
{
    if (!selection.selected)
        return 0;
    for (int32_t i = 0; i < selection.entries; ++i)
        if (unit_at(selection.table, i) == unit)
            return code_at(selection.table, i);
    return 0;
}

code_table_view selected_code_table()
{
    return {selection.selected, selection.code_page, selection.kind, selection.table,
            selection.size, selection.entries, selection.terminated};
}

} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t OCR_MultiByteToWideChar(uint32_t code_page, uint32_t flags, const char *mb,
                                         int32_t mb_len, uint16_t *wide, int32_t wide_cap)
{
    if (select_code_table(code_page))
        return table_to_wide(mb, mb_len, wide, wide_cap);
    return ocrk::platform::MultiByteToWideChar(code_page, flags, mb, mb_len, wide, wide_cap);
}

OCRK_API int32_t OCR_WideCharToMultiByte(uint32_t code_page, uint32_t flags, const uint16_t *wide,
                                         int32_t wide_len, char *mb, int32_t mb_cap,
                                         const char *default_char, int32_t *used_default)
{
    if (select_code_table(code_page))
        return table_to_multibyte(wide, wide_len, mb, mb_cap);
    return ocrk::platform::WideCharToMultiByte(code_page, flags, wide, wide_len, mb, mb_cap,
                                               default_char, used_default);
}

} // extern "C"
