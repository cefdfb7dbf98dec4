#pragma once

// One file built into the executable, as the build lists it. The table ends
// with an entry whose name is null.
struct EmbeddedAsset {
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};

extern const EmbeddedAsset embeddedAssets[];
