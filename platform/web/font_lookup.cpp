#include "platform/font_lookup.h"

// The page brings its own font folder: Liberation Sans, whose letters take
// the room Arial's do, under the names the show asks for.
FontFiles findShowFonts()
{
    return FontFiles{"/fonts/arial.ttf", "/fonts/arialbd.ttf"};
}
