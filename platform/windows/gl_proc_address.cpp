#include "platform/gl_proc_address.h"

#include <windows.h>

#include <cstdint>

void* platformGetProcAddress(const char* name)
{
    const PROC address = wglGetProcAddress(name);
    // Some drivers answer a name they do not know with a small number
    // instead of null.
    const auto value = reinterpret_cast<std::intptr_t>(address);
    if (value >= -1 && value <= 3)
        return nullptr;
    return reinterpret_cast<void*>(address);
}
