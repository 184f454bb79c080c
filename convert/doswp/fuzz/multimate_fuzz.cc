// The MultiMate converter on any bytes, with or without a footnote file
// beside the document: it must not crash or hang, and it must leave nothing
// behind but its inputs and its finished target. An input whose first byte
// is odd carries the document's length in its next four bytes (little
// endian); the bytes after the document are the footnote file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/doswp/multimate_reader.h"
#include "convert/engine/engine.h"
#include "convert/engine/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::fuzz::FuzzFolder folder("vxr_multimate_fuzz");
  if (size < 1) return 0;
  const std::string in = folder.file("t.doc"), notes = folder.file("t.fnt"), out = folder.file("t.int");
  size_t length = size - 1;
  const bool withNotes = (data[0] & 1) != 0 && size >= 5;
  if (withNotes) {
    length = static_cast<size_t>(data[1] | data[2] << 8 | data[3] << 16 | static_cast<size_t>(data[4]) << 24);
    length = length > size - 5 ? size - 5 : length;
    std::ofstream(notes, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 5 + length), static_cast<std::streamsize>(size - 5 - length));
  }
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(data + (withNotes ? 5 : 1)), static_cast<std::streamsize>(length));
  std::string args[] = {"vxr_v_mm", in, "/B", "/V0", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  vxr::conv::StringConsole console;
  const int code = vxr::conv::runConverter(5, argv, vxr::conv::profile::CC40, &vxr::conv::doswp::mmConvert,
                                           vxr::conv::RunEnvironment{.console = &console});
  if (std::filesystem::exists(out) != (code == 0 || code == 12)) std::abort();
  std::filesystem::remove(out);
  std::filesystem::remove(notes);
  if (!folder.holdsOnly({"t.doc"})) std::abort();
  return 0;
}
