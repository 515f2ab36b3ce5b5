/* pools.h - the pools' own operations, shared by the records code and its tests.
 * Not part of the exported interface. */
#ifndef OCRK_RECORDS_POOLS_H
#define OCRK_RECORDS_POOLS_H

#include "ocrkernel/records.h"

namespace ocrk::detail {

/* The nine pools, in the order ResetMemoryManagementSystem visits them. */
enum pool_kind {
    POOL_BLOCK, POOL_SUBBLOCK, POOL_LINE, POOL_CHAR, POOL_CPNT,
    POOL_WORD, POOL_RECORD, POOL_SBLK_RECORD, POOL_RTF_RECORD,
    POOL_KINDS
};

/* Each pool's four operations: open one more bank (its handle, or -1), free
 * every bank (1), pop a cleared record (NULL when none), push a record back
 * (1, or -1 for NULL and for the record already at the head of the free list,
 * released twice in a row). They print only the open, fetch, empty and
 * freed-twice messages. */
#define OCRK_POOL_OPS(T, name)           \
    int name##_node_open();              \
    int name##_node_close();             \
    T *name##_node_get();                \
    int name##_node_put(T *record);
OCRK_POOL_OPS(block_node, block)
OCRK_POOL_OPS(subblock_node, subblock)
OCRK_POOL_OPS(line_node, line)
OCRK_POOL_OPS(char_node, char)
OCRK_POOL_OPS(cpnt_node, cpnt)
OCRK_POOL_OPS(word_node, word)
OCRK_POOL_OPS(record_node, record)
OCRK_POOL_OPS(sblk_record_node, sblk_record)
OCRK_POOL_OPS(rtf_record_node, rtf_record)
#undef OCRK_POOL_OPS

/* Inspection for tests and sweeps: records on the free list, banks opened. */
int pool_free_count(pool_kind kind);
int pool_bank_count(pool_kind kind);

} // namespace ocrk::detail

#endif
