// Writes the test kit's WordPerfect 5 documents into a folder, one file a
// fixture (name.wp), to look at them with other tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/wordperfect/tests/wp5_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wp5fixtures FOLDER\n");
    return 2;
  }
  for (const vxr::wp::test::Wp5Fixture& f : vxr::wp::test::wp5Fixtures()) {
    const vxr::wp::test::Bytes doc = f.make();
    const std::string path = std::string(argv[1]) + "/" + f.name + ".wp";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(doc.data()), static_cast<std::streamsize>(doc.size()));
    if (!out) {
      std::fprintf(stderr, "wp5fixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
