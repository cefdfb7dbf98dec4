/*
 * Hand-built SDL events go into the shared theApplication, first one at a time through
 * handleEvent, then in batches through runPass, where a scripted queue replaces the event poll and
 * a fake counter replaces the clock source. Between the two groups, the list of OpenGL attribute
 * requests is checked for several colour depths. Because the tests act on one global object, the
 * key table, the button flag and the active flag have to be put back around the tests that change
 * them. The main loop tests also need a real window, which their fixture opens before it installs
 * the hooks.
 */
#include "engine/application.h"
#include "engine/log.h"
#include "platform/performance_counter.h"
#include "tests/support/gl_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace {

// SDL_Event is a union, so event.type and event.key.type are the same byte and must agree. Zeroing
// it first gives the fields not set here a defined value.
SDL_Event keyEvent(Uint8 type, SDLKey key)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.key.type = type;
    event.key.keysym.sym = key;
    return event;
}

// A gain of 1 means gained and 0 means lost; state is a bit mask and may name several kinds of
// focus at once.
SDL_Event focusEvent(Uint8 gain, Uint8 state)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_ACTIVEEVENT;
    event.active.gain = gain;
    event.active.state = state;
    return event;
}

// For events whose type alone matters; a caller that needs a payload fills it in afterwards, as
// the motion event below does.
SDL_Event plainEvent(Uint8 type)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

SDL_Event buttonEvent(Uint8 type, Uint8 button)
{
    SDL_Event event = plainEvent(type);
    event.button.button = button;
    return event;
}

// Pressed keys stay in the table between events, so a leftover escape would end the next test's
// pass early. The sizeof covers the whole table only as long as keyTable is an array and not a
// pointer.
void clearKeys(Application& app)
{
    std::memset(app.keyTable, 0, sizeof app.keyTable);
    app.mouseButtonDown = 0;
}

}  // namespace

TEST(HandleEvent, FocusChangesGoStraightToStandardOutput)
{
    // The raw values are SDL's focus bits: 0x01 mouse, 0x02 input, 0x04 active. So 0x03 holds
    // mouse and input and reports mouse, while 0x00 names no kind at all.
    const struct {
        Uint8 gain;
        Uint8 state;
        const char* expected;
    } cases[] = {
        {1, 0x04, "app gained active focus\n"},
        {0, 0x01, "app lost mouse focus\n"},
        {1, 0x02, "app gained input focus\n"},
        // Only the first set bit, in the order active, mouse, input.
        {0, 0x07, "app lost active focus\n"},
        {1, 0x03, "app gained mouse focus\n"},
        {1, 0x00, "app gained focus\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const bool quit = theApplication->handleEvent(focusEvent(c.gain, c.state));
        // The capture works on the file descriptor, so text still in the stdio buffer has to be
        // flushed to count as captured.
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
        EXPECT_FALSE(quit);
    }
    // The 0x07 case reported active focus as lost, and a window that is not active is not drawn;
    // later tests must not inherit that.
    theApplication->active = true;
}

TEST(HandleEvent, KeysMouseAndQuit)
{
    Application& app = *theApplication;
    clearKeys(app);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(app.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_SPACE)));
    // The return value is the wish to quit, so escape answers true on its press as well as being
    // entered in the table.
    EXPECT_TRUE(app.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)));
    // Keys beyond the table are logged and not tracked.
    EXPECT_FALSE(app.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_F1)));
    std::fflush(stdout);
    // The key messages end in a full stop without a line break, so three presses run together into
    // one string.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "key 'space' pressed.key 'escape' pressed.key 'f1' pressed.");
    // SDL gives keys with an ASCII code that code as their symbol, so space is entry 32 and escape
    // entry 27.
    EXPECT_EQ(app.keyTable[32], 1);
    EXPECT_EQ(app.keyTable[27], 1);

    EXPECT_FALSE(app.handleEvent(keyEvent(SDL_KEYUP, SDLK_SPACE)));
    EXPECT_FALSE(app.handleEvent(keyEvent(SDL_KEYUP, SDLK_F1)));
    EXPECT_EQ(app.keyTable[32], 0);
    // Releasing space clears only its own entry; escape is still held.
    EXPECT_EQ(app.keyTable[27], 1);

    SDL_Event motion = plainEvent(SDL_MOUSEMOTION);
    motion.motion.x = 640;
    motion.motion.y = 480;
    EXPECT_FALSE(app.handleEvent(motion));
    EXPECT_EQ(app.mouseX, 640);
    EXPECT_EQ(app.mouseY, 480);

    // SDL reports the wheel as buttons 4 and 5, and these must leave the flag alone. The real
    // buttons share one flag: pressing 3 sets it and releasing 1 clears it.
    EXPECT_FALSE(app.handleEvent(buttonEvent(SDL_MOUSEBUTTONDOWN, 4)));
    EXPECT_EQ(app.mouseButtonDown, 0);
    EXPECT_FALSE(app.handleEvent(buttonEvent(SDL_MOUSEBUTTONDOWN, 3)));
    EXPECT_EQ(app.mouseButtonDown, 1);
    EXPECT_FALSE(app.handleEvent(buttonEvent(SDL_MOUSEBUTTONUP, 5)));
    EXPECT_EQ(app.mouseButtonDown, 1);
    EXPECT_FALSE(app.handleEvent(buttonEvent(SDL_MOUSEBUTTONUP, 1)));
    EXPECT_EQ(app.mouseButtonDown, 0);

    EXPECT_TRUE(app.handleEvent(plainEvent(SDL_QUIT)));
    EXPECT_FALSE(app.handleEvent(plainEvent(SDL_VIDEOEXPOSE)));
    clearKeys(app);
}

