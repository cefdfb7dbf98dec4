// The effects' arithmetic, as functions of show time.

#include "show/picture_fade.h"
#include "show/spectrum_bars.h"
#include "show/word_effects.h"

#include <gtest/gtest.h>

// With e = now - start, opacity rises as e / fade, holds at 1, then falls over another fade. The
// window closes at hold + 2 * fade with both ends included: 350 + 200 + 300 = 850 is still drawn,
// at opacity 0, and 851 is not.
TEST(FadeEnvelope, RisesHoldsAndFallsInsideAnInclusiveWindow)
{
    const struct {
        int start, hold, fade, now;
        bool drawn;
        float alpha;
    } cases[] = {
        {350, 200, 150, 349, false, 0.0f},
        {350, 200, 150, 350, true, 0.0f},
        {350, 200, 150, 425, true, 0.5f},
        {350, 200, 150, 500, true, 1.0f},  // e == fade: the hold has begun
        {350, 200, 150, 699, true, 1.0f},
        {350, 200, 150, 700, true, 1.0f},  // e == hold + fade: the fall starts at 1
        {350, 200, 150, 775, true, 0.5f},
        {350, 200, 150, 850, true, 0.0f},
        {350, 200, 150, 851, false, 0.0f},
        // A negative hold never fades out and never stops.
        {5000, -1, 300, 5000, true, 0.0f},
        {5000, -1, 300, 5150, true, 0.5f},
        {5000, -1, 300, 5300, true, 1.0f},
        {5000, -1, 300, 900000, true, 1.0f},
        {5000, -1, 300, 4999, false, 0.0f},
        // Hold 0 is a triangle peaking at e == fade.
        {100, 0, 50, 149, true, 0.98f},
        {100, 0, 50, 150, true, 1.0f},
        {100, 0, 50, 151, true, 0.98f},
        {100, 0, 50, 200, true, 0.0f},
        {100, 0, 50, 201, false, 0.0f},
    };
    for (const auto& c : cases) {
        const bool drawn = fadeWindowContains(c.start, c.hold, c.fade, c.now);
        EXPECT_EQ(drawn, c.drawn) << c.start << "/" << c.hold << "/" << c.fade << " at " << c.now;
        // Opacity is checked only inside the window; the zeros in the undrawn rows are fillers.
        if (drawn) {
            EXPECT_NEAR(fadeOpacity(c.start, c.hold, c.fade, c.now), c.alpha, 1e-5f) << c.now;
        }
    }
}

