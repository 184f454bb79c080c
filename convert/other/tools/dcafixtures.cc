// Writes the test kit's DCA documents into a folder, for looking at them
// with the viewer and for the fuzz seeds.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "convert/other/tests/dca_samples.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: dcafixtures FOLDER\n"
                                              "Writes the test kit's DCA Final-Form and RFT documents into FOLDER.\n");
    return argc == 2 ? 0 : 2;
  }
  auto samples = vxr::conv::other::test::fftSamples();
  for (auto& s : vxr::conv::other::test::rftSamples()) samples.push_back(s);
  for (const auto& s : samples) {
    const std::string path = std::string(argv[1]) + "/" + s.name;
    std::ofstream out(path, std::ios::binary);
    out.write(s.document.data(), static_cast<std::streamsize>(s.document.size()));
    if (!out) {
      std::fprintf(stderr, "dcafixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
