// Renders the show's six pictures into a folder:
//
//   make_pictures OUTDIR [NAME...]
//
// With names (PIC1 ... KIVO) only those are written. The output depends on
// nothing but this code: the same binary writes the same bytes every run.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pictures/barn.h"
#include "pictures/burn_barrel.h"
#include "pictures/dusk_fields.h"
#include "pictures/grill.h"
#include "pictures/moth.h"
#include "pictures/night_treeline.h"
#include "write_file.h"
#include "pictures/tga.h"

namespace {

using namespace pictures;

// Checks the requested names against a fixed table, then shares the chosen jobs out among threads.
// Each worker claims the next index from a shared counter, calls that job's render function for a
// complete TGA image in memory and hands it to writeFile. The workers share only the counter, the
// failure flag and data they just read, so no lock is needed.
struct Job {
  const char* name;
  const char* description;
  // Receives its own table entry because the lambdas below must capture nothing to convert to a
  // plain function pointer.
  std::vector<uint8_t> (*render)(const Job&);
};

std::vector<uint8_t> grey(const Job& job, const Plane& display, uint32_t seed) {
  return encodeGreyTga(quantize(display, seed), display.w, display.h, {job.name, job.description});
}

const Job kJobs[] = {
    {"PIC1", "Dusk over late-summer fields",
     [](const Job& j) { return grey(j, renderDuskFields(), 1); }},
    {"PIC2", "A fire burning in an old oil drum at night",
     [](const Job& j) { return grey(j, renderBurnBarrel(), 2); }},
    {"PIC3", "Glowing coals and smoke in a grill at night",
     [](const Job& j) { return grey(j, renderGrill(), 3); }},
    {"PIC4", "An old wooden barn in a frozen field",
     [](const Job& j) { return grey(j, renderBarn(), 4); }},
    {"PIC5", "A tree line under a moonlit night sky",
     [](const Job& j) { return grey(j, renderNightTreeline(), 5); }},
    {"KIVO", "A glowing winged moth in the dark",
     [](const Job& j) {
       ColourPicture pic = renderMoth();
       return encodeColourTga(pic.bgr, pic.width, pic.height, {j.name, j.description});
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [NAME...]\n", argv[0]);
    return 2;
  }
  std::string outDir = argv[1];
  // All names are checked before any rendering, so one misspelt name ends the run with nothing
  // written.
  for (int i = 2; i < argc; ++i) {
    bool known = false;
    for (const Job& job : kJobs) known = known || std::strcmp(argv[i], job.name) == 0;
    if (!known) {
      std::fprintf(stderr, "make_pictures: unknown picture %s\n", argv[i]);
      return 2;
    }
  }
  std::vector<const Job*> wanted;
  // Looping over the table rather than the arguments keeps table order and queues a name given
  // twice only once, so no two workers write the same path.
  for (const Job& job : kJobs) {
    bool named = argc == 2;
    for (int i = 2; i < argc; ++i) named = named || std::strcmp(argv[i], job.name) == 0;
    if (named) wanted.push_back(&job);
  }
  // Every picture is a pure function of its code, so they can be rendered
  // side by side without changing a byte.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&]() {
    // Each fetch-and-increment hands out an index once; a worker stops when its index is past the
    // end.
    for (size_t i = next++; i < wanted.size(); i = next++) {
      const Job& job = *wanted[i];
      std::string path = outDir + "/" + job.name + ".tga";
      if (!writeFile(path, job.render(job))) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        // The worker carries on, so one failed write does not cost the remaining pictures.
        failed = true;
      }
    }
  };
  unsigned threads = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown.
  if (threads < 1) threads = 1;
  if (threads > wanted.size()) threads = static_cast<unsigned>(wanted.size());
  std::vector<std::thread> pool;
  // Starts at 1 because the main thread is a worker too: with 4 threads, 3 are spawned.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // Joining must come before failed is read and before the locals the workers hold by reference go
  // away.
  for (std::thread& t : pool) t.join();
  return failed ? 1 : 0;
}
