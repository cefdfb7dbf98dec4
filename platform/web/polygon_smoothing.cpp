// WebGL has no polygon smoothing, and gl4es hands what it does not know on
// to WebGL, which answers each such call with an INVALID_ENUM warning in the
// console and does nothing. The calls that ask for it are dropped here, so
// the picture is the same and the console stays clean; every other
// capability and hint goes on to gl4es. gl4es's header names each OpenGL
// call after gl4es's own function (glEnable is gl4es_glEnable), and the
// build routes the program's calls of those three here (the linker's
// --wrap).

#include <GL/gl.h>

extern "C" {
void __real_gl4es_glEnable(GLenum capability);
void __real_gl4es_glDisable(GLenum capability);
void __real_gl4es_glHint(GLenum target, GLenum mode);
}

extern "C" void __wrap_gl4es_glEnable(GLenum capability)
{
    if (capability != GL_POLYGON_SMOOTH)
        __real_gl4es_glEnable(capability);
}

extern "C" void __wrap_gl4es_glDisable(GLenum capability)
{
    if (capability != GL_POLYGON_SMOOTH)
        __real_gl4es_glDisable(capability);
}

extern "C" void __wrap_gl4es_glHint(GLenum target, GLenum mode)
{
    if (target != GL_POLYGON_SMOOTH_HINT)
        __real_gl4es_glHint(target, mode);
}
