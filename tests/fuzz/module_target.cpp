// Outside bytes on the music path: the resource table, the player's load
// through the sound layer, and a short stretch of playback rendered offline
// together with the spectrum the bars would read.

#include "media/music_player.h"
#include "platform/resources.h"
#include "sound/sound_system.h"
#include "sound/spectrum_analyser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMixRate = 44100;
constexpr int kRenderBlocks = 4;
constexpr int kBlockFrames = 1024;

[[noreturn]] void moduleFailure(const char* what)
{
    std::fprintf(stderr, "module path: %s\n", what);
    std::abort();
}

bool startOffline()
{
    soundSetOutput(SoundOutput::offline);
    return soundInit(kMixRate, 32, 1);
}

}  // namespace

int fuzzModule(const std::uint8_t* data, std::size_t size)
{
    static const bool started = startOffline();
    if (!started)
        moduleFailure("the offline output did not start");

    // Loading replaces the module of the previous input, so at most one is
    // ever held, and a failed load must not leave one behind.
    overrideResource("OXMMUSIC", data, size);
    const bool loaded = musicPlayer.loadFromResource("OXMMUSIC");
    clearResourceOverrides();
    if (soundLoadedModuleCount() != (loaded ? 1 : 0))
        moduleFailure(loaded ? "more than one module is held" : "a failed load left a module behind");
    if (!loaded)
        return 0;

    if (!musicPlayer.play())
        moduleFailure("a loaded module does not play");
    // About a tenth of a second: enough to run the first rows' effects and
    // fill the spectrum's window.
    std::int16_t block[2 * kBlockFrames];
    for (int i = 0; i < kRenderBlocks; ++i) {
        if (!soundRenderFrames(block, kBlockFrames))
            moduleFailure("rendering failed");
    }
    soundSetSpectrumActive(true);
    const float* spectrum = soundSpectrum();
    for (int band = 0; band < kSpectrumBands; ++band) {
        if (!std::isfinite(spectrum[band]) || spectrum[band] < 0.0f)
            moduleFailure("the spectrum holds a negative or non-finite level");
    }
    musicPlayer.stop();
    return 0;
}

#ifndef INVITATION_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzModule(data, size);
}
#endif
