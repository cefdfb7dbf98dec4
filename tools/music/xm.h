#pragma once

// The Extended Module file as the composer writes it: header, packed
// patterns, instruments with their sample headers and delta-coded 16-bit
// sample data, then the trailing chunks. All values are little-endian.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace music {
namespace xm {

constexpr uint16_t kVersion = 0x0104;
constexpr uint32_t kHeaderSize = 276;  // counted from the header-size field at offset 60
constexpr std::size_t kHeaderSizeOffset = 60;
constexpr std::size_t kPatternHeaderSize = 9;
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;
constexpr uint8_t kKeyOff = 97;
constexpr int kKeymapSize = 96;
constexpr int kMaxEnvelopePoints = 12;

// One pattern cell; 0 means "absent" for every field, as the packing does.
struct Cell {
  uint8_t note = 0;  // 1..96, or kKeyOff
  uint8_t instrument = 0;
  uint8_t volume = 0;  // volume column byte (0x10 + level for a set-volume)
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Pattern {
  int rows = 64;
  int channels = 0;
  std::vector<Cell> cells;  // row-major

  Pattern(int rowCount, int channelCount)
      : rows(rowCount), channels(channelCount), cells(static_cast<std::size_t>(rowCount) * channelCount) {}
  Cell& at(int row, int channel) { return cells[static_cast<std::size_t>(row) * channels + channel]; }
  const Cell& at(int row, int channel) const {
    return cells[static_cast<std::size_t>(row) * channels + channel];
  }
};

struct Sample {
  std::string name;
  std::vector<int16_t> frames;
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct EnvelopePoint {
  uint16_t tick;
  uint16_t value;  // 0..64
};

struct Envelope {
  std::vector<EnvelopePoint> points;  // empty: envelope off
  int sustainPoint = -1;              // -1: no sustain
};

struct AutoVibrato {
  uint8_t type = 0, sweep = 0, depth = 0, rate = 0;
};

struct Instrument {
  std::string name;
  std::array<uint8_t, kKeymapSize> keymap{};  // sample index for each note
  std::vector<Sample> samples;
  Envelope volumeEnvelope;
  AutoVibrato vibrato;
  uint16_t fadeout = 0;
};

struct Module {
  std::string name;
  std::string trackerName;
  int channels = 0;
  int restartPosition = 0;
  bool linearFrequencies = true;
  int tempo = 6;  // ticks per row
  int bpm = 125;
  std::vector<uint8_t> order;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
  std::vector<uint8_t> trailer;  // chunks after the last sample
};

class Writer {
 public:
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // A fixed-width text field, padded with `pad`; longer text is cut.
  void text(const std::string& s, std::size_t width, char pad = '\0') {
    for (std::size_t i = 0; i < width; ++i) u8(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
  }
  void raw(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }

  std::vector<uint8_t> bytes;
};

// Packs a pattern the way trackers store it: a flag byte says which fields
// follow, and a cell with all five fields goes unpacked, which is one byte
// shorter than flagging them all.
inline std::vector<uint8_t> packPattern(const Pattern& pattern) {
  Writer out;
  for (const Cell& cell : pattern.cells) {
    bool all = cell.note && cell.instrument && cell.volume && cell.effect && cell.param;
    if (all) {
      out.u8(cell.note);
      out.u8(cell.instrument);
      out.u8(cell.volume);
      out.u8(cell.effect);
      out.u8(cell.param);
      continue;
    }
    uint8_t flags = 0x80;
    if (cell.note) flags |= 0x01;
    if (cell.instrument) flags |= 0x02;
    if (cell.volume) flags |= 0x04;
    if (cell.effect) flags |= 0x08;
    if (cell.param) flags |= 0x10;
    out.u8(flags);
    if (cell.note) out.u8(cell.note);
    if (cell.instrument) out.u8(cell.instrument);
    if (cell.volume) out.u8(cell.volume);
    if (cell.effect) out.u8(cell.effect);
    if (cell.param) out.u8(cell.param);
  }
  return out.bytes;
}

inline std::size_t packedPatternBytes(const std::vector<Pattern>& patterns) {
  std::size_t total = 0;
  for (const Pattern& p : patterns) total += kPatternHeaderSize + packPattern(p).size();
  return total;
}

// Everything except the sample data, which is two bytes a frame.
inline std::size_t fixedBytes(const Module& module) {
  std::size_t total = kHeaderSizeOffset + kHeaderSize + packedPatternBytes(module.patterns);
  for (const Instrument& instrument : module.instruments)
    total += kInstrumentHeaderSize + kSampleHeaderSize * instrument.samples.size();
  return total + module.trailer.size();
}

inline void writeEnvelopePoints(Writer& out, const Envelope& envelope) {
  for (int i = 0; i < kMaxEnvelopePoints; ++i) {
    bool used = i < static_cast<int>(envelope.points.size());
    out.u16(used ? envelope.points[i].tick : 0);
    out.u16(used ? envelope.points[i].value : 0);
  }
}

inline void writeInstrument(Writer& out, const Instrument& instrument) {
  const std::size_t start = out.bytes.size();
  out.u32(kInstrumentHeaderSize);
  out.text(instrument.name, 22);
  out.u8(0);  // type
  out.u16(static_cast<uint16_t>(instrument.samples.size()));
  out.u32(kSampleHeaderSize);
  for (uint8_t sample : instrument.keymap) out.u8(sample);
  const Envelope& volume = instrument.volumeEnvelope;
  writeEnvelopePoints(out, volume);
  writeEnvelopePoints(out, Envelope{});  // no panning envelope
  out.u8(static_cast<uint8_t>(volume.points.size()));
  out.u8(0);  // panning points
  out.u8(static_cast<uint8_t>(volume.sustainPoint < 0 ? 0 : volume.sustainPoint));
  out.u8(0);  // volume loop start
  out.u8(0);  // volume loop end
  out.u8(0);  // panning sustain
  out.u8(0);  // panning loop start
  out.u8(0);  // panning loop end
  uint8_t volumeType = 0;
  if (!volume.points.empty()) volumeType |= 1;
  if (!volume.points.empty() && volume.sustainPoint >= 0) volumeType |= 2;
  out.u8(volumeType);
  out.u8(0);  // panning type
  out.u8(instrument.vibrato.type);
  out.u8(instrument.vibrato.sweep);
  out.u8(instrument.vibrato.depth);
  out.u8(instrument.vibrato.rate);
  out.u16(instrument.fadeout);
  while (out.bytes.size() - start < kInstrumentHeaderSize) out.u8(0);  // reserved

  for (const Sample& sample : instrument.samples) {
    out.u32(static_cast<uint32_t>(sample.frames.size() * 2));
    out.u32(0);  // loop start
    out.u32(0);  // loop length
    out.u8(sample.volume);
    out.u8(static_cast<uint8_t>(sample.finetune));
    out.u8(0x10);  // 16-bit, no loop
    out.u8(sample.panning);
    out.u8(static_cast<uint8_t>(sample.relativeNote));
    out.u8(0);  // reserved
    out.text(sample.name, 22);
  }
  for (const Sample& sample : instrument.samples) {
    // Stored as differences from the previous frame, wrapping in 16 bits.
    int16_t previous = 0;
    for (int16_t frame : sample.frames) {
      out.u16(static_cast<uint16_t>(static_cast<uint16_t>(frame) - static_cast<uint16_t>(previous)));
      previous = frame;
    }
  }
}

inline std::vector<uint8_t> serialize(const Module& module) {
  Writer out;
  out.text("Extended Module: ", 17);
  out.text(module.name, 20);
  out.u8(0x1A);
  out.text(module.trackerName, 20, ' ');
  out.u16(kVersion);
  out.u32(kHeaderSize);
  out.u16(static_cast<uint16_t>(module.order.size()));
  out.u16(static_cast<uint16_t>(module.restartPosition));
  out.u16(static_cast<uint16_t>(module.channels));
  out.u16(static_cast<uint16_t>(module.patterns.size()));
  out.u16(static_cast<uint16_t>(module.instruments.size()));
  out.u16(module.linearFrequencies ? 1 : 0);
  out.u16(static_cast<uint16_t>(module.tempo));
  out.u16(static_cast<uint16_t>(module.bpm));
  for (std::size_t i = 0; i < 256; ++i) out.u8(i < module.order.size() ? module.order[i] : 0);

  for (const Pattern& pattern : module.patterns) {
    std::vector<uint8_t> packed = packPattern(pattern);
    out.u32(kPatternHeaderSize);
    out.u8(0);  // packing type
    out.u16(static_cast<uint16_t>(pattern.rows));
    out.u16(static_cast<uint16_t>(packed.size()));
    out.raw(packed);
  }
  for (const Instrument& instrument : module.instruments) writeInstrument(out, instrument);
  out.raw(module.trailer);
  return out.bytes;
}

}  // namespace xm
}  // namespace music
