#include "platform/sound_backend.h"

#include <cstdlib>
#include <cstring>

// SDL's audio. The system's own (WASAPI, shared mode), whose clock says
// when the sample it is given reaches the speaker, comes first only when
// INVITATION_SOUND_OUTPUT=wasapi asks for it, and SDL's then when it does
// not open: under Wine, the only Windows it was measured on, WASAPI's clock
// is Wine's own count of what it took from the buffer and not the sound
// server's, and there it put the pictures 30 to 300 ms after the music
// where SDL's estimate put them about 20 ms before it (README, "Sound
// against a real output"). Whenever SDL_AUDIODRIVER names one of SDL's
// drivers, SDL's alone: whoever sets it asks for SDL's output.
std::vector<std::unique_ptr<SoundBackend>> platformSoundBackends()
{
    std::vector<std::unique_ptr<SoundBackend>> backends;
    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    const char* output = std::getenv("INVITATION_SOUND_OUTPUT");
    if ((sdlDriver == nullptr || *sdlDriver == '\0') && output != nullptr && std::strcmp(output, "wasapi") == 0)
        backends.push_back(makeWasapiSoundBackend());
    backends.push_back(makeSdlSoundBackend());
    return backends;
}
