// Shutting the show down before it was ever set up: the engine does that
// when the display or the video mode fails.

#include "show/show.h"

#include <gtest/gtest.h>

TEST(ShowShutdown, CompletesWithNothingToRelease)
{
    onShutdown();
    EXPECT_EQ(regularText, nullptr);
    EXPECT_EQ(backdropTexture, nullptr);
    onShutdown();
}
