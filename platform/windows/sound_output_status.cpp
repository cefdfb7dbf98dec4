#include "platform/sound_output_status.h"

#include <windows.h>

namespace {

// SDL 2's SDL_AudioStatus: SDL_AUDIO_STOPPED is 0.
using AudioStatus = int(__cdecl*)();

AudioStatus sdl2AudioStatus()
{
    // The library the compatibility layer loaded already, beside the
    // program.
    static const HMODULE library = GetModuleHandleA("SDL2.dll");
    static const AudioStatus status =
        library != nullptr ? reinterpret_cast<AudioStatus>(
                                 reinterpret_cast<void*>(GetProcAddress(library, "SDL_GetAudioStatus")))
                           : nullptr;
    return status;
}

}  // namespace

bool soundOutputLost()
{
    const AudioStatus status = sdl2AudioStatus();
    return status != nullptr && status() == 0;
}
