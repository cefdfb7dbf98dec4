#include "platform/performance_counter.h"

#include <emscripten.h>

namespace {

constexpr std::int64_t kTicksPerSecond = 1000000000;

// The page's clock, held while the program waits for the viewer to start
// the show (platform/web/viewer_start.js).
EM_JS(double, pageNowHeldUntilStart, (), { return viewerStart.now(); });

}  // namespace

bool systemCounterFrequency(std::int64_t* ticksPerSecond)
{
    *ticksPerSecond = kTicksPerSecond;
    return true;
}

bool systemCounterTicks(std::int64_t* ticks)
{
    *ticks = static_cast<std::int64_t>(pageNowHeldUntilStart() * 1e6);
    return true;
}
