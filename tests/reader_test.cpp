// The page reader: line motion, the leaving scroll and paging with SPACE.

#include "show/reader.h"
#include "show/show.h"
#include "tests/support/show_fixture.h"

#include <cmath>

TEST(LineOffset, WaitSlideInAndSway)
{
    const struct {
        int t, k;
        float x;
    } cases[] = {
        {0, 0, -250.0f},
        {0, 27, -250.0f},
        {1, 0, 5.0f * std::sin(0.01f) + 0.9090909f * (-249.0f - 6.825f)},  // about -232.5
        {1, 1, -250.0f},
        {15, 1, -250.0f},
        {16, 1, 5.0f * std::sin(0.01f * 26.5f) + 0.9090909f * (-234.0f - 21.825f)},
        {256, 0, 5.0f * std::sin(2.56f) + 0.9090909f * -0.825f},
        {257, 0, 5.0f * std::sin(2.57f)},  // at rest: only the sway
        {300, 0, 5.0f * std::sin(3.0f)},   // about 0.71
        {661, 27, 5.0f * std::sin(0.01f * (283.5f + 661.0f)) + 0.9090909f * -0.825f},
        {662, 27, 5.0f * std::sin(0.01f * (283.5f + 662.0f))},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lineOffset(c.t, c.k), c.x, 1e-3f) << "t " << c.t << " line " << c.k;
    // Plain numbers beside the table, so that an error repeated in both its formulas and the
    // function would still show.
    EXPECT_NEAR(lineOffset(1, 0), -232.5f, 0.1f);
    EXPECT_NEAR(lineOffset(300, 0), 0.71f, 0.01f);
}

// A leaving page is done once its drop exceeds 225. That limit lies between the values for 255 and
// 256, and the loop rules out an earlier crossing.
TEST(LeavingScroll, EndsAtTwoHundredFiftySixAndNeverEarlier)
{
    EXPECT_NEAR(leavingDrop(255), 223.96f, 0.01f);
    EXPECT_NEAR(leavingDrop(256), 226.19f, 0.01f);
    for (int e = 0; e < 256; ++e)
        EXPECT_LE(leavingDrop(e), 225.0f) << e;
    EXPECT_GT(leavingDrop(1), 0.0f);  // it sinks at first
}

namespace {

// Frames that sit between the bars (flat in silence) and the page text.
int textPixelsOverBackdrop(const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>& backdrop)
{
    int differing = 0;
    for (int y = 200; y < kTestHeight; y += 2) {
        for (int x = 0; x < kTestWidth; x += 2) {
            const std::size_t shown = (static_cast<std::size_t>(y) * kTestWidth + x) * 4;
            // The frame is stored from the bottom row up and the texture from the top row down,
            // hence 767 - y.
            const std::size_t texel = (static_cast<std::size_t>(767 - y) * 1024 + x) * 4;
            // Only the first channel is compared, and a difference of up to 3 passes as rounding
            // in the blend.
            if (std::abs(frame[shown] - backdrop[texel]) > 3)
                ++differing;
        }
    }
    return differing;
}

}  // namespace

using ReaderFrames = ShowTest;

TEST_F(ReaderFrames, BackdropFadesInAndPageOneRestsOverIt)
{
    frameAt(5000);
    const auto frame = readFrame();
    int brightest = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i % 4 != 3)
            brightest = std::max<int>(brightest, frame[i]);
    }
    EXPECT_EQ(brightest, 0) << "backdrop at opacity 0 and every line waiting off screen";

    const auto backdrop = texels(backdropTexture->textureId, 1024, 768);
    ASSERT_FALSE(backdrop.empty());
    // At t = 1000 the 25 lines of page 1 have all settled, the last at 15 * 24 + 257 = 617, and
    // the backdrop is at full opacity.
    frameAt(6000);
    EXPECT_GT(textPixelsOverBackdrop(readFrame(), backdrop), 2000);
    EXPECT_EQ(pageIndex, 0);
}

