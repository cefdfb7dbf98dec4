// Frame-time benchmark: renders each scene of the show many times at a fixed
// show time on the real 1024 by 768 OpenGL mode and compares it with an
// empty frame (clear and swap only) measured in the same run: one empty frame
// after each frame of a scene, so that a scene and the empty frames it is
// compared with see the machine alike. On a shared machine the speed drifts
// over a run by more than some effects cost.
//
//   invitation-bench [--frames N] [--json] [--glyph-by-glyph] [--scene NAME]
//   invitation-bench --first-pass [--json] [--glyph-by-glyph]
//
// --glyph-by-glyph draws text through the font's per-glyph display lists
// instead of one batch per line, to compare the two. --scene measures only
// the scenes whose name contains NAME (for profiling one of them).
//
// --first-pass measures, instead of the scenes, the show as a viewer first
// sees it: every frame from show time 0, a sixtieth of a second of show
// time apart however long each takes, through the intro and page 1, then
// SPACE held to turn through the other three pages. Nothing has been drawn
// before, so whatever is done only the first time something is drawn shows
// as a long frame; it prints the longest frames and the show times they
// were drawn at.
//
// The same source is the benchmark of the browser build (index.html?bench),
// where a frame is timed until its drawing is done as here, without the
// wait for the browser's next refresh that the show makes at each swap.

#include "engine/application.h"
#include "media/text_object.h"
#include "platform/display.h"
#include "show/show.h"
#include "tools/bench/host.h"

#include <GL/gl.h>
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point processStart = Clock::now();

struct Scene {
    std::string name;
    int showTime;
    int page;           // reader scenes: the page shown (0..3)
    int pageTime;       // hundredths since the page began to enter
    int leavingTime;    // hundredths since it began to leave; -1 when not leaving
};

struct PassFrame {
    int showTime;
    int page;  // 1 to 4 in the reader, 0 in the intro
    double ms;
};

// The first pass: the intro and page 1 as they come, then SPACE from
// kPassSpaceFrom on, each page entering for a frame and leaving at once, so
// that all four have been drawn by kPassEnd.
constexpr int kPassFramesPerSecond = 60;
constexpr int kPassSpaceFrom = 5800;
constexpr int kPassEnd = 6900;
constexpr int kLongestShown = 8;
constexpr int kSpace = 32;

struct Result {
    std::string name;
    double medianMs;
    double p95Ms;
    double emptyMedianMs;  // of the empty frames between this scene's frames
};

double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t index = std::min(samples.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(samples.size())));
    return samples[index];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void setScene(const Scene& scene)
{
    theApplication->showTime = scene.showTime;
    resetReader();
    if (scene.page < 0)
        return;
    pageIndex = scene.page;
    pageStart = scene.showTime - scene.pageTime;
    if (scene.leavingTime >= 0) {
        leaveRequested = true;
        leaveStart = scene.pageTime - scene.leavingTime;
    }
}

void emptyFrame(const Scene&)
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    finishDrawing();
}

double timeFrame(void (*frame)(const Scene&), const Scene& scene)
{
    const Clock::time_point start = Clock::now();
    frame(scene);
    return msSince(start);
}

// Adds the empty frames' times to allEmpty.
Result measure(const Scene& scene, int frames, void (*frame)(const Scene&), std::vector<double>& allEmpty)
{
    std::vector<double> times;
    std::vector<double> empty;
    times.reserve(static_cast<std::size_t>(frames));
    empty.reserve(static_cast<std::size_t>(frames));
    // A few frames first so that glyphs, textures and caches are warm.
    for (int i = 0; i < std::min(frames, 5); ++i) {
        frame(scene);
        emptyFrame(scene);
    }
    for (int i = 0; i < frames; ++i) {
        times.push_back(timeFrame(frame, scene));
        empty.push_back(timeFrame(emptyFrame, scene));
        letHostBreathe();
    }
    allEmpty.insert(allEmpty.end(), empty.begin(), empty.end());
    return {scene.name, percentile(times, 0.5), percentile(times, 0.95), percentile(empty, 0.5)};
}

void showFrame(const Scene& scene)
{
    setScene(scene);
    onUpdate();
    onDraw();
    SDL_GL_SwapBuffers();
    finishDrawing();
}

std::vector<PassFrame> firstPass()
{
    resetReader();
    std::vector<PassFrame> frames;
    for (int frame = 0;; ++frame) {
        const int now = frame * 100 / kPassFramesPerSecond;
        if (now > kPassEnd)
            break;
        theApplication->showTime = now;
        theApplication->keyTable[kSpace] = now >= kPassSpaceFrom ? 1 : 0;
        const Clock::time_point start = Clock::now();
        onUpdate();
        // The page this frame draws, before a finished leaving moves on.
        const int page = now >= kReaderStart ? pageIndex + 1 : 0;
        onDraw();
        SDL_GL_SwapBuffers();
        finishDrawing();
        frames.push_back({now, page, msSince(start)});
        letHostBreathe();
    }
    theApplication->keyTable[kSpace] = 0;
    return frames;
}

