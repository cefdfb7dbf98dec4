#pragma once

#include "capture/offscreen_gl.h"

#include <cstdint>
#include <string>
#include <vector>

// Show times are hundredths of a second; a capture may reach one hour in.
constexpr std::int32_t kLatestCaptureTime = 360000;
constexpr int kMaxFps = 1000;
constexpr int kMinSide = 16;
constexpr int kMaxSide = 16384;

// One item of a scripted SPACE key: held from first to last show time
// (both included), or, for a single time, on the first frame at or after it.
struct SpaceHold {
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool oneFrame = false;
};

enum class OutputKind {
    screenshot,  // one PNG file
    sequence,    // numbered PNG files and a WAV beside them
    video,       // an MP4 file made by ffmpeg
};

struct CaptureOptions {
    bool help = false;
    bool moments = false;             // --moments: list them, draw nothing
    bool screenshot = false;          // --at, otherwise --from/--to
    std::int32_t at = 0;
    std::int32_t from = 0;
    std::int32_t to = 0;
    int fps = 60;
    int width = 1024;
    int height = 768;
    std::vector<SpaceHold> space;
    OffscreenGl::Api api = OffscreenGl::Api::automatic;

    std::string output;
    OutputKind kind = OutputKind::screenshot;
    // Sequences: the file name of frame i is framePrefix, i in frameDigits
    // digits (padded with zeros when frameZeroPad), then frameSuffix.
    std::string framePrefix;
    std::string frameSuffix;
    int frameDigits = 0;
    bool frameZeroPad = false;
    // Sequences: the folder the frames go into, created when missing.
    std::string frameFolder;
};

// Reads the command line (without the program name). False with a message
// for the user on anything it cannot use; nothing is created or written.
bool parseCaptureOptions(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error);

// The name of frame i of a sequence.
std::string frameFileName(const CaptureOptions& options, std::int64_t index);

// Where the WAV of a sequence goes: beside the frames.
std::string sequenceWavPath(const CaptureOptions& options);

// The text of --help.
const char* captureUsage();
