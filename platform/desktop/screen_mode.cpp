#include "platform/screen_mode.h"

#include <GL/gl.h>

#include <cstdint>

SDL_Surface* openScreen(int width, int height, int bitsPerPixel, Uint32 flags)
{
    if ((flags & SDL_FULLSCREEN) != 0) {
        // The desktop's mode, not the size asked for: a full-screen window
        // of another size is enlarged only by a window manager, and without
        // one it stays that size in the middle of the screen; and a picture
        // drawn at 1024x768 and scaled up steps and blurs its letters.
        const SDL_VideoInfo* desktop = SDL_GetVideoInfo();
        if (desktop != nullptr && desktop->current_w > 0 && desktop->current_h > 0) {
            width = desktop->current_w;
            height = desktop->current_h;
        }
    }
    SDL_Surface* screen = SDL_SetVideoMode(width, height, bitsPerPixel, flags);
    if (screen != nullptr && (flags & SDL_OPENGL) != 0)
        setPictureViewport(screen->w, screen->h);
    return screen;
}

void presentFrame(int)
{
    SDL_GL_SwapBuffers();
}

void setPictureViewport(int screenWidth, int screenHeight)
{
    const std::int64_t width = screenWidth;
    const std::int64_t height = screenHeight;
    if (width * 3 >= height * 4) {
        const int pictureWidth = static_cast<int>((height * 8 + 3) / 6);
        glViewport((screenWidth - pictureWidth) / 2, 0, pictureWidth, screenHeight);
    } else {
        const int pictureHeight = static_cast<int>((width * 6 + 4) / 8);
        glViewport(0, (screenHeight - pictureHeight) / 2, screenWidth, pictureHeight);
    }
}
