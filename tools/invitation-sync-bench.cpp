// Measures the running show from outside: its screen against the music a
// real output plays. The show draws on a virtual X server whose screen is a
// memory-mapped file (Xvfb -fbdir), read every millisecond; a recorder takes
// what the sound output plays. Each picture that comes on the screen is
// found among the capture tool's frames, one for every hundredth of show
// time, and the recording in the capture tool's music by correlation, so
// that both say which moment of the show was seen and heard when.
// scripts/bench-sound.sh sets up the display and the output and runs it.
//
//   invitation-sync-bench --reference DIR --screen FILE --record "COMMAND"
//       --show "COMMAND" [--seconds N] [--moments LIST] [--at SECONDS "COMMAND"]...
//   invitation-sync-bench --reference DIR --prepare
//
// DIR holds what `invitation-capture --from 0 --to TIME --fps 100 --size WxH
// -o DIR/` writes for the screen's size (its frames' reductions are kept
// there as thumbnails.bin, all that is read of them afterwards; ffmpeg
// reads the PNG files; --prepare makes it and ends). The recorder writes
// raw 16-bit little-endian stereo at 44.1 kHz to its standard output until
// it is stopped; the show is started half a second after its first write
// and ended N seconds later. Each --at command runs that long after the
// show was started (before it, up to half a second, when negative), with
// the show's process id in SHOW_PID once there is one. LIST: the show
// times (hundredths) of the moments to report. Figures only: it fails when
// it cannot measure, never on the figures.

#include "tools/audio_alignment.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kFramesPerHundredth = kRate / 100;
// The screen and the frames are compared reduced to the sum of each square
// of this many pixels a side, every other pixel of every other row of it:
// small enough to compare thousands of frames and to read the screen every
// millisecond, fine enough to tell one hundredth of a zoom from the next.
constexpr int kBox = 8;
// The recording is placed in the music a block at a time (10 ms).
constexpr int kBlock = 441;
// A stretch this long decides where a block lies when it has to be looked
// for (0.3 s: a module repeats its patterns, and a short stretch fits in
// many places), on the sound averaged over kDecimation frames first.
constexpr int kSearch = 13230;
constexpr int kDecimation = 8;
// Quieter blocks are taken for the output's silence, not the music.
constexpr int kSilence = 32;
// A dropout shorter than this is the measure's own jitter.
constexpr double kGapSeconds = 0.005;
// How long after the last scheduled command the output is taken to have
// settled again (a suspended sink takes a moment to play once resumed).
constexpr double kSettleSeconds = 1.5;

double since(Clock::time_point origin, Clock::time_point when)
{
    return std::chrono::duration<double>(when - origin).count();
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "invitation-sync-bench: %s\n", message.c_str());
    return 1;
}

pid_t runShell(const std::string& command, int outputFd)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (outputFd >= 0)
            dup2(outputFd, STDOUT_FILENO);
        // The shell becomes the command, so that its id is the command's.
        const std::string line = "exec " + command;
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

struct Thumbnail {
    std::vector<std::uint16_t> sums;
};

std::uint64_t distance(const Thumbnail& a, const Thumbnail& b)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < a.sums.size(); ++i) {
        const std::int64_t d = static_cast<std::int64_t>(a.sums[i]) - b.sums[i];
        total += static_cast<std::uint64_t>(d * d);
    }
    return total;
}

// Reduces a picture whose pixel (x, y) has the grey level grey(x, y).
template <typename Grey>
Thumbnail reduce(int width, int height, Grey grey)
{
    const int columns = width / kBox;
    const int rows = height / kBox;
    Thumbnail thumbnail;
    thumbnail.sums.assign(static_cast<std::size_t>(columns) * rows, 0);
    for (int y = 0; y < rows * kBox; y += 2) {
        std::uint16_t* row = &thumbnail.sums[static_cast<std::size_t>(y / kBox) * columns];
        for (int x = 0; x < columns * kBox; x += 2)
            row[x / kBox] = static_cast<std::uint16_t>(row[x / kBox] + grey(x, y));
    }
    return thumbnail;
}

