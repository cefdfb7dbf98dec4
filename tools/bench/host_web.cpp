#include "tools/bench/host.h"

#include <GL/gl.h>
#include <SDL.h>
#include <emscripten.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough that the pauses cost little of a run, short enough that the
// page still answers and shows the frames as they are drawn.
constexpr auto kLongestRun = std::chrono::milliseconds(100);

Clock::time_point lastPause = Clock::now();

// Straight to WebGL: gl4es's own read-back may convert and copy.
EM_JS(void, readOnePixel, (), {
    GLctx.readPixels(0, 0, 1, 1, GLctx.RGBA, GLctx.UNSIGNED_BYTE, new Uint8Array(4));
});

}  // namespace

long peakMemoryKb()
{
    return static_cast<long>(EM_ASM_INT({ return HEAP8.length; }) / 1024);
}

void finishDrawing()
{
    // gl4es may still hold some of the frame's drawing in its own batch.
    glFinish();
    readOnePixel();
}

void letHostBreathe()
{
    if (Clock::now() - lastPause < kLongestRun)
        return;
    // A zero timeout: the page's turn, not a wait for the display's refresh.
    emscripten_sleep(0);
    lastPause = Clock::now();
}

// The show's build puts the wait for the browser's next frame behind every
// buffer swap (platform/web/video_mode.cpp), which would cap every scene
// at the display's rate. The benchmark is linked without that wrap: its
// swaps go straight to SDL, and the frame wait, linked in but never called,
// finds SDL's own swap under the name the wrap would have given it.
extern "C" void __real_SDL_GL_SwapBuffers()
{
    SDL_GL_SwapBuffers();
}
