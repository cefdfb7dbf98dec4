#pragma once

#include <cstddef>
#include <vector>

// The TGA pictures the browser build decodes itself: uncompressed or
// run-length coded, colour-mapped (8-bit indices into 24- or 32-bit
// entries) or true colour (24 or 32 bits), rows stored from the bottom or
// from the top, columns from the left. The texels come out as SDL_image
// gives them on the desktop.

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // rows from the top
};

enum class TgaResult {
    decoded,
    // The header, the ID field, the colour map or the pixels end early.
    truncated,
    // Another image type, pixel depth or colour map layout, or columns
    // stored from the right.
    unsupported,
    // A side of zero, or over the largest the caller takes.
    badSides,
    // A pixel names a colour the map does not hold.
    badColourIndex,
    // A run-length packet goes on past the last pixel.
    overlongRun,
};

// Decodes size bytes at data into picture. Every length is checked against
// the data before it is read, and before the picture is allocated the data
// must be long enough to describe every pixel the header claims. Anything
// but decoded leaves picture empty.
TgaResult decodeTga(const unsigned char* data, std::size_t size, int maxSide, DecodedPicture& picture);
