#pragma once

// The nineteen instruments of the music, every one synthesised here. Each is
// rendered twice, once for each stereo half: the left half goes into the
// instrument's first sample (panned hard left) and the right half into its
// second (panned hard right). The halves differ where width helps (noise
// seeds, detune, oscillator phases) and are identical where the low end must
// stay centred (kick, sub, the bass fundamental).

#include <cmath>
#include <cstdint>
#include <vector>

#include "synth.h"
#include "xm.h"

namespace music {

enum class Side { Left, Right };

// The numbers the patterns use; they are the instruments' places in the file.
enum InstrumentId : uint8_t {
  kKick = 1,
  kSnare,
  kClap,
  kClosedHat,
  kOpenHat,
  kCrash,
  kTom,
  kBass,
  kSubBass,
  kPadMinor,
  kPadMajor,
  kStabMinor,
  kStabMajor,
  kLead,
  kArp,
  kBell,
  kChipLead,
  kRiser,
  kBoom,
};
constexpr int kInstrumentCount = 19;

struct RenderContext {
  double rate;         // frames per second of the sample
  double hz;           // fundamental at the native rate (nominal for drums)
  std::size_t frames;  // length of the sample
  Side side;
  uint64_t seed;  // differs between the halves

  double length() const { return frames / rate; }
  bool right() const { return side == Side::Right; }
};

using RenderFunction = std::vector<double> (*)(const RenderContext&);

struct InstrumentDesign {
  InstrumentId id;
  const char* name;
  // The sample rate is 8363 Hz (the rate of an untransposed sample at the
  // reference note) times 2^(rateStep/12), so the transposition that
  // restores the pitch is a whole number of semitones and needs no finetune.
  int rateStep;
  int nativePitch;  // MIDI pitch the sample sounds at its own rate
  // The left half is played by notes pitch - keyShift (the low half of the
  // keyboard), the right half by the same note four octaves up.
  int keyShift;
  double seconds;
  // The instrument's place in the mix: the patterns' velocities (0..64) are
  // scaled by it, and a note without a velocity plays at 64 times it.
  double level;
  int releaseTicks;  // > 0: key-off fades the note out over this many ticks
  xm::AutoVibrato vibrato;
  RenderFunction render;
};

constexpr double kReferenceRate = 8363.0;

inline double sampleRate(const InstrumentDesign& design) {
  return kReferenceRate * std::pow(2.0, design.rateStep / 12.0);
}

// XM plays a sample at the reference rate for note 49 (C-4) plus the
// sample's relative note. The left sample must reach its own rate when the
// note nativePitch - keyShift is played.
inline int leftRelativeNote(const InstrumentDesign& design) {
  return 49 + design.rateStep - (design.nativePitch - design.keyShift);
}

constexpr int kRightHalfOffset = 48;  // right half: four octaves higher notes

// The volume-column value for a velocity.
inline int mixVolume(const InstrumentDesign& design, int velocity) {
  long v = std::lround(velocity * design.level);
  return v > 64 ? 64 : static_cast<int>(v);
}

// --- Drums -----------------------------------------------------------------

inline std::vector<double> renderKick(const RenderContext& c) {
  std::vector<double> out(c.frames);
  Random noise(c.seed);
  double phase = 0.0, click = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double hz = 47.0 + 125.0 * std::exp(-t / 0.03) + 320.0 * std::exp(-t / 0.004);
    phase += hz / c.rate;
    double body = std::sin(kTwoPi * phase) * fadeIn(t, 0.0015) * std::exp(-t / 0.21);
    click += (noise.bipolar() - click) * 0.45;
    double x = body + 0.5 * click * std::exp(-t / 0.004);
    out[i] = softClip(x, 1.8) * fadeOutAtEnd(t, c.length(), 0.05);
  }
  return out;
}

inline std::vector<double> renderSnare(const RenderContext& c) {
  std::vector<double> out(c.frames);
  Random noise(c.seed);
  StateVariableFilter highPass, lowPass;
  double phase1 = 0.0, phase2 = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    phase1 += 185.0 * (1.0 + 0.5 * std::exp(-t / 0.012)) / c.rate;
    phase2 += 330.0 * (1.0 + 0.3 * std::exp(-t / 0.010)) / c.rate;
    double tone = (0.7 * std::sin(kTwoPi * phase1) + 0.35 * std::sin(kTwoPi * phase2)) * std::exp(-t / 0.06);
    double n = highPass.process(noise.bipolar(), 1200.0, 0.7, c.rate).high;
    n = lowPass.process(n, 7500.0, 0.7, c.rate).low * std::exp(-t / 0.10);
    double x = (0.8 * tone + 1.1 * n) * fadeIn(t, 0.001);
    out[i] = softClip(x, 1.5) * fadeOutAtEnd(t, c.length(), 0.03);
  }
  return out;
}

