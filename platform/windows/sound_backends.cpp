#include "platform/sound_backend.h"

std::vector<std::unique_ptr<SoundBackend>> platformSoundBackends()
{
    std::vector<std::unique_ptr<SoundBackend>> backends;
    backends.push_back(makeSdlSoundBackend());
    return backends;
}
