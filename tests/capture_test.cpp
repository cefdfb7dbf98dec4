// The capture tool, run as the real executable: its pictures are read back
// with SDL_image and its sound is compared with the embedded module rendered
// straight through libopenmpt. Runs without any X display.

#include "platform/resources.h"
#include "show/intro.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable itself.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Stereo frames in a hundredth of a second at 44100 Hz. It is a whole number, so each show time
// falls exactly on a frame; counts of single samples need a further factor of 2.
constexpr int kSamplesPerHundredth = 441;

// What one run left behind. The status stays -1 when the program could not be started at all.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string and no test failure, so a caller that needs
// the file has to check for it some other way.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool with the display taken away (it must not need one) unless
// keepDisplay; extraEnvironment entries replace ones of the same name.
ToolRun runCapture(const std::vector<std::string>& arguments, const fs::path& workFolder, bool keepDisplay = false,
               const std::vector<std::string>& extraEnvironment = {})
{
    const std::string program = INVITATION_BUILD_DIR "/invitation-capture";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = name == "DISPLAY" && !keepDisplay;
        // The comparison takes in the '=' after the name, so an extra PATHX=1 does not push out
        // the inherited PATH. Replaced entries are dropped rather than overridden by a later one,
        // because it is not defined which of two entries with one name a program sees.
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || extra.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

    // The array borrows its strings from program and arguments, which outlive the spawn. The casts
    // only satisfy the C signature; posix_spawn does not write to the strings.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // These pointers may be taken only once environment is complete: adding an entry could move
    // the strings and leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    static int runs = 0;
    // The counter is raised here and reused below, so both files of a run share a number and no
    // run overwrites the output of an earlier one.
    const fs::path outPath = workFolder / ("stdout." + std::to_string(++runs));
    const fs::path errPath = workFolder / ("stderr." + std::to_string(runs));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes take the output, so a tool that prints a lot cannot block on a full
    // pipe while this process sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ToolRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A tool killed by a signal shows as 128 plus its number, as in a shell: a segmentation
        // fault (11) gives 139, which cannot be taken for the 0, 1 or 2 that the tests expect.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read only after the tool has ended, so the output is complete.
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

// A picture as tightly packed RGB bytes, three to a pixel with no padding between rows. A picture
// that could not be read has width and height 0.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows from the top

    // There is no range check, so x and y must lie inside the picture. In one 1024 wide, pixel (2,
    // 1) starts at byte (1024 + 2) * 3 = 3078.
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    // Mean of each channel over a w by h box whose top left corner is (x, y).
    std::array<double, 3> mean(int x, int y, int w, int h) const
    {
        // The box must lie wholly inside the picture, and w and h must be above 0.
        std::array<double, 3> sum{};
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                for (int c = 0; c < 3; ++c)
                    sum[c] += at(column, row)[c];
        for (double& value : sum)
            value /= static_cast<double>(w) * h;
        return sum;
    }
};

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Brings a surface of whatever pixel layout the loader chose into the one layout the tests
// compare, dropping any alpha.
Image fromSurface(SDL_Surface* surface)
{
    Image image;
    image.width = surface->w;
    image.height = surface->h;
    image.rgb.resize(static_cast<std::size_t>(surface->w) * surface->h * 3);
    const int bytes = surface->format->BytesPerPixel;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Rows are stepped by pitch, not by width times pixel size, because SDL may pad them.
        const auto* row =
            static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + x * bytes, static_cast<std::size_t>(bytes));
            // Three bytes copied into a four byte integer fill its low end on a little-endian
            // machine but its high end on a big-endian one, where they must be moved down before
            // SDL reads them.
            if (bytes == 3 && SDL_BYTEORDER == SDL_BIG_ENDIAN)
                pixel >>= 8;
            std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(y) * surface->w + x) * 3];
            SDL_GetRGB(pixel, surface->format, &out[0], &out[1], &out[2]);
        }
    }
    SDL_UnlockSurface(surface);
    return image;
}

Image readPng(const fs::path& path)
{
    std::unique_ptr<SDL_Surface, SurfaceFree> surface(IMG_Load(path.c_str()));
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
    // here and an empty picture handed back. Tests that go on to index pixels check the size
    // first.
    if (surface == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << IMG_GetError();
        return {};
    }
    return fromSurface(surface.get());
}

