#include "platform/sound_device.h"

#include "platform/sound_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// How many frames the module is mixed at a time while nobody hears it.
constexpr int kPacedFrames = 1024;
// How often an output that went away is asked for again.
constexpr std::int64_t kReopenNanoseconds = 1000000000;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

struct Device {
    bool open = false;
    int mixRate = 0;
    SoundMixCallback mix = nullptr;
    std::vector<std::unique_ptr<SoundBackend>> backends;
    // The one playing; null while the output is lost.
    SoundBackend* playing = nullptr;
    // The mixed frame the playing backend started on.
    std::int64_t playingFrom = 0;
    // Every frame mixed since soundDeviceOpen(), by a backend's thread or
    // by the main thread while the output is lost.
    std::atomic<std::int64_t> mixed{0};

    // While the output is lost, the listener is taken to hear on from
    // where it was at the loss at the pace of the system's clock.
    std::int64_t heardAtLoss = 0;
    std::int64_t lostSince = 0;
    std::int64_t nextReopen = 0;
};

// Never destroyed: the layer closes the device from a static destructor of
// another file, and a backend's thread may still be running at exit.
Device& device()
{
    static Device* const instance = new Device;
    return *instance;
}

std::int64_t nowNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void countedMix(std::int16_t* interleavedStereo, int frames, bool audible)
{
    Device& d = device();
    d.mix(interleavedStereo, frames, audible);
    d.mixed += frames;
}

// The first backend of the platform's list that opens, in order of
// preference, each time it is asked for.
bool openBackend(Device& d)
{
    d.playingFrom = d.mixed;
    for (const std::unique_ptr<SoundBackend>& backend : d.backends) {
        if (backend->open(d.mixRate, countedMix)) {
            d.playing = backend.get();
            return true;
        }
    }
    return false;
}

std::int64_t pacedHeardFrames(const Device& d, std::int64_t now)
{
    const std::int64_t elapsed = now - d.lostSince;
    return d.heardAtLoss + elapsed / kNanosecondsPerSecond * d.mixRate +
           elapsed % kNanosecondsPerSecond * d.mixRate / kNanosecondsPerSecond;
}

// An output that went away (its sound server ended, its device was
// removed) plays nothing more and never says where it is again, and a show
// whose clock follows it would stand still. Until one is back the module is
// mixed to nowhere as fast as it would be heard, so that the show runs on
// by the system's clock and the music comes back where the pictures are;
// the output is asked for again every second meanwhile. What the lost
// output still held unplayed is not mixed again: it went with the output.
void keepOutputAlive(Device& d)
{
    const std::int64_t now = nowNanoseconds();
    if (d.playing != nullptr) {
        if (!d.playing->lost())
            return;
        d.heardAtLoss = d.playingFrom + d.playing->heardFrames();
        d.playing->close();
        d.playing = nullptr;
        d.lostSince = now;
        d.nextReopen = now + kReopenNanoseconds;
    }
    const std::int64_t due = pacedHeardFrames(d, now);
    std::int16_t scratch[2 * kPacedFrames];
    while (d.mixed < due) {
        const int frames = static_cast<int>(std::min<std::int64_t>(kPacedFrames, due - d.mixed));
        countedMix(scratch, frames, false);
    }
    if (now < d.nextReopen)
        return;
    d.nextReopen = now + kReopenNanoseconds;
    openBackend(d);
}

}  // namespace

bool soundDeviceOpen(int mixRate, SoundMixCallback mix)
{
    Device& d = device();
    if (d.open || mix == nullptr)
        return false;
    d.mixRate = mixRate;
    d.mix = mix;
    d.mixed = 0;
    d.backends = platformSoundBackends();
    if (!openBackend(d)) {
        d.backends.clear();
        return false;
    }
    d.open = true;
    return true;
}

void soundDeviceClose()
{
    Device& d = device();
    if (!d.open)
        return;
    // A lost output was closed when it went.
    if (d.playing != nullptr)
        d.playing->close();
    d.playing = nullptr;
    d.backends.clear();
    d.open = false;
}

std::int64_t soundDeviceHeardFrames()
{
    Device& d = device();
    if (!d.open)
        return d.mixed;
    keepOutputAlive(d);
    if (d.playing == nullptr)
        return std::min<std::int64_t>(d.mixed, pacedHeardFrames(d, nowNanoseconds()));
    return std::min<std::int64_t>(d.mixed, d.playingFrom + d.playing->heardFrames());
}
