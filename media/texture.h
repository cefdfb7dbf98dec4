#pragma once

#include <GL/gl.h>

#include <cstdint>

struct SDL_Surface;

// A picture as an OpenGL texture. OpenGL 1.1 wants sides that are powers of
// two, so the picture sits in the top left corner of the smallest such
// texture that holds it (its top row at t = 0) and the rest is transparent
// black; texCoords tells which share of the texture the picture covers.
//
// Empty until a load succeeds: width, height and textureId hold -1, and
// texCoords is all zero, so that drawing an empty texture covers nothing.
class Texture {
public:
    // Makes no OpenGL calls: textures may be made before the context.
    Texture();
    // Must run while the OpenGL context exists.
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Binds textureId without looking: an empty texture binds the all-ones
    // name, which holds no image, so drawing looks untextured.
    void bind();

    // Copies a decoded picture (which stays the caller's) into a new texture
    // and leaves it bound. Fills coords with (0, 0, width share, height
    // share) and sets width and height first, so these stay filled in when
    // the memory for the texture image cannot be had and false comes back.
    // A picture with a side over 65535 is refused before anything changes.
    // Loading again replaces the texture made before.
    bool uploadSurface(SDL_Surface* picture, float coords[4]);

    // Decodes the embedded resource of that name: first as a BMP or PNG
    // picture, formats that announce themselves, then as TGA. Missing,
    // damaged or other data gives false and leaves the texture as it was;
    // so does a BMP or PNG whose header claims a side over 8192, which is
    // refused before it is decoded.
    bool loadFromResource(const char* name);

    float texCoords[4];
    std::int32_t width;
    std::int32_t height;
    GLuint textureId;
};
