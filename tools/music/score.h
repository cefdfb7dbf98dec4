#pragma once

// The arrangement: what each of the nine stereo voices plays in each bar.
//
// The show's titles and spectrum bars appear 33.0 s after the music starts,
// which at 6 ticks a row and 110 BPM is row 242. So that the drop lands
// exactly there on a bar line, bar lines sit two rows into every pattern
// (rows 2, 18, 34 and 50); bar 15 starts at row 242, position 3 row 50.
// Every pattern is a multiple of 16 rows long, so the grid holds through the
// short pattern and across the loop back to position 1.
//
// Sections by bar (16 rows each), with where they start (position:row) and
// their times from the start of the music:
//    0- 3  Intro       pad and bell only            0:02   0.3- 9.0 s
//    4- 7  Pulse       half-time kick, sub bass     1:02   9.0-17.7 s
//    8-11  Groove      full beat, bass, arpeggio    2:02  17.7-26.5 s
//   12-14  Rise        snare roll, riser            3:02  26.5-33.0 s
//   15-22  Theme       the drop: everything, lead   3:50  33.0-50.5 s
//   23-30  Variation   rolling bass, lead up high   6:34  50.5-67.9 s
//   31-34  Bridge      chip lead over the groove    8:34  67.9-76.6 s
//   35-38  Finale      theme again with counterline 9:34  76.6-85.4 s
//   39-40  Turnaround  back down, into Pulse       10:34  85.4-89.5 s
// The song restarts at position 1 (row 64), in the last two rows of bar 3;
// bar 40 runs over the end of the song into exactly those two rows, so the
// arrangement writes the same thing there for both bars.

#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "instruments.h"

