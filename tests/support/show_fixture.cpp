/*
 * Loads the show once for the test process and gives its tests a way to run single frames and read
 * textures back. The show lives in globals, so what one test changes there stays until SetUp or
 * another test resets it.
 */
#include "tests/support/show_fixture.h"

#include "engine/application.h"
#include "show/show.h"
#include "show/spectrum_bars.h"

#include <GL/gl.h>

#include <cstdlib>

void loadShow(const char* audioDriver)
{
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    testing::internal::CaptureStdout();
    // Installed only for the duration of initGL, then cleared again.
    theApplication->onInit = onInit;
    theApplication->initGL();
    theApplication->onInit = nullptr;
    // Shut down at the end of the process as the program does it.
    theApplication->onShutdown = onShutdown;
    testing::internal::GetCapturedStdout();
}

void ShowTest::SetUpTestSuite()
{
    ASSERT_TRUE(openTestWindow());
    // Each suite built on this fixture comes through here, but the static flag lets only the first
    // load the show.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    // No such driver: the music cannot start and the show runs silent.
    loadShow("no-such-driver");
}

void ShowTest::SetUp()
{
    ASSERT_TRUE(openTestWindow());
    // Key, reader and bar levels outlive a test, so they are put back before each one.
    holdSpace(false);
    resetReader();
    resetSpectrumLevels();
}

void ShowTest::frameAt(int showTime)
{
    // Set first, so that update and draw see the same time.
    theApplication->showTime = showTime;
    onUpdate();
    onDraw();
}

void ShowTest::holdSpace(bool held)
{
    // 32 is the character code of the space.
    theApplication->keyTable[32] = held ? 1 : 0;
}

std::vector<std::uint8_t> ShowTest::texels(unsigned textureId, int width, int height)
{
    GLint textureWidth = 0, textureHeight = 0;
    glBindTexture(GL_TEXTURE_2D, textureId);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
    if (textureWidth < width || textureHeight < height)
        return {};
    std::vector<std::uint8_t> all(static_cast<std::size_t>(textureWidth) * textureHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        // The texture may be wider than the picture, so rows are copied one by one. With a 1024
        // texel texture and an 800 texel picture, row 1 is read from byte 4096 and written to byte
        // 3200.
        std::copy_n(&all[static_cast<std::size_t>(row) * textureWidth * 4], static_cast<std::size_t>(width) * 4,
                    &picture[static_cast<std::size_t>(row) * width * 4]);
    }
    return picture;
}
