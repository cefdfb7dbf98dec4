#include "platform/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Only TrueType and OpenType files count, told by their signature rather
// than their name: a bitmap font would open as well but has no outlines to
// fill. A collection only counts when the face asked for is its first, the
// one the font library opens.
bool isOutlineFontFile(const std::string& path, int faceIndex)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    unsigned char tag[4];
    if (std::fread(tag, 1, sizeof tag, file.get()) != sizeof tag)
        return false;
    static const unsigned char trueType[4] = {0x00, 0x01, 0x00, 0x00};
    const bool outlines = std::memcmp(tag, trueType, 4) == 0 || std::memcmp(tag, "true", 4) == 0 ||
                          std::memcmp(tag, "OTTO", 4) == 0 || std::memcmp(tag, "ttcf", 4) == 0;
    return outlines && faceIndex == 0;
}

std::string matchFace(FcConfig* config, int weight)
{
    PatternPtr request(FcPatternCreate());
    if (!request)
        return {};
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("Arial"));
    FcPatternAddInteger(request.get(), FC_WEIGHT, weight);
    FcPatternAddInteger(request.get(), FC_SLANT, FC_SLANT_ROMAN);
    if (!FcConfigSubstitute(config, request.get(), FcMatchPattern))
        return {};
    FcDefaultSubstitute(request.get());

    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config, request.get(), &result));
    if (!match || result != FcResultMatch)
        return {};
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
        return {};
    int faceIndex = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &faceIndex) != FcResultMatch)
        faceIndex = 0;
    std::string path(reinterpret_cast<const char*>(file));
    if (!isOutlineFontFile(path, faceIndex))
        return {};
    return path;
}

std::string fromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

FontFiles findShowFonts()
{
    FontFiles files{fromEnvironment("INVITATION_FONT_REGULAR"),
                    fromEnvironment("INVITATION_FONT_BOLD")};
    if (files.regular.empty() || files.bold.empty()) {
        // A configuration of our own rather than the library's global one,
        // so that everything fontconfig loads here is released again.
        ConfigPtr config(FcInitLoadConfigAndFonts());
        if (config) {
            if (files.regular.empty())
                files.regular = matchFace(config.get(), FC_WEIGHT_REGULAR);
            if (files.bold.empty())
                files.bold = matchFace(config.get(), FC_WEIGHT_BOLD);
        }
    }
    if (files.regular.empty())
        files.regular = "/arial.ttf";
    if (files.bold.empty())
        files.bold = "/arialbd.ttf";
    return files;
}
