#include "media/glyph_mesh.h"

#include <GL/gl.h>

// The font library's triangle extractor runs the same outline tessellation
// as its polygon font, but hands the triangles over instead of drawing them:
// each glyph comes as one triangle strip (x, y, z), its pieces joined by
// triangles of no area.
struct GlyphMeshes::Source {
    explicit Source(const char* fontPath) : font(fontPath, strip) {}
    std::vector<float> strip;
    FTTriangleExtractorFont font;
};

GlyphMeshes::GlyphMeshes(const char* fontPath, unsigned faceSize) : source(std::make_unique<Source>(fontPath))
{
    loaded = source->font.Error() == 0 && source->font.FaceSize(faceSize, 72);
}

GlyphMeshes::~GlyphMeshes() = default;

const std::vector<float>& GlyphMeshes::triangles(unsigned codePoint)
{
    auto found = cache.find(codePoint);
    if (found == cache.end())
        found = cache.emplace(codePoint, capture(codePoint)).first;
    return found->second;
}

std::vector<float> GlyphMeshes::capture(unsigned codePoint)
{
    if (!loaded)
        return {};
    const wchar_t text[2] = {static_cast<wchar_t>(codePoint), 0};
    source->strip.clear();
    source->font.Render(text);
    const std::vector<float>& strip = source->strip;
    const std::size_t count = strip.size() / 3;

    auto equal = [](const float* p, const float* q) { return p[0] == q[0] && p[1] == q[1]; };
    std::vector<float> triangles;
    const float* last[3] = {nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i + 2 < count; ++i) {
        const float* a = &strip[3 * i];
        const float* b = &strip[3 * (i + 1)];
        const float* c = &strip[3 * (i + 2)];
        // The joins between pieces have two equal corners and cover nothing.
        if (equal(a, b) || equal(b, c) || equal(a, c))
            continue;
        // A fan comes as its centre, two rim corners and the centre again,
        // so each of its triangles appears twice in a row. Drawn twice, a
        // triangle would undo itself under the title words' inverting blend.
        if (last[0] != nullptr) {
            int shared = 0;
            for (const float* corner : {a, b, c})
                shared += equal(corner, last[0]) || equal(corner, last[1]) || equal(corner, last[2]);
            if (shared == 3)
                continue;
        }
        last[0] = a;
        last[1] = b;
        last[2] = c;
        triangles.insert(triangles.end(), {a[0], a[1], b[0], b[1], c[0], c[1]});
    }
    return triangles;
}
