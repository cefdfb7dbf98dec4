#include "platform/warning.h"

#include <cstdio>
#include <string>

void showWarning(const char* text, const char* caption)
{
    // Built first and written with one call, so that a line from another
    // writer cannot land in the middle of it.
    std::string line = caption != nullptr ? caption : "";
    line += ": ";
    line += text != nullptr ? text : "";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
