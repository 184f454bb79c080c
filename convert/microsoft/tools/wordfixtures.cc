// Writes the test kit's Word for Windows and Word for the Macintosh
// documents into a folder, to look at them with other tools or to seed a
// fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/microsoft/tests/winword_builder.h"
#include "platform/tools/tool_usage.h"

namespace {

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "wordfixtures: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: wordfixtures FOLDER\n  writes the test kit's Word for Windows 1.x/2.0 and Word for the Macintosh\n"
      "  4.0/5.0 documents into FOLDER\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  using namespace vxr::conv::ms::test;
  const std::string folder = argv[1] + std::string("/");
  const std::string text = "A Word document of the test kit.\r\nIts second paragraph\x02 with a note\x05.\r";
  WinWordSpec two{.text = text,
                  .fonts = {"Times New Roman", "Arial"},
                  .footnotes = {{static_cast<uint32_t>(text.find('\x02')), "The note's text."}},
                  .annotations = {{static_cast<uint32_t>(text.find('\x05')), "A remark."}},
                  .strings = {"", "KIT.DOT", "A kit document", "", "", "", "The kit"},
                  .runs = {{0, 6, 1}, {6, 15, 2}, {15, static_cast<uint32_t>(text.size()), 0}}};
  WinWordSpec one = two;
  one.version = 1;
  WinWordSpec fast = two;
  fast.fastSaved = true;
  fast.runs.clear();  // the kit's runs are for the text in one piece
  const bool ok = write(folder + "WINWORD2.DOC", buildWinWord(two)) && write(folder + "WINWORD1.DOC", buildWinWord(one)) &&
                  write(folder + "FASTSAVE.DOC", buildWinWord(fast)) &&
                  write(folder + "MACWORD4", buildMacWord("A Word for the Macintosh 4.0 document.\r")) &&
                  write(folder + "MACWORD5", buildMacWord("A Word for the Macintosh 5.0 document.\r", true));
  return ok ? 0 : 1;
}
