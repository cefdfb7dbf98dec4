// Every input kept for the fuzzers, run through the very same targets in the
// regular build: the seeds, and each input that once broke something. The
// targets are compiled into this test as they are into the fuzzers.

#define INVITATION_FUZZ_REPLAY
#include "tests/fuzz/log_target.cpp"
#include "tests/fuzz/module_target.cpp"
#include "tests/fuzz/picture_target.cpp"
#include "tests/fuzz/tga_target.cpp"

#include "tests/support/gl_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Input {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Input> corpus(const char* target)
{
    const std::string folder = std::string(INVITATION_SOURCE_DIR) + "/tests/fuzz/corpus/" + target;
    std::vector<Input> inputs;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return inputs;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::ifstream file(folder + "/" + name, std::ios::binary);
        inputs.push_back({name, {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}});
    }
    closedir(dir);
    // A fixed order, so that a failure names the same input on every run.
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
    return inputs;
}

// libFuzzer hands over a buffer of exactly the input's size; so does this,
// so that a read past the end is caught here too.
// A target that finds a fault aborts; the last name printed is the input.
template <typename Target>
void replay(Target target, const Input& input)
{
    std::fprintf(stderr, "replaying %s\n", input.name.c_str());
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[input.bytes.size()]);
    std::copy(input.bytes.begin(), input.bytes.end(), exact.get());
    EXPECT_EQ(target(exact.get(), input.bytes.size()), 0);
}

}  // namespace

using PictureCorpus = GlTest;

// With an OpenGL context the target also reads each texture back and checks
// its padding.
TEST_F(PictureCorpus, EveryInputDecodesOrIsRefusedCleanly)
{
    const std::vector<Input> inputs = corpus("picture");
    ASSERT_FALSE(inputs.empty());
    int loaded = 0;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        replay(fuzzPicture, input);
        overrideResource("PIC1", input.bytes.data(), input.bytes.size());
        Texture texture;
        loaded += texture.loadFromResource("PIC1") ? 1 : 0;
        clearResourceOverrides();
    }
    // A corpus of nothing but refusals would leave the copy into the texture
    // untested.
    EXPECT_GT(loaded, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The browser's TGA decoder, natively: its texture is not built here.
TEST(TgaCorpus, EveryInputDecodesOrIsRefusedCleanly)
{
    const std::vector<Input> inputs = corpus("tga");
    ASSERT_FALSE(inputs.empty());
    int decoded = 0;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        replay(fuzzTga, input);
        DecodedPicture picture;
        decoded += decodeTga(input.bytes.data(), input.bytes.size(), kLargestTgaSide, picture) ==
                           TgaResult::decoded
                       ? 1
                       : 0;
    }
    EXPECT_GT(decoded, 0);
}

TEST(ModuleCorpus, EveryInputPlaysOrIsRefusedCleanly)
{
    const std::vector<Input> inputs = corpus("module");
    ASSERT_FALSE(inputs.empty());
    int played = 0;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        replay(fuzzModule, input);
        played += musicPlayer.song != nullptr ? 1 : 0;
    }
    EXPECT_GT(played, 0);
}

TEST(LogCorpus, EveryFormatGivesTheLineItPromises)
{
    const std::vector<Input> inputs = corpus("log");
    ASSERT_FALSE(inputs.empty());
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        replay(fuzzLog, input);
    }
}
