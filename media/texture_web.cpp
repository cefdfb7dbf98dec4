// Textures in the browser. Emscripten's SDL keeps its surfaces in canvases
// and its read streams as handles, so SDL_image's loaders and the blit that
// pads a picture cannot run there. TGA pictures, the show's own, are decoded
// here to the texels SDL_image gives (the stb_image decoder emscripten links
// in misreads colour-mapped TGA files with an ID field, such as ours); BMP and
// PNG, which announce themselves, go to stb_image.

#include "media/texture.h"

#include "platform/resources.h"

#include <stb_image.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Stands for no texture: the destructor and a reload compare with it before deleting, so the name
// is never handed to glDeleteTextures.
constexpr GLuint kNoTexture = ~0u;
// As on the desktop: a header claiming more than this is refused before
// anything is decoded.
constexpr int kMaxDecodedSide = 8192;

// Lets unique_ptr give stb_image's pixels back through its own free function, on every path out of
// decodeAnnounced.
struct PixelsFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// What both decoders hand over: rgba holds width * height * 4 bytes without row padding. They fill
// it only once decoding has succeeded, so a failed attempt leaves it empty for the next decoder.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // rows from the top
};

// Low byte first, whatever the machine's own order: 0x2C 0x01 gives 0x2C + 0x100 = 300. The caller
// must make sure that two bytes are there.
unsigned readLe16(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

// Uncompressed or run-length coded TGA, colour-mapped (8-bit indices into
// 24- or 32-bit entries) or true colour (24 or 32 bits). Every length is
// checked against the data before it is read.
bool decodeTga(const unsigned char* data, std::size_t size, Picture& picture)
{
    constexpr std::size_t kHeaderSize = 18;
    // The header fields below are read without further checks, so all 18 bytes must be present.
    if (size < kHeaderSize)
        return false;
    const unsigned idLength = data[0];
    const unsigned mapType = data[1];
    const unsigned type = data[2];
    const unsigned mapFirst = readLe16(data + 3);
    const unsigned mapLength = readLe16(data + 5);
    const unsigned mapBits = data[7];
    const int width = static_cast<int>(readLe16(data + 12));
    const int height = static_cast<int>(readLe16(data + 14));
    const unsigned bits = data[16];
    // Set when the first stored row is the top one; otherwise rows come bottom first and store
    // turns them over.
    const bool topFirst = (data[17] & 0x20) != 0;
    const bool rightFirst = (data[17] & 0x10) != 0;
    const bool mapped = type == 1 || type == 9;
    const bool trueColour = type == 2 || type == 10;
    const bool runLength = type == 9 || type == 10;
    if ((!mapped && !trueColour) || width < 1 || height < 1 || width > kMaxDecodedSide ||
        height > kMaxDecodedSide || rightFirst)
        return false;
    if (mapped && (mapType != 1 || bits != 8 || (mapBits != 24 && mapBits != 32)))
        return false;
    if (trueColour && bits != 24 && bits != 32)
        return false;

    // The ID field lies between the header and the colour map, so its length has to be skipped to
    // find either the map or the pixels.
    std::size_t at = kHeaderSize + idLength;
    // A true-colour file may carry a map too; it goes unused but must still be stepped over. Entry
    // sizes round up to whole bytes, so 15 bits take 2.
    const std::size_t mapBytes = mapType == 1 ? static_cast<std::size_t>(mapLength) * ((mapBits + 7) / 8) : 0;
    if (at + mapBytes > size)
        return false;
    const unsigned char* map = data + at;
    at += mapBytes;

    const std::size_t pixelBytes = bits / 8;
    // The side limit keeps this at 8192 * 8192 = 67,108,864 pixels at most, or 268,435,456 bytes
    // of RGBA.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<unsigned char> rgba(count * 4);
    // Writes one stored pixel to its place in rgba, and returns false only for an index outside
    // the colour map. The caller must have checked that the pixel's bytes lie within the data.
    auto store = [&](std::size_t index, const unsigned char* pixel) {
        const unsigned char* bgr = pixel;
        unsigned char alpha = 255;
        if (mapped) {
            const unsigned entry = pixel[0];
            // The map may start at an entry other than 0. With mapFirst 16, index 18 means entry
            // 2, at byte 6 of a 24-bit map. The lower bound is tested first because the unsigned
            // subtraction would wrap.
            if (entry < mapFirst || entry - mapFirst >= mapLength)
                return false;
            const std::size_t entryBytes = mapBits / 8;
            bgr = map + (entry - mapFirst) * entryBytes;
            if (entryBytes == 4)
                alpha = bgr[3];
        } else if (pixelBytes == 4) {
            alpha = pixel[3];
        }
        // Index counts pixels in file order, so a packet may run across the end of a row. In a 3
        // by 2 picture stored bottom first, index 4 is column 1 of row 1, which becomes top row 0
        // and byte offset 4.
        const int column = static_cast<int>(index % static_cast<std::size_t>(width));
        const int row = static_cast<int>(index / static_cast<std::size_t>(width));
        const int top = topFirst ? row : height - 1 - row;
        unsigned char* out = &rgba[(static_cast<std::size_t>(top) * width + column) * 4];
        // TGA stores blue, green, red; the texture is uploaded as red, green, blue.
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        out[3] = alpha;
        return true;
    };

    std::size_t index = 0;
    while (index < count) {
        if (!runLength) {
            if (at + pixelBytes > size || !store(index, data + at))
                return false;
            at += pixelBytes;
            ++index;
            continue;
        }
        if (at >= size)
            return false;
        // The low seven bits hold the length less one, and the top bit marks a run: 0x83 repeats
        // one pixel four times, 0x02 is followed by three separate pixels.
        const unsigned packet = data[at++];
        const std::size_t length = (packet & 0x7F) + 1u;
        // Tested before anything is stored, since store itself does not check index against the
        // size of rgba.
        if (index + length > count)
            return false;
        if (packet & 0x80) {
            if (at + pixelBytes > size)
                return false;
            for (std::size_t i = 0; i < length; ++i) {
                if (!store(index++, data + at))
                    return false;
            }
            // A run has a single pixel in the data however often it is repeated, so the position
            // moves on once, after the loop.
            at += pixelBytes;
        } else {
            if (at + length * pixelBytes > size)
                return false;
            for (std::size_t i = 0; i < length; ++i, at += pixelBytes) {
                if (!store(index++, data + at))
                    return false;
            }
        }
    }
    picture.width = width;
    picture.height = height;
    picture.rgba = std::move(rgba);
    return true;
}

bool announcesBmpOrPng(const unsigned char* data, std::size_t size)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return (size >= 2 && data[0] == 'B' && data[1] == 'M') || (size >= 8 && std::memcmp(data, png, 8) == 0);
}

