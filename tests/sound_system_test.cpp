/*
 * Checks the sound code from the inside out: first the analyser and the sample history on
 * hand-made samples, then the layer that loads, plays and mixes modules. The layer tests mostly
 * use the offline output, where soundRenderFrames() pulls frames on demand, so what was played and
 * what the spectrum shows depend on frame counts and not on a clock. The last few tests open an
 * SDL device through the dummy driver to check failing starts, closing and restarting. The layer
 * is shared by the whole process, so the fixture closes it after each test. Refusals are checked
 * in pairs, the failed call first and soundError() right after it.
 */
#include "sound/sound_system.h"
#include "sound/spectrum_analyser.h"
#include "tests/support/sine_module.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double kPi = std::acos(-1.0);


// 103 periods in 1000 samples at 8363 Hz: 861.4 Hz, the centre of band 20
// at 44.1 kHz to within a tenth of a hertz.
constexpr int kToneBand = 20;
// Builds the module on the first call and hands out the same bytes from then on. A test that wants
// to alter them must work on a copy.
const std::vector<unsigned char>& toneModule()
{
    static const std::vector<unsigned char> module = makeSineModule(1000, 103);
    return module;
}

// Copies the bands, so a reading stays as it was whatever later sound calls do to the memory
// behind soundSpectrum().
std::vector<float> spectrumNow()
{
    const float* bands = soundSpectrum();
    return std::vector<float>(bands, bands + kSpectrumBands);
}

