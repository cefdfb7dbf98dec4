/*
 * Hands the lookup of OpenGL entry points to SDL unchanged.
 */
#include "platform/gl_proc_address.h"

#include <SDL.h>

void* platformGetProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}
