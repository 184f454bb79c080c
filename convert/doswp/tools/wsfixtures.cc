// Writes the test kit's WordStar documents into a folder, one file a
// fixture (name.ws), to look at them with other tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/doswp/tests/wordstar_builder.h"
#include "platform/tools/tool_usage.h"

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: wsfixtures FOLDER\n  writes the test kit's WordStar documents into FOLDER, one NAME.ws a fixture\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  for (const auto& f : vxr::conv::doswp::test::wordStarFixtures()) {
    const std::string doc = f.make();
    const std::string path = std::string(argv[1]) + "/" + f.name + ".ws";
    std::ofstream out(path, std::ios::binary);
    out.write(doc.data(), static_cast<std::streamsize>(doc.size()));
    if (!out) {
      std::fprintf(stderr, "wsfixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
