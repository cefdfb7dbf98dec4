// The embedded music module: its layout, checked field by field the way a
// loader walks it, that its composer still writes exactly these bytes, and
// that libopenmpt plays it.

#include "platform/resources.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The trailer is part of the whole, so the last sample should end at 561705 - 678 = 561027.
constexpr std::size_t kModuleBytes = 561705;
constexpr std::size_t kTrailerBytes = 678;
constexpr int kChannels = 18;
constexpr int kPatterns = 11;
constexpr int kInstruments = 19;
// One above the highest playable note: notes run from 1 to 96, and 0 is an empty cell.
constexpr uint8_t kKeyOff = 97;
// Four octaves of 12 keys, which is also half of the 96-entry keymap.
constexpr int kRightHalfOffset = 48;

// A field left out of the packed data stays 0, so here 0 means nothing given.
struct Cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct PatternLayout {
    int rows = 0;
    std::vector<Cell> cells;  // row-major, kChannels a row
};

// Lengths and loop points are kept as the file states them. relativeNote is signed, since a sample
// may be transposed down.
struct SampleLayout {
    uint32_t bytes = 0, loopStart = 0, loopLength = 0;
    uint8_t type = 0, panning = 0;
    int8_t relativeNote = 0;
};

// The keymap gives a sample index for each key. Notes count from 1 and keys from 0, so note 48
// looks up key 47 and note 49 looks up key 48.
struct InstrumentLayout {
    uint32_t sampleHeaderSize = 0;
    uint8_t keymap[96] = {};
    std::vector<SampleLayout> samples;
};

// Filled in file order by appending; after a read error it holds only the patterns and instruments
// completed before it.
struct ModuleLayout {
    std::vector<PatternLayout> patterns;
    std::vector<InstrumentLayout> instruments;
    std::size_t end = 0;  // first byte after the last sample's data
};

