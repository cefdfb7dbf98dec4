#include "platform/performance_counter.h"

#include <emscripten.h>

namespace {

constexpr std::int64_t kTicksPerSecond = 1000000000;

}  // namespace

bool systemCounterFrequency(std::int64_t* ticksPerSecond)
{
    *ticksPerSecond = kTicksPerSecond;
    return true;
}

bool systemCounterTicks(std::int64_t* ticks)
{
    *ticks = static_cast<std::int64_t>(emscripten_get_now() * 1e6);
    return true;
}