Image embeddedPicture(const char* name)
{
    const ResourceBytes bytes = findResource(name);
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size));
    // The type is named because TGA files carry no signature at their start for SDL_image to
    // recognise. The 1 makes the call close the stream, whether or not the picture decodes.
    std::unique_ptr<SDL_Surface, SurfaceFree> surface(IMG_LoadTyped_RW(stream, 1, const_cast<char*>("TGA")));
    if (surface == nullptr) {
        ADD_FAILURE() << "cannot decode the embedded " << name;
        return {};
    }
    return fromSurface(surface.get());
}

struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

// Reads a little-endian number of up to four bytes on a machine of either byte order; the caller
// makes sure the bytes exist. The bytes 44 AC 00 00 (hex) are folded from the last to the first
// into 0xAC44, which is 44100.
std::uint32_t little(const std::string& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    // The cast to unsigned char matters where char is signed: 0xAC would otherwise widen to
    // 0xFFFFFFAC and spoil the bytes above it.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Accepts only the plain 44 byte header, with the data chunk straight after a 16 byte format
// chunk. The fields are then read at fixed offsets; a file with further chunks in between is
// reported and comes back without samples.
Wav readWav(const fs::path& path)
{
    const std::string bytes = readFile(path);
    Wav wav;
    // The size is tested first, since the later comparisons and reads count on the whole header
    // being there.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0) {
        ADD_FAILURE() << path << " is not a plain PCM WAV file";
        return wav;
    }
    // The RIFF length leaves out the first 8 bytes, the tag and the length itself.
    EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8) << "RIFF length";
    EXPECT_EQ(little(bytes, 20, 2), 1u) << "PCM";
    wav.channels = static_cast<int>(little(bytes, 22, 2));
    wav.rate = static_cast<int>(little(bytes, 24, 4));
    wav.bits = static_cast<int>(little(bytes, 34, 2));
    const std::uint32_t dataBytes = little(bytes, 40, 4);
    EXPECT_EQ(dataBytes, bytes.size() - 44) << "data length";
    // A wrong length has already been reported above; the smaller of the two counts keeps the loop
    // inside the file even so. Samples are taken as 16 bits wide whatever the header says, and the
    // caller checks bits.
    const std::size_t count = std::min<std::size_t>(dataBytes, bytes.size() - 44) / 2;
    wav.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        wav.samples[i] = static_cast<std::int16_t>(little(bytes, 44 + 2 * i, 2));
    return wav;
}

// The embedded module rendered straight through libopenmpt, with the
// settings a reproducible render needs.
std::vector<std::int16_t> directRender(std::int64_t frames)
{
    const ResourceBytes bytes = findResource("OXMMUSIC");
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data, bytes.size, openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr,
                                                                nullptr, nullptr, nullptr);
    // Starts out as silence, so whatever the decoder does not deliver stays zero.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    if (module == nullptr) {
        ADD_FAILURE() << "the embedded module does not load";
        return samples;
    }
    // Endless repeat and no dither are also what soundLoadModule() sets. The two must stay in
    // step, or the comparison with the captured sound fails.
    openmpt_module_set_repeat_count(module, -1);
    openmpt_module_ctl_set_integer(module, "dither", 0);
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(frames)) {
        const std::size_t chunk = std::min<std::size_t>(1024, static_cast<std::size_t>(frames) - done);
        // Counts here are stereo frames while the vector holds single samples, hence 2 * done. The
        // call may deliver fewer frames than asked, so the position moves by what arrived, and a
        // return of 0 ends the loop.
        const std::size_t got = openmpt_module_read_interleaved_stereo(module, 44100, chunk, &samples[2 * done]);
        if (got == 0)
            break;
        done += got;
    }
    openmpt_module_destroy(module);
    return samples;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// list. Subfolders are listed as well, and a folder that does not exist throws, which fails the
// test.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The row (from the top) below which no page text is drawn: text is the
// only thing drawn in bright white, the backdrop and the bars carry little
// blue.
int lowestTextRow(const Image& image)
{
    // Scans from the bottom up and stops at the first row with a bright blue value, so the answer
    // is the lowest such row. It is -1 when there is none or the picture is empty, which fails the
    // lower bounds the tests set.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)[2] > 191)
                return y;
    return -1;
}