// The JSON form also lists every frame's time in order (frame n at show
// time n * 100 / 60), so that runs can be set side by side frame by frame:
// on a busy machine any frame may be long once, a first use is long in
// every run.
void printFirstPass(std::vector<PassFrame> frames, double startupMs, bool json)
{
    std::vector<double> times;
    for (const PassFrame& frame : frames)
        times.push_back(frame.ms);
    const double median = percentile(times, 0.5);
    std::stable_sort(frames.begin(), frames.end(),
                     [](const PassFrame& a, const PassFrame& b) { return a.ms > b.ms; });
    frames.resize(std::min<std::size_t>(frames.size(), kLongestShown));

    if (json) {
        std::printf("{\"startup_ms\": %.1f, \"first_pass\": {\"frames\": %zu, \"median_ms\": %.3f, \"longest\": [",
                    startupMs, times.size(), median);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            std::printf("%s{\"show_time\": %d, \"page\": %d, \"ms\": %.3f}", i == 0 ? "" : ", ",
                        frames[i].showTime, frames[i].page, frames[i].ms);
        }
        std::printf("], \"frames_ms\": [");
        for (std::size_t i = 0; i < times.size(); ++i)
            std::printf("%s%.3f", i == 0 ? "" : ", ", times[i]);
        std::printf("]}}\n");
        return;
    }
    std::printf("startup %.1f ms; first pass: %zu frames from show time 0 to %d, median %.2f ms\n", startupMs,
                times.size(), kPassEnd, median);
    std::printf("%-10s %-8s %9s\n", "show time", "drawing", "frame");
    for (const PassFrame& frame : frames) {
        const std::string what = frame.page == 0 ? "intro" : "page " + std::to_string(frame.page);
        std::printf("%-10d %-8s %7.2fms\n", frame.showTime, what.c_str(), frame.ms);
    }
}

// A frame shorter than the clock can tell (a browser's clock may count whole
// milliseconds) has no rate; JSON has no infinity.
std::string jsonNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--frames N] [--json] [--glyph-by-glyph] [--scene NAME]\n"
                 "       %s --first-pass [--json] [--glyph-by-glyph]\n",
                 program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = 200;
    bool json = false;
    bool pass = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--first-pass") == 0) {
            pass = true;
        } else if (std::strcmp(argv[i], "--glyph-by-glyph") == 0) {
            TextObject::batchGlyphs = false;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
            if (frames <= 0)
                return usage(argv[0]);
        } else {
            return usage(argv[0]);
        }
    }

    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !displayIsVisible()) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 1;
    }
    for (const GlAttributeRequest& request : glAttributeRequests(24, 0))
        SDL_GL_SetAttribute(request.attribute, request.value);
    if (openBenchScreen() == nullptr) {
        std::fprintf(stderr, "Couldn't set GL mode: %s\n", SDL_GetError());
        return 1;
    }
    // The show's own set-up, as the program runs it; its console lines would
    // only get in the way of the figures.
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    theApplication->onInit = onInit;
    theApplication->initGL();
    const double startupMs = msSince(processStart);
    std::fflush(stdout);
    if (savedStdout >= 0) {
        dup2(savedStdout, STDOUT_FILENO);
        close(savedStdout);
    }

    if (pass) {
        printFirstPass(firstPass(), startupMs, json);
        onShutdown();
        SDL_Quit();
        return 0;
    }

    const std::vector<Scene> scenes = {
        {"intro 450", 450, -1, 0, -1},
        {"intro 1250", 1250, -1, 0, -1},
        {"intro 2950", 2950, -1, 0, -1},
        {"intro 3500", 3500, -1, 0, -1},
        {"intro 4000", 4000, -1, 0, -1},
        {"intro 4700", 4700, -1, 0, -1},
        {"page 1 at rest", 9000, 0, 1000, -1},
        {"page 2 at rest", 9000, 1, 1000, -1},
        {"page 3 at rest", 9000, 2, 1000, -1},
        {"page 4 at rest", 9000, 3, 1000, -1},
        {"page 3 sliding in", 9000, 2, 300, -1},
        {"page 1 leaving", 9000, 0, 1000, 128},
    };

    std::vector<double> allEmpty;
    std::vector<Result> results;
    for (const Scene& scene : scenes) {
        if (scene.name.find(only) == std::string::npos)
            continue;
        results.push_back(measure(scene, frames, showFrame, allEmpty));
    }
    if (allEmpty.empty()) {
        for (int i = 0; i < frames; ++i)
            allEmpty.push_back(timeFrame(emptyFrame, scenes.front()));
    }
    const Result empty = {"empty frame", percentile(allEmpty, 0.5), percentile(allEmpty, 0.95), 0.0};

    onShutdown();
    const long peakKb = peakMemoryKb();
    const double emptyFps = 1000.0 / empty.medianMs;

    if (json) {
        std::printf("{\"empty_fps\": %s, \"startup_ms\": %.1f, \"peak_rss_kb\": %ld, \"scenes\": [",
                    jsonNumber(emptyFps, 1).c_str(), startupMs, peakKb);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const Result& r = results[i];
            std::printf("%s{\"name\": \"%s\", \"median_ms\": %.3f, \"p95_ms\": %.3f, \"fps\": %s, "
                        "\"ratio_to_empty\": %s}",
                        i == 0 ? "" : ", ", r.name.c_str(), r.medianMs, r.p95Ms,
                        jsonNumber(1000.0 / r.medianMs, 1).c_str(),
                        jsonNumber(r.medianMs / r.emptyMedianMs, 2).c_str());
        }
        std::printf("]}\n");
    } else {
        std::printf("startup %.1f ms, peak resident %ld kB, %d frames a scene\n", startupMs, peakKb, frames);
        std::printf("%-20s %9s %9s %8s %8s\n", "scene", "median", "p95", "fps", "ratio");
        std::printf("%-20s %7.2fms %7.2fms %8.1f %8.2f\n", empty.name.c_str(), empty.medianMs, empty.p95Ms, emptyFps, 1.0);
        for (const Result& r : results) {
            std::printf("%-20s %7.2fms %7.2fms %8.1f %8.2f\n", r.name.c_str(), r.medianMs, r.p95Ms,
                        1000.0 / r.medianMs, r.medianMs / r.emptyMedianMs);
        }
    }
    SDL_Quit();
    return 0;
}
