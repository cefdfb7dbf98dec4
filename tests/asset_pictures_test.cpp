// The six embedded pictures: their TGA layout field by field, the grey
// palettes, the TGA 2.0 trailer as a reader of that format walks it, that
// the program carries exactly these files, and that the generator still
// writes these bytes.

#include "platform/resources.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks each picture file in the assets folder by reading its raw bytes, with no image library in
// between. The table of pictures drives it: the fixture loads one file per row and stops on a
// wrong size, and the parameterised tests then index into that byte vector. The offsets build on
// one another, from header and image id through palette and pixels to the trailer, so changing one
// constant moves what follows it. Two plain tests load files themselves: one averages the
// backdrop's brightness, the other runs the generator and compares what it wrote.
constexpr std::size_t kHeaderBytes = 18;
constexpr std::size_t kImageIdBytes = 1;
constexpr std::size_t kPaletteBytes = 256 * 3;
constexpr std::size_t kTrailerBytes = 1042;
constexpr std::size_t kFooterBytes = 26;
constexpr std::size_t kExtensionBytes = 495;
constexpr int kWidth = 1024;

struct Picture {
  const char* name;
  int height;
  bool colourMapped;
  // Header, image id, palette, pixels and trailer added up: PIC5 has 18 + 1 + 768 + 1024 * 355 +
  // 1042 = 365349. A new height or format needs a new total here.
  std::size_t fileBytes;
};

// The grey pictures come first, the colour backdrop last.
const Picture kPictures[] = {
    {"PIC1", 768, true, 788261}, {"PIC2", 768, true, 788261}, {"PIC3", 768, true, 788261},
    {"PIC4", 768, true, 788261}, {"PIC5", 355, true, 365349}, {"KIVO", 768, false, 2360357},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Picture's own
// namespace; failures then show the name instead of the struct's raw bytes.
void PrintTo(const Picture& picture, std::ostream* os) { *os << picture.name; }

// A file that cannot be opened gives an empty vector rather than an exception; the fixture's size
// check turns that into a failure.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string assetPath(const Picture& picture) {
  return std::string(INVITATION_SOURCE_DIR "/assets/") + picture.name + ".tga";
}

// Low byte first, as TGA stores its numbers: 00 04 reads as 1024. Nothing checks the range, so the
// caller must know that both bytes exist.
unsigned u16(const std::vector<unsigned char>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8;
}

uint32_t u32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return u16(bytes, at) | static_cast<uint32_t>(u16(bytes, at + 2)) << 16;
}

std::size_t pixelStart(const Picture& picture) {
  return kHeaderBytes + kImageIdBytes + (picture.colourMapped ? kPaletteBytes : 0);
}

// Also where the trailer begins. For PIC1 it is 787 + 1024 * 768 = 787219, and 1042 bytes of
// trailer bring that to the file's 788261.
std::size_t pixelEnd(const Picture& picture) {
  return pixelStart(picture) + std::size_t{kWidth} * picture.height * (picture.colourMapped ? 1 : 3);
}

// Brightness of every pixel, 0..255, in stored order.
std::vector<double> luminances(const Picture& picture, const std::vector<unsigned char>& bytes) {
  std::vector<double> out;
  for (std::size_t at = pixelStart(picture); at < pixelEnd(picture); at += picture.colourMapped ? 1 : 3) {
    // One byte of a palette entry can stand for all three because PaletteIsGrey holds them equal.
    // True-colour pixels are stored blue, green, red, hence the order of the weights.
    if (picture.colourMapped)
      out.push_back(bytes[kHeaderBytes + kImageIdBytes + 3 * bytes[at]]);  // its palette entry
    else
      out.push_back(0.114 * bytes[at] + 0.587 * bytes[at + 1] + 0.299 * bytes[at + 2]);
  }
  return out;
}

class EmbeddedPicture : public ::testing::TestWithParam<Picture> {
 protected:
  void SetUp() override {
    bytes = readFile(assetPath(GetParam()));
    // A fatal failure in SetUp keeps the test body from running, so the tests may use fixed
    // offsets without checking the length again.
    ASSERT_EQ(bytes.size(), GetParam().fileBytes) << assetPath(GetParam());
  }
  std::vector<unsigned char> bytes;
};

