// Writes the test kit's Manuscript documents into a folder, for looking at them
// with the viewer and for the fuzz seeds.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "convert/other/tests/manuscript_samples.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: lmfixtures FOLDER\n"
                                              "Writes the test kit's Lotus Manuscript documents into FOLDER.\n");
    return argc == 2 ? 0 : 2;
  }
  const auto samples = vxr::conv::other::test::manuscriptSamples();
  for (const auto& s : samples) {
    const std::string path = std::string(argv[1]) + "/" + s.name;
    std::ofstream out(path, std::ios::binary);
    out.write(s.document.data(), static_cast<std::streamsize>(s.document.size()));
    if (!out) {
      std::fprintf(stderr, "lmfixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
