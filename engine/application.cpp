/*
 * Runs a full OpenGL show on SDL: opens the screen, sets up GL state, then repeats passes of
 * events, clock, update and draw until the viewer quits. One Application object holds the
 * settings, input state and clock, and publishes itself through theApplication so that code
 * elsewhere can reach it. Settings and callbacks have to be in place before run(), which reads the
 * settings once while opening the mode. From then on showTime, in hundredths of a second since
 * startClock(), drives the show. Every way out goes through terminate(), which ends the process.
 */
#include "engine/application.h"

#include "engine/gl_extensions.h"
#include "engine/log.h"
#include "platform/display.h"
#include "platform/performance_counter.h"
#include "platform/screen_mode.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// A constant initialiser, so it is in place before the constructor of the instance below stores
// its address here. Static constructors in other source files may still see null.
Application* theApplication = nullptr;

namespace {

constexpr int kEscape = 27;
// How often a minimised show looks for the viewer's keys and for its window
// coming back.
constexpr Uint32 kHiddenPassMilliseconds = 20;

// A replacement has to return 0 once its events are used up, as SDL_PollEvent does, because
// runPass() keeps calling until then.
EventPoll pollEvent = SDL_PollEvent;

}  // namespace

void setEventPoll(EventPoll poll)
{
    pollEvent = poll != nullptr ? poll : SDL_PollEvent;
}

// A multisampleSamples or gamma of zero means "leave it alone": run() then makes no such request.
// ticksPerHundredth stays zero until startClock(), so updateClock() must not run before it.
Application::Application()
    : mouseButtonDown(0),
      mouseX(0),
      mouseY(0),
      onUpdate(nullptr),
      onDraw(nullptr),
      onShutdown(nullptr),
      onInit(nullptr),
      active(true),
      fullScreen(false),
      ticksPerHundredth(0),
      showTime(0),
      frameDelta(0.0f),
      elapsedTicks(0),
      lastCounter(0),
      width(800),
      height(600),
      bitsPerPixel(8),
      multisampleSamples(0),
      gamma(0.0f),
      caption("DAVidora")
{
    std::memset(keyTable, 0, sizeof keyTable);
    theApplication = this;
}

// Only stores the values; a screen that is already open doesn't change.
void Application::configure(std::string newCaption, int newWidth, int newHeight,
                            int newBitsPerPixel, bool newFullScreen)
{
    caption = std::move(newCaption);
    width = newWidth;
    height = newHeight;
    bitsPerPixel = newBitsPerPixel;
    fullScreen = newFullScreen;
}

// Depth bits follow the colour depth: 16 asks for 5-5-5 colour and a 16-bit depth buffer, 8 for
// 3-3-2 and 8 bits, and 32 for 8-8-8 and 32 bits. A non-zero sample count adds two more requests
// at the end.
std::vector<GlAttributeRequest> glAttributeRequests(int bitsPerPixel, int multisampleSamples)
{
    int red = 8, green = 8, blue = 8;
    if (bitsPerPixel == 8) {
        red = 3;
        green = 3;
        blue = 2;
    } else if (bitsPerPixel == 15 || bitsPerPixel == 16) {
        red = green = blue = 5;
    }
    std::vector<GlAttributeRequest> requests = {
        {SDL_GL_RED_SIZE, red, "SDL_GL_RED_SIZE"},
        {SDL_GL_GREEN_SIZE, green, "SDL_GL_GREEN_SIZE"},
        {SDL_GL_BLUE_SIZE, blue, "SDL_GL_BLUE_SIZE"},
        {SDL_GL_DEPTH_SIZE, bitsPerPixel, "SDL_GL_DEPTH_SIZE"},
        {SDL_GL_DOUBLEBUFFER, 1, "SDL_GL_DOUBLEBUFFER"},
    };
    if (multisampleSamples != 0) {
        requests.push_back({SDL_GL_MULTISAMPLEBUFFERS, 1, "SDL_GL_MULTISAMPLEBUFFERS"});
        requests.push_back({SDL_GL_MULTISAMPLESAMPLES, multisampleSamples, "SDL_GL_MULTISAMPLESAMPLES"});
    }
    return requests;
}

