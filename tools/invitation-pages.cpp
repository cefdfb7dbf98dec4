// Prints the reader's pages as UTF-8 text, one output line for each line the
// reader draws, for the release's info text and for timing a video's page
// turns by the pages' lengths.
//
//   invitation-pages [PAGE]
//
// PAGE (1 to 4) prints that page alone; without it all four follow one
// another, each ended by a line that holds only a form feed.

#include "show/page_texts.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The pages are ISO 8859-1, whose code points are the first 256 of Unicode.
std::string latin1ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

bool print(const std::string& text)
{
    const std::string utf8 = latin1ToUtf8(text);
    return std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size();
}

}  // namespace

int main(int argc, char** argv)
{
    const int pageCount = static_cast<int>(sizeof pageTexts / sizeof pageTexts[0]);
    if (argc > 2 || (argc == 2 && (std::strlen(argv[1]) != 1 || argv[1][0] < '1' || argv[1][0] > '0' + pageCount))) {
        std::fprintf(stderr, "usage: invitation-pages [PAGE]   (PAGE: 1 to %d)\n", pageCount);
        return 2;
    }
    bool written = true;
    if (argc == 2) {
        written = print(pageTexts[argv[1][0] - '1']);
    } else {
        for (const std::string& page : pageTexts)
            written = written && print(page) && print("\f\n");
    }
    if (std::fflush(stdout) != 0 || !written) {
        std::perror("invitation-pages: cannot write");
        return 1;
    }
    return 0;
}
