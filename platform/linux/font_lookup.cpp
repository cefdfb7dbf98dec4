#include "platform/linux/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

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

// Families made to Arial's metrics, which fontconfig offers in its place:
// with one of them every word and page line stands where it was laid out.
bool hasArialMetrics(FcPattern* match)
{
    static const char* const kMetricFamilies[] = {"Arial", "Liberation Sans", "Arimo", "Albany AMT"};
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        for (const char* metricFamily : kMetricFamilies) {
            if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(metricFamily)) == 0)
                return true;
        }
    }
    return false;
}

// The face fontconfig offers for Arial at the weight, if it is an outline
// font; only one with Arial's metrics when metricOnly is set.
std::string matchFace(FcConfig* config, int weight, bool metricOnly)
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
    if (metricOnly && !hasArialMetrics(match.get()))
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

// The shipped face, if the folder holds it.
std::string shippedFace(const std::string& folder, const char* name)
{
    if (folder.empty())
        return {};
    std::string path = folder + "/" + name;
    return isOutlineFontFile(path, 0) ? path : std::string();
}

// The folder of the running program, empty when the system cannot say.
std::string programFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

}  // namespace

FontFiles findShowFontsWithShipped(const std::string& shippedFolder)
{
    FontFiles files{fromEnvironment("INVITATION_FONT_REGULAR"),
                    fromEnvironment("INVITATION_FONT_BOLD")};
    if (!files.regular.empty() && !files.bold.empty())
        return files;

    // A configuration of our own rather than the library's global one, so
    // that everything fontconfig loads here is released again.
    ConfigPtr config(FcInitLoadConfigAndFonts());
    // First choice, a face with Arial's metrics from the system; then the
    // faces shipped with the program; then whatever the system offers.
    auto find = [&](std::string& face, int weight, const char* shippedName) {
        if (!face.empty())
            return;
        if (config)
            face = matchFace(config.get(), weight, true);
        if (face.empty())
            face = shippedFace(shippedFolder, shippedName);
        if (face.empty() && config)
            face = matchFace(config.get(), weight, false);
    };
    find(files.regular, FC_WEIGHT_REGULAR, kShippedRegularFont);
    find(files.bold, FC_WEIGHT_BOLD, kShippedBoldFont);

    if (files.regular.empty())
        files.regular = "/arial.ttf";
    if (files.bold.empty())
        files.bold = "/arialbd.ttf";
    return files;
}

FontFiles findShowFonts()
{
    const std::string folder = programFolder();
    return findShowFontsWithShipped(folder.empty() ? folder : folder + "/fonts");
}
