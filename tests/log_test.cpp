/*
 * Tests the engine's logging by pointing the global logStream at a temporary file, capturing
 * standard output and comparing the two. Formatted text goes to both, with a line-break tag added
 * in the log, while the closing trailer goes to the log alone. The last test fixes the form of the
 * calendar text.
 */
#include "engine/log.h"
#include "platform/calendar_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Runs one logging step with the log stream in a temporary file; gives back
// what reached standard output and the log stream.
struct Captured {
    std::string console;
    std::string log;
};

template <typename Step>
Captured capture(Step step)
{
    const std::string path = ::testing::TempDir() + "log_test.html";
    logStream.close();
    // Closing a stream that is not open sets its fail bit, so the flags are cleared before it is
    // used again.
    logStream.clear();
    logStream.open(path, std::ios::binary | std::ios::trunc);
    testing::internal::CaptureStdout();
    step();
    // Text still in the C library's buffer would otherwise miss the capture.
    std::fflush(stdout);
    Captured result;
    result.console = testing::internal::GetCapturedStdout();
    // Closing writes out what is buffered, so it has to come before the file is read back.
    logStream.close();
    logStream.clear();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    result.log = text.str();
    return result;
}

}  // namespace

// The double case shows a difference from printf: 1024.0 comes out as "1024", not "1024.000000".
TEST(LogPrintf, ConvertsAsTheEngineNeeds)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string expected;
    };
    const Case cases[] = {
        {"percent", [] { logPrintf("100%% sure"); }, "100% sure"},
        {"char", [] { logPrintf("%c", 65); }, "A"},
        {"negative int", [] { logPrintf("%d", -7); }, "-7"},
        {"two ints", [] { logPrintf("SDL_GL_RED_SIZE: requested %d, got %d\n", 8, 8); },
         "SDL_GL_RED_SIZE: requested 8, got 8\n"},
        {"string with newlines", [] { logPrintf("[%s]", "a\nb\n"); }, "[a\nb\n]"},
        {"double", [] { logPrintf("%f %f", 0.5, 1024.0); }, "0.5 1024"},
        // An unknown conversion takes no argument: the next one gets it.
        {"unknown conversion", [] { logPrintf("%x%d", 42); }, "x42"},
        // Widths are not understood: the digit is plain text.
        {"digit after percent", [] { logPrintf("%5d", 3); }, "5d"},
        {"lone percent at the end", [] { logPrintf("50%"); }, "50"},
    };
    for (const Case& c : cases) {
        const Captured out = capture(c.call);
        EXPECT_EQ(out.console, c.expected) << c.what;
        EXPECT_EQ(out.log, c.expected + "<br>") << c.what;
    }
}

TEST(LogPrintf, EmptyFormatWritesOnlyTheLineBreakToTheLog)
{
    const Captured out = capture([] { logPrintf(""); });
    EXPECT_EQ(out.console, "");
    EXPECT_EQ(out.log, "<br>");
}

TEST(LogPrintf, LogStreamStopsAtAnEmbeddedZero)
{
    const Captured out = capture([] { logPrintf("a%cb", 0); });
    // The length is given because a string built from the literal alone would end at the zero.
    EXPECT_EQ(out.console, std::string("a\0b", 3));
    EXPECT_EQ(out.log, "a<br>");
}

TEST(LogFinish, WritesTheDatedTrailerToTheLogOnly)
{
    const Captured out = capture([] {
        logPrintf("Application terminating...");
        logFinish();
    });
    EXPECT_EQ(out.console, "Application terminating...");
    // Of the three breaks in a row, the first ends the logPrintf line and the other two come from
    // logFinish.
    const std::regex trailer(
        "Application terminating\\.\\.\\.<br><br><br>LOG FINISHED - "
        "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n<br><hr>\n<font size='2'>A Quellfor production\n"
        "</body>\n</html>");
    EXPECT_TRUE(std::regex_match(out.log, trailer)) << out.log;
}

TEST(CalendarTime, HasTheFixedWidthForm)
{
    // Fixes the time zone so that the expected text is the same on every machine; tzset makes the
    // C library read it.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2006-01-02 15:04:05 UTC was a Monday.
    EXPECT_EQ(calendarTimeText(1136214245), "Mon Jan 02 15:04:05 2006\n");
    // 24 characters plus the newline; the day is padded with a zero to keep the width.
    EXPECT_EQ(calendarTimeText(1136214245).size(), 25u);
}
