#pragma once

#include <string>

// How a zooming word looks at one moment.
struct ZoomWordLook {
    bool drawn;
    float alpha;
    float spacing;
    float scale;
};

// A word in the regular face that fades in while its letters close up from
// a wide spacing, and shrinks to half its size over its whole window.
ZoomWordLook zoomWordLook(int start, int hold, float fade, int now);
void drawZoomWord(int start, int hold, float fade, const std::string& text, int now, float y);

// How a title word looks at one moment; the colour is not clamped.
struct TitleWordLook {
    bool drawn;
    float colour;
    float spacing;
};

// A large bold word that inverts what lies under it: its colour rises over
// `ramp`, falls back twice as fast from `fallStart`, and its letters drift
// apart by spacingRate per hundredth.
TitleWordLook titleWordLook(int start, float ramp, float fallStart, float spacingRate, int now);
void drawTitleWord(int start, float ramp, float fallStart, const std::string& text, int now, float y,
                   float x, float spacingRate);
