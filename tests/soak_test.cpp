// The show left running with SPACE held down, flat out, from its first frame
// through the intro and then page after page: every frame must draw without
// an OpenGL error, the reader must keep its rhythm and its state within
// bounds, and the process must not grow.
//
// Three minutes of show time by default; INVITATION_SOAK_MINUTES asks for
// more (scripts/soak.sh runs the long form).

#include "engine/application.h"
#include "media/music_player.h"
#include "sound/sound_system.h"
#include "show/show.h"
#include "show/spectrum_bars.h"
#include "tests/support/gl_test.h"
#include "tests/support/show_fixture.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr int kHundredthsPerFrame = 4;
constexpr int kHundredthsPerMinute = 6000;
constexpr int kDefaultMinutes = 3;
// Allocators and the driver settle in during the first minutes, and every
// glyph is made the first time a page shows it; after that the show has
// nothing left to allocate for good.
constexpr int kWarmUpMinutes = 5;
// Long enough into the page reader for every page to have been shown twice.
constexpr int kShortWarmUp = kReaderStart + 3000;
constexpr long kAllowedGrowthBytes = 1 << 20;

int soakMinutes()
{
    const char* value = std::getenv("INVITATION_SOAK_MINUTES");
    const int minutes = value != nullptr ? std::atoi(value) : 0;
    return minutes > 0 ? minutes : kDefaultMinutes;
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What the program holds of the heap, with the renderer's work for the
// frames drawn so far finished. Unlike the resident size it leaves out what
// the allocator keeps for later reuse, which follows the machine's timing:
// on a loaded machine the resident size once grew by two megabytes, in one
// step, without a byte leaked.
long heapBytesInUse()
{
    glFinish();
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>(heap.uordblks + heap.hblkhd);
}

// The heap in use stands level through the soak, but for short rises of a
// few blocks that other threads (the renderer's, the sound's) hold for a
// moment; a leak lifts the level itself. So the level is the median of a
// stretch of samples.
long medianOf(std::vector<long> samples)
{
    if (samples.empty())
        return 0;
    auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

class SoakTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Music on a device that plays it nowhere: the mixer, the spectrum
        // and their thread run for the whole soak as on a real machine.
        loadShow("dummy");
    }

    void TearDown() override
    {
        onShutdown();
        soundClose();
        theApplication->keyTable[32] = 0;
    }
};

}  // namespace

TEST_F(SoakTest, ShowRunsFlatOutWithPagesTurningAndDoesNotGrow)
{
    const int minutes = soakMinutes();
    const int end = minutes * kHundredthsPerMinute;
    const int warmUp = std::min(kWarmUpMinutes * kHundredthsPerMinute, std::max(kShortWarmUp, end / 3));

    theApplication->keyTable[32] = 1;
    long residentAfterWarmUp = 0;
    long residentPeak = 0;
    std::vector<long> heapSamples;
    int turns = 0;
    int lastTurn = -1;
    int turnPeriod = 0;
    int previousPage = pageIndex;

    for (int now = 0; now <= end; now += kHundredthsPerFrame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        theApplication->showTime = now;
        onUpdate();
        onDraw();
        SDL_GL_SwapBuffers();

        const GLenum error = glGetError();
        ASSERT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "at show time " << now;
        ASSERT_TRUE(pageIndex >= 0 && pageIndex <= 3) << "page " << pageIndex << " at " << now;
        // The reader listens only while a page enters, and a page that is
        // not leaving has no leaving time.
        ASSERT_FALSE(spaceArmed && leaveRequested) << "at " << now;
        if (!leaveRequested) {
            ASSERT_EQ(leaveStart, 0) << "at " << now;
        }
        for (float level : spectrumLevels)
            ASSERT_TRUE(std::isfinite(level)) << "at " << now;

        if (now < kReaderStart) {
            ASSERT_EQ(pageIndex, 0);
            ASSERT_FALSE(spaceArmed) << "SPACE was listened to in the intro at " << now;
        } else if (pageIndex != previousPage) {
            // Pages come in order, one at a time, at a steady rhythm.
            ASSERT_EQ(pageIndex, (previousPage + 1) % 4) << "at " << now;
            ASSERT_EQ(pageStart, now);
            if (lastTurn >= 0) {
                if (turnPeriod == 0)
                    turnPeriod = now - lastTurn;
                ASSERT_EQ(now - lastTurn, turnPeriod) << "turn at " << now;
            }
            lastTurn = now;
            previousPage = pageIndex;
            ++turns;
        }

        if (now >= warmUp && residentAfterWarmUp == 0)
            residentAfterWarmUp = residentBytes();
        if (now % kHundredthsPerMinute == 0 && now > 0)
            std::printf("soak: minute %d, resident %.1f MB, heap in use %.2f MB\n", now / kHundredthsPerMinute,
                        residentBytes() / 1048576.0, heapBytesInUse() / 1048576.0);
        if (now >= warmUp) {
            residentPeak = std::max(residentPeak, residentBytes());
            // Once a second of show time: rare enough that finishing the
            // renderer's work does not slow the soak down.
            if ((now - warmUp) % 100 == 0)
                heapSamples.push_back(heapBytesInUse());
        }
    }
    const long residentAtEnd = residentBytes();
    // The level over the first third of the time after warm-up against
    // the level over the last third.
    const std::size_t third = heapSamples.size() / 3;
    const long heapEarly = medianOf({heapSamples.begin(), heapSamples.begin() + third});
    const long heapLate = medianOf({heapSamples.end() - third, heapSamples.end()});

    std::printf("soak: %d minutes of show time, %d page turns every %d hundredths\n", minutes, turns,
                turnPeriod);
    std::printf("soak: resident %.1f MB after warm-up, %.1f MB at the end, %.1f MB at most\n",
                residentAfterWarmUp / 1048576.0, residentAtEnd / 1048576.0, residentPeak / 1048576.0);
    std::printf("soak: heap in use %.3f MB over the first third after warm-up, %.3f MB over the last (medians)\n",
                heapEarly / 1048576.0, heapLate / 1048576.0);
    // Each turn takes the leaving scroll (at least 256 hundredths) and two
    // frames more; anything less often means the paging stalled.
    EXPECT_GE(turns, (end - kReaderStart) / (256 + 4 * kHundredthsPerFrame));
#ifdef SOAK_UNDER_ASAN
    // The sanitizer holds freed memory back in quarantine on purpose, so the
    // resident size says nothing here; its leak check covers this build.
    (void)kAllowedGrowthBytes;
#else
    ASSERT_GE(third, 3u) << "too few samples after warm-up";
    EXPECT_LE(heapLate - heapEarly, kAllowedGrowthBytes);
#endif
}
