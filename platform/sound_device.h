#pragma once

#include <cstdint>

// The system's sound output under the sound layer: it asks the layer for
// mixed 16-bit stereo frames when it wants them and says which of them the
// listener hears now. One file a platform: SDL's audio on the desktop
// (platform/desktop/sound_device.cpp), the page's Web Audio in the browser
// (platform/web/sound_device.cpp).

// Fills frames interleaved frames (left, right, ...). The desktop's output
// calls it on a thread of its own; the browser's on the main thread,
// between the program's frames. Frames that will not be heard (the output
// went away, and the music keeps its pace) come with audible false.
using SoundMixCallback = void (*)(std::int16_t* interleavedStereo, int frames, bool audible);

// Starts the output at mixRate frames a second; from now on it plays what
// mix gives it. False when there is no output to be had.
bool soundDeviceOpen(int mixRate, SoundMixCallback mix);

// Stops the output; mix is not called again. Harmless when it is not open,
// and after SDL_Quit() has closed SDL's audio already.
void soundDeviceClose();

// How many of the frames mix has given since soundDeviceOpen() the
// listener has heard by now: the position of the sample at the speaker,
// counted in mixed frames. It never passes what was mixed, and it holds
// while the output plays nothing new (paused, or run dry). An output that
// went away counts on with the system's clock until it is back, for the
// frames mixed meanwhile that nobody hears. Negative when the
// output cannot tell, because it has not started and will not: then nothing
// is heard and the program keeps its own time.
std::int64_t soundDeviceHeardFrames();