TEST_P(EmbeddedPicture, HeaderDescribesAnUncompressedBottomUpPicture) {
  const Picture& p = GetParam();
  // pixelStart counts on exactly one id byte, so any other length here would shift the palette and
  // the pixels.
  EXPECT_EQ(bytes[0], 1) << "image id length";
  EXPECT_EQ(bytes[1], p.colourMapped ? 1 : 0) << "colour-map type";
  EXPECT_EQ(bytes[2], p.colourMapped ? 1 : 2) << "image type";
  EXPECT_EQ(u16(bytes, 3), 0u) << "first colour-map entry";
  EXPECT_EQ(u16(bytes, 5), p.colourMapped ? 256u : 0u) << "colour-map length";
  EXPECT_EQ(bytes[7], p.colourMapped ? 24 : 0) << "colour-map entry size";
  EXPECT_EQ(u16(bytes, 8), 0u) << "x origin";
  EXPECT_EQ(u16(bytes, 10), 0u) << "y origin";
  EXPECT_EQ(u16(bytes, 12), static_cast<unsigned>(kWidth)) << "width";
  EXPECT_EQ(u16(bytes, 14), static_cast<unsigned>(p.height)) << "height";
  EXPECT_EQ(bytes[16], p.colourMapped ? 8 : 24) << "pixel depth";
  EXPECT_EQ(bytes[17], 0) << "descriptor: bottom-left origin, no alpha bits";
  EXPECT_EQ(bytes[18], 0) << "the image id byte";
}

// A fixture of its own lets the palette test run over a shorter list; the tests of the base
// fixture are not repeated for it.
class EmbeddedGreyPicture : public EmbeddedPicture {};

TEST_P(EmbeddedGreyPicture, PaletteIsGrey) {
  for (int i = 0; i < 256; ++i) {
    const std::size_t at = kHeaderBytes + kImageIdBytes + 3 * i;
    EXPECT_TRUE(bytes[at] == bytes[at + 1] && bytes[at + 1] == bytes[at + 2])
        << "entry " << i << " is " << +bytes[at] << "," << +bytes[at + 1] << "," << +bytes[at + 2];
  }
}

// The trailer is never read by the show, but it must be what a TGA 2.0
// reader expects, so other tools open the files cleanly.
TEST_P(EmbeddedPicture, TrailerIsAValidTga2Trailer) {
  const Picture& p = GetParam();
  const std::size_t trailer = pixelEnd(p);
  const std::size_t footer = bytes.size() - kFooterBytes;
  ASSERT_EQ(bytes.size() - trailer, kTrailerBytes);

  const char signature[] = "TRUEVISION-XFILE.";
  // sizeof takes in the closing zero: 18 bytes from offset 8 reach exactly the end of the 26-byte
  // footer.
  EXPECT_EQ(std::memcmp(&bytes[footer + 8], signature, sizeof signature), 0) << "signature and its zero";

  const std::size_t extension = u32(bytes, footer);
  ASSERT_GE(extension, trailer) << "extension area overlaps the pixels";
  ASSERT_LE(extension + kExtensionBytes, footer) << "extension area runs into the footer";
  EXPECT_EQ(u16(bytes, extension), kExtensionBytes) << "extension size field";
  EXPECT_EQ(bytes[extension + 42], 0) << "author name is zero-terminated";
  EXPECT_EQ(u32(bytes, extension + 482), 0u) << "colour-correction offset";
  EXPECT_EQ(u32(bytes, extension + 486), 0u) << "postage-stamp offset";
  EXPECT_EQ(u32(bytes, extension + 490), 0u) << "scan-line offset";
  EXPECT_EQ(bytes[extension + 494], 0) << "attributes type: no alpha";

  const std::size_t directory = u32(bytes, footer + 4);
  // Zero means that the file has no developer directory, which the format allows.
  if (directory != 0) {
    ASSERT_GE(directory, trailer);
    ASSERT_LE(directory + 2, footer);
    // The tag count may be read only after the check that its two bytes lie before the footer;
    // each tag then takes 10 bytes: id, offset and size.
    const unsigned tags = u16(bytes, directory);
    ASSERT_LE(directory + 2 + 10 * tags, footer) << "developer directory runs into the footer";
    for (unsigned i = 0; i < tags; ++i) {
      const std::size_t entry = directory + 2 + 10 * i;
      const std::size_t at = u32(bytes, entry + 2), size = u32(bytes, entry + 6);
      EXPECT_GE(at, trailer) << "tag " << i;
      EXPECT_LE(at + size, footer) << "tag " << i;
      const bool clearOfExtension = at + size <= extension || at >= extension + kExtensionBytes;
      EXPECT_TRUE(clearOfExtension) << "tag " << i << " overlaps the extension area";
    }
  }
}

