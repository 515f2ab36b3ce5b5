/* pools.cpp - the nine record pools.
 *
 * Exported: init_, close_ and _alloc of every pool; the plain frees cpnt_free,
 * word_free, record_free, sblk_record_free, rtf_record_free;
 * ResetMemoryManagementSystem, report_unfreed_memory_buffer.
 * Internal: <pool>_node_open, _close, _get, _put; pool_free_count, pool_bank_count.
 *
 * A pool owns up to ten corral banks of its record type and threads every record
 * not in use on a free list through the record's own next field. Opening a bank
 * pushes its records in index order, so a fresh bank hands out its records from
 * the highest index down; a returned record is pushed on the front and is the
 * next one handed out, so a record returned twice in a row is the head already
 * and is refused. Banks are freed only all at once, by closing the pool. */
#include <cstddef>
#include <cstring>

#include "corral/corral.h"
#include "records/internal.h"
#include "records/pools.h"

namespace ocrk::detail {
namespace {

constexpr int max_banks = 10;

/* What a pool is, and what it says. A null message means the step fails quietly. */
struct pool_desc {
    const char *name_template;  /* bank name with Z standing for the bank's digit */
    int per_bank;               /* records per bank */
    int record_size;
    size_t link_offset;    /* offset of the record's next field */
    const char *open_msg;       /* a bank could not be created */
    const char *fetch_msg;      /* mem_get_bank gave no address */
    const char *empty_msg;      /* a take found no record */
    const char *init_msg;       /* an init_ function failed */
    const char *alloc_msg;      /* an _alloc function failed */
    const char *twice_msg;      /* a put of the record already at the free list's head */
};

#define OCRK_DESC(T) static_cast<int>(sizeof(T)), offsetof(T, next)
const pool_desc descs[POOL_KINDS] = {
    {"BLOCK_LISTZ", 10, OCRK_DESC(block_node), "block_node_open() error\n", nullptr,
     "block free list is empty\n", "block_node_open() error\n", "block_node_alloc err\n",
     "block freed twice\n"},
    {"SUBBLOCK_LISTZ", 1000, OCRK_DESC(subblock_node), "subblock_node_open() error\n", nullptr,
     "subblock free list is empty\n", "subblock_node_open() error\n", "subblock_node_open() error\n",
     "subblock freed twice\n"},
    {"LINE_LISTZ", 1000, OCRK_DESC(line_node), "line_node_open() error\n", nullptr,
     "line free list is empty\n", "line_node_open() error\n", "line_node_alloc err\n",
     "line freed twice\n"},
    {"CHAR_LISTZ", 4000, OCRK_DESC(char_node), "char_node_open() error\n",
     "char_node_open mem_get_bank() NULL\n", "char free list is empty\n",
     "char_node_open() error\n", nullptr, "char freed twice\n"},
    {"CPNT_LISTZ", 10000, OCRK_DESC(cpnt_node), "cpnt_node_open() error\n", nullptr,
     "cpnt free list is empty\n", nullptr, "cpnt_node_alloc err\n", "cpnt freed twice\n"},
    {"WORD_LISTZ", 2000, OCRK_DESC(word_node), "word_node_open() error\n", nullptr, nullptr,
     "word_node_open() error\n", "word_node_alloc err\n", "word freed twice\n"},
    {"RECORD_LISTZ", 400, OCRK_DESC(record_node), "record_node_open() error\n", nullptr,
     "record free list is empty\n", "record_node_open() error\n", "record_node_alloc err\n",
     "record freed twice\n"},
    {"SBLK_RECORD_LISTZ", 400, OCRK_DESC(sblk_record_node), "sblk_record_node_open() error\n",
     "sblk_record_node_open mem_get_bank() NULL\n", "sblk record free list is empty\n",
     "sblk_record_node_open() error\n", "sblk_record_node_alloc err\n", "sblk record freed twice\n"},
    {"RTF_RECORD_LISTZ", 400, OCRK_DESC(rtf_record_node), "rtf_record_node_open() error\n",
     nullptr, "rtf record free list is empty\n", "rtf record_node_open() error\n",
     "rtf_record_node_alloc err\n", "rtf record freed twice\n"},
};
#undef OCRK_DESC

/* The process-wide state of one pool. */
struct pool {
    void *free_head;             /* first free record, null when none */
    int bank_count;              /* banks opened, 0 to 10 */
    int bank_table[max_banks];   /* their handles, in opening order */
    char bank_name[24];          /* rewritten for every bank opened */
    int partial_count;           /* banks only partly threaded (an address fetch failed) */
    int partial_table[max_banks];/* their handles: outside bank_table, freed by close */
};

pool pool_state[POOL_KINDS];

void say(const char *msg)
{
    if (msg)
        OCR_printf("%s", msg);
}

void *link_of(const pool_desc &d, void *record)
{
    void *next;
    std::memcpy(&next, static_cast<unsigned char *>(record) + d.link_offset, sizeof next);
    return next;
}

void set_link(const pool_desc &d, void *record, void *next)
{
    std::memcpy(static_cast<unsigned char *>(record) + d.link_offset, &next, sizeof next);
}

int node_open(pool_kind k)
{
    const pool_desc &d = descs[k];
    pool &p = pool_state[k];
    if (p.bank_count >= max_banks)
        return -1;
    std::strcpy(p.bank_name, d.name_template);
    char *z = std::strchr(p.bank_name, 'Z');
    *z = static_cast<char>('0' + p.bank_count);
    int handle = mem_create_bank(p.bank_name, d.record_size, d.per_bank);
    if (handle == -1) {
        say(d.open_msg);
        return -1;
    }
    void *free_before = p.free_head;
    int scratch = 0;
    for (int i = 0; i < d.per_bank; ++i) {
        void *record = mem_get_bank(handle, i, &scratch, 1);
        if (!record) {
            say(d.fetch_msg);
            if (p.partial_count < max_banks) {
                /* The records threaded so far stay usable; the bank does not count
                 * as opened, but close still frees it. */
                p.partial_table[p.partial_count++] = handle;
            } else {
                /* No room to remember one more: take its records back off the
                 * list (they are the newest there) and free it now. */
                p.free_head = free_before;
                mem_free_bank(handle);
            }
            return -1;
        }
        set_link(d, record, p.free_head);
        p.free_head = record;
    }
    p.bank_table[p.bank_count++] = handle;
    return handle;
}

int node_close(pool_kind k)
{
    pool &p = pool_state[k];
    for (int i = 0; i < p.bank_count; ++i)
        mem_free_bank(p.bank_table[i]);
    for (int i = 0; i < p.partial_count; ++i)
        mem_free_bank(p.partial_table[i]);
    p.free_head = nullptr;
    p.bank_count = 0;
    p.partial_count = 0;
    return 1;
}

void *node_get(pool_kind k)
{
    const pool_desc &d = descs[k];
    pool &p = pool_state[k];
    if (!p.free_head && node_open(k) < 0) {
        say(d.empty_msg);
        return nullptr;
    }
    void *record = p.free_head;
    p.free_head = link_of(d, record);
    std::memset(record, 0, static_cast<size_t>(d.record_size));
    return record;
}

/* A record already at the head of the free list is not pushed again: its link
 * would point at itself, and the next two takes would hand it out twice. */
int node_put(pool_kind k, void *record)
{
    if (!record)
        return -1;
    pool &p = pool_state[k];
    if (record == p.free_head) {
        say(descs[k].twice_msg);
        return -1;
    }
    if (k == POOL_CPNT)
        static_cast<cpnt_node *>(record)->block_next = nullptr;
    set_link(descs[k], record, p.free_head);
    p.free_head = record;
    return 1;
}

int pool_init(pool_kind k)
{
    if (node_open(k) < 0) {
        say(descs[k].init_msg);
        return -1;
    }
    return 1;
}

void *pool_alloc(pool_kind k)
{
    void *record = node_get(k);
    if (!record) {
        say(descs[k].alloc_msg);
        return OCRK_BAD_PTR;
    }
    return record;
}

} // namespace

int pool_free_count(pool_kind kind)
{
    int n = 0;
    for (void *r = pool_state[kind].free_head; r; r = link_of(descs[kind], r))
        ++n;
    return n;
}

int pool_bank_count(pool_kind kind)
{
    return pool_state[kind].bank_count;
}

#define OCRK_POOL_OPS(T, name, K)                                               \
    int name##_node_open() { return node_open(K); }                             \
    int name##_node_close() { return node_close(K); }                           \
    T *name##_node_get() { return static_cast<T *>(node_get(K)); }              \
    int name##_node_put(T *record) { return node_put(K, record); }
OCRK_POOL_OPS(block_node, block, POOL_BLOCK)
OCRK_POOL_OPS(subblock_node, subblock, POOL_SUBBLOCK)
OCRK_POOL_OPS(line_node, line, POOL_LINE)
OCRK_POOL_OPS(char_node, char, POOL_CHAR)
OCRK_POOL_OPS(cpnt_node, cpnt, POOL_CPNT)
OCRK_POOL_OPS(word_node, word, POOL_WORD)
OCRK_POOL_OPS(record_node, record, POOL_RECORD)
OCRK_POOL_OPS(sblk_record_node, sblk_record, POOL_SBLK_RECORD)
OCRK_POOL_OPS(rtf_record_node, rtf_record, POOL_RTF_RECORD)
#undef OCRK_POOL_OPS

} // namespace ocrk::detail

