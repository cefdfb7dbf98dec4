/*
 * Serves the monotonic clock as a counter of nanoseconds, which setting the wall clock does not
 * make jump.
 */
#include "platform/performance_counter.h"

#include <ctime>

bool systemCounterFrequency(std::int64_t* ticksPerSecond)
{
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
        *ticksPerSecond = 0;
        return false;
    }
    // The monotonic clock counts nanoseconds whatever its resolution.
    *ticksPerSecond = 1000000000;
    return true;
}

bool systemCounterTicks(std::int64_t* ticks)
{
    timespec now{};
    // A failure leaves *ticks as it was, whereas a failed frequency query writes 0.
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    *ticks = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}
