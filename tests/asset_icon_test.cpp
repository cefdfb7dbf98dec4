// The program's icon: its directory and each image's bitmap header field by
// field, transparency the right way round in every image, and that the
// generator still writes these bytes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The directory is a 6-byte header and sixteen 16-byte entries, so the first image starts at byte
// 6 + 16 * 16 = 262.
constexpr std::size_t kIconHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kBitmapHeaderBytes = 40;
constexpr std::size_t kImages = 16;

struct Image {
  std::size_t index;  // in the directory
  int size;
  int bits;
};

// Largest first, and at each size the deepest first.
const Image kImagesInOrder[kImages] = {
    {0, 48, 32}, {1, 48, 24}, {2, 48, 8},  {3, 48, 4},  {4, 32, 32},  {5, 32, 24},  {6, 32, 8},  {7, 32, 4},
    {8, 24, 32}, {9, 24, 24}, {10, 24, 8}, {11, 24, 4}, {12, 16, 32}, {13, 16, 24}, {14, 16, 8}, {15, 16, 4},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Image. A
// failure then shows 48x48x32 instead of raw bytes.
void PrintTo(const Image& image, std::ostream* os) { *os << image.size << "x" << image.size << "x" << image.bits; }

// GoogleTest accepts only letters, digits and underscores in a parameter name and wants each to be
// unique, which size and depth together are: 48px32bit.
std::string imageName(const ::testing::TestParamInfo<Image>& info) {
  return std::to_string(info.param.size) + "px" + std::to_string(info.param.bits) + "bit";
}

const std::string kAsset = INVITATION_SOURCE_DIR "/assets/ICONEN.ico";

// A file that cannot be opened gives an empty vector, not an error, so the size has to be checked
// before the bytes are indexed.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Low byte first: 06 01 gives 0x0106, or 262. The index is not checked, so the caller must know
// that both bytes exist.
unsigned u16(const std::vector<unsigned char>& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

uint32_t u32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return u16(bytes, at) | static_cast<uint32_t>(u16(bytes, at + 2)) << 16;
}

// Bitmap rows are padded to whole 32-bit units. 48 pixels at 4 bits are 192 bits, 6 units, 24
// bytes; at 1 bit they are 48 bits, rounded up to 2 units, 8 bytes.
std::size_t rowBytes(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

// 4 bits give 16 entries and 8 bits give 256; deeper images store their colours directly and have
// no palette.
std::size_t paletteEntries(int bits) { return bits <= 8 ? std::size_t{1} << bits : 0; }

// One image's bitmap: header, palette, colour rows, mask rows, both bottom
// row first.
struct Bitmap {
  // Borrowed: the vector must outlive the Bitmap and keep its contents while it is read.
  const std::vector<unsigned char>* file;
  std::size_t start;
  Image image;

  // Each offset builds on the one before. For 48 pixels at 4 bits, counted from start: colours at
  // 40 + 4 * 16 = 104, mask at 104 + 24 * 48 = 1256, end at 1256 + 8 * 48 = 1640.
  std::size_t colourRows() const { return start + kBitmapHeaderBytes + 4 * paletteEntries(image.bits); }
  std::size_t maskRows() const { return colourRows() + rowBytes(image.size, image.bits) * image.size; }
  std::size_t end() const { return maskRows() + rowBytes(image.size, 1) * image.size; }

  // x from the left, y from the top.
  bool masked(int x, int y) const {
    // The rows are stored bottom up, so y is turned over: the bottom line, y = size - 1, is stored
    // row 0. Both coordinates must lie in 0 to size - 1.
    const std::size_t row = maskRows() + rowBytes(image.size, 1) * (image.size - 1 - y);
    // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by 5. A
    // set bit means transparent.
    return ((*file)[row + x / 8] >> (7 - x % 8)) & 1;
  }
  // Blue, green, red and, in 32-bit images, alpha (else 255).
  std::vector<unsigned> pixel(int x, int y) const {
    const std::vector<unsigned char>& f = *file;
    const std::size_t row = colourRows() + rowBytes(image.size, image.bits) * (image.size - 1 - y);
    if (image.bits >= 24) {
      const std::size_t at = row + static_cast<std::size_t>(x) * (image.bits / 8);
      return {f[at], f[at + 1], f[at + 2], image.bits == 32 ? f[at + 3] : 255u};
    }
    // At 4 bits a byte holds two pixels, the left one in the high half: x = 5 is the low half of
    // byte 2. The mask with 15 belongs to this case only; an 8-bit index is used whole.
    const unsigned index = image.bits == 8 ? f[row + x] : (f[row + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15;
    // A palette entry takes four bytes, blue, green, red and one unused, hence the step of 4 and
    // the fixed 255 for alpha.
    const std::size_t entry = start + kBitmapHeaderBytes + 4 * index;
    return {f[entry], f[entry + 1], f[entry + 2], 255u};
  }
};

class IconImage : public ::testing::TestWithParam<Image> {
 protected:
  void SetUp() override {
    bytes = readFile(kAsset);
    // Covers the entire directory, so the tests may read any field of their entry without a
    // further check; offsets found in the entry still need one.
    ASSERT_GE(bytes.size(), kIconHeaderBytes + kEntryBytes * kImages) << kAsset;
    entry = kIconHeaderBytes + kEntryBytes * GetParam().index;
  }
  std::vector<unsigned char> bytes;
  std::size_t entry = 0;
};

TEST(IconFile, HeaderCountsSixteenImagesPackedInOrder) {
  const std::vector<unsigned char> bytes = readFile(kAsset);
  ASSERT_GE(bytes.size(), kIconHeaderBytes + kEntryBytes * kImages) << kAsset;
  EXPECT_EQ(u16(bytes, 0), 0u) << "reserved";
  EXPECT_EQ(u16(bytes, 2), 1u) << "type: icon";
  EXPECT_EQ(u16(bytes, 4), kImages) << "image count";
  // Each image follows the last without a gap, and the last ends the file.
  std::size_t next = kIconHeaderBytes + kEntryBytes * kImages;
  for (std::size_t i = 0; i < kImages; ++i) {
    const std::size_t entry = kIconHeaderBytes + kEntryBytes * i;
    EXPECT_EQ(u32(bytes, entry + 12), next) << "offset of image " << i;
    // Moves on from the offset the file states, so one wrong offset is reported for its own image
    // and does not shift the expected place of all later ones.
    next = u32(bytes, entry + 12) + static_cast<std::size_t>(u32(bytes, entry + 8));
  }
  EXPECT_EQ(next, bytes.size());
}

TEST_P(IconImage, DirectoryEntryDescribesTheImage) {
  const Image& image = GetParam();
  EXPECT_EQ(bytes[entry], image.size) << "width";
  EXPECT_EQ(bytes[entry + 1], image.size) << "height";
  // The field is one byte and cannot hold 256, and the deeper images have no palette to count.
  EXPECT_EQ(bytes[entry + 2], image.bits == 4 ? 16 : 0) << "colour count, 0 for 256 or more";
  EXPECT_EQ(bytes[entry + 3], 0) << "reserved";
  EXPECT_EQ(u16(bytes, entry + 4), 1u) << "planes";
  EXPECT_EQ(u16(bytes, entry + 6), static_cast<unsigned>(image.bits)) << "bits per pixel";
  // For 48 pixels at 32 bits: 40 + 0 + (192 + 8) * 48 = 9640. The 32-bit images carry a mask too.
  const std::size_t expected = kBitmapHeaderBytes + 4 * paletteEntries(image.bits) +
                               (rowBytes(image.size, image.bits) + rowBytes(image.size, 1)) * image.size;
  EXPECT_EQ(u32(bytes, entry + 8), expected) << "bytes in the image";
}

TEST_P(IconImage, BitmapHeaderAgreesWithItsEntry) {
  const Image& image = GetParam();
  const std::size_t at = u32(bytes, entry + 12);
  // The offset comes from the file, so it is checked before the header is read through it.
  ASSERT_LE(at + kBitmapHeaderBytes, bytes.size());
  EXPECT_EQ(u32(bytes, at), kBitmapHeaderBytes) << "header size";
  EXPECT_EQ(u32(bytes, at + 4), static_cast<uint32_t>(image.size)) << "width";
  EXPECT_EQ(u32(bytes, at + 8), static_cast<uint32_t>(2 * image.size)) << "height: colours and mask";
  EXPECT_EQ(u16(bytes, at + 12), 1u) << "planes";
  EXPECT_EQ(u16(bytes, at + 14), static_cast<unsigned>(image.bits)) << "bits per pixel";
  EXPECT_EQ(u32(bytes, at + 16), 0u) << "uncompressed";
  // What remains after header and palette is colour and mask rows together: 1640 - 40 - 64 = 1536
  // for 48 pixels at 4 bits.
  EXPECT_EQ(u32(bytes, at + 20), u32(bytes, entry + 8) - kBitmapHeaderBytes - 4 * paletteEntries(image.bits))
      << "pixel bytes";
  EXPECT_EQ(u32(bytes, at + 32), 0u) << "colours used: the full palette";
  EXPECT_EQ(u32(bytes, at + 36), 0u) << "important colours";
}

// A mask the wrong way round hides the moth and shows the corners; colour
// under the mask would be XORed into whatever lies behind the icon.
TEST_P(IconImage, MothShowsOverATransparentGround) {
  const Image& image = GetParam();
  const Bitmap bitmap{&bytes, u32(bytes, entry + 12), image};
  // Once the end of the mask is known to lie inside the file, masked and pixel stay in bounds for
  // coordinates inside the image.
  ASSERT_LE(bitmap.end(), bytes.size());
  const int middle = image.size / 2, last = image.size - 1;
  EXPECT_FALSE(bitmap.masked(middle, middle)) << "the body";
  EXPECT_EQ(bitmap.pixel(middle, middle)[3], 255u) << "the body";
  for (int corner : {0, last}) {
    EXPECT_TRUE(bitmap.masked(corner, last)) << "bottom corner at x " << corner;
    if (image.bits == 32) {
      EXPECT_EQ(bitmap.pixel(corner, last)[3], 0u) << "bottom corner at x " << corner;
    }
  }
  if (image.bits == 32) return;  // it blends by alpha, so the colour under the mask is never shown
  // Counted and checked once, so a bad image gives one failure with a total and not one for each
  // pixel.
  int coloured = 0;
  for (int y = 0; y < image.size; ++y)
    for (int x = 0; x < image.size; ++x) {
      const std::vector<unsigned> p = bitmap.pixel(x, y);
      if (bitmap.masked(x, y) && (p[0] != 0 || p[1] != 0 || p[2] != 0)) ++coloured;
    }
  EXPECT_EQ(coloured, 0) << "pixels with colour under the mask";
}

// The TEST_P bodies run only through this line: three tests for each of the sixteen images.
INSTANTIATE_TEST_SUITE_P(AllImages, IconImage, ::testing::ValuesIn(kImagesInOrder), imageName);

TEST(IconGenerator, WritesTheseBytes) {
  // mkdtemp writes the final name over the six X characters, so it needs a writable buffer. A
  // fresh directory keeps parallel runs apart.
  std::string dirTemplate = ::testing::TempDir() + "asset_icon_test_XXXXXX";
  ASSERT_NE(mkdtemp(&dirTemplate[0]), nullptr);
  const std::string dir = dirTemplate;
  const std::string command = "'" INVITATION_BUILD_DIR "/make_icon' '" + dir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::string made = dir + "/ICONEN.ico";
  const std::vector<unsigned char> generated = readFile(made);
  // Cleaned up before the checks, since a failed ASSERT leaves the test at once. The file goes
  // first because rmdir removes only an empty directory.
  std::remove(made.c_str());
  rmdir(dir.c_str());
  const std::vector<unsigned char> asset = readFile(kAsset);
  // Must be fatal: std::mismatch below takes no end for the asset and would read past a shorter
  // one.
  ASSERT_EQ(generated.size(), asset.size()) << "bytes generated and in the asset";
  const auto diff = std::mismatch(generated.begin(), generated.end(), asset.begin());
  EXPECT_TRUE(diff.first == generated.end()) << "first difference at byte " << (diff.first - generated.begin());
}

}  // namespace
