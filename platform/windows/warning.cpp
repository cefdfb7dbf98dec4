/*
 * Shows a modal, ownerless warning box and returns once it is dismissed.
 */
#include "platform/warning.h"

#include <windows.h>

void showWarning(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_ICONWARNING);
}