// BMP and PNG through stb_image, after a look at the sides its header gives.
bool decodeAnnounced(const unsigned char* data, std::size_t size, Picture& picture)
{
    // stb_image takes the length as an int, so larger data is refused before the cast below.
    if (!announcesBmpOrPng(data, size) || size > static_cast<std::size_t>(INT_MAX))
        return false;
    int width = 0, height = 0, components = 0;
    const int length = static_cast<int>(size);
    if (stbi_info_from_memory(data, length, &width, &height, &components) == 0 || width < 1 || height < 1 ||
        width > kMaxDecodedSide || height > kMaxDecodedSide)
        return false;
    // The final 4 asks for RGBA whatever the file holds; components only reports the file's own
    // channel count. The copy below can therefore count on four bytes per pixel.
    std::unique_ptr<stbi_uc, PixelsFree> pixels(stbi_load_from_memory(data, length, &width, &height, &components, 4));
    if (!pixels)
        return false;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return true;
}

// Gives 128 for 100 and 64 for 64. Sides here are at most 8192, itself a power of two, so doubling
// cannot overflow.
int powerOfTwoAtLeast(int side)
{
    int power = 1;
    while (power < side)
        power *= 2;
    return power;
}

}  // namespace

Texture::Texture() : texCoords{0.0f, 0.0f, 0.0f, 0.0f}, width(-1), height(-1), textureId(kNoTexture)
{
}

Texture::~Texture()
{
    if (textureId != kNoTexture)
        glDeleteTextures(1, &textureId);
}

void Texture::bind()
{
    glBindTexture(GL_TEXTURE_2D, textureId);
}

// Nothing in the browser hands over SDL surfaces.
bool Texture::uploadSurface(SDL_Surface*, float*)
{
    // Neither the coords nor the texture's own fields are touched.
    return false;
}

bool Texture::loadFromResource(const char* name)
{
    const ResourceBytes bytes = findResource(name);
    Picture picture;
    const bool decoded = bytes.data != nullptr && bytes.size != 0 &&
                         (decodeAnnounced(bytes.data, bytes.size, picture) ||
                          decodeTga(bytes.data, bytes.size, picture));
    // Released before the result is looked at, so success and failure both pass here; picture
    // holds its own copy of the pixels.
    releaseResource(bytes);
    if (!decoded)
        return false;
    const int pictureWidth = picture.width;
    const int pictureHeight = picture.height;

    const int textureWidth = powerOfTwoAtLeast(pictureWidth);
    const int textureHeight = powerOfTwoAtLeast(pictureHeight);
    texCoords[0] = 0.0f;
    texCoords[1] = 0.0f;
    // A 300 by 200 picture goes into a 512 by 256 texture, giving shares of 0.5859375 and 0.78125.
    texCoords[2] = static_cast<float>(pictureWidth) / static_cast<float>(textureWidth);
    texCoords[3] = static_cast<float>(pictureHeight) / static_cast<float>(textureHeight);
    width = pictureWidth;
    height = pictureHeight;

    // The picture in the top left corner; the rest transparent black.
    std::vector<unsigned char> texels(static_cast<std::size_t>(textureWidth) * textureHeight * 4, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(pictureWidth) * 4;
    // Copied row by row because the row lengths differ: at 300 pixels in a 512 texture, 1200 bytes
    // are copied and the next row starts 2048 bytes on.
    for (int row = 0; row < pictureHeight; ++row)
        std::memcpy(&texels[static_cast<std::size_t>(row) * textureWidth * 4], &picture.rgba[row * rowBytes],
                    rowBytes);

    if (textureId != kNoTexture)
        glDeleteTextures(1, &textureId);
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A filter without mipmaps is needed: only level 0 is uploaded, and OpenGL's default minifying
    // filter would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    // RGBA rows are multiples of 4 bytes, so this alignment adds no padding, whereas 8 would
    // misread a texture one pixel wide. The earlier setting is put back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
    return true;
}
