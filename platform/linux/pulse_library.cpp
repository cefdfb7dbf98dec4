#include "platform/linux/pulse_library.h"

#include <dlfcn.h>

namespace {

const PulseLibrary* loadPulseLibrary()
{
    // Never unloaded: the device closes its backend from a static
    // destructor of another file, after this file's statics may be gone.
    void* const handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    static PulseLibrary library;
    bool complete = true;
#define INVITATION_PULSE_LOOKUP(name)                                              \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    INVITATION_PULSE_CALLS(INVITATION_PULSE_LOOKUP)
#undef INVITATION_PULSE_LOOKUP
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    return &library;
}

}  // namespace

const PulseLibrary* pulseLibrary()
{
    static const PulseLibrary* const library = loadPulseLibrary();
    return library;
}
