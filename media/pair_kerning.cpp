#include "media/pair_kerning.h"

PairKerning::PairKerning(const char* fontPath)
{
    FT_Library newLibrary = nullptr;
    if (fontPath == nullptr || FT_Init_FreeType(&newLibrary) != 0)
        return;
    library.reset(newLibrary);
    FT_Face newFace = nullptr;
    if (FT_New_Face(library.get(), fontPath, 0, &newFace) != 0)
        return;
    face.reset(newFace);
    // The polygon font falls back to the first character map when FreeType
    // finds no Unicode one; the same glyphs must be looked up here.
    if (face->charmap == nullptr && face->num_charmaps > 0)
        FT_Set_Charmap(face.get(), face->charmaps[0]);
}

void PairKerning::setFaceSize(unsigned size)
{
    sized = face && FT_HAS_KERNING(face) && size > 0 &&
            FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72) == 0;
}

float PairKerning::between(unsigned char left, unsigned char right) const
{
    if (!sized)
        return 0.0f;
    const FT_UInt leftGlyph = FT_Get_Char_Index(face.get(), left);
    const FT_UInt rightGlyph = FT_Get_Char_Index(face.get(), right);
    if (leftGlyph == 0 || rightGlyph == 0)
        return 0.0f;
    FT_Vector kerning{0, 0};
    // Scaled but not fitted to whole pixels, as the polygon font kerns the
    // glyphs it gets right: the text is drawn at any scale.
    if (FT_Get_Kerning(face.get(), leftGlyph, rightGlyph, FT_KERNING_UNFITTED, &kerning) != 0)
        return 0.0f;
    return static_cast<float>(kerning.x) / 64.0f;
}
