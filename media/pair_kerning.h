#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

// The pair kerning of a font file, straight from FreeType, in the units of
// the polygon font's advances: one em measures the face size.
//
// The polygon font's own whole-text advance cannot be trusted for this: the
// library works out the kerning among a font's first 128 glyphs once, before
// any size is set, and keeps the zeros it got. Most fonts hold every Latin-1
// letter there, so their kerning is lost entirely.
class PairKerning {
public:
    // A file FreeType cannot open gives no kerning at all.
    explicit PairKerning(const char* fontPath);

    // Sizes the face as the polygon font sizes its own: the size in points
    // at 72 dots per inch. Until a size the face takes is set, every pair
    // kerns by 0.
    void setFaceSize(unsigned size);

    // What to add to the left character's advance when the right one
    // follows: negative where the pair moves closer. Characters are code
    // points from 0 to 255; one the font lacks kerns with nothing.
    float between(unsigned char left, unsigned char right) const;

private:
    struct LibraryRelease {
        void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    };
    struct FaceRelease {
        void operator()(FT_Face face) const { FT_Done_Face(face); }
    };

    std::unique_ptr<FT_LibraryRec_, LibraryRelease> library;
    std::unique_ptr<FT_FaceRec_, FaceRelease> face;  // released before its library
    bool sized = false;
};
