#include "platform/font_lookup.h"

#include <windows.h>
#include <shlobj.h>

namespace {

// The system's font folder, without a trailing separator, or empty when the
// shell cannot tell.
std::string fontFolder()
{
    std::string folder;
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr)
        return folder;
    LPITEMIDLIST fonts = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_FONTS, &fonts)) && fonts != nullptr) {
        // The path is written into memory of the shell's own allocator.
        char* path = static_cast<char*>(allocator->Alloc(MAX_PATH));
        if (path != nullptr) {
            if (SHGetPathFromIDListA(fonts, path) != FALSE)
                folder = path;
            allocator->Free(path);
        }
        allocator->Free(fonts);
    }
    allocator->Release();
    return folder;
}

}  // namespace

FontFiles findShowFonts()
{
    const std::string folder = fontFolder();
    return {folder + "\\arial.ttf", folder + "\\arialbd.ttf"};
}