// Little-endian reads that refuse to run past the end of the data.
class Reader {
public:
    // The data is borrowed and must outlive the reader.
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    // Compares with what is left and does not add to the position, so a huge count cannot wrap
    // round. This relies on pos_ not exceeding size_.
    bool canRead(std::size_t count) const { return count <= size_ - pos_; }
    std::size_t position() const { return pos_; }
    // The position just past the last byte is allowed. A refused seek leaves the position where it
    // was.
    bool seek(std::size_t pos)
    {
        if (pos > size_)
            return false;
        pos_ = pos;
        return true;
    }
    // Has no check of its own, so the caller must have asked canRead for the bytes it takes, here
    // and in the wider reads built on it.
    uint8_t u8() { return data_[pos_++]; }
    uint16_t u16()
    {
        // The low byte is read in a statement of its own because C++ does not fix the order of two
        // calls within one expression; swapped calls would swap the bytes.
        uint16_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
    }
    uint32_t u32()
    {
        uint32_t low = u16();
        return low | static_cast<uint32_t>(u16()) << 16;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Walks patterns, instruments and samples as a player does. Returns an error
// text, empty when the whole module could be read.
std::string readLayout(const unsigned char* data, std::size_t size, ModuleLayout& layout)
{
    Reader in(data, size);
    // The 80 bytes reach past the last header field read below, so the two seeks and the reads
    // after them cannot fail.
    if (!in.canRead(80) || std::memcmp(data, "Extended Module: ", 17) != 0)
        return "not an extended module";
    in.seek(60);
    const uint32_t headerSize = in.u32();
    in.seek(70);
    const uint16_t patterns = in.u16();
    const uint16_t instruments = in.u16();
    // The header size counts from byte 60, where the size itself is stored: 60 + 276 = 336, just
    // after the 256-byte order table that starts at byte 80.
    if (!in.seek(60 + std::size_t{headerSize}))
        return "header runs past the end";

    for (int p = 0; p < patterns; ++p) {
        const std::size_t start = in.position();
        if (!in.canRead(9))
            return "pattern header " + std::to_string(p) + " cut short";
        const uint32_t length = in.u32();
        in.u8();  // packing type
        PatternLayout pattern;
        pattern.rows = in.u16();
        const uint16_t packed = in.u16();
        // The stated header length decides where the cells begin, not the 9 bytes read so far.
        // After this the packed data is known to lie inside the file.
        if (!in.seek(start + length) || !in.canRead(packed))
            return "pattern " + std::to_string(p) + " runs past the end";
        const std::size_t dataEnd = in.position() + packed;
        // Counts with the expected 18 channels and not the header's own number, which the header
        // test compares separately. A module with another channel count would fail here with a
        // cell error.
        for (int i = 0; i < pattern.rows * kChannels; ++i) {
            if (!in.canRead(1) || in.position() >= dataEnd)
                return "pattern " + std::to_string(p) + " has fewer cells than rows";
            Cell cell;
            uint8_t flags = in.u8();
            // A byte with the top bit set says which fields follow: 0x83 means note and
            // instrument, the rest stay 0. With the top bit clear the byte is the note itself and
            // the other four fields all follow, which 0x1e expresses as flags without bit 0.
            if (!(flags & 0x80)) {
                cell.note = flags;
                flags = 0x1e;
            }
            // Adds up the bytes this cell still needs, so they can be checked against the
            // pattern's end before any is read: 2 for 0x83, 4 for 0x1e. The double negation turns
            // a masked bit into 1.
            const int fields = (flags & 1) + !!(flags & 2) + !!(flags & 4) + !!(flags & 8) + !!(flags & 16);
            if (in.position() + fields > dataEnd)
                return "pattern " + std::to_string(p) + " cell runs past its data";
            if (flags & 1)
                cell.note = in.u8();
            if (flags & 2)
                cell.instrument = in.u8();
            if (flags & 4)
                cell.volume = in.u8();
            if (flags & 8)
                cell.effect = in.u8();
            if (flags & 16)
                cell.param = in.u8();
            pattern.cells.push_back(cell);
        }
        // Leftover bytes mean the cells were misread or the stated size is wrong, even when the
        // number of cells came out right.
        if (in.position() != dataEnd)
            return "pattern " + std::to_string(p) + " has data left after its last cell";
        layout.patterns.push_back(pattern);
    }

    for (int i = 0; i < instruments; ++i) {
        const std::size_t start = in.position();
        // More than is needed here: the last field read is the keymap, bytes 33 to 128 of the
        // instrument.
        if (!in.canRead(243))
            return "instrument " + std::to_string(i) + " cut short";
        const uint32_t length = in.u32();
        // Jumps over the fields between the length and the sample count, which the tests do not
        // use.
        in.seek(start + 27);
        const uint16_t sampleCount = in.u16();
        InstrumentLayout instrument;
        instrument.sampleHeaderSize = in.u32();
        for (uint8_t& key : instrument.keymap)
            key = in.u8();
        // The length counts from the instrument's start, so this skips the rest of its header,
        // whatever its size, and lands on the first sample header.
        if (!in.seek(start + length))
            return "instrument " + std::to_string(i) + " runs past the end";
        // The file stores all sample headers of an instrument first and then all their data in the
        // same order, hence two loops.
        for (int s = 0; s < sampleCount; ++s) {
            if (!in.canRead(40))
                return "sample header cut short";
            const std::size_t sampleStart = in.position();
            SampleLayout sample;
            sample.bytes = in.u32();
            sample.loopStart = in.u32();
            sample.loopLength = in.u32();
            in.u8();  // volume
            in.u8();  // finetune
            sample.type = in.u8();
            sample.panning = in.u8();
            sample.relativeNote = static_cast<int8_t>(in.u8());
            // Skips the remaining header bytes. The step is a fixed 40, not the stated
            // sampleHeaderSize; a test below requires the two to be equal. The result needs no
            // check because canRead(40) has passed.
            in.seek(sampleStart + 40);
            instrument.samples.push_back(sample);
        }
        for (const SampleLayout& sample : instrument.samples) {
            if (!in.canRead(sample.bytes))
                return "sample data runs past the end";
            // The sound data is stepped over without being decoded; only its extent matters here.
            in.seek(in.position() + sample.bytes);
        }
        layout.instruments.push_back(instrument);
    }
    layout.end = in.position();
    return {};
}

// A missing file comes back as an empty vector, so a comparison of sizes is what reveals it.
std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

// The module is found and parsed once for the whole suite and shared through static members, which
// the tests only read.
class EmbeddedMusic : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ResourceBytes bytes = findResource("OXMMUSIC");
        data = bytes.data;
        size = bytes.size;
        // readLayout appends, so a second run of the suite in the same process would otherwise add
        // to the old lists.
        layout = ModuleLayout{};
        if (data != nullptr)
            layoutError = readLayout(data, size, layout);
    }

