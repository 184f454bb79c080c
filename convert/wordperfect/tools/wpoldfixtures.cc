// Writes the test kit's WordPerfect 4 documents into a folder, one file a
// fixture (name.wp), to look at them with other tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/wordperfect/tests/wp4_builder.h"
#include "platform/tools/tool_usage.h"

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: wpoldfixtures FOLDER\n  writes the test kit's WordPerfect 4 documents into FOLDER, one NAME.wp a fixture\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  for (const vxr::wp::test::Wp4Fixture& f : vxr::wp::test::wp4Fixtures()) {
    const std::string path = std::string(argv[1]) + "/" + f.name + ".wp";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.document.data()), static_cast<std::streamsize>(f.document.size()));
    if (!out) {
      std::fprintf(stderr, "wpoldfixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
