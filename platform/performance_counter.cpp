#include "platform/performance_counter.h"

namespace {

// Null members fall through to the system's counter.
CounterSource replacement{nullptr, nullptr};

}  // namespace

bool queryPerformanceFrequency(std::int64_t* ticksPerSecond)
{
    return replacement.frequency != nullptr ? replacement.frequency(ticksPerSecond)
                                            : systemCounterFrequency(ticksPerSecond);
}

bool queryPerformanceCounter(std::int64_t* ticks)
{
    return replacement.counter != nullptr ? replacement.counter(ticks) : systemCounterTicks(ticks);
}

void setCounterSource(const CounterSource& source)
{
    replacement = source;
}
