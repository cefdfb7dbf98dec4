#pragma once

// Gives the desktop back after a full-screen run: the cursor is shown again.
// The desktop's display mode itself returns when the windowing library shuts
// down.
void restoreDesktopDisplay();

// After the video subsystem started: whether its windows can be seen. When no
// display answers, the windowing library quietly falls back to drawing off
// screen, and a show nobody sees must fail like one without a display. A
// driver chosen by name (SDL_VIDEODRIVER) is taken as meant. On false the
// library's error text says why.
bool displayIsVisible();
