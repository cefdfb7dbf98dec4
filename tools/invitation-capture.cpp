// Draws the show off screen at a fixed frame rate, with the music rendered
// through the same sound layer, and writes a screenshot, numbered PNG frames
// with a WAV file, or an MP4 video.

#include "capture/options.h"
#include "capture/png_file.h"
#include "capture/progress.h"
#include "capture/video_encoder.h"
#include "capture/wav_file.h"
#include "engine/application.h"
#include "engine/gl_extensions.h"
#include "media/music_player.h"
#include "capture/offscreen_gl.h"
#include "platform/resources.h"
#include "platform/screen_mode.h"
#include "sound/sound_system.h"
#include "show/intro.h"
#include "show/show.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kMixRate = 44100;
// Show time counts hundredths of a second.
constexpr std::int64_t kSamplesPerHundredth = kMixRate / 100;
constexpr int kSpace = 32;

const char kProgram[] = "invitation-capture";

std::int32_t showTimeOfFrame(std::int64_t frame, int fps)
{
    return static_cast<std::int32_t>(frame * 100 / fps);
}

// The first frame n whose show time floor(n * 100 / fps) is at least time.
std::int64_t firstFrameAtOrAfter(std::int32_t time, int fps)
{
    return (static_cast<std::int64_t>(time) * fps + 99) / 100;
}

// The intro's moments for the scripts that watch the show from outside, so
// that they look for each picture and phrase where the show draws it.
void printMoments()
{
    const std::vector<IntroMoment> moments = introMoments();
    std::puts("[");
    for (std::size_t i = 0; i < moments.size(); ++i) {
        std::string what;
        for (const char c : moments[i].what) {
            if (c == '"' || c == '\\')
                what += '\\';
            what += c;
        }
        std::printf("  {\"at\": %d, \"what\": \"%s\"}%s\n", moments[i].at, what.c_str(),
                    i + 1 < moments.size() ? "," : "");
    }
    std::puts("]");
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return kExitFailed;
}

// The scripted SPACE key, asked once per frame in show-time order.
class SpaceScript {
public:
    explicit SpaceScript(std::vector<SpaceHold> holds) : holds_(std::move(holds)), pressed_(holds_.size(), false) {}

    bool heldAt(std::int32_t time)
    {
        bool held = false;
        for (std::size_t i = 0; i < holds_.size(); ++i) {
            const SpaceHold& hold = holds_[i];
            if (hold.oneFrame) {
                if (!pressed_[i] && time >= hold.first) {
                    pressed_[i] = true;
                    held = true;
                }
            } else if (time >= hold.first && time <= hold.last) {
                held = true;
            }
        }
        return held;
    }

private:
    std::vector<SpaceHold> holds_;
    std::vector<bool> pressed_;
};

// Pulls the music from the sound layer's offline output up to a sample, so
// the spectrum the bars read ends where the frame's show time does, and
// keeps the samples of the captured stretch in a WAV file.
class MusicTrack {
public:
    MusicTrack(WavFile* wav, std::int64_t keepFrom, std::int64_t keepTo)
        : wav_(wav), keepFrom_(keepFrom), keepTo_(keepTo), buffer_(2 * kChunkFrames)
    {
    }

    bool renderUpTo(std::int64_t sample, std::string& error)
    {
        while (rendered_ < sample) {
            const int frames = static_cast<int>(std::min<std::int64_t>(kChunkFrames, sample - rendered_));
            if (!soundRenderFrames(buffer_.data(), frames)) {
                error = std::string("the sound layer stopped rendering: ") + soundErrorText(soundError());
                return false;
            }
            const std::int64_t begin = std::max(rendered_, keepFrom_);
            const std::int64_t end = std::min(rendered_ + frames, keepTo_);
            if (wav_ != nullptr && begin < end &&
                !wav_->write(buffer_.data() + 2 * (begin - rendered_), end - begin, error))
                return false;
            rendered_ += frames;
        }
        return true;
    }

private:
    static constexpr int kChunkFrames = 4096;

