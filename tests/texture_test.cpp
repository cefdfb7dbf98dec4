/*
 * Writes small pictures into memory byte by byte as TGA, BMP and PNG files, loads them under a
 * resource name, and reads the resulting OpenGL texture back to compare it texel by texel. The
 * same generated picture feeds all the encoders, so a difference between formats points at the
 * loader. Damaged, oversized and unsupported files must be refused, leave the texture object empty
 * and not raise the memory peak by much. The bytes behind a resource name have to stay alive while
 * the name is in use, which the test fixture or the test itself sees to. Further tests cover
 * texture ownership, alpha and the pictures built into the program.
 */
#include "media/texture.h"
#include "platform/resources.h"
#include "tests/support/gl_test.h"

#include <SDL.h>
#include <GL/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Held as red, green, blue. The TGA and BMP writers turn the order round to blue, green, red, as
// those formats store it, while the PNG writer keeps it.
struct Colour {
    std::uint8_t r, g, b;
};

// A colour-mapped picture: palette indices, top row first. The same picture
// can be written in every layout the loader has to read.
struct Picture {
    int width;
    int height;
    // Must cover every index in use; with 256 entries any byte is a valid index.
    std::vector<Colour> palette;
    // Width times height entries, with row y starting at y * width.
    std::vector<std::uint8_t> indices;

    // Does no range check, so callers keep x and y inside the picture.
    Colour at(int x, int y) const { return palette[indices[static_cast<std::size_t>(y) * width + x]]; }
};

// Distinct red, green and blue in every entry, so that swapped channels or
// a palette read as grey show up.
std::vector<Colour> colourfulPalette()
{
    std::vector<Colour> palette(256);
    for (int i = 0; i < 256; ++i) {
        // Entry 10, for example, is red 10, green 245 and blue 381 & 0xFF = 125.
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>((i * 37 + 11) & 0xFF)};
    }
    return palette;
}

// Every row differs from its neighbours, and runs of five equal pixels give
// run-length packets something to repeat.
Picture makePicture(int width, int height)
{
    Picture picture{width, height, colourfulPalette(), {}};
    picture.indices.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The integer division holds the value for five pixels, and the cast wraps it at 256. At x
        // = 12, y = 3 it is 2 * 7 + 39 = 53.
        for (int x = 0; x < width; ++x)
            picture.indices[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x / 5) * 7 + y * 13);
    }
    return picture;
}

enum class Pixels { colourMapped, trueColour };

// The choices for one TGA file. The damaged-data test fills this in by position, so the order of
// the members matters.
struct TgaLayout {
    Pixels pixels = Pixels::colourMapped;
    bool runLength = false;
    bool topRowFirst = false;
    // A trailer follows the pixels, so a test that cuts off the last pixel has to switch it off
    // first.
    bool trailer = true;
};

// Low byte first, as TGA, BMP, TIFF of this byte order and stored deflate blocks want it: 1024
// becomes 00 04. Values must fit in 16 bits, since higher bits are dropped.
void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, so the whole value is little-endian too.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Packets run across row ends on purpose: decoders must not assume they stop
// at the end of a row.
void appendRunLength(std::vector<std::uint8_t>& out, const std::vector<std::vector<std::uint8_t>>& pixels)
{
    // Each pixel is a byte vector of one or three bytes, so the same code packs indices and
    // colours and compares whole pixels rather than bytes.
    std::size_t i = 0;
    while (i < pixels.size()) {
        std::size_t run = 1;
        // A packet holds at most 128 pixels, because its count has seven bits and is stored less
        // one.
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        if (run > 1) {
            // The top bit marks a repeat packet: five equal pixels give 0x84 followed by the pixel
            // once.
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixels[i].begin(), pixels[i].end());
            i += run;
            continue;
        }
        // The pixel at i is already known to differ from the next one or to be the last, so it
        // goes into the raw packet without a test.
        std::size_t raw = 1;
        // Stops in front of two equal pixels, so that they get a repeat packet. For A B C C C the
        // raw packet takes A and B with header 0x01, then C repeats with header 0x82. A lone last
        // pixel still joins the raw packet.
        while (i + raw < pixels.size() && raw < 128 &&
               !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
            ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k)
            out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
        i += raw;
    }
}