using namespace ocrk::detail;

#define OCRK_POOL_EXPORTS(T, name, K)                                            \
    OCRK_API int init_##name(void) { return pool_init(K); }                     \
    OCRK_API int close_##name(void) { return node_close(K); }                   \
    OCRK_API T *name##_alloc(void) { return static_cast<T *>(pool_alloc(K)); }

extern "C" {

OCRK_POOL_EXPORTS(block_node, block, POOL_BLOCK)
OCRK_POOL_EXPORTS(subblock_node, subblock, POOL_SUBBLOCK)
OCRK_POOL_EXPORTS(line_node, line, POOL_LINE)
OCRK_POOL_EXPORTS(cpnt_node, cpnt, POOL_CPNT)
OCRK_POOL_EXPORTS(word_node, word, POOL_WORD)
OCRK_POOL_EXPORTS(record_node, record, POOL_RECORD)
OCRK_POOL_EXPORTS(sblk_record_node, sblk_record, POOL_SBLK_RECORD)
OCRK_POOL_EXPORTS(rtf_record_node, rtf_record, POOL_RTF_RECORD)

OCRK_API int init_char(void) { return pool_init(POOL_CHAR); }
OCRK_API int close_char(void) { return node_close(POOL_CHAR); }

/* A character is handed out unclassified. */
OCRK_API char_node *char_alloc(void)
{
    void *record = pool_alloc(POOL_CHAR);
    if (is_bad_ptr(record))
        return static_cast<char_node *>(record);
    char_node *c = static_cast<char_node *>(record);
    c->char_type = OCRK_CHAR_UNSET;
    return c;
}

/* The plain frees refuse nothing: a null record changes nothing and still
 * answers 1. */
OCRK_API int cpnt_free(cpnt_node *cpnt) { node_put(POOL_CPNT, cpnt); return 1; }
OCRK_API int word_free(word_node *word) { node_put(POOL_WORD, word); return 1; }
OCRK_API int record_free(record_node *record) { node_put(POOL_RECORD, record); return 1; }
OCRK_API int sblk_record_free(sblk_record_node *record) { node_put(POOL_SBLK_RECORD, record); return 1; }
OCRK_API int rtf_record_free(rtf_record_node *record) { node_put(POOL_RTF_RECORD, record); return 1; }

OCRK_API int ResetMemoryManagementSystem(void)
{
    for (int k = 0; k < POOL_KINDS; ++k) {
        node_close(static_cast<pool_kind>(k));
        pool_init(static_cast<pool_kind>(k));
    }
    return 1;
}

OCRK_API void report_unfreed_memory_buffer(void) {}

} // extern "C"
