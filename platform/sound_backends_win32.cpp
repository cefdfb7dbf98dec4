#include "platform/sound_backend.h"

#include <cstdlib>

// The system's own audio (WASAPI, shared mode): its clock says when the
// sample it is given reaches the speaker. SDL's audio otherwise, and
// whenever SDL_AUDIODRIVER names one of SDL's drivers: whoever sets it asks
// for SDL's output.
std::vector<std::unique_ptr<SoundBackend>> platformSoundBackends()
{
    std::vector<std::unique_ptr<SoundBackend>> backends;
    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    if (sdlDriver == nullptr || *sdlDriver == '\0')
        backends.push_back(makeWasapiSoundBackend());
    backends.push_back(makeSdlSoundBackend());
    return backends;
}
