#pragma once

#include <cstdint>

// A high-resolution tick counter: monotonic, at a constant frequency. Both
// calls return false when there is no such counter.
bool queryPerformanceFrequency(std::int64_t* ticksPerSecond);
bool queryPerformanceCounter(std::int64_t* ticks);

// Tests replace the counter to run the clock at other frequencies; null
// functions restore the system's.
struct CounterSource {
    bool (*frequency)(std::int64_t* ticksPerSecond);
    bool (*counter)(std::int64_t* ticks);
};
void setCounterSource(const CounterSource& source);

// The system's own counter, whatever a test put in its place: the monotonic
// clock in nanoseconds on Linux, the performance counter on Windows.
bool systemCounterFrequency(std::int64_t* ticksPerSecond);
bool systemCounterTicks(std::int64_t* ticks);
