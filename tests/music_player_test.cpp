/*
 * Runs MusicPlayer and the sound layer under it on a generated module that sounds one steady tone,
 * so that a peak in the right spectrum band proves the music really came through. A player is
 * started, given the module from an overridden resource and then played; the tests also break each
 * of these steps. Sound comes out either through SDL's dummy driver, in real time, or offline,
 * where the test pulls the frames itself. The layer's state is shared by the whole process, so the
 * fixture closes it and undoes the overrides after each test.
 */
#include "media/music_player.h"

#include "platform/resources.h"
#include "sound/sound_system.h"
#include "tests/support/sine_module.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// 103 periods in 1000 samples, struck at C-4 (8363 Hz): an 861 Hz tone, the
// centre of spectrum band 20 at 44.1 kHz.
std::vector<unsigned char> makeToneModule()
{
    return makeSineModule(1000, 103);
}

// 8363 * 103 / 1000 is about 861.4 Hz, and at about 43.07 Hz a band that is 20 bands up. A change
// to the tone's period count or length moves this number too.
constexpr int kToneBand = 20;
const char* const kResource = "OXMMUSIC";

const std::vector<unsigned char>& toneModule()
{
    // Built on first use and kept until the process ends, so the pointers given to
    // overrideResource stay valid across tests.
    static const std::vector<unsigned char> module = makeToneModule();
    return module;
}

