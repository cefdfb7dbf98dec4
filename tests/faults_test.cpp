// Damaged bytes under the names the show loads: the show starts anyway,
// leaves out what did not load and draws every frame of the intro and the
// page reader without an OpenGL error.

#include "engine/application.h"
#include "media/music_player.h"
#include "platform/resources.h"
#include "sound/sound_system.h"
#include "show/show.h"
#include "show/spectrum_bars.h"
#include "tests/support/gl_test.h"
#include "tests/support/show_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> embedded(const char* name)
{
    const ResourceBytes bytes = findResource(name);
    return std::vector<unsigned char>(bytes.data, bytes.data + bytes.size);
}

std::vector<unsigned char> truncated(const char* name, std::size_t size)
{
    std::vector<unsigned char> bytes = embedded(name);
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

std::vector<unsigned char> noise(std::size_t size)
{
    std::mt19937 random(20060922);
    std::vector<unsigned char> bytes(size);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

// The whole header, palette and first rows of PIC1, then zeros where the
// rest of the pixels and the trailer were: the size is right, the picture
// is not.
std::vector<unsigned char> zeroedTail(const char* name, std::size_t kept)
{
    std::vector<unsigned char> bytes = embedded(name);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(kept, bytes.size())), bytes.end(), 0);
    return bytes;
}

bool frameIsBlack()
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kTestWidth) * kTestHeight * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0)
            return false;
    }
    return true;
}

// What the engine does around the show: the GL set-up that calls onInit
// with the context current, and at the end onShutdown. The sound layer is
// closed afterwards as the program's exit would close it, so that the next
// case starts it afresh.
class DamagedResourceTest : public GlTest {
protected:
    void TearDown() override { stopShow(); }

    static void startShow()
    {
        // A device that takes the sound and plays it nowhere: the music
        // path runs as on a machine with a sound card.
        loadShow("dummy");
    }

    static void stopShow()
    {
        onShutdown();
        soundClose();
        clearResourceOverrides();
        resetReader();
        theApplication->keyTable[32] = 0;
    }

    static void frameAt(int showTime)
    {
        theApplication->showTime = showTime;
        onUpdate();
        onDraw();
    }

    // Every half second from the first frame to well into the page reader
    // (every effect's window is longer than that), SPACE held from the
    // handover on so that pages turn too.
    static void runThroughShow()
    {
        for (int now = 0; now <= kReaderStart + 1500; now += 50) {
            theApplication->keyTable[32] = now >= kReaderStart ? 1 : 0;
            frameAt(now);
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "at show time " << now;
        }
    }
};

}  // namespace

TEST_F(DamagedResourceTest, PictureThatDoesNotDecodeIsLeftOut)
{
    const std::vector<unsigned char> original = embedded("PIC1");
    ASSERT_GT(original.size(), 4096u) << "no pictures embedded in this build";

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"header only", truncated("PIC1", 18)},
        {"palette cut short", truncated("PIC1", 400)},
        {"pixels cut short", truncated("PIC1", original.size() / 2)},
        {"noise", noise(original.size())},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overrideResource("PIC1", c.bytes.data(), c.bytes.size());
        startShow();
        EXPECT_EQ(pic1Texture->width, -1);
        EXPECT_EQ(pic2Texture->width, 1024);

        // PIC1 alone fills the screen at full opacity here; without it the
        // frame stays as cleared.
        frameAt(600);
        EXPECT_TRUE(frameIsBlack());
        runThroughShow();
        stopShow();
    }
}

// A picture whose every byte is there but whose content is wrong is not
// damage the loader can see; it must still come out as a picture of the
// size the header gives, with nothing read from beyond it.
TEST_F(DamagedResourceTest, PictureWithZeroedPixelsStillLoadsWholly)
{
    const std::vector<unsigned char> bytes = zeroedTail("PIC1", 2000);
    ASSERT_GT(bytes.size(), 4096u) << "no pictures embedded in this build";
    overrideResource("PIC1", bytes.data(), bytes.size());
    startShow();
    EXPECT_EQ(pic1Texture->width, 1024);
    EXPECT_EQ(pic1Texture->height, 768);
    runThroughShow();
}

TEST_F(DamagedResourceTest, MusicThatDoesNotLoadLeavesTheShowSilent)
{
    const std::vector<unsigned char> original = embedded("OXMMUSIC");
    ASSERT_GT(original.size(), 4096u);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"header cut", truncated("OXMMUSIC", 40)},
        {"noise", noise(original.size())},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overrideResource("OXMMUSIC", c.bytes.data(), c.bytes.size());
        startShow();
        EXPECT_EQ(musicPlayer.song, nullptr);
        EXPECT_EQ(soundLoadedModuleCount(), 0);
        runThroughShow();
        // Nothing plays, so the bars never rise.
        for (float level : spectrumLevels)
            EXPECT_EQ(level, 0.0f);
        stopShow();
    }
}

// The tracker library takes a module that ends early and plays what is
// there; whether it does or not, the show must go on.
TEST_F(DamagedResourceTest, MusicCutShortDoesNotStopTheShow)
{
    const std::vector<unsigned char> original = embedded("OXMMUSIC");
    ASSERT_GT(original.size(), 4096u);
    for (std::size_t size : {original.size() / 8, original.size() / 2, original.size() - 1}) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> bytes = truncated("OXMMUSIC", size);
        overrideResource("OXMMUSIC", bytes.data(), bytes.size());
        startShow();
        runThroughShow();
        stopShow();
    }
}
