#pragma once

#include <cstddef>
#include <cstdint>

// The program's sound: tracker modules decoded from memory, mixed to 16-bit
// stereo and played on the sound device, with a spectrum of what is heard.
// Every call is made from the main thread; the mixing runs on the output's
// own thread.

// Error codes, as soundError() reports them after a call that failed.
enum SoundError : int {
    kSoundOk = 0,
    kSoundAlreadyStarted = 1,
    kSoundNotStarted = 2,
    kSoundOutputFailed = 3,
    kSoundUnknownFormat = 10,
    kSoundOutOfMemory = 12,
    kSoundInvalidParameter = 14,
};

enum class SoundOutput {
    // The system's sound device.
    automatic,
    // No device: the program pulls the mixed frames itself with
    // soundRenderFrames(), for capturing the show or testing it.
    offline,
};

struct SoundModule;

// No call of this layer makes samples; freeing one (or null) is accepted so
// that a table of them can be released without asking where they came from.
struct SoundSample;
void soundFreeSample(SoundSample* sample);

// Which output and which of its drivers the next soundInit() opens. Only
// driver 0 exists. Both fail (kSoundAlreadyStarted) while the layer runs.
bool soundSetOutput(SoundOutput output);
bool soundSetDriver(int driver);

// Pins the output that every later soundInit() opens, whatever
// soundSetOutput() chose and across soundClose(), until released: a program
// that captures the show runs the music player, which asks for the device,
// but pulls the frames itself. Fails (kSoundAlreadyStarted) while the layer
// runs, like soundSetOutput().
bool soundForceOutput(SoundOutput output);
void soundReleaseForcedOutput();

// Starts the output at mixRate frames a second. softwareChannels and flags
// are checked but change nothing: each module is mixed with all the voices
// it asks for. False on failure, with the reason in soundError().
bool soundInit(int mixRate, int softwareChannels, unsigned flags);

// Stops the output and returns the layer to how it was before soundInit():
// the output soundSetOutput() chose back to automatic (a forced one stays),
// spectrum off, no module playing. Modules stay loaded and are still the
// caller's to free. Harmless when the layer never started, when starting
// failed, and after SDL_Quit() has closed the device already.
void soundClose();

// How the last call that returns a result went: kSoundOk, or why it failed.
// Closing, stopping and freeing leave it as it was.
int soundError();

// Decodes a module from memory; the data may be discarded on return. Modules
// loop for ever. Null on failure: not started, no data, not a module, or
// out of memory.
SoundModule* soundLoadModule(const void* data, std::size_t size);
void soundFreeModule(SoundModule* module);
// How many modules are loaded and not yet freed.
int soundLoadedModuleCount();

// Plays the module from its beginning, in place of whatever played before.
bool soundPlayModule(SoundModule* module);
// Silences the module if it is the one playing; null is ignored.
void soundStopModule(SoundModule* module);

// Offline output only: mixes the next frames (left, right, left, ...) as the
// device would and counts them as heard. False, with the buffer untouched,
// for any other output or bad arguments.
bool soundRenderFrames(std::int16_t* interleavedStereo, int frames);

// Where the playing module is as the listener hears it: how many of its
// frames, at mixRate a second, have been heard since soundPlayModule()
// (with the offline output, every frame rendered counts as heard). It stays
// 0 until its first frame is heard and holds while the output plays nothing
// new. False when no module plays, or when the output has not started and
// will not.
bool soundHeardModuleFrames(std::int64_t* frames, int* mixRate);

// Switches the analysis of what is heard on or off; it starts off, and
// soundClose() switches it off again.
void soundSetSpectrumActive(bool active);

// 512 linear magnitudes of the last 1024 samples heard (left and right
// averaged), lowest band first, band k centred on k * mixRate / 1024 Hz; a
// module's full-scale sine sample played at full volume reads 1.0 in its
// band. All zeros while the output is not
// running or the analysis is off. Valid until the next call.
const float* soundSpectrum();
