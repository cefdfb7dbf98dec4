#include "tests/support/gl_test.h"

#include "engine/application.h"
#include "sound/sound_system.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>

namespace {

bool opened = false;
bool tried = false;

// A process that opened the window ends as the program does: the show's
// onShutdown while its context still exists, then the sound and the window,
// all before exit() destroys static objects. Left to exit(), the window, the
// context and the driver's threads would meet the show's static objects in
// whatever order the libraries' and the program's destructors happen to
// run.
class TestWindowTeardown : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!opened)
            return;
        if (theApplication->onShutdown != nullptr)
            theApplication->onShutdown();
        soundClose();
        SDL_Quit();
        opened = false;
    }
};

// Registered before main() runs the tests, so that its TearDown runs after
// the last of them.
[[maybe_unused]] ::testing::Environment* const testWindowTeardown =
    ::testing::AddGlobalTestEnvironment(new TestWindowTeardown);

}  // namespace

bool openTestWindow()
{
    if (tried)
        return opened;
    tried = true;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "no test display: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (SDL_SetVideoMode(kTestWidth, kTestHeight, 24, SDL_OPENGL) == nullptr) {
        std::fprintf(stderr, "no OpenGL window: %s\n", SDL_GetError());
        return false;
    }
    opened = true;
    return true;
}

void GlTest::SetUpTestSuite()
{
    ASSERT_TRUE(openTestWindow());
}

void GlTest::SetUp()
{
    ASSERT_TRUE(openTestWindow());
    glViewport(0, 0, kTestWidth, kTestHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<std::uint8_t> GlTest::readFrame()
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kTestWidth) * kTestHeight * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba GlTest::pixelAt(int x, int y)
{
    Rgba pixel{};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

std::array<double, 3> GlTest::averageRgb(int x, int y, int w, int h)
{
    std::vector<std::uint8_t> box(static_cast<std::size_t>(w) * h * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, box.data());
    std::array<double, 3> sum{};
    for (std::size_t i = 0; i < box.size(); i += 4) {
        sum[0] += box[i];
        sum[1] += box[i + 1];
        sum[2] += box[i + 2];
    }
    const double count = static_cast<double>(w) * h;
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

void saveFramePpm(const char* path)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kTestWidth) * kTestHeight * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", kTestWidth, kTestHeight);
    for (int row = kTestHeight - 1; row >= 0; --row)
        std::fwrite(&pixels[static_cast<std::size_t>(row) * kTestWidth * 3], 1, kTestWidth * 3, file);
    std::fclose(file);
}
