#pragma once

// Writes uncompressed TGA files with a TGA 2.0 trailer of a fixed length.
//
// The trailer is always 1042 bytes: a developer area carrying a short note
// about the picture, its one-entry directory, the 495-byte extension area
// and the 26-byte footer.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../little_endian.h"

namespace pictures {

constexpr size_t kTgaHeaderSize = 18;
constexpr size_t kTgaTrailerSize = 1042;
constexpr size_t kTgaExtensionSize = 495;
constexpr size_t kTgaFooterSize = 26;
constexpr size_t kTgaDeveloperDirectorySize = 2 + 10;  // tag count, one tag
constexpr size_t kTgaDeveloperDataSize =
    kTgaTrailerSize - kTgaExtensionSize - kTgaFooterSize - kTgaDeveloperDirectorySize;
constexpr uint16_t kTgaDeveloperTag = 1;

struct TgaNotes {
  std::string jobName;   // at most 40 characters
  std::string comment;   // up to four lines of 80 characters
};

namespace detail {
// A fixed-width text field, cut short if need be, always zero-terminated.
inline void putText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i)
    out.push_back(i + 1 < width && i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

inline void appendTrailer(std::vector<uint8_t>& out, const TgaNotes& notes) {
  const uint32_t developerData = static_cast<uint32_t>(out.size());
  std::string note = "make_pictures: " + notes.jobName + "\n" + notes.comment + "\n";
  putText(out, note, kTgaDeveloperDataSize);

  const uint32_t directory = static_cast<uint32_t>(out.size());
  put16(out, 1);
  put16(out, kTgaDeveloperTag);
  put32(out, developerData);
  put32(out, static_cast<uint32_t>(kTgaDeveloperDataSize));

  const uint32_t extension = static_cast<uint32_t>(out.size());
  put16(out, kTgaExtensionSize);
  putText(out, "make_pictures", 41);  // author
  std::string lines = notes.comment;
  for (int line = 0; line < 4; ++line) {
    size_t cut = lines.find('\n');
    putText(out, lines.substr(0, cut), 81);
    lines = cut == std::string::npos ? std::string() : lines.substr(cut + 1);
  }
  for (int i = 0; i < 6; ++i) put16(out, 0);  // no date: output must not vary
  putText(out, notes.jobName, 41);
  for (int i = 0; i < 3; ++i) put16(out, 0);  // job time
  putText(out, "make_pictures", 41);          // software id
  put16(out, 100);                            // software version 1.00
  out.push_back(' ');
  put32(out, 0);                              // key colour
  put16(out, 1);                              // pixel aspect 1:1
  put16(out, 1);
  put16(out, 22);                             // gamma 2.2
  put16(out, 10);
  put32(out, 0);                              // colour correction table
  put32(out, 0);                              // postage stamp
  put32(out, 0);                              // scan line table
  out.push_back(0);                           // attributes: no alpha

  put32(out, extension);
  put32(out, directory);
  const char signature[] = "TRUEVISION-XFILE.";
  out.insert(out.end(), signature, signature + sizeof signature);  // with its zero
}

inline void appendHeader(std::vector<uint8_t>& out, bool colourMapped, int width, int height) {
  out.push_back(1);                          // image id length
  out.push_back(colourMapped ? 1 : 0);       // colour-map type
  out.push_back(colourMapped ? 1 : 2);       // uncompressed mapped / true colour
  put16(out, 0);                             // first colour-map entry
  put16(out, colourMapped ? 256 : 0);
  out.push_back(colourMapped ? 24 : 0);
  put16(out, 0);                             // x origin
  put16(out, 0);                             // y origin
  put16(out, static_cast<unsigned>(width));
  put16(out, static_cast<unsigned>(height));
  out.push_back(colourMapped ? 8 : 24);
  out.push_back(0);                          // bottom-left origin, no alpha
  out.push_back(0);                          // the image id
}
}  // namespace detail

// Grey levels, top row first, become an 8-bit picture with a grey ramp
// palette stored bottom row first.
inline std::vector<uint8_t> encodeGreyTga(const std::vector<uint8_t>& levels, int width, int height,
                                          const TgaNotes& notes) {
  std::vector<uint8_t> out;
  out.reserve(kTgaHeaderSize + 1 + 768 + levels.size() + kTgaTrailerSize);
  detail::appendHeader(out, true, width, height);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) out.push_back(static_cast<uint8_t>(i));
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = &levels[static_cast<size_t>(y) * width];
    out.insert(out.end(), row, row + width);
  }
  detail::appendTrailer(out, notes);
  return out;
}

// Blue, green, red bytes, top row first, become a 24-bit picture stored
// bottom row first.
inline std::vector<uint8_t> encodeColourTga(const std::vector<uint8_t>& bgr, int width, int height,
                                            const TgaNotes& notes) {
  std::vector<uint8_t> out;
  out.reserve(kTgaHeaderSize + 1 + bgr.size() + kTgaTrailerSize);
  detail::appendHeader(out, false, width, height);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = &bgr[static_cast<size_t>(y) * width * 3];
    out.insert(out.end(), row, row + static_cast<size_t>(width) * 3);
  }
  detail::appendTrailer(out, notes);
  return out;
}

}  // namespace pictures
