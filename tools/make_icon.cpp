// Draws the program's icon into a folder:
//
//   make_icon OUTDIR
//
// writes OUTDIR/ICONEN.ico: the moth at 48, 32, 24 and 16 pixels, each in
// 32-bit colour with a soft alpha glow, 24-bit colour, 256 and 16 colours,
// the last three with hard edges over a transparency mask. Largest and
// deepest first. The output depends on nothing but this code.

#include <cstdio>
#include <string>
#include <vector>

#include "icon/ico.h"
#include "icon/moth_icon.h"
#include "write_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const int kSizes[] = {48, 32, 24, 16};
  const int kDepths[] = {32, 24, 8, 4};
  std::vector<icon::IconImage> images;
  for (int size : kSizes) {
    const icon::MothLight light = icon::drawMoth(size);
    const std::vector<icon::Rgba> glowing = icon::glowingMoth(light), masked = icon::maskedMoth(light);
    for (int depth : kDepths) images.push_back({size, depth, depth == 32 ? glowing : masked});
  }
  const std::string path = std::string(argv[1]) + "/ICONEN.ico";
  if (!writeFile(path, icon::encodeIco(images))) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
