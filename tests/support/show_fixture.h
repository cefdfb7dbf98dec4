#pragma once

#include "tests/support/gl_test.h"

#include <cstdint>
#include <vector>

// Runs the engine's OpenGL set-up with the show's onInit, as the program
// does, with the sound on the given SDL audio driver ("dummy" plays nowhere,
// an unknown name leaves the show silent). The show's console lines are
// swallowed.
void loadShow(const char* audioDriver);

// The whole show, loaded once per test process as the program loads it (real
// pictures, fonts and module), on the test display. The sound output is
// switched off so the spectrum bars stay still unless a test moves them.
class ShowTest : public GlTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Runs onUpdate and onDraw at a show time, as one pass of the main loop.
    static void frameAt(int showTime);
    // Holds or releases SPACE in the engine's key table.
    static void holdSpace(bool held);
    // A picture's texels as loaded, RGBA rows from the picture's top; empty
    // when the texture does not hold a picture that large.
    static std::vector<std::uint8_t> texels(unsigned textureId, int width, int height);
};
