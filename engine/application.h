#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

using Callback = void (*)();

// The engine's one program-wide record: settings, key table, clock and the
// show's four callbacks.
class Application {
public:
    Application();
    ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void configure(std::string caption, int width, int height, int bitsPerPixel, bool fullScreen);

    // Opens the mode, sets OpenGL up, starts the clock and loops until the
    // viewer quits. Every path ends in terminate(); it never returns.
    [[noreturn]] void run();

    // Applies one event; true when it asks the program to quit.
    bool handleEvent(const SDL_Event& event);

    [[noreturn]] void restoreAndTerminate();
    [[noreturn]] void terminate();

    void startClock();
    void updateClock();
    bool initGL();

    // What one pass of the main loop ended with.
    enum class PassResult { carryOn, escapeHeld, quitRequested };
    // One pass: pump the events into the key table, then, unless ESC is held,
    // advance the clock, update, draw and swap; while the window is
    // minimised (active false) it waits a moment instead of drawing.
    // quitFlag carries the result of the last event handled over to the
    // next pass.
    PassResult runPass(bool& quitFlag);

    std::uint8_t keyTable[256];
    std::uint8_t mouseButtonDown;
    std::int32_t mouseX;
    std::int32_t mouseY;
    Callback onUpdate;
    Callback onDraw;
    Callback onShutdown;
    Callback onInit;
    bool active;
    bool fullScreen;
    std::int32_t ticksPerHundredth;
    std::int32_t showTime;
    float frameDelta;
    std::int64_t elapsedTicks;
    std::int64_t lastCounter;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t multisampleSamples;
    float gamma;
    std::string caption;
};

extern Application* theApplication;

// The OpenGL attributes requested for a colour depth, in request order.
struct GlAttributeRequest {
    SDL_GLattr attribute;
    int value;
    const char* name;
};
std::vector<GlAttributeRequest> glAttributeRequests(int bitsPerPixel, int multisampleSamples);

// Where the main loop takes its events from; tests script them. A null
// function restores SDL's own queue.
using EventPoll = int (*)(SDL_Event* event);
void setEventPoll(EventPoll poll);
