// Emscripten's SDL calls every key "unknown key"; the log should name them
// as SDL 1.2 does on the desktop. This definition takes the place of the
// browser library's.

#include <SDL.h>

#include <array>

namespace {

using Names = std::array<const char*, 256>;

Names makeNames()
{
    Names names{};
    // Printable keys are named by their character, as SDL 1.2 names them.
    static char printable[128][2];
    for (int key = 33; key < 127; ++key) {
        printable[key][0] = static_cast<char>(key);
        printable[key][1] = '\0';
        names[key] = printable[key];
    }
    names[8] = "backspace";
    names[9] = "tab";
    names[12] = "clear";
    names[13] = "return";
    names[19] = "pause";
    names[27] = "escape";
    names[32] = "space";
    names[127] = "delete";
    return names;
}

}  // namespace

extern "C" const char* SDL_GetKeyName(SDL_Keycode key)
{
    static const Names names = makeNames();
    if (key >= 0 && key < 256 && names[key] != nullptr)
        return names[key];
    return "unknown key";
}
