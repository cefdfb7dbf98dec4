#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

// Opens, once per test process, a 1024 by 768 OpenGL window on the test
// display (Mesa's software renderer under Xvfb), and keeps it until the last
// test has run. Then the process ends as the program does: the show's
// onShutdown when one is installed in theApplication, the sound closed and
// SDL shut down, before static destruction.
// Returns false (with the reason on stderr) when no display is there.
bool openTestWindow();

constexpr int kTestWidth = 1024;
constexpr int kTestHeight = 768;

using Rgba = std::array<std::uint8_t, 4>;

// Tests that draw derive from this; each test starts with both matrices at
// the identity, modelview selected, blending, texturing and depth test off,
// colour white and the frame cleared to zero.
class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // The back buffer as RGBA rows, the bottom row first.
    static std::vector<std::uint8_t> readFrame();
    // One pixel, x from the left, y from the bottom.
    static Rgba pixelAt(int x, int y);
    // Average of a w by h box whose lower left corner is (x, y).
    static std::array<double, 3> averageRgb(int x, int y, int w, int h);
};

// Writes the back buffer to a PNG-free, dependency-free PPM file (for
// looking at while developing a test).
void saveFramePpm(const char* path);
