// Whole intro frames at chosen show times, read back from the test display.

#include "show/intro.h"
#include "show/show.h"
#include "show/spectrum_bars.h"
#include "tests/support/show_fixture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace {

// The brightest channel value in a box (x, y from the bottom left), of the
// red, green and blue channels unless told otherwise.
int brightest(const std::vector<std::uint8_t>& frame, int x0, int y0, int x1, int y1,
              std::initializer_list<int> channels = {0, 1, 2})
{
    int best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c : channels)
                best = std::max<int>(best, frame[(static_cast<std::size_t>(y) * kTestWidth + x) * 4 + c]);
    return best;
}

int brightestAnywhere(const std::vector<std::uint8_t>& frame)
{
    return brightest(frame, 0, 0, kTestWidth, kTestHeight);
}

// Probe points clear of every word: the words stand around the middle of the
// screen, so the outer columns show only pictures and bars.
const int probeXs[] = {8, 40, 990, 1016};
const int probeYs[] = {430, 500, 600, 700, 760};

}  // namespace

using IntroFrames = ShowTest;

// Where each picture and phrase first shows (x, y from the bottom left):
// the pictures above the highest line of phrases (the band picture under
// its title words), each line of phrases between the line above's
// descenders and the line below's ascenders.
struct Box {
    int x0, y0, x1, y1;
};
constexpr Box kAboveThePhrases{0, 560, 1024, 768};
constexpr Box kUpperLine{0, 450, 1024, 540};
constexpr Box kMiddleLine{0, 300, 1024, 540};
constexpr Box kLowerLine{0, 300, 1024, 400};
constexpr Box kBottomLine{0, 140, 1024, 280};

TEST_F(IntroFrames, EachPictureAndPhraseShowsFromItsMoment)
{
    // When each picture and phrase begins to fade in, in show time order.
    const struct {
        int at;
        const char* what;
        Box where;
    } schedule[] = {
        {100, "Late this summer", kMiddleLine},
        {350, "PIC1", kAboveThePhrases},
        {850, "The Ghetto bin", kUpperLine},
        {900, "will burn again", kLowerLine},
        {1150, "PIC2", kAboveThePhrases},
        {1700, "The Grill will", kUpperLine},
        {1750, "be back!", kLowerLine},
        {1950, "PIC3", kAboveThePhrases},
        {2500, "A new party,", kUpperLine},
        {2550, "same cold barn", kLowerLine},
        {2750, "PIC4", kAboveThePhrases},
        {3300, "PIC5", kAboveThePhrases},
        {3700, "22-24 September", kBottomLine},
        {3900, "2006", kBottomLine},
        {4100, "Horvalla", kBottomLine},
        {4300, "Zad Izo", kBottomLine},
        {4500, "Sweden", kBottomLine},
    };
    // The list the show gives the scripts that watch it is this one, and
    // each moment in it is when its picture or phrase is drawn.
    const std::vector<IntroMoment> moments = introMoments();
    ASSERT_EQ(moments.size(), std::size(schedule));
    for (std::size_t i = 0; i < moments.size(); ++i) {
        const auto& expected = schedule[i];
        SCOPED_TRACE(expected.what);
        EXPECT_EQ(moments[i].what, expected.what);
        EXPECT_EQ(moments[i].at, expected.at);

        // Just before its moment the place is dark but for the faint end of
        // the word before on the same line; 0.3 s on it has risen clearly
        // above that. Red and blue only: the bars are pure green.
        const Box& box = expected.where;
        frameAt(expected.at - 1);
        const int before = brightest(readFrame(), box.x0, box.y0, box.x1, box.y1, {0, 2});
        frameAt(expected.at + 30);
        const int after = brightest(readFrame(), box.x0, box.y0, box.x1, box.y1, {0, 2});
        EXPECT_LE(before, 20);
        EXPECT_GE(after, before + 12);
    }
}

TEST_F(IntroFrames, StaysClearedBeforeTheFirstPhraseAndBetweenPictures)
{
    for (int now : {0, 50, 99, 3251, 3275, 3299}) {
        frameAt(now);
        EXPECT_EQ(brightestAnywhere(readFrame()), 0) << "show time " << now;
    }
    // PIC1 is gone; "The Ghetto bin" has just begun at opacity 1/200.
    frameAt(851);
    EXPECT_LE(brightestAnywhere(readFrame()), 2);
}

