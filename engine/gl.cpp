/*
 * Sets the OpenGL state the show starts from and switches to a flat projection and back. initGL()
 * needs a current context.
 */
#include "engine/gl.h"

#include "engine/application.h"
#include "engine/gl_extensions.h"

#include <GL/gl.h>
#include <GL/glu.h>

bool Application::initGL()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    // Offered to drawing code; a driver without them runs the show the same.
    loadExtension("GL_VERSION_1_5");
    loadExtension("GL_ARB_multitexture");

    // Comes last, so the show can use the loaded entry points and override the state above.
    if (onInit != nullptr)
        onInit();
    return true;
}

void pushOrtho(float left, float right, float bottom, float top)
{
    glMatrixMode(GL_PROJECTION);
    // Saves the projection for popOrtho(), so the two calls must be paired.
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(left, right, bottom, top);
    glMatrixMode(GL_MODELVIEW);
}

void popOrtho()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
