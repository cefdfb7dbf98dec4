/*
 * Reads the Windows performance counter; a difference in ticks divided by the frequency gives
 * seconds.
 */
#include "platform/performance_counter.h"

#include <windows.h>

bool systemCounterFrequency(std::int64_t* ticksPerSecond)
{
    LARGE_INTEGER frequency{};
    // Zero means the machine has no high-resolution counter.
    if (QueryPerformanceFrequency(&frequency) == 0) {
        *ticksPerSecond = 0;
        return false;
    }
    *ticksPerSecond = frequency.QuadPart;
    return true;
}

bool systemCounterTicks(std::int64_t* ticks)
{
    LARGE_INTEGER now{};
    // On failure *ticks keeps its old value, whereas the frequency call writes zero.
    if (QueryPerformanceCounter(&now) == 0)
        return false;
    *ticks = now.QuadPart;
    return true;
}
