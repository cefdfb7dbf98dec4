#include "platform/resources.h"

#include <windows.h>

namespace {

// The resource compiler stores names in upper case and the lookup ignores
// case, so a name with a lower-case letter would find a resource it does not
// name exactly.
bool hasLowerCase(const char* name)
{
    for (; *name != '\0'; ++name) {
        if (*name >= 'a' && *name <= 'z')
            return true;
    }
    return false;
}

}  // namespace

ResourceBytes findEmbeddedResource(const char* name)
{
    if (name == nullptr || hasLowerCase(name))
        return {};
    HRSRC found = FindResourceA(nullptr, name, RT_RCDATA);
    if (found == nullptr)
        return {};
    const DWORD size = SizeofResource(nullptr, found);
    // On 32- and 64-bit Windows the loaded resource is the address of its
    // bytes inside the mapped program; there is nothing to lock.
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (loaded == nullptr)
        return {};
    ResourceBytes bytes;
    bytes.data = static_cast<const unsigned char*>(loaded);
    bytes.size = size;
    bytes.loaded = loaded;
    return bytes;
}

void releaseResource(const ResourceBytes& bytes)
{
    if (bytes.loaded != nullptr)
        FreeResource(const_cast<void*>(bytes.loaded));
}
