#include "sound/spectrum_analyser.h"

#include <algorithm>
#include <cmath>

static_assert((SampleHistory::kCapacity & (SampleHistory::kCapacity - 1)) == 0,
              "positions wrap with a mask");

SampleHistory::SampleHistory() : written_(0)
{
    samples_.fill(0.0f);
}

void SampleHistory::append(const std::int16_t* interleavedStereo, int frames)
{
    constexpr float kScale = 1.0f / (2.0f * 32768.0f);
    for (int i = 0; i < frames; ++i) {
        const int sum = interleavedStereo[2 * i] + interleavedStereo[2 * i + 1];
        samples_[static_cast<std::size_t>(written_ & (kCapacity - 1))] = static_cast<float>(sum) * kScale;
        ++written_;
    }
}

void SampleHistory::clear()
{
    samples_.fill(0.0f);
    written_ = 0;
}

void SampleHistory::copyWindowEndingAt(std::int64_t end, float* window) const
{
    end = std::min(end, written_);
    const std::int64_t oldestKept = written_ - kCapacity;
    const std::int64_t start = end - kSpectrumWindow;
    for (int i = 0; i < kSpectrumWindow; ++i) {
        const std::int64_t position = start + i;
        window[i] = position >= 0 && position >= oldestKept
                        ? samples_[static_cast<std::size_t>(position & (kCapacity - 1))]
                        : 0.0f;
    }
}

SpectrumAnalyser::SpectrumAnalyser()
    : config_(kiss_fftr_alloc(kSpectrumWindow, 0, nullptr, nullptr))
{
    // The periodic Hann window: its taps sum to exactly half the window,
    // which the scale in analyse() relies on.
    const double pi = std::acos(-1.0);
    for (int n = 0; n < kSpectrumWindow; ++n)
        hann_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * n / kSpectrumWindow));
    weighted_.fill(0.0f);
    bands_.fill(0.0f);
}

const float* SpectrumAnalyser::analyse(const float* window)
{
    if (!config_) {
        bands_.fill(0.0f);
        return bands_.data();
    }
    for (int n = 0; n < kSpectrumWindow; ++n)
        weighted_[n] = window[n] * hann_[n];
    kiss_fftr(config_.get(), weighted_.data(), bins_.data());

    // A sine of amplitude A at a band's centre puts A * N / 2 into that bin
    // of the plain transform; the window's mean of 1/2 halves that again.
    constexpr float kScale = 4.0f / kSpectrumWindow;
    for (int k = 0; k < kSpectrumBands; ++k)
        bands_[k] = std::hypot(bins_[k].r, bins_[k].i) * kScale;
    return bands_.data();
}
