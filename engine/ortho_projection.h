#pragma once

// Switches to a 2D orthographic projection for one piece of drawing (y grows
// upward) and back again. Both leave the modelview matrix selected; the
// modelview matrix itself is neither saved nor reset.
void pushOrtho(float left, float right, float bottom, float top);
void popOrtho();
