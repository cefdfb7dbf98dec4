#pragma once

#include <cstdint>

// The rule the show's counter follows on every platform. While the music
// plays it runs with the music as the listener hears it, so that everything
// drawn to the show's time lands on the music however far ahead of the
// speaker the sound is queued, and holds with it (a stalled program, an
// output that has not woken yet or that ran dry); show time 0 is the first
// sample of the music heard. Otherwise (no sound, an output that never
// started or went away, no music playing) it runs on the system's own
// counter. It never runs backwards and never jumps when it changes from one
// to the other: it goes on from where it stood.
class MusicClock {
public:
    // One look at both sources, in the counter's ticks: the system's own
    // counter, and, when music plays and its output can tell, where the
    // listener is in it.
    struct Reading {
        std::int64_t systemTicks;
        bool music;
        std::int64_t musicTicks;
    };

    explicit MusicClock(std::int64_t ticksPerSecond) : restartTicks_(ticksPerSecond / 2) {}

    // The ticks counted up to this reading.
    std::int64_t count(Reading now);

private:
    // A step back in the music this long is the module started again.
    std::int64_t restartTicks_;
    std::int64_t counted_ = 0;
    bool haveReading_ = false;
    Reading last_{};
};

// Where the listener is in the module that plays, in frames at its mix
// rate; false when no music plays or its output cannot tell. The sound
// layer gives it when it starts; until then there is no music.
using HeardMusic = bool (*)(std::int64_t* frames, int* mixRate);
void setHeardMusic(HeardMusic source);

// The reading of the system's counter at ticksPerSecond together with the
// heard music.
MusicClock::Reading readMusicClock(std::int64_t systemTicks, std::int64_t ticksPerSecond);
