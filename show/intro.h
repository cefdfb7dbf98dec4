#pragma once

#include <string>
#include <vector>

// One frame of the fifty-second intro at the engine's show time. Every
// effect is called on every frame; each draws only inside its own window, and
// a later call draws over an earlier one.
void drawIntro();

// A show time (hundredths of a second) at which one of the intro's pictures
// or phrases begins to fade in, and which: the picture's resource name or
// the phrase itself. The title words and the spectrum bars begin with the
// band picture, PIC5.
struct IntroMoment {
    int at;
    std::string what;
};

// Every moment of the intro, in time order, from the tables drawIntro draws.
std::vector<IntroMoment> introMoments();

// Every word the intro draws, run together: the zooming phrases, which the
// regular face draws, and the title words, which the bold face draws.
std::string introPhrases();
std::string introTitleWords();
