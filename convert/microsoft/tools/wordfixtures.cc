// Writes the test kit's Word for Windows and Word for the Macintosh
// documents into a folder, to look at them with other tools or to seed a
// fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/microsoft/tests/winword_builder.h"
#include "platform/tools/tool_usage.h"

namespace {

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "wordfixtures: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: wordfixtures FOLDER\n  writes the test kit's Word for Windows 1.x/2.0 and Word for the Macintosh\n"
      "  4.0/5.0 documents into FOLDER\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  using namespace vxr::conv::ms::test;
  const std::string folder = argv[1] + std::string("/");
  bool ok = true;
  for (const KitDocument& d : kitDocuments()) ok = ok && write(folder + d.name, d.bytes);
  return ok ? 0 : 1;
}
