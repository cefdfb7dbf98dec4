#include "media/texture.h"

#include "platform/resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct StreamCloser {
    void operator()(SDL_RWops* stream) const { SDL_RWclose(stream); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using StreamPtr = std::unique_ptr<SDL_RWops, StreamCloser>;

constexpr GLuint kNoTexture = ~0u;

// The largest side the blit's rectangle can hold.
constexpr int kMaxPictureSide = 0xFFFF;

int powerOfTwoAtLeast(int side)
{
    int power = 1;
    while (power < side)
        power *= 2;
    return power;
}

// Texels as red, green, blue, alpha bytes in memory, whatever the byte
// order of the machine.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
constexpr Uint32 kRedMask = 0x000000FF;
constexpr Uint32 kGreenMask = 0x0000FF00;
constexpr Uint32 kBlueMask = 0x00FF0000;
constexpr Uint32 kAlphaMask = 0xFF000000;
#else
constexpr Uint32 kRedMask = 0xFF000000;
constexpr Uint32 kGreenMask = 0x00FF0000;
constexpr Uint32 kBlueMask = 0x0000FF00;
constexpr Uint32 kAlphaMask = 0x000000FF;
#endif

unsigned readLe16(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

std::uint32_t readLe32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(readLe16(bytes)) | (static_cast<std::uint32_t>(readLe16(bytes + 2)) << 16);
}

std::uint32_t readBe32(const unsigned char* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

// The TGA decoder trusts the header: a file that ends early still decodes,
// its missing rows left blank and a short colour map filled from memory
// that was never written. So the header is checked here first against the
// bytes actually there, and anything short or inconsistent is refused.
bool isCompleteTga(const unsigned char* data, std::size_t size)
{
    constexpr std::size_t kHeaderSize = 18;
    if (size < kHeaderSize)
        return false;
    const unsigned idLength = data[0];
    const unsigned colourMapType = data[1];
    const unsigned imageType = data[2];
    const unsigned colourMapLength = readLe16(data + 5);
    const unsigned colourMapEntryBits = data[7];
    const unsigned width = readLe16(data + 12);
    const unsigned height = readLe16(data + 14);
    const unsigned bytesPerPixel = (data[16] + 7u) / 8u;

    if (colourMapType > 1 || width == 0 || height == 0 || bytesPerPixel == 0)
        return false;

    std::size_t offset = kHeaderSize + idLength;
    if (colourMapType == 1)
        offset += static_cast<std::size_t>(colourMapLength) * ((colourMapEntryBits + 7u) / 8u);
    if (offset > size)
        return false;
    const std::size_t available = size - offset;
    const unsigned long long pixels = static_cast<unsigned long long>(width) * height;

    switch (imageType) {
    case 1:  // colour-mapped
    case 2:  // true colour
    case 3:  // grey
        return pixels * bytesPerPixel <= available;
    case 9:  // the same, run-length encoded
    case 10:
    case 11: {
        // Packets may run on from one row into the next, so only the total
        // they cover counts.
        const unsigned char* packet = data + offset;
        const unsigned char* const end = data + size;
        unsigned long long covered = 0;
        while (covered < pixels) {
            if (packet == end)
                return false;
            const unsigned count = (*packet & 0x7Fu) + 1u;
            const std::size_t packetBytes = (*packet & 0x80u) ? bytesPerPixel : count * bytesPerPixel;
            ++packet;
            if (static_cast<std::size_t>(end - packet) < packetBytes)
                return false;
            packet += packetBytes;
            covered += count;
        }
        return true;
    }
    default:
        return false;
    }
}

struct Sides {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The sides in a BMP header, if the header is all there and holds together.
bool readBmpSides(const unsigned char* data, std::size_t size, Sides& sides)
{
    constexpr std::size_t kFileHeaderSize = 14;
    constexpr std::uint32_t kCoreHeaderSize = 12;
    constexpr std::uint32_t kInfoHeaderSize = 40;
    if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint32_t pixelOffset = readLe32(data + 10);
    const std::uint32_t headerSize = readLe32(data + 14);
    // The short header of the oldest files, or one of the 40 bytes or more
    // that all begin alike.
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)
        return false;
    if (headerSize > size - kFileHeaderSize)
        return false;
    // The pixels follow the headers and begin inside the file.
    if (pixelOffset < kFileHeaderSize + headerSize || pixelOffset >= size)
        return false;
    if (headerSize == kCoreHeaderSize) {
        sides.width = readLe16(data + 18);
        sides.height = readLe16(data + 20);
        return true;
    }
    // Both are signed. A negative width reads here as a number far too large
    // for any texture; a negative height means the top row comes first.
    sides.width = readLe32(data + 18);
    const std::uint32_t height = readLe32(data + 22);
    sides.height = (height & 0x80000000u) != 0 ? 0u - height : height;
    return true;
}

// The sides in a PNG's IHDR chunk, which must come right after the
// signature.
bool readPngSides(const unsigned char* data, std::size_t size, Sides& sides)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    constexpr std::uint32_t kIhdrLength = 13;
    // Signature, chunk length and type, the chunk's data and its CRC.
    constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + kIhdrLength + 4;
    if (size < kHeaderEnd || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return false;
    if (readBe32(data + 8) != kIhdrLength || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    sides.width = readBe32(data + 16);
    sides.height = readBe32(data + 20);
    return true;
}

// The BMP and PNG decoders allocate the whole picture as soon as they have
// read its header, before they look for its pixels, so the header alone
// decides what a handful of bytes costs; past 2 GB the BMP decoder even
// works out the end of its rows in an overflowing int, reads none, and hands
// back a blank picture of whatever size was claimed. So the sides are
// checked first against the largest texture this loader can make: the
// padded RGBA copy holds a row in SDL's 16-bit pitch, which leaves 8192
// texels as the widest power of two. The same bound on the height keeps
// both the decoded picture and its padded copy within 8192 x 8192 x 4 bytes,
// 256 MB, which is still eight times the side of the show's own pictures.
bool headerGivesATextureSize(const unsigned char* data, std::size_t size)
{
    constexpr std::uint32_t kMaxSide = 8192;
    Sides sides;
    if (!readBmpSides(data, size, sides) && !readPngSides(data, size, sides))
        return false;
    return sides.width >= 1 && sides.height >= 1 && sides.width <= kMaxSide && sides.height <= kMaxSide;
}

// Of the formats that announce themselves, only BMP and PNG are offered to
// their decoders: in this SDL_image the GIF and XCF decoders can loop
// forever on a damaged file, and the PCX one asks for absurd amounts of
// memory (as BMP and PNG would, were their headers not checked first). The
// JPEG, PNM and TIFF decoders take a header's word for the size of the
// picture and make up whatever pixels the file lacks, so a few hundred
// bytes keep them busy for a minute and come back as a picture that is
// nearly all invented; the TIFF one also leaks its reader on every file it
// cannot decode. The show's own pictures are TGA files and never get here.
bool announcesTrustedFormat(SDL_RWops* stream)
{
    return IMG_isBMP(stream) || IMG_isPNG(stream);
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

bool Texture::uploadSurface(SDL_Surface* picture, float coords[4])
{
    if (picture == nullptr || picture->w > kMaxPictureSide || picture->h > kMaxPictureSide)
        return false;
    const int pictureWidth = picture->w;
    const int pictureHeight = picture->h;
    const int textureWidth = powerOfTwoAtLeast(pictureWidth);
    const int textureHeight = powerOfTwoAtLeast(pictureHeight);

    coords[0] = 0.0f;
    coords[1] = 0.0f;
    coords[2] = static_cast<float>(pictureWidth) / static_cast<float>(textureWidth);
    coords[3] = static_cast<float>(pictureHeight) / static_cast<float>(textureHeight);
    width = pictureWidth;
    height = pictureHeight;

    // Created zero-filled: everything outside the picture stays transparent
    // black.
    SurfacePtr rgba(SDL_CreateRGBSurface(SDL_SWSURFACE, textureWidth, textureHeight, 32, kRedMask,
                                         kGreenMask, kBlueMask, kAlphaMask));
    if (!rgba)
        return false;

    // With source alpha on, the blit would blend the picture onto the zero
    // texels instead of copying its alpha values.
    const Uint32 savedFlags = picture->flags & (SDL_SRCALPHA | SDL_RLEACCELOK);
    const Uint8 savedAlpha = picture->format->alpha;
    const bool sourceAlpha = (savedFlags & SDL_SRCALPHA) != 0;
    if (sourceAlpha)
        SDL_SetAlpha(picture, 0, 0);
    SDL_Rect from{0, 0, static_cast<Uint16>(pictureWidth), static_cast<Uint16>(pictureHeight)};
    SDL_Rect to{0, 0, 0, 0};
    SDL_UpperBlit(picture, &from, rgba.get(), &to);
    if (sourceAlpha)
        SDL_SetAlpha(picture, savedFlags, savedAlpha);

    if (textureId != kNoTexture)
        glDeleteTextures(1, &textureId);
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Rows of a one-texel-wide image are four bytes apart; an unpack
    // alignment of eight left by other code would read past the image.
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba->pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
    return true;
}

bool Texture::loadFromResource(const char* name)
{
    const ResourceBytes bytes = findResource(name);
    SurfacePtr picture;
    if (bytes.data != nullptr && bytes.size != 0 && bytes.size <= static_cast<std::size_t>(INT_MAX)) {
        // The bytes are read-only; a read-only stream keeps any decoder from
        // writing into them.
        StreamPtr stream(SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size)));
        if (stream && announcesTrustedFormat(stream.get()) && headerGivesATextureSize(bytes.data, bytes.size))
            picture.reset(IMG_Load_RW(stream.get(), 0));
        if (stream && !picture && isCompleteTga(bytes.data, bytes.size)) {
            // TGA has no signature, so only an explicit request decodes it.
            SDL_RWseek(stream.get(), 0, RW_SEEK_SET);
            char tga[] = "TGA";
            picture.reset(IMG_LoadTyped_RW(stream.get(), 0, tga));
        }
    }
    // The decoded picture has its own copy of the pixels.
    releaseResource(bytes);
    if (!picture)
        return false;
    return uploadSurface(picture.get(), texCoords);
}
