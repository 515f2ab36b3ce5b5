/* banks.c - memory banks and special banks.
 *
 *   mem_create_bank, mem_get_bank, mem_free_bank, mem_get_special_bank,
 *   mem_bank_info, mem_bank_record_size
 *
 * No bank has handle 0, so that every handle a caller can hold is positive
 * (image callers take a handle of 0 or less as no image). Special bank n has
 * handle n + 1 and never moves;
 * ordinary banks take the lowest free slot of a growing table above them. An
 * ordinary bank is one zeroed heap allocation of size * count bytes (outside the
 * OCR_malloc count, which tracks the kernel's own blocks). */
#include <stdlib.h>
#include <string.h>
#include <stdint.h>
#include <limits.h>
#include "bookkeeping.h"

struct corral_bank {
    bank_info info;        /* first, so that a bank and its info share an address */
    unsigned char *data;   /* ordinary banks: the elements */
    int in_use;            /* ordinary banks: slot taken */
};

/* The first handle of an ordinary bank, after the special banks. */
enum { first_ordinary = CORRAL_SPECIAL_BANKS + 1 };

static struct {
    struct corral_bank special[CORRAL_SPECIAL_BANKS]; /* handles 1 .. 16, never move */
    int special_ready;
    struct corral_bank *slots;  /* ordinary banks; slot i has handle first_ordinary + i */
    int capacity;
    int live;                   /* ordinary banks not yet freed */
    long created;
} bank_state;

static void ready_special(void)
{
    if (bank_state.special_ready)
        return;
    for (int i = 0; i < CORRAL_SPECIAL_BANKS; ++i)
        bank_state.special[i].info.handle = i + 1;
    bank_state.special_ready = 1;
}

static int ensure_slots(int need)
{
    if (need <= bank_state.capacity)
        return 1;
    int cap = bank_state.capacity ? bank_state.capacity : 64;
    while (cap < need) {
        if (cap > INT_MAX / 4)
            return 0;
        cap *= 2;
    }
    struct corral_bank *s = realloc(bank_state.slots, (size_t)cap * sizeof *s);
    if (!s)
        return 0;
    memset(s + bank_state.capacity, 0, (size_t)(cap - bank_state.capacity) * sizeof *s);
    bank_state.slots = s;
    bank_state.capacity = cap;
    return 1;
}

static int is_special(int handle)
{
    return handle >= 1 && handle <= CORRAL_SPECIAL_BANKS;
}

static struct corral_bank *slot(int handle)
{
    if (is_special(handle)) {
        ready_special();
        return &bank_state.special[handle - 1];
    }
    int i = handle - first_ordinary;
    if (i < 0 || i >= bank_state.capacity || !bank_state.slots[i].in_use)
        return NULL;
    return &bank_state.slots[i];
}

int mem_create_bank(const char *name, int size, int count)
{
    if (corral_fault_hit(CORRAL_FAULT_BANK_CREATE))
        return -1;
    if (size <= 0 || count <= 0 || (long long)size * count > INT_MAX)
        return -1;
    int i = 0;
    while (i < bank_state.capacity && bank_state.slots[i].in_use)
        ++i;
    if (!ensure_slots(i + 1))
        return -1;
    unsigned char *data = calloc((size_t)count, (size_t)size);
    if (!data)
        return -1;
    int h = first_ordinary + i;
    struct corral_bank *b = &bank_state.slots[i];
    memset(&b->info, 0, sizeof b->info);
    if (name) {
        strncpy(b->info.name, name, sizeof b->info.name - 1);
    }
    b->info.handle = h;
    b->info.record_size = size;
    b->info.record_count = count;
    b->data = data;
    b->in_use = 1;
    ++bank_state.live;
    ++bank_state.created;
    return h;
}

/* Whether a special bank's info lets mem_get_bank answer its records. */
static int segments_set(const bank_info *i)
{
    return i->segment_table && i->records_per_segment > 0 && i->record_size > 0;
}

void *mem_get_bank(int handle, int index, void *hint, int flag)
{
    (void)hint;
    (void)flag;
    if (corral_fault_hit(CORRAL_FAULT_BANK_GET))
        return NULL;
    struct corral_bank *b = slot(handle);
    if (!b || index < 0 || index >= b->info.record_count)
        return NULL;
    if (is_special(handle)) {
        const bank_info *i = &b->info;
        if (!segments_set(i))
            return NULL;
        int seg = index / i->records_per_segment;
        if (seg >= i->segment_count)
            return NULL;
        return i->segment_table[seg]
             + (size_t)(index % i->records_per_segment) * (size_t)i->record_size;
    }
    return b->data + (size_t)index * (size_t)b->info.record_size;
}

int mem_bank_record_size(int handle)
{
    struct corral_bank *b = slot(handle);
    if (!b)
        return -1;
    if (is_special(handle))
        return segments_set(&b->info) ? b->info.record_size : 0;
    return b->info.record_size;
}

int mem_free_bank(int handle)
{
    struct corral_bank *b = slot(handle);
    if (!b)
        return 0;
    if (is_special(handle)) {
        OCR_free(b->info.segment_table);
        b->info.segment_table = NULL;
        b->info.record_size = b->info.record_count = 0;
        b->info.records_per_segment = b->info.segment_count = b->info.segment_bytes = 0;
        return 1;
    }
    free(b->data);
    b->data = NULL;
    b->in_use = 0;
    b->info.record_count = 0;
    --bank_state.live;
    return 1;
}

corral_bank *mem_get_special_bank(int n)
{
    if (n < 0 || n >= CORRAL_SPECIAL_BANKS)
        return NULL;
    return slot(n + 1);
}

bank_info *mem_bank_info(corral_bank *bank)
{
    return bank ? &bank->info : NULL;
}

#ifdef CORRAL_TEST_CONTROLS
int corral_live_banks(void)
{
    return bank_state.live;
}

long corral_banks_created(void)
{
    return bank_state.created;
}

const char *corral_bank_name(int handle)
{
    struct corral_bank *b = slot(handle);
    if (!b)
        return NULL;
    return b->info.name;
}
#endif