    WavFile* wav_;
    std::int64_t keepFrom_;
    std::int64_t keepTo_;
    std::int64_t rendered_ = 0;
    std::vector<std::int16_t> buffer_;
};

// A file made only to be handed to ffmpeg, removed again whatever happens.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile()
    {
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Beside the output, so that finishing it never crosses file systems.
    bool create(const std::string& folder, const char* suffix, std::string& error)
    {
        std::string name = folder + "/." + kProgram + "-XXXXXX" + suffix;
        const int fd = mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
        if (fd < 0) {
            error = "cannot make a temporary file in '" + folder + "': " + std::strerror(errno);
            return false;
        }
        close(fd);
        path_ = name;
        return true;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder, std::string& error)
{
    std::string path;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        path = folder.substr(0, at);
        if (path.empty() || mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
            continue;
        error = "cannot make the folder '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

OffscreenGl* drawingContext = nullptr;

void* lookUpInDrawingContext(const char* name)
{
    return drawingContext != nullptr ? drawingContext->procAddress(name) : nullptr;
}

// Everything that lives while the show is loaded, torn down in the order the
// OpenGL objects need: the show's textures and fonts before the context.
class LoadedShow {
public:
    ~LoadedShow()
    {
        if (loaded_)
            onShutdown();
        setProcLookup(nullptr);
        drawingContext = nullptr;
        gl_.reset();
    }

    bool load(const CaptureOptions& options, std::string& error)
    {
        gl_ = OffscreenGl::open(options.width, options.height, options.api, error);
        if (gl_ == nullptr) {
            error = "cannot draw off screen: " + error +
                    " (the capture needs Mesa's EGL with its surfaceless platform, or an X display with GLX)";
            return false;
        }
        drawingContext = gl_.get();
        setProcLookup(lookUpInDrawingContext);

        // The music player asks for the sound device; the capture pulls the
        // same module's frames itself instead, so no sound card is needed and
        // nothing is heard.
        soundForceOutput(SoundOutput::offline);
        theApplication->onInit = onInit;
        theApplication->onUpdate = onUpdate;
        theApplication->onDraw = onDraw;
        theApplication->onShutdown = onShutdown;
        theApplication->initGL();
        loaded_ = true;
        // A capture without its music would be silent and its bars flat.
        if (musicPlayer.song == nullptr) {
            error = findResource("OXMMUSIC").data == nullptr
                        ? "this build carries no music module"
                        : std::string("the music did not start: ") + soundErrorText(soundError());
            return false;
        }
        return true;
    }

    // One pass of the main loop at a fixed show time.
    bool drawFrame(std::int32_t time, MusicTrack& music, SpaceScript& space, std::string& error)
    {
        if (!music.renderUpTo(time * kSamplesPerHundredth, error))
            return false;
        theApplication->keyTable[kSpace] = space.heldAt(time) ? 1 : 0;
        theApplication->showTime = time;
        setPictureViewport(gl_->width(), gl_->height());
        // The show clears the whole frame itself: glClear ignores the
        // viewport, so the bars beside the picture come out black.
        theApplication->onUpdate();
        theApplication->onDraw();
        return true;
    }

    OffscreenGl& gl() { return *gl_; }

private:
    std::unique_ptr<OffscreenGl> gl_;
    bool loaded_ = false;
};

int capture(const CaptureOptions& options)
{
    std::string error;
    std::string ffmpeg;
    if (options.kind == OutputKind::video) {
        ffmpeg = findOnPath("ffmpeg");
        if (ffmpeg.empty()) {
            return failure("an MP4 video is made by the ffmpeg program, which is not on PATH.\n"
                           "Install ffmpeg, or write PNG frames and a WAV file instead, for example\n"
                           "  -o frames/%05d.png   (or -o frames/ for a folder)");
        }
    }
    if (options.kind == OutputKind::sequence && !makeFolders(options.frameFolder, error))
        return failure(error);
    // A failing ffmpeg must end in a message, not a silent SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    const std::int64_t keepFrom = options.screenshot ? 0 : options.from * kSamplesPerHundredth;
    const std::int64_t keepTo = options.screenshot ? 0 : options.to * kSamplesPerHundredth;
    WavFile wav;
    TemporaryFile videoFile, wavFile;
    VideoEncoder encoder;
    if (options.kind == OutputKind::sequence && !wav.open(sequenceWavPath(options), kMixRate, error))
        return failure(error);
    if (options.kind == OutputKind::video) {
        const std::string folder = folderOf(options.output);
        if (!videoFile.create(folder, ".mkv", error) || !wavFile.create(folder, ".wav", error) ||
            !wav.open(wavFile.path(), kMixRate, error))
            return failure(error);
    }

    LoadedShow show;
    if (!show.load(options, error))
        return failure(error);
    if (options.kind == OutputKind::video &&
        !encoder.start(ffmpeg, videoFile.path(), options.width, options.height, options.fps, error))
        return failure(error);

    MusicTrack music(options.screenshot ? nullptr : &wav, keepFrom, keepTo);
    SpaceScript space(options.space);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(options.width) * options.height * 3);

    // Every frame from show time 0 is drawn, also the ones not written: the
    // bars' smoothing and the reader's paging carry over from frame to frame.
    const std::int64_t endFrame = firstFrameAtOrAfter(options.screenshot ? options.at : options.to, options.fps);
    const std::int64_t firstWritten = options.screenshot ? endFrame : firstFrameAtOrAfter(options.from, options.fps);
    Progress progress(endFrame + (options.screenshot ? 1 : 0));
    // A message must not land at the end of the progress bar's line.
    const auto stop = [&progress](const std::string& message) {
        progress.finish();
        return failure(message);
    };
    for (std::int64_t frame = 0; frame < endFrame; ++frame) {
        if (!show.drawFrame(showTimeOfFrame(frame, options.fps), music, space, error))
            return stop(error);
        if (frame >= firstWritten) {
            show.gl().readRgb(rgb.data());
            const bool written = options.kind == OutputKind::video
                                     ? encoder.writeFrame(rgb.data(), error)
                                     : writePng(frameFileName(options, frame - firstWritten), rgb.data(),
                                                options.width, options.height, error);
            if (!written) {
                // ffmpeg's own reason is more use than the broken pipe.
                std::string encoderError;
                if (options.kind == OutputKind::video && !encoder.finish(encoderError))
                    error = encoderError;
                return stop(error);
            }
        }
        progress.update(frame + 1);
    }

    if (options.screenshot) {
        // The picture is taken at the time asked for even when it falls
        // between two frames of the rate.
        if (!show.drawFrame(options.at, music, space, error))
            return stop(error);
        show.gl().readRgb(rgb.data());
        if (!writePng(options.output, rgb.data(), options.width, options.height, error))
            return stop(error);
        progress.update(endFrame + 1);
        progress.finish();
        std::printf("%s: show time %d, %dx%d, drawn with %s\n", options.output.c_str(), options.at, options.width,
                    options.height, show.gl().description().c_str());
        return 0;
    }

    // The last frame lies before --to; the sound runs on to it.
    if (!music.renderUpTo(keepTo, error) || !wav.finish(error))
        return stop(error);
    progress.finish();
    if (options.kind == OutputKind::video) {
        if (!encoder.finish(error) || !muxMp4(ffmpeg, videoFile.path(), wavFile.path(), options.output, error)) {
            // Whatever ffmpeg left there is not a video.
            std::remove(options.output.c_str());
            return failure(error);
        }
    }
    std::printf("%s: %lld frames at %d fps from show time %d to %d, %dx%d, sound %lld samples at %d Hz, drawn "
                "with %s\n",
                options.output.c_str(), static_cast<long long>(endFrame - firstWritten), options.fps, options.from,
                options.to, options.width, options.height, static_cast<long long>(keepTo - keepFrom), kMixRate,
                show.gl().description().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(arguments, options, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", kProgram, error.c_str(), kProgram);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(captureUsage(), stdout);
        return 0;
    }
    if (options.moments) {
        printMoments();
        return 0;
    }
    return capture(options);
}
