// Writes the test kit's XyWrite documents into a folder, for looking at
// them with the viewer and for the fuzz seeds.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "convert/doswp/tests/xywrite_builder.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: xyfixtures FOLDER\nWrites the test kit's XyWrite documents into FOLDER.\n");
    return argc == 2 ? 0 : 2;
  }
  for (const auto& s : vxr::conv::doswp::test::xySamples()) {
    const std::string path = std::string(argv[1]) + "/" + s.name;
    std::ofstream out(path, std::ios::binary);
    out.write(s.document.data(), static_cast<std::streamsize>(s.document.size()));
    if (!out) {
      std::fprintf(stderr, "xyfixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
