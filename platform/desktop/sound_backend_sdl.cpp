#include "platform/sound_backend.h"

#include "platform/sound_output_status.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

// About 23 ms at 44.1 kHz: short enough that the estimate of the play
// position inside one buffer stays close.
constexpr Uint16 kBufferFrames = 1024;

std::int64_t nowNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// SDL's audio: SDL 1.2 has one output a process, and its callback takes no
// object, so the backend's state is the process's too.
struct SdlOutput {
    SoundMixCallback mix = nullptr;
    int mixRate = 0;

    // Written by SDL's audio thread after each buffer, read by the main
    // thread. Its own lock, not the layer's: the mix takes that one.
    std::mutex lock;
    std::int64_t handedFrames = 0;
    std::int64_t lastHandoverNanoseconds = 0;
    int lastBufferFrames = 0;
};

// Never destroyed: SDL's audio thread may still be running at exit.
SdlOutput& sdlOutput()
{
    static SdlOutput* const instance = new SdlOutput;
    return *instance;
}

void SDLCALL feed(void*, Uint8* stream, int length)
{
    SdlOutput& o = sdlOutput();
    const int frames = length / static_cast<int>(2 * sizeof(std::int16_t));
    o.mix(reinterpret_cast<std::int16_t*>(stream), frames, true);
    std::lock_guard<std::mutex> guard(o.lock);
    o.handedFrames += frames;
    o.lastHandoverNanoseconds = nowNanoseconds();
    o.lastBufferFrames = frames;
}

class SdlSoundBackend final : public SoundBackend {
public:
    // SDL's audio stays initialised from the first opening to the end:
    // asked for again after a loss, only the device is opened again, as
    // initialising SDL's audio anew would start over more of SDL than the
    // output.
    ~SdlSoundBackend() override
    {
        close();
        if (initialised_ && SDL_WasInit(SDL_INIT_AUDIO) != 0)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(int mixRate, SoundMixCallback mix) override
    {
        if (open_)
            return false;
        if (!initialised_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return false;
            initialised_ = true;
        }
        SdlOutput& o = sdlOutput();
        o.mix = mix;
        o.mixRate = mixRate;
        {
            std::lock_guard<std::mutex> guard(o.lock);
            o.handedFrames = 0;
            o.lastBufferFrames = 0;
        }
        SDL_AudioSpec desired{};
        desired.freq = mixRate;
        desired.format = AUDIO_S16SYS;
        desired.channels = 2;
        desired.samples = kBufferFrames;
        desired.callback = feed;
        // Asking for no obtained format makes SDL convert to what the device
        // takes, so the mixer always writes 16-bit stereo at our rate.
        if (SDL_OpenAudio(&desired, nullptr) != 0)
            return false;
        open_ = true;
        // The device runs from now on and plays silence until a module starts.
        SDL_PauseAudio(0);
        return true;
    }

    void close() override
    {
        if (!open_)
            return;
        open_ = false;
        // At exit SDL_Quit() has usually closed the device already, and SDL
        // must not be asked to close what it no longer has.
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
            SDL_CloseAudio();
    }

    bool lost() override { return open_ && soundOutputLost(); }

    // SDL says nothing of how long the system takes to play a buffer it has
    // been given, so the device is taken to start on a buffer as soon as it
    // takes it: the part of the last buffer heard by now follows from the
    // time since the handover.
    std::int64_t heardFrames() override
    {
        SdlOutput& o = sdlOutput();
        std::lock_guard<std::mutex> guard(o.lock);
        if (o.lastBufferFrames == 0)
            return o.handedFrames;
        const double elapsedSeconds = static_cast<double>(nowNanoseconds() - o.lastHandoverNanoseconds) * 1e-9;
        const double played = std::clamp(elapsedSeconds * o.mixRate, 0.0, static_cast<double>(o.lastBufferFrames));
        return o.handedFrames - o.lastBufferFrames + static_cast<std::int64_t>(played);
    }

private:
    bool initialised_ = false;
    bool open_ = false;
};

}  // namespace

std::unique_ptr<SoundBackend> makeSdlSoundBackend()
{
    return std::make_unique<SdlSoundBackend>();
}
