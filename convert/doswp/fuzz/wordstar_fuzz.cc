// The WordStar converter on any bytes: it must not crash or hang, and it
// must leave nothing behind but the document and its finished target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/doswp/wordstar_reader.h"
#include "convert/engine/engine.h"
#include "convert/engine/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::fuzz::FuzzFolder folder("vxr_wordstar_fuzz");
  const std::string in = folder.file("t.ws"), out = folder.file("t.int");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The second /V letter, chosen by the first byte, turns justification on.
  std::string args[] = {"vxr_v_ws", in, "/B", size > 0 && (data[0] & 1) ? "/V0L" : "/V0", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  vxr::conv::StringConsole console;
  const int code = vxr::conv::runConverter(5, argv, vxr::conv::profile::CC59, &vxr::conv::doswp::convertWordStar,
                                           vxr::conv::RunEnvironment{.console = &console});
  if (std::filesystem::exists(out) != (code == 0 || code == 12)) std::abort();
  std::filesystem::remove(out);
  if (!folder.holdsOnly({"t.ws"})) std::abort();
  return 0;
}
