// Writes the test kit's documents of the other formats into a folder, for
// looking at them with the viewer and for the fuzz seeds: one table row a
// format.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "convert/other/tests/framework_builder.h"
#include "convert/other/tests/other_samples.h"
#include "convert/other/tests/qa_builder.h"

namespace {

using vxr::conv::other::test::Sample;

// Writes the sample documents of several formats into the folder named on the command line. Each
// table row pairs a name, shown in the usage text, with the function that makes the samples; main
// runs through the rows and stops at the first file it cannot write. A new format needs only a new
// row.
struct Format {
  const char* name;
  std::vector<Sample> (*samples)();
};

const Format FORMATS[] = {
    {"Enable", &vxr::conv::other::test::enableSamples},
    {"RapidFile", &vxr::conv::other::test::rapidFileSamples},
    {"Framework", &vxr::conv::other::test::frameworkSamples},
    {"Q&A Write", &vxr::conv::other::test::qaSamples},
};

void usage(FILE* to) {
  std::fprintf(to, "usage: otherfixtures FOLDER\nWrites the test kit's documents of these formats into FOLDER:");
  for (const Format& f : FORMATS) std::fprintf(to, " %s", f.name);
  std::fprintf(to, ".\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  // A leading dash is refused, so that a mistyped option is not taken for a folder.
  if (argc != 2 || argv[1][0] == '-') {
    usage(stderr);
    return 2;
  }
  for (const Format& f : FORMATS) {
    for (const Sample& s : f.samples()) {
      const std::string path = std::string(argv[1]) + "/" + s.name;
      std::ofstream out(path, std::ios::binary);
      out.write(s.document.data(), static_cast<std::streamsize>(s.document.size()));
      // A failed open also leaves the stream in error, so this one check covers a missing folder
      // too.
      if (!out) {
        std::fprintf(stderr, "otherfixtures: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
