#include "platform/sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

// About 23 ms at 44.1 kHz: short enough that the estimate of the play
// position inside one buffer stays close.
constexpr Uint16 kBufferFrames = 1024;

struct Device {
    bool open = false;
    int mixRate = 0;
    SoundMixCallback mix = nullptr;

    // Written by SDL's audio thread after each buffer, read by the main
    // thread. Its own lock, not the layer's: the mix takes that one.
    std::mutex lock;
    std::int64_t handedFrames = 0;
    std::int64_t lastHandoverNanoseconds = 0;
    int lastBufferFrames = 0;
};

// Never destroyed: the layer closes the device from a static destructor of
// another file, and SDL's audio thread may still be running at exit.
Device& device()
{
    static Device* const instance = new Device;
    return *instance;
}

std::int64_t nowNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void SDLCALL feed(void*, Uint8* stream, int length)
{
    Device& d = device();
    const int frames = length / static_cast<int>(2 * sizeof(std::int16_t));
    d.mix(reinterpret_cast<std::int16_t*>(stream), frames);
    std::lock_guard<std::mutex> guard(d.lock);
    d.handedFrames += frames;
    d.lastHandoverNanoseconds = nowNanoseconds();
    d.lastBufferFrames = frames;
}

}  // namespace

bool soundDeviceOpen(int mixRate, SoundMixCallback mix)
{
    Device& d = device();
    if (d.open || mix == nullptr)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        d.handedFrames = 0;
        d.lastBufferFrames = 0;
    }
    d.mixRate = mixRate;
    d.mix = mix;
    SDL_AudioSpec desired{};
    desired.freq = mixRate;
    desired.format = AUDIO_S16SYS;
    desired.channels = 2;
    desired.samples = kBufferFrames;
    desired.callback = feed;
    // Asking for no obtained format makes SDL convert to what the device
    // takes, so the mixer always writes 16-bit stereo at our rate.
    if (SDL_OpenAudio(&desired, nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    d.open = true;
    // The device runs from now on and plays silence until a module starts.
    SDL_PauseAudio(0);
    return true;
}

void soundDeviceClose()
{
    Device& d = device();
    if (!d.open)
        return;
    // At exit SDL_Quit() has usually closed the device already, and SDL
    // must not be asked to close what it no longer has.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    d.open = false;
}

// SDL says nothing of how long the system takes to play a buffer it has
// been given, so the device is taken to start on a buffer as soon as it
// takes it: the part of the last buffer heard by now follows from the time
// since the handover.
std::int64_t soundDeviceHeardFrames()
{
    Device& d = device();
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.lastBufferFrames == 0)
        return d.handedFrames;
    const double elapsedSeconds = static_cast<double>(nowNanoseconds() - d.lastHandoverNanoseconds) * 1e-9;
    const double played = std::clamp(elapsedSeconds * d.mixRate, 0.0, static_cast<double>(d.lastBufferFrames));
    return d.handedFrames - d.lastBufferFrames + static_cast<std::int64_t>(played);
}
