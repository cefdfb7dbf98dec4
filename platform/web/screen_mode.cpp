// Where the show meets the browser's page: the OpenGL layer is set up on the
// canvas as soon as the screen is opened, the canvas is drawn at the pixels
// it covers on the screen, each frame presented is handed to the browser,
// and the exit ends the program as it does on the desktop. The build routes
// the program's exit here (the linker's --wrap), so the main loop stays the
// one endless loop it is on the desktop.

#include "platform/screen_mode.h"

#include <SDL.h>
#include <emscripten.h>
#include <gl4esinit.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

// The page decides how many pixels the canvas's drawing buffer has
// (Module.fitCanvas); 1024x768 stretched would blur the words.
EM_JS(void, fitCanvasToPage, (), {
    if (Module['fitCanvas'])
        Module['fitCanvas'](Module['canvas']);
});
EM_JS(int, canvasWidth, (), { return Module['canvas'].width; });
EM_JS(int, canvasHeight, (), { return Module['canvas'].height; });

// Suspends the program (ASYNCIFY) until the browser wants the next frame:
// the frame just drawn is shown, events arrive and the sound is fed while
// it waits. The page learns the show time of each frame it is given
// (Module.onFrame). The program's exit, when it comes, unwinds the resumed
// program with an ExitStatus; it ends here, where the browser resumed it,
// rather than as a promise nobody handles (which Firefox reports as an
// uncaught exception whatever the page does about it).
//
// The first frame, drawn behind the page's start screen, waits instead for
// the viewer to start the show (platform/web/viewer_start.js), and the page
// learns that the program is ready (Module.onReady). The program then goes
// on at once, inside the viewer's click, and the frame it draws there is
// the first one shown.
EM_JS(void, waitForNextFrame, (int showTime), {
    Asyncify.handleSleep(function(resume) {
        function goOn() {
            try {
                resume();
            } catch (error) {
                if (!error || error.name !== 'ExitStatus')
                    throw error;
            }
        }
        if (!viewerStart.started) {
            viewerStart.whenStarted(goOn);
            if (Module['onReady'])
                Module['onReady']();
            return;
        }
        requestAnimationFrame(function() {
            if (Module['onFrame'])
                Module['onFrame'](showTime);
            goOn();
        });
    });
});

// A suspended program has not ended, and emscripten must not take it for
// ended: it exits the runtime whenever nothing keeps it alive at the end of
// a callback, and a failed SDL_OpenAudio leaves such a callback behind,
// run after every resume. That exit would happen in the middle of a frame
// and leave the program looping without ever yielding again. From the
// video mode on, the program's own exit is the only end.
EM_JS(void, keepRuntimeUntilExit, (), { runtimeKeepalivePush(); });

// The browser's console takes whole lines, and the log writes some without a
// newline, as a desktop console shows them run on. Whatever is written by
// the end of a frame, or by the program's end, goes out as it stands.
EM_JS(void, flushConsoleLine, (), {
    var stream = FS.getStream(1);
    if (stream && stream.tty && stream.tty.ops.flush)
        stream.tty.ops.flush(stream.tty);
});

void flushLog()
{
    std::fflush(stdout);
    flushConsoleLine();
}

// The keep-alive above keeps emscripten's runtime alive, and a runtime kept
// alive skips everything an exit does: the static objects' destructors (the
// music player's among them, which closes the page's audio context, so that
// a page that plays the show again does not gather them), the functions
// registered with atexit and the last console line. The program's exit is
// meant.
EM_JS(void, letRuntimeEnd, (), { runtimeKeepaliveCounter = 0; });

int viewportWidth = 0;
int viewportHeight = 0;

void mainFramebufferSize(int* width, int* height)
{
    *width = canvasWidth();
    *height = canvasHeight();
}

// Everything the show draws is in projections of its own, so filling the
// canvas is only a matter of the viewport; it follows the canvas whenever
// the page resizes it.
void followCanvas()
{
    const int width = canvasWidth();
    const int height = canvasHeight();
    if (width == viewportWidth && height == viewportHeight)
        return;
    viewportWidth = width;
    viewportHeight = height;
    glViewport(0, 0, width, height);
}

}  // namespace

// The page sizes the canvas to the pixels the picture covers, and the
// viewport follows it, whatever the program asks for.
SDL_Surface* openScreen(int width, int height, int bitsPerPixel, Uint32 flags)
{
    SDL_Surface* screen = SDL_SetVideoMode(width, height, bitsPerPixel, flags);
    if (screen == nullptr || (flags & SDL_OPENGL) == 0)
        return screen;
    fitCanvasToPage();
    // gl4es has to know the context before the first OpenGL call, which is
    // the renderer's name right after this returns. Its greeting would run
    // into the program's own log.
    setenv("LIBGL_NOBANNER", "1", 0);
    std::atexit(flushLog);
    keepRuntimeUntilExit();
    set_getmainfbsize(mainFramebufferSize);
    initialize_gl4es();
    followCanvas();
    return screen;
}

void presentFrame(int showTime)
{
    SDL_GL_SwapBuffers();
    flushLog();
    waitForNextFrame(showTime);
    followCanvas();
}

extern "C" [[noreturn]] void __wrap_exit(int status)
{
    letRuntimeEnd();
    __real_exit(status);
}
