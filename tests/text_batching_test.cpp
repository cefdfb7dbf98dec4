// Text drawn as one batch per line must look exactly like text drawn glyph
// by glyph through the font's display lists.

#include "media/text_object.h"
#include "show/show.h"
#include "tests/support/show_fixture.h"

#include <cstdlib>

namespace {

struct Difference {
    int pixels = 0;   // pixels that differ by more than rounding
    int largest = 0;  // largest difference of any channel
};

Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    Difference d;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
        d.largest = std::max(d.largest, worst);
        if (worst > 2)
            ++d.pixels;
    }
    return d;
}

int litPixels(const std::vector<std::uint8_t>& frame)
{
    int lit = 0;
    for (std::size_t i = 0; i < frame.size(); i += 4)
        lit += frame[i] + frame[i + 1] + frame[i + 2] > 0 ? 1 : 0;
    return lit;
}

}  // namespace

class TextBatching : public ShowTest {
protected:
    void TearDown() override { TextObject::batchGlyphs = true; }

    // The same frame both ways.
    static Difference frameBothWays(int showTime, int page, int& lit)
    {
        resetReader();
        pageIndex = page;
        pageStart = showTime - 1000;
        TextObject::batchGlyphs = false;
        frameAt(showTime);
        const auto glyphByGlyph = readFrame();
        resetReader();
        pageIndex = page;
        pageStart = showTime - 1000;
        TextObject::batchGlyphs = true;
        frameAt(showTime);
        const auto batched = readFrame();
        lit = litPixels(glyphByGlyph);
        return compare(glyphByGlyph, batched);
    }
};

TEST_F(TextBatching, GivesTheSamePictureAsGlyphByGlyph)
{
    const struct {
        const char* scene;
        int showTime;
        int page;
    } scenes[] = {
        {"the densest page at rest", 9000, 2},
        {"zoom word", 300, 0},                  // "Late this summer", spacing closing up
        {"title words over the band", 4000, 0},  // "DUSKA", "TARNIK" inverting PIC5
        {"lower-line word", 3950, 0},
    };
    for (const auto& s : scenes) {
        int lit = 0;
        const Difference d = frameBothWays(s.showTime, s.page, lit);
        EXPECT_GT(lit, 1000) << s.scene;
        // Rounding of the glyph positions may move an edge pixel or two.
        EXPECT_LE(d.pixels, lit / 2000 + 8) << s.scene << ": largest difference " << d.largest;
    }
}
