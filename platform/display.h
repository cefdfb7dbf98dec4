#pragma once

// Gives the desktop back after a full-screen run: the cursor is shown again.
// The desktop's display mode itself returns when the windowing library shuts
// down.
void restoreDesktopDisplay();
