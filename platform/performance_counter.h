#pragma once

#include <cstdint>

// The show's high-resolution tick counter: monotonic, at a constant
// frequency, the system's own counter's. While the music plays it runs with
// the music as it is heard, and on the system's counter otherwise
// (music_clock.h); it counts from its first reading. Both calls return false
// when there is no such counter.
bool queryPerformanceFrequency(std::int64_t* ticksPerSecond);
bool queryPerformanceCounter(std::int64_t* ticks);

// Tests replace the counter to run the clock at other frequencies; null
// functions restore the system's.
struct CounterSource {
    bool (*frequency)(std::int64_t* ticksPerSecond);
    bool (*counter)(std::int64_t* ticks);
};
void setCounterSource(const CounterSource& source);

// The system's own counter, whatever a test put in its place and whatever
// the music does: the monotonic clock in nanoseconds on Linux, the
// performance counter on Windows, the page's clock in nanoseconds in the
// browser (standing still while the program waits for the viewer to start
// the show).
bool systemCounterFrequency(std::int64_t* ticksPerSecond);
bool systemCounterTicks(std::int64_t* ticks);
