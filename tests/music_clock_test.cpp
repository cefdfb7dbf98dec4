/*
 * Feeds hand-made readings to a MusicClock and checks the total it has counted after each one. The
 * clock adds up the progress of one source at a time, the music's position when a reading has one
 * and the system's counter otherwise, and its total must not jump or run back when the source
 * changes, stalls or restarts. The last test covers the step before that, where readMusicClock
 * turns the frames reported by the installed callback into ticks.
 */
#include "platform/music_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 1000000000;

MusicClock::Reading onSystem(std::int64_t ticks)
{
    return {ticks, false, 0};
}

MusicClock::Reading withMusic(std::int64_t systemTicks, std::int64_t musicTicks)
{
    return {systemTicks, true, musicTicks};
}

// The expected value is the clock's total after the reading, not what that reading added.
struct Step {
    MusicClock::Reading reading;
    std::int64_t counted;
    const char* what;
};

void follow(const std::vector<Step>& steps)
{
    // One clock takes all the steps in order, so each expectation rests on the readings before it.
    MusicClock clock(kSecond);
    for (const Step& step : steps)
        EXPECT_EQ(clock.count(step.reading), step.counted) << step.what;
}

}  // namespace

TEST(MusicClock, RunsOnTheSystemsCounterWithoutMusic)
{
    // The step back to 5 s adds nothing but becomes the new base, so 7 s adds two seconds to the
    // one already counted and gives 3.
    follow({
        {onSystem(5 * kSecond), 0, "counts from its first reading"},
        {onSystem(6 * kSecond), kSecond, "a second later"},
        {onSystem(6 * kSecond), kSecond, "no time passed"},
        {onSystem(5 * kSecond), kSecond, "a counter that stepped back is not followed back"},
        {onSystem(7 * kSecond), 3 * kSecond, "on from there"},
    });
}

TEST(MusicClock, FollowsTheMusicAsHeard)
{
    // The system's counter runs on throughout and must not leak into the total. After the 10 ms
    // step back the clock still measures from 2 s, so hearing that stretch again adds nothing.
    follow({
        {withMusic(100 * kSecond, 0), 0, "the music starts: nothing heard yet"},
        {withMusic(101 * kSecond, 0), 0, "an output that takes a second to wake holds the first frame"},
        {withMusic(101 * kSecond + kSecond / 50, kSecond / 50), kSecond / 50, "its first samples are heard"},
        {withMusic(105 * kSecond, kSecond / 50), kSecond / 50, "a stall or a gap: nothing new heard, the clock holds"},
        {withMusic(106 * kSecond, 2 * kSecond), 2 * kSecond, "the music goes on, and the clock with it"},
        {withMusic(106 * kSecond, 2 * kSecond - kSecond / 100), 2 * kSecond, "a small step back is held"},
        {withMusic(107 * kSecond, 2 * kSecond), 2 * kSecond, "not counted twice"},
        {withMusic(108 * kSecond, 3 * kSecond), 3 * kSecond, "on with the music"},
    });
}

TEST(MusicClock, ChangesSourceWithoutAJump)
{
    // The first reading from a new source sets the base and adds nothing: music already at 40 s
    // leaves the total at 1 s, and 41 s then makes it 2 s.
    follow({
        {onSystem(0), 0, "no music yet"},
        {onSystem(kSecond), kSecond, "the system's second"},
        {withMusic(kSecond + 1, 40 * kSecond), kSecond, "the music takes over from where the clock stands"},
        {withMusic(2 * kSecond, 41 * kSecond), 2 * kSecond, "and runs with it"},
        {onSystem(20 * kSecond), 2 * kSecond, "the output lost: the system's counter takes over where it stood"},
        {onSystem(21 * kSecond), 3 * kSecond, "on the system's counter"},
        {withMusic(30 * kSecond, 5 * kSecond), 3 * kSecond, "the output back: on from there"},
        {withMusic(31 * kSecond, 6 * kSecond), 4 * kSecond, "with the music again"},
    });
}

TEST(MusicClock, AModuleStartedAgainIsFollowedFromItsStart)
{
    // From 11 s back to 0.5 s is too far for a small step back, so 0.5 s becomes the new base and
    // 1.5 s adds one second.
    follow({
        {withMusic(0, 10 * kSecond), 0, "first reading"},
        {withMusic(kSecond, 11 * kSecond), kSecond, "a second of music"},
        {withMusic(kSecond, kSecond / 2), kSecond, "half a second back or more: the module started again"},
        {withMusic(2 * kSecond, kSecond + kSecond / 2), 2 * kSecond, "counted from the new start"},
    });
}

TEST(MusicClock, ReadsTheHeardMusicInTheCountersTicks)
{
    // A hundred days are 8,640,000 s, or about 3.8e11 frames. Multiplied by a billion ticks before
    // the division by the mix rate, that would pass the 9.2e18 a 64-bit integer holds, though the
    // result, about 8.6e15, fits.
    constexpr std::int64_t kHundredDays = 100LL * 24 * 3600;
    const struct {
        HeardMusic heard;
        bool music;
        std::int64_t musicTicks;
        const char* what;
    } cases[] = {
        {nullptr, false, 0, "no sound layer yet"},
        {[](std::int64_t*, int*) { return false; }, false, 0, "nothing plays"},
        {[](std::int64_t* frames, int* mixRate) {
             *frames = 66150;
             *mixRate = 44100;
             return true;
         },
         true, kSecond * 3 / 2, "a second and a half in"},
        {[](std::int64_t* frames, int* mixRate) {
             *frames = kHundredDays * 44100 + 22050;
             *mixRate = 44100;
             return true;
         },
         true, kHundredDays * kSecond + kSecond / 2, "a hundred days in, without overflow"},
        {[](std::int64_t* frames, int* mixRate) {
             *frames = 44100;
             *mixRate = 0;
             // The callback reports success, but frames cannot become ticks at a rate of 0, so the
             // reading must come back without music.
             return true;
         },
         false, 0, "no mix rate"},
    };
    for (const auto& c : cases) {
        setHeardMusic(c.heard);
        const MusicClock::Reading reading = readMusicClock(123, kSecond);
        EXPECT_EQ(reading.systemTicks, 123) << c.what;
        EXPECT_EQ(reading.music, c.music) << c.what;
        if (c.music) {
            EXPECT_EQ(reading.musicTicks, c.musicTicks) << c.what;
        }
    }
    // The callback is held outside the test, so it is taken out again before other tests read the
    // clock.
    setHeardMusic(nullptr);
}
