#pragma once
// The clock the benchmark scripts read too (Python's time.monotonic), so a time taken
// here and one taken by the loopback server can be subtracted.
#include <ctime>

namespace bench {

inline double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}
