#pragma once

// What the benchmark needs from the system it runs on beyond SDL and
// OpenGL; tools/bench/host_posix.cpp and host_web.cpp keep the differences.

#include <SDL.h>

// The screen it draws on, 1024x768 full screen as the show asks for.
SDL_Surface* openBenchScreen();

// The most memory the benchmark has held, in kilobytes: the peak resident
// set on Linux; in a browser the size of the WebAssembly memory, which only
// grows and so is its peak too (the browser's own share is not in it).
long peakMemoryKb();

// Returns once everything drawn so far is on the frame buffer, so that a
// frame's time is the time of its drawing: glFinish on the desktop. A
// browser takes WebGL's finish for a flush only; a read of one pixel back
// is what makes it wait there.
void finishDrawing();

// Called between measured frames, never inside one. A desktop program may
// run as long as it likes; a page that keeps the browser's thread for
// seconds freezes, and its frames are never shown. In a browser this
// returns to the page now and then, so that it stays responsive.
void letHostBreathe();