// Listening starts on one reader frame and a held key is acted on in the next, so SPACE from the
// intro cannot take effect at 5000 itself. leaveStart counts from pageStart: 5001 - 5000 = 1.
TEST_F(ReaderFrames, SpaceHeldFromTheIntroLeavesOnTheSecondReaderFrame)
{
    holdSpace(true);
    frameAt(4999);
    frameAt(5000);
    EXPECT_FALSE(leaveRequested);
    EXPECT_TRUE(spaceArmed);
    frameAt(5001);
    EXPECT_TRUE(leaveRequested);
    EXPECT_FALSE(spaceArmed);
    EXPECT_EQ(leaveStart, 1);
}

TEST_F(ReaderFrames, LeavingEndsOnTheFirstFrameAtTwoHundredFiftySix)
{
    const auto backdrop = texels(backdropTexture->textureId, 1024, 768);
    ASSERT_FALSE(backdrop.empty());
    frameAt(6000);
    holdSpace(true);
    frameAt(6001);  // the request and the first leaving frame
    holdSpace(false);
    ASSERT_TRUE(leaveRequested);
    EXPECT_EQ(leaveStart, 1001);

    // SPACE again during the leaving changes nothing.
    holdSpace(true);
    // Had this press restarted the leaving, leaveStart would become 1100 and the page would stay
    // until 6356.
    frameAt(6100);
    holdSpace(false);
    frameAt(6256);
    EXPECT_TRUE(leaveRequested);
    EXPECT_EQ(pageIndex, 0);

    // 6257 - 5000 - 1001 = 256, the first elapsed time whose drop passes the limit; the frame at
    // 6256 was still at 255.
    frameAt(6257);
    EXPECT_FALSE(leaveRequested);
    EXPECT_EQ(pageIndex, 1);
    EXPECT_EQ(pageStart, 6257);
    EXPECT_EQ(leaveStart, 0);
    EXPECT_EQ(textPixelsOverBackdrop(readFrame(), backdrop), 0) << "only backdrop and bars on the last frame";
}

// A leaveStart of 0 also means "not taken yet". A start taken at page time 0 is thus taken again
// on the next frame, which moves the end from 7256 to 7001 + 256 = 7257.
TEST_F(ReaderFrames, LeaveStartIsTakenAgainWhenTheFirstLeavingFrameIsAtZero)
{
    pageStart = 7000;
    leaveRequested = true;
    frameAt(7000);
    EXPECT_EQ(leaveStart, 0);
    frameAt(7001);
    EXPECT_EQ(leaveStart, 1);
    frameAt(7256);
    EXPECT_TRUE(leaveRequested);
    frameAt(7257);
    EXPECT_FALSE(leaveRequested);
}

// With the key held and 8 units between frames, a page takes one entering frame, one requesting
// frame and 256 / 8 = 32 more until it turns.
TEST_F(ReaderFrames, HeldSpacePagesThroughAndWrapsAround)
{
    holdSpace(true);
    int now = 5300;
    frameAt(now);  // page 1 entering: the reader listens from now on
    const int expectedPages[] = {1, 2, 3, 0, 1};
    for (int expected : expectedPages) {
        int leavingFrames = 0;
        const int before = pageIndex;
        while (pageIndex == before) {
            frameAt(now += 8);
            ++leavingFrames;
            // Stops the loop if the page never turns; 33 frames are the most it should need.
            ASSERT_LT(leavingFrames, 100);
            ASSERT_GE(pageIndex, 0);
            ASSERT_LE(pageIndex, 3);
        }
        EXPECT_EQ(pageIndex, expected);
        // One entering frame, then the next page leaves at once.
        frameAt(now += 8);
        EXPECT_TRUE(spaceArmed);
        EXPECT_FALSE(leaveRequested);
        frameAt(now += 8);
        EXPECT_TRUE(leaveRequested);
    }
    holdSpace(false);
}
