#include "tools/bench/host.h"

#include "platform/screen_mode.h"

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

SDL_Surface* openBenchScreen()
{
    // The page's canvas, with gl4es set up on it, as for the show. Its
    // frames are swapped straight to SDL, not presented: the show waits
    // for the browser's next frame after each, which would cap every scene
    // at the display's rate.
    return openScreen(1024, 768, 24, SDL_OPENGL | SDL_FULLSCREEN);
}
