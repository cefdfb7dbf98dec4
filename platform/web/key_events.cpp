// A browser hands the page all the input of one frame at once, and the
// program empties the queue once a frame. A key tapped quickly (or pressed
// by a script) then has its key-down and key-up in the same pump, and the
// engine, which reads a key as pressed only while it is held after a pump,
// would log the press and ignore it. A keyboard on the desktop cannot be
// that quick at the show's frame rate. Here a key released in the pump that
// saw it go down stays down until the next pump: its key-up, and everything
// queued after it, are handed out then, in their order. The build routes the
// program's SDL_PollEvent here (the linker's --wrap).

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <vector>

extern "C" int __real_SDL_PollEvent(SDL_Event* event);

namespace {

struct KeyEventPump {
    // Held back from the pump that is running, for the next one.
    std::deque<SDL_Event> later;
    // Handed out first in the pump that is running.
    std::deque<SDL_Event> now;
    std::vector<SDLKey> wentDownThisPump;

    bool wentDown(SDLKey key) const
    {
        return std::find(wentDownThisPump.begin(), wentDownThisPump.end(), key) != wentDownThisPump.end();
    }

    // A key-up is held back while its key-down is in this pump, and so is
    // every event after a held one, to keep their order.
    bool holdsBack(const SDL_Event& event) const
    {
        return !later.empty() || (event.type == SDL_KEYUP && wentDown(event.key.keysym.sym));
    }

    // The pump ends when the program finds the queue empty.
    void endPump()
    {
        now.swap(later);
        later.clear();
        wentDownThisPump.clear();
    }
};

KeyEventPump& pump()
{
    static KeyEventPump instance;
    return instance;
}

}  // namespace

extern "C" int __wrap_SDL_PollEvent(SDL_Event* event)
{
    KeyEventPump& p = pump();
    // Asking only whether anything waits takes nothing out of the queue.
    if (event == nullptr)
        return !p.now.empty() || __real_SDL_PollEvent(nullptr);
    for (;;) {
        SDL_Event next;
        if (!p.now.empty()) {
            next = p.now.front();
            p.now.pop_front();
        } else if (__real_SDL_PollEvent(&next) == 0) {
            p.endPump();
            return 0;
        }
        if (p.holdsBack(next)) {
            p.later.push_back(next);
            continue;
        }
        if (next.type == SDL_KEYDOWN)
            p.wentDownThisPump.push_back(next.key.keysym.sym);
        *event = next;
        return 1;
    }
}
