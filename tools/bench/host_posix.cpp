/*
 * Serves the benchmark on a desktop by calling straight into SDL, OpenGL and getrusage, holding no
 * state.
 */
#include "tools/bench/host.h"

#include <GL/gl.h>
#include <sys/resource.h>

long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void finishDrawing()
{
    glFinish();
}

void letHostBreathe() {}

SDL_Surface* openBenchScreen()
{
    return SDL_SetVideoMode(1024, 768, 24, SDL_OPENGL | SDL_FULLSCREEN);
}