// The tests share one temporary folder and one store of finished runs. Each asks for the captures
// it needs through capture() or screenshot(), so it works alone and in any order.
class CaptureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the final name over
        // the X characters.
        char name[] = "/tmp/capture-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        work = name;
    }
    static void TearDownTestSuite()
    {
        // With an error code the removal does not throw, so files left behind do not fail the
        // suite.
        std::error_code ignored;
        fs::remove_all(work, ignored);
        // The stored results stand for files in the folder just removed. If the suite is set up
        // again in the same process, a kept entry would skip a run whose files no longer exist in
        // the new folder.
        captures.clear();
    }

    // A capture whose result several tests look at is made once.
    static const ToolRun& capture(const std::string& key, const std::vector<std::string>& arguments)
    {
        // The key alone decides: a second call with the same key returns the first result and
        // ignores its arguments, so one key must go with one command line. A failed run is kept
        // too. References into a std::map survive later insertions, so a test may hold several
        // results at once.
        auto found = captures.find(key);
        if (found == captures.end())
            found = captures.emplace(key, runCapture(arguments, work)).first;
        return found->second;
    }

    // One screenshot at a show time; the frames before it are drawn at a
    // low rate to keep the run short.
    static Image screenshot(int time, const std::string& space = "", const std::string& size = "1024x768",
                            int fps = 10)
    {
        // The key holds every parameter and also names the file, so captures that differ in any of
        // them stay apart. Time 425 with the defaults gives at4251024x768fps10.
        const std::string key = "at" + std::to_string(time) + space + size + "fps" + std::to_string(fps);
        const fs::path file = work / (key + ".png");
        std::vector<std::string> arguments = {"--at",   std::to_string(time), "--fps", std::to_string(fps),
                                              "--size", size,                 "-o",    file.string()};
        if (!space.empty())
            arguments.insert(arguments.end(), {"--space", space});
        const ToolRun& run = capture(key, arguments);
        // The tool's own error text goes into the failure message, and the picture is read only
        // after a successful run.
        EXPECT_EQ(run.status, 0) << run.err;
        return run.status == 0 ? readPng(file) : Image{};
    }

    static fs::path work;
    static std::map<std::string, ToolRun> captures;
};

fs::path CaptureTest::work;
std::map<std::string, ToolRun> CaptureTest::captures;

TEST_F(CaptureTest, TheSameStretchTwiceIsTheSameToTheByte)
{
    // The arguments differ only in the folder, so a difference between the files can only come
    // from the runs themselves.
    for (const char* folder : {"twiceA", "twiceB"}) {
        const ToolRun& run =
            capture(folder, {"--from", "400", "--to", "450", "--fps", "20", "-o", (work / folder).string()});
        // Stops the test here, since listing a folder that was not written would throw.
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::vector<std::string> names = filesIn(work / "twiceA");
    // Frames at 400, 405, ... 445, numbered from the first one written.
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back("0000" + std::to_string(i) + ".png");
    expected.push_back("audio.wav");
    ASSERT_EQ(names, expected);
    EXPECT_EQ(filesIn(work / "twiceB"), names);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
    for (const std::string& name : names)
        EXPECT_TRUE(readFile(work / "twiceA" / name) == readFile(work / "twiceB" / name)) << name << " differs";
    const Image first = readPng(work / "twiceA" / "00000.png");
    // No size was given, so this also pins the default of 1024x768.
    EXPECT_EQ(first.width, 1024);
    EXPECT_EQ(first.height, 768);
}

TEST_F(CaptureTest, TheSoundIsTheModuleFromItsStartToTheSample)
{
    // From 0 (named by a pattern this time) and from 4 seconds in.
    const ToolRun& fromStart = capture(
        "start", {"--from", "0", "--to", "30", "--fps", "10", "-o", (work / "start" / "shot-%03d.png").string()});
    ASSERT_EQ(fromStart.status, 0) << fromStart.err;
    // 30 hundredths at 10 frames a second give pictures at 0, 10 and 20; the end time itself is
    // not drawn. The sound lands beside the numbered pictures.
    EXPECT_EQ(filesIn(work / "start"),
              (std::vector<std::string>{"audio.wav", "shot-000.png", "shot-001.png", "shot-002.png"}));
    // The same key and arguments as in the test above, so whichever of the two runs first makes
    // the capture for both.
    const ToolRun& later =
        capture("twiceA", {"--from", "400", "--to", "450", "--fps", "20", "-o", (work / "twiceA").string()});
    ASSERT_EQ(later.status, 0) << later.err;

    // Rendered once from the start up to the latest end of the stretches below. A stretch that
    // ends later than 450 needs a longer render here.
    const std::vector<std::int16_t> module = directRender(450 * kSamplesPerHundredth);
    struct Stretch {
        const char* folder;
        int from;
        int to;
    };
    for (const Stretch& stretch : {Stretch{"start", 0, 30}, Stretch{"twiceA", 400, 450}}) {
        SCOPED_TRACE(stretch.folder);
        const Wav wav = readWav(work / stretch.folder / "audio.wav");
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.bits, 16);
        // The 50 hundredths of the second stretch hold 50 * 441 * 2 = 44100 samples. This has to
        // stop the test on a mismatch, because the range cut from the module below takes its
        // length from the file.
        ASSERT_EQ(wav.samples.size(), static_cast<std::size_t>(stretch.to - stretch.from) * kSamplesPerHundredth * 2);
        // For the stretch from 400 this skips 400 * 441 * 2 = 352800 samples.
        const auto begin = module.begin() + static_cast<std::ptrdiff_t>(stretch.from) * kSamplesPerHundredth * 2;
        const std::vector<std::int16_t> expected(begin, begin + static_cast<std::ptrdiff_t>(wav.samples.size()));
        EXPECT_TRUE(wav.samples == expected) << "the samples are not the module's";
    }
    // Comparing silence with silence would prove nothing.
    const Wav later4s = readWav(work / "twiceA" / "audio.wav");
    EXPECT_TRUE(std::any_of(later4s.samples.begin(), later4s.samples.end(), [](std::int16_t s) { return s != 0; }));
}

