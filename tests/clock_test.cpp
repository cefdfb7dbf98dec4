/*
 * Tests how the application's clock turns counter ticks into hundredths of a second. Two fake
 * readers stand in for the performance counter and hand back file-level variables, so a test moves
 * time by adding ticks to fakeNow and then calling updateClock. The fixture installs the readers
 * before each test; start must run before the first update, because it sets the frequency from
 * which ticksPerHundredth is derived.
 */
#include "engine/application.h"
#include "platform/performance_counter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::int64_t fakeFrequency = 0;
std::int64_t fakeNow = 0;

bool readFakeFrequency(std::int64_t* ticksPerSecond)
{
    *ticksPerSecond = fakeFrequency;
    // A zero frequency doubles as the "no counter" case: the read reports failure.
    return fakeFrequency != 0;
}

bool readFakeCounter(std::int64_t* ticks)
{
    *ticks = fakeNow;
    return true;
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { setCounterSource({readFakeFrequency, readFakeCounter}); }
    void TearDown() override { setCounterSource({nullptr, nullptr}); }

    // A fresh clock at a frequency, its counter starting at an odd value so
    // nothing depends on it starting at zero.
    static void start(Application& app, std::int64_t frequency)
    {
        fakeFrequency = frequency;
        fakeNow = 987654321;
        // theApplication is shared between tests, so time counted by an earlier one has to be
        // cleared.
        app.elapsedTicks = 0;
        app.showTime = 0;
        app.startClock();
    }
};

}  // namespace

TEST_F(ClockTest, TicksPerHundredthTruncates)
{
    // 1193182 / 100 is 11931.82, so this case tells truncation from rounding, which would give
    // 11932.
    const struct {
        std::int64_t frequency;
        std::int32_t expected;
    } cases[] = {{3579545, 35795}, {10000000, 100000}, {1193182, 11931}, {1000000000, 10000000}};
    for (const auto& c : cases) {
        start(*theApplication, c.frequency);
        EXPECT_EQ(theApplication->ticksPerHundredth, c.expected) << c.frequency;
        EXPECT_EQ(theApplication->lastCounter, 987654321);
        EXPECT_EQ(theApplication->showTime, 0);
    }
}

TEST_F(ClockTest, ShortFramesLoseNothing)
{
    Application& app = *theApplication;
    start(app, 10000000);
    // 0.4 hundredths per frame: the time shows only every few frames, and
    // five frames make exactly two hundredths.
    for (int frame = 1; frame <= 5; ++frame) {
        fakeNow += 40000;
        app.updateClock();
        // frameDelta counts the whole hundredths of this frame alone: it stays 0 even on frame 3,
        // where showTime steps from 0 to 1.
        EXPECT_EQ(app.frameDelta, 0.0f);
        EXPECT_EQ(app.showTime, frame * 4 / 10);
    }
    EXPECT_EQ(app.showTime, 2);
    fakeNow += 167000;  // 1.67 hundredths
    app.updateClock();
    EXPECT_EQ(app.frameDelta, 1.0f);
}

TEST_F(ClockTest, ShowTimeDoesNotDriftHoweverTheFramesAreCut)
{
    const std::int64_t frequencies[] = {3579545, 1193182, 1000000000};
    for (std::int64_t frequency : frequencies) {
        Application& app = *theApplication;
        start(app, frequency);
        const std::int32_t perHundredth = app.ticksPerHundredth;
        // Fifty seconds of hundredths as the clock counts them, in frames of
        // uneven length.
        const std::int64_t total = static_cast<std::int64_t>(perHundredth) * 5000;
        std::int64_t done = 0;
        std::int64_t step = 1;
        while (done < total) {
            // Clipping the last frame makes done land exactly on total.
            const std::int64_t frame = std::min(step, total - done);
            fakeNow += frame;
            done += frame;
            app.updateClock();
            // Expected time comes from all ticks so far, so a remainder dropped in any frame would
            // show up here.
            EXPECT_EQ(app.showTime, done / perHundredth);
            // The added 1 keeps step from reaching zero, which would stall the loop; lengths run
            // 1, 21, 161 and on, up to three hundredths.
            step = (step * 7 + 13) % (perHundredth * 3) + 1;
        }
        EXPECT_EQ(app.showTime, 5000) << frequency;
    }
}

TEST_F(ClockTest, OneSecondAtTheSlowCounter)
{
    Application& app = *theApplication;
    start(app, 3579545);
    fakeNow += 3579545;
    app.updateClock();
    // 3579545 / 35795 leaves 45 ticks over, still 100 whole hundredths.
    EXPECT_EQ(app.showTime, 100);
}

TEST_F(ClockTest, FiftySecondsOfCounterTimeIsTheStageSwitch)
{
    Application& app = *theApplication;
    start(app, 1000000000);
    // Fifty billion ticks in one frame do not fit in 32 bits.
    fakeNow += 50LL * 1000000000;
    app.updateClock();
    EXPECT_EQ(app.showTime, 5000);
}

using ClockDeathTest = ClockTest;

TEST_F(ClockDeathTest, NoCounterOrATooSlowOneTerminates)
{
    // 0 makes the frequency read fail; 99 reads successfully but truncates to 0 ticks per
    // hundredth.
    for (std::int64_t frequency : {std::int64_t{0}, std::int64_t{99}}) {
        EXPECT_EXIT(
            {
                fakeFrequency = frequency;
                theApplication->startClock();
            },
            ::testing::ExitedWithCode(255), "")
            << frequency;
    }
}
