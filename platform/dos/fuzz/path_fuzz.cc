// Program-given text through the name rules and the resolver: any bytes as
// a path, a tail, a pattern, a drive list; nothing may crash or escape.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dir_cache.h"
#include "platform/dos/dos.h"
#include "platform/dos/tail.h"
#include "tests/support/fuzz_folder.h"

using namespace vxr;
using namespace vxr::dos;

namespace {
// Feeds the same input bytes to the name parsers, the path resolver and the search. One world is
// built on the first run and kept for later ones: a small folder tree served as C, with its
// subfolder as D. Files are only opened for reading, so the tree stays the same between runs, and
// the destructor removes it.
struct World {
  std::string dir;
  mem::Arena arena;
  std::unique_ptr<Dos> dos;
  World() {
    dir = test_support::make_fuzz_folder("vxr_path_fuzz");
    mkdir((dir + "/Sub Dir").c_str(), 0755);
    std::ofstream(dir + "/Sub Dir/My File.txt") << "x";
    std::ofstream(dir + "/A.TXT") << "a";
    arena.create(mem::ArenaMode::HEADLESS);
    DosConfig cfg;
    cfg.drives = "C=" + dir + ";D=" + dir + "/Sub Dir,ro";
    cfg.linux_cwd = dir;
    dos = std::make_unique<Dos>(arena, cfg);
  }
  ~World() { std::filesystem::remove_all(dir); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  std::string s(reinterpret_cast<const char*>(data), size);
  Dos& dos = *w.dos;
  dos.truename(s);
  auto h = dos.open(s, OPEN_READ);
  if (h.ok()) dos.close(h.value);
  // The buffer lives for one run only, so set_dta must come before the search each time.
  uint8_t dta[DTA_SIZE];
  dos.set_dta(dta);
  for (Status st = dos.find_first(s, 0x3F); st.ok(); st = dos.find_next()) {
  }
  dos.get_attributes(s);
  split_tail(s);
  unescape_bytes(escape_bytes(s));
  std::vector<DriveSpec> specs;
  std::string err;
  parse_drive_specs(s, specs, err);
  FcbName f;
  parse_component(s, true, f);
  make_alias(alias_basis(s), unsigned(size));
  return 0;
}
