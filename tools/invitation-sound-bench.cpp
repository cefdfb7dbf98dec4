// Measures where the sound layer takes the listener to be against what a
// real output plays: the show's module played on the system's sound device
// while a recorder takes what that device plays (a PulseAudio sink's
// monitor, say) and the layer's heard position is read every 2 ms. The
// recording is the module's own frames, the same bits where the output
// neither resamples nor changes the volume, so it says which frame of the
// module was played when; the difference is the lead of the layer's
// position (and of the spectrum's window, which ends there), in ms.
// scripts/bench-sound.sh sets up such an output and runs it.
//
//   invitation-sound-bench --record "COMMAND" [--seconds N]
//
// COMMAND writes what the output plays to its standard output as raw
// 16-bit little-endian stereo at 44.1 kHz, from when it starts until it is
// stopped. Figures only: it fails when it cannot measure, never on the
// figures.

#include "platform/resources.h"
#include "sound/sound_system.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMixRate = 44100;
// Frames compared to find a recorded stretch in the module: 6 ms.
constexpr std::int64_t kBlockFrames = 256;

double secondsSince(Clock::time_point origin, Clock::time_point when)
{
    return std::chrono::duration<double>(when - origin).count();
}

// The module as the offline output renders it, which is what a device is
// given: the reference the recording is matched against.
bool renderModule(int frames, std::vector<std::int16_t>* out)
{
    soundForceOutput(SoundOutput::offline);
    const bool started = soundInit(kMixRate, 32, 1);
    soundReleaseForcedOutput();
    if (!started)
        return false;
    const ResourceBytes bytes = findResource("OXMMUSIC");
    SoundModule* module = soundLoadModule(bytes.data, bytes.size);
    releaseResource(bytes);
    bool rendered = module != nullptr && soundPlayModule(module);
    out->assign(2 * static_cast<std::size_t>(frames), 0);
    rendered = rendered && soundRenderFrames(out->data(), frames);
    soundFreeModule(module);
    soundClose();
    return rendered;
}

// Runs the recorder and keeps every byte with the time each read returned.
class Recorder {
public:
    bool start(const std::string& command)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return false;
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            // The shell becomes the recorder, so that stopping the one stops
            // the other.
            const std::string line = "exec " + command;
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        fd_ = pipeEnds[0];
        reader_ = std::thread([this] { read(); });
        return true;
    }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            close(fd_);
    }

    struct Arrival {
        Clock::time_point at;
        std::int64_t framesSoFar;
    };

    std::vector<std::int16_t> samples;
    std::vector<Arrival> arrivals;

