#include "capture/offscreen_context.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

// Xlib's default handler ends the process on any protocol error; a context
// the server refuses should only make the opening fail.
int xErrorCount = 0;
int countXError(Display*, XErrorEvent*)
{
    ++xErrorCount;
    return 0;
}

class GlxContext final : public OffscreenContext {
public:
    ~GlxContext() override
    {
        if (display == nullptr)
            return;
        glXMakeContextCurrent(display, 0, 0, nullptr);
        if (context != nullptr)
            glXDestroyContext(display, context);
        if (window != 0)
            XDestroyWindow(display, window);
        if (colormap != 0)
            XFreeColormap(display, colormap);
        // Left open, as the EGL display is left initialised: closing the
        // display unloads the driver, after which a leak checker can no
        // longer name the driver's own allocations. The server cleans up
        // after the connection when the process ends.
        XFlush(display);
    }

    void* procAddress(const char* name) const override
    {
        return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }

    bool open(std::string& error);

private:
    Display* display = nullptr;
    Colormap colormap = 0;
    Window window = 0;
    GLXContext context = nullptr;
};

bool GlxContext::open(std::string& error)
{
    const char* name = XDisplayName(nullptr);
    if (name == nullptr || *name == '\0') {
        error = "no X display (DISPLAY is not set)";
        return false;
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = std::string("cannot open the X display '") + name + "'";
        return false;
    }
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
    const GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr) {
        error = "GLX has no visual for its configuration";
        return false;
    }
    const Window root = RootWindow(display, visual->screen);
    colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = colormap;
    windowAttributes.border_pixel = 0;
    // Never mapped: it only gives the context something to be current on.
    window = XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual,
                           CWColormap | CWBorderPixel, &windowAttributes);
    XFree(visual);

    xErrorCount = 0;
    int (*previousHandler)(Display*, XErrorEvent*) = XSetErrorHandler(countXError);
    context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    const bool current = context != nullptr && glXMakeContextCurrent(display, window, window, context);
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    if (!current || xErrorCount != 0) {
        error = "GLX cannot make an OpenGL context current";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<OffscreenContext> openGlxContext(std::string& error)
{
    auto context = std::make_unique<GlxContext>();
    if (!context->open(error))
        return nullptr;
    return context;
}
