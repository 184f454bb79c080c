// Writes the test kit's Volkswriter documents into a folder: the Deluxe
// documents with their format files, and the Volkswriter 3/4 and Total
// Word documents, to look at them with other tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/doswp/tests/volkswriter_builder.h"
#include "platform/tools/tool_usage.h"

namespace {

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "vwfixtures: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: vwfixtures FOLDER\n  writes the test kit's Volkswriter documents into FOLDER: deluxe/ with their\n"
      "  format files, and the Volkswriter 3/4 and Total Word documents\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  const std::string folder = argv[1];
  for (const auto& f : vxr::conv::doswp::test::volkswriterFixtures())
    if (!write(folder + "/" + f.name, f.make())) return 1;
  for (const auto& f : vxr::conv::doswp::test::deluxeFixtures()) {
    if (!write(folder + "/DX_" + f.name, f.make())) return 1;
    for (const auto& [name, make] : f.companions)
      if (!write(folder + "/DX_" + name, make())) return 1;
  }
  return 0;
}
