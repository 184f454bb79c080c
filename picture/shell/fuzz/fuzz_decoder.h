// One fuzz run of a picture decoder through the whole conversion: no crash,
// no hang, and a failed conversion leaves no temporary file behind. Each
// format's fuzz target is this with its decoder entry.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture/shell/conversion.h"
#include "picture/shell/host_file.h"
#include "tests/support/fuzz_folder.h"

namespace vxr::picture {

inline int fuzz_decoder(const uint8_t* data, size_t size, DecoderEntry decoder) {
  // One folder for the run, removed at exit.
  static const struct Dir {
    std::string path;
    Dir() {
      path = test_support::make_fuzz_folder("vxr_picture_fuzz");
    }
    ~Dir() {
      std::remove((path + "/in.pic").c_str());
      std::remove((path + "/vxr_view.tmp").c_str());
      rmdir(path.c_str());
    }
  } dir_record;
  const std::string& dir = dir_record.path;
  const std::string pic = dir + "/in.pic", tmp = dir + "/vxr_view.tmp";
  FILE* f = std::fopen(pic.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // The store's memory follows the size, so small inputs also take the spill path.
  size_t memory = (size & 3) == 0 ? 0 : (size & 3) == 1 ? 2048 : size_t(1) << 20;
  ConsoleHooks hooks;
  ProgressBox box(hooks, 7);
  ConvertedPictureStore store;
  int r = convert_picture(pic, tmp, decoder, store, box, memory);
  if (r != 0 && file_exists(tmp)) std::abort();
  if (r == 0) {
    if (store.temp_open_for_display(tmp) == 0) {
      uint8_t buf[4096];
      while (store.temp_read(buf, sizeof buf) > 0) {
      }
      store.temp_finish();
    }
    file_delete(tmp);
  }
  return 0;
}

}  // namespace vxr::picture
