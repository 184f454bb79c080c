// idfdump: an intermediate stream, one code a line by role name.
//   idfdump [file]     (standard input without a file)
// Framing problems go to standard error; the exit status is 1 when there
// were any, 2 when the file cannot be read.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "convert/engine/idf_text.h"
#include "platform/tools/tool_usage.h"

static constexpr char USAGE[] =
    "usage: idfdump [FILE]\n"
    "  an intermediate stream (standard input without FILE), one code a line by role name\n";

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) return vxr::tools::usage_error(USAGE);
  std::vector<uint8_t> bytes;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "idfdump: cannot read %s\n", argv[1]);
      return 2;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  const vxr::conv::IdfDump dump = vxr::conv::dumpIntermediate(bytes);
  std::fwrite(dump.text.data(), 1, dump.text.size(), stdout);
  for (const auto& p : dump.problems) std::fprintf(stderr, "offset %zu: %s\n", p.offset, p.message.c_str());
  return dump.ok() ? 0 : 1;
}
