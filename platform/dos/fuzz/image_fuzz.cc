// Any bytes as a FAT image behind drive A: the boot sector, the FAT and the
// directories are read, walked and changed through the layer; nothing may
// crash, loop or write outside the image.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/fuzz_folder.h"

using namespace vxr;
using namespace vxr::dos;

namespace {

struct World {
  std::string dir, img;
  mem::Arena arena;
  World() {
    dir = test_support::make_fuzz_folder("vxr_image_fuzz");
    img = dir + "/a.img";
  }
};

World* world = nullptr;

// The world itself lives to the end (its arena may still be mapped); its folder goes.
void remove_world_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(world->dir, ignored);
}

// Every entry of a directory, its files read and its subdirectories walked,
// to a small depth.
void walk(Dos& dos, const std::string& dir, int depth) {
  uint8_t dta[DTA_SIZE] = {};
  dos.set_dta(dta);
  std::string names[16];
  int n = 0;
  for (Status s = dos.find_first(dir + "*.*", 0x3F); s.ok() && n < 16; s = dos.find_next())
    names[n++] = std::string(reinterpret_cast<char*>(dta + 0x1E));
  for (int i = 0; i < n; ++i) {
    if (names[i] == "." || names[i] == "..") continue;
    std::string path = dir + names[i];
    auto h = dos.open(path, OPEN_READ);
    if (h.ok()) {
      char buf[4096];
      for (int k = 0; k < 16 && dos.read(h.value, buf, sizeof buf).value > 0; ++k) {
      }
      dos.close(h.value);
    } else if (depth < 3) {
      walk(dos, path + "\\", depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = [] {
    world = new World;
    atexit(remove_world_folder);
    return world;
  }();
  {
    std::ofstream f(w->img, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  w->arena.create(mem::ArenaMode::HEADLESS);
  DosConfig cfg;
  cfg.drives = "C=" + w->dir + ";A=" + w->img;
  cfg.linux_cwd = w->dir;
  Dos dos(w->arena, cfg);
  auto dpb = dos.drive_parameters(1);
  uint8_t sector[512];
  dos.absolute_read(0, 0, 1, sector);
  walk(dos, "A:\\", 0);
  // Changes on whatever the disk holds: a file grown, cut and erased, a directory made.
  auto h = dos.create("A:\\FUZZ.BIN", 0);
  if (h.ok()) {
    dos.write(h.value, data, uint32_t(size > 3000 ? 3000 : size));
    dos.seek(h.value, 100000, SEEK_FROM_START);
    dos.write(h.value, nullptr, 0);
    dos.seek(h.value, 10, SEEK_FROM_START);
    dos.write(h.value, nullptr, 0);
    dos.close(h.value);
  }
  dos.mkdir("A:\\NEWDIR");
  dos.remove("A:\\FUZZ.BIN");
  dos.disk_free(1);
  (void)dpb;
  return 0;
}