    void SetUp() override
    {
        // Repeated before each test, so a missing or unreadable module fails there and no test
        // body indexes a null pointer or a half-filled layout.
        ASSERT_NE(data, nullptr) << "OXMMUSIC is not embedded";
        ASSERT_EQ(layoutError, "");
    }

    // Reads a little-endian number from its highest byte down: for the bytes 04 01 it takes 01
    // first, then 01 << 8 | 04 = 0x0104. The width may be at most 4, and the offset is not
    // checked.
    uint32_t field(std::size_t offset, int width) const
    {
        uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | data[offset + i];
        return value;
    }

    static const unsigned char* data;
    static std::size_t size;
    static ModuleLayout layout;
    static std::string layoutError;
};

const unsigned char* EmbeddedMusic::data = nullptr;
std::size_t EmbeddedMusic::size = 0;
ModuleLayout EmbeddedMusic::layout;
std::string EmbeddedMusic::layoutError;

TEST_F(EmbeddedMusic, HeaderHoldsTheSongSettings)
{
    // Fatal, because the reads below use fixed offsets into the data.
    ASSERT_EQ(size, kModuleBytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 17), "Extended Module: ");
    EXPECT_EQ(data[37], 0x1A);

    struct Field {
        const char* name;
        std::size_t offset;
        int width;
        uint32_t value;
    };
    // Offsets count from the start of the file and widths are in bytes.
    const Field fields[] = {
        {"format version", 58, 2, 0x0104},
        {"header size", 60, 4, 276},
        {"song length", 64, 2, 11},
        {"restart position", 66, 2, 1},
        {"channels", 68, 2, kChannels},
        {"patterns", 70, 2, kPatterns},
        {"instruments", 72, 2, kInstruments},
        {"flags (linear frequencies)", 74, 2, 1},
        {"ticks per row", 76, 2, 6},
        {"beats per minute", 78, 2, 110},
    };
    for (const Field& f : fields)
        EXPECT_EQ(field(f.offset, f.width), f.value) << f.name;

    // The song plays patterns 0 to 10 once each in order; the table has a fixed 256 places and the
    // unused ones are 0.
    for (int position = 0; position < 256; ++position)
        EXPECT_EQ(data[80 + position], position < kPatterns ? position : 0) << "order position " << position;
}

TEST_F(EmbeddedMusic, PatternFiveIsTheShortOne)
{
    // The size must be right before the loop indexes by the expected count.
    ASSERT_EQ(layout.patterns.size(), std::size_t{kPatterns});
    for (int p = 0; p < kPatterns; ++p)
        EXPECT_EQ(layout.patterns[p].rows, p == 5 ? 16 : 64) << "pattern " << p;
}

