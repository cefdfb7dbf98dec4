#pragma once

#include <string>

// One frame of the page reader: the backdrop, the bars and the current page,
// entering or leaving. After the leaving scroll the next page starts.
void drawReader();

// Draws a page at `now` that began entering at pageStart; with `leaving` it
// sinks out of view. False once the page has gone (nothing drawn then).
bool drawPage(int pageStart, int now, const std::string& pageText, bool leaving);

// Where line k of a page stands horizontally t hundredths after the page
// began to enter: waiting off screen, sliding in, then swaying.
float lineOffset(int t, int k);

// How far the leaving page has sunk e hundredths after it began to leave.
float leavingDrop(int e);
