#include "platform/music_clock.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<HeardMusic> heardMusic{nullptr};

}  // namespace

std::int64_t MusicClock::count(Reading now)
{
    if (haveReading_ && now.music == last_.music) {
        if (!now.music) {
            counted_ += std::max<std::int64_t>(0, now.systemTicks - last_.systemTicks);
        } else if (now.musicTicks >= last_.musicTicks) {
            counted_ += now.musicTicks - last_.musicTicks;
        } else if (last_.musicTicks - now.musicTicks < restartTicks_) {
            // The heard position is an estimate and may step back a little
            // from one reading to the next; that is held, not counted twice.
            now.musicTicks = last_.musicTicks;
        }
    }
    haveReading_ = true;
    last_ = now;
    return counted_;
}

MusicClock::Reading readMusicClock(std::int64_t systemTicks, std::int64_t ticksPerSecond)
{
    MusicClock::Reading reading{systemTicks, false, 0};
    std::int64_t frames = 0;
    int mixRate = 0;
    const HeardMusic heard = heardMusic.load();
    reading.music = heard != nullptr && heard(&frames, &mixRate) && mixRate > 0;
    if (reading.music) {
        // Whole seconds apart, so that a long show cannot overflow.
        reading.musicTicks = frames / mixRate * ticksPerSecond + frames % mixRate * ticksPerSecond / mixRate;
    }
    return reading;
}

void setHeardMusic(HeardMusic source)
{
    heardMusic.store(source);
}