// Every sound is a stereo pair: the left half is struck by a note in the low
// half of the keyboard on an even channel, the right half by the same note
// four octaves up on the channel next to it, on the same row.
TEST_F(EmbeddedMusic, NotesSoundOnPairedChannels)
{
    int notes = 0;
    for (std::size_t p = 0; p < layout.patterns.size(); ++p) {
        const PatternLayout& pattern = layout.patterns[p];
        for (int row = 0; row < pattern.rows; ++row) {
            for (int channel = 0; channel < kChannels; channel += 2) {
                // Cells are stored row by row: row 2, channel 4 is cell 2 * 18 + 4 = 40, and its
                // partner is cell 41.
                const Cell& left = pattern.cells[row * kChannels + channel];
                const Cell& right = pattern.cells[row * kChannels + channel + 1];
                SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " +
                             std::to_string(channel));
                EXPECT_EQ(left.instrument, right.instrument);
                EXPECT_EQ(left.effect, right.effect);
                EXPECT_EQ(left.param, right.param);
                // An empty cell and a key-off have no pitch, so they must match as they are and
                // not four octaves apart.
                if (left.note == kKeyOff || left.note == 0) {
                    EXPECT_EQ(right.note, left.note);
                } else {
                    // Keeps the shifted note inside the keyboard: 48 becomes 96, the highest note,
                    // while 49 would become 97, which is the key-off.
                    EXPECT_LE(left.note, kRightHalfOffset);
                    EXPECT_EQ(right.note, left.note + kRightHalfOffset);
                    EXPECT_GE(left.instrument, 1);
                    EXPECT_LE(left.instrument, kInstruments);
                    ++notes;
                }
            }
        }
    }
    // Without a lower limit, patterns full of empty cells would pass every check above.
    EXPECT_GT(notes, 1000);
}

TEST_F(EmbeddedMusic, InstrumentsHoldTheTwoHalvesOfAStereoSound)
{
    ASSERT_EQ(layout.instruments.size(), std::size_t{kInstruments});
    for (int i = 0; i < kInstruments; ++i) {
        const InstrumentLayout& instrument = layout.instruments[i];
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        ASSERT_EQ(instrument.samples.size(), 2u);
        EXPECT_EQ(instrument.sampleHeaderSize, 40u);
        // Keys 0 to 47 play the first sample and 48 to 95 the second, so the note alone picks the
        // half: note 1 the left, note 49 the right.
        for (int key = 0; key < 96; ++key)
            EXPECT_EQ(instrument.keymap[key], key < kRightHalfOffset ? 0 : 1) << "key " << key;

        const SampleLayout& left = instrument.samples[0];
        const SampleLayout& right = instrument.samples[1];
        for (const SampleLayout& sample : {left, right}) {
            // In the type byte, bit 0x10 marks 16-bit data and the lowest two bits give the kind
            // of loop, with 0 for none.
            EXPECT_EQ(sample.type & 0x10, 0x10) << "not 16-bit";
            EXPECT_EQ(sample.type & 0x03, 0) << "looped";
            EXPECT_EQ(sample.loopStart, 0u);
            EXPECT_EQ(sample.loopLength, 0u);
            EXPECT_GT(sample.bytes, 0u);
            // The length is in bytes, and a 16-bit sample value takes two of them.
            EXPECT_EQ(sample.bytes % 2, 0u);
        }
        // 0 is the far left and 255 the far right, so the two samples together make up the stereo
        // picture.
        EXPECT_EQ(left.panning, 0);
        EXPECT_EQ(right.panning, 255);
        // The right half is played four octaves up, so it is transposed four
        // octaves down: both halves sound at the same pitch.
        EXPECT_EQ(right.relativeNote, left.relativeNote - kRightHalfOffset);
    }
}

// After the last sample come chunks of our own, each a four-letter name and
// a length, that fill the rest of the file exactly.
TEST_F(EmbeddedMusic, TrailerIsWholeChunks)
{
    ASSERT_EQ(size - layout.end, kTrailerBytes);
    std::size_t pos = layout.end;
    int chunks = 0;
    while (pos < size) {
        // A name and a length take 8 bytes. Checking this first also keeps the unsigned size - pos
        // - 8 below from wrapping round.
        ASSERT_GE(size - pos, 8u);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isalnum(data[pos + i])) << "chunk name byte " << i << " at " << pos;
        const uint32_t length = field(pos + 4, 4);
        // Since no chunk may reach past the end, the loop can only stop with pos equal to size,
        // which is what makes the fit exact.
        ASSERT_LE(length, size - pos - 8) << "chunk at " << pos;
        pos += 8 + length;
        ++chunks;
    }
    EXPECT_GE(chunks, 1);
}

