// Outside bytes through the browser's own TGA decoder, which builds and runs
// natively. The texture around it is the browser's and is not built here;
// its padding is the desktop's too, which the picture target covers.
//
// The bound on the sides is the format's own, larger than any caller's, so
// that whatever a header can claim is tried.

#include "media/tga_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLargestTgaSide = 65535;

const char* resultName(TgaResult result)
{
    switch (result) {
    case TgaResult::decoded:
        return "decoded";
    case TgaResult::truncated:
        return "truncated";
    case TgaResult::unsupported:
        return "unsupported";
    case TgaResult::badSides:
        return "bad sides";
    case TgaResult::badColourIndex:
        return "bad colour index";
    case TgaResult::overlongRun:
        return "overlong run";
    }
    return "an unknown result";
}

}  // namespace

int fuzzTga(const std::uint8_t* data, std::size_t size)
{
    // Filled in beforehand, so that a failure that forgets to empty it shows.
    DecodedPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.rgba.assign(4, 0xAB);
    const TgaResult result = decodeTga(data, size, kLargestTgaSide, picture);

    const std::size_t texels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    const bool sane = result == TgaResult::decoded
                          ? picture.width >= 1 && picture.height >= 1 && picture.width <= kLargestTgaSide &&
                                picture.height <= kLargestTgaSide && picture.rgba.size() == texels * 4
                          : picture.width == 0 && picture.height == 0 && picture.rgba.empty();
    if (!sane) {
        std::fprintf(stderr, "TGA %s as %d x %d with %zu bytes of texels\n", resultName(result), picture.width,
                     picture.height, picture.rgba.size());
        std::abort();
    }
    return 0;
}

#ifndef INVITATION_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzTga(data, size);
}
#endif
