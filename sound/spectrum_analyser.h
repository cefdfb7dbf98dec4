#pragma once

#include <kiss_fftr.h>

#include <array>
#include <cstdint>
#include <memory>

// What the spectrum is taken from: one window of mono samples, full scale
// +-1.0, oldest first.
constexpr int kSpectrumWindow = 1024;
// Linear magnitudes, lowest band first; band k is centred on
// k * mixRate / kSpectrumWindow.
constexpr int kSpectrumBands = kSpectrumWindow / 2;

// The mono mix of the samples handed to the output, kept long enough to take
// a window ending at the sample being heard, however much the output holds
// ahead of it. Positions count samples since the history was last cleared.
class SampleHistory {
public:
    // 1.5 s at 44.1 kHz: room for a window behind everything an output
    // queues and the latency of its device (the browser's keeps three
    // quarters of a second queued; see platform/web/sound_device.cpp).
    static constexpr int kCapacity = 1 << 16;

    SampleHistory();

    // Left and right are averaged: the spectrum describes what is heard, not
    // one side of it.
    void append(const std::int16_t* interleavedStereo, int frames);
    void clear();
    std::int64_t written() const { return written_; }

    // The kSpectrumWindow samples ending just before end (clamped to what
    // was written); positions never written or already overwritten read as
    // silence.
    void copyWindowEndingAt(std::int64_t end, float* window) const;

private:
    std::array<float, kCapacity> samples_;
    std::int64_t written_;
};

// Windowed real FFT of one window of samples. Everything it needs is made
// once, in the constructor, so analysing every frame allocates nothing.
class SpectrumAnalyser {
public:
    SpectrumAnalyser();

    // False when the FFT set-up could not be allocated; analyse() then gives
    // silence.
    bool valid() const { return config_ != nullptr; }

    // Scaled so that a full-scale sine at a band's centre reads 1.0 in that
    // band. The result lives in the analyser until the next call.
    const float* analyse(const float* window);

private:
    struct ConfigFree {
        void operator()(kiss_fftr_state* config) const { kiss_fftr_free(config); }
    };

    std::unique_ptr<kiss_fftr_state, ConfigFree> config_;
    std::array<float, kSpectrumWindow> hann_;
    std::array<float, kSpectrumWindow> weighted_;
    std::array<kiss_fft_cpx, kSpectrumBands + 1> bins_;
    std::array<float, kSpectrumBands> bands_;
};