const unsigned char kNotAModule[] = "plain text, not a module";

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads this variable when its audio starts, so it has to be set before a player's
        // init. The dummy driver needs no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        overrideResource(kResource, toneModule().data(), toneModule().size());
    }
    // Runs after the test's own players are destroyed, and also when an assertion ended the test
    // early. A forced output survives soundClose and needs its own release, and the driver is
    // named again because some tests choose one that does not exist.
    void TearDown() override
    {
        soundClose();
        soundReleaseForcedOutput();
        clearResourceOverrides();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST(SoundErrorTextTest, MapsKnownCodesAndCallsTheRestUnknown)
{
    struct Case {
        int code;
        const char* text;
    };
    // The texts are compared byte for byte, including the space that ends the one for code 12.
    // Code 19 is the first past the known range; the negative and the huge code must get the same
    // fallback.
    const Case cases[] = {
        {0, "No errors"},
        {3, "Error initializing output device."},
        {10, "Unknown file format"},
        {12, "Not enough memory "},
        {14, "An invalid parameter was passed to this function"},
        {18, "Required Mediaplayer codec is not installed"},
        {19, "Unknown error"},
        {-1, "Unknown error"},
        {1 << 30, "Unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(soundErrorText(c.code), c.text) << "code " << c.code;
}

TEST(MusicPlayerLayoutTest, StartsEmptyWithoutTouchingTheSoundLayer)
{
    // This works just while the layer is not started; afterwards soundSetDriver fails.
    ASSERT_TRUE(soundSetDriver(0));  // leaves a known result behind
    MusicPlayer player;
    EXPECT_EQ(player.song, nullptr);
    EXPECT_EQ(player.sampleCount, 0);
    EXPECT_EQ(player.reserved, 0);
    EXPECT_TRUE(std::all_of(std::begin(player.samples), std::end(player.samples),
                            [](SoundSample* sample) { return sample == nullptr; }));
    EXPECT_EQ(soundError(), kSoundOk);
    static_assert(sizeof(player.samples) == MusicPlayer::kMaxSamples * sizeof(void*), "");
}

TEST_F(MusicPlayerTest, AnOutputThatCannotStartPrintsWhyAndTheShowRunsSilent)
{
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    MusicPlayer player;
    testing::internal::CaptureStdout();
    const bool started = player.init();
    // The message may still sit in stdout's buffer, so it is pushed out before the capture is
    // read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error!\nError initializing output device.\n");
    EXPECT_FALSE(started);

    // After a failed init the other calls must still be harmless: load and play report false, stop
    // does nothing visible, and the spectrum is still 64 readable levels, all zero.
    EXPECT_FALSE(player.loadFromResource(kResource));
    EXPECT_EQ(player.song, nullptr);
    EXPECT_FALSE(player.play());
    player.stop();
    const float* spectrum = soundSpectrum();
    EXPECT_TRUE(std::all_of(spectrum, spectrum + 64, [](float level) { return level == 0.0f; }));
}

TEST_F(MusicPlayerTest, PlaysOnTheDeviceAndTheSpectrumFollows)
{
    MusicPlayer player;
    testing::internal::CaptureStdout();
    const bool started = player.init();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(started);
    ASSERT_TRUE(player.loadFromResource(kResource));
    ASSERT_TRUE(player.play());

    // The device pulls in real time; give it a generous while to be heard.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const float* spectrum = soundSpectrum();
    // The levels stay low until the device has pulled enough of the tone. The loop ends as soon as
    // the band rises, and the deadline keeps a dead output from hanging the test.
    while (spectrum[kToneBand] < 0.05f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        spectrum = soundSpectrum();
    }
    // Asserted before the peak is looked for: with all levels equal, max_element returns the
    // first, and the next check would report band 0 instead of silence.
    ASSERT_GE(spectrum[kToneBand], 0.05f);
    EXPECT_EQ(std::max_element(spectrum, spectrum + 64) - spectrum, kToneBand);

    player.stop();
    EXPECT_NE(player.song, nullptr);  // stopped, still held
    EXPECT_TRUE(player.play());
}

TEST_F(MusicPlayerTest, LoadingReplacesTheModuleAndAFailedLoadLeavesNone)
{
    MusicPlayer player;
    ASSERT_TRUE(player.init());
    ASSERT_TRUE(player.loadFromResource(kResource));
    ASSERT_TRUE(player.loadFromResource(kResource));
    EXPECT_NE(player.song, nullptr);
    EXPECT_EQ(soundLoadedModuleCount(), 1);  // the first one went

    struct Case {
        const char* what;
        const unsigned char* data;
        std::size_t size;
    };
    const Case failures[] = {
        {"missing", nullptr, 0},
        {"not a module", kNotAModule, sizeof kNotAModule},
        {"cut short", toneModule().data(), 40},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        // Each case starts with a good module held, so the failed load has to free that one as
        // well as refuse the new bytes.
        ASSERT_TRUE(player.loadFromResource(kResource));
        overrideResource(kResource, c.data, c.size);
        EXPECT_FALSE(player.loadFromResource(kResource));
        EXPECT_EQ(player.song, nullptr);
        EXPECT_EQ(soundLoadedModuleCount(), 0);
        EXPECT_FALSE(player.play());
        // Put back for the next round, which begins with a load that must succeed.
        overrideResource(kResource, toneModule().data(), toneModule().size());
    }
    EXPECT_FALSE(player.loadFromResource("NOSUCHNAME"));
}

TEST_F(MusicPlayerTest, AForcedOfflineOutputLetsTheCallerPullTheMusic)
{
    ASSERT_TRUE(soundForceOutput(SoundOutput::offline));
    for (int run = 0; run < 2; ++run) {  // the choice outlives a close
        SCOPED_TRACE("run " + std::to_string(run));
        MusicPlayer player;
        ASSERT_TRUE(player.init());
        // The offline output must not open SDL's audio at all.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        ASSERT_TRUE(player.loadFromResource(kResource));
        ASSERT_TRUE(player.play());
        // Two samples a frame, left and right. 8192 frames are about 0.19 s of music, rendered
        // during the call, so there is nothing to wait for.
        std::vector<std::int16_t> frames(2 * 8192);
        ASSERT_TRUE(soundRenderFrames(frames.data(), 8192));
        const float* spectrum = soundSpectrum();
        EXPECT_EQ(std::max_element(spectrum, spectrum + 64) - spectrum, kToneBand);
    }

    // The last run's player is gone and the layer closed by now, so the next init chooses its
    // output afresh and goes back to SDL.
    soundReleaseForcedOutput();
    MusicPlayer player;
    ASSERT_TRUE(player.init());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(MusicPlayerTest, WithoutAModulePlayAndStopAskNothingOfTheLayer)
{
    // Another module plays through the layer; a player holding none must
    // neither fail a call of the layer nor stop what plays.
    ASSERT_TRUE(soundSetOutput(SoundOutput::offline));
    ASSERT_TRUE(soundInit(44100, 32, 1));
    SoundModule* other = soundLoadModule(toneModule().data(), toneModule().size());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(soundPlayModule(other));

    MusicPlayer player;
    // Plants an error on purpose: a call to the layer from play() would be likely to replace it,
    // so finding it unchanged shows that play() returned early.
    ASSERT_FALSE(soundSetDriver(0));  // too late: leaves kSoundAlreadyStarted behind
    EXPECT_FALSE(player.play());
    EXPECT_EQ(soundError(), kSoundAlreadyStarted);  // untouched: no call was made
    player.stop();

    std::vector<std::int16_t> frames(2 * 4096);
    ASSERT_TRUE(soundRenderFrames(frames.data(), 4096));
    // Sound in the frames shows that stop() on the empty player left the other module playing.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](std::int16_t v) { return v != 0; }));
    // No player owns this module, so the test frees it itself.
    soundFreeModule(other);
}

TEST_F(MusicPlayerTest, DestructionFreesTheModuleAndClosesTheLayerEvenAfterSdlQuit)
{
    {
        MusicPlayer player;
        ASSERT_TRUE(player.init());
        ASSERT_TRUE(player.loadFromResource(kResource));
        ASSERT_TRUE(player.play());
        player.stop();
        SDL_Quit();  // the engine's exit path runs before the player goes
    }
    EXPECT_EQ(soundLoadedModuleCount(), 0);

    // Closed: the next player starts afresh.
    MusicPlayer next;
    ASSERT_TRUE(next.init());
    // The SDL_Quit above took the audio down, so this shows that init really started it again and
    // did not just report success.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(MusicPlayerTest, DestructionIsHarmlessWhenNothingStarted)
{
    {
        MusicPlayer neverStarted;
    }
    {
        setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
        MusicPlayer failed;
        // Captured and thrown away, to keep the expected error text out of the test's output.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(failed.init());
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(soundLoadedModuleCount(), 0);
}

}  // namespace
