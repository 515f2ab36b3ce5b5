/* a benchmark that climbs into the tests for a header. */
#include "../tests/layout/metrics_test.cpp"
