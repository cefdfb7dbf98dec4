/*
 * Checks where TextObject puts its glyphs by drawing a text twice: once through render(), once
 * glyph by glyph with the same font at positions worked out by hand, then comparing the two frames
 * and the matrix left behind. The expected positions come from the font's advances and, for kerned
 * pairs, from FreeType asked directly. Other tests give it files that are not fonts and sizes it
 * cannot take, and expect an unmoved matrix and an empty frame. The last group checks which font
 * files the lookup picks, steering it through environment variables, temporary fontconfig files
 * and folders of shipped faces.
 */
#include "media/text_object.h"
#include "engine/ortho_projection.h"
#include "platform/linux/font_lookup.h"
#include "tests/support/gl_test.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The words' coordinate system: 25.6 pixels to the unit, so glyphs of face
// size 7 stand about 180 pixels tall.
struct WordsProjection {
    // The window is 1024 by 768, so 40 units across and 30 up give 25.6 pixels per unit both ways
    // and glyphs are not stretched. The destructor undoes the push even when an ASSERT leaves the
    // scope early.
    WordsProjection() { pushOrtho(-20, 20, -15, 15); }
    ~WordsProjection() { popOrtho(); }
};

// OpenGL hands matrices back column by column, so element 12 is the x translation: where the next
// glyph would start.
float modelviewX()
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return m[12];
}

// The diagonal of a 4 by 4 matrix lies at indices 0, 5, 10 and 15, the multiples of 5. The
// comparison is exact because it is used where render() must not have touched the matrix, so no
// rounding can have crept in.
bool modelviewIsIdentity()
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) {
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    }
    return true;
}

// Looks at the red byte of each RGBA pixel. That is enough because GlTest::SetUp sets the colour
// to white on a frame cleared to zero; text in a colour without red would count as nothing.
int litPixels(const std::vector<std::uint8_t>& frame)
{
    int lit = 0;
    for (std::size_t i = 0; i < frame.size(); i += 4)
        lit += frame[i] != 0;
    return lit;
}

// Compares red bytes exactly, without a tolerance. Both frames must have the same size, as two
// results of readFrame() do.
int differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        differing += a[i] != b[i];
    return differing;
}

// Two drawings of the same glyphs at the same places may still differ on a
// pixel whose centre lies on an edge, since the positions are reached by
// different sums of translations.
constexpr int kEdgePixels = 8;

std::string regularFontPath()
{
    return findShowFonts().regular;
}

// The font's own advance of one character, asked through a wide string so
// that bytes above 127 are code points and not UTF-8.
float advanceOf(FTGLPolygonFont& font, unsigned char character)
{
    const wchar_t one[2] = {static_cast<wchar_t>(character), 0};
    return font.Advance(one);
}

