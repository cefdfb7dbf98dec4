/*
 * Turns a TGA file held in memory into RGBA bytes with the top row first. The header is read and
 * judged before anything else, then one read offset moves past the ID field and colour map and on
 * through the pixels, raw or packet by packet. Both paths hand their pixels to the same lambda,
 * which finds the colour, reorders it and picks the row. The result grows in a local buffer and
 * moves into picture only at the end, so a failure halfway leaves no partial picture.
 */
#include "media/tga_decoder.h"

#include <cstddef>
#include <utility>

namespace {

constexpr std::size_t kHeaderSize = 18;
// A run-length packet covers at most this many pixels.
constexpr std::size_t kMaxRun = 128;

unsigned readLe16(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

}  // namespace

TgaResult decodeTga(const unsigned char* data, std::size_t size, int maxSide, DecodedPicture& picture)
{
    picture = DecodedPicture{};
    if (size < kHeaderSize)
        return TgaResult::truncated;
    const unsigned idLength = data[0];
    const unsigned mapType = data[1];
    const unsigned type = data[2];
    const unsigned mapFirst = readLe16(data + 3);
    const unsigned mapLength = readLe16(data + 5);
    const unsigned mapBits = data[7];
    const int width = static_cast<int>(readLe16(data + 12));
    const int height = static_cast<int>(readLe16(data + 14));
    const unsigned bits = data[16];
    const bool topFirst = (data[17] & 0x20) != 0;
    const bool rightFirst = (data[17] & 0x10) != 0;
    const bool mapped = type == 1 || type == 9;
    const bool trueColour = type == 2 || type == 10;
    const bool runLength = type == 9 || type == 10;
    // Columns stored from the right are refused because store below counts columns from the left
    // only.
    if ((!mapped && !trueColour) || rightFirst)
        return TgaResult::unsupported;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return TgaResult::badSides;
    // With 8-bit indices pixelBytes becomes 1, so store can take the whole index from pixel[0].
    if (mapped && (mapType != 1 || bits != 8 || (mapBits != 24 && mapBits != 32)))
        return TgaResult::unsupported;
    if (trueColour && bits != 24 && bits != 32)
        return TgaResult::unsupported;

    std::size_t at = kHeaderSize + idLength;
    // A true-colour file may carry a map as well; it is skipped, though no pixel uses it. Entry
    // sizes round up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
    const std::size_t mapBytes = mapType == 1 ? static_cast<std::size_t>(mapLength) * ((mapBits + 7) / 8) : 0;
    // Past this check at is no greater than size, so the subtraction that gives left cannot wrap.
    if (at + mapBytes > size)
        return TgaResult::truncated;
    const unsigned char* map = data + at;
    at += mapBytes;

    const std::size_t pixelBytes = bits / 8;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The header alone would otherwise decide how much is allocated: a few
    // bytes claiming the largest sides would cost the full picture before
    // the first missing pixel is noticed. Raw pixels take pixelBytes each; a
    // run-length packet of up to kMaxRun pixels takes its own byte and at
    // least one pixel's. (Divided rather than multiplied, so that no claim
    // overflows.)
    const std::size_t left = size - at;
    // For 300 run-length pixels of 24 bits, (300 + 127) / 128 = 3 packets of at least 4 bytes, so
    // 12 bytes must be left. This is only a lower bound; the loop still checks each packet.
    const bool enoughData = runLength ? (count + kMaxRun - 1) / kMaxRun <= left / (1 + pixelBytes)
                                      : count <= left / pixelBytes;
    if (!enoughData)
        return TgaResult::truncated;

    std::vector<unsigned char> rgba(count * 4);
    // Takes the pixel's index in file order and returns false only for a colour the map lacks.
    auto store = [&](std::size_t index, const unsigned char* pixel) {
        const unsigned char* bgr = pixel;
        unsigned char alpha = 255;
        if (mapped) {
            const unsigned entry = pixel[0];
            // With mapFirst 16 and mapLength 4, only indices 16 to 19 pass, and 18 reads the third
            // entry.
            if (entry < mapFirst || entry - mapFirst >= mapLength)
                return false;
            const std::size_t entryBytes = mapBits / 8;
            bgr = map + (entry - mapFirst) * entryBytes;
            if (entryBytes == 4)
                alpha = bgr[3];
        } else if (pixelBytes == 4) {
            alpha = pixel[3];
        }
        const int column = static_cast<int>(index % static_cast<std::size_t>(width));
        const int row = static_cast<int>(index / static_cast<std::size_t>(width));
        // In a bottom-first picture of 4 rows, file row 0 lands in row 3.
        const int top = topFirst ? row : height - 1 - row;
        unsigned char* out = &rgba[(static_cast<std::size_t>(top) * width + column) * 4];
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        out[3] = alpha;
        return true;
    };

    std::size_t index = 0;
    while (index < count) {
        if (!runLength) {
            if (at + pixelBytes > size)
                return TgaResult::truncated;
            if (!store(index, data + at))
                return TgaResult::badColourIndex;
            at += pixelBytes;
            ++index;
            continue;
        }
        if (at >= size)
            return TgaResult::truncated;
        const unsigned packet = data[at++];
        // 0x82 means one pixel repeated 3 times, 0x02 means 3 separate pixels.
        const std::size_t length = (packet & 0x7F) + 1u;
        // Checked before storing, since store does not test index against the buffer's end.
        if (index + length > count)
            return TgaResult::overlongRun;
        if (packet & 0x80) {
            if (at + pixelBytes > size)
                return TgaResult::truncated;
            for (std::size_t i = 0; i < length; ++i) {
                if (!store(index++, data + at))
                    return TgaResult::badColourIndex;
            }
            // The repeated pixel is stored once in the file, so at advances once for the whole
            // run.
            at += pixelBytes;
        } else {
            if (at + length * pixelBytes > size)
                return TgaResult::truncated;
            for (std::size_t i = 0; i < length; ++i, at += pixelBytes) {
                if (!store(index++, data + at))
                    return TgaResult::badColourIndex;
            }
        }
    }
    picture.width = width;
    picture.height = height;
    picture.rgba = std::move(rgba);
    return TgaResult::decoded;
}
