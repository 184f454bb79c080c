// Writes the test kit's WordPerfect 6 documents into a folder, one file a
// fixture (name.wpd), to look at them with other tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/wordperfect/tests/wp6_fixtures.h"
#include "platform/tools/tool_usage.h"

int main(int argc, char** argv) {
  static constexpr char USAGE[] = "usage: wp6fixtures FOLDER\n  writes the test kit's WordPerfect 6 documents into FOLDER, one NAME.wpd a fixture\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  for (const vxr::wp::test::Wp6Fixture& f : vxr::wp::test::wp6Fixtures()) {
    const vxr::wp::test::Bytes doc = f.make();
    const std::string path = std::string(argv[1]) + "/" + f.name + ".wpd";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(doc.data()), static_cast<std::streamsize>(doc.size()));
    if (!out) {
      std::fprintf(stderr, "wp6fixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