// On equal levels the lowest band wins, so a silent spectrum gives 0; a result of 0 alone does not
// prove a tone in band 0.
int loudestBand(const std::vector<float>& bands)
{
    return static_cast<int>(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

bool allZero(const std::vector<float>& bands)
{
    return std::all_of(bands.begin(), bands.end(), [](float level) { return level == 0.0f; });
}

// Renders frames through the offline output and tells whether any was loud.
bool renderAndListen(int frames)
{
    // Two samples per frame, left and right. The filler is not zero so that frames the renderer
    // leaves unwritten count as loud: a result of false proves that silence was really written.
    std::vector<std::int16_t> buffer(2 * static_cast<std::size_t>(frames), 12345);
    // An ASSERT needs a function that returns void, so a refused render is recorded here and the
    // helper goes on to its answer.
    EXPECT_TRUE(soundRenderFrames(buffer.data(), frames));
    return std::any_of(buffer.begin(), buffer.end(), [](std::int16_t v) { return v != 0; });
}

class SoundSystemTest : public ::testing::Test {
protected:
    // SDL picks its audio driver when its audio starts, so the name must be in the environment
    // before any soundInit().
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override
    {
        // Closing comes first, because a running layer refuses a change of output. The driver name
        // is set again last, for the test that replaces it with one that does not exist.
        soundClose();
        soundReleaseForcedOutput();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // The output has to be chosen before soundInit(), which fixes it until the layer closes. A
    // failed ASSERT leaves only this helper, and the calling test carries on with a layer that may
    // not run.
    static void startOffline()
    {
        ASSERT_TRUE(soundSetOutput(SoundOutput::offline));
        ASSERT_TRUE(soundInit(44100, 32, 1));
        soundSetSpectrumActive(true);
    }
};

// --- the analyser on its own ---

struct ToneCase {
    int band;
    float amplitude;
};

TEST(SpectrumAnalyserTest, SineAtBandCentreReadsItsAmplitudeInThatBandOnly)
{
    // The bands include 1 and 511, far apart in the range, and the smaller amplitudes show that
    // the reading scales with the input instead of being normalised to the peak.
    const ToneCase cases[] = {{1, 1.0f}, {kToneBand, 1.0f}, {100, 0.5f}, {300, 0.25f}, {511, 1.0f}};
    SpectrumAnalyser analyser;
    ASSERT_TRUE(analyser.valid());
    for (const ToneCase& c : cases) {
        SCOPED_TRACE("band " + std::to_string(c.band));
        float window[kSpectrumWindow];
        // The sine makes exactly c.band whole periods in the window, which puts it on the band's
        // centre; a fractional count would spread it over many bands.
        for (int n = 0; n < kSpectrumWindow; ++n)
            window[n] = c.amplitude * static_cast<float>(std::sin(2.0 * kPi * c.band * n / kSpectrumWindow));
        const float* bands = analyser.analyse(window);
        EXPECT_NEAR(bands[c.band], c.amplitude, 0.01f);
        for (int k = 0; k < kSpectrumBands; ++k) {
            // The direct neighbours may take a share of the tone, so for band 20 the limit holds
            // for bands up to 18 and from 22 on.
            if (std::abs(k - c.band) > 1) {
                EXPECT_LT(bands[k], 0.001f) << "leak into band " << k;
            }
        }
    }
}

TEST(SpectrumAnalyserTest, SilenceGivesZeros)
{
    SpectrumAnalyser analyser;
    const float window[kSpectrumWindow] = {};
    const float* bands = analyser.analyse(window);
    EXPECT_TRUE(allZero(std::vector<float>(bands, bands + kSpectrumBands)));
}

TEST(SampleHistoryTest, AveragesTheSidesAndWindowsEndAtTheGivenPosition)
{
    SampleHistory history;
    // Frame i: left = 2 * i, right = 0, so the mono sample is i / 32768.
    std::vector<std::int16_t> frames;
    // The largest left value is 2 * 2999 = 5998, well within 16 bits. Frame 1500 holds 3000 and 0,
    // whose mean 1500 reads as 1500 / 32768, about 0.046.
    for (int i = 0; i < 3000; ++i)
        frames.insert(frames.end(), {static_cast<std::int16_t>(2 * i), 0});
    history.append(frames.data(), 3000);
    ASSERT_EQ(history.written(), 3000);

    struct Case {
        std::int64_t end;
        std::int64_t firstExpected;  // the sample expected in window[0]
    };
    // An end beyond the 3000 written frames is pulled back to 3000, so 9999 gives the same window
    // as 3000. An end of 100 reaches back before the first frame.
    const Case cases[] = {{3000, 3000 - kSpectrumWindow}, {2000, 2000 - kSpectrumWindow},
                          {9999, 3000 - kSpectrumWindow}, {100, 100 - kSpectrumWindow}};
    for (const Case& c : cases) {
        SCOPED_TRACE("end " + std::to_string(c.end));
        float window[kSpectrumWindow];
        history.copyWindowEndingAt(c.end, window);
        for (int i = 0; i < kSpectrumWindow; ++i) {
            const std::int64_t position = c.firstExpected + i;
            // Positions before the first frame ever written must read as silence.
            const float expected = position < 0 ? 0.0f : static_cast<float>(position) / 32768.0f;
            ASSERT_FLOAT_EQ(window[i], expected) << "at " << i;
        }
    }
}

TEST(SampleHistoryTest, OverwrittenSamplesReadAsSilence)
{
    SampleHistory history;
    // The first append fills the ring exactly, and the 100 frames after it overwrite the oldest
    // 100, leaving positions 100 and up.
    const std::vector<std::int16_t> loud(2 * SampleHistory::kCapacity, 1000);
    history.append(loud.data(), SampleHistory::kCapacity);
    history.append(loud.data(), 100);
    float window[kSpectrumWindow];
    // Ends so early that its window reaches back past what the ring still holds.
    history.copyWindowEndingAt(history.written() - SampleHistory::kCapacity + 10, window);
    // The window ends at position 110, since written() is the capacity plus 100. Of its samples
    // only positions 100 to 109 survive, so all but the last ten are zero.
    for (int i = 0; i < kSpectrumWindow - 10; ++i)
        ASSERT_EQ(window[i], 0.0f) << "at " << i;
    for (int i = kSpectrumWindow - 10; i < kSpectrumWindow; ++i)
        ASSERT_NE(window[i], 0.0f) << "at " << i;
}

// --- the layer ---

TEST_F(SoundSystemTest, BeforeStartingNothingLoadsOrPlaysAndTheSpectrumIsSilent)
{
    EXPECT_TRUE(allZero(spectrumNow()));

    const auto& module = toneModule();
    EXPECT_EQ(soundLoadModule(module.data(), module.size()), nullptr);
    EXPECT_EQ(soundError(), kSoundNotStarted);
    EXPECT_EQ(soundLoadedModuleCount(), 0);

    EXPECT_FALSE(soundSetDriver(1));
    EXPECT_EQ(soundError(), kSoundInvalidParameter);
    std::int16_t frames[8] = {};
    EXPECT_FALSE(soundRenderFrames(frames, 4));
    EXPECT_EQ(soundError(), kSoundNotStarted);

    // Nothing to play, stop, free or close: all harmless.
    soundStopModule(nullptr);
    soundFreeModule(nullptr);
    soundFreeSample(nullptr);
    soundClose();
    soundClose();
    // The error is still the one the refused render reported: none of the harmless calls replaced
    // it with another.
    EXPECT_EQ(soundError(), kSoundNotStarted);
}

TEST_F(SoundSystemTest, BadStartsAreRefusedWithTheirReason)
{
    struct Case {
        int mixRate;
        int channels;
    };
    // Each case has one bad value beside a good one, so the refusal can only come from that value.
    for (const Case& c : {Case{0, 32}, Case{-44100, 32}, Case{1000000, 32}, Case{44100, -1}}) {
        SCOPED_TRACE(std::to_string(c.mixRate) + " Hz, " + std::to_string(c.channels) + " channels");
        // This succeeds only on a stopped layer, so from the second round on it also shows that
        // the failed start before it left nothing running.
        ASSERT_TRUE(soundSetOutput(SoundOutput::offline));
        EXPECT_FALSE(soundInit(c.mixRate, c.channels, 0));
        EXPECT_EQ(soundError(), kSoundInvalidParameter);
        EXPECT_EQ(soundLoadModule(toneModule().data(), toneModule().size()), nullptr);
        EXPECT_EQ(soundError(), kSoundNotStarted);
    }

    startOffline();
    EXPECT_FALSE(soundInit(44100, 32, 1));
    EXPECT_EQ(soundError(), kSoundAlreadyStarted);
    EXPECT_FALSE(soundSetOutput(SoundOutput::automatic));
    EXPECT_EQ(soundError(), kSoundAlreadyStarted);
    EXPECT_FALSE(soundSetDriver(0));
    EXPECT_EQ(soundError(), kSoundAlreadyStarted);
    EXPECT_FALSE(soundRenderFrames(nullptr, 16));
    EXPECT_EQ(soundError(), kSoundInvalidParameter);
    // The failures above did not stop the running layer.
    std::int16_t frames[128];
    // 64 stereo frames fill the 128 samples exactly.
    EXPECT_TRUE(soundRenderFrames(frames, 64));
}

TEST_F(SoundSystemTest, DataThatIsNoModuleLoadsNothing)
{
    startOffline();
    const auto& good = toneModule();
    const std::string text = "This is a text file, not music at all.\n";
    // The seed is fixed, so every run tries the same bytes. The unsigned product wraps by
    // definition, and the top byte is taken because the low bits of such a generator repeat after
    // few steps.
    const std::vector<unsigned char> noise = [] {
        std::vector<unsigned char> bytes(4096);
        std::uint32_t seed = 12345;
        for (unsigned char& byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<unsigned char>(seed >> 24);
        }
        return bytes;
    }();

    struct Case {
        const char* what;
        const void* data;
        std::size_t size;
        int error;
    };
    // A null pointer counts as a wrong argument, while a valid pointer with size 0 counts as data
    // in no known format.
    const Case cases[] = {
        {"no data", nullptr, 0, kSoundInvalidParameter},
        {"empty", good.data(), 0, kSoundUnknownFormat},
        {"text", text.data(), text.size(), kSoundUnknownFormat},
        {"noise", noise.data(), noise.size(), kSoundUnknownFormat},
        {"header cut short", good.data(), 50, kSoundUnknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(soundLoadModule(c.data, c.size), nullptr);
        EXPECT_EQ(soundError(), c.error);
    }
    EXPECT_EQ(soundLoadedModuleCount(), 0);
}

TEST_F(SoundSystemTest, ModulesAreCountedUntilFreedAndNeedNotOutliveTheirBytes)
{
    startOffline();
    // A copy, since the bytes are wiped below and toneModule() is shared with the other tests.
    std::vector<unsigned char> bytes = toneModule();
    SoundModule* first = soundLoadModule(bytes.data(), bytes.size());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(soundError(), kSoundOk);
    SoundModule* second = soundLoadModule(bytes.data(), bytes.size());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(soundLoadedModuleCount(), 2);

    // The decoder took what it needs: the bytes can go.
    std::fill(bytes.begin(), bytes.end(), 0);
    ASSERT_TRUE(soundPlayModule(first));
    EXPECT_TRUE(renderAndListen(4096));

    soundFreeModule(first);
    EXPECT_EQ(soundLoadedModuleCount(), 1);
    // Freeing the module that plays silences the output.
    EXPECT_FALSE(renderAndListen(4096));
    soundFreeModule(second);
    EXPECT_EQ(soundLoadedModuleCount(), 0);
}

TEST_F(SoundSystemTest, StoppingSilencesOnlyTheModuleThatPlays)
{
    startOffline();
    SoundModule* playing = soundLoadModule(toneModule().data(), toneModule().size());
    SoundModule* idle = soundLoadModule(toneModule().data(), toneModule().size());
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(idle, nullptr);

    EXPECT_FALSE(renderAndListen(2048));  // loaded is not playing
    ASSERT_TRUE(soundPlayModule(playing));
    EXPECT_TRUE(renderAndListen(2048));

    // Neither call names the module that plays, so the tone must go on.
    soundStopModule(nullptr);
    soundStopModule(idle);
    EXPECT_TRUE(renderAndListen(2048));

    soundStopModule(playing);
    EXPECT_FALSE(renderAndListen(2048));

    EXPECT_FALSE(soundPlayModule(nullptr));
    EXPECT_EQ(soundError(), kSoundInvalidParameter);
    soundFreeModule(playing);
    soundFreeModule(idle);
}

TEST_F(SoundSystemTest, PlayingStartsTheModuleFromItsBeginningAgain)
{
    startOffline();
    SoundModule* module = soundLoadModule(toneModule().data(), toneModule().size());
    ASSERT_NE(module, nullptr);
    const int frames = 8192;
    // The skipped frames carry the module to frame 18192 before it is played again. The two
    // recordings must then match sample for sample, so nothing of the earlier playing may linger
    // in the mix.
    std::vector<std::int16_t> first(2 * frames), again(2 * frames), skipped(2 * 10000);

    ASSERT_TRUE(soundPlayModule(module));
    ASSERT_TRUE(soundRenderFrames(first.data(), frames));
    ASSERT_TRUE(soundRenderFrames(skipped.data(), 10000));
    ASSERT_TRUE(soundPlayModule(module));
    ASSERT_TRUE(soundRenderFrames(again.data(), frames));
    EXPECT_EQ(first, again);
    soundFreeModule(module);
}

TEST_F(SoundSystemTest, SpectrumFollowsTheLatestOfflineFrames)
{
    startOffline();
    // Running, but nothing played yet.
    EXPECT_TRUE(allZero(spectrumNow()));
    EXPECT_FALSE(renderAndListen(2048));
    EXPECT_TRUE(allZero(spectrumNow()));

    SoundModule* module = soundLoadModule(toneModule().data(), toneModule().size());
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(soundPlayModule(module));
    // Half a second at 44.1 kHz, far more than one window, so the spectrum sees nothing of the
    // silence before the tone.
    EXPECT_TRUE(renderAndListen(22050));
    std::vector<float> bands = spectrumNow();
    EXPECT_EQ(loudestBand(bands), kToneBand);
    // A sample at 32000 of 32767, played at full volume, reads its own
    // amplitude.
    EXPECT_NEAR(bands[kToneBand], 32000.0f / 32768.0f, 0.03f);
    for (int k = 0; k < kSpectrumBands; ++k) {
        // The limits are wider than in the analyser's own test, as the tone has been resampled
        // from 8363 Hz on its way here.
        if (std::abs(k - kToneBand) > 2) {
            EXPECT_LT(bands[k], 0.02f * bands[kToneBand]) << "band " << k;
        }
    }

    // Half a window of silence leaves half the tone in view; a whole
    // window of it leaves none.
    soundStopModule(module);
    renderAndListen(kSpectrumWindow / 2);
    bands = spectrumNow();
    EXPECT_EQ(loudestBand(bands), kToneBand);
    renderAndListen(kSpectrumWindow / 2);
    EXPECT_TRUE(allZero(spectrumNow()));

    // Switched off, the analysis reads silence whatever plays.
    ASSERT_TRUE(soundPlayModule(module));
    // Fills the window with the tone again; without it the zeros below would prove nothing about
    // the switch.
    renderAndListen(4096);
    soundSetSpectrumActive(false);
    EXPECT_TRUE(allZero(spectrumNow()));
    soundFreeModule(module);
}

TEST_F(SoundSystemTest, TheModuleIsHeardFromItsFirstFrameOn)
{
    startOffline();
    // Starts at -1 so that the 0 expected below must have been written by the call.
    std::int64_t frames = -1;
    int mixRate = 0;
    EXPECT_FALSE(soundHeardModuleFrames(&frames, &mixRate));  // nothing plays

    SoundModule* module = soundLoadModule(toneModule().data(), toneModule().size());
    ASSERT_NE(module, nullptr);
    // What the output played before the module is not the module's.
    renderAndListen(1500);
    ASSERT_TRUE(soundPlayModule(module));
    ASSERT_TRUE(soundHeardModuleFrames(&frames, &mixRate));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(mixRate, 44100);
    renderAndListen(3000);
    ASSERT_TRUE(soundHeardModuleFrames(&frames, &mixRate));
    EXPECT_EQ(frames, 3000);

    // Played again, it is heard from its beginning again; stopped, it is
    // not heard at all.
    ASSERT_TRUE(soundPlayModule(module));
    renderAndListen(100);
    ASSERT_TRUE(soundHeardModuleFrames(&frames, &mixRate));
    // The count restarts with each play: 100, not 3100.
    EXPECT_EQ(frames, 100);
    soundStopModule(module);
    EXPECT_FALSE(soundHeardModuleFrames(&frames, &mixRate));
    soundFreeModule(module);
}

TEST_F(SoundSystemTest, AnOutputThatCannotOpenLeavesTheLayerStopped)
{
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    EXPECT_FALSE(soundInit(44100, 32, 1));
    EXPECT_EQ(soundError(), kSoundOutputFailed);
    // The failed start must not leave SDL's audio subsystem initialised behind it.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(soundLoadModule(toneModule().data(), toneModule().size()), nullptr);
    EXPECT_EQ(soundError(), kSoundNotStarted);
    EXPECT_TRUE(allZero(spectrumNow()));
    soundClose();

    // The failure is not remembered: with a driver that exists it starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(soundInit(44100, 32, 1));
}

TEST_F(SoundSystemTest, ClosingReturnsToTheDeviceOutputAndReleasesSdlAudio)
{
    startOffline();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // offline needs no device
    soundClose();

    // No output is chosen here, so opening a device shows that the offline choice ended with
    // soundClose().
    ASSERT_TRUE(soundInit(44100, 32, 1));
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    std::int16_t frames[64] = {};
    EXPECT_FALSE(soundRenderFrames(frames, 32));  // the device pulls, not us
    EXPECT_EQ(soundError(), kSoundInvalidParameter);
    soundClose();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SoundSystemTest, ClosingAfterSdlQuitIsHarmless)
{
    ASSERT_TRUE(soundInit(44100, 32, 1));
    SoundModule* module = soundLoadModule(toneModule().data(), toneModule().size());
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(soundPlayModule(module));
    // Takes SDL's audio away while the layer still runs and a module plays, so the calls after it
    // must cope with a device that is already gone.
    SDL_Quit();
    soundFreeModule(module);
    soundClose();
    soundClose();

    // And the layer can start again afterwards.
    ASSERT_TRUE(soundInit(44100, 32, 1));
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