inline std::vector<double> renderClap(const RenderContext& c) {
  std::vector<double> out(c.frames);
  Random noise(c.seed);
  StateVariableFilter band;
  // Several hands a few milliseconds apart; the halves hear them at slightly
  // different moments, which is what makes a clap wide.
  const double shift = c.right() ? 0.0012 : 0.0;
  const double bursts[] = {0.0, 0.010 + shift, 0.021 - shift, 0.031};
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double env = 0.0;
    for (int b = 0; b < 3; ++b)
      if (t >= bursts[b]) env += std::exp(-(t - bursts[b]) / 0.0045);
    if (t >= bursts[3]) env += 1.2 * std::exp(-(t - bursts[3]) / 0.085);
    double n = band.process(noise.bipolar(), 1150.0, 1.6, c.rate).band;
    out[i] = softClip(2.2 * n * env, 1.3) * fadeOutAtEnd(t, c.length(), 0.03);
  }
  return out;
}

// The six square oscillators of a classic analogue hat, in Hz.
inline std::vector<double> metalHz() { return {205.3, 304.4, 369.6, 522.7, 540.0, 800.0}; }

inline std::vector<double> renderHat(const RenderContext& c, double decay) {
  std::vector<double> out(c.frames);
  Random noise(c.seed);
  std::vector<double> hz = metalHz(), phases;
  for (std::size_t k = 0; k < hz.size(); ++k) phases.push_back(noise.uniform());
  StateVariableFilter highPass, presence;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double raw = 0.65 * squareCluster(hz, phases, t, c.rate) + 0.35 * noise.bipolar();
    double h = highPass.process(raw, 7000.0, 0.8, c.rate).high;
    h += 0.5 * presence.process(raw, 9500.0, 1.2, c.rate).band;
    double env = fadeIn(t, 0.0008) * std::exp(-t / decay);
    out[i] = h * env * fadeOutAtEnd(t, c.length(), 0.02);
  }
  return out;
}

inline std::vector<double> renderClosedHat(const RenderContext& c) { return renderHat(c, 0.022); }
inline std::vector<double> renderOpenHat(const RenderContext& c) { return renderHat(c, 0.11); }

inline std::vector<double> renderCrash(const RenderContext& c) {
  std::vector<double> out(c.frames);
  Random random(c.seed);
  struct Partial {
    double hz, phase, amplitude;
  };
  std::vector<Partial> partials;
  for (int k = 0; k < 40; ++k)
    partials.push_back({2000.0 + 5400.0 * random.uniform(), random.uniform(), 0.3 + 0.7 * random.uniform()});
  StateVariableFilter highPass, air;
  const double tail = std::fmin(0.3, 0.4 * c.length());
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double metal = 0.0;
    for (const Partial& p : partials) metal += p.amplitude * std::sin(kTwoPi * (p.hz * t + p.phase));
    metal /= std::sqrt(static_cast<double>(partials.size()));
    double raw = 0.45 * metal + 0.8 * random.bipolar();
    double h = highPass.process(raw, 2600.0, 0.7, c.rate).high;
    h += 0.3 * air.process(raw, 6500.0, 1.0, c.rate).band;
    double env = fadeIn(t, 0.002) * (0.35 * std::exp(-t / 0.05) + 0.65 * std::exp(-t / 0.45));
    out[i] = h * env * fadeOutAtEnd(t, c.length(), tail);
  }
  return out;
}

inline std::vector<double> renderTom(const RenderContext& c) {
  std::vector<double> out(c.frames);
  Random noise(c.seed);
  StateVariableFilter skin;
  double phase = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    phase += c.hz * (1.0 + 0.55 * std::exp(-t / 0.035)) / c.rate;
    double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.16);
    double n = skin.process(noise.bipolar(), 3.0 * c.hz, 2.0, c.rate).band * std::exp(-t / 0.02);
    double x = (body + 0.35 * n) * fadeIn(t, 0.001);
    out[i] = softClip(x, 1.4) * fadeOutAtEnd(t, c.length(), 0.04);
  }
  return out;
}