TEST_F(CaptureTest, TheFirstPictureIsHalfFadedInAt425)
{
    const Image shot = screenshot(425);
    const Image picture = embeddedPicture("PIC1");
    // With both pictures the same size, one pair of coordinates means the same place in each.
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 768);
    // Well above and below the words on the centre line.
    int checked = 0;
    // Five rows by the eleven columns from 16 to 986 make the 55 points counted at the end.
    for (int y : {40, 120, 200, 600, 700})
        for (int x = 16; x < 1024; x += 97) {
            // Half of the embedded value, with two steps out of 255 allowed for rounding.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(shot.at(x, y)[c], picture.at(x, y)[c] * 0.5, 2.0) << "at " << x << "," << y;
            ++checked;
        }
    EXPECT_EQ(checked, 55);
}

TEST_F(CaptureTest, OnlyTheBarsJustBeforeThePages)
{
    // The time is in hundredths, so this is 49.99 seconds in.
    const Image shot = screenshot(4999);
    ASSERT_EQ(shot.height, 768);
    int greenColumns = 0;
    for (int x = 0; x < shot.width; ++x) {
        // Each column of a bar runs from green at the bottom to black at its
        // top, and everything above it is black.
        int previous = 0;
        for (int y = 0; y < shot.height; ++y) {
            const std::uint8_t* pixel = shot.at(x, y);
            ASSERT_EQ(pixel[0], 0) << "red at " << x << "," << y;
            ASSERT_EQ(pixel[2], 0) << "blue at " << x << "," << y;
            // Going down a column green may rise or stay; the added 1 forgives a single step of
            // rounding.
            ASSERT_GE(pixel[1] + 1, previous) << "green grows upward at " << x << "," << y;
            previous = pixel[1];
        }
        // After the inner loop previous holds the bottom pixel, the brightest of a bar, so this
        // counts the columns that have a bar at all.
        greenColumns += previous > 0 ? 1 : 0;
    }
    EXPECT_GT(greenColumns, 0) << "no bars at all";
}

