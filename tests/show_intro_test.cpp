// Whole intro frames at chosen show times, read back from the test display.

#include "show/show.h"
#include "show/spectrum_bars.h"
#include "tests/support/show_fixture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// The brightest channel value in a box (x, y from the bottom left).
int brightest(const std::vector<std::uint8_t>& frame, int x0, int y0, int x1, int y1)
{
    int best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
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
