/* bookkeeping.h - the fault counts and heap bookkeeping shared between corral's
 * own sources; not part of its interface.
 *
 * The test controls of corral_testing.h (fault injection, live counts, console
 * capture) are compiled in only with CORRAL_TEST_CONTROLS defined, the build of
 * the test programs; without it no call ever fails by injection and none of the
 * control functions exists. */
#ifndef CORRAL_BOOKKEEPING_H
#define CORRAL_BOOKKEEPING_H

#include "corral_testing.h"

#ifdef CORRAL_TEST_CONTROLS
/* Counts one call of the kind and answers 1 when it is to fail. */
int corral_fault_hit(int kind);
#else
/* Without the test controls no call is made to fail. */
static inline int corral_fault_hit(int kind)
{
    (void)kind;
    return 0;
}
#endif

/* Heap bookkeeping shared by the heap and matrix functions. */
extern long corral_heap_live;

#endif
