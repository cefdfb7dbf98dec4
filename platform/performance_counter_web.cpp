// The show's clock in a browser. While the music plays it runs with the
// music as the listener hears it, so that everything drawn to the show's
// time lands on the music however far ahead of the speaker the sound is
// queued, and holds with it (a hidden page, an output that ran dry); show
// time 0 is the first sample of the music heard. Otherwise (no sound, an
// output that never started, no music playing) it runs on the page's own
// clock. It never runs backwards and never jumps when it changes from one
// to the other: it goes on from where it stood.

#include "platform/performance_counter.h"

#include "platform/sound_system.h"

#include <emscripten.h>

#include <algorithm>

namespace {

constexpr std::int64_t kTicksPerSecond = 1000000000;
// The heard position is an estimate and may step back a little from one
// reading to the next; that is held, not counted twice. A step back as long
// as this is the module started again.
constexpr std::int64_t kRestartTicks = kTicksPerSecond / 2;

struct Reading {
    bool music;
    std::int64_t musicTicks;
    std::int64_t pageTicks;
};

std::int64_t counted = 0;
bool haveReading = false;
Reading last{};

Reading readSources()
{
    Reading reading{};
    reading.pageTicks = static_cast<std::int64_t>(emscripten_get_now() * 1e6);
    std::int64_t frames = 0;
    int mixRate = 0;
    reading.music = soundHeardModuleFrames(&frames, &mixRate) && mixRate > 0;
    if (reading.music)
        reading.musicTicks = frames * kTicksPerSecond / mixRate;
    return reading;
}

}  // namespace

bool systemCounterFrequency(std::int64_t* ticksPerSecond)
{
    *ticksPerSecond = kTicksPerSecond;
    return true;
}

bool systemCounterTicks(std::int64_t* ticks)
{
    Reading now = readSources();
    if (haveReading && now.music == last.music) {
        if (!now.music) {
            counted += std::max<std::int64_t>(0, now.pageTicks - last.pageTicks);
        } else if (now.musicTicks >= last.musicTicks) {
            counted += now.musicTicks - last.musicTicks;
        } else if (last.musicTicks - now.musicTicks < kRestartTicks) {
            now.musicTicks = last.musicTicks;
        }
    }
    haveReading = true;
    last = now;
    *ticks = counted;
    return true;
}