inline std::vector<double> renderBoom(const RenderContext& c) {
  std::vector<double> out(c.frames);
  Random noise(c.seed);
  StateVariableFilter rumble;
  double phase = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    phase += (36.0 + 80.0 * std::exp(-t / 0.12)) / c.rate;
    double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.5);
    double n = rumble.process(noise.bipolar(), 420.0, 0.8, c.rate).low * std::exp(-t / 0.07);
    double x = (body + 0.9 * n) * fadeIn(t, 0.002);
    out[i] = softClip(x, 1.5) * fadeOutAtEnd(t, c.length(), 0.15);
  }
  return out;
}

inline std::vector<double> renderRiser(const RenderContext& c) {
  std::vector<double> out(c.frames);
  Random noise(c.seed);
  StateVariableFilter band;
  double phase = 0.0;
  const double length = c.length();
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double centre = 350.0 * std::pow(10.0, t / length);
    phase += 0.5 * centre / c.rate;
    double n = band.process(noise.bipolar(), centre, 2.5, c.rate).band;
    double x = 1.6 * n + 0.12 * std::sin(kTwoPi * phase);
    double env = std::pow(t / length, 1.3) * fadeIn(t, 0.02);
    out[i] = x * env * fadeOutAtEnd(t, length, 0.03);
  }
  return out;
}

// --- Bass ------------------------------------------------------------------

inline std::vector<double> renderBass(const RenderContext& c) {
  std::vector<double> out(c.frames);
  StateVariableFilter filter;
  // The sine under the saws is the same in both halves: the fundamental
  // stays in the middle and only the buzz above it spreads.
  double sub = 0.0;
  double saw1 = c.right() ? 0.37 : 0.0, saw2 = c.right() ? 0.61 : 0.13;
  const double up = centsToRatio(6.0), down = centsToRatio(-6.0);
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    sub += c.hz / c.rate;
    saw1 += c.hz * up / c.rate;
    saw2 += c.hz * down / c.rate;
    double saws = 0.5 * (bandlimitedSaw(saw1, c.hz * up, c.rate) + bandlimitedSaw(saw2, c.hz * down, c.rate));
    double cutoff = 260.0 + 2400.0 * std::exp(-t / 0.085);
    double buzz = filter.process(saws, cutoff, 1.3, c.rate).low;
    double env = fadeIn(t, 0.003) * (0.75 + 0.25 * std::exp(-t / 0.25)) * std::exp(-t / 2.5);
    double x = (0.6 * std::sin(kTwoPi * sub) + 0.8 * buzz) * env;
    out[i] = softClip(x, 1.4) * fadeOutAtEnd(t, c.length(), 0.06);
  }
  return out;
}

inline std::vector<double> renderSubBass(const RenderContext& c) {
  std::vector<double> out(c.frames);
  double phase = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    phase += c.hz / c.rate;
    double theta = kTwoPi * phase;
    double x = std::sin(theta) + 0.18 * std::sin(2.0 * theta) + 0.06 * std::sin(3.0 * theta);
    double env = fadeIn(t, 0.012) * std::exp(-t / 4.0);
    out[i] = softClip(0.9 * x * env, 1.2) * fadeOutAtEnd(t, c.length(), 0.25);
  }
  return out;
}

// --- Chords ----------------------------------------------------------------

// Root, fifth, octave, the tenth that decides minor or major, and the twelfth:
// an open voicing that stays clear when the bass sits under it.
inline std::vector<int> padVoicing(bool minor) { return {0, 7, 12, minor ? 15 : 16, 19}; }

inline std::vector<double> renderPad(const RenderContext& c, bool minor) {
  std::vector<double> out(c.frames);
  Random random(c.seed);
  const std::vector<int> voicing = padVoicing(minor);
  const double levels[] = {1.0, 0.75, 0.7, 0.65, 0.45};
  const double leftCents[] = {-13.0, -5.0, 0.0, 6.0, 14.0};
  const double rightCents[] = {-12.0, -6.0, 1.0, 5.0, 13.0};
  struct Voice {
    double hz, phase, level;
  };
  std::vector<Voice> voices;
  for (std::size_t n = 0; n < voicing.size(); ++n) {
    for (int d = 0; d < 5; ++d) {
      double cents = (c.right() ? rightCents : leftCents)[d];
      double hz = c.hz * std::pow(2.0, voicing[n] / 12.0) * centsToRatio(cents);
      voices.push_back({hz, random.uniform(), levels[n] / 5.0});
    }
  }
  StateVariableFilter filter;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double sum = 0.0;
    for (Voice& v : voices) {
      v.phase += v.hz / c.rate;
      sum += v.level * bandlimitedSaw(v.phase, v.hz, c.rate);
    }
    double cutoff = 900.0 + 1300.0 * (1.0 - std::exp(-t / 0.7));
    double x = filter.process(sum, cutoff, 0.7, c.rate).low;
    out[i] = x * fadeIn(t, 0.35) * fadeOutAtEnd(t, c.length(), 0.5);
  }
  return out;
}

