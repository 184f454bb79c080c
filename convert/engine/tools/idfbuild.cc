// idfbuild: the text form of idfdump back to an intermediate stream.
//   idfbuild [in [out]]     (standard input and output without names)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "convert/engine/idf_text.h"
#include "platform/tools/tool_usage.h"

static constexpr char USAGE[] =
    "usage: idfbuild [IN [OUT]]\n"
    "  the text form of idfdump back to an intermediate stream (standard input and output without names)\n";

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc > 3 || (argc > 1 && argv[1][0] == '-')) return vxr::tools::usage_error(USAGE);
  std::string text;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "idfbuild: cannot read %s\n", argv[1]);
      return 2;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  const vxr::conv::IdfBuild built = vxr::conv::buildIntermediate(text);
  if (!built.ok()) {
    std::fprintf(stderr, "idfbuild: line %d: %s\n", built.line, built.error.c_str());
    return 1;
  }
  FILE* out = argc > 2 ? std::fopen(argv[2], "wb") : stdout;
  // An empty text gives an empty stream, and an empty vector has no data
  // pointer to hand to fwrite.
  bool good = out != nullptr &&
              (built.bytes.empty() || std::fwrite(built.bytes.data(), 1, built.bytes.size(), out) == built.bytes.size()) &&
              std::fflush(out) == 0;
  if (out != nullptr && out != stdout) good = std::fclose(out) == 0 && good;
  if (!good) {
    if (argc > 2) std::remove(argv[2]);  // no half-written stream
    std::fprintf(stderr, "idfbuild: cannot write the stream\n");
    return 2;
  }
  return 0;
}