// Measures the text as a whole, so the result holds whatever kerning the font library itself
// applies. Each byte passes through unsigned char first, or 0xFC would become a negative value
// where char is signed. The measure stops at a zero byte.
float advanceOf(FTGLPolygonFont& font, const std::string& text)
{
    std::wstring wide;
    for (const char byte : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return font.Advance(wide.c_str());
}

// The pair kerning the font asks for along a text, straight from FreeType
// at the size the text object sets (points at 72 dots per inch).
float freetypeKerningTotal(const char* fontPath, unsigned size, const std::string& text)
{
    // Stays 0 when the library or the font cannot be opened, so callers first assert a clearly
    // negative total before they trust a zero from the same file.
    float total = 0.0f;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return total;
    FT_Face face = nullptr;
    // FreeType takes sizes in 64ths of a point, so size 5 is passed as 320; a width of 0 means the
    // same as the height. At 72 dots per inch one point is one pixel, which keeps the result in
    // the font's own units.
    if (FT_New_Face(library, fontPath, 0, &face) == 0 && FT_Set_Char_Size(face, 0, size * 64, 72, 72) == 0) {
        for (std::size_t i = 1; i < text.size(); ++i) {
            FT_Vector kerning{0, 0};
            FT_Get_Kerning(face, FT_Get_Char_Index(face, static_cast<unsigned char>(text[i - 1])),
                           FT_Get_Char_Index(face, static_cast<unsigned char>(text[i])), FT_KERNING_UNFITTED,
                           &kerning);
            // Unfitted kerning also comes in 64ths and is not rounded to whole pixels: a kerning.x
            // of -24 adds -0.375.
            total += static_cast<float>(kerning.x) / 64.0f;
        }
    }
    FT_Done_FreeType(library);  // the face goes with it
    return total;
}

bool fileExists(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// One text to draw and its expected outcome, in the units of WordsProjection with the origin at 0.
// glyphX needs one entry per byte of text, spaces and zero bytes included.
struct LayoutCase {
    const char* label;
    std::string text;
    float letterSpacing;
    std::int32_t alignment;
    std::vector<float> glyphX;  // where each character's origin should be
    float endX;                 // where the matrix should be left
};

// Letters stepping by their own advances, without spacing, from a shift.
LayoutCase steppedFrom(FTGLPolygonFont& font, const char* label, const std::string& text, std::int32_t alignment,
                       float shift)
{
    // endX starts at the shift and serves as the running pen position: each letter is recorded at
    // it and then moves it on. The advances are read now, so the font must already have the size
    // the case is drawn at.
    LayoutCase c{label, text, 0.0f, alignment, {}, shift};
    for (const char byte : text) {
        c.glyphX.push_back(c.endX);
        c.endX += advanceOf(font, static_cast<unsigned char>(byte));
    }
    return c;
}

// GlTest::SetUp gives each test a black frame, white colour and identity matrices, which the pixel
// counts and matrix checks here start from.
class TextObjectTest : public GlTest {
protected:
    // Draws the case through the text object, then draws the same
    // characters straight with the font at the expected places, and
    // compares the two pictures and the matrix left behind.
    void checkLayout(TextObject& words, const LayoutCase& c)
    {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.glyphX.size(), c.text.size());
        WordsProjection projection;

        glClear(GL_COLOR_BUFFER_BIT);
        // render() starts from the current matrix and leaves it moved, so without this reset the
        // end position of the previous case would be added to this one.
        glLoadIdentity();
        words.text = c.text;
        words.letterSpacing = c.letterSpacing;
        words.render(c.alignment);
        // 1e-4 units is about 0.003 pixels, so this check is much finer than the comparison of the
        // pictures.
        EXPECT_NEAR(modelviewX(), c.endX, 1e-4f);
        const std::vector<std::uint8_t> drawn = readFrame();

        glClear(GL_COLOR_BUFFER_BIT);
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            // For a zero byte this is an empty string, so nothing is drawn, which is what the zero
            // byte case expects of render() too.
            const wchar_t one[2] = {static_cast<wchar_t>(static_cast<unsigned char>(c.text[i])), 0};
            glLoadIdentity();
            glTranslatef(c.glyphX[i], 0, 0);
            words.font->Render(one);
        }
        glLoadIdentity();
        const std::vector<std::uint8_t> expected = readFrame();

        EXPECT_LE(differingPixels(drawn, expected), kEdgePixels);
        // The length 2 is needed so that the zero byte belongs to the set; as a plain C string it
        // would hold the space alone. A text of nothing but these, or an empty one, must leave the
        // frame black. For other texts the reference picture must have ink, or two blank frames
        // would pass as equal.
        if (c.text.find_first_not_of(std::string(" \0", 2)) != std::string::npos) {
            EXPECT_GT(litPixels(expected), 100) << "the font drew nothing to compare with";
        } else {
            EXPECT_EQ(litPixels(drawn), 0);
        }
    }
};

}  // namespace

