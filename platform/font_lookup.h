#pragma once

#include <string>

// The two font files the show draws its words with.
struct FontFiles {
    std::string regular;
    std::string bold;
};

// Finds the regular and the bold face the show writes with. A font that
// does not load is reported by the text object, not here.
//
// Windows: "\arial.ttf" and "\arialbd.ttf" appended to the system's font
// folder as the shell names it, whether or not the files are there. When the
// shell cannot say where that folder is, the paths are the bare "\arial.ttf"
// and "\arialbd.ttf", at the root of the current drive.
//
// Linux: a face of the Arial family or of one made to its metrics that
// fontconfig offers in its place (such as Liberation Sans); failing that,
// the Liberation Sans faces shipped in the folder "fonts" beside the
// program; failing that, whatever fontconfig offers for Arial. Only a
// TrueType or OpenType file that exists counts, since the text is drawn
// from glyph outlines. The environment overrides the search, face by face:
// a non-empty INVITATION_FONT_REGULAR or INVITATION_FONT_BOLD is returned as
// it is, unchecked. Pointing one at a file that does not exist gives a run
// without a usable font of that face. A face that cannot be found comes back
// as "/arial.ttf" or "/arialbd.ttf": the bare file name in the root folder,
// where the fonts are looked for when there is no font folder. Normally no
// such file exists, so the text object reports the missing font.
FontFiles findShowFonts();
