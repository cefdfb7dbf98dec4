/*
 * Applies one flag to the three OpenGL smoothing modes by looping over them.
 */
#include "show/smoothing.h"

#include <GL/gl.h>

void setSmoothing(bool on)
{
    const GLenum modes[] = {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH};
    for (GLenum mode : modes) {
        if (on)
            glEnable(mode);
        else
            glDisable(mode);
    }
}
