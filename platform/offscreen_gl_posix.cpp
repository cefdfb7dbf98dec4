/*
 * Makes an OpenGL context that shows nothing on screen, through EGL's surfaceless platform or
 * through GLX on an unmapped window, and gives it a framebuffer object to draw into. open()
 * chooses the route, lets openEgl() or openGlx() fill a Context, looks up the framebuffer
 * functions through that Context and then builds the buffers. The helpers store their handles in
 * the Context as they get them, so dropping it after a failure releases whatever was made. The GL
 * calls here act on the calling thread's current context, which must therefore still be this one
 * when pixels are read or the object is destroyed.
 */
#include "platform/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Extension lists are words separated by spaces, and one name can be the beginning of another, so
// a match counts only with a space or an end of the list on both sides. Looking for
// "EGL_EXT_platform" in "EGL_EXT_platform_base" finds the text, but the '_' after it rules it out.
// A null list has no words.
bool hasWord(const char* list, const char* word)
{
    if (list == nullptr)
        return false;
    const std::size_t length = std::strlen(word);
    // The search goes on one character after a rejected match, since the whole word may still
    // follow later in the list.
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Xlib's default handler ends the process on any protocol error; a context
// the server refuses should only make open() fail.
int xErrorCount = 0;
// Stands in for the default handler only while openGlx() makes its context; Xlib ignores the value
// returned.
int countXError(Display*, XErrorEvent*)
{
    ++xErrorCount;
    return 0;
}

}  // namespace

// Holds the handles of one route at a time, EGL's or GLX's. The display that is set tells the
// destructor and procAddress() which route it is.
struct OffscreenGl::Context {
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    // Copes with a Context that was filled only in part, because each handle is tested before it
    // is released. The context is let go of first: one that is still current would not be
    // destroyed until it stopped being so.
    ~Context()
    {
        if (eglDisplay != EGL_NO_DISPLAY) {
            eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (eglContext != EGL_NO_CONTEXT)
                eglDestroyContext(eglDisplay, eglContext);
            if (eglSurface != EGL_NO_SURFACE)
                eglDestroySurface(eglDisplay, eglSurface);
            // No eglTerminate(): it unloads the driver, after which a leak
            // checker can no longer name the driver's own allocations that
            // outlive their context, and so cannot be told to ignore them.
            // The display is the process's one and goes with it.
            eglReleaseThread();
        }
        if (xDisplay != nullptr) {
            glXMakeContextCurrent(xDisplay, 0, 0, nullptr);
            if (glxContext != nullptr)
                glXDestroyContext(xDisplay, glxContext);
            if (window != 0)
                XDestroyWindow(xDisplay, window);
            if (colormap != 0)
                XFreeColormap(xDisplay, colormap);
            // Left open for the reason eglTerminate() is not called: closing
            // the display unloads the driver. The server cleans up after the
            // connection when the process ends.
            XFlush(xDisplay);
        }
    }

    void* procAddress(const char* name) const
    {
        if (eglDisplay != EGL_NO_DISPLAY)
            return reinterpret_cast<void*>(eglGetProcAddress(name));
        return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }

    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
    EGLSurface eglSurface = EGL_NO_SURFACE;

    Display* xDisplay = nullptr;
    Colormap colormap = 0;
    Window window = 0;
    GLXContext glxContext = nullptr;

