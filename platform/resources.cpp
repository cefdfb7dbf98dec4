#include "platform/resources.h"

#include "platform/embedded_assets.h"

#include <cstring>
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
    for (const EmbeddedAsset* asset = embeddedAssets; asset->name != nullptr; ++asset) {
        if (std::strcmp(asset->name, name) == 0)
            return {asset->begin, static_cast<std::size_t>(asset->end - asset->begin)};
    }
    return {};
}

void overrideResource(const char* name, const unsigned char* data, std::size_t size)
{
    ResourceBytes bytes;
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
