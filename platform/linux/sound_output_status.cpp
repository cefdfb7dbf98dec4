#include "platform/sound_output_status.h"

#include <dlfcn.h>

namespace {

// SDL 2's SDL_AudioStatus: SDL_AUDIO_STOPPED is 0.
using AudioStatus = int (*)();

AudioStatus sdl2AudioStatus()
{
    // The library the compatibility layer loaded already; none is loaded
    // here.
    static void* const library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    static const AudioStatus status =
        library != nullptr ? reinterpret_cast<AudioStatus>(dlsym(library, "SDL_GetAudioStatus")) : nullptr;
    return status;
}

}  // namespace

bool soundOutputLost()
{
    const AudioStatus status = sdl2AudioStatus();
    return status != nullptr && status() == 0;
}
