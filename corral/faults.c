/* faults.c - fault injection for tests: arm the n-th call of a kind to fail.
 * Built only with the test controls (CORRAL_TEST_CONTROLS). */
#include "bookkeeping.h"

static struct {
    long calls[CORRAL_FAULT_KINDS];  /* calls since arming or disarming */
    long nth[CORRAL_FAULT_KINDS];    /* the call that fails, 0 when disarmed */
    int sticky[CORRAL_FAULT_KINDS];  /* fail from the nth call on */
} fault_state;

void corral_fault_arm(int kind, long nth, int sticky)
{
    if (kind < 0 || kind >= CORRAL_FAULT_KINDS)
        return;
    fault_state.calls[kind] = 0;
    fault_state.nth[kind] = nth > 0 ? nth : 0;
    fault_state.sticky[kind] = sticky != 0;
}

void corral_fault_disarm_all(void)
{
    for (int k = 0; k < CORRAL_FAULT_KINDS; ++k)
        corral_fault_arm(k, 0, 0);
}

long corral_fault_calls(int kind)
{
    if (kind < 0 || kind >= CORRAL_FAULT_KINDS)
        return 0;
    return fault_state.calls[kind];
}

int corral_fault_hit(int kind)
{
    long n = ++fault_state.calls[kind];
    long nth = fault_state.nth[kind];
    if (nth == 0)
        return 0;
    return fault_state.sticky[kind] ? n >= nth : n == nth;
}