int greyOf(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<int>((77 * red + 150 * green + 29 * blue) >> 8);
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::uint32_t bigEndian(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

// The capture's frames, reduced; made from its PNG files the first time and
// kept after the picture's size.
bool loadFrames(const std::string& folder, std::vector<Thumbnail>& frames, int& width, int& height)
{
    const std::string cache = folder + "/thumbnails.bin";
    std::vector<unsigned char> bytes;
    if (readFile(cache, bytes) && bytes.size() > 8) {
        width = static_cast<int>(bigEndian(&bytes[0]));
        height = static_cast<int>(bigEndian(&bytes[4]));
        const std::size_t size = static_cast<std::size_t>(width / kBox) * (height / kBox);
        if (size > 0 && (bytes.size() - 8) % (2 * size) == 0) {
            frames.resize((bytes.size() - 8) / (2 * size));
            for (std::size_t i = 0; i < frames.size(); ++i) {
                frames[i].sums.resize(size);
                std::memcpy(frames[i].sums.data(), &bytes[8 + 2 * size * i], 2 * size);
            }
            return true;
        }
    }
    if (!readFile(folder + "/00000.png", bytes) || bytes.size() < 24)
        return false;
    width = static_cast<int>(bigEndian(&bytes[16]));
    height = static_cast<int>(bigEndian(&bytes[20]));
    const std::string command =
        "ffmpeg -loglevel error -i '" + folder + "/%05d.png' -f rawvideo -pix_fmt rgb24 -";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    while (std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
        frames.push_back(reduce(width, height, [&](int x, int y) {
            const unsigned char* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
            return greyOf(p[0], p[1], p[2]);
        }));
    }
    if (pclose(pipe) != 0 || frames.empty())
        return false;
    std::ofstream out(cache, std::ios::binary);
    const unsigned char header[8] = {
        static_cast<unsigned char>(width >> 24),  static_cast<unsigned char>(width >> 16),
        static_cast<unsigned char>(width >> 8),   static_cast<unsigned char>(width),
        static_cast<unsigned char>(height >> 24), static_cast<unsigned char>(height >> 16),
        static_cast<unsigned char>(height >> 8),  static_cast<unsigned char>(height)};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (const Thumbnail& frame : frames)
        out.write(reinterpret_cast<const char*>(frame.sums.data()),
                  static_cast<std::streamsize>(2 * frame.sums.size()));
    return static_cast<bool>(out);
}

bool readWav(const std::string& path, std::vector<float>& samples)
{
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes) || bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                                 static_cast<std::size_t>(bytes[at + 7]) << 24;
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            const std::size_t count = std::min(size, bytes.size() - at - 8) / 2;
            samples.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                samples[i] = static_cast<std::int16_t>(bytes[at + 8 + 2 * i] | bytes[at + 9 + 2 * i] << 8);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The X server's screen as it writes it to its file: an XWD header, the
// colour map, then the pixels.
class Screen {
public:
    bool open(const std::string& path, std::string& error)
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat status {};
        if (fd < 0 || fstat(fd, &status) != 0) {
            error = "cannot open the screen file " + path;
            return false;
        }
        size_ = static_cast<std::size_t>(status.st_size);
        void* mapped = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (mapped == MAP_FAILED || size_ < 100) {
            error = "cannot map the screen file " + path;
            return false;
        }
        bytes_ = static_cast<const unsigned char*>(mapped);
        const auto field = [&](int index) { return bigEndian(bytes_ + 4 * index); };
        width_ = static_cast<int>(field(4));
        height_ = static_cast<int>(field(5));
        const std::uint32_t bitsPerPixel = field(11);
        stride_ = field(12);
        const std::size_t offset = field(0) + 12 * static_cast<std::size_t>(field(19));
        if (field(7) != 0 || bitsPerPixel != 32 || field(14) != 0xff0000 || field(16) != 0xff ||
            offset + stride_ * height_ > size_) {
            error = "the screen is not 32-bit pixels with 8-bit red, green and blue (start Xvfb with depth 24)";
            return false;
        }
        pixels_ = bytes_ + offset;
        return true;
    }

    Thumbnail read() const
    {
        return reduce(width_, height_, [&](int x, int y) {
            const unsigned char* p = pixels_ + static_cast<std::size_t>(y) * stride_ + 4 * x;
            return greyOf(p[2], p[1], p[0]);
        });
    }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    const unsigned char* bytes_ = nullptr;
    const unsigned char* pixels_ = nullptr;
    std::size_t size_ = 0;
    std::size_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// What the recorder wrote, with when each of its writes arrived.
struct Recording {
    std::vector<float> samples;
    struct Arrival {
        double at;
        std::int64_t framesSoFar;
    };
    std::vector<Arrival> arrivals;
};

void record(int fd, Clock::time_point origin, Recording* recording, std::atomic<bool>* started)
{
    std::vector<unsigned char> buffer(4096);
    std::vector<unsigned char> pending;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        const double at = since(origin, Clock::now());
        if (got <= 0)
            return;
        pending.insert(pending.end(), buffer.begin(), buffer.begin() + got);
        const std::size_t whole = pending.size() / 4 * 4;
        for (std::size_t i = 0; i < whole; i += 2)
            recording->samples.push_back(static_cast<std::int16_t>(pending[i] | pending[i + 1] << 8));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
        recording->arrivals.push_back({at, static_cast<std::int64_t>(recording->samples.size() / 2)});
        *started = true;
    }
}

// A stretch of the recording placed in the music: module frame `frame` was
// played at `at` (seconds after the show was started).
struct Heard {
    double at;
    std::int64_t frame;
};

// Places the recording in the music block by block, each where the one
// before it leads to expect it unless the sound says otherwise: after a
// dropout the music goes on from where it stood, later in the recording.
std::vector<Heard> placeRecording(const Recording& recording, const std::vector<float>& music)
{
    const std::int64_t recorded = static_cast<std::int64_t>(recording.samples.size() / 2);
    const std::int64_t musicFrames = static_cast<std::int64_t>(music.size() / 2);
    const std::vector<float> coarseMusic = decimatedMono(music, kDecimation);
    const std::vector<float> coarseRecording = decimatedMono(recording.samples, kDecimation);

    // When a recorded frame was played: a write arrives after the output
    // played all it holds, so each later write bounds it, and the nearest
    // bound is the best; one after a suspended stretch is no bound at all,
    // and never the nearest.
    std::size_t firstArrival = 0;
    const auto playedAt = [&](std::int64_t frame) {
        while (firstArrival < recording.arrivals.size() && recording.arrivals[firstArrival].framesSoFar <= frame)
            ++firstArrival;
        double best = 1e300;
        for (std::size_t i = firstArrival;
             i < recording.arrivals.size() && recording.arrivals[i].framesSoFar <= frame + kRate / 2; ++i)
            best = std::min(best, recording.arrivals[i].at -
                                      static_cast<double>(recording.arrivals[i].framesSoFar - frame) / kRate);
        return best;
    };

    std::vector<Heard> heard;
    std::int64_t offset = 0;  // recording frame less module frame
    bool placed = false;
    for (std::int64_t block = 0; block + kSearch <= recorded; block += kBlock) {
        const float* samples = &recording.samples[2 * block];
        if (std::all_of(samples, samples + 2 * kBlock, [](float s) { return std::fabs(s) < kSilence; }))
            continue;
        std::int64_t frame = block - offset;
        const bool expected = placed && frame >= 0 && frame + kSearch <= musicFrames &&
                              correlation(samples, &music[2 * frame], 2 * kBlock) > 0.98;
        if (!expected) {
            const std::int64_t from = placed ? std::max<std::int64_t>(0, frame - 5 * kRate) : 0;
            const std::int64_t to = std::min(musicFrames - kSearch, placed ? frame + 6 * kRate : 20 * kRate);
            if (to < from)
                continue;
            // Coarse, on the averaged sound; of fits as good as the best (a
            // module repeats itself), the one nearest to where it was expected.
            const std::size_t count = kSearch / kDecimation;
            const float* coarse = &coarseRecording[static_cast<std::size_t>(block / kDecimation)];
            std::vector<double> fits;
            for (std::int64_t at = from / kDecimation; at <= to / kDecimation; ++at)
                fits.push_back(correlation(coarse, &coarseMusic[static_cast<std::size_t>(at)], count));
            const double bestFit = *std::max_element(fits.begin(), fits.end());
            std::int64_t coarseAt = -1;
            for (std::size_t i = 0; i < fits.size(); ++i) {
                const std::int64_t at = (from / kDecimation + static_cast<std::int64_t>(i)) * kDecimation;
                if (fits[i] >= bestFit - 0.002 && (coarseAt < 0 || std::llabs(at - frame) < std::llabs(coarseAt - frame)))
                    coarseAt = at;
            }
            // Fine, frame by frame around it.
            double best = -2.0;
            for (std::int64_t at = std::max<std::int64_t>(0, coarseAt - 2 * kDecimation);
                 at <= std::min(musicFrames - kSearch, coarseAt + 2 * kDecimation); ++at) {
                const double fit = correlation(samples, &music[2 * at], 2 * kSearch);
                if (fit > best) {
                    best = fit;
                    frame = at;
                }
            }
            if (best < 0.9)
                continue;
            offset = block - frame;
            placed = true;
        }
        heard.push_back({playedAt(block), frame});
    }
    return heard;
}

// When module frame `frame` was heard, from the placed block that holds it
// or the nearest one; not a number where the music never reached it.
double heardAt(const std::vector<Heard>& heard, std::int64_t frame)
{
    if (heard.empty() || frame > heard.back().frame + kBlock)
        return NAN;
    const auto after = std::upper_bound(heard.begin(), heard.end(), frame,
                                        [](std::int64_t value, const Heard& h) { return value < h.frame; });
    if (after == heard.begin())
        return after->at - static_cast<double>(after->frame - frame) / kRate;
    const Heard& before = *(after - 1);
    if (after == heard.end() || frame - before.frame < after->frame - frame)
        return before.at + static_cast<double>(frame - before.frame) / kRate;
    return after->at - static_cast<double>(after->frame - frame) / kRate;
}

struct ScreenChange {
    double at;
    Thumbnail picture;
};

struct Scheduled {
    double at;
    std::string command;
    bool done = false;
};

std::string signedMs(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f", seconds * 1000.0);
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int usage()
{
    std::fprintf(stderr, "usage: invitation-sync-bench --reference DIR --screen FILE --record \"COMMAND\" "
                         "--show \"COMMAND\" [--seconds N] [--moments LIST] [--at SECONDS \"COMMAND\"]...\n"
                         "       invitation-sync-bench --reference DIR --prepare\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string reference, screenPath, recorder, show;
    std::vector<int> moments;
    std::vector<Scheduled> scheduled;
    double seconds = 56;
    bool prepare = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--prepare") {
            prepare = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        if (option == "--reference") {
            reference = argv[++i];
        } else if (option == "--screen") {
            screenPath = argv[++i];
        } else if (option == "--record") {
            recorder = argv[++i];
        } else if (option == "--show") {
            show = argv[++i];
        } else if (option == "--seconds") {
            seconds = std::atof(argv[++i]);
        } else if (option == "--moments") {
            for (const char* at = argv[++i]; *at != '\0';) {
                char* end = nullptr;
                moments.push_back(static_cast<int>(std::strtol(at, &end, 10)));
                if (end == at)
                    return usage();
                at = *end == ',' ? end + 1 : end;
            }
        } else if (option == "--at" && i + 2 < argc) {
            scheduled.push_back({std::atof(argv[i + 1]), argv[i + 2]});
            i += 2;
        } else {
            return usage();
        }
    }
    if (reference.empty() || (!prepare && (screenPath.empty() || recorder.empty() || show.empty() || seconds <= 0)))
        return usage();

    std::vector<Thumbnail> frames;
    int width = 0, height = 0;
    if (!loadFrames(reference, frames, width, height))
        return fail("no capture frames in " + reference + " (or ffmpeg cannot read them)");
    if (prepare)
        return 0;
    std::vector<float> music;
    if (!readWav(reference + "/audio.wav", music))
        return fail("no music in " + reference + "/audio.wav");
    Screen screen;
    std::string error;
    if (!screen.open(screenPath, error))
        return fail(error);
    if (screen.width() != width || screen.height() != height)
        return fail("the screen is " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
                    ", the capture " + std::to_string(width) + "x" + std::to_string(height));

    std::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return fail("no pipe");
    const pid_t recorderPid = runShell(recorder, pipeEnds[1]);
    close(pipeEnds[1]);
    Recording recording;
    std::atomic<bool> recordingStarted{false};
    const Clock::time_point recorderStart = Clock::now();
    std::thread reader(record, pipeEnds[0], recorderStart, &recording, &recordingStarted);
    // The show starts half a second after the recorder's first write: until
    // then the sound server is busy with the recorder's stream (well over a
    // second, on a busy machine) and would hold up the show's as well.
    while (!recordingStarted && Clock::now() - recorderStart < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!recordingStarted) {
        kill(recorderPid, SIGTERM);
        reader.join();
        return fail("the recorder wrote nothing for ten seconds");
    }
    // Times count from the show's start; the recorder's first writes come
    // before it, at negative times, and so do the commands that prepare it.
    const Clock::time_point origin = Clock::now() + std::chrono::milliseconds(500);
    const double originAfterRecorder = since(recorderStart, origin);
    const auto runDue = [&scheduled](double now) {
        for (Scheduled& each : scheduled) {
            if (!each.done && now >= each.at) {
                each.done = true;
                runShell(each.command, -1);
            }
        }
    };
    while (Clock::now() < origin) {
        runDue(since(origin, Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const pid_t showPid = runShell(show, -1);
    if (recorderPid < 0 || showPid < 0)
        return fail("cannot start the recorder or the show");
    setenv("SHOW_PID", std::to_string(showPid).c_str(), 1);

    // The screen's changes, each kept once it stood for two readings: the X
    // server may be halfway through writing a frame when it is read.
    std::vector<ScreenChange> changes;
    Thumbnail last = screen.read(), pending;
    double pendingAt = -1.0;
    for (;;) {
        const double now = since(origin, Clock::now());
        if (now >= seconds)
            break;
        runDue(now);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        Thumbnail picture = screen.read();
        if (pendingAt >= 0 && picture.sums == pending.sums) {
            changes.push_back({pendingAt, pending});
            last = std::move(pending);
            pendingAt = -1.0;
        } else if (picture.sums != last.sums) {
            pending = std::move(picture);
            pendingAt = now;
        } else {
            pendingAt = -1.0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(showPid, SIGCONT);
    kill(showPid, SIGTERM);
    kill(recorderPid, SIGTERM);
    while (wait(nullptr) > 0) {
    }
    reader.join();
    close(pipeEnds[0]);
    for (Recording::Arrival& arrival : recording.arrivals)
        arrival.at -= originAfterRecorder;

    const std::vector<Heard> heard = placeRecording(recording, music);
    if (heard.empty())
        return fail("the music was not heard");

    // Which hundredth of the show each new picture is: the nearest frame of
    // the capture, among those the show can have reached since the last
    // picture told apart (its time never runs back nor much faster than the
    // wall clock). Told apart when each neighbouring hundredth is further
    // from it by at least half of what that hundredth differs from the
    // nearest: a margin that holds whatever else differs alike from all of
    // them (the bars, which follow the music heard, where the show and its
    // music are out of step). The first picture of each hundredth counts.
    struct Seen {
        int time;
        double at;
    };
    std::vector<Seen> seen;
    int lastTime = 0;
    double lastAt = 0.0;
    const int count = static_cast<int>(frames.size());
    const auto frameAt = [&](int time) -> const Thumbnail& { return frames[static_cast<std::size_t>(time)]; };
    for (const ScreenChange& change : changes) {
        if (change.at < 0)
            continue;
        const int first = std::max(0, lastTime - 3);
        const int reach = std::min(count - 1, lastTime + 60 + static_cast<int>((change.at - lastAt) * 150.0));
        int best = first;
        std::uint64_t bestDistance = UINT64_MAX;
        for (int time = first; time <= reach; ++time) {
            const std::uint64_t d = distance(change.picture, frameAt(time));
            if (d < bestDistance) {
                bestDistance = d;
                best = time;
            }
        }
        const auto apart = [&](int other) {
            if (other < 0 || other >= count)
                return true;
            const std::uint64_t between = distance(frameAt(best), frameAt(other));
            const std::uint64_t d = distance(change.picture, frameAt(other));
            return between > 0 && d > bestDistance && 2 * (d - bestDistance) >= between;
        };
        if (best > 0 && apart(best - 1) && apart(best + 1) && (seen.empty() || best > seen.back().time)) {
            seen.push_back({best, change.at});
            lastTime = best;
            lastAt = change.at;
        }
    }
    if (seen.empty())
        return fail("no picture of the show was recognised on the screen");

    // Each picture's lead on its music, and when it came.
    std::vector<double> lags, lagsAt;
    for (const Seen& each : seen) {
        const double music = heardAt(heard, static_cast<std::int64_t>(each.time) * kFramesPerHundredth);
        if (!std::isnan(music)) {
            lags.push_back(each.at - music);
            lagsAt.push_back(each.at);
        }
    }
    std::printf("%zu pictures on the screen, %zu told apart; %zu blocks of the recording placed in the music\n",
                changes.size(), seen.size(), heard.size());
    std::string line;
    std::vector<double> momentLags;
    for (const int moment : moments) {
        const auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.time >= moment; });
        line += " " + std::to_string(moment) + ":";
        const double music = it == seen.end() ? NAN
                                              : heardAt(heard, static_cast<std::int64_t>(it->time) *
                                                                   kFramesPerHundredth);
        if (it == seen.end() || it->time >= moment + 50 || std::isnan(music)) {
            line += "?";
            continue;
        }
        momentLags.push_back(it->at - music);
        line += signedMs(momentLags.back());
    }
    if (!moments.empty())
        std::printf("picture - music heard at the intro's moments (show time: ms):%s\n", line.c_str());
    double worst = 0.0;
    for (const double lag : lags)
        worst = std::fabs(lag) > std::fabs(worst) ? lag : worst;
    std::printf("picture - music heard, each picture told apart: median %s ms, worst %s ms\n",
                signedMs(median(lags)).c_str(), signedMs(worst).c_str());

    // What the scheduled commands did to it: the pictures before the first
    // one that runs during the show against those from a while after the
    // last, once the output has settled.
    std::string moved = "?";
    double firstAction = 1e300, lastAction = -1e300;
    for (const Scheduled& each : scheduled) {
        if (each.at > 0) {
            firstAction = std::min(firstAction, each.at);
            lastAction = std::max(lastAction, each.at);
        }
    }
    if (lastAction > 0) {
        std::vector<double> before, after;
        for (std::size_t i = 0; i < lags.size(); ++i) {
            if (lagsAt[i] < firstAction)
                before.push_back(lags[i]);
            else if (lagsAt[i] >= lastAction + kSettleSeconds)
                after.push_back(lags[i]);
        }
        if (!before.empty() && !after.empty()) {
            moved = signedMs(median(after) - median(before));
            std::printf("picture - music heard before the commands during the show: median %s ms; from %.1f s "
                        "after the last: median %s ms; moved by %s ms\n",
                        signedMs(median(before)).c_str(), kSettleSeconds, signedMs(median(after)).c_str(),
                        moved.c_str());
        }
    }

    int gaps = 0, skips = 0;
    double gapSeconds = 0.0, skipSeconds = 0.0;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        const double late = heard[i].at - heard[i - 1].at -
                            static_cast<double>(heard[i].frame - heard[i - 1].frame) / kRate;
        if (late > kGapSeconds) {
            ++gaps;
            gapSeconds += late;
        } else if (late < -kGapSeconds) {
            ++skips;
            skipSeconds -= late;
        }
    }
    std::printf("the sound ran dry %d times, %.0f ms in all; the music skipped ahead %d times, %.0f ms in all\n",
                gaps, gapSeconds * 1000.0, skips, skipSeconds * 1000.0);

    // Where the show's clock left 0, as its first pictures place it: no
    // picture comes before its show time.
    double clockStart = 1e300;
    for (const Seen& each : seen) {
        if (each.time <= seen.front().time + 300)
            clockStart = std::min(clockStart, each.at - each.time / 100.0);
    }
    const double firstSample = heardAt(heard, 0);
    std::printf("from the show's start: show time 0 at %.0f ms, the music's first sample heard at %.0f ms, "
                "%s ms after show time 0\n",
                clockStart * 1000.0, firstSample * 1000.0, signedMs(firstSample - clockStart).c_str());
    std::printf("result moments=%s median=%s worst=%s gaps=%d gap_ms=%.0f first_ms=%s moved_ms=%s\n",
                momentLags.empty() ? "?" : signedMs(median(momentLags)).c_str(), signedMs(median(lags)).c_str(),
                signedMs(worst).c_str(), gaps, gapSeconds * 1000.0, signedMs(firstSample - clockStart).c_str(),
                moved.c_str());
    return 0;
}
