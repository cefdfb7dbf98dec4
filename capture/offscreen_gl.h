#pragma once

#include <cstdint>
#include <memory>
#include <string>

class OffscreenContext;

// An OpenGL context that draws into a framebuffer of its own, with nothing
// shown on any screen: colour and a 24-bit depth buffer of the requested
// size, bound as the draw and read target for as long as the object lives.
// The context is a compatibility one, so fixed-function drawing works.
class OffscreenGl {
public:
    enum class Api {
        // Mesa's surfaceless EGL platform, else GLX on the current display.
        automatic,
        // Mesa's surfaceless EGL platform: needs no display at all.
        egl,
        // GLX on the display named by DISPLAY, through a window that is never
        // mapped.
        glx,
    };

    // Null on failure, with the reason in error.
    static std::unique_ptr<OffscreenGl> open(int width, int height, Api api, std::string& error);

    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // How the context was made and what renders it, for the user.
    const std::string& description() const { return description_; }

    // The address of an entry point in the context's driver, or null.
    void* procAddress(const char* name) const;

    // Waits for the drawing and copies the framebuffer out as 8-bit RGB,
    // rows from the top; rgb must hold width * height * 3 bytes.
    void readRgb(std::uint8_t* rgb);

private:
    struct FramebufferCalls;

    OffscreenGl();

    std::unique_ptr<OffscreenContext> context_;
    std::unique_ptr<FramebufferCalls> calls_;
    std::string description_;
    int width_ = 0;
    int height_ = 0;
    unsigned framebuffer_ = 0;
    unsigned colourBuffer_ = 0;
    unsigned depthBuffer_ = 0;
};
