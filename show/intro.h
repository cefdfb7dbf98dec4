#pragma once

#include <string>

// One frame of the fifty-second intro at the engine's show time. Every
// effect is called on every frame; each draws only inside its own window, and
// a later call draws over an earlier one.
void drawIntro();

// Every word the intro draws, run together: the zooming phrases, which the
// regular face draws, and the title words, which the bold face draws.
std::string introPhrases();
std::string introTitleWords();
