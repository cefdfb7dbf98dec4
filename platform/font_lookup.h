#pragma once

#include <string>

// The two font files the show draws its words with.
struct FontFiles {
    std::string regular;
    std::string bold;
};

// Finds a regular and a bold sans-serif face of the Arial family or of one
// that stands in for it (fontconfig's match for "Arial", such as Liberation
// Sans), and only accepts a TrueType or OpenType file that exists, since the
// text is drawn from glyph outlines.
//
// The environment overrides the search, face by face: a non-empty
// INVITATION_FONT_REGULAR or INVITATION_FONT_BOLD is returned as it is,
// unchecked. Pointing one at a file that does not exist gives a run without
// a usable font of that face.
//
// A face that cannot be found comes back as "/arial.ttf" or "/arialbd.ttf":
// the bare file name in the root folder, where the fonts are looked for when
// there is no font folder. Normally no such file exists, so the text object
// reports the missing font.
FontFiles findShowFonts();