TEST_F(TextObjectTest, LettersStandWhereAdvancesSpacingAndAlignmentPutThem)
{
    TextObject words(regularFontPath().c_str());
    ASSERT_NE(words.font, nullptr);
    // The size comes first, since the advances read below are those of the current size.
    words.setFaceSize(7);
    FTGLPolygonFont& font = *words.font;
    const float a = advanceOf(font, 'A');
    const float b = advanceOf(font, 'B');
    const float w = advanceOf(font, 'W');
    const float space = advanceOf(font, ' ');
    const float ab = advanceOf(font, "AB");
    const float umlaut = advanceOf(font, 0xE4);
    const std::string green = "Gr\xFCn";  // Latin-1, as the page texts are
    const float g = advanceOf(font, 'G'), r = advanceOf(font, 'r'), u = advanceOf(font, 0xFC);
    // Four letters have three gaps, so the width to centre is the advance plus 3 * 0.5. Drawing
    // adds the spacing after the last letter as well, which is why the expected end below adds 4 *
    // 0.5 = 2.0.
    const float greenShift = -(advanceOf(font, green) + 0.5f * 3) * 0.5f;

    // Alignment counts the spacing between letters, while the matrix also moves by the spacing
    // after the last one. So a centred W with spacing 3 starts at -w/2 and ends at w/2 + 3, and a
    // right-aligned AB with spacing 1 ends about 1 past the origin instead of on it.
    const LayoutCase cases[] = {
        {"empty, left", "", 2.0f, kAlignLeft, {}, 0.0f},
        {"empty, centred", "", 2.0f, kAlignCentred, {}, 0.0f},
        {"empty, right", "", 2.0f, kAlignRight, {}, 0.0f},
        {"one letter centred, whatever the spacing", "W", 3.0f, kAlignCentred, {-w / 2}, -w / 2 + w + 3.0f},
        {"two letters left", "AB", 1.0f, kAlignLeft, {0.0f, a + 1.0f}, a + b + 2.0f},
        {"alignment 3 means left", "AB", 1.0f, 3, {0.0f, a + 1.0f}, a + b + 2.0f},
        {"alignment -1 means left", "AB", 1.0f, -1, {0.0f, a + 1.0f}, a + b + 2.0f},
        {"two letters right", "AB", 1.0f, kAlignRight, {-(ab + 1.0f), -(ab + 1.0f) + a + 1.0f},
         -(ab + 1.0f) + a + b + 2.0f},
        {"two letters centred", "AB", 1.0f, kAlignCentred, {-(ab + 1.0f) / 2, -(ab + 1.0f) / 2 + a + 1.0f},
         -(ab + 1.0f) / 2 + a + b + 2.0f},
        {"a space advances and draws nothing", "A B", 0.5f, kAlignLeft, {0.0f, a + 0.5f, a + space + 1.0f},
         a + space + b + 1.5f},
        {"only a space", " ", 0.5f, kAlignLeft, {0.0f}, space + 0.5f},
        {"a zero byte steps by the spacing only", std::string("A\0B", 3), 2.0f, kAlignLeft,
         {0.0f, a + 2.0f, a + 4.0f}, a + b + 6.0f},
        {"byte E4 is a-umlaut", "\xE4", 0.0f, kAlignLeft, {0.0f}, umlaut},
        {"Latin-1 text centred", green, 0.5f, kAlignCentred,
         {greenShift, greenShift + g + 0.5f, greenShift + g + r + 1.0f, greenShift + g + r + u + 1.5f},
         greenShift + g + r + u + advanceOf(font, 'n') + 2.0f},
    };
    for (const LayoutCase& c : cases)
        checkLayout(words, c);
}

TEST_F(TextObjectTest, ByteE4DrawsAnotherLetterThanA)
{
    TextObject words(regularFontPath().c_str());
    ASSERT_NE(words.font, nullptr);
    words.setFaceSize(7);
    WordsProjection projection;

    words.setText("a");
    words.render(kAlignLeft);
    const std::vector<std::uint8_t> plain = readFrame();
    // The first render() left its letter in the frame and the matrix moved, so both are reset
    // before the second letter is drawn in the same place.
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    words.setText("\xE4");
    words.render(kAlignLeft);
    const std::vector<std::uint8_t> umlaut = readFrame();

    EXPECT_GT(litPixels(umlaut), litPixels(plain)) << "the dots add to the a";
    EXPECT_GT(differingPixels(plain, umlaut), 100);
}

