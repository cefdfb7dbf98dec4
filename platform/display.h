#pragma once

// Gives the desktop back after a full-screen run. On Windows the desktop's
// display mode is restored from the registry and the cursor shown again; on
// Linux the cursor is shown again, and the display mode returns when the
// windowing library shuts down.
void restoreDesktopDisplay();

// After the video subsystem started: whether its windows can be seen. When no
// display answers, the windowing library quietly falls back to drawing off
// screen, and a show nobody sees must fail like one without a display. A
// driver chosen by name (SDL_VIDEODRIVER) is taken as meant. On false the
// library's error text says why.
bool displayIsVisible();