// Three curves run on one clock, e = now - 100. Alpha follows the picture envelope, spacing closes
// from 5 to 0 during the rise alone, and scale shrinks steadily from 1 to 0.5 across the whole
// life of hold + 2 * fade. At now = 200 in the first set, e is 100 of 450, giving alpha 0.5,
// spacing 2.5 and scale about 0.89.
TEST(ZoomWord, FadesClosesUpAndShrinks)
{
    const struct {
        int hold;
        float fade;
        int now;
        bool drawn;
        float alpha, spacing, scale;
    } cases[] = {
        {50, 200.0f, 99, false, 0, 0, 0},
        {50, 200.0f, 100, true, 0.0f, 5.0f, 1.0f},
        {50, 200.0f, 200, true, 0.5f, 2.5f, 1.0f - 0.5f * 100.0f / 450.0f},
        {50, 200.0f, 300, true, 1.0f, 0.0f, 1.0f - 0.5f * 200.0f / 450.0f},
        {50, 200.0f, 350, true, 1.0f, 0.0f, 1.0f - 0.5f * 250.0f / 450.0f},
        {50, 200.0f, 450, true, 0.5f, 0.0f, 1.0f - 0.5f * 350.0f / 450.0f},
        {50, 200.0f, 550, true, 0.0f, 0.0f, 0.5f},
        {50, 200.0f, 551, false, 0, 0, 0},
        // The lower-line words: opaque only from e = 100 to 105.
        {5, 100.0f, 199, true, 0.99f, 0.05f, 1.0f - 0.5f * 99.0f / 205.0f},
        {5, 100.0f, 205, true, 1.0f, 0.0f, 1.0f - 0.5f * 105.0f / 205.0f},
        {5, 100.0f, 206, true, 0.99f, 0.0f, 1.0f - 0.5f * 106.0f / 205.0f},
        {5, 100.0f, 305, true, 0.0f, 0.0f, 0.5f},
        {5, 100.0f, 306, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ZoomWordLook look = zoomWordLook(100, c.hold, c.fade, c.now);
        ASSERT_EQ(look.drawn, c.drawn) << c.now;
        if (!look.drawn)
            continue;
        EXPECT_NEAR(look.alpha, c.alpha, 1e-5f) << c.now;
        EXPECT_NEAR(look.spacing, c.spacing, 1e-5f) << c.now;
        EXPECT_NEAR(look.scale, c.scale, 1e-5f) << c.now;
    }
}

// The colour is not clamped. It climbs as e / 350 up to e = 1299, about 3.71, drops to 1 at e =
// 1300 and then loses 1 every 175, twice the speed of the rise, reaching -1 on the last drawn
// frame at e = 1650. Spacing grows by 0.001 per unit throughout and ignores these phases.
TEST(TitleWord, BrightensPastFullThenFallsBelowZero)
{
    const struct {
        int now;
        bool drawn;
        float colour, spacing;
    } cases[] = {
        {3299, false, 0, 0},     {3300, true, 0.0f, 0.0f},       {3475, true, 0.5f, 0.175f},
        {3650, true, 1.0f, 0.35f}, {4599, true, 1299.0f / 350.0f, 1.299f},
        {4600, true, 1.0f, 1.3f},  {4635, true, 0.8f, 1.335f},   {4775, true, 0.0f, 1.475f},
        {4950, true, -1.0f, 1.65f}, {4951, false, 0, 0},
    };
    for (const auto& c : cases) {
        const TitleWordLook look = titleWordLook(3300, 350.0f, 1300.0f, 0.001f, c.now);
        ASSERT_EQ(look.drawn, c.drawn) << c.now;
        if (!look.drawn)
            continue;
        EXPECT_NEAR(look.colour, c.colour, 1e-5f) << c.now;
        EXPECT_NEAR(look.spacing, c.spacing, 1e-5f) << c.now;
    }
}

// Gains are whole numbers that multiply the level, so rounding up instead of truncating would make
// some bars visibly taller.
TEST(SpectrumBars, GainsTruncateTowardZero)
{
    const int expected[kBarCount] = {5, 5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12};
    for (int i = 0; i < kBarCount; ++i)
        EXPECT_EQ(barGain(i), expected[i]) << "bar " << i;
}

TEST(SpectrumBars, LevelsMoveAFifthOfTheWayPerFrame)
{
    // The levels are globals that carry over from frame to frame and from test to test; without
    // the reset the first expected value would not hold.
    resetSpectrumLevels();
    float spectrum[64] = {};
    float heights[kBarCount];
    for (int i = 0; i < 4; ++i)
        spectrum[i] = 0.25f;
    // Bar 0 sums the first four bins, 4 * 0.25 = 1, and moves a fifth of the remaining distance
    // each frame: 0 to 0.2, then 0.2 + 0.8 / 5 = 0.36, then 0.36 + 0.64 / 5 = 0.488.
    const float expected[] = {0.2f, 0.36f, 0.488f};
    for (float level : expected) {
        updateSpectrumLevels(spectrum, heights);
        EXPECT_NEAR(spectrumLevels[0], level, 1e-6f);
        EXPECT_NEAR(heights[0], level * 5.0f, 1e-5f);
        // Bins 4 to 7 are silent, so a bar that read a neighbour's bins would show here.
        EXPECT_EQ(spectrumLevels[1], 0.0f);
    }
    for (int frame = 0; frame < 200; ++frame)
        updateSpectrumLevels(spectrum, heights);
    EXPECT_NEAR(spectrumLevels[0], 1.0f, 1e-5f);
    EXPECT_NEAR(heights[0], 5.0f, 1e-4f);

    // Silence: every level shrinks to 0.8 of itself and stays non-negative.
    const float silence[64] = {};
    for (int frame = 0; frame < 3; ++frame) {
        const float before = spectrumLevels[0];
        updateSpectrumLevels(silence, heights);
        EXPECT_NEAR(spectrumLevels[0], before * 0.8f, 1e-6f);
    }
    // After this many frames the exact value is far too small for a float, so the check asks only
    // that the level has not gone negative and does not insist on zero.
    for (int frame = 0; frame < 2000; ++frame)
        updateSpectrumLevels(silence, heights);
    EXPECT_GE(spectrumLevels[0], 0.0f);
}

TEST(SpectrumBars, HeightIsClampedButTheLevelIsNot)
{
    resetSpectrumLevels();
    // Set directly to the sum of the bins below, 4 * 0.75 = 3, so the update has no distance to
    // cover and a change in the level could only come from clamping.
    spectrumLevels[15] = 3.0f;
    float spectrum[64] = {};
    for (int i = 60; i < 64; ++i)
        spectrum[i] = 0.75f;  // keeps the level at 3.0
    float heights[kBarCount];
    updateSpectrumLevels(spectrum, heights);
    EXPECT_FLOAT_EQ(spectrumLevels[15], 3.0f);
    EXPECT_FLOAT_EQ(heights[15], 16.0f);
}
