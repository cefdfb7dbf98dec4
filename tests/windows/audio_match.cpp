// Finds the reference sound in a recording of the running show and says how
// alike the two are where they overlap.
//
//   audio_match REFERENCE.wav RECORDING.raw
//
// REFERENCE is a 16-bit stereo WAV file at 44,100 Hz, as the capture tool
// writes it; RECORDING is raw 16-bit little-endian stereo at the same rate,
// as SDL's disk audio driver writes it. The recording may begin with any
// stretch of silence or other sound (the device runs before the music
// starts, and its start is not the music's), so the reference is looked for
// in its first kMaxOffsetSeconds. Prints one line:
//
//   offset=FRAMES overlap=SECONDS correlation=C level=RATIO
//
// where correlation is the normalised correlation of the two over the
// overlap (1 for the same samples, whatever their levels) and level the
// recording's RMS level over the reference's. Exit status 1 on unreadable
// input.
#include "tools/audio_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kMaxOffsetSeconds = 20;
// The coarse search runs on the mono sound averaged over this many frames.
constexpr int kDecimation = 32;
// How much of the reference the search compares, at most.
constexpr int kSearchSeconds = 10;

bool readFile(const char* path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::uint32_t little(const unsigned char* at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// Interleaved stereo samples from 16-bit little-endian bytes.
std::vector<float> samplesFrom(const unsigned char* data, std::size_t size)
{
    std::vector<float> samples(size / 4 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(static_cast<std::int16_t>(little(data + 2 * i, 2)));
    return samples;
}

bool readWav(const char* path, std::vector<float>& samples)
{
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes) || bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        std::fprintf(stderr, "audio_match: %s is not a WAV file\n", path);
        return false;
    }
    bool formatSeen = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = little(&bytes[at + 4], 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body)
            break;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            const bool expected = little(&bytes[body], 2) == 1 && little(&bytes[body + 2], 2) == 2 &&
                                  little(&bytes[body + 4], 4) == kRate && little(&bytes[body + 14], 2) == 16;
            if (!expected) {
                std::fprintf(stderr, "audio_match: %s is not 16-bit stereo PCM at %d Hz\n", path, kRate);
                return false;
            }
            formatSeen = true;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && formatSeen) {
            samples = samplesFrom(&bytes[body], size);
            return true;
        }
        at = body + size + (size & 1);
    }
    std::fprintf(stderr, "audio_match: %s has no sound data\n", path);
    return false;
}

// The offset in `recording` where `reference`'s first `count` values fit
// best, among first, first + step, ... up to last.
std::size_t bestOffset(const std::vector<float>& reference, const std::vector<float>& recording, std::size_t count,
                       std::size_t first, std::size_t last, std::size_t step)
{
    std::size_t best = first;
    double bestValue = -2.0;
    for (std::size_t offset = first; offset <= last && offset + count <= recording.size(); offset += step) {
        const double value = correlation(reference.data(), recording.data() + offset, count);
        if (value > bestValue) {
            bestValue = value;
            best = offset;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: audio_match REFERENCE.wav RECORDING.raw\n");
        return 2;
    }
    std::vector<float> reference;
    if (!readWav(argv[1], reference))
        return 1;
    std::vector<unsigned char> raw;
    if (!readFile(argv[2], raw)) {
        std::fprintf(stderr, "audio_match: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::vector<float> recording = samplesFrom(raw.data(), raw.size());
    const std::size_t searchFrames = std::min<std::size_t>(reference.size() / 2, kSearchSeconds * kRate);
    if (searchFrames < kRate || recording.size() / 2 < searchFrames) {
        std::fprintf(stderr, "audio_match: less than a second of sound, or a recording shorter than %zu frames\n",
                     searchFrames);
        return 1;
    }

    // Coarse: on the averaged mono sound, every offset up to the limit.
    const std::vector<float> coarseReference = decimatedMono(reference, kDecimation);
    const std::vector<float> coarseRecording = decimatedMono(recording, kDecimation);
    const std::size_t coarse = bestOffset(coarseReference, coarseRecording, searchFrames / kDecimation, 0,
                                          static_cast<std::size_t>(kMaxOffsetSeconds) * kRate / kDecimation, 1);

    // Fine: on the interleaved samples, frame by frame around the coarse fit.
    const std::size_t around = coarse * kDecimation;
    const std::size_t first = around > 2 * kDecimation ? around - 2 * kDecimation : 0;
    const std::size_t offset =
        bestOffset(reference, recording, 2 * searchFrames, 2 * first, 2 * (around + 2 * kDecimation), 2) / 2;

    const std::size_t overlap = std::min(reference.size() / 2, recording.size() / 2 - offset);
    const float* heard = recording.data() + 2 * offset;
    double heardEnergy = 0.0, referenceEnergy = 0.0;
    for (std::size_t i = 0; i < 2 * overlap; ++i) {
        heardEnergy += static_cast<double>(heard[i]) * heard[i];
        referenceEnergy += static_cast<double>(reference[i]) * reference[i];
    }
    const double level = referenceEnergy > 0.0 ? std::sqrt(heardEnergy / referenceEnergy) : 0.0;
    std::printf("offset=%zu overlap=%.2f correlation=%.4f level=%.4f\n", offset, static_cast<double>(overlap) / kRate,
                correlation(reference.data(), heard, 2 * overlap), level);
    return 0;
}
