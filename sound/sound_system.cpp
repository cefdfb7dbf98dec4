#include "sound/sound_system.h"

#include "platform/music_clock.h"
#include "platform/sound_device.h"
#include "sound/spectrum_analyser.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <new>

struct SoundModule {
    SoundModule() = default;
    SoundModule(const SoundModule&) = delete;
    SoundModule& operator=(const SoundModule&) = delete;
    ~SoundModule()
    {
        if (decoder != nullptr)
            openmpt_module_destroy(decoder);
    }

    openmpt_module* decoder = nullptr;
};

namespace {

constexpr int kMinMixRate = 8000;
constexpr int kMaxMixRate = 192000;
constexpr int kMaxSoftwareChannels = 1024;

const float kSilentSpectrum[kSpectrumBands] = {};

// The decoder mixes a module's full-scale sample at full volume to 48/256 of
// the output's full scale, leaving headroom for many channels at once. The
// spectrum is read against the module's own full scale, so that a sample
// sine at full volume reads 1.0 in its band whatever that headroom is.
constexpr float kModuleFullScale = 48.0f / 256.0f;

struct SoundState {
    // The main thread's alone.
    SoundOutput requested = SoundOutput::automatic;
    bool outputForced = false;
    SoundOutput forcedOutput = SoundOutput::automatic;
    SoundOutput output = SoundOutput::automatic;  // what soundInit() opened
    bool started = false;
    bool deviceOpen = false;
    bool spectrumActive = false;
    int error = kSoundOk;
    int loadedModules = 0;
    SpectrumAnalyser analyser;
    std::array<float, kSpectrumWindow> window{};

    // Shared with the output thread. A module is only ever rendered or
    // repositioned with the lock held.
    std::mutex lock;
    int mixRate = 0;
    SoundModule* playing = nullptr;
    SampleHistory history;
    // The mixed frame at which the playing module started.
    std::int64_t moduleStart = 0;
};

// Never destroyed: the player that closes the layer at exit is a static of
// another file, and the order in which files' statics are destroyed is not
// ours to choose. The output thread may also still be running then.
SoundState& state()
{
    static SoundState* const instance = new SoundState;
    return *instance;
}

bool fail(int code)
{
    state().error = code;
    return false;
}

bool succeed()
{
    state().error = kSoundOk;
    return true;
}

void mixLocked(SoundState& s, std::int16_t* interleavedStereo, int frames, bool audible = true)
{
    std::size_t rendered = 0;
    if (s.playing != nullptr) {
        rendered = openmpt_module_read_interleaved_stereo(s.playing->decoder, s.mixRate,
                                                          static_cast<std::size_t>(frames),
                                                          interleavedStereo);
    }
    // Frames nobody hears still move the module on; what is heard of them
    // is silence.
    if (!audible)
        rendered = 0;
    std::fill(interleavedStereo + 2 * rendered, interleavedStereo + 2 * static_cast<std::size_t>(frames),
              std::int16_t{0});
    s.history.append(interleavedStereo, frames);
}

void mixForDevice(std::int16_t* interleavedStereo, int frames, bool audible)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    mixLocked(s, interleavedStereo, frames, audible);
}

// The mixed frames the listener has heard by now; negative when the output
// cannot tell. Everything the offline output mixed counts as heard. Called
// without the lock, which the device's own thread takes to mix.
std::int64_t heardFrames(SoundState& s)
{
    if (!s.deviceOpen) {
        std::lock_guard<std::mutex> guard(s.lock);
        return s.history.written();
    }
    return soundDeviceHeardFrames();
}

}  // namespace

void soundFreeSample(SoundSample*) {}

bool soundSetOutput(SoundOutput output)
{
    SoundState& s = state();
    if (s.started)
        return fail(kSoundAlreadyStarted);
    if (output != SoundOutput::automatic && output != SoundOutput::offline)
        return fail(kSoundInvalidParameter);
    s.requested = output;
    return succeed();
}

bool soundForceOutput(SoundOutput output)
{
    SoundState& s = state();
    if (s.started)
        return fail(kSoundAlreadyStarted);
    if (output != SoundOutput::automatic && output != SoundOutput::offline)
        return fail(kSoundInvalidParameter);
    s.outputForced = true;
    s.forcedOutput = output;
    return succeed();
}

void soundReleaseForcedOutput()
{
    state().outputForced = false;
}

bool soundSetDriver(int driver)
{
    if (state().started)
        return fail(kSoundAlreadyStarted);
    if (driver != 0)
        return fail(kSoundInvalidParameter);
    return succeed();
}

