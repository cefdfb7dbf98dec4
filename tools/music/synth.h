#pragma once

// Sound-making building blocks for the music's instruments: a seeded noise
// source, band-limited oscillators, a state-variable filter and envelope
// shapes. Everything works in double precision on plain vectors; nothing
// depends on the clock or on global state, so a render is the same every run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace music {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Frequency of a MIDI pitch (69 = A above middle C, 440 Hz).
inline double pitchToHz(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0); }

inline double centsToRatio(double cents) { return std::pow(2.0, cents / 1200.0); }

// xorshift64*: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 2685821657736338717ull) >> 32);
  }
  double uniform() { return next() / 4294967296.0; }  // [0, 1)
  double bipolar() { return 2.0 * uniform() - 1.0; }  // [-1, 1)

 private:
  uint64_t state_;
};

// A sawtooth built from its harmonics up to 45% of the sample rate. Low sample
// rates are the norm here (the module has a tight size budget), and a naive
// ramp would alias audibly; the Lanczos taper keeps the top harmonics from
// ringing.
inline double bandlimitedSaw(double phase, double hz, double rate) {
  int harmonics = static_cast<int>(0.45 * rate / hz);
  if (harmonics < 1) return 0.0;
  double sum = 0.0;
  double theta = kTwoPi * phase;
  for (int k = 1; k <= harmonics; ++k) {
    double x = kPi * k / (harmonics + 1);
    double taper = std::sin(x) / x;
    sum += taper * std::sin(k * theta) / k;
  }
  return sum * (2.0 / kPi);
}

// A pulse of the given duty cycle, as the difference of two saws.
inline double bandlimitedPulse(double phase, double duty, double hz, double rate) {
  return bandlimitedSaw(phase, hz, rate) - bandlimitedSaw(phase + duty, hz, rate);
}

// Square waves at unrelated frequencies summed into one metallic tone, the raw
// material of hats and cymbals.
inline double squareCluster(const std::vector<double>& hz, const std::vector<double>& phases,
                            double t, double rate) {
  double sum = 0.0;
  for (std::size_t i = 0; i < hz.size(); ++i) {
    double phase = hz[i] * t + phases[i];
    sum += bandlimitedPulse(phase, 0.5, hz[i], rate);
  }
  return sum / static_cast<double>(hz.size());
}

// Topology-preserving state-variable filter: stays stable while the cutoff
// sweeps every sample, which the plucks and risers rely on.
class StateVariableFilter {
 public:
  struct Outputs {
    double low, band, high;
  };
  Outputs process(double x, double cutoffHz, double q, double rate) {
    double limited = std::clamp(cutoffHz, 10.0, 0.45 * rate);
    double g = std::tan(kPi * limited / rate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = x - ic2_;
    double v1 = a1 * ic1_ + a2 * v3;
    double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k * v1 - v2};
  }

 private:
  double ic1_ = 0.0, ic2_ = 0.0;
};

// First-order high-pass, used to take the DC off noise and saturated signals.
class DcBlocker {
 public:
  double process(double x) {
    double y = x - previousIn_ + 0.995 * previousOut_;
    previousIn_ = x;
    previousOut_ = y;
    return y;
  }

 private:
  double previousIn_ = 0.0, previousOut_ = 0.0;
};

// Raised-cosine rise from 0 to 1 over `seconds`.
inline double fadeIn(double t, double seconds) {
  if (t >= seconds) return 1.0;
  if (t <= 0.0) return 0.0;
  return 0.5 - 0.5 * std::cos(kPi * t / seconds);
}

// Falls to exactly 0 at the end of a sample of `length` seconds, so a sample
// that plays out never stops with a click.
inline double fadeOutAtEnd(double t, double length, double seconds) {
  return fadeIn(length - t, seconds);
}

inline double softClip(double x, double drive) { return std::tanh(drive * x) / std::tanh(drive); }

// Scales both halves of a stereo sound by the same factor so that the louder
// one peaks at `peak`; the balance between the halves is part of the sound.
inline void normalizePair(std::vector<double>& left, std::vector<double>& right, double peak) {
  double top = 0.0;
  for (double v : left) top = std::max(top, std::fabs(v));
  for (double v : right) top = std::max(top, std::fabs(v));
  if (top <= 0.0) return;
  double gain = peak / top;
  for (double& v : left) v *= gain;
  for (double& v : right) v *= gain;
}

}  // namespace music
