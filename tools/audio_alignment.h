#pragma once

// What placing one recording of the music in another takes, for the tools
// and tests that hold what was played against what the capture tool mixed:
// a coarse mono copy to search quickly, and the normalised correlation of
// two stretches.

#include <cmath>
#include <cstddef>
#include <vector>

// Interleaved stereo summed to mono over decimation frames at a time.
inline std::vector<float> decimatedMono(const std::vector<float>& stereo, int decimation)
{
    const std::size_t step = 2 * static_cast<std::size_t>(decimation);
    std::vector<float> mono(stereo.size() / step);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < step; ++k)
            sum += stereo[step * i + k];
        mono[i] = sum;
    }
    return mono;
}

// Normalised correlation of a[0..count) with b[0..count).
inline double correlation(const float* a, const float* b, std::size_t count)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}