// Needs a current GL context, so run() calls it after openScreen().
bool Application::initGL()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Passes equal depths too, so geometry drawn again at the same depth still shows.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    // Offered to drawing code; a driver without them runs the show the same.
    loadExtension("GL_VERSION_1_5");
    loadExtension("GL_ARB_multitexture");

    // Comes last, so the show's own setup can override the state above and use the entry points
    // just looked up.
    if (onInit != nullptr)
        onInit();
    return true;
}

void Application::run()
{
    // The display is only asked about once SDL_Init has succeeded.
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !displayIsVisible()) {
        logPrintf("Couldn't initialize SDL: %s\n", SDL_GetError());
        terminate();
    }
    SDL_EnableUNICODE(1);

    Uint32 flags = SDL_OPENGL;
    if (fullScreen)
        flags |= SDL_FULLSCREEN;

    // Kept for the log below, which compares each request with what the driver gave. SDL applies
    // these attributes when the mode is opened, so they have to be set before openScreen().
    const std::vector<GlAttributeRequest> requests = glAttributeRequests(bitsPerPixel, multisampleSamples);
    for (const GlAttributeRequest& request : requests)
        SDL_GL_SetAttribute(request.attribute, request.value);

    SDL_Surface* screen = openScreen(width, height, bitsPerPixel, flags);
    if (screen == nullptr) {
        logPrintf("Couldn't set GL mode: %s\n", SDL_GetError());
        terminate();
    }

    logPrintf("Screen BPP: %d\n", screen->format->BitsPerPixel);
    logPrintf("");
    logPrintf("Vendor     : %s\n", reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    logPrintf("Renderer   : %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    logPrintf("Version    : %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    logPrintf("Extensions : %s\n", reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    logPrintf("");
    for (const GlAttributeRequest& request : requests) {
        int obtained = 0;
        SDL_GL_GetAttribute(request.attribute, &obtained);
        if (request.attribute == SDL_GL_DOUBLEBUFFER || request.attribute == SDL_GL_MULTISAMPLEBUFFERS) {
            // These two lines name their request in the text itself.
            if (request.attribute == SDL_GL_DOUBLEBUFFER)
                logPrintf("SDL_GL_DOUBLEBUFFER: requested 1, got %d\n", obtained);
            else
                logPrintf("SDL_GL_MULTISAMPLEBUFFERS: requested 1, got %d\n", obtained);
        } else {
            std::string format = std::string(request.name) + ": requested %d, got %d\n";
            logPrintf(format.c_str(), request.value, obtained);
        }
    }
    logPrintf("");

    if (fullScreen)
        SDL_ShowCursor(SDL_DISABLE);

    SDL_WM_SetCaption(caption.c_str(), "openGL");
    logPrintf("Title set to: %s", caption.c_str());
    logPrintf(" --- Application started ---");

    if (gamma != 0.0f)
        SDL_SetGamma(gamma, gamma, gamma);

    initGL();
    // Started after initGL(), so time spent loading in onInit doesn't count as show time.
    startClock();

    bool quitFlag = false;
    for (;;) {
        if (runPass(quitFlag) != PassResult::carryOn)
            restoreAndTerminate();
    }
}

Application::PassResult Application::runPass(bool& quitFlag)
{
    SDL_Event event;
    while (pollEvent(&event))
        quitFlag = handleEvent(event);
    // Checked before the clock moves, so a held ESC ends the show without another frame. A quit
    // request alone still lets this pass finish.
    if (keyTable[kEscape] == 1)
        return PassResult::escapeHeld;

    updateClock();
    if (!active) {
        // Minimised: no frame can be seen, so none is drawn, and the pass
        // only keeps the clock and listens for the viewer. The music plays
        // on by itself, and the first pass after the window is back draws
        // the moment it has reached.
        SDL_Delay(kHiddenPassMilliseconds);
        return quitFlag ? PassResult::quitRequested : PassResult::carryOn;
    }
    if (onUpdate != nullptr)
        onUpdate();
    if (onDraw != nullptr)
        onDraw();
    presentFrame(showTime);

    return quitFlag ? PassResult::quitRequested : PassResult::carryOn;
}

// Only ESC going down and SDL_QUIT return true.
bool Application::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_ACTIVEEVENT: {
        std::printf("app %s ", event.active.gain != 0 ? "gained" : "lost");
        // Only the first set bit is named, in this order.
        if (event.active.state & 0x04)
            std::printf("active ");
        else if (event.active.state & 0x01)
            std::printf("mouse ");
        else if (event.active.state & 0x02)
            std::printf("input ");
        std::printf("focus\n");
        // The application bit is the window's visibility: lost when it is
        // minimised, gained when it is back.
        if (event.active.state & SDL_APPACTIVE)
            active = event.active.gain != 0;
        return false;
    }
    case SDL_KEYDOWN: {
        const int key = event.key.keysym.sym;
        logPrintf("key '%s' pressed.", SDL_GetKeyName(event.key.keysym.sym));
        // Keys beyond the table (keypad, cursor and function keys) are
        // logged but not tracked.
        if (key >= 0 && key < 256)
            keyTable[key] = 1;
        return key == kEscape;
    }
    case SDL_KEYUP: {
        const int key = event.key.keysym.sym;
        if (key >= 0 && key < 256)
            keyTable[key] = 0;
        return false;
    }
    case SDL_MOUSEMOTION:
        mouseX = event.motion.x;
        mouseY = event.motion.y;
        return false;
    case SDL_MOUSEBUTTONDOWN:
        // Buttons 1 to 3 share one flag; SDL 1.2 reports the wheel as buttons 4 and 5, which leave
        // it unchanged.
        if (event.button.button >= 1 && event.button.button <= 3)
            mouseButtonDown = 1;
        return false;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button >= 1 && event.button.button <= 3)
            mouseButtonDown = 0;
        return false;
    case SDL_QUIT:
        return true;
    default:
        return false;
    }
}