TEST_F(TextObjectTest, AlignmentShiftTakesTheFontsPairKerning)
{
    // The show's font. Every Latin-1 letter of it lies among its first 128
    // glyphs, whose kerning the font library's own measure leaves out.
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!fileExists(path))
        GTEST_SKIP() << "needs " << path << " (fonts-liberation2)";
    TextObject words(path);
    ASSERT_NE(words.font, nullptr);
    words.setFaceSize(5);
    FTGLPolygonFont& font = *words.font;

    const std::string pair = "AV";
    const float pairKerning = freetypeKerningTotal(path, 5, pair);
    ASSERT_LT(pairKerning, -0.3f) << "the font should kern this pair";
    const std::string party = "A new party,";
    const float partyKerning = freetypeKerningTotal(path, 5, party);
    ASSERT_LT(partyKerning, -0.5f);
    const std::string plain = "DUSKA";
    // An exact zero is wanted here: only for a text without kerning can the font's own whole-text
    // advance serve as the expected width below.
    ASSERT_EQ(freetypeKerningTotal(path, 5, plain), 0.0f);

    float pairAdvances = 0.0f, partyAdvances = 0.0f;
    for (const char byte : pair)
        pairAdvances += advanceOf(font, static_cast<unsigned char>(byte));
    for (const char byte : party)
        partyAdvances += advanceOf(font, static_cast<unsigned char>(byte));

    // Kerning enters the shift but not the steps between letters. With advances of 6.7 and kerning
    // of -0.4 the right-aligned pair starts at -6.3, steps 6.7 and ends at 0.4, minus the kerning.
    const LayoutCase cases[] = {
        steppedFrom(font, "right-aligned pair ends short of the origin by its kerning", pair, kAlignRight,
                    -(pairAdvances + pairKerning)),
        steppedFrom(font, "centred words move by half their kerning", party, kAlignCentred,
                    -(partyAdvances + partyKerning) * 0.5f),
        steppedFrom(font, "centred text without kerning stands as the font measures it", plain, kAlignCentred,
                    -advanceOf(font, plain) * 0.5f),
    };
    EXPECT_NEAR(cases[0].endX, -pairKerning, 1e-4f);
    for (const LayoutCase& c : cases)
        checkLayout(words, c);

    // The same text again at another size kerns by that size's amount.
    checkLayout(words, cases[0]);
    // The reference taken at size 5 is used again below, so this relies on the text object keeping
    // the same font object when it accepts a new size.
    words.setFaceSize(7);
    const float largerKerning = freetypeKerningTotal(path, 7, pair);
    // Kerning grows with the size, so it must be more negative at 7 than at 5. Otherwise a kerning
    // value kept from the old size could not be told from the right one.
    ASSERT_LT(largerKerning, pairKerning);
    checkLayout(words, steppedFrom(font, "right-aligned pair at a larger size", pair, kAlignRight,
                                   -(advanceOf(font, 'A') + advanceOf(font, 'V') + largerKerning)));
}

TEST_F(TextObjectTest, RightAlignedKernedTextEndsPastTheOriginByItsKerning)
{
    // DejaVu Sans keeps "Y acute" beyond its first 128 glyphs, where the
    // font library's own whole-text advance does include the kerning; the
    // shift must match it, not add the pair twice.
    const char* kerningFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fileExists(kerningFont))
        GTEST_SKIP() << "needs " << kerningFont << " (fonts-dejavu-core)";
    TextObject words(kerningFont);
    ASSERT_NE(words.font, nullptr);
    words.setFaceSize(7);
    FTGLPolygonFont& font = *words.font;
    const std::string text = "A\xDD";
    const float a = advanceOf(font, 'A');
    const float y = advanceOf(font, 0xDD);
    // What the whole-text advance has beyond the single advances is the kerning the library
    // already counts.
    const float kerning = advanceOf(font, text) - (a + y);
    ASSERT_LT(kerning, -0.1f) << "the font should kern this pair";

    // The second letter starts one full advance after the first: with a = 4.8, y = 4.3 and kerning
    // -0.5 the letters stand at -8.6 and -3.8 and the end is 0.5. Adding the pair twice would
    // shift all three by another 0.5.
    checkLayout(words, {"kerned pair, right", text, 0.0f, kAlignRight, {-(a + y + kerning), -(y + kerning)}, -kerning});
}

