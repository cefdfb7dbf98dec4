#pragma once

#include "platform/sound_device.h"

#include <cstdint>
#include <memory>
#include <vector>

// One of the system's ways to play sound, under the sound device
// (platform/desktop/sound_device.cpp), which picks the first of the platform's list
// that opens and, when it goes away, keeps the music's pace until one opens
// again. Each counts from its own opening: a backend opened again after a
// loss starts from 0.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;

    // Starts playing at mixRate frames a second, asking mix for frames on
    // a thread of the backend's own from now on. False when there is no
    // such output to be had now, and then mix is never called.
    virtual bool open(int mixRate, SoundMixCallback mix) = 0;

    // Stops it; mix is not called again. Harmless when it is not open.
    virtual void close() = 0;

    // Whether the output went away since it opened (its sound server
    // ended, its device was removed): it plays nothing more.
    virtual bool lost() = 0;

    // How many of the frames mix gave since open() the listener has heard:
    // never more than were mixed, held while nothing new plays, 0 until the
    // output has started to play.
    virtual std::int64_t heardFrames() = 0;
};

// The platform's backends, the preferred first (platform/linux/sound_backends.cpp,
// platform/windows/sound_backends.cpp).
std::vector<std::unique_ptr<SoundBackend>> platformSoundBackends();

// The backends there are.
std::unique_ptr<SoundBackend> makeSdlSoundBackend();
std::unique_ptr<SoundBackend> makePulseSoundBackend();
std::unique_ptr<SoundBackend> makeWasapiSoundBackend();

// A sound server's account of its stream turned into frames heard. The
// server says how far into the stream the sample at the speaker is, in
// microseconds, and runs on when the stream ran dry: it then drops what is
// written until the writing has caught up with it, and plays on from there.
// So what is heard never passes what was written, holds while the server is
// ahead of the writing, and never steps back, as the server's interpolated
// account may between two of its updates.
class StreamPosition {
public:
    explicit StreamPosition(int mixRate) : mixRate_(mixRate) {}

    // known is false while the server has told nothing of the stream yet.
    std::int64_t heard(bool known, std::uint64_t playedMicroseconds, std::int64_t writtenFrames);

private:
    int mixRate_;
    std::int64_t heard_ = 0;
    // Written while the server was not past it, so played in full once the
    // server is.
    std::int64_t writtenAhead_ = 0;
};
