#include "media/texture.h"

#include "platform/resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstddef>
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

// Of the formats that announce themselves, only BMP and PNG are offered to
// their decoders: in this SDL_image the GIF and XCF decoders can loop
// forever on a damaged file, and the PCX one asks for absurd amounts of
// memory. The show's own pictures are TGA files and never get here.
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
        if (stream && announcesTrustedFormat(stream.get()))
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
