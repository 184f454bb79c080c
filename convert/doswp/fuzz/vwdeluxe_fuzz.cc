// The Volkswriter Deluxe converter on any bytes, with or without a format
// file beside the document: it must not crash or hang, and it must leave
// nothing behind but its inputs and its finished target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/doswp/vwdeluxe_reader.h"
#include "convert/engine/engine.h"
#include "convert/engine/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::fuzz::FuzzFolder folder("vxr_vwdeluxe_fuzz");
  const std::string in = folder.file("t.txt"), format = folder.file("t.fmt"), out = folder.file("t.int");
  // An odd first byte: the next 384 bytes are the format file.
  const bool withFormat = size > 385 && (data[0] & 1);
  const size_t skip = withFormat ? 385 : 0;
  if (withFormat) std::ofstream(format, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), 384);
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data + skip), static_cast<std::streamsize>(size - skip));
  std::string args[] = {"vxr_vvk2", in, "/B", "/V0", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  vxr::conv::StringConsole console;
  const int code = vxr::conv::runConverter(5, argv, vxr::conv::profile::CC39, &vxr::conv::doswp::vwConvert,
                                           vxr::conv::RunEnvironment{.console = &console});
  if (std::filesystem::exists(out) != (code == 0 || code == 12)) std::abort();
  std::filesystem::remove(out);
  std::filesystem::remove(format);
  if (!folder.holdsOnly({"t.txt"})) std::abort();
  return 0;
}
