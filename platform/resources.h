#pragma once

#include <cstddef>

// The bytes of a named resource carried inside the program. A name that is
// not embedded gives no data and size 0; the bytes are read-only.
struct ResourceBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // What releaseResource() gives back to the system; null when there is
    // nothing to give back.
    const void* loaded = nullptr;
};

// Names match exactly, case included.
ResourceBytes findResource(const char* name);

// Called once the bytes have been read (decoded, or copied by whoever needs
// them longer): after it they may no longer be used. On Linux the bytes are
// part of the program's image and stay; on Windows the loaded resource is
// freed.
void releaseResource(const ResourceBytes& bytes);

// Lets a test put other bytes (damaged ones, say) under a name. The caller
// keeps the bytes alive until clearResourceOverrides(). A null data pointer
// makes the name look missing.
void overrideResource(const char* name, const unsigned char* data, std::size_t size);
void clearResourceOverrides();

// The program's own resource of that name, without looking at overrides.
ResourceBytes findEmbeddedResource(const char* name);
