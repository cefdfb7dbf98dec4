#pragma once

#include <FTGL/ftgl.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

// The filled outline of each glyph of a polygon font as plain triangles
// (x, y pairs in the font's units, the glyph's origin at 0), so that a whole
// line of text can go to OpenGL in one draw instead of one small draw per
// piece of every glyph. The triangles are the font library's own, so the
// picture stays exactly the same: on the desktop a second copy of the font,
// drawing without display lists, is captured through OpenGL's feedback
// mode; in the browser, whose OpenGL has no feedback mode, the font
// library's triangle extractor hands over the same tessellation.
class GlyphMeshes {
public:
    // False from ok() when the font file does not load here either.
    GlyphMeshes(const char* fontPath, unsigned faceSize);
    ~GlyphMeshes();
    GlyphMeshes(const GlyphMeshes&) = delete;
    GlyphMeshes& operator=(const GlyphMeshes&) = delete;
    bool ok() const { return loaded; }

    // Captured on first use; needs the OpenGL context. An empty vector for a
    // glyph that draws nothing.
    const std::vector<float>& triangles(unsigned codePoint);
    // How many glyphs have been captured so far.
    std::size_t size() const { return cache.size(); }

private:
    std::vector<float> capture(unsigned codePoint);

    // The second copy of the font the triangles are taken from.
    struct Source;
    std::unique_ptr<Source> source;
    bool loaded = false;
    std::unordered_map<unsigned, std::vector<float>> cache;
};
