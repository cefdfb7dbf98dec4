/*
 * Makes a desktop OpenGL context current on the calling thread through Mesa's surfaceless EGL
 * platform. openEglContext() creates an EglContext and runs its open(), which goes from display to
 * configuration to context, adding a small surface only where the driver needs one. The handles
 * are kept in the object as they are obtained, so when open() fails halfway, dropping the object
 * undoes the finished steps.
 */
#include "capture/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <vector>

namespace {

// Looks for a whole name in a space-separated list. A plain strstr() would find
// EGL_KHR_create_context inside EGL_KHR_create_context_no_error. A null list, which
// eglQueryString() returns on failure, counts as empty.
bool hasWord(const char* list, const char* word)
{
    if (list == nullptr)
        return false;
    const std::size_t length = std::strlen(word);
    // A hit inside a longer name does not end the search; it goes on one character further.
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

class EglContext final : public OffscreenContext {
public:
    ~EglContext() override
    {
        if (display == EGL_NO_DISPLAY)
            return;
        // The context is released from the thread first, because EGL puts off destroying one that
        // is still current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        // No eglTerminate(): it unloads the driver, after which a leak
        // checker can no longer name the driver's own allocations that
        // outlive their context, and so cannot be told to ignore them.
        // The display is the process's one and goes with it.
        eglReleaseThread();
    }

    void* procAddress(const char* name) const override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

    bool open(std::string& error);

private:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

bool EglContext::open(std::string& error)
{
    // Asked without a display, EGL lists what the library itself supports; an older library
    // returns null, which ends in the error below.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasWord(clientExtensions, "EGL_EXT_platform_base") ||
        !hasWord(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        error = "EGL lacks eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay platformDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (platformDisplay == EGL_NO_DISPLAY || !eglInitialize(platformDisplay, nullptr, nullptr)) {
        error = "the surfaceless EGL display does not initialise";
        return false;
    }
    // Kept only once initialised: the destructor takes a set display as the sign that there is
    // something to clean up.
    display = platformDisplay;
    // Has to come before eglCreateContext(), which makes a context for the API bound to the
    // thread, and that is OpenGL ES by default.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no desktop OpenGL";
        return false;
    }

    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // The value also records which way is taken. If it stays EGL_NO_CONFIG_KHR, the context needs
    // neither configuration nor surface; otherwise a pbuffer is made further down from the
    // configuration chosen here.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!hasWord(extensions, "EGL_KHR_no_config_context") || !hasWord(extensions, "EGL_KHR_surfaceless_context")) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,    8,               EGL_NONE};
        EGLint count = 0;
        // eglChooseConfig() also succeeds when nothing matches, so the count has to be tested as
        // well.
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) {
            error = "EGL has no OpenGL configuration";
            return false;
        }
    }

    std::vector<EGLint> attributes;
    if (hasWord(extensions, "EGL_KHR_create_context")) {
        // Without a version a driver may hand out a core profile, in which
        // the show's fixed-function drawing does nothing.
        attributes = {EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT_KHR};
    }
    // EGL reads the list up to EGL_NONE; without the extension that is its only entry.
    attributes.push_back(EGL_NONE);
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes.data());
    if (context == EGL_NO_CONTEXT) {
        error = "EGL cannot make an OpenGL compatibility context";
        return false;
    }
    if (config != EGL_NO_CONFIG_KHR) {
        // Everything is drawn into our own framebuffer; the surface only has
        // to exist for the context to be made current.
        const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, size);
        if (surface == EGL_NO_SURFACE) {
            error = "EGL cannot make a pbuffer";
            return false;
        }
    }
    // Without a configuration, surface is still EGL_NO_SURFACE here, which
    // EGL_KHR_surfaceless_context permits.
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error = "the EGL context cannot be made current";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<OffscreenContext> openEglContext(std::string& error)
{
    auto context = std::make_unique<EglContext>();
    if (!context->open(error))
        return nullptr;
    return context;
}