    // Filled by resolve() in open(). They stay null when open() gives up earlier, which is why
    // ~OffscreenGl() tests them before use.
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

using Context = OffscreenGl::Context;

// Goes from display to current context and stops at the first step that fails, with the reason in
// error. It releases nothing itself; the caller drops the Context for that.
bool openEgl(Context& context, std::string& error)
{
    // Asked without a display, EGL lists the client extensions, which can be used before a display
    // exists. An EGL that does not know this query returns null, which hasWord() takes as an empty
    // list.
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
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = "the surfaceless EGL display does not initialise";
        return false;
    }
    // Stored only once it is initialised, so the destructor makes EGL calls only on a display that
    // works.
    context.eglDisplay = display;
    // EGL starts each thread with OpenGL ES as its API; without this call the context would be
    // made for ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no desktop OpenGL";
        return false;
    }

    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // This value also decides about the surface further down: while it stays "no config", the
    // context is made without a configuration and made current without a surface. That takes both
    // extensions; if either is missing, a configuration is chosen and a pbuffer made to go with
    // it.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!hasWord(extensions, "EGL_KHR_no_config_context") || !hasWord(extensions, "EGL_KHR_surfaceless_context")) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,    8,               EGL_NONE};
        EGLint count = 0;
        // The call can succeed and still match nothing, so the count is tested too.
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
    // EGL reads the list up to this mark, so it is needed even when no attribute comes before it.
    attributes.push_back(EGL_NONE);
    context.eglContext = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes.data());
    if (context.eglContext == EGL_NO_CONTEXT) {
        error = "EGL cannot make an OpenGL compatibility context";
        return false;
    }
    if (config != EGL_NO_CONFIG_KHR) {
        // Everything is drawn into our own framebuffer; the surface only has
        // to exist for the context to be made current.
        const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        context.eglSurface = eglCreatePbufferSurface(display, config, size);
        if (context.eglSurface == EGL_NO_SURFACE) {
            error = "EGL cannot make a pbuffer";
            return false;
        }
    }
    // Without a configuration eglSurface is still EGL_NO_SURFACE here, which
    // EGL_KHR_surfaceless_context allows.
    if (!eglMakeCurrent(display, context.eglSurface, context.eglSurface, context.eglContext)) {
        error = "the EGL context cannot be made current";
        return false;
    }
    return true;
}

// The same contract as openEgl(): false with the reason in error, and the handles made so far left
// in the Context.
bool openGlx(Context& context, std::string& error)
{
    // Given null, this returns the name XOpenDisplay(nullptr) will use, so that the message below
    // can quote it.
    const char* name = XDisplayName(nullptr);
    if (name == nullptr || *name == '\0') {
        error = "no X display (DISPLAY is not set)";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = std::string("cannot open the X display '") + name + "'";
        return false;
    }
    context.xDisplay = display;
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase)) {
        error = "the X display has no GLX";
        return false;
    }
    const int wanted[] = {GLX_X_RENDERABLE, True,          GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE,  GLX_RGBA_BIT,  GLX_RED_SIZE,      8,
                          GLX_GREEN_SIZE,   8,             GLX_BLUE_SIZE,     8,
                          None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    if (configs == nullptr || count < 1) {
        if (configs != nullptr)
            XFree(configs);
        error = "GLX has no RGB configuration";
        return false;
    }
    // The array belongs to the caller and is freed at once; the configuration is a handle that
    // stays valid without it.
    const GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr) {
        error = "GLX has no visual for its configuration";
        return false;
    }
    const Window root = RootWindow(display, visual->screen);
    // The chosen visual may differ from the root window's. Such a window needs a colormap of its
    // own visual and a border pixel of its own, since inheriting them from the root would make the
    // server refuse it with BadMatch.
    context.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = context.colormap;
    windowAttributes.border_pixel = 0;
    // Never mapped: it only gives the context something to be current on.
    context.window = XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual,
                                   CWColormap | CWBorderPixel, &windowAttributes);
    XFree(visual);

    // Counting starts afresh, so that errors from an earlier attempt do not fail this one.
    xErrorCount = 0;
    int (*previousHandler)(Display*, XErrorEvent*) = XSetErrorHandler(countXError);
    context.glxContext = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    const bool current = context.glxContext != nullptr &&
                         glXMakeContextCurrent(display, context.window, context.window, context.glxContext);
    // Errors come back from the server some time after the request. Waiting for them here gets
    // them counted while countXError() is still installed; a late one would go to the previous
    // handler, which may end the process.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    // A context handle that is not null proves little by itself, as the server may have refused
    // the request behind it; the error count shows that.
    if (!current || xErrorCount != 0) {
        error = "GLX cannot make an OpenGL context current";
        return false;
    }
    return true;
}

