#include "engine/gl_extensions.h"

#include "platform/gl_proc_address.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace glext {
#define GLEXT_ENTRY_POINT(type, name) type name = nullptr;
#include "engine/gl_entry_points.inc"
#undef GLEXT_ENTRY_POINT
}  // namespace glext

namespace {

// Every glext pointer with the name the driver knows it by. The pointers have
// as many types as there are functions, so each slot stores through a small
// function of its own rather than through a type-punned pointer.
struct EntryPoint {
    const char* name;
    void (*store)(void* address);
};

const EntryPoint kEntryPoints[] = {
#define GLEXT_ENTRY_POINT(type, name)                                                  \
    {#name, [](void* address) {                                                        \
         glext::name = reinterpret_cast<decltype(glext::name)>(address);               \
     }},
#include "engine/gl_entry_points.inc"
#undef GLEXT_ENTRY_POINT
};

// Inside this namespace the bare name of an entry point is its slot in
// kEntryPoints, which keeps the table of names readable; outside it the same
// names are gl.h's functions.
namespace slot {

enum Id : unsigned short {
#define GLEXT_ENTRY_POINT(type, name) name,
#include "engine/gl_entry_points.inc"
#undef GLEXT_ENTRY_POINT
    count
};

struct Extension {
    const char* name;
    const char* extends;  // a name whose entry points come first, or nullptr
    std::initializer_list<Id> entryPoints;
};

constexpr Extension kExtensions[] = {
#include "engine/gl_extension_table.inc"
};

}  // namespace slot

static_assert(std::size(kEntryPoints) == slot::count, "one slot per entry point");

constexpr bool sameName(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A version's list may only extend a name listed before it, which also
// rules out a loop in the chain.
constexpr bool everyBaseListedEarlier()
{
    for (std::size_t i = 0; i < std::size(slot::kExtensions); ++i) {
        const char* base = slot::kExtensions[i].extends;
        if (base == nullptr)
            continue;
        bool found = false;
        for (std::size_t j = 0; j < i && !found; ++j)
            found = sameName(slot::kExtensions[j].name, base);
        if (!found)
            return false;
    }
    return true;
}
static_assert(everyBaseListedEarlier(), "a list extends an unknown or later name");

ProcLookup gLookup = platformGetProcAddress;

const slot::Extension* findExtension(const char* name)
{
    for (const slot::Extension& extension : slot::kExtensions) {
        if (std::strcmp(extension.name, name) == 0)
            return &extension;
    }
    return nullptr;
}

bool lookUpEntryPoints(const slot::Extension& extension)
{
    if (extension.extends != nullptr && !lookUpEntryPoints(*findExtension(extension.extends)))
        return false;
    for (slot::Id id : extension.entryPoints) {
        void* address = gLookup(kEntryPoints[id].name);
        // Stored even when null, so a pointer never outlives a failed lookup.
        kEntryPoints[id].store(address);
        if (address == nullptr)
            return false;
    }
    return true;
}

}  // namespace

ProcLookup setProcLookup(ProcLookup lookup)
{
    ProcLookup previous = gLookup;
    gLookup = lookup != nullptr ? lookup : platformGetProcAddress;
    return previous;
}

bool loadExtension(const char* name)
{
    if (name == nullptr)
        return false;
    const slot::Extension* extension = findExtension(name);
    return extension != nullptr && lookUpEntryPoints(*extension);
}