TEST_F(IntroFrames, FirstPictureFadesWithItsOwnTexels)
{
    ASSERT_EQ(pic1Texture->width, 1024);
    const auto picture = texels(pic1Texture->textureId, 1024, 768);
    ASSERT_FALSE(picture.empty());
    const struct {
        int now;
        float alpha;
    } cases[] = {{350, 0.0f}, {425, 0.5f}, {500, 1.0f}, {600, 1.0f}, {700, 1.0f}, {775, 0.5f}, {850, 0.0f}};
    for (const auto& c : cases) {
        frameAt(c.now);
        for (int x : probeXs) {
            for (int y : probeYs) {
                const Rgba pixel = pixelAt(x, y);
                const std::uint8_t texel = picture[(static_cast<std::size_t>(767 - y) * 1024 + x) * 4];
                EXPECT_NEAR(pixel[0], texel * c.alpha, 2.5) << "show time " << c.now << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(IntroFrames, PhrasesShowAtTheirTimes)
{
    // "Late this summer" at full strength over PIC1 at opacity 0.
    frameAt(350);
    auto frame = readFrame();
    EXPECT_GT(brightest(frame, 100, 300, 924, 480), 200);
    EXPECT_EQ(brightest(frame, 0, 0, 1024, 250), 0);

    // "The Ghetto bin" starts at opacity 0 as PIC1 ends at opacity 0.
    frameAt(850);
    EXPECT_EQ(brightestAnywhere(readFrame()), 0);

    // "22-24 September" ends at 0 as "2006" starts at 0.05 on the lower line.
    frameAt(3905);
    frame = readFrame();
    const int lowerLine = brightest(frame, 100, 60, 924, 300);
    EXPECT_GE(lowerLine, 9);
    EXPECT_LE(lowerLine, 16);
}

TEST_F(IntroFrames, BandPictureCoversOnlyTheTopBand)
{
    ASSERT_EQ(pic5Texture->height, 355);
    const auto picture = texels(pic5Texture->textureId, 1024, 355);
    ASSERT_FALSE(picture.empty());
    frameAt(3690);  // PIC5 full, the title words inverting, no lower words yet
    for (int x : {8, 30, 1000}) {
        for (int y : {414, 500, 700, 767}) {
            const std::uint8_t texel = picture[(static_cast<std::size_t>(767 - y) * 1024 + x) * 4];
            EXPECT_NEAR(pixelAt(x, y)[1], texel, 2.5) << x << "," << y;
        }
        EXPECT_EQ(pixelAt(x, 411)[1], 0) << x;
        EXPECT_EQ(pixelAt(x, 100)[1], 0) << x;
    }
}

TEST_F(IntroFrames, TitleWordsInvertThePicture)
{
    const auto picture = texels(pic5Texture->textureId, 1024, 355);
    ASSERT_FALSE(picture.empty());
    frameAt(4000);
    const auto frame = readFrame();
    // Somewhere in the band the letters have turned a pixel into its negative.
    int inverted = 0;
    for (int y = 414; y < 768; y += 3) {
        for (int x = 100; x < 924; x += 3) {
            const int texel = picture[(static_cast<std::size_t>(767 - y) * 1024 + x) * 4];
            const int shown = frame[(static_cast<std::size_t>(y) * kTestWidth + x) * 4];
            if (std::abs(texel - 128) > 40 && std::abs(shown - (255 - texel)) <= 3)
                ++inverted;
        }
    }
    EXPECT_GT(inverted, 500);
}

TEST_F(IntroFrames, BarsStartTheFrameAfterTheTitleWords)
{
    for (float& level : spectrumLevels)
        level = 1.0f;
    frameAt(3300);
    EXPECT_EQ(brightestAnywhere(readFrame()), 0);
    EXPECT_EQ(spectrumLevels[0], 1.0f);

    // Silence from here: each level falls to 0.8, so bar i stands
    // 0.8 * gain(i) sixteenths of the screen high.
    frameAt(3301);
    EXPECT_FLOAT_EQ(spectrumLevels[0], 0.8f);
    EXPECT_GT(pixelAt(32, 1)[1], 240);
    EXPECT_EQ(pixelAt(32, 1)[0], 0);
    const int bar0Top = static_cast<int>(0.8f * 5 * 48);
    EXPECT_GT(pixelAt(32, bar0Top - 20)[1], 0);
    EXPECT_EQ(pixelAt(32, bar0Top + 4)[1], 0);
    const int bar15Top = static_cast<int>(0.8f * 12 * 48);
    EXPECT_GT(pixelAt(1000, bar15Top - 20)[1], 0);
    EXPECT_EQ(pixelAt(1000, bar15Top + 4)[1], 0);
}

TEST_F(IntroFrames, TheLastIntroFramesShowOnlyTheBars)
{
    for (float& level : spectrumLevels)
        level = 1.0f;
    frameAt(4950);  // title words at colour -1: zero over zero
    EXPECT_EQ(brightest(readFrame(), 0, 500, 1024, 768), 0);
    frameAt(4999);
    const auto frame = readFrame();
    EXPECT_EQ(brightest(frame, 0, 500, 1024, 768), 0);
    EXPECT_GT(brightest(frame, 0, 0, 1024, 10), 200);
    EXPECT_FALSE(spaceArmed);
}

TEST_F(IntroFrames, ReaderTakesOverAtFiveThousand)
{
    frameAt(4999);
    EXPECT_FALSE(spaceArmed);
    frameAt(5000);
    EXPECT_TRUE(spaceArmed);
}

TEST_F(IntroFrames, SpaceDuringTheIntroChangesNothing)
{
    holdSpace(true);
    for (int now = 0; now < 5000; now += 97)
        frameAt(now);
    frameAt(4999);
    EXPECT_FALSE(leaveRequested);
    EXPECT_FALSE(spaceArmed);
    holdSpace(false);
}
