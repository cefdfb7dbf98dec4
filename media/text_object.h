#pragma once

#include "media/glyph_mesh.h"
#include "media/pair_kerning.h"

#include <FTGL/ftgl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Values of render()'s alignment; every other value also means left.
constexpr std::int32_t kAlignLeft = 0;
constexpr std::int32_t kAlignCentred = 1;
constexpr std::int32_t kAlignRight = 2;

// One line of text drawn as filled glyph outlines in the current coordinate
// system: one em measures faceSize units, the baseline lies on y = 0, and
// every character is followed by letterSpacing extra units, which the word
// effects animate. Each byte of text is one character, read as ISO 8859-1.
//
// An object whose font failed to load stays usable: it records sizes and
// draws nothing.
class TextObject {
public:
    // Loads the font; a font that does not load is reported to the viewer
    // once, here. Makes no OpenGL calls.
    explicit TextObject(const char* fontPath);
    // Releases the glyphs' display lists, so the OpenGL context must still
    // exist.
    ~TextObject();
    TextObject(const TextObject&) = delete;
    TextObject& operator=(const TextObject&) = delete;

    // A size the font library cannot take leaves the object without a font,
    // since the library cannot draw after such a change.
    void setFaceSize(std::int32_t size);
    void setText(std::string newText);

    // Draws text about the current origin: kAlignCentred centres it,
    // kAlignRight ends it there, anything else starts it there. Leaves the
    // modelview matrix translated to the end of the text (after the last
    // letter's spacing); callers reset it themselves.
    void render(std::int32_t alignment);

    // Makes the glyph of every character of characters now, ready for
    // drawing: the font's own with its display list, and its triangles for
    // the batch. Made on first use instead, each new character's outline is
    // tessellated in the middle of the frame that first draws it, which
    // holds that frame up. Needs the OpenGL context; what it made holds
    // until the face size changes. Does nothing without a font.
    void prepareGlyphs(const std::string& characters);

    // How many characters the batch holds triangles for.
    std::size_t meshedGlyphs() const;

    std::string text;
    std::int32_t faceSize = 0;
    float letterSpacing = 0.0f;
    std::unique_ptr<FTGLPolygonFont> font;  // null when the font did not load

    // Whether render() sends each line as one batch of triangles (the
    // default) or draws glyph by glyph through the font's display lists.
    // Both give the same picture; the batch is many times faster on a
    // software renderer, where every small draw has a fixed cost.
    static bool batchGlyphs;

private:
    // The pair kerning of the whole text, measured as a zero-terminated
    // string would be; worked out again only when the text or size changes.
    float kerningTotal();
    float glyphAdvance(unsigned char character) const;
    // Draws one glyph with its origin at the current origin and leaves the
    // matrix where it was. The only place that sends glyph geometry to
    // OpenGL; render() keeps to the layout.
    void drawGlyph(unsigned char character);
    // Draws the whole text in one batch at the current origin, each glyph
    // where the per-glyph steps would put it; the matrix is not moved. Needs
    // this render's steps.
    void drawBatched();

    // Whether the batch can be drawn; makes the glyph meshes on first use.
    bool meshesReady();

    std::string fontFile;
    PairKerning kerning;
    std::string kernedText;  // the text kernedTotal belongs to
    float kernedTotal = 0.0f;
    std::unique_ptr<GlyphMeshes> meshes;  // made on the first batched draw
    std::vector<float> lineVertices;
    std::vector<float> steps;  // this render's advance plus spacing per letter
};
