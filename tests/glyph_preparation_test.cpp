// Glyphs made ahead of drawing: once the show is set up, drawing all of it
// makes no glyph in either text object, in the font or in the batch.

#include "media/text_object.h"
#include "platform/font_lookup.h"
#include "show/show.h"
#include "tests/support/show_fixture.h"

#include <GL/gl.h>

#include <string>

namespace {

// The font compiles a display list for every glyph with an outline when it
// makes the glyph, so the lists that exist count what it has made, whoever
// asked for them. List names are handed out from 1 upward.
constexpr GLuint kListNamesScanned = 1u << 16;

int displayLists()
{
    int lists = 0;
    for (GLuint name = 1; name < kListNamesScanned; ++name)
        lists += glIsList(name) == GL_TRUE ? 1 : 0;
    return lists;
}

std::string regularFontPath()
{
    return findShowFonts().regular;
}

}  // namespace

using GlyphPreparation = GlTest;

TEST_F(GlyphPreparation, PreparedGlyphsAreNotMadeAgainWhenDrawn)
{
    // Unprepared, the first draw makes them: this is what the count sees.
    {
        TextObject words(regularFontPath().c_str());
        words.setFaceSize(kRegularFaceSize);
        ASSERT_NE(words.font, nullptr);
        const int before = displayLists();
        words.setText("DUSKA");
        words.render(kAlignLeft);
        EXPECT_EQ(displayLists(), before + 5);
        EXPECT_EQ(words.meshedGlyphs(), 5u);
    }

    TextObject words(regularFontPath().c_str());
    words.setFaceSize(kRegularFaceSize);
    const int before = displayLists();
    words.prepareGlyphs("DUSKA KAS");
    EXPECT_EQ(displayLists(), before + 5) << "a space has no outline and no list";
    EXPECT_EQ(words.meshedGlyphs(), 6u);
    for (const bool batched : {true, false}) {
        TextObject::batchGlyphs = batched;
        glLoadIdentity();
        words.setText("SKA DUS");
        words.render(kAlignCentred);
    }
    TextObject::batchGlyphs = true;
    glLoadIdentity();
    EXPECT_EQ(displayLists(), before + 5);
    EXPECT_EQ(words.meshedGlyphs(), 6u);
    EXPECT_GT(averageRgb(0, 0, kTestWidth, kTestHeight)[0], 0.0) << "the words were drawn";
}

TEST_F(GlyphPreparation, WithoutAFontNothingIsPrepared)
{
    ::testing::internal::CaptureStderr();
    TextObject missing("/nonexistent/arial.ttf");
    ::testing::internal::GetCapturedStderr();
    TextObject unsized(regularFontPath().c_str());
    unsized.setFaceSize(0);  // a size the font cannot take drops the font
    for (TextObject* words : {&missing, &unsized}) {
        ASSERT_EQ(words->font, nullptr);
        const int before = displayLists();
        words->prepareGlyphs("DUSKA");
        EXPECT_EQ(displayLists(), before);
        EXPECT_EQ(words->meshedGlyphs(), 0u);
    }
}

using ShowGlyphs = ShowTest;

TEST_F(ShowGlyphs, DrawingTheWholeShowMakesNoGlyph)
{
    ASSERT_NE(regularText->font, nullptr);
    ASSERT_NE(boldText->font, nullptr);
    const int lists = displayLists();
    const std::size_t regularMeshed = regularText->meshedGlyphs();
    const std::size_t boldMeshed = boldText->meshedGlyphs();
    EXPECT_GT(regularMeshed, 60u);
    EXPECT_EQ(boldMeshed, 9u) << "the letters of DUSKA and TARNIK, and no others";

    // Every word of the intro is drawn at least once a step apart: the
    // shortest window lasts 205.
    for (int now = 0; now < kReaderStart; now += 50)
        frameAt(now);
    // Each frame of a page sets every line of it, in view or not.
    for (int page = 0; page < 4; ++page) {
        resetReader();
        pageIndex = page;
        frameAt(kReaderStart + 1000);
    }

    EXPECT_EQ(displayLists(), lists);
    EXPECT_EQ(regularText->meshedGlyphs(), regularMeshed);
    EXPECT_EQ(boldText->meshedGlyphs(), boldMeshed);
}
