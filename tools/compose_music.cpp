// Writes the show's music module:
//
//   compose_music OUTFILE
//
// Every instrument is synthesised here and the arrangement is written out
// as patterns; the output depends on nothing but this code, so the same
// binary writes the same bytes every run.

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "music/instruments.h"
#include "music/score.h"
#include "music/synth.h"
#include "music/xm.h"
#include "write_file.h"

namespace {

using namespace music;

// The module travels inside the program at exactly this size; the crash's
// tail takes up whatever the rest leaves over.
constexpr std::size_t kModuleBytes = 561705;
// Counts the two 8-byte chunk headers as well, which leaves 662 bytes for the two texts together.
constexpr std::size_t kTrailerBytes = 678;
// Voice v plays on channels 2v and 2v + 1, the left half on the first and the right on the second.
constexpr int kChannels = 2 * kVoices;
// Pattern lengths in playing order, 656 rows in all. The short sixth pattern covers rows 320 to
// 335, so the seventh starts at row 336.
constexpr int kPatternRows[] = {64, 64, 64, 64, 64, 16, 64, 64, 64, 64, 64};
constexpr int kPatternCount = sizeof(kPatternRows) / sizeof(kPatternRows[0]);
constexpr uint8_t kPanLeft = 0;
constexpr uint8_t kPanRight = 255;
constexpr double kSamplePeak = 0.98;
constexpr uint64_t kSeedBase = 0x7A51C0DEull;

// Turns an event into the cell for the left channel. Notes must land in 1 to kRightHalfOffset,
// because the keys above belong to the right half. A key-off carries nothing but its note value.
xm::Cell leftCell(const NoteEvent& e) {
  xm::Cell cell;
  if (e.keyOff) {
    cell.note = xm::kKeyOff;
    return cell;
  }
  const InstrumentDesign& design = designOf(e.instrument);
  int note = e.pitch - design.keyShift;
  if (note < 1 || note > kRightHalfOffset)
    throw std::range_error(std::string(design.name) + ": pitch " + std::to_string(e.pitch) + " out of range");
  cell.note = static_cast<uint8_t>(note);
  cell.instrument = static_cast<uint8_t>(e.instrument);
  // Volume column values from 0x10 up set the volume, so a mixed volume of 64 becomes 0x50. A
  // negative velocity leaves the column empty, and the sample's own volume applies.
  if (e.velocity >= 0) cell.volume = static_cast<uint8_t>(0x10 + mixVolume(design, e.velocity));
  cell.effect = e.effect;
  cell.param = e.param;
  return cell;
}

// Starts from the left cell, so the range check and effect are shared, then moves the note up into
// the right half's keys. A key-off goes back unshifted, as it is not a pitch.
xm::Cell rightCell(const NoteEvent& e) {
  xm::Cell cell = leftCell(e);
  if (e.keyOff) return cell;
  cell.note = static_cast<uint8_t>(cell.note + kRightHalfOffset);
  // A negative right velocity means the same as the left. The volume is worked out afresh, since
  // the copied one came from the left velocity; 0 leaves the column empty.
  int velocity = e.rightVelocity >= 0 ? e.rightVelocity : e.velocity;
  cell.volume = velocity >= 0 ? static_cast<uint8_t>(0x10 + mixVolume(designOf(e.instrument), velocity)) : 0;
  return cell;
}

bool sameEvent(const std::optional<NoteEvent>& a, const std::optional<NoteEvent>& b) {
  if (!a || !b) return !a && !b;
  return a->instrument == b->instrument && a->pitch == b->pitch && a->velocity == b->velocity &&
         a->rightVelocity == b->rightVelocity && a->effect == b->effect && a->param == b->param &&
         a->keyOff == b->keyOff;
}

// Bar 40 spills over the end of the song into the rows the loop comes back
// to; whatever it writes there must already be there.
void checkLoopSeam(const Arrangement& a) {
  // Row kSongRows + n is held against row kRestartRow + n, voice by voice. Two empty places match;
  // an event against an empty place does not.
  for (int row = kSongRows; row < a.rowCount(); ++row)
    for (int voice = 0; voice < kVoices; ++voice)
      if (!sameEvent(a.at(row, voice), a.at(row - kSongRows + kRestartRow, voice)))
        throw std::logic_error("the end of the song does not run into its restart: row " + std::to_string(row) +
                               ", voice " + std::to_string(voice));
}

// Cuts the arrangement into consecutive patterns: first is the song row where the current one
// begins, so the lengths in kPatternRows decide which rows go where. Rows past their sum are not
// written.
std::vector<xm::Pattern> writePatterns(const Arrangement& a) {
  std::vector<xm::Pattern> patterns;
  int first = 0;
  for (int rows : kPatternRows) {
    xm::Pattern pattern(rows, kChannels);
    for (int row = 0; row < rows; ++row) {
      for (int voice = 0; voice < kVoices; ++voice) {
        const std::optional<NoteEvent>& e = a.at(first + row, voice);
        if (!e) continue;
        pattern.at(row, 2 * voice) = leftCell(*e);
        pattern.at(row, 2 * voice + 1) = rightCell(*e);
      }
    }
    // The file format keeps a pattern's packed size in 16 bits.
    if (xm::packPattern(pattern).size() > 0xFFFF) throw std::length_error("pattern too large");
    patterns.push_back(pattern);
    first += rows;
  }
  return patterns;
}

// Full scale 1.0 becomes 32767. The clamp matters beyond that: 1.1 gives 36044, which would wrap
// to a negative sample if cast directly.
std::vector<int16_t> quantize(const std::vector<double>& signal) {
  std::vector<int16_t> frames(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    long v = std::lround(signal[i] * 32767.0);
    frames[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  return frames;
}

// Renders both halves; `extra` frames lengthen them beyond the design.
xm::Instrument buildInstrument(const InstrumentDesign& design, std::size_t extraLeft, std::size_t extraRight) {
  const double rate = sampleRate(design);
  const double hz = pitchToHz(design.nativePitch);
  const std::size_t frames = static_cast<std::size_t>(std::lround(design.seconds * rate));
  // The seeds differ between sides and between instruments but stay the same on every run, which
  // keeps the output repeatable.
  RenderContext left{rate, hz, frames + extraLeft, Side::Left, kSeedBase + 2u * design.id};
  RenderContext right{rate, hz, frames + extraRight, Side::Right, kSeedBase + 2u * design.id + 1u};
  std::vector<double> l = design.render(left), r = design.render(right);
  normalizePair(l, r, kSamplePeak);

  xm::Instrument instrument;
  instrument.name = design.name;
  // Keys count from 0 but notes from 1: note kRightHalfOffset is the last key of sample 0, and the
  // next note the first of sample 1.
  for (int key = 0; key < xm::kKeymapSize; ++key) instrument.keymap[key] = key < kRightHalfOffset ? 0 : 1;
  // The envelope holds at full volume on its first point until the key-off, then falls to silence
  // over releaseTicks ticks.
  if (design.releaseTicks > 0) {
    instrument.volumeEnvelope.points = {{0, 64}, {static_cast<uint16_t>(design.releaseTicks), 0}};
    instrument.volumeEnvelope.sustainPoint = 0;
  }
  instrument.vibrato = design.vibrato;

  const int relative = leftRelativeNote(design);
  xm::Sample leftSample;
  leftSample.name = std::string(design.name) + " L";
  leftSample.frames = quantize(l);
  leftSample.volume = static_cast<uint8_t>(mixVolume(design, 64));
  leftSample.panning = kPanLeft;
  leftSample.relativeNote = static_cast<int8_t>(relative);
  xm::Sample rightSample = leftSample;
  rightSample.name = std::string(design.name) + " R";
  rightSample.frames = quantize(r);
  rightSample.panning = kPanRight;
  // Undoes the shift rightCell adds to the note, so that both halves sound at the same pitch.
  rightSample.relativeNote = static_cast<int8_t>(relative - kRightHalfOffset);
  instrument.samples = {leftSample, rightSample};
  return instrument;
}

// The length field counts the body alone, not the 8 header bytes. The id must have four
// characters.
void appendChunk(std::vector<uint8_t>& out, const char* id, const std::string& body) {
  xm::Writer w;
  w.text(id, 4);
  w.u32(static_cast<uint32_t>(body.size()));
  w.text(body, body.size());
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
}

// Two chunks of our own after the last sample, which players skip: a note
// on how the music was made and the map of its sections. The map is padded
// with blanks to give the trailer its fixed size.
std::vector<uint8_t> writeTrailer() {
  const std::string about =
      "Duska Tarnik 3 invitation music, written by compose_music. Every instrument is synthesised "
      "(sine, saw, pulse and noise through filters and envelopes); no recorded sound is used. Each "
      "instrument holds the left and right halves of one stereo sound, played together on a pair of "
      "channels.";
  std::string map =
      "Bar lines at row 2 of every pattern, 16 rows a bar. Sections start at position:row 0:02 intro "
      "(pad, bell), 1:02 pulse (half-time kick, sub bass), 2:02 groove (beat, bass, arpeggio), 3:02 "
      "rise (snare roll, riser), 3:50 the drop into the theme (33.0 s), 6:34 variation, 8:34 bridge "
      "(chip lead), 9:34 finale, 10:34 turnaround; the song loops to position 1.";
  const std::size_t headers = 2 * 8;
  // Has to come before the padding, whose unsigned subtraction would wrap if the texts were too
  // long.
  if (headers + about.size() + map.size() > kTrailerBytes) throw std::length_error("trailer text too long");
  map.append(kTrailerBytes - headers - about.size() - map.size(), ' ');
  std::vector<uint8_t> trailer;
  appendChunk(trailer, "CMPS", about);
  appendChunk(trailer, "SECT", map);
  return trailer;
}

// Builds everything at its designed length first, measures it, then renders the crash again with
// enough extra frames to reach kModuleBytes.
xm::Module composeModule() {
  Arrangement arrangement = composeArrangement();
  checkLoopSeam(arrangement);

  xm::Module module;
  module.name = "Duska Tarnik 3";
  module.trackerName = "compose_music";
  module.channels = kChannels;
  // Position 1 begins at row 64, after the first pattern; kRestartRow has to mean the same row for
  // the seam check to hold.
  module.restartPosition = 1;
  module.linearFrequencies = true;
  // Six ticks a row at 2.5 / 110 s a tick make a row about 0.136 s. Position 3:50 is row 242,
  // hence the 33.0 s in the section map, which must follow any change here.
  module.tempo = 6;
  module.bpm = 110;
  for (int p = 0; p < kPatternCount; ++p) module.order.push_back(static_cast<uint8_t>(p));
  module.patterns = writePatterns(arrangement);
  module.trailer = writeTrailer();

  const std::vector<InstrumentDesign>& designs = instrumentDesigns();
  if (designs.size() != kInstrumentCount) throw std::logic_error("the instrument table is incomplete");
  for (std::size_t i = 0; i < designs.size(); ++i) {
    // The patterns refer to instruments by their place in the file.
    if (designs[i].id != i + 1) throw std::logic_error(std::string(designs[i].name) + " is out of place");
    module.instruments.push_back(buildInstrument(designs[i], 0, 0));
  }

  // Patterns, trailer and instruments must be in place before this count. Sample data is added
  // separately, at two bytes a frame.
  std::size_t size = xm::fixedBytes(module);
  for (const xm::Instrument& instrument : module.instruments)
    for (const xm::Sample& sample : instrument.samples) size += 2 * sample.frames.size();
  if (size > kModuleBytes) throw std::length_error("the instruments overrun the module size by " +
                                                   std::to_string(size - kModuleBytes) + " bytes");
  std::size_t spare = kModuleBytes - size;
  // A frame more on either side adds two bytes, so an odd remainder cannot be filled.
  if (spare % 2) throw std::logic_error("the module size cannot be reached with 16-bit samples");
  std::size_t extra = spare / 2;
  // An odd count gives the right half the additional frame: 101 splits into 50 and 51. The index
  // relies on the id check in the loop above.
  module.instruments[kCrash - 1] = buildInstrument(designOf(kCrash), extra / 2, extra - extra / 2);
  return module;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTFILE\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> bytes;
  try {
    // The checks along the way report by throwing, so a failed one ends here before the output
    // file is touched.
    bytes = xm::serialize(composeModule());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compose_music: %s\n", e.what());
    return 1;
  }
  // Confirms the size worked out in composeModule against the bytes really serialised, before
  // anything is written.
  if (bytes.size() != kModuleBytes) {
    std::fprintf(stderr, "compose_music: wrote %zu bytes instead of %zu\n", bytes.size(), kModuleBytes);
    return 1;
  }
  if (!writeFile(argv[1], bytes)) {
    std::fprintf(stderr, "compose_music: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
