// The browser's TGA decoder, run natively on crafted pictures: each kind it
// takes, texel by texel, and each way a file can be damaged, by the result
// it reports.

#include "media/tga_decoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Field values for the 18-byte TGA header. The defaults describe a complete kind of picture, one
// uncompressed 24-bit pixel with no ID field or colour map, so a case names only what differs.
struct Header {
    unsigned idLength = 0;
    unsigned mapType = 0;
    // 1 is colour-mapped, 2 true colour and 3 grey; adding 8 gives the run-length coded form, so 9
    // and 10 are the coded 1 and 2.
    unsigned type = 2;
    // The pixel value that selects the first stored entry: with mapFirst 1 and mapLength 2, only
    // the values 1 and 2 name a colour.
    unsigned mapFirst = 0;
    unsigned mapLength = 0;
    unsigned mapBits = 0;
    unsigned width = 1;
    unsigned height = 1;
    unsigned bits = 24;
    // With neither direction bit set, the first stored pixel is the bottom left one.
    unsigned descriptor = 0;
};

constexpr unsigned kTopFirst = 0x20;
constexpr unsigned kRightFirst = 0x10;
constexpr int kMaxSide = 4096;

// The header followed by the rest of the file.
Bytes tga(const Header& h, const Bytes& rest)
{
    const auto low = [](unsigned value) { return static_cast<unsigned char>(value & 0xFF); };
    const auto high = [](unsigned value) { return static_cast<unsigned char>(value >> 8); };
    // Two-byte fields go low byte first, so a width of 4096 becomes 0x00, 0x10. The four zeros in
    // the middle are the picture's x and y origin.
    Bytes bytes = {low(h.idLength),  low(h.mapType),   low(h.type),     low(h.mapFirst), high(h.mapFirst),
                   low(h.mapLength), high(h.mapLength), low(h.mapBits),  0,               0,
                   0,                0,                low(h.width),    high(h.width),   low(h.height),
                   high(h.height),   low(h.bits),      low(h.descriptor)};
    // Appended a byte at a time: GCC 12 misreads an insert of an empty range
    // as a copy out of bounds.
    for (unsigned char byte : rest)
        bytes.push_back(byte);
    return bytes;
}

// Decodes from a buffer of exactly the file's size, so that a read past its
// end is caught by the address sanitizer.
TgaResult decode(const Bytes& bytes, DecodedPicture& picture, int maxSide = kMaxSide)
{
    // An empty file still gets one byte of storage, but the size handed to the decoder stays 0.
    auto exact = std::make_unique<unsigned char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return decodeTga(exact.get(), bytes.size(), maxSide, picture);
}

Bytes repeated(const Bytes& bytes, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        for (unsigned char byte : bytes)
            out.push_back(byte);
    return out;
}

