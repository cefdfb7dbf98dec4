// Outside bytes on the picture path: the resource table, the decoders a
// texture tries (BMP and PNG by their signatures, then TGA) and the copy
// into the padded RGBA image. The corpus also holds pictures in formats the
// texture refuses, ready for the day one of them is offered.
//
// The fuzzer runs without an OpenGL context, where every GL call is a no-op
// and only the decoding and padding are exercised. The corpus replay runs
// the same inputs with a context and then also reads the texture back.

#include "media/texture.h"
#include "platform/resources.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The texture must be exactly the picture with transparent black around it:
// any texel outside the picture that is not zero came from memory the
// picture does not own.
bool paddingIsTransparentBlack(const Texture& texture)
{
    GLint textureWidth = 0;
    GLint textureHeight = 0;
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
    // A side beyond what the driver takes leaves no image; that is a
    // texture that draws nothing, not damage.
    if (textureWidth == 0 || textureHeight == 0)
        return true;
    if (textureWidth < texture.width || textureHeight < texture.height)
        return false;
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(textureWidth) * textureHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (GLint y = 0; y < textureHeight; ++y) {
        for (GLint x = 0; x < textureWidth; ++x) {
            if (x < texture.width && y < texture.height)
                continue;
            const std::uint8_t* texel = &texels[(static_cast<std::size_t>(y) * textureWidth + x) * 4];
            if (texel[0] != 0 || texel[1] != 0 || texel[2] != 0 || texel[3] != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

int fuzzPicture(const std::uint8_t* data, std::size_t size)
{
    // The fuzzer's buffer is only valid during this call, and so is the
    // override.
    overrideResource("PIC1", data, size);
    Texture texture;
    const bool loaded = texture.loadFromResource("PIC1");
    clearResourceOverrides();
    if (!loaded)
        return 0;

    const bool sane = texture.width >= 1 && texture.height >= 1 && texture.texCoords[0] == 0.0f &&
                      texture.texCoords[1] == 0.0f && texture.texCoords[2] > 0.0f &&
                      texture.texCoords[2] <= 1.0f && texture.texCoords[3] > 0.0f &&
                      texture.texCoords[3] <= 1.0f;
    if (!sane) {
        std::fprintf(stderr, "picture loaded as %d x %d with coordinates %g, %g, %g, %g\n", texture.width,
                     texture.height, texture.texCoords[0], texture.texCoords[1], texture.texCoords[2],
                     texture.texCoords[3]);
        std::abort();
    }
    if (glGetString(GL_VERSION) != nullptr && !paddingIsTransparentBlack(texture)) {
        std::fprintf(stderr, "texture of a %d x %d picture is not transparent black around it\n",
                     texture.width, texture.height);
        std::abort();
    }
    return 0;
}

#ifndef INVITATION_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzPicture(data, size);
}
#endif
