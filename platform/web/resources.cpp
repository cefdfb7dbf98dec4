#include "platform/resources.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The page's data package puts each resource in /resources under its name.
// A file is read once and kept, as the program image keeps them elsewhere.
std::map<std::string, std::vector<unsigned char>>& loadedFiles()
{
    static std::map<std::string, std::vector<unsigned char>> files;
    return files;
}

bool isPlainName(const char* name)
{
    if (*name == '\0')
        return false;
    for (const char* at = name; *at != '\0'; ++at) {
        if (*at == '/' || *at == '.')
            return false;
    }
    return true;
}

}  // namespace

ResourceBytes findEmbeddedResource(const char* name)
{
    if (name == nullptr || !isPlainName(name))
        return {};
    auto& files = loadedFiles();
    auto found = files.find(name);
    if (found == files.end()) {
        const std::string path = std::string("/resources/") + name;
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file)
            return {};
        std::vector<unsigned char> bytes;
        unsigned char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        found = files.emplace(name, std::move(bytes)).first;
    }
    if (found->second.empty())
        return {};
    ResourceBytes bytes;
    bytes.data = found->second.data();
    bytes.size = found->second.size();
    return bytes;
}

// The bytes stay for as long as the program runs, as they would in its image.
void releaseResource(const ResourceBytes&) {}
