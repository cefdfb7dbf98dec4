#include "platform/sound_device.h"

#include "platform/sound_output_status.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

// About 23 ms at 44.1 kHz: short enough that the estimate of the play
// position inside one buffer stays close.
constexpr Uint16 kBufferFrames = 1024;
// How often an output that went away is asked for again.
constexpr std::int64_t kReopenNanoseconds = 1000000000;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

struct Device {
    bool open = false;
    int mixRate = 0;
    SoundMixCallback mix = nullptr;
    SDL_AudioSpec desired{};

    // The main thread's: while the output is lost, the module is mixed to
    // nowhere at the pace of the system's clock, counted from pacedSince.
    bool lost = false;
    std::int64_t pacedSince = 0;
    std::int64_t pacedFrames = 0;
    std::int64_t nextReopen = 0;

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
    d.mix(reinterpret_cast<std::int16_t*>(stream), frames, true);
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
    d.lost = false;
    d.desired = SDL_AudioSpec{};
    d.desired.freq = mixRate;
    d.desired.format = AUDIO_S16SYS;
    d.desired.channels = 2;
    d.desired.samples = kBufferFrames;
    d.desired.callback = feed;
    // Asking for no obtained format makes SDL convert to what the device
    // takes, so the mixer always writes 16-bit stereo at our rate.
    if (SDL_OpenAudio(&d.desired, nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    d.open = true;
    // The device runs from now on and plays silence until a module starts.
    SDL_PauseAudio(0);
    return true;
}

namespace {

// An output that went away (its sound server ended, its device was
// removed) plays nothing more and never says where it is again, and a show
// whose clock follows it would stand still. Until it is back the module is
// mixed to nowhere as fast as it would be heard, so that the show runs on
// by the system's clock and the music comes back where the pictures are;
// the output is asked for again every second meanwhile.
void keepOutputAlive(Device& d)
{
    const std::int64_t now = nowNanoseconds();
    if (!d.lost) {
        if (!soundOutputLost())
            return;
        SDL_CloseAudio();
        std::lock_guard<std::mutex> guard(d.lock);
        // What the output was handed last is taken as heard.
        d.lastBufferFrames = 0;
        d.lost = true;
        d.pacedSince = now;
        d.pacedFrames = 0;
        d.nextReopen = now + kReopenNanoseconds;
    }
    const std::int64_t due = (now - d.pacedSince) / kNanosecondsPerSecond * d.mixRate +
                             (now - d.pacedSince) % kNanosecondsPerSecond * d.mixRate / kNanosecondsPerSecond;
    std::int16_t scratch[2 * kBufferFrames];
    while (d.pacedFrames < due) {
        const int frames = static_cast<int>(std::min<std::int64_t>(kBufferFrames, due - d.pacedFrames));
        d.mix(scratch, frames, false);
        d.pacedFrames += frames;
        std::lock_guard<std::mutex> guard(d.lock);
        d.handedFrames += frames;
    }
    if (now < d.nextReopen)
        return;
    d.nextReopen = now + kReopenNanoseconds;
    if (SDL_OpenAudio(&d.desired, nullptr) == 0) {
        d.lost = false;
        SDL_PauseAudio(0);
    }
}

}  // namespace

void soundDeviceClose()
{
    Device& d = device();
    if (!d.open)
        return;
    // At exit SDL_Quit() has usually closed the device already, and SDL
    // must not be asked to close what it no longer has; a lost output was
    // closed when it went.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        if (!d.lost)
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
    if (d.open)
        keepOutputAlive(d);
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.lastBufferFrames == 0)
        return d.handedFrames;
    const double elapsedSeconds = static_cast<double>(nowNanoseconds() - d.lastHandoverNanoseconds) * 1e-9;
    const double played = std::clamp(elapsedSeconds * d.mixRate, 0.0, static_cast<double>(d.lastBufferFrames));
    return d.handedFrames - d.lastBufferFrames + static_cast<std::int64_t>(played);
}
