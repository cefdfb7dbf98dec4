#pragma once

#include <memory>
#include <string>

// What each way of reaching OpenGL without a screen hands OffscreenGl: a
// compatibility context, current on the calling thread, on a surface that
// exists only so that it can be current (the drawing goes into
// OffscreenGl's own framebuffer). Dropping it releases the context and what
// it was made on.
class OffscreenContext {
public:
    OffscreenContext() = default;
    virtual ~OffscreenContext() = default;
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // The address of an entry point in the context's driver, or null.
    virtual void* procAddress(const char* name) const = 0;
};

// Each is null on failure, with the reason in error.
// Mesa's surfaceless EGL platform (offscreen_gl_egl.cpp).
std::unique_ptr<OffscreenContext> openEglContext(std::string& error);
// GLX on the display named by DISPLAY, through a window that is never mapped
// (offscreen_gl_glx.cpp).
std::unique_ptr<OffscreenContext> openGlxContext(std::string& error);
