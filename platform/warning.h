#pragma once

// Tells the viewer about a failure that the program survives. Writes one
// line, "caption: text", to standard error and returns at once: there is no
// window of its own to wait on, and nothing of it goes to the engine's log.
void showWarning(const char* text, const char* caption);
