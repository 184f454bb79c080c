// Writes the test kit's documents of the other converters into a folder,
// for looking at them with the viewer and for the fuzz seeds.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "convert/other/tests/framework_builder.h"
#include "convert/other/tests/qa_builder.h"

int main(int argc, char** argv) {
  const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  if (argc != 2 || help || argv[1][0] == '-') {
    std::fprintf(help ? stdout : stderr, "usage: otherfixtures FOLDER\n"
                 "Writes the test kit's Framework and Q&A Write documents into FOLDER.\n");
    return help ? 0 : 2;
  }
  std::vector<vxr::conv::other::test::Sample> samples = vxr::conv::other::test::frameworkSamples();
  for (auto& s : vxr::conv::other::test::qaSamples()) samples.push_back(s);
  for (const auto& s : samples) {
    const std::string path = std::string(argv[1]) + "/" + s.name;
    std::ofstream out(path, std::ios::binary);
    out.write(s.document.data(), static_cast<std::streamsize>(s.document.size()));
    if (!out) {
      std::fprintf(stderr, "otherfixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
