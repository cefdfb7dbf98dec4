/*
 * Looks a resource up by its exact name, first among the overrides and then among the program's
 * own.
 */
#include "platform/resources.h"

#include <string>
#include <vector>

namespace {

struct Override {
    std::string name;
    ResourceBytes bytes;
};

std::vector<Override>& overrides()
{
    static std::vector<Override> list;
    return list;
}

}  // namespace

ResourceBytes findResource(const char* name)
{
    if (name == nullptr)
        return {};
    for (const Override& entry : overrides()) {
        if (entry.name == name)
            return entry.bytes;
    }
    return findEmbeddedResource(name);
}

void overrideResource(const char* name, const unsigned char* data, std::size_t size)
{
    ResourceBytes bytes;
    // With null data the size is dropped as well; the empty entry stays in the list and hides the
    // program's own resource.
    if (data != nullptr)
        bytes = {data, size};
    for (Override& entry : overrides()) {
        if (entry.name == name) {
            entry.bytes = bytes;
            return;
        }
    }
    overrides().push_back({name, bytes});
}

void clearResourceOverrides()
{
    overrides().clear();
}