// On Linux this is in kilobytes and is the process's high-water mark: it never falls when memory
// is freed, so only a difference between two readings says anything about one call.
long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST(TgaDecoder, DecodesEveryKindItTakesToRgbaRowsFromTheTop)
{
    // In the first case the ID bytes are skipped and the entries 3 2 1 and 6 5 4 become indices 1
    // and 2. The stored rows are 1 2 and then 2 1, bottom row first, so the output starts with
    // index 2, red 4, green 5, blue 6. In a packet byte the high bit marks a run and the low seven
    // bits hold the count less one: 0x82 repeats one pixel three times.
    struct Case {
        const char* label;
        Bytes file;
        int width;
        int height;
        // Four bytes a pixel, with alpha 255 where the file stores none.
        Bytes rgba;
    };
    // Colour maps and true-colour pixels are stored blue first.
    const Case cases[] = {
        {"colour-mapped, 24-bit entries, an ID field, the map from index 1, rows from the bottom",
         tga({.idLength = 2, .mapType = 1, .type = 1, .mapFirst = 1, .mapLength = 2, .mapBits = 24, .width = 2,
              .height = 2, .bits = 8},
             {'i', 'd', 3, 2, 1, 6, 5, 4, 1, 2, 2, 1}),
         2,
         2,
         {4, 5, 6, 255, 1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
        {"colour-mapped, 32-bit entries with alpha, run-length coded, rows from the top",
         tga({.mapType = 1, .type = 9, .mapLength = 2, .mapBits = 32, .width = 3, .height = 1, .bits = 8,
              .descriptor = kTopFirst},
             {10, 20, 30, 40, 50, 60, 70, 80, 0x81, 1, 0x00, 0}),
         3,
         1,
         {70, 60, 50, 80, 70, 60, 50, 80, 30, 20, 10, 40}},
        {"true colour, 24 bits, with a colour map of 16-bit entries to pass over",
         tga({.mapType = 1, .type = 2, .mapLength = 2, .mapBits = 16, .width = 1, .height = 2},
             {9, 9, 9, 9, 1, 2, 3, 4, 5, 6}),
         1,
         2,
         {6, 5, 4, 255, 3, 2, 1, 255}},
        {"true colour, 32 bits, run-length coded, a raw packet and a run, rows from the top",
         tga({.type = 10, .width = 2, .height = 2, .bits = 32, .descriptor = kTopFirst},
             {0x00, 1, 2, 3, 4, 0x82, 5, 6, 7, 8}),
         2,
         2,
         {3, 2, 1, 4, 7, 6, 5, 8, 7, 6, 5, 8, 7, 6, 5, 8}},
        {"true colour, 24 bits, run-length coded, a run across rows from the bottom",
         tga({.type = 10, .width = 2, .height = 2}, {0x01, 1, 2, 3, 4, 5, 6, 0x81, 7, 8, 9}),
         2,
         2,
         {9, 8, 7, 255, 9, 8, 7, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
        {"the longest run, 128 pixels from one packet, as the whole file",
         tga({.type = 10, .width = 128, .height = 1}, {0xFF, 1, 2, 3}), 128, 1, repeated({3, 2, 1, 255}, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodedPicture picture;
        // A failure here ends the whole test, since the comparisons below mean nothing without a
        // decoded picture.
        ASSERT_EQ(decode(c.file, picture), TgaResult::decoded);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.rgba, c.rgba);
    }
}

TEST(TgaDecoder, RefusesDamagedAndOtherFilesWithTheReasonAndAnEmptyPicture)
{
    const Header mapped{.mapType = 1, .type = 1, .mapFirst = 1, .mapLength = 2, .mapBits = 24, .bits = 8};
    const Bytes map = {1, 2, 3, 4, 5, 6};
    // The map directly follows the header because these headers have no ID field.
    const auto withMap = [&](const Header& header, const Bytes& pixels) {
        Bytes rest = map;
        for (unsigned char byte : pixels)
            rest.push_back(byte);
        return tga(header, rest);
    };
    // Two pixels of three bytes each: 0x80 supplies one and leaves the other missing, while 0x82
    // supplies three and overruns.
    const Header rle{.type = 10, .width = 2};
    Bytes shortHeader = tga({}, {});
    shortHeader.pop_back();
    Header mapped16 = mapped;
    // The case built from this holds its whole map and a valid index, so the entry size is the
    // only reason to refuse it.
    mapped16.mapBits = 16;
    Header wideIndices = mapped;
    // Its pixel bytes 1, 0 form index 1, which is in the map, so only the index width is at fault.
    wideIndices.bits = 16;
    Header grey{.type = 3, .bits = 8};

    struct Case {
        const char* label;
        Bytes file;
        TgaResult result;
    };
    // The cases with bad sides carry no pixels, yet expect badSides: the sides have to be judged
    // before missing data is.
    const Case cases[] = {
        {"nothing", {}, TgaResult::truncated},
        {"a header one byte short", shortHeader, TgaResult::truncated},
        {"an ID field past the end", tga({.idLength = 9}, {1, 2, 3}), TgaResult::truncated},
        {"a colour map cut short", tga(mapped, {1, 2, 3, 4, 5}), TgaResult::truncated},
        {"pixels cut short", tga({.width = 2}, {1, 2, 3, 4, 5}), TgaResult::truncated},
        {"no packet for the last pixels", tga(rle, {0x80, 1, 2, 3}), TgaResult::truncated},
        {"a run without its pixel", tga(rle, {0x81, 1, 2}), TgaResult::truncated},
        {"a raw packet cut short", tga(rle, {0x01, 1, 2, 3, 4}), TgaResult::truncated},
        // The peak only shows what goes beyond it, so the second claims more.
        {"a header claiming half the largest picture, with one pixel",
         tga({.width = kMaxSide, .height = kMaxSide / 2, .bits = 32}, {1, 2, 3, 4}), TgaResult::truncated},
        {"a run-length header claiming the largest picture, with one packet",
         tga({.type = 10, .width = kMaxSide, .height = kMaxSide}, {0xFF, 1, 2, 3}), TgaResult::truncated},
        {"grey pixels", tga(grey, {7}), TgaResult::unsupported},
        {"columns from the right", tga({.descriptor = kRightFirst}, {1, 2, 3}), TgaResult::unsupported},
        {"16-bit true colour", tga({.bits = 16}, {1, 2}), TgaResult::unsupported},
        {"a colour map of 16-bit entries", tga(mapped16, {1, 2, 3, 4, 1}), TgaResult::unsupported},
        {"16-bit colour indices", withMap(wideIndices, {1, 0}), TgaResult::unsupported},
        {"colour-mapped without a map", tga({.type = 1, .bits = 8}, {0}), TgaResult::unsupported},
        {"no columns", tga({.width = 0}, {}), TgaResult::badSides},
        {"no rows", tga({.height = 0}, {}), TgaResult::badSides},
        {"one column more than the caller takes", tga({.width = kMaxSide + 1}, {}), TgaResult::badSides},
        {"an index below the map", withMap(mapped, {0}), TgaResult::badColourIndex},
        {"an index past the map", withMap(mapped, {3}), TgaResult::badColourIndex},
        {"a run past the last pixel", tga(rle, {0x82, 1, 2, 3}), TgaResult::overlongRun},
        {"a raw packet past the last pixel", tga(rle, {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         TgaResult::overlongRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodedPicture picture;
        // Starts as a filled 5 by 5 picture, 100 bytes, so that a refusal which leaves old
        // contents in place is noticed.
        picture.width = 5;
        picture.height = 5;
        picture.rgba.assign(100, 1);
        // Read just before decoding, because earlier cases have already raised the peak. The two
        // large claims would need 32 MB and then 64 MB, so setting aside and filling either would
        // lift it by about 32 MB, twice the limit below.
        const long peakBefore = peakResidentKilobytes();
        EXPECT_EQ(decode(c.file, picture), c.result);
        EXPECT_EQ(picture.width, 0);
        EXPECT_EQ(picture.height, 0);
        EXPECT_TRUE(picture.rgba.empty());
        // Refusing a few bytes must not first set aside the picture their
        // header claims (64 MB at the largest sides here).
        EXPECT_LT(peakResidentKilobytes() - peakBefore, 16L * 1024) << "kilobytes";
    }
}
