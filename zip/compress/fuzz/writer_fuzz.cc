// Any bytes as the old archive of an update (its end record found, its
// directory read, a tagged file merged in and its kept members copied) or
// of a delete (every other member dropped, the rest and what stands before
// them copied); the writer may refuse the archive but must not crash, loop
// or leave files.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "zip/compress/archive_writer.h"
#include "tests/support/fuzz_folder.h"

using namespace vxr;

namespace {

struct World {
  std::string dir;
  mem::Arena arena;
  World() {
    dir = test_support::make_fuzz_folder("vxr_zipw_fuzz");
    std::ofstream(dir + "/A.TXT") << "a tagged file, a tagged file\n";
  }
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
    atexit(remove_world_folder);
    return world;
  }();
  {
    std::ofstream f(w->dir + "/OLD.ZIP", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  w->arena.create(mem::ArenaMode::HEADLESS);
  dos::DosConfig cfg;
  cfg.drives = "C=" + w->dir;
  cfg.linux_cwd = w->dir;
  dos::Dos d(w->arena, cfg);
  zip::WriterSettings s;
  s.work_file = "C:\\VEXAZIP$.$$$";
  s.method = size && (data[0] & 1) ? zip::AddMethod::UPDATE : zip::AddMethod::ADD;
  s.removing = size && (data[0] & 2);
  zip::ArchiveWriter writer(d, s, {});
  int rc = writer.open_target_archive("C:\\OLD.ZIP");
  zip::FoundFile f{"A.TXT", 0x20, 0, 0x5000, 29};
  if (s.removing) {
    for (size_t i = 0; rc == 0 && i < writer.members().size(); i += 2) writer.drop_member(i);
  } else if (rc == 0 && writer.select_tagged_file("A.TXT", f, 1) >= 0) {
    rc = writer.write_members_up_to("C:\\A.TXT", 1);
  }
  if (rc == 0) rc = writer.finish_archive();
  if (rc != 0) writer.abandon();
  return 0;
}