namespace music {

constexpr int kVoices = 9;  // each voice is a pair of channels, left and right
constexpr int kBarRows = 16;
constexpr int kFirstBarRow = 2;
constexpr int kBars = 41;
constexpr int kSongRows = 10 * 64 + 16;
constexpr int kRestartRow = 64;

enum Voice {
  kDrumVoice,   // kick, boom
  kBeatVoice,   // snare, clap, toms
  kHatVoice,    // closed and open hats
  kBassVoice,   // bass, sub bass
  kPadVoice,    // pads
  kArpVoice,    // arpeggio, boom at the drop
  kLeadVoice,   // lead, bell
  kFxVoice,     // crash, riser
  kExtraVoice,  // second pad, stabs, chip lead
};

enum class Section { Intro, Pulse, Groove, Rise, Theme, Variation, Bridge, Finale, Turnaround };

inline Section sectionOf(int bar) {
  if (bar < 4) return Section::Intro;
  if (bar < 8) return Section::Pulse;
  if (bar < 12) return Section::Groove;
  if (bar < 15) return Section::Rise;
  if (bar < 23) return Section::Theme;
  if (bar < 31) return Section::Variation;
  if (bar < 35) return Section::Bridge;
  if (bar < 39) return Section::Finale;
  return Section::Turnaround;
}

inline bool isDrop(Section s) {
  return s == Section::Theme || s == Section::Variation || s == Section::Finale;
}

struct Chord {
  int pitchClass;  // 0 = C
  bool minor;
};

// A minor throughout; the E major chord is the pull back to A minor.
inline Chord chordOf(int bar) {
  static const char* const names[kBars] = {
      "Am", "F",  "C", "G", "Am", "F",  "C", "G",  "Am", "F", "C",  "G",  "F", "G",
      "E",  "Am", "F", "C", "G",  "Am", "F", "G",  "E",  "Dm", "F", "C",  "G", "Dm",
      "F",  "E",  "E", "F", "G",  "Am", "E", "Am", "F",  "C", "G",  "F",  "G"};
  static const int classes[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char* name = names[bar];
  return {classes[name[0] - 'A'], name[1] == 'm'};
}

// The chord root placed in a register: the lowest pitch of that pitch class
// at or above `floor`.
inline int rootAtOrAbove(const Chord& chord, int floor) {
  return floor + ((chord.pitchClass - floor) % 12 + 12) % 12;
}

struct NoteEvent {
  int instrument = 0;
  int pitch = 0;
  int velocity = -1;       // 0..64; -1: the instrument's own level
  int rightVelocity = -1;  // -1: same as the left half
  uint8_t effect = 0;
  uint8_t param = 0;
  bool keyOff = false;
};

class Arrangement {
 public:
  Arrangement() : rows_(kFirstBarRow + kBars * kBarRows) {}

  static int rowOf(int bar, int step) { return kFirstBarRow + bar * kBarRows + step; }

  void play(int bar, int step, int voice, int instrument, int pitch, int velocity = -1) {
    NoteEvent e;
    e.instrument = instrument;
    e.pitch = pitch;
    e.velocity = velocity;
    put(bar, step, voice, e);
  }
  void keyOff(int bar, int step, int voice) {
    NoteEvent e;
    e.keyOff = true;
    put(bar, step, voice, e);
  }
  void put(int bar, int step, int voice, const NoteEvent& e) {
    int row = rowOf(bar, step);
    if (row < 0 || row >= static_cast<int>(rows_.size())) throw std::out_of_range("event outside the song");
    rows_[row][voice] = e;
  }

  const std::optional<NoteEvent>& at(int row, int voice) const { return rows_[row][voice]; }
  std::optional<NoteEvent>& at(int row, int voice) { return rows_[row][voice]; }
  int rowCount() const { return static_cast<int>(rows_.size()); }

 private:
  std::vector<std::array<std::optional<NoteEvent>, kVoices>> rows_;
};

// Reads a pitch such as "C5", "G#4" or "Bb3" (C4 = 60).
inline int parsePitch(const std::string& token) {
  static const int classes[] = {9, 11, 0, 2, 4, 5, 7};
  if (token.empty() || token[0] < 'A' || token[0] > 'G') throw std::invalid_argument("bad pitch " + token);
  int pitchClass = classes[token[0] - 'A'];
  std::size_t i = 1;
  if (i < token.size() && token[i] == '#') pitchClass += 1, ++i;
  else if (i < token.size() && token[i] == 'b') pitchClass -= 1, ++i;
  if (i >= token.size() || !std::isdigit(static_cast<unsigned char>(token[i])))
    throw std::invalid_argument("bad pitch " + token);
  int octave = std::atoi(token.c_str() + i);
  return 12 * (octave + 1) + pitchClass;
}

// Writes one bar of a melody given as sixteen steps: a pitch starts a note,
// "-" lets it ring on and "." releases it.
inline void playLine(Arrangement& a, int bar, int voice, int instrument, const std::string& steps, int velocity) {
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  while (pos < steps.size()) {
    while (pos < steps.size() && steps[pos] == ' ') ++pos;
    std::size_t end = steps.find(' ', pos);
    if (end == std::string::npos) end = steps.size();
    if (end > pos) tokens.push_back(steps.substr(pos, end - pos));
    pos = end;
  }
  if (tokens.size() != kBarRows) throw std::invalid_argument("a bar needs 16 steps: " + steps);
  for (int step = 0; step < kBarRows; ++step) {
    const std::string& token = tokens[step];
    if (token == "-") continue;
    if (token == ".") {
      a.keyOff(bar, step, voice);
      continue;
    }
    a.play(bar, step, voice, instrument, parsePitch(token), velocity);
  }
}

// --- Drums -----------------------------------------------------------------

inline void writeDrums(Arrangement& a) {
  for (int bar = 0; bar < kBars; ++bar) {
    Section s = sectionOf(bar);
    switch (s) {
      case Section::Intro:
        if (bar >= 2)
          for (int step = 2; step < 16; step += 4) a.play(bar, step, kHatVoice, kClosedHat, 60, 20);
        break;
      case Section::Pulse:
      case Section::Turnaround:
        a.play(bar, 0, kDrumVoice, kKick, 60, 44);
        a.play(bar, 8, kDrumVoice, kKick, 60, 40);
        for (int step = 2; step < 16; step += 4) a.play(bar, step, kHatVoice, kClosedHat, 60, bar == 40 ? 20 : 28);
        if (bar == 7) a.play(bar, 12, kBeatVoice, kClap, 60, 30);
        break;
      case Section::Groove:
        for (int step = 0; step < 16; step += 4) a.play(bar, step, kDrumVoice, kKick, 60, 50);
        a.play(bar, 4, kBeatVoice, kClap, 60, 42);
        a.play(bar, 12, kBeatVoice, kClap, 60, 42);
        for (int step = 0; step < 16; ++step) a.play(bar, step, kHatVoice, kClosedHat, 60, step % 4 == 2 ? 34 : 18);
        break;
      case Section::Rise: {
        int last = bar == 14 ? 14 : 16;  // a breath before the drop
        for (int step = 0; step < last; step += 4) a.play(bar, step, kDrumVoice, kKick, 60, 54);
        if (bar == 14) a.play(bar, 10, kDrumVoice, kKick, 60, 46);
        // The roll doubles its speed each bar and swells into the drop.
        int spacing = bar == 12 ? 4 : bar == 13 ? 2 : 1;
        for (int step = 0; step < last; step += spacing) {
          double progress = (bar - 12 + step / 16.0) / 3.0;
          a.play(bar, step, kBeatVoice, kSnare, 60, 20 + static_cast<int>(30 * progress));
        }
        int hatsEnd = bar == 14 ? 8 : 16;
        for (int step = 0; step < hatsEnd; ++step) a.play(bar, step, kHatVoice, kClosedHat, 60, step % 2 ? 14 : 26);
        break;
      }
      case Section::Theme:
      case Section::Variation:
      case Section::Finale: {
        if (bar != 15) a.play(bar, 0, kDrumVoice, kKick, 60, 58);  // bar 15 opens with the boom
        for (int step = 4; step < 16; step += 4) a.play(bar, step, kDrumVoice, kKick, 60, 58);
        int backbeat = s == Section::Variation ? kClap : kSnare;
        a.play(bar, 4, kBeatVoice, backbeat, 60, 50);
        a.play(bar, 12, kBeatVoice, backbeat, 60, 50);
        for (int step = 0; step < 16; ++step) {
          if (step % 4 == 2) a.play(bar, step, kHatVoice, kOpenHat, 60, 30);
          else a.play(bar, step, kHatVoice, kClosedHat, 60, step % 2 ? 18 : 28);
        }
        // A tom run closes every fourth bar of the drops.
        if ((bar - 15) % 4 == 3) {
          a.play(bar, 13, kBeatVoice, kTom, 55, 44);
          a.play(bar, 14, kBeatVoice, kTom, 50, 46);
          a.play(bar, 15, kBeatVoice, kTom, 45, 48);
        }
        break;
      }
      case Section::Bridge:
        for (int step = 0; step < 16; step += 4) a.play(bar, step, kDrumVoice, kKick, 60, 54);
        a.play(bar, 4, kBeatVoice, kClap, 60, 44);
        a.play(bar, 12, kBeatVoice, kClap, 60, 44);
        for (int step = 0; step < 16; ++step) {
          if (step % 4 == 2) a.play(bar, step, kHatVoice, kOpenHat, 60, 26);
          else if (step % 2 == 0) a.play(bar, step, kHatVoice, kClosedHat, 60, 24);
        }
        break;
    }
  }
}

// --- Bass ------------------------------------------------------------------

inline void writeBass(Arrangement& a) {
  for (int bar = 0; bar < kBars; ++bar) {
    Section s = sectionOf(bar);
    int root = rootAtOrAbove(chordOf(bar), 28);  // E1 up to D#2
    switch (s) {
      case Section::Intro:
        break;
      case Section::Pulse:
      case Section::Turnaround:
        a.play(bar, 0, kBassVoice, kSubBass, root, 52);
        a.play(bar, 8, kBassVoice, kSubBass, root, 46);
        break;
      case Section::Groove:
      case Section::Bridge:
        // Off-beat eighths, each released at once: the gaps are the groove.
        for (int step = 2; step < 16; step += 4) {
          a.play(bar, step, kBassVoice, kBass, root, 46);
          a.keyOff(bar, step + 1, kBassVoice);
        }
        break;
      case Section::Rise: {
        int last = bar == 14 ? 14 : 16;
        for (int step = 0; step < last; step += 2) {
          a.play(bar, step, kBassVoice, kBass, root, 38);
          a.keyOff(bar, step + 1, kBassVoice);
        }
        break;
      }
      case Section::Theme:
      case Section::Finale:
        // Octave eighths.
        for (int step = 0; step < 16; step += 2) {
          a.play(bar, step, kBassVoice, kBass, step % 4 ? root + 12 : root, step % 4 ? 44 : 50);
          a.keyOff(bar, step + 1, kBassVoice);
        }
        break;
      case Section::Variation:
        // Rolling sixteenths that leave the beat to the kick.
        for (int step = 0; step < 16; ++step) {
          if (step % 4 == 0) a.keyOff(bar, step, kBassVoice);
          else a.play(bar, step, kBassVoice, kBass, step % 4 == 3 ? root + 12 : root, step % 4 == 1 ? 50 : 42);
        }
        break;
    }
  }
}

// --- Chords ----------------------------------------------------------------

inline void writeChords(Arrangement& a) {
  for (int bar = 0; bar < kBars; ++bar) {
    Section s = sectionOf(bar);
    Chord chord = chordOf(bar);
    int padRoot = rootAtOrAbove(chord, 48);
    int padInstrument = chord.minor ? kPadMinor : kPadMajor;
    bool extraFree = !isDrop(s) && s != Section::Bridge;
    // Where the extra voice is free, the pads alternate between two voices so
    // that each chord rings out while the next one swells in.
    int voice = (extraFree && bar % 2) ? kExtraVoice : kPadVoice;
    int velocity = 40;
    switch (s) {
      case Section::Intro: velocity = 30 + 2 * bar; break;
      case Section::Pulse: velocity = 38; break;
      case Section::Groove: velocity = 40; break;
      case Section::Rise: velocity = 38; break;
      case Section::Bridge: velocity = 46; break;
      case Section::Turnaround: velocity = 38; break;
      default: velocity = 40; break;
    }
    a.play(bar, 0, voice, padInstrument, padRoot, velocity);
    if (bar == 14) {
      a.keyOff(bar, 14, kPadVoice);
      a.keyOff(bar, 14, kExtraVoice);
    }

    int stabRoot = rootAtOrAbove(chord, 60);
    int stab = chord.minor ? kStabMinor : kStabMajor;
    if (s == Section::Theme)
      for (int step = 2; step < 16; step += 4) a.play(bar, step, kExtraVoice, stab, stabRoot, 30);
    if (s == Section::Variation)
      for (int step : {0, 3, 6, 10, 12}) a.play(bar, step, kExtraVoice, stab, stabRoot, step == 0 ? 34 : 28);
  }
}

// Chord tones for the arpeggios: root, third, fifth and the two above.
inline std::array<int, 5> arpTones(const Chord& chord, int floor) {
  int root = rootAtOrAbove(chord, floor);
  int third = chord.minor ? 3 : 4;
  return {root, root + third, root + 7, root + 12, root + 12 + third};
}

inline void writeArpeggio(Arrangement& a) {
  static const int shape[16] = {0, 2, 3, 2, 1, 2, 4, 2, 0, 2, 3, 2, 1, 2, 4, 3};
  for (int bar = 0; bar < kBars; ++bar) {
    Section s = sectionOf(bar);
    std::array<int, 5> tones = arpTones(chordOf(bar), 57);
    bool play = (s == Section::Pulse && bar >= 6) || s == Section::Groove || s == Section::Rise ||
                (s == Section::Theme && bar >= 16) || s == Section::Variation || s == Section::Finale;
    if (!play) continue;
    int last = bar == 14 ? 14 : 16;
    int spacing = s == Section::Pulse ? 2 : 1;
    int base = s == Section::Pulse ? 20 : s == Section::Groove ? 26 : 30;
    for (int step = 0; step < last; step += spacing) {
      // Alternate notes lean left and right.
      NoteEvent e;
      e.instrument = kArp;
      e.pitch = tones[shape[step]];
      bool leftLean = (step / spacing) % 2 == 0;
      e.velocity = leftLean ? base + 6 : base - 6;
      e.rightVelocity = leftLean ? base - 6 : base + 6;
      a.put(bar, step, kArpVoice, e);
    }
  }
}

// --- Melodies --------------------------------------------------------------

inline void writeMelodies(Arrangement& a) {
  // The bell over the opening chords; the turnaround repeats its F and G bars.
  const char* const bell[4] = {
      "A5 - - - E5 - - - C5 - - - E5 - - -",
      "A5 - - - F5 - - - C5 - - - F5 - - -",
      "G5 - - - E5 - - - C5 - - - E5 - G5 -",
      "D5 - - - B4 - - - G4 - - - B4 - D5 -",
  };
  // The intro and the turnaround play the bell at its own level (the two
  // must agree: the end of bar 40 is the end of bar 3 once the song loops).
  for (int bar = 0; bar < 8; ++bar) playLine(a, bar, kLeadVoice, kBell, bell[bar % 4], bar < 4 ? -1 : 56);
  playLine(a, 39, kLeadVoice, kBell, bell[1], -1);
  playLine(a, 40, kLeadVoice, kBell, bell[3], -1);
  // The very first note leans left, as if the music came in from one side:
  // only its right half is turned down.
  a.at(Arrangement::rowOf(0, 0), kLeadVoice)->rightVelocity = 40;

  const char* const theme[8] = {
      "E5 - - E5 - - D5 - C5 - - - D5 - E5 -",   // Am
      "C5 - - - - - A4 - C5 - - - D5 - C5 -",    // F
      "E5 - - E5 - - G5 - E5 - - - D5 - C5 -",   // C
      "D5 - - - - - B4 - G4 - - - - - . .",      // G
      "E5 - - E5 - - D5 - C5 - - - D5 - E5 -",   // Am
      "F5 - - - E5 - D5 - C5 - - - A4 - C5 -",   // F
      "D5 - - D5 - - E5 - D5 - - - B4 - G4 -",   // G
      "G#4 - - - - - B4 - E5 - - - - - . .",     // E
  };
  const char* const variation[8] = {
      "A5 - - G5 - - F5 - E5 - - - D5 - F5 -",   // Dm
      "A5 - - - - - G5 - F5 - - - C5 - F5 -",    // F
      "E5 - - G5 - - C6 - G5 - - - E5 - G5 -",   // C
      "D5 - - - - - B4 - D5 - - - G5 - . .",     // G
      "A5 - - G5 - - F5 - E5 - - - D5 - F5 -",   // Dm
      "A5 - - - C6 - A5 - G5 - - - F5 - E5 -",   // F
      "E5 - - - G#5 - - - B5 - - - G#5 - - -",   // E
      "E5 - - - - - E5 - D5 - C5 - B4 - G#4 -",  // E
  };
  for (int i = 0; i < 8; ++i) {
    playLine(a, 15 + i, kLeadVoice, kLead, theme[i], 44);
    playLine(a, 23 + i, kLeadVoice, kLead, variation[i], 42);
  }
  for (int i = 0; i < 4; ++i) playLine(a, 35 + i, kLeadVoice, kLead, theme[i], 46);

  // The bridge hands the tune to the chip lead, in running eighths.
  const char* const bridge[4] = {
      "C5 - A4 - C5 - F5 - E5 - C5 - A4 - C5 -",        // F
      "D5 - B4 - D5 - G5 - F5 - D5 - B4 - D5 -",        // G
      "E5 - C5 - E5 - A5 - G5 - E5 - C5 - E5 -",        // Am
      "B4 - G#4 - B4 - E5 - G#5 - E5 - B4 - G#4 -",     // E
  };
  for (int i = 0; i < 4; ++i) playLine(a, 31 + i, kExtraVoice, kChipLead, bridge[i], 38);

  // In the finale the chip lead runs the chord tones above the theme.
  static const int counterShape[8] = {3, 1, 2, 4, 3, 2, 1, 2};
  for (int bar = 35; bar < 39; ++bar) {
    std::array<int, 5> tones = arpTones(chordOf(bar), 64);
    for (int i = 0; i < 8; ++i) {
      a.play(bar, 2 * i, kExtraVoice, kChipLead, tones[counterShape[i]], 24);
      a.keyOff(bar, 2 * i + 1, kExtraVoice);
    }
  }
}

// --- Effects ---------------------------------------------------------------

inline void writeEffects(Arrangement& a) {
  // Crashes mark the start of the beat and every four bars of the drops.
  a.play(4, 0, kFxVoice, kCrash, 60, 22);
  a.play(8, 0, kFxVoice, kCrash, 60, 30);
  for (int bar : {15, 19, 23, 27, 31, 35}) a.play(bar, 0, kFxVoice, kCrash, 60, bar == 15 ? 52 : 40);

  // The riser climbs by whole tones and gets louder and more frequent.
  const int steps[] = {0, 8, 0, 8, 0, 4, 8};
  const int bars[] = {12, 12, 13, 13, 14, 14, 14};
  for (int i = 0; i < 7; ++i) a.play(bars[i], steps[i], kFxVoice, kRiser, 60 + 2 * i, 26 + 3 * i);

  // The drop itself: a low boom under the crash.
  a.play(15, 0, kArpVoice, kBoom, 60, 64);
}

inline Arrangement composeArrangement() {
  Arrangement a;
  writeDrums(a);
  writeBass(a);
  writeChords(a);
  writeArpeggio(a);
  writeMelodies(a);
  writeEffects(a);
  return a;
}

}  // namespace music