// The header takes 18 bytes, then come one byte of id, the 256 palette entries if there are any,
// and the pixels. The damaged-data test patches and cuts files at these offsets, so a change in
// the order here must be carried over there.
std::vector<std::uint8_t> encodeTga(const Picture& picture, const TgaLayout& layout = {})
{
    const bool mapped = layout.pixels == Pixels::colourMapped;
    std::vector<std::uint8_t> out;
    out.push_back(1);  // one byte of image id
    out.push_back(mapped ? 1 : 0);
    // Type 1 is colour-mapped and 2 is true colour; adding 8 gives their run-length forms, 9 and
    // 10.
    out.push_back(static_cast<std::uint8_t>((mapped ? 1 : 2) + (layout.runLength ? 8 : 0)));
    put16(out, 0);
    put16(out, mapped ? 256 : 0);
    out.push_back(mapped ? 24 : 0);
    put16(out, 0);
    put16(out, 0);
    // Width sits at offset 12 and height at offset 14, low byte first.
    put16(out, static_cast<unsigned>(picture.width));
    put16(out, static_cast<unsigned>(picture.height));
    out.push_back(mapped ? 8 : 24);
    // Bit 0x20 of the descriptor says that the top row is stored first.
    out.push_back(layout.topRowFirst ? 0x20 : 0x00);
    out.push_back(0);  // the image id
    if (mapped) {
        // Palette entries are stored blue, green, red.
        for (const Colour& c : picture.palette) {
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
    }

    std::vector<std::vector<std::uint8_t>> pixels;
    for (int row = 0; row < picture.height; ++row) {
        // Without the flag the file starts with the bottom row, so for 21 rows the first one
        // written is row 20.
        const int y = layout.topRowFirst ? row : picture.height - 1 - row;
        for (int x = 0; x < picture.width; ++x) {
            if (mapped) {
                pixels.push_back({picture.indices[static_cast<std::size_t>(y) * picture.width + x]});
            } else {
                const Colour c = picture.at(x, y);
                pixels.push_back({c.b, c.g, c.r});
            }
        }
    }
    if (layout.runLength) {
        appendRunLength(out, pixels);
    } else {
        for (const auto& pixel : pixels)
            out.insert(out.end(), pixel.begin(), pixel.end());
    }

    if (layout.trailer) {
        // An extension area of the right size and the footer that points at
        // it; the loader is expected to ignore both.
        const std::uint32_t extension = static_cast<std::uint32_t>(out.size());
        // The extension area opens with its own length, 495: these two bytes and the 493 zeros
        // after them.
        put16(out, 495);
        out.resize(out.size() + 493, 0);
        // The footer holds the offset of the extension area, a zero for no developer area, and the
        // signature.
        put32(out, extension);
        put32(out, 0);
        const char signature[] = "TRUEVISION-XFILE.";
        // sizeof counts the closing zero byte, which belongs to the signature. That makes 18
        // bytes, and 26 for the whole footer.
        out.insert(out.end(), signature, signature + sizeof signature);
    }
    return out;
}

// The two options are not meant to be combined: the short header has unsigned sides and so no way
// to say that the top row comes first.
struct BmpLayout {
    bool topRowFirst = false;
    // The short header of the oldest BMP files, with 16-bit sides.
    bool coreHeader = false;
};

// A format that announces itself: 24-bit, rows padded to four bytes.
std::vector<std::uint8_t> encodeBmp(const Picture& picture, const BmpLayout& layout = {})
{
    const std::uint32_t headerBytes = layout.coreHeader ? 12 : 40;
    // The pixels start after the 14-byte file header and the info header, at 54 or, with the short
    // one, at 26.
    const std::uint32_t pixelOffset = 14 + headerBytes;
    // Rounds up to a multiple of four: 37 pixels are 111 bytes, so a row takes 112.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(picture.width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(picture.height);
    std::vector<std::uint8_t> out = {'B', 'M'};
    put32(out, pixelOffset + imageBytes);
    put32(out, 0);
    put32(out, pixelOffset);
    put32(out, headerBytes);
    if (layout.coreHeader) {
        put16(out, static_cast<unsigned>(picture.width));
        put16(out, static_cast<unsigned>(picture.height));
        put16(out, 1);
        put16(out, 24);
    } else {
        // In this header the width lands at offset 18 and the height at 22, the places the
        // damaged-data test overwrites.
        put32(out, static_cast<std::uint32_t>(picture.width));
        // A negative height says the top row comes first.
        put32(out, static_cast<std::uint32_t>(layout.topRowFirst ? -picture.height : picture.height));
        // One plane, 24 bits a pixel, no compression; after the image size come the pixels per
        // metre each way and two zero palette counts.
        put16(out, 1);
        put16(out, 24);
        put32(out, 0);
        put32(out, imageBytes);
        put32(out, 2835);
        put32(out, 2835);
        put32(out, 0);
        put32(out, 0);
    }
    for (int row = 0; row < picture.height; ++row) {
        const int y = layout.topRowFirst ? row : picture.height - 1 - row;
        const std::size_t start = out.size();
        for (int x = 0; x < picture.width; ++x) {
            const Colour c = picture.at(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        // Fills the row up with zeros to its padded length; a row that is already a multiple of
        // four bytes gets nothing.
        out.resize(start + rowBytes, 0);
    }
    return out;
}

// High byte first, the order PNG uses for its lengths, sides and checksums and zlib for its
// closing checksum.
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendPngChunk(std::vector<std::uint8_t>& out, const char type[5], const std::vector<std::uint8_t>& data)
{
    // The length counts the data alone, without the type and the checksum.
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, which is why the loop starts
    // at the type. It begins with all bits set and is inverted at the end, as CRC-32 requires.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = typeStart; i < out.size(); ++i) {
        crc ^= out[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    putBe32(out, crc ^ 0xFFFFFFFFu);
}

// An 8-bit RGB PNG whose header may claim other sides than the rows it
// holds. The rows go into stored (uncompressed) deflate blocks, which every
// inflater reads and which need no compressor here.
std::vector<std::uint8_t> encodePng(const Picture& picture, std::uint32_t claimedWidth, std::uint32_t claimedHeight)
{
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < picture.height; ++y) {
        // Every row begins with a byte naming its filter, so a row takes 1 + 3 * width bytes.
        rows.push_back(0);  // no filter
        for (int x = 0; x < picture.width; ++x) {
            const Colour c = picture.at(x, y);
            rows.insert(rows.end(), {c.r, c.g, c.b});
        }
    }
    // A zlib header for deflate; the two bytes read as one number, 0x7801, are divisible by 31,
    // which decoders check.
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    std::size_t done = 0;
    // Runs at least once, so that even an empty picture ends with a final block.
    do {
        // A stored block has a 16-bit length, so longer data is split after 65535 bytes.
        const std::size_t length = std::min<std::size_t>(rows.size() - done, 0xFFFF);
        zlib.push_back(done + length == rows.size() ? 1 : 0);  // the last block?
        put16(zlib, static_cast<unsigned>(length));
        // The length is followed by its complement, and both are little-endian, unlike the numbers
        // of PNG itself.
        put16(zlib, static_cast<unsigned>(~length & 0xFFFF));
        zlib.insert(zlib.end(), rows.begin() + static_cast<std::ptrdiff_t>(done),
                    rows.begin() + static_cast<std::ptrdiff_t>(done + length));
        done += length;
    } while (done < rows.size());
    // Adler-32 over the bytes before compression: one sum starts at 1, the other adds up the
    // first, and both are kept below 65521.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(zlib, (b << 16) | a);

    std::vector<std::uint8_t> header;
    // The claimed sides go into the header and nowhere else. All checksums still match, so a false
    // claim shows up just through the missing rows.
    putBe32(header, claimedWidth);
    putBe32(header, claimedHeight);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, not interlaced
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendPngChunk(out, "IHDR", header);
    appendPngChunk(out, "IDAT", zlib);
    appendPngChunk(out, "IEND", {});
    return out;
}

// The honest form, whose header states the picture's true sides.
std::vector<std::uint8_t> encodePng(const Picture& picture)
{
    return encodePng(picture, static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height));
}

void appendJpegSegment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::vector<std::uint8_t>& body)
{
    // A segment's length includes its own two bytes but not the marker, and is stored high byte
    // first: 65 bytes of body give 67.
    const std::size_t length = body.size() + 2;
    out.push_back(0xFF);
    out.push_back(marker);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.insert(out.end(), body.begin(), body.end());
}

// A grey 8 x 8 baseline JPEG with the simplest tables a decoder takes and a
// scan that ends before its first block: whatever it shows is made up.
std::vector<std::uint8_t> jpegWithEmptyScan()
{
    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    // One byte naming the table and 64 entries, all of them 1.
    std::vector<std::uint8_t> quantisation(65, 1);
    quantisation[0] = 0;  // table 0, 8-bit entries
    appendJpegSegment(out, 0xDB, quantisation);
    // In order: 8 bits a sample, height 8, width 8, one component, its number 1, sampling 1 x 1
    // and quantisation table 0.
    appendJpegSegment(out, 0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    // A single code in each Huffman table: a DC difference of zero, and the
    // end of a block.
    std::vector<std::uint8_t> huffman(18, 0);
    // A table is one byte of class and number, 16 counts of codes by length, and the symbols. This
    // count gives one code of length 1, whose symbol is the zero in the last byte.
    huffman[1] = 1;
    appendJpegSegment(out, 0xC4, huffman);
    // The high half of the byte set to 1 makes the same table serve the AC coefficients.
    huffman[0] = 0x10;
    appendJpegSegment(out, 0xC4, huffman);
    appendJpegSegment(out, 0xDA, {1, 1, 0x00, 0, 63, 0});
    // The end marker follows the scan header directly, so there is no coded data for the one
    // block.
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// A grey 4 x 3 TIFF stored a row a strip, whose last strip would lie past
// the end of the file.
std::vector<std::uint8_t> tiffMissingItsLastStrip()
{
    constexpr std::uint32_t kWidth = 4;
    constexpr std::uint32_t kHeight = 3;
    // Must equal the number of entries written below, because the offsets that follow are worked
    // out from it.
    constexpr unsigned kEntries = 9;
    constexpr unsigned kShort = 3;
    constexpr unsigned kLong = 4;
    // The directory starts at 8 and holds a 2-byte count, nine entries of 12 bytes and a 4-byte
    // link, so the strip offsets start at 122, the strip sizes at 134 and the rows at 146.
    constexpr std::uint32_t kOffsets = 8 + 2 + 12 * kEntries + 4;
    constexpr std::uint32_t kCounts = kOffsets + 4 * kHeight;
    constexpr std::uint32_t kRows = kCounts + 4 * kHeight;

    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    put32(out, 8);
    put16(out, kEntries);
    // A short value sits in the first two bytes of the field, so in this
    // byte order it is written like a long one.
    auto entry = [&out](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        put16(out, tag);
        put16(out, type);
        put32(out, count);
        put32(out, value);
    };
    entry(256, kShort, 1, kWidth);
    entry(257, kShort, 1, kHeight);
    entry(258, kShort, 1, 8);  // bits a sample
    entry(259, kShort, 1, 1);  // no compression
    entry(262, kShort, 1, 1);  // grey, zero is black
    // Three values do not fit into an entry's four bytes, so the entry holds the place of the
    // array instead; the strip sizes are stored the same way.
    entry(273, kLong, kHeight, kOffsets);
    entry(277, kShort, 1, 1);  // samples a pixel
    entry(278, kShort, 1, 1);  // rows a strip
    entry(279, kLong, kHeight, kCounts);
    put32(out, 0);  // no further directory
    // The first two strips lie at 146 and 150, inside the file. The third is said to be at 1146,
    // while the file ends after 154 bytes.
    for (std::uint32_t row = 0; row < kHeight; ++row)
        put32(out, row + 1 < kHeight ? kRows + row * kWidth : kRows + 1000);
    for (std::uint32_t row = 0; row < kHeight; ++row)
        put32(out, kWidth);
    // Writes the pixels of the first two rows, leaving out the last.
    for (std::uint32_t i = 0; i < (kHeight - 1) * kWidth; ++i)
        out.push_back(static_cast<std::uint8_t>(i * 20));
    return out;
}

// A copy of a texture's base level in main memory, four bytes a texel.
struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // row 0 is t = 0

    // The pointer leads into the vector, so it holds as long as the image exists and its bytes are
    // not resized.
    const std::uint8_t* texel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Asks OpenGL for the real size instead of trusting the Texture object, whose width and height are
// those of the picture. The texture is left bound afterwards.
TextureImage readTexture(const Texture& texture)
{
    TextureImage image;
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    // Asks for rows without padding, since texel() counts on exactly width * 4 bytes a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return image;
}

// The picture's pixels, opaque, in the top left corner with its top row at
// t = 0, and transparent black everywhere else. Reports the first texel
// that is wrong rather than one failure per texel.
::testing::AssertionResult holdsPicture(const TextureImage& image, const Picture& picture)
{
    // Walks over the whole texture and not just the picture, so leftovers in the padding are found
    // as well.
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* t = image.texel(x, y);
            std::uint8_t want[4] = {0, 0, 0, 0};
            if (x < picture.width && y < picture.height) {
                const Colour c = picture.at(x, y);
                want[0] = c.r;
                want[1] = c.g;
                want[2] = c.b;
                want[3] = 255;
            }
            if (std::memcmp(t, want, 4) != 0) {
                return ::testing::AssertionFailure()
                       << "texel (" << x << ", " << y << ") is (" << int(t[0]) << ", " << int(t[1]) << ", "
                       << int(t[2]) << ", " << int(t[3]) << "), expected (" << int(want[0]) << ", "
                       << int(want[1]) << ", " << int(want[2]) << ", " << int(want[3]) << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The most memory this process has held at any one time.
long peakResidentKilobytes()
{
    // On Linux the figure is in kilobytes. It is a high-water mark that never falls during the
    // process, so the difference of two readings shows how far a step pushed the peak up.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The state of a Texture that holds nothing: sides of -1, the all-ones name and zero coordinates.
// A failed load must leave exactly this behind.
void expectEmpty(const Texture& texture)
{
    EXPECT_EQ(texture.width, -1);
    EXPECT_EQ(texture.height, -1);
    EXPECT_EQ(texture.textureId, ~0u);
    for (float coordinate : texture.texCoords)
        EXPECT_EQ(coordinate, 0.0f);
}

// Lets a test put its own bytes behind a resource name and takes the names away again after each
// test.
class TextureTest : public GlTest {
protected:
    // This runs before the fixture's members are destroyed, so no name is left pointing at freed
    // bytes.
    void TearDown() override { clearResourceOverrides(); }

    // Keeps the bytes alive for as long as the name points at them.
    void embed(const char* name, std::vector<std::uint8_t> bytes)
    {
        // Stored first and registered second, so that the pointer handed out is the lasting one.
        // When the outer vector grows, the inner ones are moved and their bytes stay where they
        // are, so earlier pointers remain good.
        held_.push_back(std::move(bytes));
        overrideResource(name, held_.back().data(), held_.back().size());
    }

private:
    std::vector<std::vector<std::uint8_t>> held_;
};

}  // namespace

TEST_F(TextureTest, PictureSitsInTheSmallestPowerOfTwoTexture)
{
    struct Case {
        int width, height;
        int textureWidth, textureHeight;
        float sShare, tShare;
    };
    // Each side goes up to the next power of two, and the share is picture over texture: 355 rows
    // need 512, which gives 0.693359375. A side that is already a power of two, down to 1, stays
    // as it is.
    const Case cases[] = {
        {1024, 768, 1024, 1024, 1.0f, 0.75f},
        {1024, 355, 1024, 512, 1.0f, 0.693359375f},
        {513, 3, 1024, 4, 513.0f / 1024.0f, 0.75f},
        {1, 1, 1, 1, 1.0f, 1.0f},
        {1, 5, 1, 8, 1.0f, 0.625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Picture picture = makePicture(c.width, c.height);
        embed("PICTURE", encodeTga(picture));
        Texture texture;
        ASSERT_TRUE(texture.loadFromResource("PICTURE"));
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_EQ(texture.texCoords[0], 0.0f);
        EXPECT_EQ(texture.texCoords[1], 0.0f);
        // Comparing floats exactly works because the divisors are powers of two, so the shares
        // have no rounding.
        EXPECT_EQ(texture.texCoords[2], c.sShare);
        EXPECT_EQ(texture.texCoords[3], c.tShare);

        // Has to be asked before the texture is read back, since reading it binds it anyway.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), texture.textureId) << "the new texture stays bound";
        GLint wrapS = 0, wrapT = 0, magFilter = 0, minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        EXPECT_EQ(magFilter, GL_LINEAR);
        EXPECT_EQ(minFilter, GL_NEAREST);

        const TextureImage image = readTexture(texture);
        EXPECT_EQ(image.width, c.textureWidth);
        EXPECT_EQ(image.height, c.textureHeight);
        EXPECT_TRUE(holdsPicture(image, picture));
    }
}

TEST_F(TextureTest, EveryStoredLayoutGivesTheSameTexels)
{
    // 37 x 21: odd sizes, so rows are not multiples of four bytes and the
    // texture has padding on both sides.
    const Picture picture = makePicture(37, 21);
    // Each layout departs from the default in one respect, so a failure names the feature at
    // fault; run-length true colour alone combines two.
    TgaLayout trueColour;
    trueColour.pixels = Pixels::trueColour;
    TgaLayout topRowFirst;
    topRowFirst.topRowFirst = true;
    TgaLayout noTrailer;
    noTrailer.trailer = false;
    TgaLayout runLengthMapped;
    runLengthMapped.runLength = true;
    // Copied after the pixel type was set, so it starts out as true colour.
    TgaLayout runLengthTrueColour = trueColour;
    runLengthTrueColour.runLength = true;
    BmpLayout topDownBmp;
    topDownBmp.topRowFirst = true;
    BmpLayout coreHeaderBmp;
    coreHeaderBmp.coreHeader = true;

    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"colour-mapped, bottom row first", encodeTga(picture)},
        {"true colour", encodeTga(picture, trueColour)},
        {"top row first", encodeTga(picture, topRowFirst)},
        {"without the trailer", encodeTga(picture, noTrailer)},
        {"run-length colour-mapped", encodeTga(picture, runLengthMapped)},
        {"run-length true colour", encodeTga(picture, runLengthTrueColour)},
        {"a BMP file", encodeBmp(picture)},
        {"a top-down BMP file", encodeBmp(picture, topDownBmp)},
        {"a BMP file with the short header", encodeBmp(picture, coreHeaderBmp)},
        {"a PNG file", encodePng(picture)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        embed("PICTURE", c.bytes);
        Texture texture;
        ASSERT_TRUE(texture.loadFromResource("PICTURE"));
        EXPECT_EQ(texture.width, 37);
        EXPECT_EQ(texture.height, 21);
        EXPECT_TRUE(holdsPicture(readTexture(texture), picture));
    }
}

// The accepted side of the size limit, along both axes. The refused side, 8193 pixels, is among
// the damaged cases, so the two tests must change together.
TEST_F(TextureTest, BmpAndPngLoadUpToTheWidestTexture)
{
    struct Case {
        const char* label;
        int width, height;
        bool png;
    };
    const Case cases[] = {
        {"a BMP 8192 pixels wide", 8192, 1, false},
        {"a BMP 8192 pixels high", 1, 8192, false},
        {"a PNG 8192 pixels wide", 8192, 1, true},
        {"a PNG 8192 pixels high", 1, 8192, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Picture picture = makePicture(c.width, c.height);
        embed("PICTURE", c.png ? encodePng(picture) : encodeBmp(picture));
        Texture texture;
        ASSERT_TRUE(texture.loadFromResource("PICTURE"));
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_TRUE(holdsPicture(readTexture(texture), picture));
    }
}

TEST_F(TextureTest, MissingOrDamagedDataLeavesTheTextureEmpty)
{
    // Written without the trailer, so the last byte of the file is the last pixel; otherwise
    // cutting a byte would shorten just the part the loader ignores.
    const std::vector<std::uint8_t> good = encodeTga(makePicture(16, 8), {Pixels::colourMapped, false, false, false});
    // 18 + 1 + 768 = 787 bytes come before the pixels, and the 16 x 8 picture adds 128.
    const std::size_t headerAndMap = 18 + 1 + 256 * 3;
    TgaLayout runLength;
    runLength.runLength = true;
    runLength.trailer = false;
    const std::vector<std::uint8_t> goodRunLength = encodeTga(makePicture(16, 8), runLength);

    // Takes the bytes by value, so each case changes a copy and the good file stays as it was.
    auto with = [](std::vector<std::uint8_t> bytes, std::size_t offset, std::uint8_t value) {
        bytes[offset] = value;
        return bytes;
    };
    // Overwrites four bytes, low byte first, as BMP stores its sides.
    auto with32 = [](std::vector<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The size must not exceed the length of the file, as the iterator would run past its end.
    auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // Rows of 16 pixels take 48 bytes and need no padding, so the last three bytes of this file
    // are a pixel.
    const std::vector<std::uint8_t> goodBmp = encodeBmp(makePicture(16, 8));
    const std::vector<std::uint8_t> goodPng = encodePng(makePicture(16, 8));
    // A few dozen bytes whose headers claim 16383 x 65535 pixels. Decoded,
    // both would take 3 GB before finding the pixels missing, and the BMP
    // would even come back as a blank picture that size.
    const std::vector<std::uint8_t> hugeBmp = with32(with32(encodeBmp(makePicture(2, 2)), 18, 16383), 22, 65535);
    const std::vector<std::uint8_t> hugePng = encodePng(makePicture(2, 2), 16383, 65535);
    // Other self-announcing formats are refused outright: this GIF decodes
    // to a made-up picture, and the decoder of this XCF never returns. The
    // JPEG, PNM and TIFF decoders, too, fill in what a file lacks.
    const std::vector<std::uint8_t> gifCutShort = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                                   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0, 2};
    const std::vector<std::uint8_t> xcfDamaged = {'g',  'i',  'm',  'p',  ' ',  'x',  'c',  'f',  ' ',
                                                  'f',  'i',  'l',  'e',  0xA8, 0xE8, 0x44, 0xB4, 0x97,
                                                  0x03, 0xF1, 0x00, 0x3B, 0x03, 0xD7, 0xC0, 0xA8, 0x14};
    // Four pixels of three values need twelve numbers, and the text holds six.
    const std::string pnmText = "P3\n2 2\n255\n255 0 0  0 255 0\n";
    const std::vector<std::uint8_t> textPnmCutShort(pnmText.begin(), pnmText.end());
    std::vector<std::uint8_t> garbage(200);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 151 + 7);

    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    // The patched TGA offsets are the id length at 0, map type at 1, image type at 2, width at 12
    // and height at 14. A 1 at offset 13, the width's high byte, claims 16 + 256 = 272 pixels. The
    // PNG cut removes the 12-byte end chunk, the 4-byte chunk checksum, the 4-byte zlib checksum
    // and the 3 bytes of the last pixel.
    const Case cases[] = {
        {"zero bytes", {}},
        {"half a header", cut(good, 9)},
        {"a header and nothing else", cut(good, 18)},
        {"the colour map cut short", cut(good, headerAndMap - 100)},
        {"the last pixel missing", cut(good, good.size() - 1)},
        {"a header claiming one more row", with(good, 14, 9)},
        {"a header claiming a wider picture", with(good, 13, 1)},
        {"width zero", with(good, 12, 0)},
        {"height zero", with(good, 14, 0)},
        {"an id field longer than the file", with(cut(good, 40), 0, 255)},
        {"an unknown colour-map type", with(good, 1, 2)},
        {"an unknown image type", with(good, 2, 4)},
        {"run-length data cut short", cut(goodRunLength, goodRunLength.size() - 1)},
        {"bytes that are no picture", garbage},
        {"a GIF cut short", gifCutShort},
        {"a damaged XCF", xcfDamaged},
        {"a JPEG whose scan holds no data", jpegWithEmptyScan()},
        {"a text PNM cut short", textPnmCutShort},
        {"a TIFF missing a strip", tiffMissingItsLastStrip()},
        {"a BMP cut inside its header", cut(goodBmp, 30)},
        {"a BMP missing its last pixel", cut(goodBmp, goodBmp.size() - 3)},
        {"a BMP header claiming one more row", with32(goodBmp, 22, 9)},
        {"a BMP claiming 16383 x 65535 pixels", hugeBmp},
        {"a whole BMP 8193 pixels wide", encodeBmp(makePicture(8193, 1))},
        {"a PNG cut inside its header", cut(goodPng, 20)},
        {"a PNG missing its last pixel", cut(goodPng, goodPng.size() - 12 - 4 - 4 - 3)},
        {"a PNG header claiming one more row", encodePng(makePicture(16, 8), 16, 9)},
        {"a PNG claiming 16383 x 65535 pixels", hugePng},
        {"a whole PNG 8193 pixels wide", encodePng(makePicture(8193, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A buffer of its own, exactly as long as the case, so that a read
        // past its end is caught by the address sanitizer.
        auto exact = std::make_unique<std::uint8_t[]>(c.bytes.size() + (c.bytes.empty() ? 1 : 0));
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        // Registered directly and not through the fixture, which would keep a copy of its own. The
        // buffer lives until the end of this pass, and the next pass puts its own in place under
        // the same name.
        overrideResource("DAMAGED", exact.get(), c.bytes.size());
        Texture texture;
        // Taken right before the load, so that memory used while building the cases does not count
        // against it.
        const long peakBefore = peakResidentKilobytes();
        EXPECT_FALSE(texture.loadFromResource("DAMAGED"));
        expectEmpty(texture);
        // Refusing a few bytes must not first set aside the gigabytes their
        // header claims.
        EXPECT_LT(peakResidentKilobytes() - peakBefore, 256L * 1024) << "kilobytes";
    }

    // A name that was never registered must fail in the same way as damaged data.
    Texture missing;
    EXPECT_FALSE(missing.loadFromResource("NOT EMBEDDED"));
    expectEmpty(missing);
}

TEST_F(TextureTest, DestructionDeletesOnlyATextureOfItsOwn)
{
    // Binding the all-ones name makes a texture of it, which a careless
    // destructor of an empty Texture would delete.
    const GLuint allOnes = ~0u;
    glBindTexture(GL_TEXTURE_2D, allOnes);
    ASSERT_TRUE(glIsTexture(allOnes));
    {
        Texture empty;
        empty.bind();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), allOnes);
    }
    EXPECT_TRUE(glIsTexture(allOnes));
    // The test made this texture itself, so it also removes it.
    glDeleteTextures(1, &allOnes);

    embed("PICTURE", encodeTga(makePicture(4, 4)));
    GLuint name = 0;
    {
        Texture loaded;
        ASSERT_TRUE(loaded.loadFromResource("PICTURE"));
        // The name is noted down because the object is gone by the time it is checked again.
        name = loaded.textureId;
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureTest, PictureAlphaIsCopiedNotBlended)
{
    // A picture with its own alpha and alpha blending switched on: the
    // texture must take the alpha values as they are, and the picture must
    // come back with its settings unchanged.
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 32, 0x000000FF, 0x0000FF00, 0x00FF0000,
                                                0xFF000000);
    ASSERT_NE(picture, nullptr);
    // Half-transparent on purpose: blended onto an empty black surface, the colour would come out
    // near 100, 50, 25 instead of 200, 100, 50.
    const std::uint8_t pixel[4] = {200, 100, 50, 128};
    SDL_LockSurface(picture);
    for (int y = 0; y < 2; ++y) {
        // Rows are stepped by the pitch, which may be longer than three pixels of four bytes.
        for (int x = 0; x < 3; ++x)
            std::memcpy(static_cast<std::uint8_t*>(picture->pixels) + y * picture->pitch + x * 4, pixel, 4);
    }
    SDL_UnlockSurface(picture);
    // Sets a surface-wide alpha besides that of the pixels, so there is a setting that the upload
    // could disturb.
    SDL_SetAlpha(picture, SDL_SRCALPHA, 77);
    const Uint32 flagsBefore = picture->flags & (SDL_SRCALPHA | SDL_RLEACCELOK);
    const Uint8 alphaBefore = picture->format->alpha;

    Texture texture;
    float coords[4] = {};
    // Three columns go into a texture of four, hence 0.75, and two rows fill theirs completely.
    EXPECT_TRUE(texture.uploadSurface(picture, coords));
    EXPECT_EQ(coords[2], 0.75f);
    EXPECT_EQ(coords[3], 1.0f);
    EXPECT_EQ(picture->flags & (SDL_SRCALPHA | SDL_RLEACCELOK), flagsBefore);
    EXPECT_EQ(picture->format->alpha, alphaBefore);
    // The surface still belongs to the caller after the upload, so it is freed here. The texture
    // is read back afterwards and must not depend on it.
    SDL_FreeSurface(picture);

    const TextureImage image = readTexture(texture);
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 2);
    const std::uint8_t outside[4] = {0, 0, 0, 0};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(0, std::memcmp(image.texel(x, y), pixel, 4)) << "texel " << x << ", " << y;
        // The fourth column is padding and has to be transparent black.
        EXPECT_EQ(0, std::memcmp(image.texel(3, y), outside, 4)) << "row " << y;
    }
}

TEST_F(TextureTest, ShippedPicturesLoad)
{
    struct Case {
        const char* name;
        int width, height;
        int textureHeight;
        float tShare;
        bool grey;
    };
    const Case cases[] = {
        {"PIC1", 1024, 768, 1024, 0.75f, true},        {"PIC2", 1024, 768, 1024, 0.75f, true},
        {"PIC3", 1024, 768, 1024, 0.75f, true},        {"PIC4", 1024, 768, 1024, 0.75f, true},
        {"PIC5", 1024, 355, 512, 0.693359375f, true}, {"KIVO", 1024, 768, 1024, 0.75f, false},
    };
    int embedded = 0;
    for (const Case& c : cases) {
        // A size of zero means the picture is not built in, so it is passed over and does not fail
        // the test.
        if (findResource(c.name).size == 0)
            continue;
        ++embedded;
        SCOPED_TRACE(c.name);
        Texture texture;
        ASSERT_TRUE(texture.loadFromResource(c.name));
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_EQ(texture.texCoords[2], 1.0f);
        EXPECT_EQ(texture.texCoords[3], c.tShare);
        const TextureImage image = readTexture(texture);
        ASSERT_EQ(image.width, 1024);
        ASSERT_EQ(image.height, c.textureHeight);
        // Wrong texels are counted and checked once at the end, since a bad picture could
        // otherwise give about a million failures.
        int notOpaque = 0, notGrey = 0, outsideNotClear = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* t = image.texel(x, y);
                // The pictures are as wide as their textures, so padding can occur just below
                // them: rows 768 to 1023, or 355 to 511 for PIC5.
                if (y >= c.height) {
                    outsideNotClear += (t[0] | t[1] | t[2] | t[3]) != 0;
                    continue;
                }
                notOpaque += t[3] != 255;
                notGrey += t[0] != t[1] || t[1] != t[2];
            }
        }
        EXPECT_EQ(notOpaque, 0);
        EXPECT_EQ(outsideNotClear, 0);
        if (c.grey) {
            EXPECT_EQ(notGrey, 0);
        }
    }
    // Skips when no picture at all is built in; if some are, those have been checked and the test
    // counts.
    if (embedded == 0)
        GTEST_SKIP() << "no pictures embedded in this build";
}
