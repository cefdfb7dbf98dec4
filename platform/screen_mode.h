#pragma once

#include <SDL.h>

// Opens the show's screen; SDL_SetVideoMode's arguments, with width and
// height the size the show is drawn for. On the desktop a full screen is
// opened at the screen's own size, with or without a window manager to
// enlarge the window, and the picture is drawn at the screen's own pixels
// in the viewport below: the show's projections are in units of their own,
// so nothing else changes. A window is opened at the size asked for. In the
// browser the page sizes the canvas and the viewport follows it
// (platform/web/screen_mode.cpp). Null, with the library's error text, on failure.
SDL_Surface* openScreen(int width, int height, int bitsPerPixel, Uint32 flags);

// Shows the frame just drawn: the buffer swap. In the browser the frame is
// handed to the page, which is told its show time, and the program waits
// there for the browser's next frame.
void presentFrame(int showTime);

// The show is drawn for a 4:3 screen; any other shape gets the 4:3 picture
// as large as fits, centred, with black bars on the spare sides.
void setPictureViewport(int screenWidth, int screenHeight);