TEST(GlAttributes, FollowTheColourDepth)
{
    // Depths 15 and 16 both ask for 5, 5, 5. The depth buffer request repeats the bits per pixel,
    // so a 16-bit mode asks for 16.
    const struct {
        int bitsPerPixel;
        int red, green, blue;
    } cases[] = {{8, 3, 3, 2}, {15, 5, 5, 5}, {16, 5, 5, 5}, {24, 8, 8, 8}, {32, 8, 8, 8}};
    for (const auto& c : cases) {
        const auto requests = glAttributeRequests(c.bitsPerPixel, 0);
        ASSERT_EQ(requests.size(), 5u);
        EXPECT_EQ(requests[0].attribute, SDL_GL_RED_SIZE);
        EXPECT_EQ(requests[0].value, c.red);
        EXPECT_EQ(requests[1].attribute, SDL_GL_GREEN_SIZE);
        EXPECT_EQ(requests[1].value, c.green);
        EXPECT_EQ(requests[2].attribute, SDL_GL_BLUE_SIZE);
        EXPECT_EQ(requests[2].value, c.blue);
        EXPECT_EQ(requests[3].attribute, SDL_GL_DEPTH_SIZE);
        EXPECT_EQ(requests[3].value, c.bitsPerPixel);
        EXPECT_EQ(requests[4].attribute, SDL_GL_DOUBLEBUFFER);
        EXPECT_EQ(requests[4].value, 1);
    }
    // A sample count of 0 gave five requests; a count of 4 appends two more after them, so the
    // first five keep their places.
    const auto multisampled = glAttributeRequests(24, 4);
    ASSERT_EQ(multisampled.size(), 7u);
    EXPECT_EQ(multisampled[5].attribute, SDL_GL_MULTISAMPLEBUFFERS);
    EXPECT_EQ(multisampled[5].value, 1);
    EXPECT_EQ(multisampled[6].attribute, SDL_GL_MULTISAMPLESAMPLES);
    EXPECT_EQ(multisampled[6].value, 4);
}

// The main loop's passes, with scripted events on a real OpenGL window.
namespace {

// Held at file level because pollScripted is passed as a plain function and has no object to keep
// its queue in.
std::deque<SDL_Event> scriptedEvents;
int updates = 0;
int draws = 0;

// Keeps the contract of SDL_PollEvent: 1 with an event filled in, 0 once the queue is empty.
// Removing each event is what lets a pump that polls until 0 come to an end.
int pollScripted(SDL_Event* event)
{
    if (scriptedEvents.empty())
        return 0;
    *event = scriptedEvents.front();
    scriptedEvents.pop_front();
    return 1;
}

// Runs on from test to test; the tests compare times with earlier readings, so the starting value
// does not matter.
std::int64_t ticks = 0;
bool frequency(std::int64_t* perSecond)
{
    *perSecond = 1000000;
    return true;
}
// Time moves because it is read: 20000 ticks at 1000000 a second are 0.02 s. The clock tests
// therefore need no sleeping.
bool counter(std::int64_t* now)
{
    ticks += 20000;  // two hundredths between readings
    *now = ticks;
    return true;
}

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no pass runs without a
        // window.
        ASSERT_TRUE(openTestWindow());
        setEventPoll(pollScripted);
        // Must come before startClock, so that the readings the clock starts from are scripted
        // ones.
        setCounterSource({frequency, counter});
        Application& app = *theApplication;
        clearKeys(app);
        app.active = true;
        app.onUpdate = [] { ++updates; };
        app.onDraw = [] { ++draws; };
        app.startClock();
        updates = draws = 0;
        scriptedEvents.clear();
    }
    void TearDown() override
    {
        Application& app = *theApplication;
        app.onUpdate = nullptr;
        app.onDraw = nullptr;
        clearKeys(app);
        setEventPoll(nullptr);
        setCounterSource({nullptr, nullptr});
    }

    // Runs one pass over the given events, with standard output swallowed.
    static Application::PassResult pass(std::initializer_list<SDL_Event> events, bool& quitFlag)
    {
        // Replaces whatever an earlier pass left in the queue. The key table and the active flag
        // do carry over, and the minimised tests rely on that.
        scriptedEvents.assign(events.begin(), events.end());
        testing::internal::CaptureStdout();
        const auto result = theApplication->runPass(quitFlag);
        // The text is dropped, but the call is needed to end the capture: GoogleTest allows only
        // one at a time.
        testing::internal::GetCapturedStdout();
        return result;
    }
};

}  // namespace