bool soundInit(int mixRate, int softwareChannels, unsigned)
{
    SoundState& s = state();
    if (s.started)
        return fail(kSoundAlreadyStarted);
    if (mixRate < kMinMixRate || mixRate > kMaxMixRate || softwareChannels < 0 ||
        softwareChannels > kMaxSoftwareChannels)
        return fail(kSoundInvalidParameter);
    if (!s.analyser.valid())
        return fail(kSoundOutOfMemory);
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.mixRate = mixRate;
        s.playing = nullptr;
        s.history.clear();
        s.moduleStart = 0;
    }
    s.output = s.outputForced ? s.forcedOutput : s.requested;
    if (s.output == SoundOutput::automatic) {
        if (!soundDeviceOpen(mixRate, mixForDevice))
            return fail(kSoundOutputFailed);
        s.deviceOpen = true;
    }
    // The show's clock follows the music from here on.
    setHeardMusic(soundHeardModuleFrames);
    s.started = true;
    return succeed();
}

void soundClose()
{
    SoundState& s = state();
    if (s.deviceOpen) {
        soundDeviceClose();
        s.deviceOpen = false;
    }
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.playing = nullptr;
        s.history.clear();
        s.moduleStart = 0;
    }
    s.started = false;
    s.requested = SoundOutput::automatic;
    s.spectrumActive = false;
}

int soundError()
{
    return state().error;
}

SoundModule* soundLoadModule(const void* data, std::size_t size)
{
    SoundState& s = state();
    if (!s.started) {
        fail(kSoundNotStarted);
        return nullptr;
    }
    if (data == nullptr) {
        fail(kSoundInvalidParameter);
        return nullptr;
    }
    std::unique_ptr<SoundModule> module(new (std::nothrow) SoundModule);
    if (module == nullptr) {
        fail(kSoundOutOfMemory);
        return nullptr;
    }
    int error = OPENMPT_ERROR_OK;
    module->decoder = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                         openmpt_error_func_ignore, nullptr, &error,
                                                         nullptr, nullptr);
    if (module->decoder == nullptr) {
        fail(error == OPENMPT_ERROR_OUT_OF_MEMORY ? kSoundOutOfMemory : kSoundUnknownFormat);
        return nullptr;
    }
    // The show plays its one module for as long as it runs.
    openmpt_module_set_repeat_count(module->decoder, -1);
    // Without dither the same module renders the same frames every time,
    // which is what a captured show needs.
    openmpt_module_ctl_set_integer(module->decoder, "dither", 0);
    ++s.loadedModules;
    succeed();
    return module.release();
}

void soundFreeModule(SoundModule* module)
{
    if (module == nullptr)
        return;
    soundStopModule(module);
    // Out of the output's reach now, so it can go without holding the lock.
    std::unique_ptr<SoundModule> owned(module);
    --state().loadedModules;
}

int soundLoadedModuleCount()
{
    return state().loadedModules;
}

bool soundPlayModule(SoundModule* module)
{
    SoundState& s = state();
    if (!s.started)
        return fail(kSoundNotStarted);
    if (module == nullptr)
        return fail(kSoundInvalidParameter);
    {
        std::lock_guard<std::mutex> guard(s.lock);
        openmpt_module_set_position_order_row(module->decoder, 0, 0);
        s.playing = module;
        // What is mixed from now on is this module, heard once the output
        // has played what it holds already.
        s.moduleStart = s.history.written();
    }
    return succeed();
}

void soundStopModule(SoundModule* module)
{
    if (module == nullptr)
        return;
    SoundState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.playing == module)
        s.playing = nullptr;
}

bool soundRenderFrames(std::int16_t* interleavedStereo, int frames)
{
    SoundState& s = state();
    if (!s.started)
        return fail(kSoundNotStarted);
    if (s.output != SoundOutput::offline || interleavedStereo == nullptr || frames < 0)
        return fail(kSoundInvalidParameter);
    {
        std::lock_guard<std::mutex> guard(s.lock);
        mixLocked(s, interleavedStereo, frames);
    }
    return succeed();
}

void soundSetSpectrumActive(bool active)
{
    state().spectrumActive = active;
}

const float* soundSpectrum()
{
    SoundState& s = state();
    if (!s.started || !s.spectrumActive)
        return kSilentSpectrum;
    const std::int64_t heard = heardFrames(s);
    if (heard < 0)
        return kSilentSpectrum;
    {
        // Only the copy happens under the lock, so the output thread never
        // waits for the transform.
        std::lock_guard<std::mutex> guard(s.lock);
        s.history.copyWindowEndingAt(heard, s.window.data());
    }
    for (float& sample : s.window)
        sample *= 1.0f / kModuleFullScale;
    return s.analyser.analyse(s.window.data());
}

bool soundHeardModuleFrames(std::int64_t* frames, int* mixRate)
{
    SoundState& s = state();
    if (!s.started)
        return false;
    const std::int64_t heard = heardFrames(s);
    if (heard < 0)
        return false;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.playing == nullptr)
        return false;
    *frames = std::max<std::int64_t>(0, heard - s.moduleStart);
    *mixRate = s.mixRate;
    return true;
}
