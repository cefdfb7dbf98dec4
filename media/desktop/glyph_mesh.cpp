#include "media/glyph_mesh.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// The glyph is drawn into a square of this many pixels for capture; the
// mapping back to font units is exact to far below a pixel of the screen.
constexpr float kCaptureSize = 1024.0f;

// Restores everything the capture touches, however it ends.
class CaptureState {
public:
    CaptureState()
    {
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~CaptureState()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    CaptureState(const CaptureState&) = delete;
    CaptureState& operator=(const CaptureState&) = delete;

private:
    GLint viewport[4] = {};
    GLint matrixMode = GL_MODELVIEW;
};

}  // namespace

struct GlyphMeshes::Source {
    explicit Source(const char* fontPath) : font(fontPath) {}
    FTGLPolygonFont font;
};

GlyphMeshes::GlyphMeshes(const char* fontPath, unsigned faceSize) : source(std::make_unique<Source>(fontPath))
{
    // Display lists would only be built to be called once, and calling
    // them in feedback mode is where software renderers are least tried.
    source->font.UseDisplayList(false);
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
    FTGLPolygonFont& font = source->font;
    const FTBBox box = font.BBox(text);
    // A margin around the outline, so that nothing of it is clipped away.
    const float left = box.Lower().Xf() - 1.0f;
    const float bottom = box.Lower().Yf() - 1.0f;
    const float right = box.Upper().Xf() + 1.0f;
    const float top = box.Upper().Yf() + 1.0f;
    if (!(right > left + 2.0f) || !(top > bottom + 2.0f))
        return {};  // a space, or a glyph the font does not have

    std::vector<GLfloat> feedback(4096);
    GLint values = -1;
    {
        CaptureState saved;
        glViewport(0, 0, static_cast<GLsizei>(kCaptureSize), static_cast<GLsizei>(kCaptureSize));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(left, right, bottom, top, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        while (values < 0 && feedback.size() <= (1u << 24)) {
            glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
            glRenderMode(GL_FEEDBACK);
            font.Render(text);
            values = glRenderMode(GL_RENDER);
            if (values < 0)
                feedback.resize(feedback.size() * 4);
        }
    }
    if (values <= 0)
        return {};

    const float unitsPerPixelX = (right - left) / kCaptureSize;
    const float unitsPerPixelY = (top - bottom) / kCaptureSize;
    std::vector<float> triangles;
    auto vertex = [&](GLint at, float& x, float& y) {
        x = left + feedback[static_cast<std::size_t>(at)] * unitsPerPixelX;
        y = bottom + feedback[static_cast<std::size_t>(at) + 1] * unitsPerPixelY;
    };
    GLint at = 0;
    while (at < values) {
        const auto token = static_cast<GLenum>(feedback[static_cast<std::size_t>(at++)]);
        if (token == GL_POLYGON_TOKEN) {
            if (at >= values)
                break;
            const auto count = static_cast<GLint>(feedback[static_cast<std::size_t>(at++)]);
            if (count < 0 || at + 2 * count > values)
                break;
            // Polygons come back as the triangles that were drawn; a longer
            // one is a convex fan.
            float x0, y0;
            vertex(at, x0, y0);
            for (GLint i = 1; i + 1 < count; ++i) {
                float x1, y1, x2, y2;
                vertex(at + 2 * i, x1, y1);
                vertex(at + 2 * (i + 1), x2, y2);
                triangles.insert(triangles.end(), {x0, y0, x1, y1, x2, y2});
            }
            at += 2 * count;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            at += 4;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            at += 2;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            at += 1;
        } else {
            break;  // nothing else is ever written; stop rather than guess
        }
    }
    return triangles;
}
