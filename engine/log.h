#pragma once

#include <fstream>

// The engine's HTML log. Nothing attaches it to a file, so what is written
// to it goes nowhere unless someone opens it (the tests do).
extern std::ofstream logStream;

// Formats like printf with the conversions %%, %c, %d, %f and %s (no flags,
// widths or precisions) and writes the text unchanged to standard output and,
// followed by "<br>", to logStream.
void logPrintf(const char* format, ...);

// Closes logStream with a dated trailer.
void logFinish();
