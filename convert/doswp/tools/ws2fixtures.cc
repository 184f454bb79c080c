// Writes the test kit's WordStar 2000 letter and its printer description
// into a folder, for looking at them with the viewer and for the fuzz seeds.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "convert/doswp/tests/ws2000_builder.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: ws2fixtures FOLDER\n"
                                              "Writes LETTER.WS2 and its printer description TESTPRN into FOLDER.\n");
    return argc == 2 ? 0 : 2;
  }
  using namespace vxr::conv::doswp::test;
  for (const auto& [name, bytes] : {std::pair{"LETTER.WS2", ws2SampleLetter()}, std::pair{"TESTPRN", ws2SamplePrinterFile()}}) {
    const std::string path = std::string(argv[1]) + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "ws2fixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
