// The WordStar 2000 converter on any bytes, with or without a printer
// description beside the document: no crash, no hang, and nothing left
// behind but its inputs and a finished target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/doswp/ws2000_reader.h"
#include "convert/engine/engine.h"
#include "convert/engine/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::fuzz::FuzzFolder folder("vxr_ws2000_fuzz");
  const std::string in = folder.file("t.ws2"), printer = folder.file("TESTPRN"), out = folder.file("t.int");
  // An odd first byte: the next 400 bytes are the printer description TESTPRN.
  constexpr size_t PRINTER = 400;
  const bool withPrinter = size > PRINTER + 1 && (data[0] & 1);
  const size_t skip = withPrinter ? PRINTER + 1 : 0;
  if (withPrinter) std::ofstream(printer, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), PRINTER);
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data + skip), static_cast<std::streamsize>(size - skip));
  std::string args[] = {"vxr_vws2", in, "/B", "/V0", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  vxr::conv::StringConsole console;
  const int code = vxr::conv::runConverter(5, argv, vxr::conv::profile::CC40, &vxr::conv::doswp::convertWordStar2000,
                                           vxr::conv::RunEnvironment{.console = &console});
  if (std::filesystem::exists(out) != (code == 0 || code == 12)) std::abort();
  std::filesystem::remove(out);
  std::filesystem::remove(printer);
  if (!folder.holdsOnly({"t.ws2"})) std::abort();
  return 0;
}
