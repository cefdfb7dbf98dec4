#pragma once

// Writes Windows icon files: a directory, then every image as a bottom-up
// device-independent bitmap with its height doubled for the colour (XOR)
// bitmap and the one-bit transparency (AND) mask that follows it.
//
// Every image carries a mask. In the 4-, 8- and 24-bit images it is what
// makes the surroundings transparent: a set bit keeps the screen, and the
// colour there is black so the XOR leaves it unchanged. The 32-bit images
// blend by their alpha; their mask keeps what is at least half opaque, for
// readers that cannot blend.

#include <cstdint>
#include <vector>

#include "../little_endian.h"

#include "palette.h"

namespace icon {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;  // colour not premultiplied
};

struct IconImage {
  int size = 0;              // width and height in pixels, 1 to 255
  int bitsPerPixel = 32;     // 4, 8, 24 or 32
  std::vector<Rgba> pixels;  // top row first
};

constexpr size_t kIcoHeaderBytes = 6;
constexpr size_t kIcoEntryBytes = 16;
constexpr size_t kBitmapHeaderBytes = 40;

// Below half alpha a pixel is left to the background where only the mask
// counts.
inline bool transparent(Rgba p) { return p.a < 128; }

namespace detail {

// Bitmap rows are padded to whole 32-bit words.
inline size_t rowBytes(int width, int bitsPerPixel) {
  return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

inline size_t paletteEntries(int bitsPerPixel) { return bitsPerPixel <= 8 ? size_t{1} << bitsPerPixel : 0; }

// Entry 0 is black, the colour under the mask; the rest are chosen from the
// pixels that show.
inline std::vector<Rgb> choosePalette(const IconImage& image) {
  std::vector<Rgb> shown;
  for (Rgba p : image.pixels)
    if (!transparent(p)) shown.push_back({p.r, p.g, p.b});
  const size_t entries = paletteEntries(image.bitsPerPixel);
  std::vector<Rgb> palette = {Rgb{}};
  for (Rgb c : medianCut(shown, entries - 1)) palette.push_back(c);
  palette.resize(entries);
  return palette;
}

inline std::vector<uint8_t> encodeBitmap(const IconImage& image) {
  const int n = image.size, bits = image.bitsPerPixel;
  const std::vector<Rgb> palette = bits <= 8 ? choosePalette(image) : std::vector<Rgb>();
  const size_t xorRow = rowBytes(n, bits), andRow = rowBytes(n, 1);
  const uint32_t pixelBytes = static_cast<uint32_t>((xorRow + andRow) * n);

  std::vector<uint8_t> out;
  put32(out, kBitmapHeaderBytes);
  put32(out, static_cast<uint32_t>(n));
  put32(out, static_cast<uint32_t>(2 * n));  // the colour bitmap and the mask
  put16(out, 1);                             // planes
  put16(out, static_cast<unsigned>(bits));
  put32(out, 0);  // uncompressed
  put32(out, pixelBytes);
  put32(out, 0);  // no resolution
  put32(out, 0);
  put32(out, 0);  // a full palette for the depth
  put32(out, 0);  // all colours matter
  for (Rgb c : palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }

  for (int y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(xorRow, 0);
    for (int x = 0; x < n; ++x) {
      const Rgba p = image.pixels[static_cast<size_t>(y) * n + x];
      if (bits == 32) {
        const bool clear = p.a == 0;  // no colour where nothing shows
        row[4 * x] = clear ? 0 : p.b;
        row[4 * x + 1] = clear ? 0 : p.g;
        row[4 * x + 2] = clear ? 0 : p.r;
        row[4 * x + 3] = p.a;
      } else if (bits == 24) {
        if (transparent(p)) continue;
        row[3 * x] = p.b;
        row[3 * x + 1] = p.g;
        row[3 * x + 2] = p.r;
      } else {
        const size_t index = transparent(p) ? 0 : nearestEntry(palette, {p.r, p.g, p.b});
        if (bits == 8)
          row[x] = static_cast<uint8_t>(index);
        else  // the left pixel of each byte in its high half
          row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? index << 4 : index);
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(andRow, 0);
    for (int x = 0; x < n; ++x)
      if (transparent(image.pixels[static_cast<size_t>(y) * n + x]))
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace detail

// The whole file, its directory in the order of `images`.
inline std::vector<uint8_t> encodeIco(const std::vector<IconImage>& images) {
  std::vector<std::vector<uint8_t>> bitmaps;
  for (const IconImage& image : images) bitmaps.push_back(detail::encodeBitmap(image));

  std::vector<uint8_t> out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<unsigned>(images.size()));
  size_t offset = kIcoHeaderBytes + kIcoEntryBytes * images.size();
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    out.push_back(static_cast<uint8_t>(image.size));
    out.push_back(static_cast<uint8_t>(image.size));
    // The colour count is 0 when there are 256 or more.
    out.push_back(static_cast<uint8_t>(image.bitsPerPixel < 8 ? detail::paletteEntries(image.bitsPerPixel) : 0));
    out.push_back(0);       // reserved
    put16(out, 1);  // planes
    put16(out, static_cast<unsigned>(image.bitsPerPixel));
    put32(out, static_cast<uint32_t>(bitmaps[i].size()));
    put32(out, static_cast<uint32_t>(offset));
    offset += bitmaps[i].size();
  }
  for (const std::vector<uint8_t>& bitmap : bitmaps) out.insert(out.end(), bitmap.begin(), bitmap.end());
  return out;
}

}  // namespace icon
