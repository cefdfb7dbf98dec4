/*
 * Holds one music module and drives it through the sound layer. init() opens the output,
 * loadFromResource() turns embedded bytes into a module, and play() and stop() act on it. They
 * share song, whose null value means that nothing is loaded and makes play() return false.
 */
#include "media/music_player.h"

#include "platform/resources.h"

#include <cstdio>

MusicPlayer musicPlayer;

namespace {

constexpr int kMixRate = 44100;
constexpr int kSoftwareChannels = 32;
constexpr unsigned kInitFlags = 1;

// Indexed directly by error code, so the order is fixed: code 9 gives "File not found".
const char* const kErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

}  // namespace

const char* soundErrorText(int code)
{
    // Taken as unsigned, a negative code is simply out of range.
    const unsigned index = static_cast<unsigned>(code);
    // With 19 entries, 18 is the last code that has a text.
    if (index >= sizeof kErrorTexts / sizeof kErrorTexts[0])
        return "Unknown error";
    return kErrorTexts[index];
}

// A zero sampleCount keeps the destructor's loop from touching the empty slots.
MusicPlayer::MusicPlayer() : samples{}, song(nullptr), sampleCount(0), reserved(0) {}

MusicPlayer::~MusicPlayer()
{
    for (std::int32_t i = 0; i < sampleCount; ++i)
        soundFreeSample(samples[i]);
    soundFreeModule(song);
    song = nullptr;
    soundClose();
}

bool MusicPlayer::init()
{
    // Output and driver are chosen before soundInit() opens the device with them.
    soundSetOutput(SoundOutput::automatic);
    soundSetDriver(0);
    if (!soundInit(kMixRate, kSoftwareChannels, kInitFlags)) {
        // Straight to the console, not the engine's log.
        std::printf("Error!\n");
        std::printf("%s\n", soundErrorText(soundError()));
        return false;
    }
    soundSetSpectrumActive(true);
    return true;
}

bool MusicPlayer::loadFromResource(const char* name)
{
    // The old module goes before the new one is looked up, so a failed load leaves silence, not
    // the previous music.
    if (song != nullptr)
        soundFreeModule(song);
    song = nullptr;
    const ResourceBytes bytes = findResource(name);
    song = soundLoadModule(bytes.data, bytes.size);
    // The loaded module has its own copy of what it needs.
    releaseResource(bytes);
    return song != nullptr;
}

bool MusicPlayer::play()
{
    if (song == nullptr)
        return false;
    return soundPlayModule(song);
}

void MusicPlayer::stop()
{
    // The module stays loaded, so play() can start it again without another load.
    soundStopModule(song);
}
