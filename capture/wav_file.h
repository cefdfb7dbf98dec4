#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A 16-bit stereo PCM WAV file written front to back. The header's lengths
// are filled in by finish(), so a file that was never finished says so by
// its zero lengths.
class WavFile {
public:
    WavFile() = default;
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool open(const std::string& path, int sampleRate, std::string& error);
    // Interleaved left, right.
    bool write(const std::int16_t* interleavedStereo, std::int64_t frames, std::string& error);
    bool finish(std::string& error);

    std::int64_t framesWritten() const { return frames_; }

    // The most frames a WAV file's 32-bit lengths can describe.
    static constexpr std::int64_t kMaxFrames = (0xFFFFFFFFLL - 36) / 4;

private:
    bool fail(const char* what, std::string& error);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::int64_t frames_ = 0;
    int sampleRate_ = 0;
};
