// Writes the test kit's PFS and IBM Writing Assistant documents into a
// folder, to look at them with other tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/doswp/tests/pfs_builder.h"
#include "platform/tools/tool_usage.h"

namespace {

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "pfsfixtures: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: pfsfixtures FOLDER\n  writes the test kit's PFS and IBM Writing Assistant documents\n"
      "  into FOLDER\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  const std::string folder = argv[1];
  for (const auto& f : vxr::conv::doswp::test::pfsFixtures())
    if (!write(folder + "/" + f.name, f.make())) return 1;
  return 0;
}
