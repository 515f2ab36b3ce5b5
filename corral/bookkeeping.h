/* bookkeeping.h - the fault counts and heap bookkeeping shared between corral's
 * own sources; not part of its interface. */
#ifndef CORRAL_BOOKKEEPING_H
#define CORRAL_BOOKKEEPING_H

#include "corral_testing.h"

/* Counts one call of the kind and answers 1 when it is to fail. */
int corral_fault_hit(int kind);

/* Heap bookkeeping shared by the heap and matrix functions. */
extern long corral_heap_live;

#endif
