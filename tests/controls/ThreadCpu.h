#pragma once
// The CPU time of the calling thread, for the checks that bound what one step costs: it counts only the
// work done, not the time the machine gives to others.

#include <ctime>

inline double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Runs the work and gives the thread CPU time it took, in milliseconds.
template <typename Work> double cpuMillisecondsOf(Work &&work)
{
    const double start = threadCpuMilliseconds();
    work();
    return threadCpuMilliseconds() - start;
}
