/*
 * Reaches OpenGL without a screen, gives it a framebuffer of the requested size and copies
 * finished pictures back out. open() does the whole setup in one pass: it takes a context from EGL
 * or GLX, looks up the framebuffer calls through it, compares the size with the driver's limits,
 * then builds and binds the buffers that later drawing and readRgb() use. The context has to come
 * first, since the steps after it need it current on the calling thread. When a step fails, open()
 * returns null and the destructor releases what had been made by then.
 */
#include "capture/offscreen_gl.h"

#include "capture/offscreen_context.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <utility>

// The framebuffer object calls, core since OpenGL 3.0 and an extension
// before, looked up in whichever driver the context came from.
struct OffscreenGl::FramebufferCalls {
    // The pointers start null because open() stops at the first name it cannot find, and the
    // destructor tests them to tell which calls it can make.
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
};

namespace {

// Tries the core name first and the EXT name only if that gives null, so the rest of the code uses
// one pointer whichever name the driver knows.
template <typename Function>
bool resolve(const OffscreenContext& context, Function& function, const char* name, const char* extName)
{
    function = reinterpret_cast<Function>(context.procAddress(name));
    if (function == nullptr)
        function = reinterpret_cast<Function>(context.procAddress(extName));
    return function != nullptr;
}

}  // namespace

std::unique_ptr<OffscreenGl> OffscreenGl::open(int width, int height, Api api, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the picture size must be positive";
        return nullptr;
    }
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl);
    gl->width_ = width;
    gl->height_ = height;

    // The one place that chooses how OpenGL is reached.
    std::string eglError;
    // With automatic, a failure here is kept in eglError and GLX is tried next; with egl it ends
    // the opening; with glx the block is skipped and eglError stays empty.
    if (api != Api::glx) {
        gl->context_ = openEglContext(eglError);
        if (gl->context_ != nullptr) {
            gl->description_ = "EGL (surfaceless)";
        } else if (api == Api::egl) {
            error = eglError;
            return nullptr;
        }
    }
    if (gl->context_ == nullptr) {
        std::string glxError;
        gl->context_ = openGlxContext(glxError);
        if (gl->context_ == nullptr) {
            // After automatic both reasons are reported, EGL's first and GLX's after a semicolon;
            // after glx there is only the one.
            error = eglError.empty() ? glxError : eglError + "; " + glxError;
            return nullptr;
        }
        gl->description_ = "GLX (hidden window)";
    }

    // glGetString() can return null, and a std::string must not be built from a null pointer,
    // hence the substitute words.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    gl->description_ += std::string(", ") + (renderer != nullptr ? renderer : "unknown renderer") + ", OpenGL " +
                        (version != nullptr ? version : "of unknown version");

    gl->calls_ = std::make_unique<FramebufferCalls>();
    const OffscreenContext& context = *gl->context_;
    FramebufferCalls& c = *gl->calls_;
    const bool resolved =
        resolve(context, c.genFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT") &&
        resolve(context, c.deleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT") &&
        resolve(context, c.bindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT") &&
        resolve(context, c.genRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT") &&
        resolve(context, c.deleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT") &&
        resolve(context, c.bindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT") &&
        resolve(context, c.renderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT") &&
        resolve(context, c.framebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT") &&
        resolve(context, c.checkFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
    if (!resolved) {
        error = "the OpenGL driver has no framebuffer objects (" + gl->description_ + ")";
        return nullptr;
    }

    // The limits start at zero, so a query that writes nothing ends in a refusal. The smallest of
    // the three holds for both sides: a renderbuffer limit of 16384 with a viewport limit of 16384
    // by 8192 gives 8192.
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    const int largest = std::min({static_cast<int>(maxRenderbuffer), static_cast<int>(maxViewport[0]),
                                  static_cast<int>(maxViewport[1])});
    if (width > largest || height > largest) {
        error = "the OpenGL driver draws at most " + std::to_string(largest) + " pixels a side";
        return nullptr;
    }

    // The names go straight into the object, so that a failure further down still lets the
    // destructor delete them.
    c.genFramebuffers(1, &gl->framebuffer_);
    c.bindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer_);
    c.genRenderbuffers(1, &gl->colourBuffer_);
    c.genRenderbuffers(1, &gl->depthBuffer_);
    c.bindRenderbuffer(GL_RENDERBUFFER, gl->depthBuffer_);
    c.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    c.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gl->depthBuffer_);
    // The screen the show is made for has no alpha; RGBA is the fallback for
    // drivers that cannot render to plain RGB.
    bool complete = false;
    // Both attempts use the same renderbuffer: giving it new storage replaces the old, and the
    // depth buffer attached above stays in place.
    for (GLenum format : {GL_RGB8, GL_RGBA8}) {
        c.bindRenderbuffer(GL_RENDERBUFFER, gl->colourBuffer_);
        c.renderbufferStorage(GL_RENDERBUFFER, format, width, height);
        c.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl->colourBuffer_);
        if (c.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            complete = true;
            break;
        }
    }
    if (!complete) {
        error = "the OpenGL driver cannot draw into a " + std::to_string(width) + "x" + std::to_string(height) +
                " framebuffer";
        return nullptr;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A context made without a window starts with an empty viewport.
    glViewport(0, 0, width, height);
    return gl;
}

OffscreenGl::OffscreenGl() = default;

// The body runs before the members are destroyed, so context_ is still alive here; the buffers
// have to be deleted while their context is current on this thread.
OffscreenGl::~OffscreenGl()
{
    if (calls_ == nullptr)
        return;
    const FramebufferCalls& c = *calls_;
    // Testing bindFramebuffer covers deleteFramebuffers too, because open() resolves that one
    // earlier and stops at the first failure.
    if (c.bindFramebuffer != nullptr && framebuffer_ != 0) {
        c.bindFramebuffer(GL_FRAMEBUFFER, 0);
        c.deleteFramebuffers(1, &framebuffer_);
    }
    if (c.deleteRenderbuffers != nullptr) {
        // Either name may still be zero after an early failure; glDeleteRenderbuffers() ignores
        // zeros.
        const GLuint buffers[] = {colourBuffer_, depthBuffer_};
        c.deleteRenderbuffers(2, buffers);
    }
}

void* OffscreenGl::procAddress(const char* name) const
{
    return context_ != nullptr ? context_->procAddress(name) : nullptr;
}

void OffscreenGl::readRgb(std::uint8_t* rgb)
{
    // Rows must follow each other without padding. With OpenGL's default alignment of 4, a picture
    // 5 pixels wide would take 16 bytes a row instead of 15 and run past the end of the caller's
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // OpenGL hands the bottom row over first.
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
    // Rows are swapped in pairs from the outside in, so no second buffer is needed. With 5 rows, 0
    // trades with 4 and 1 with 3, while row 2 stays; a single row is left alone.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgb + static_cast<std::size_t>(top) * rowBytes,
                         rgb + static_cast<std::size_t>(top + 1) * rowBytes,
                         rgb + static_cast<std::size_t>(bottom) * rowBytes);
}