TEST_F(TextObjectTest, FontThatDoesNotLoadIsReportedOnceAndDrawsNothing)
{
    const std::string notAFont = ::testing::TempDir() + "not_a_font.ttf";
    if (std::FILE* file = std::fopen(notAFont.c_str(), "wb")) {
        std::fputs("these bytes are not a font\n", file);
        std::fclose(file);
    }
    const std::string paths[] = {"/nonexistent/arial.ttf", notAFont, ""};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ::testing::internal::CaptureStderr();
        // Held by pointer so that reset() can destroy it while the second capture is still
        // running; a message from the destructor would then be caught too.
        auto words = std::make_unique<TextObject>(path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR!: Error loading font!\n");
        EXPECT_EQ(words->font, nullptr);

        ::testing::internal::CaptureStderr();
        words->setFaceSize(7);
        EXPECT_EQ(words->faceSize, 7);
        WordsProjection projection;
        words->setText("DUSKA");
        words->letterSpacing = 1.0f;
        words->render(kAlignCentred);
        // Neither the centring nor the letter spacing of 1 may move the matrix when there is no
        // font.
        EXPECT_TRUE(modelviewIsIdentity());
        EXPECT_EQ(litPixels(readFrame()), 0);
        words.reset();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "reported once, at loading";
    }
    std::remove(notAFont.c_str());
}

TEST_F(TextObjectTest, SizeTheFontCannotTakeLeavesNoFont)
{
    // A fresh object for each size, because a refused size leaves the object without its font.
    for (const std::int32_t size : {0, -1, 70000}) {
        SCOPED_TRACE(size);
        TextObject words(regularFontPath().c_str());
        ASSERT_NE(words.font, nullptr);
        words.setFaceSize(size);
        EXPECT_EQ(words.faceSize, size);
        EXPECT_EQ(words.font, nullptr);
        WordsProjection projection;
        words.setText("A");
        words.render(kAlignRight);
        // The matrix is not reset between passes, so a move in an earlier one would show here as
        // well.
        EXPECT_TRUE(modelviewIsIdentity());
        EXPECT_EQ(litPixels(readFrame()), 0);
    }
}

