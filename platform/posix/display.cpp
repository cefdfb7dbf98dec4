/*
 * Makes SDL's mouse pointer visible again; the video mode is left alone.
 */
#include "platform/display.h"

#include <SDL.h>

void restoreDesktopDisplay()
{
    SDL_ShowCursor(SDL_ENABLE);
}