// Tries the core name first and then the EXT one, under which older drivers offer the same
// function. False means that neither was found.
template <typename Function>
bool resolve(const Context& context, Function& function, const char* name, const char* extName)
{
    function = reinterpret_cast<Function>(context.procAddress(name));
    if (function == nullptr)
        function = reinterpret_cast<Function>(context.procAddress(extName));
    return function != nullptr;
}

}  // namespace

// Every early return destroys the half-built object, whose destructor and Context then release
// what exists so far.
std::unique_ptr<OffscreenGl> OffscreenGl::open(int width, int height, Api api, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the picture size must be positive";
        return nullptr;
    }
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl);
    gl->width_ = width;
    gl->height_ = height;

    // Kept until GLX has been tried, so that a failure of both routes reports both reasons joined
    // by "; ". With Api::glx it stays empty and only the GLX reason is given.
    std::string eglError;
    if (api != Api::glx) {
        gl->context_ = std::make_unique<Context>();
        if (openEgl(*gl->context_, eglError)) {
            gl->description_ = "EGL (surfaceless)";
        } else {
            // Releases what EGL left behind; the null pointer then sends the automatic choice on
            // to GLX.
            gl->context_.reset();
            if (api == Api::egl) {
                error = eglError;
                return nullptr;
            }
        }
    }
    if (gl->context_ == nullptr) {
        gl->context_ = std::make_unique<Context>();
        std::string glxError;
        if (!openGlx(*gl->context_, glxError)) {
            gl->context_.reset();
            error = eglError.empty() ? glxError : eglError + "; " + glxError;
            return nullptr;
        }
        gl->description_ = "GLX (hidden window)";
    }

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    gl->description_ += std::string(", ") + (renderer != nullptr ? renderer : "unknown renderer") + ", OpenGL " +
                        (version != nullptr ? version : "of unknown version");

    Context& c = *gl->context_;
    const bool resolved =
        resolve(c, c.genFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT") &&
        resolve(c, c.deleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT") &&
        resolve(c, c.bindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT") &&
        resolve(c, c.genRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT") &&
        resolve(c, c.deleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT") &&
        resolve(c, c.bindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT") &&
        resolve(c, c.renderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT") &&
        resolve(c, c.framebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT") &&
        resolve(c, c.checkFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
    if (!resolved) {
        error = "the OpenGL driver has no framebuffer objects (" + gl->description_ + ")";
        return nullptr;
    }

    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // The smallest of the three limits holds for both sides: a renderbuffer limit of 16384 with a
    // viewport limit of 32768 x 32768 gives 16384.
    const int largest = std::min({static_cast<int>(maxRenderbuffer), static_cast<int>(maxViewport[0]),
                                  static_cast<int>(maxViewport[1])});
    if (width > largest || height > largest) {
        error = "the OpenGL driver draws at most " + std::to_string(largest) + " pixels a side";
        return nullptr;
    }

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
    // The second pass gives the same renderbuffer new storage as RGBA, so there is no first buffer
    // to delete.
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

// The body runs before the members are destroyed, so the GL objects go while their context still
// exists. context_ is null when neither route gave a context.
OffscreenGl::~OffscreenGl()
{
    if (context_ == nullptr)
        return;
    Context& c = *context_;
    if (c.bindFramebuffer != nullptr && framebuffer_ != 0) {
        c.bindFramebuffer(GL_FRAMEBUFFER, 0);
        c.deleteFramebuffers(1, &framebuffer_);
    }
    // OpenGL ignores the name 0, so this also holds when open() failed before the buffers were
    // generated.
    if (c.deleteRenderbuffers != nullptr) {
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
    // By default OpenGL pads each row to a multiple of 4 bytes. At a width of 5 a row has 15 bytes
    // and would take 16, overrunning the caller's buffer and skewing the picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // OpenGL hands the bottom row over first.
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
    // Swaps rows from the outside in: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays in
    // place.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgb + static_cast<std::size_t>(top) * rowBytes,
                         rgb + static_cast<std::size_t>(top + 1) * rowBytes,
                         rgb + static_cast<std::size_t>(bottom) * rowBytes);
}
