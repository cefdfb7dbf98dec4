#include "platform/screen_mode.h"

// The page sizes the canvas to the pixels the picture covers, and the
// viewport follows it (platform/web/video_mode.cpp), whatever the program asks for.
SDL_Surface* openScreen(int width, int height, int bitsPerPixel, Uint32 flags)
{
    return SDL_SetVideoMode(width, height, bitsPerPixel, flags);
}
