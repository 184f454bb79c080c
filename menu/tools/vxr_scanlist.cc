// vxr_scanlist: scrambles an application list for vxr_scan, or unscrambles
// one (the scramble is its own inverse):  vxr_scanlist IN OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "menu/app_list.h"
#include "platform/tools/tool_usage.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_scanlist IN OUT\n"
    "  writes IN scrambled (or, for a scrambled IN, plain) to OUT: the byte at position p is\n"
    "  XORed with the scanner's table at (p + 5) mod 97\n";

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 3) return vxr::tools::usage_error(USAGE);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vxr_scanlist: cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses round the first iterator keep this line from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  vxr::menu::scramble(bytes, 0);
  // Opening with trunc empties an existing file, so this waits until the input is wholly in
  // memory; IN and OUT may then name the same file.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes what is still buffered, so the test below also sees a failure of those last
  // writes.
  out.close();
  if (!out) {
    std::fprintf(stderr, "vxr_scanlist: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
