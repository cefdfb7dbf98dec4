#pragma once

// One frame of the fifty-second intro at the engine's show time. Every
// effect is called on every frame; each draws only inside its own window, and
// a later call draws over an earlier one.
void drawIntro();
