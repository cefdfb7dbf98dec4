/*
 * Keeps the caller's projection on OpenGL's matrix stack, so calls must pair.
 */
#include "engine/ortho_projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

void pushOrtho(float left, float right, float bottom, float top) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // gluOrtho2D multiplies into the current matrix.
  glLoadIdentity();
  gluOrtho2D(left, right, bottom, top);
  glMatrixMode(GL_MODELVIEW);
}

void popOrtho() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
