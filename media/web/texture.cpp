// Textures in the browser. Emscripten's SDL keeps its surfaces in canvases
// and its read streams as handles, so SDL_image's loaders and the blit that
// pads a picture cannot run there. TGA pictures, the show's own, go to our
// own decoder (media/tga_decoder.h; the stb_image decoder emscripten links in
// misreads colour-mapped TGA files with an ID field, such as ours); BMP and
// PNG, which announce themselves, go to stb_image.

#include "media/texture.h"

#include "media/tga_decoder.h"

#include "platform/resources.h"

#include <stb_image.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr GLuint kNoTexture = ~0u;
// As on the desktop: a header claiming more than this is refused before
// anything is decoded.
constexpr int kMaxDecodedSide = 8192;

struct PixelsFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

bool announcesBmpOrPng(const unsigned char* data, std::size_t size)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return (size >= 2 && data[0] == 'B' && data[1] == 'M') || (size >= 8 && std::memcmp(data, png, 8) == 0);
}

// BMP and PNG through stb_image, after a look at the sides its header gives.
bool decodeAnnounced(const unsigned char* data, std::size_t size, DecodedPicture& picture)
{
    if (!announcesBmpOrPng(data, size) || size > static_cast<std::size_t>(INT_MAX))
        return false;
    int width = 0, height = 0, components = 0;
    const int length = static_cast<int>(size);
    if (stbi_info_from_memory(data, length, &width, &height, &components) == 0 || width < 1 || height < 1 ||
        width > kMaxDecodedSide || height > kMaxDecodedSide)
        return false;
    std::unique_ptr<stbi_uc, PixelsFree> pixels(stbi_load_from_memory(data, length, &width, &height, &components, 4));
    if (!pixels)
        return false;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return true;
}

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
    return false;
}

bool Texture::loadFromResource(const char* name)
{
    const ResourceBytes bytes = findResource(name);
    DecodedPicture picture;
    const bool decoded =
        bytes.data != nullptr && bytes.size != 0 &&
        (decodeAnnounced(bytes.data, bytes.size, picture) ||
         decodeTga(bytes.data, bytes.size, kMaxDecodedSide, picture) == TgaResult::decoded);
    releaseResource(bytes);
    if (!decoded)
        return false;
    const int pictureWidth = picture.width;
    const int pictureHeight = picture.height;

    const int textureWidth = powerOfTwoAtLeast(pictureWidth);
    const int textureHeight = powerOfTwoAtLeast(pictureHeight);
    texCoords[0] = 0.0f;
    texCoords[1] = 0.0f;
    texCoords[2] = static_cast<float>(pictureWidth) / static_cast<float>(textureWidth);
    texCoords[3] = static_cast<float>(pictureHeight) / static_cast<float>(textureHeight);
    width = pictureWidth;
    height = pictureHeight;

    // The picture in the top left corner; the rest transparent black.
    std::vector<unsigned char> texels(static_cast<std::size_t>(textureWidth) * textureHeight * 4, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(pictureWidth) * 4;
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
    return true;
}
