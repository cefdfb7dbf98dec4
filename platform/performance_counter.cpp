/*
 * Routes the show's counter to a replacement where one is set, and otherwise to a MusicClock fed
 * with the system's counter. That clock is kept between calls, so the count goes on from one
 * reading to the next.
 */
#include "platform/performance_counter.h"

#include "platform/music_clock.h"

namespace {

// Null members fall through to the show's counter.
CounterSource replacement{nullptr, nullptr};

bool showCounterTicks(std::int64_t* ticks)
{
    static std::int64_t ticksPerSecond = 0;
    static MusicClock clock(0);
    // The first usable frequency is kept for good; after a failure it stays 0 and the next call
    // asks again.
    if (ticksPerSecond <= 0) {
        if (!systemCounterFrequency(&ticksPerSecond) || ticksPerSecond <= 0) {
            ticksPerSecond = 0;
            return false;
        }
        clock = MusicClock(ticksPerSecond);
    }
    std::int64_t systemTicks = 0;
    if (!systemCounterTicks(&systemTicks))
        return false;
    *ticks = clock.count(readMusicClock(systemTicks, ticksPerSecond));
    return true;
}

}  // namespace

bool queryPerformanceFrequency(std::int64_t* ticksPerSecond)
{
    return replacement.frequency != nullptr ? replacement.frequency(ticksPerSecond)
                                            : systemCounterFrequency(ticksPerSecond);
}

bool queryPerformanceCounter(std::int64_t* ticks)
{
    return replacement.counter != nullptr ? replacement.counter(ticks) : showCounterTicks(ticks);
}

void setCounterSource(const CounterSource& source)
{
    replacement = source;
}
