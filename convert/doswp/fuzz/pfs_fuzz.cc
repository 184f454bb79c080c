// The PFS converter on any bytes: it must not crash or
// hang, and it must leave nothing behind but its input and its finished target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/doswp/pfs_reader.h"
#include "convert/engine/engine.h"
#include "convert/engine/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::fuzz::FuzzFolder folder("vxr_pfs_fuzz");
  const std::string in = folder.file("t.doc"), out = folder.file("t.int");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string args[] = {"vxr_vpfs", in, "/B", "/V0", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  vxr::conv::StringConsole console;
  const int code = vxr::conv::runConverter(5, argv, vxr::conv::profile::CC39, &vxr::conv::doswp::convertPfs,
                                           vxr::conv::RunEnvironment{.console = &console});
  if (std::filesystem::exists(out) != (code == 0 || code == 12)) std::abort();
  std::filesystem::remove(out);
  if (!folder.holdsOnly({"t.doc"})) std::abort();
  return 0;
}
