// Any bytes as a FAT image behind drive A: undelete reads its parameters,
// its FAT and its root directory, runs the conflict analysis and recovers
// the first candidate; nothing may crash, loop or write outside the image.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/fuzz_folder.h"
#include "tools/undelete_scan.h"

using namespace vxr;

namespace {

struct World {
  std::string dir, img;
  mem::Arena arena;
};
World* world = nullptr;

void remove_world_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(world->dir, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = [] {
    world = new World;
    world->dir = test_support::make_fuzz_folder("vxr_undelete_fuzz");
    world->img = world->dir + "/a.img";
    atexit(remove_world_folder);
    return world;
  }();
  {
    std::ofstream f(w->img, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  w->arena.create(mem::ArenaMode::HEADLESS);
  dos::DosConfig cfg;
  cfg.drives = "C=" + w->dir + ";A=" + w->img;
  cfg.linux_cwd = w->dir;
  dos::Dos d(w->arena, cfg);
  std::optional<tools::DiskParameters> p = tools::read_disk_parameters(d, 0);
  if (!p) return 0;
  std::optional<tools::FreeSpace> space = tools::free_space_query(d, 0);
  std::vector<uint8_t> buffer(size_t(0xFFFF) * 16 / 4);
  tools::UndeleteDisk disk(d, *p, buffer);
  if (disk.read_fat()) return 0;
  tools::ScanResult scan = tools::scan_for_erased(disk, 0, space ? space->free_bytes : 0, 64);
  if (!scan.message && !scan.candidates.empty()) tools::recover_candidate(d, *p, scan.candidates[0], "A:\\FUZZ.BIN");
  return 0;
}
