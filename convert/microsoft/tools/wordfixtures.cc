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
  // Styles, two sections (the second in two columns with a head), a table.
  const auto b = [](std::initializer_list<int> v) {
    std::string out;
    for (int x : v) out.push_back(static_cast<char>(x));
    return out;
  };
  const std::string layout = b({0, 0, 0, 0, 0, 0, 0});
  const std::string cells = b({154, 27, 0, 2, 0, 0, 0x40, 0x0B, 0x80, 0x16}) + std::string(20, '\0');
  const std::string styledText = "A heading\rA quotation, centred.\r" "one\x07" "two\x07" "\x07" "\fIn columns.\r";
  const auto at = [&](const char* piece) { return static_cast<uint32_t>(styledText.find(piece)); };
  const uint32_t end = static_cast<uint32_t>(styledText.size());
  WinWordSpec styled{
      .text = styledText,
      .fonts = {"Times New Roman", "Arial"},
      .charRuns = {{0, 2, ""}, {2, 9, b({1, 0, 6, 0, 1, 0, 28, 0})}, {9, end, ""}},
      .paraRuns = {{0, at("A q"), b({254}) + layout.substr(1)},
                   {at("A q"), at("one"), b({1}) + layout.substr(1) + b({5, 1})},
                   {at("one"), at("two"), layout + b({24, 1})},
                   {at("two"), at("\x07\f"), layout + b({24, 1})},
                   {at("\x07\f"), at("\f"), layout + b({24, 1, 25, 1}) + cells},
                   {at("\f"), end, layout}},
      .styleSheet = buildStyleSheet(0, {{.name = "", .characters = "", .paragraph = layout, .base = 222},
                                        {.name = "Quote", .characters = b({2, 0, 4, 0, 0, 0, 24, 0}),
                                         .paragraph = b({1}) + layout.substr(1), .base = 0}}),
      .sections = {{0, ""}, {at("In"), b({119, 1, 0, 120, 0xD0, 0x02, 128, 2})}},
      .heads = {"The head of the columns\r"}};
  const bool ok = write(folder + "STYLED.DOC", buildWinWord(styled)) && write(folder + "WINWORD2.DOC", buildWinWord(two)) && write(folder + "WINWORD1.DOC", buildWinWord(one)) &&
                  write(folder + "FASTSAVE.DOC", buildWinWord(fast)) &&
                  write(folder + "MACWORD4", buildMacWord("A Word for the Macintosh 4.0 document.\r")) &&
                  write(folder + "MACWORD5", buildMacWord("A Word for the Macintosh 5.0 document.\r", true));
  return ok ? 0 : 1;
}