TEST_F(CaptureTest, ScriptedSpaceBringsTheSecondPage)
{
    // SPACE at 58 s sinks page 1 (25 lines) and page 2 (19 lines) slides
    // in; by 67 s all of it stands, so its last line is the lowest text.
    const Image page1 = screenshot(6700, "", "1024x768", 5);
    const Image page2 = screenshot(6700, "5800", "1024x768", 5);
    // The two accepted ranges, 600 to 700 and 460 to 560, do not overlap, so a page that failed to
    // turn cannot pass for the second one.
    EXPECT_GT(lowestTextRow(page1), 600);
    EXPECT_LT(lowestTextRow(page1), 700);
    EXPECT_GT(lowestTextRow(page2), 460);
    EXPECT_LT(lowestTextRow(page2), 560);
    // Held from before the page listens until it sinks, SPACE turns the same
    // one page: the reader ignores it while the page leaves.
    EXPECT_TRUE(screenshot(6700, "5790-5850", "1024x768", 5).rgb == page2.rgb);
}

TEST_F(CaptureTest, OtherShapesKeepThePictureCentredBetweenBlackBars)
{
    const Image reference = screenshot(425);
    struct Shape {
        const char* size;
        int left, top, width, height;  // where the 4:3 picture lands
    };
    // A 4:3 picture 1080 high is 1440 wide and leaves (1920 - 1440) / 2 = 240 on each side. One
    // 1024 wide is 768 high and leaves (1024 - 768) / 2 = 128 above and below.
    for (const Shape& shape : {Shape{"1920x1080", 240, 0, 1440, 1080}, Shape{"1024x1024", 0, 128, 1024, 768}}) {
        SCOPED_TRACE(shape.size);
        const Image shot = screenshot(425, "", shape.size);
        // An empty picture would run through the loops below without checking a single pixel.
        ASSERT_GT(shot.width, 0);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const bool inside =
                    x >= shape.left && x < shape.left + shape.width && y >= shape.top && y < shape.top + shape.height;
                if (!inside) {
                    const std::uint8_t* pixel = shot.at(x, y);
                    ASSERT_EQ(pixel[0] + pixel[1] + pixel[2], 0) << "not black at " << x << "," << y;
                }
            }
        // The picture inside is the 1024x768 one scaled, not stretched.
        const double scale = shape.width / 1024.0;
        for (int y : {40, 120, 600, 700})
            for (int x = 32; x < 1000; x += 121) {
                const std::array<double, 3> small = reference.mean(x, y, 16, 16);
                // The same scale, taken from the width, serves both axes, so a stretched picture
                // would be sampled in the wrong places. At 1440 wide it is 1.40625: the box at
                // (32, 40) moves to (285, 56) and its side grows from 16 to 22.
                const std::array<double, 3> large =
                    shot.mean(shape.left + static_cast<int>(x * scale), shape.top + static_cast<int>(y * scale),
                              static_cast<int>(16 * scale), static_cast<int>(16 * scale));
                // Means over a box are compared instead of single pixels, since drawing at another
                // size spreads detail differently over neighbouring pixels.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(large[c], small[c], 6.0) << "box at " << x << "," << y;
            }
    }
}

TEST_F(CaptureTest, GlxOnTheDisplayDrawsWhatEglDraws)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    // This capture runs with DISPLAY removed, so it cannot be using the X display.
    const Image egl = screenshot(425);
    const fs::path file = work / "glx425.png";
    // Called directly rather than through capture(), which has no way to keep the display. The
    // frame rate matches the default of screenshot(), so both runs are asked for the same frames.
    const ToolRun run = runCapture({"--gl", "glx", "--at", "425", "--fps", "10", "-o", file.string()}, work, true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("GLX"), std::string::npos) << run.out;
    const Image glx = readPng(file);
    // The loop indexes both pictures with one counter, so unequal sizes must stop the test.
    ASSERT_EQ(glx.rgb.size(), egl.rgb.size());
    double difference = 0;
    // The bytes are widened to int before the subtraction, so negative differences survive until
    // abs.
    for (std::size_t i = 0; i < egl.rgb.size(); ++i)
        difference += std::abs(egl.rgb[i] - glx.rgb[i]);
    // Two drivers may round differently, so the limit is on the mean: half a step out of 255 per
    // channel.
    EXPECT_LT(difference / static_cast<double>(egl.rgb.size()), 0.5);
}

