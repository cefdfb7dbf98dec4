#include "media/text_object.h"

#include "platform/warning.h"

#include <GL/gl.h>

#include <memory>
#include <string>
#include <utility>

namespace {

// FTGL reads char strings as UTF-8: a lone Latin-1 byte above 127 would
// become another letter, or the start of a sequence that runs past the end
// of the string. Wide strings carry the byte values through as code points.
struct OneCharacter {
    explicit OneCharacter(unsigned char character) : chars{static_cast<wchar_t>(character), 0} {}
    wchar_t chars[2];
};

}  // namespace

bool TextObject::batchGlyphs = true;

TextObject::TextObject(const char* fontPath)
    : fontFile(fontPath != nullptr ? fontPath : ""), kerning(fontFile.c_str())
{
    try {
        font = std::make_unique<FTGLPolygonFont>(fontPath != nullptr ? fontPath : "");
    } catch (...) {
        font.reset();
    }
    if (!font || font->Error() != 0) {
        showWarning("Error loading font!", "ERROR!");
        font.reset();
    }
}

TextObject::~TextObject() = default;

void TextObject::setFaceSize(std::int32_t size)
{
    faceSize = size;
    if (!font)
        return;
    // A failed size change leaves FTGL without a glyph table, and its next
    // draw or measure would dereference it.
    if (size < 1 || !font->FaceSize(static_cast<unsigned>(size), 72)) {
        meshes.reset();
        font.reset();
        return;
    }
    kerning.setFaceSize(static_cast<unsigned>(size));
    // Worked out again at the new size: only the empty text kerns by
    // nothing at every size.
    kernedText.clear();
    kernedTotal = 0.0f;
    meshes.reset();
}

void TextObject::setText(std::string newText)
{
    text = std::move(newText);
}

void TextObject::render(std::int32_t alignment)
{
    if (!font)
        return;

    // Each letter's step, asked of the font once and used both to place the
    // batch's glyphs and to step the matrix. The advances are summed as the
    // text is measured: a zero byte ends that, though the letters after it
    // are still drawn.
    steps.clear();
    float advances = 0.0f;
    bool measuring = true;
    for (const char byte : text) {
        const float advance = glyphAdvance(static_cast<unsigned char>(byte));
        measuring = measuring && byte != '\0';
        if (measuring)
            advances += advance;
        steps.push_back(advance + letterSpacing);
    }

    if (alignment == kAlignCentred || alignment == kAlignRight) {
        const std::size_t count = text.size();
        const float gaps = count > 0 ? static_cast<float>(count - 1) : 0.0f;
        // The shift measures the text with kerning while the letters below
        // step without it, so kerned text stands off by its kerning total.
        const float extent = advances + kerningTotal() + letterSpacing * gaps;
        glTranslatef(alignment == kAlignCentred ? -extent * 0.5f : -extent, 0.0f, 0.0f);
    }

    const bool batched = batchGlyphs && meshesReady();
    if (batched)
        drawBatched();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!batched)
            drawGlyph(static_cast<unsigned char>(text[i]));
        glTranslatef(steps[i], 0.0f, 0.0f);
    }
}

void TextObject::prepareGlyphs(const std::string& characters)
{
    if (!font)
        return;
    const bool meshed = meshesReady();
    for (const char byte : characters) {
        const auto character = static_cast<unsigned char>(byte);
        // Measuring is what makes the font's glyph, as render() would.
        glyphAdvance(character);
        if (meshed && character != 0)
            meshes->triangles(character);
    }
}

std::size_t TextObject::meshedGlyphs() const
{
    return meshes ? meshes->size() : 0;
}

bool TextObject::meshesReady()
{
    if (!meshes)
        meshes = std::make_unique<GlyphMeshes>(fontFile.c_str(), static_cast<unsigned>(faceSize));
    return meshes->ok();
}

void TextObject::drawBatched()
{
    lineVertices.clear();
    float x = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto character = static_cast<unsigned char>(text[i]);
        if (character != 0) {
            const std::vector<float>& glyph = meshes->triangles(character);
            for (std::size_t i = 0; i + 1 < glyph.size(); i += 2) {
                lineVertices.push_back(glyph[i] + x);
                lineVertices.push_back(glyph[i + 1]);
            }
        }
        x += steps[i];
    }
    if (lineVertices.empty())
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, lineVertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices.size() / 2));
    glPopClientAttrib();
}

float TextObject::kerningTotal()
{
    if (kernedText == text)
        return kernedTotal;
    kernedText = text;
    kernedTotal = 0.0f;
    for (std::size_t i = 1; i < text.size() && text[i] != '\0' && text[i - 1] != '\0'; ++i) {
        kernedTotal +=
            kerning.between(static_cast<unsigned char>(text[i - 1]), static_cast<unsigned char>(text[i]));
    }
    return kernedTotal;
}

float TextObject::glyphAdvance(unsigned char character) const
{
    if (character == 0)
        return 0.0f;
    const OneCharacter one(character);
    return font->Advance(one.chars);
}

void TextObject::drawGlyph(unsigned char character)
{
    if (character == 0)
        return;
    const OneCharacter one(character);
    font->Render(one.chars);
}
