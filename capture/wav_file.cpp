/*
 * Writes 16-bit stereo sound to disk under a header that goes out twice. open() puts down a header
 * with a zero data length to hold its place, write() appends samples and counts them in frames_,
 * and finish() seeks back and overwrites the header with the lengths that count gives. The calls
 * belong in that order, as they share one file handle.
 */
#include "capture/wav_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr int kHeaderBytes = 44;

// Takes the low byte first by shifting, so the machine's own byte order plays no part: 44100
// (0xAC44) in four bytes becomes 44 AC 00 00.
void putLittle(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void makeHeader(std::uint8_t* header, int sampleRate, std::uint32_t dataBytes)
{
    std::memcpy(header, "RIFF", 4);
    // The RIFF length leaves out its own tag and length field, 8 bytes: 100 frames are 400 data
    // bytes, giving 436 here and 400 at offset 40.
    putLittle(header + 4, dataBytes + kHeaderBytes - 8, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLittle(header + 16, 16, 4);
    putLittle(header + 20, 1, 2);  // integer PCM
    putLittle(header + 22, kChannels, 2);
    putLittle(header + 24, static_cast<std::uint32_t>(sampleRate), 4);
    putLittle(header + 28, static_cast<std::uint32_t>(sampleRate * kChannels * kBytesPerSample), 4);
    putLittle(header + 32, kChannels * kBytesPerSample, 2);
    putLittle(header + 34, 8 * kBytesPerSample, 2);
    std::memcpy(header + 36, "data", 4);
    putLittle(header + 40, dataBytes, 4);
}

}  // namespace

WavFile::~WavFile()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

bool WavFile::fail(const char* what, std::string& error)
{
    error = "cannot " + std::string(what) + " '" + path_ + "': " + std::strerror(errno);
    return false;
}

bool WavFile::open(const std::string& path, int sampleRate, std::string& error)
{
    path_ = path;
    frames_ = 0;
    sampleRate_ = sampleRate;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return fail("write", error);
    std::uint8_t header[kHeaderBytes];
    makeHeader(header, sampleRate, 0);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header)
        return fail("write", error);
    return true;
}

bool WavFile::write(const std::int16_t* interleavedStereo, std::int64_t frames, std::string& error)
{
    // Subtracting from the limit, rather than adding to frames_, keeps a huge frame count from
    // overflowing the test.
    if (file_ == nullptr || frames < 0 || frames > kMaxFrames - frames_) {
        error = "cannot write '" + path_ + "': more sound than a WAV file holds";
        return false;
    }
    // WAV samples are little-endian whatever the machine's order.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * kChannels * kBytesPerSample);
    // Counts samples, not frames. The cast keeps a negative sample's bit pattern: -2 becomes
    // 0xFFFE, stored as FE FF.
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * kChannels; ++i)
        putLittle(&bytes[2 * i], static_cast<std::uint16_t>(interleavedStereo[i]), 2);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return fail("write", error);
    frames_ += frames;
    return true;
}

bool WavFile::finish(std::string& error)
{
    if (file_ == nullptr) {
        error = "cannot write '" + path_ + "': it is not open";
        return false;
    }
    std::uint8_t header[kHeaderBytes];
    makeHeader(header, sampleRate_, static_cast<std::uint32_t>(frames_ * kChannels * kBytesPerSample));
    const bool written = std::fseek(file_, 0, SEEK_SET) == 0 &&
                         std::fwrite(header, 1, sizeof header, file_) == sizeof header && std::fflush(file_) == 0;
    // Closes even after a failed header rewrite; clearing file_ then stops the destructor closing
    // it again.
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (!written || closed != 0)
        return fail("finish", error);
    return true;
}