TEST_P(EmbeddedPicture, ProgramCarriesTheseBytes) {
  const ResourceBytes resource = findResource(GetParam().name);
  ASSERT_NE(resource.data, nullptr);
  // Must stay fatal: std::equal below takes no end for the resource and would read past a shorter
  // one.
  ASSERT_EQ(resource.size, bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), resource.data));
}

// A render gone wrong tends to come out flat: black, white or one grey.
TEST_P(EmbeddedPicture, UsesAWideRangeOfTones) {
  std::vector<double> lum = luminances(GetParam(), bytes);
  std::sort(lum.begin(), lum.end());
  // Percentiles rather than the extremes, so a few stray pixels cannot pass for contrast. With
  // 786432 pixels these are entries 39321 and 747110.
  const double low = lum[lum.size() / 20], high = lum[lum.size() * 19 / 20];
  EXPECT_GE(high - low, 64.0) << "5th percentile " << low << ", 95th " << high;
}

std::string pictureName(const ::testing::TestParamInfo<Picture>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(AllPictures, EmbeddedPicture, ::testing::ValuesIn(kPictures), pictureName);
// The 5 relies on the table's order: it leaves out the last row, which has no palette.
INSTANTIATE_TEST_SUITE_P(GreyPictures, EmbeddedGreyPicture, ::testing::ValuesIn(kPictures, kPictures + 5),
                         pictureName);

// The reader's white text runs over the backdrop from the top left; the
// backdrop has to stay dark for it to read.
TEST(EmbeddedBackdrop, StaysDarkUnderTheText) {
  const Picture& kivo = kPictures[5];
  const std::vector<unsigned char> bytes = readFile(assetPath(kivo));
  ASSERT_EQ(bytes.size(), kivo.fileBytes);
  const std::vector<double> lum = luminances(kivo, bytes);
  double all = 0, topLeft = 0;
  int topLeftCount = 0;
  for (int stored = 0; stored < kivo.height; ++stored) {
    const int row = kivo.height - 1 - stored;  // rows are stored bottom first
    for (int x = 0; x < kWidth; ++x) {
      const double v = lum[static_cast<std::size_t>(stored) * kWidth + x];
      all += v;
      if (row < kivo.height / 2 && x < kWidth / 2) {
        topLeft += v;
        ++topLeftCount;
      }
    }
  }
  EXPECT_LT(all / lum.size(), 32.0);
  EXPECT_LT(topLeft / topLeftCount, 20.0);
}

TEST(PictureGenerator, WritesTheseBytes) {
  std::string dirTemplate = ::testing::TempDir() + "asset_pictures_test_XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer.
  ASSERT_NE(mkdtemp(&dirTemplate[0]), nullptr);
  const std::string dir = dirTemplate;
  const std::string command = "'" INVITATION_BUILD_DIR "/make_pictures' '" + dir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  for (const Picture& picture : kPictures) {
    const std::string made = dir + "/" + picture.name + ".tga";
    const std::vector<unsigned char> generated = readFile(made);
    std::remove(made.c_str());
    const std::vector<unsigned char> asset = readFile(assetPath(picture));
    // std::mismatch is given no end for the asset, so unequal sizes must not reach it.
    if (generated.size() != asset.size()) {
      ADD_FAILURE() << picture.name << ": " << generated.size() << " bytes generated, " << asset.size()
                    << " in the asset";
      continue;
    }
    const auto diff = std::mismatch(generated.begin(), generated.end(), asset.begin());
    EXPECT_TRUE(diff.first == generated.end())
        << picture.name << ": first difference at byte " << (diff.first - generated.begin());
  }
  // rmdir takes only an empty folder, which is why each picture is deleted as soon as it is read.
  rmdir(dir.c_str());
}

}  // namespace
