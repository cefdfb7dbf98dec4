#pragma once

// Tells the viewer about a failure that the program survives; nothing of it
// goes to the engine's log.
//
// Windows: a message box with a warning icon and an OK button, owned by no
// window; returns when the viewer has closed it.
//
// Linux: writes one line, "caption: text", to standard error and returns at
// once: there is no window of its own to wait on.
void showWarning(const char* text, const char* caption);
