/*
 * Judges by the driver's name alone: only "offscreen" and "dummy" count as unseen, while an empty
 * SDL_VIDEODRIVER is treated as unset.
 */
#include "platform/display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

bool displayIsVisible()
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0')
        return true;
    char name[64] = {};
    // Without a name there is nothing to judge, so the display passes.
    if (SDL_VideoDriverName(name, sizeof name) == nullptr)
        return true;
    if (std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0)
        return true;
    SDL_SetError("no display to show the window on (video driver '%s')", name);
    return false;
}
