#include "platform/display.h"

#include <windows.h>

void restoreDesktopDisplay()
{
    // No mode: the one stored in the registry, the desktop's own.
    ChangeDisplaySettingsA(nullptr, 0);
    ShowCursor(TRUE);
}