TEST_F(CaptureTest, WithoutSurfacelessEglItFallsBackToGlxOrSaysWhatItNeeds)
{
    // No EGL driver at all, as on a system without Mesa's EGL.
    const std::vector<std::string> noEgl = {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"};
    const fs::path file = work / "no-egl.png";
    const ToolRun headless = runCapture({"--at", "0", "-o", file.string()}, work, false, noEgl);
    // Status 1 marks a run that could not be carried out; refused command lines give 2 in a later
    // test. Both reasons are looked for because the tool has to say why neither way of drawing was
    // open to it.
    EXPECT_EQ(headless.status, 1);
    EXPECT_NE(headless.err.find("EGL has no surfaceless platform"), std::string::npos) << headless.err;
    EXPECT_NE(headless.err.find("no X display (DISPLAY is not set)"), std::string::npos) << headless.err;
    // Also makes sure that the picture read at the end of the test comes from the second run.
    EXPECT_FALSE(fs::exists(file));

    // Skips only the fallback: the part without a display has been checked by now.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display to fall back to";
    const ToolRun onDisplay = runCapture({"--at", "0", "-o", file.string()}, work, true, noEgl);
    EXPECT_EQ(onDisplay.status, 0) << onDisplay.err;
    EXPECT_NE(onDisplay.out.find("GLX (hidden window)"), std::string::npos) << onDisplay.out;
    EXPECT_EQ(readPng(file).width, 1024);
}

TEST_F(CaptureTest, BadCommandLinesAreRefusedWithTheReason)
{
    const std::string png = (work / "never.png").string();
    const std::string folder = (work / "never").string();
    const std::string plainFile = (work / "plain-file").string();
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // tool sees it.
    std::ofstream(plainFile) << "not a folder";
    // The message is a fragment that must occur in the error output, so paths and wording around
    // it are free to vary.
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The limit of 360000 hundredths is one hour, and 360001 tries the first value past it. From
    // 10 to 20 at 1 frame a second fails because frames fall at multiples of 100. The /proc cases
    // rely on a folder that takes no new files even from root, so they hold for every user.
    const Case cases[] = {
        {{"--at", "-5", "-o", png}, "--at must be from 0 to 360000, not '-5'"},
        {{"--at", "360001", "-o", png}, "--at must be from 0 to 360000"},
        {{"--at", "12s", "-o", png}, "--at needs a whole number, not '12s'"},
        {{"--from", "-1", "--to", "100", "-o", folder}, "--from must be from 0 to 360000, not '-1'"},
        {{"--from", "500", "--to", "400", "-o", folder}, "--to (400) must come after --from (500)"},
        {{"--from", "500", "--to", "500", "-o", folder}, "--to (500) must come after --from (500)"},
        {{"--from", "10", "--to", "20", "--fps", "1", "-o", folder}, "no frame at 1 fps falls between"},
        {{"--from", "100", "-o", folder}, "--from needs --to"},
        {{"-o", png}, "say what to capture"},
        {{"--at", "100", "--to", "200", "-o", png}, "does not go with --from or --to"},
        {{"--at", "100", "--fps", "0", "-o", png}, "--fps must be from 1 to 1000, not '0'"},
        {{"--at", "100", "--fps", "-30", "-o", png}, "--fps must be from 1 to 1000, not '-30'"},
        {{"--at", "100", "--fps", "29.97", "-o", png}, "--fps needs a whole number"},
        {{"--at", "100", "--size", "1024", "-o", png}, "--size needs WIDTHxHEIGHT"},
        {{"--at", "100", "--size", "0x768", "-o", png}, "each side must be from 16 to 16384"},
        {{"--at", "100", "--size", "1024x-768", "-o", png}, "--size needs WIDTHxHEIGHT"},
        {{"--at", "100", "--size", "99999x768", "-o", png}, "each side must be from 16 to 16384"},
        {{"--at", "100", "--space", "5800,abc", "-o", png}, "--space needs a whole number, not 'abc'"},
        {{"--at", "100", "--space", "6000-5800", "-o", png}, "the range '6000-5800' ends before it begins"},
        {{"--at", "100", "--gl", "vulkan", "-o", png}, "--gl takes auto, egl or glx"},
        {{"--at", "100"}, "say where to write: -o FILE"},
        {{"--at", "100", "-o"}, "-o needs a value"},
        {{"--at", "100", "--frobnicate", "-o", png}, "unknown option '--frobnicate'"},
        {{"--at", "100", "-o", (work / "shot.mp4").string()}, "--at writes one PNG picture"},
        {{"--to", "100", "-o", png}, "needs a folder or a numbered pattern"},
        {{"--to", "100", "-o", (work / "f-%d-%d.png").string()}, "must hold one frame number"},
        {{"--to", "100", "-o", (work / "f-%s.png").string()}, "must hold one frame number"},
        {{"--to", "100", "-o", (work / "f.avi").string()}, "cannot tell what to write to"},
        {{"--to", "100", "--size", "1025x768", "-o", (work / "odd.mp4").string()}, "needs an even width and height"},
        {{"--at", "100", "-o", "/no/such/folder/shot.png"}, "the folder '/no/such/folder' does not exist"},
        {{"--at", "100", "-o", plainFile + "/shot.png"}, "plain-file' is not a folder"},
        {{"--to", "100", "-o", plainFile + "/frames/"}, "plain-file' is not a folder"},
        {{"--at", "100", "-o", work.string()}, "--at writes one PNG picture"},
        {{"--at", "100", "-o", "/proc/shot.png"}, "the folder '/proc' is not writable"},
        {{"--to", "100", "-o", "/proc/frames/"}, "'/proc' is not writable"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        // Adds the command line to each failure, the only way to tell the cases apart.
        SCOPED_TRACE(line);
        const ToolRun run = runCapture(c.arguments, work);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
    // Looked at after all the cases, so one check covers each refused command that named these
    // paths.
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(CaptureTest, HelpNamesEveryOption)
{
    const ToolRun run = runCapture({"--help"}, work);
    EXPECT_EQ(run.status, 0);
    // The names are listed by hand, so a new option is covered only once it is added here. Help is
    // expected on standard output, not among the errors.
    for (const char* option :
         {"--at", "--from", "--to", "-o, --output", "--fps", "--size", "--space", "--gl", "--moments", "--help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST_F(CaptureTest, MomentsListTheIntrosOwnInTimeOrder)
{
    const ToolRun run = runCapture({"--moments"}, work);
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t from = 0;
    for (const IntroMoment& moment : introMoments()) {
        const std::string item = "{\"at\": " + std::to_string(moment.at) + ", \"what\": \"" + moment.what + "\"}";
        // The search starts behind the previous match, so a moment printed out of order is not
        // found, even though it stands earlier in the output.
        const std::size_t at = run.out.find(item, from);
        ASSERT_NE(at, std::string::npos) << item << " after offset " << from << " of\n" << run.out;
        from = at + item.size();
    }
    // Nothing but the closing bracket may follow the last item, so extra moments at the end are
    // caught.
    EXPECT_EQ(run.out.substr(from), "\n]\n");
}

TEST_F(CaptureTest, WithoutFfmpegAVideoIsRefusedAndFramesAreSuggested)
{
    const fs::path video = work / "no-ffmpeg.mp4";
    // The tool itself is started by its path, so the useless PATH only affects what it looks up.
    const ToolRun run = runCapture({"--to", "100", "-o", video.string()}, work, false, {"PATH=/nonexistent"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ffmpeg"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("-o frames/%05d.png"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(video));
}

TEST_F(CaptureTest, AnFfmpegThatFailsIsReportedAndLeavesNothingBehind)
{
    // It takes no frame: the tool's next write meets a closed pipe.
    const fs::path bin = work / "failing-ffmpeg";
    fs::create_directories(bin);
    // The script uses only what the shell has built in, because the PATH it inherits holds nothing
    // but this folder.
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho 'this ffmpeg refuses' >&2\nexit 3\n";
    // Without execute permission the file could not be run as ffmpeg. The writing stream is closed
    // by now; Linux refuses to execute a file that is still open for writing.
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    // A folder of its own lets the last check see just what this run left; the captured output
    // texts go to work instead.
    const fs::path folder = work / "failed-video";
    fs::create_directories(folder);
    const ToolRun run =
        runCapture({"--to", "100", "-o", (folder / "v.mp4").string()}, work, false, {"PATH=" + bin.string()});
    // A tool killed by the broken pipe signal (13) would show as 141, so 1 also proves that it
    // survived the failed write and reported it.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("this ffmpeg refuses"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ffmpeg failed to encode the frames (exit status 3)"), std::string::npos) << run.err;
    EXPECT_TRUE(filesIn(folder).empty());
}

}  // namespace