private:
    void read()
    {
        std::vector<char> buffer(4096);
        std::vector<char> pending;
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            const Clock::time_point at = Clock::now();
            if (got <= 0)
                return;
            pending.insert(pending.end(), buffer.begin(), buffer.begin() + got);
            const std::size_t whole = pending.size() / 4 * 4;
            for (std::size_t i = 0; i < whole; i += 2) {
                const auto low = static_cast<unsigned char>(pending[i]);
                const auto high = static_cast<unsigned char>(pending[i + 1]);
                samples.push_back(static_cast<std::int16_t>(low | (high << 8)));
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
            arrivals.push_back({at, static_cast<std::int64_t>(samples.size() / 2)});
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
};

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

int usage()
{
    std::fprintf(stderr, "usage: invitation-sound-bench --record \"COMMAND\" [--seconds N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command;
    int seconds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
            command = argv[++i];
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
            if (seconds <= 0)
                return usage();
        } else {
            return usage();
        }
    }
    if (command.empty())
        return usage();

    std::vector<std::int16_t> reference;
    if (!renderModule((seconds + 5) * kMixRate, &reference)) {
        std::fprintf(stderr, "invitation-sound-bench: the module could not be rendered\n");
        return 1;
    }

    Recorder recorder;
    if (!recorder.start(command)) {
        std::fprintf(stderr, "invitation-sound-bench: the recorder could not be started\n");
        return 1;
    }
    // The recorder running before the first sound.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    if (SDL_Init(0) != 0 || !soundInit(kMixRate, 32, 1)) {
        recorder.stop();
        std::fprintf(stderr, "invitation-sound-bench: no sound output (%s)\n", SDL_GetError());
        return 1;
    }
    char driver[64] = "?";
    SDL_AudioDriverName(driver, sizeof driver);
    const ResourceBytes bytes = findResource("OXMMUSIC");
    SoundModule* module = soundLoadModule(bytes.data, bytes.size);
    releaseResource(bytes);
    if (module == nullptr || !soundPlayModule(module)) {
        recorder.stop();
        std::fprintf(stderr, "invitation-sound-bench: the module does not play\n");
        return 1;
    }
    struct Reading {
        Clock::time_point at;
        std::int64_t frames;
    };
    std::vector<Reading> readings;
    const Clock::time_point played = Clock::now();
    while (Clock::now() - played < std::chrono::seconds(seconds)) {
        std::int64_t frames = 0;
        int rate = 0;
        if (soundHeardModuleFrames(&frames, &rate))
            readings.push_back({Clock::now(), frames});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recorder.stop();
    soundFreeModule(module);
    soundClose();
    SDL_Quit();

    // When each recorded frame was played: the recorder gets a frame after
    // the output played it, never before, so the earliest arrival against
    // the frame count says when the output played its frames. Taken over
    // the second around each reading, since the output's clock and ours
    // drift apart by a few parts in ten thousand.
    const auto recordedFrameAt = [&](Clock::time_point at) {
        double origin = 1e300;
        for (const Recorder::Arrival& arrival : recorder.arrivals) {
            if (arrival.at < at - std::chrono::seconds(1) || arrival.at > at + std::chrono::seconds(1))
                continue;
            origin = std::min(origin, secondsSince(played, arrival.at) -
                                          static_cast<double>(arrival.framesSoFar) / kMixRate);
        }
        return origin > 1e299 ? -1.0 : (secondsSince(played, at) - origin) * kMixRate;
    };
    // Which frame of the module a recorded frame is: where the block of
    // frames from it stands in the module, bit for bit, nearest to where the
    // last one stood. An output that ran dry played silence in between and
    // moved the module on against the recording.
    const std::int64_t recordedFrames = static_cast<std::int64_t>(recorder.samples.size() / 2);
    const std::int64_t referenceFrames = static_cast<std::int64_t>(reference.size() / 2);
    const auto sameBlock = [&](std::int64_t recorded, std::int64_t original) {
        return std::equal(recorder.samples.begin() + 2 * recorded,
                          recorder.samples.begin() + 2 * (recorded + kBlockFrames),
                          reference.begin() + 2 * original);
    };
    std::int64_t offset = 0;
    bool matched = false;
    int shifts = 0;
    const auto moduleFrameOf = [&](std::int64_t recorded) -> std::int64_t {
        if (recorded < 0 || recorded + kBlockFrames > recordedFrames)
            return -1;
        const auto begin = recorder.samples.begin() + 2 * recorded;
        if (std::all_of(begin, begin + 2 * kBlockFrames, [](std::int16_t sample) { return sample == 0; }))
            return -1;
        const std::int64_t reach = matched ? kMixRate : recordedFrames;
        for (std::int64_t step = 0; step <= reach; ++step) {
            for (const std::int64_t candidate : {offset + step, offset - step}) {
                const std::int64_t original = recorded - candidate;
                if (original < 0 || original + kBlockFrames > referenceFrames || !sameBlock(recorded, original))
                    continue;
                if (matched && candidate != offset)
                    ++shifts;
                offset = candidate;
                matched = true;
                return original;
            }
        }
        return -1;
    };

    std::vector<double> leads;
    double firstHeardMs = -1.0;
    for (std::size_t i = 0; i < readings.size(); i += 10) {
        const Reading& reading = readings[i];
        const double recorded = recordedFrameAt(reading.at);
        if (recorded < 0 || reading.frames <= 0)
            continue;
        const std::int64_t whole = static_cast<std::int64_t>(recorded);
        const std::int64_t original = moduleFrameOf(whole);
        if (original < 0)
            continue;
        const double truth = static_cast<double>(original) + (recorded - static_cast<double>(whole));
        if (firstHeardMs < 0)
            firstHeardMs = secondsSince(played, reading.at) * 1000.0 - 1000.0 * truth / kMixRate;
        leads.push_back(1000.0 * (static_cast<double>(reading.frames) - truth) / kMixRate);
    }
    if (leads.empty()) {
        std::fprintf(stderr, "invitation-sound-bench: the module was not heard\n");
        return 1;
    }
    std::printf("driver %s; %zu readings placed in the recording; the output ran dry %d times\n", driver,
                leads.size(), shifts);
    std::printf("the module's first frame was played %.1f ms after soundPlayModule\n", firstHeardMs);
    std::printf("heard position's lead over the output, ms: median %.1f, 10%% %.1f, 90%% %.1f, min %.1f, "
                "max %.1f\n",
                percentile(leads, 0.5), percentile(leads, 0.1), percentile(leads, 0.9), percentile(leads, 0.0),
                percentile(leads, 1.0));
    return 0;
}