void Application::restoreAndTerminate()
{
    if (fullScreen)
        restoreDesktopDisplay();
    terminate();
}

// Also reached when SDL or the mode failed to start, so onShutdown can run without onInit having
// run. It is called before SDL_Quit(), while SDL is still up.
void Application::terminate()
{
    logPrintf("Application terminating...");
    if (onShutdown != nullptr)
        onShutdown();
    logFinish();
    SDL_Quit();
    std::exit(-1);
}

void Application::startClock()
{
    std::int64_t frequency = 0;
    queryPerformanceFrequency(&frequency);
    // Below 100 ticks a second a hundredth would be zero ticks long and the
    // clock could not divide by it: treat that like having no counter.
    if (frequency < 100)
        restoreAndTerminate();
    // Rounded down: 3579545 ticks a second gives 35795 per hundredth.
    ticksPerHundredth = static_cast<std::int32_t>(static_cast<std::int64_t>(static_cast<double>(frequency) * 0.01));
    queryPerformanceCounter(&lastCounter);
}

void Application::updateClock()
{
    std::int64_t now = 0;
    queryPerformanceCounter(&now);
    const std::int64_t delta = now - lastCounter;
    elapsedTicks += delta;
    // Integer division, so this is whole hundredths, and 0 for a pass shorter than one.
    frameDelta = static_cast<float>(delta / static_cast<std::int64_t>(ticksPerHundredth));
    lastCounter = now;
    // Taken from the running total, so no remainders are lost. With 10,000,000 ticks per
    // hundredth, five passes of 16,000,000 ticks each give a frameDelta of 1, yet showTime reaches
    // 8.
    showTime = static_cast<std::int32_t>(elapsedTicks / static_cast<std::int64_t>(ticksPerHundredth));
}

namespace {

// The one instance; its constructor publishes itself as theApplication.
Application application;

}  // namespace