inline std::vector<double> renderPadMinor(const RenderContext& c) { return renderPad(c, true); }
inline std::vector<double> renderPadMajor(const RenderContext& c) { return renderPad(c, false); }

inline std::vector<double> renderStab(const RenderContext& c, bool minor) {
  std::vector<double> out(c.frames);
  Random random(c.seed);
  const int voicing[] = {0, minor ? 3 : 4, 7, 12};
  const double leftCents[] = {-9.0, 0.0, 9.0};
  const double rightCents[] = {-7.0, 2.0, 10.0};
  struct Voice {
    double hz, phase;
  };
  std::vector<Voice> voices;
  for (int interval : voicing)
    for (int d = 0; d < 3; ++d)
      voices.push_back({c.hz * std::pow(2.0, interval / 12.0) * centsToRatio((c.right() ? rightCents : leftCents)[d]),
                        random.uniform()});
  StateVariableFilter filter;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double sum = 0.0;
    for (Voice& v : voices) {
      v.phase += v.hz / c.rate;
      sum += bandlimitedSaw(v.phase, v.hz, c.rate);
    }
    sum /= static_cast<double>(voices.size());
    double cutoff = 1000.0 + 5200.0 * std::exp(-t / 0.08);
    double x = filter.process(sum, cutoff, 1.1, c.rate).low;
    out[i] = x * fadeIn(t, 0.002) * std::exp(-t / 0.15) * fadeOutAtEnd(t, c.length(), 0.05);
  }
  return out;
}

inline std::vector<double> renderStabMinor(const RenderContext& c) { return renderStab(c, true); }
inline std::vector<double> renderStabMajor(const RenderContext& c) { return renderStab(c, false); }

// --- Melody ----------------------------------------------------------------

inline std::vector<double> renderLead(const RenderContext& c) {
  std::vector<double> out(c.frames);
  StateVariableFilter filter;
  const double upHz = c.hz * centsToRatio(c.right() ? 5.0 : 7.0);
  const double downHz = c.hz * centsToRatio(c.right() ? -8.0 : -7.0);
  double a = c.right() ? 0.25 : 0.0, b = c.right() ? 0.8 : 0.5, s = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    a += upHz / c.rate;
    b += downHz / c.rate;
    s += c.hz / c.rate;
    double x = 0.5 * bandlimitedSaw(a, upHz, c.rate) + 0.5 * bandlimitedSaw(b, downHz, c.rate) +
               0.35 * bandlimitedPulse(s, 0.5, c.hz, c.rate);
    double cutoff = 3000.0 + 4000.0 * std::exp(-t / 0.12);
    double y = filter.process(x, cutoff, 1.1, c.rate).low;
    double env = fadeIn(t, 0.006) * (0.72 + 0.28 * std::exp(-t / 0.18)) * std::exp(-t / 3.0);
    out[i] = y * env * fadeOutAtEnd(t, c.length(), 0.1);
  }
  return out;
}

inline std::vector<double> renderArp(const RenderContext& c) {
  std::vector<double> out(c.frames);
  StateVariableFilter filter;
  const double duty = c.right() ? 0.32 : 0.3;
  const double hz = c.hz * centsToRatio(c.right() ? 4.0 : 0.0);
  double phase = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    phase += hz / c.rate;
    double x = bandlimitedPulse(phase, duty, hz, c.rate);
    double cutoff = 1400.0 + 5000.0 * std::exp(-t / 0.035);
    double y = filter.process(x, cutoff, 1.4, c.rate).low;
    out[i] = y * fadeIn(t, 0.001) * std::exp(-t / 0.065) * fadeOutAtEnd(t, c.length(), 0.03);
  }
  return out;
}