// The quit flag is acted on after the frame, so the update and the draw still happen once.
TEST_F(MainLoopTest, QuitAsTheLastEventEndsAfterThatFrame)
{
    bool quit = false;
    const std::int32_t before = theApplication->showTime;
    EXPECT_EQ(pass({plainEvent(SDL_QUIT)}, quit), Application::PassResult::quitRequested);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(draws, 1);
    EXPECT_GT(theApplication->showTime, before);
}

// The flag holds the answer to the last event of the pump: true for quit, then false for the
// motion.
TEST_F(MainLoopTest, LaterEventOverwritesTheQuitRequest)
{
    bool quit = false;
    EXPECT_EQ(pass({plainEvent(SDL_QUIT), plainEvent(SDL_MOUSEMOTION)}, quit),
              Application::PassResult::carryOn);
    EXPECT_FALSE(quit);
    EXPECT_EQ(draws, 1);
}

// The key table is checked after the pump but before the clock is advanced, so neither time value
// moves.
TEST_F(MainLoopTest, EscapeHeldEndsBeforeTheClockAndTheCallbacks)
{
    bool quit = false;
    const std::int32_t before = theApplication->showTime;
    const std::int64_t ticksBefore = theApplication->elapsedTicks;
    EXPECT_EQ(pass({keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)}, quit), Application::PassResult::escapeHeld);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(theApplication->showTime, before);
    EXPECT_EQ(theApplication->elapsedTicks, ticksBefore);
}

// The escape check sees the table only after the whole pump, when the release has already cleared
// the entry, and the release also sets the flag back to false.
TEST_F(MainLoopTest, EscapeDownAndUpInOnePumpKeepsRunning)
{
    bool quit = false;
    EXPECT_EQ(pass({keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), keyEvent(SDL_KEYUP, SDLK_ESCAPE)}, quit),
              Application::PassResult::carryOn);
    EXPECT_EQ(theApplication->keyTable[27], 0);
    EXPECT_EQ(draws, 1);
}

// With no event nothing writes the flag, so it keeps the value the caller passed in.
TEST_F(MainLoopTest, NoEventsKeepThePreviousFlagAndEmptySlotsAreSkipped)
{
    bool quit = false;
    theApplication->onUpdate = nullptr;
    theApplication->onDraw = nullptr;
    EXPECT_EQ(pass({}, quit), Application::PassResult::carryOn);
    EXPECT_FALSE(quit);
    EXPECT_EQ(updates + draws, 0);
}

TEST_F(MainLoopTest, MinimisedWindowKeepsTheClockAndListensButDrawsNothing)
{
    bool quit = false;
    // Other focus changes leave the window visible.
    pass({focusEvent(0, SDL_APPINPUTFOCUS), focusEvent(0, SDL_APPMOUSEFOCUS)}, quit);
    EXPECT_EQ(draws, 1);

    pass({focusEvent(0, SDL_APPACTIVE)}, quit);
    // Taken after the pass that minimised the window, so the growth checked below comes from a
    // pass that was minimised throughout.
    const std::int32_t minimised = theApplication->showTime;
    EXPECT_EQ(pass({}, quit), Application::PassResult::carryOn);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(draws, 1);
    EXPECT_GT(theApplication->showTime, minimised);

    // Back: drawn at once, at the time the clock has reached.
    EXPECT_EQ(pass({focusEvent(1, SDL_APPACTIVE)}, quit), Application::PassResult::carryOn);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(updates, 2);
}

TEST_F(MainLoopTest, MinimisedWindowStillEndsOnEscapeAndQuit)
{
    bool quit = false;
    EXPECT_EQ(pass({focusEvent(0, SDL_APPACTIVE), plainEvent(SDL_QUIT)}, quit),
              Application::PassResult::quitRequested);
    // The first pass left the flag set; clearing it keeps that request out of the escape check,
    // while the window is still minimised.
    quit = false;
    EXPECT_EQ(pass({keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)}, quit), Application::PassResult::escapeHeld);
    EXPECT_EQ(draws, 0);
}
