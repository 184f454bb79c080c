// The Write converter on any bytes: it must not crash or hang, and it must
// leave nothing behind but the document and its finished target.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/engine/engine.h"
#include "convert/microsoft/write_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "vxr_write_fuzz_XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  const std::string in = (dir / "t.wri").string(), out = (dir / "t.int").string();
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string args[] = {"vxr_vwwr", in, "/B", "/V0", "/G1", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(),
                  nullptr};
  vxr::conv::StringConsole console;
  const int code = vxr::conv::runConverter(6, argv, vxr::conv::profile::CC59, &vxr::conv::ms::convertWindowsWrite,
                                           vxr::conv::RunEnvironment{.console = &console});
  // A refused document leaves no target; a converted one leaves only it.
  const bool target = fs::exists(out);
  if (target != (code == 0 || code == 12)) std::abort();
  fs::remove(out);
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path() != in) std::abort();
  return 0;
}
