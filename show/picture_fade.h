#pragma once

#include "media/texture.h"

// The opacity of something that fades in over `fade`, stays for `hold` and
// fades out over `fade`, starting at `start`. A negative hold never fades out.
float fadeOpacity(int start, int hold, int fade, int now);

// Whether that fade is on screen at `now`; both ends of the window count.
bool fadeWindowContains(int start, int hold, int fade, int now);

// Draws the picture at its own pixel size from the top left corner of a 1024
// by 768 screen, faded by the envelope above. Leaves texturing off whatever
// happens, and the modelview matrix as it found it.
void drawPictureFade(int start, int hold, int fade, Texture& texture, int now);
