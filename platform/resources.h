#pragma once

#include <cstddef>

// The bytes of a named resource carried inside the program. A name that is
// not embedded gives no data and size 0; the bytes are read-only and live as
// long as the program.
struct ResourceBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Names match exactly, case included.
ResourceBytes findResource(const char* name);

// Lets a test put other bytes (damaged ones, say) under a name. The caller
// keeps the bytes alive until clearResourceOverrides(). A null data pointer
// makes the name look missing.
void overrideResource(const char* name, const unsigned char* data, std::size_t size);
void clearResourceOverrides();