TEST_F(EmbeddedMusic, ComposerWritesTheseBytes)
{
    const std::string out = ::testing::TempDir() + "asset_music_test_OXMMUSIC.xm";
    // A file left by an earlier run must not pass for this run's output.
    std::remove(out.c_str());
    const std::string command = "'" INVITATION_BUILD_DIR "/compose_music' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> composed = readFile(out);
    std::remove(out.c_str());

    const std::vector<unsigned char> asset = readFile(INVITATION_SOURCE_DIR "/assets/OXMMUSIC.xm");
    // Has to hold before std::mismatch, which is given no end for the asset.
    ASSERT_EQ(composed.size(), asset.size());
    const auto mismatch = std::mismatch(composed.begin(), composed.end(), asset.begin());
    EXPECT_TRUE(mismatch.first == composed.end())
        << "first difference at byte " << (mismatch.first - composed.begin());
    // Closes the circle: composer and asset file agree above, and here the asset file agrees with
    // the embedded bytes. The form with both ends also compares the lengths.
    EXPECT_TRUE(std::equal(asset.begin(), asset.end(), data, data + size)) << "the program carries another module";
}

TEST_F(EmbeddedMusic, LibopenmptPlaysTheFirstFiftySeconds)
{
    constexpr int kRate = 44100;
    std::ostringstream log;
    // The library's messages go to this stream and not to the test output; what it objected to
    // while loading is read from the warnings below.
    openmpt::module module(data, size, log);
    EXPECT_EQ(module.get_metadata("warnings"), "");
    EXPECT_EQ(module.get_num_orders(), kPatterns);
    EXPECT_EQ(module.get_num_channels(), kChannels);

    // Levels: the intro under the first words, and the two seconds after the
    // titles appear at 33.0 s, where the drop lands.
    const std::size_t frames = 50 * kRate;
    std::vector<float> left(frames), right(frames);
    std::size_t done = 0;
    while (done < frames) {
        // Asks for at most 4096 frames. 50 s are 2205000 frames, so 538 full blocks leave a last
        // one of 1352, and the limit keeps it inside the buffers.
        const std::size_t got = module.read(kRate, std::min<std::size_t>(4096, frames - done), &left[done], &right[done]);
        // A read of 0 frames means the song has ended; without this check the loop would not
        // finish.
        ASSERT_GT(got, 0u) << "playback stopped at " << done << " frames";
        done += got;
    }
    // Root mean square over both channels, hence the division by twice the number of frames. The
    // span must not be empty and must end by 50 s: 1.0 to 8.0 covers frames 44100 up to 352800.
    auto rms = [&](double from, double to) {
        double sum = 0.0;
        const std::size_t a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
        for (std::size_t i = a; i < b; ++i)
            sum += double{left[i]} * left[i] + double{right[i]} * right[i];
        return std::sqrt(sum / (2.0 * (b - a)));
    };
    // The output is floating point and is not limited to the range from -1 to 1, so an overdriven
    // mix shows up as a peak of 1 or more.
    float peak = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});

    EXPECT_LT(peak, 1.0f) << "the mix clips";
    // The drop is measured against the intro, not a fixed level: an intro of 0.05 demands more
    // than 0.1. The separate lower limit on the intro keeps near silence from meeting that ratio.
    const double intro = rms(1.0, 8.0), drop = rms(33.0, 35.0);
    EXPECT_GT(intro, 0.01) << "the intro is silent";
    EXPECT_GT(drop, 2.0 * intro) << "no build-up from the intro to the drop";
    EXPECT_GT(rms(0.0, 50.0), 0.05);
}

}  // namespace