// Two-operator FM with a non-integer ratio: the inharmonic sidebands are what
// make it ring like a bell rather than buzz like a reed.
inline std::vector<double> renderBell(const RenderContext& c) {
  std::vector<double> out(c.frames);
  const double hz = c.hz * centsToRatio(c.right() ? 4.0 : 0.0);
  const double modHz = 3.5 * hz;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    double index = 1.6 * std::exp(-t / 0.18) + 0.25;
    double x = std::sin(kTwoPi * hz * t + index * std::sin(kTwoPi * modHz * t));
    x += 0.25 * std::sin(kTwoPi * 2.0 * hz * t) * std::exp(-t / 0.12);
    out[i] = x * fadeIn(t, 0.002) * std::exp(-t / 0.30) * fadeOutAtEnd(t, c.length(), 0.08);
  }
  return out;
}

inline std::vector<double> renderChipLead(const RenderContext& c) {
  std::vector<double> out(c.frames);
  StateVariableFilter filter;
  double phase = 0.0;
  for (std::size_t i = 0; i < c.frames; ++i) {
    double t = i / c.rate;
    phase += c.hz / c.rate;
    // The duty cycle narrows as the note goes on, the old home-computer way
    // of making a square wave speak.
    double sweep = 1.0 - std::exp(-t / 0.12);
    double duty = c.right() ? 0.47 - 0.20 * sweep : 0.5 - 0.25 * sweep;
    double x = bandlimitedPulse(phase, duty, c.hz, c.rate);
    double y = filter.process(x, 4500.0, 0.7, c.rate).low;
    double env = fadeIn(t, 0.002) * (0.8 + 0.2 * std::exp(-t / 0.1));
    out[i] = y * env * fadeOutAtEnd(t, c.length(), 0.05);
  }
  return out;
}

// --- The table -------------------------------------------------------------

// Release envelopes are only given to the sounds that the patterns cut short
// with a key-off; the rest play out.
inline const std::vector<InstrumentDesign>& instrumentDesigns() {
  static const std::vector<InstrumentDesign> designs = {
      {kKick, "Kick", 5, 60, 24, 0.38, 0.43, 0, {}, renderKick},
      {kSnare, "Snare", 12, 60, 24, 0.26, 0.60, 0, {}, renderSnare},
      {kClap, "Clap", 12, 60, 24, 0.25, 0.60, 0, {}, renderClap},
      {kClosedHat, "Closed hat", 19, 60, 24, 0.07, 0.79, 0, {}, renderClosedHat},
      {kOpenHat, "Open hat", 17, 60, 24, 0.22, 0.79, 0, {}, renderOpenHat},
      {kCrash, "Crash", 12, 60, 24, 0.45, 0.53, 0, {}, renderCrash},
      {kTom, "Tom", 5, 50, 24, 0.35, 0.60, 0, {}, renderTom},
      {kBass, "Bass", 0, 33, 12, 0.8, 0.43, 6, {}, renderBass},
      {kSubBass, "Sub bass", -12, 33, 12, 1.4, 0.21, 20, {}, renderSubBass},
      {kPadMinor, "Pad minor", -5, 53, 24, 2.20, 0.70, 40, {}, renderPadMinor},
      {kPadMajor, "Pad major", -5, 53, 24, 2.20, 0.70, 40, {}, renderPadMajor},
      {kStabMinor, "Stab minor", 5, 64, 40, 0.40, 1.06, 0, {}, renderStabMinor},
      {kStabMajor, "Stab major", 5, 64, 40, 0.40, 1.06, 0, {}, renderStabMajor},
      {kLead, "Lead", 7, 74, 48, 0.80, 0.66, 8, {0, 40, 3, 14}, renderLead},
      {kArp, "Arp", 12, 76, 48, 0.22, 0.41, 0, {}, renderArp},
      {kBell, "Bell", 12, 76, 48, 0.60, 0.22, 0, {}, renderBell},
      {kChipLead, "Chip lead", 7, 72, 48, 0.42, 0.45, 4, {0, 24, 2, 18}, renderChipLead},
      {kRiser, "Riser", 5, 60, 24, 0.90, 0.60, 0, {}, renderRiser},
      {kBoom, "Boom", -5, 60, 24, 1.00, 0.46, 0, {}, renderBoom},
  };
  return designs;
}

inline const InstrumentDesign& designOf(int id) { return instrumentDesigns()[id - 1]; }

}  // namespace music
