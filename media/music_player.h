#pragma once

#include "sound/sound_system.h"

#include <cstdint>

// The show's music: one embedded module, played from the end of the show's
// start-up until the program exits, with the spectrum analysis running for
// the bars.
class MusicPlayer {
public:
    static constexpr int kMaxSamples = 100;

    // Touches no sound call, so the player can be a static object.
    MusicPlayer();
    // Frees the module and closes the sound layer, in that order; harmless
    // when nothing was started or loaded, and after SDL_Quit().
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Starts the sound output. On failure prints "Error!" and the reason to
    // standard output and returns false; the show then runs silent.
    bool init();
    // Replaces the module by the one embedded under name. False, with no
    // module held, when the name is missing or its bytes are not a module.
    bool loadFromResource(const char* name);
    // Starts the module from its beginning; false without one.
    bool play();
    void stop();

    SoundSample* samples[kMaxSamples];
    SoundModule* song;
    std::int32_t sampleCount;  // entries of samples in use
    std::int32_t reserved;
};

// The program's one player.
extern MusicPlayer musicPlayer;

// The text for a sound error code; "Unknown error" for codes it does not know.
const char* soundErrorText(int code);