TEST(FontLookupTest, FindsARegularAndABoldFaceThatLoad)
{
    // These variables take precedence over the search, so a value from the caller's environment
    // would decide the result.
    unsetenv("INVITATION_FONT_REGULAR");
    unsetenv("INVITATION_FONT_BOLD");
    const FontFiles files = findShowFonts();
    EXPECT_NE(files.regular, files.bold);
    ::testing::internal::CaptureStderr();
    {
        // Loading touches no OpenGL, so no window is needed.
        TextObject regular(files.regular.c_str());
        TextObject bold(files.bold.c_str());
        EXPECT_NE(regular.font, nullptr) << files.regular;
        EXPECT_NE(bold.font, nullptr) << files.bold;
    }
    // Read after the inner block has closed, so that messages from the two destructors count as
    // well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(FontLookupTest, EnvironmentAndFallbackPaths)
{
    unsetenv("INVITATION_FONT_REGULAR");
    unsetenv("INVITATION_FONT_BOLD");
    const FontFiles found = findShowFonts();

    setenv("INVITATION_FONT_REGULAR", "/nonexistent/regular.ttf", 1);
    FontFiles files = findShowFonts();
    // The named path comes back although no such file exists: an override is taken as given. It
    // replaces its own face and leaves the other as found.
    EXPECT_EQ(files.regular, "/nonexistent/regular.ttf");
    EXPECT_EQ(files.bold, found.bold);
    unsetenv("INVITATION_FONT_REGULAR");

    setenv("INVITATION_FONT_BOLD", "/nonexistent/bold.ttf", 1);
    files = findShowFonts();
    EXPECT_EQ(files.regular, found.regular);
    EXPECT_EQ(files.bold, "/nonexistent/bold.ttf");
    unsetenv("INVITATION_FONT_BOLD");

    // A font configuration that knows no fonts at all.
    const std::string config = ::testing::TempDir() + "no_fonts.conf";
    if (std::FILE* file = std::fopen(config.c_str(), "w")) {
        std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", file);
        std::fclose(file);
    }
    // The lookup has already run in this process with the system's fonts, so this passes only if
    // fontconfig's settings are read anew on each call.
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    files = findShowFonts();
    // Removed before the checks so that later lookups see the system's configuration again.
    unsetenv("FONTCONFIG_FILE");
    std::remove(config.c_str());
    EXPECT_EQ(files.regular, "/arial.ttf");
    EXPECT_EQ(files.bold, "/arialbd.ttf");
}

// Which face is taken when the system has Arial's metrics, when it has only
// another family, and when a shipped face is there or is damaged.
TEST(FontLookupTest, ShippedFacesStandInForMissingArialMetrics)
{
    unsetenv("INVITATION_FONT_REGULAR");
    unsetenv("INVITATION_FONT_BOLD");
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/";
    const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/";
    const std::string folder = ::testing::TempDir() + "shipped_fonts";
    const std::string damaged = ::testing::TempDir() + "damaged_fonts";
    // The commands are chained with &&, so one failure, such as missing Liberation fonts, stops
    // the test here. The good copies keep their Liberation names while the damaged files use the
    // kShipped names, so the test needs the two to agree. One damaged face is zero bytes, the
    // other text.
    ASSERT_EQ(std::system(("mkdir -p " + folder + " " + damaged + " && cp " + liberation +
                           "LiberationSans-Regular.ttf " + liberation + "LiberationSans-Bold.ttf " +
                           folder + " && head -c 100 /dev/zero > " + damaged + "/" +
                           kShippedRegularFont + " && printf not-a-font > " + damaged + "/" +
                           kShippedBoldFont)
                              .c_str()),
              0);

    // A configuration that knows the DejaVu fonts and nothing else.
    const std::string dejaVuOnly = ::testing::TempDir() + "dejavu_only.conf";
    if (std::FILE* file = std::fopen(dejaVuOnly.c_str(), "w")) {
        const std::string text = "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dejaVu + "</dir></fontconfig>\n";
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }

    struct Case {
        const char* what;
        const char* fontconfigFile;  // null: the system's own
        std::string shippedFolder;
        std::string regularPrefix;
        std::string boldPrefix;
    };
    // In order: a system font with Arial's metrics wins even when shipped faces are there; shipped
    // faces win over another family; without usable shipped faces the other family is taken. The
    // DejaVu cases give just the folder, so any face in it will do.
    const Case cases[] = {
        {"system has Liberation Sans", nullptr, folder, liberation + "LiberationSans-Regular",
         liberation + "LiberationSans-Bold"},
        {"only DejaVu, shipped faces there", dejaVuOnly.c_str(), folder, folder + "/" + kShippedRegularFont,
         folder + "/" + kShippedBoldFont},
        {"only DejaVu, nothing shipped", dejaVuOnly.c_str(), "", dejaVu, dejaVu},
        {"only DejaVu, shipped faces damaged", dejaVuOnly.c_str(), damaged, dejaVu, dejaVu},
    };
    for (const Case& c : cases) {
        if (c.fontconfigFile != nullptr)
            setenv("FONTCONFIG_FILE", c.fontconfigFile, 1);
        const FontFiles files = findShowFontsWithShipped(c.shippedFolder);
        // Cleared on every pass, since a case with a null file counts on the variable being
        // absent.
        unsetenv("FONTCONFIG_FILE");
        // Searching backwards from position 0 can match at the start alone, so this is a test for
        // the prefix; anything else gives npos.
        EXPECT_EQ(files.regular.rfind(c.regularPrefix, 0), 0u) << c.what << ": " << files.regular;
        EXPECT_EQ(files.bold.rfind(c.boldPrefix, 0), 0u) << c.what << ": " << files.bold;
    }
    std::remove(dejaVuOnly.c_str());
    std::system(("rm -rf " + folder + " " + damaged).c_str());
}
