#include "platform/resources.h"

#include "platform/embedded_assets.h"

#include <cstring>

ResourceBytes findEmbeddedResource(const char* name)
{
    if (name == nullptr)
        return {};
    for (const EmbeddedAsset* asset = embeddedAssets; asset->name != nullptr; ++asset) {
        if (std::strcmp(asset->name, name) == 0) {
            ResourceBytes bytes;
            bytes.data = asset->begin;
            bytes.size = static_cast<std::size_t>(asset->end - asset->begin);
            return bytes;
        }
    }
    return {};
}

// The bytes are part of the program's image and live as long as it does.
void releaseResource(const ResourceBytes&) {}
