// viewer_demo_document: writes the WordPerfect 5.1 document `make demo`
// opens in the viewer, made by the WordPerfect fixture builder.
#include <cstdio>
#include <string>

#include "convert/wordperfect/tests/wp5_builder.h"
#include "platform/tools/tool_usage.h"

using namespace vxr::wp::test;

namespace {

// Builds a document in memory by joining byte strings from the fixture builder, then writes it in
// one go to the path given as the argument. The order of the pieces in the body is their order in
// the document, with paragraph() supplying the running text already broken into lines.
constexpr const char* USAGE = "usage: viewer_demo_document FILE.WP\n  writes the demonstration's WordPerfect 5.1 document\n";

// A paragraph as a word processor stores it: lines ended by soft returns
// where it wrapped them, a hard return at its end.
Bytes paragraph(const std::string& s) {
  constexpr size_t WIDTH = 62;
  Bytes out;
  std::string line;
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find(' ', at);
    std::string word = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? s.size() : end + 1;
    // The 1 is the blank between line and word: 55 characters and a word of 6 make 62 and stay
    // together, a word of 7 starts a new line. A word longer than WIDTH gets a line of its own,
    // because an empty line is never flushed.
    if (!line.empty() && line.size() + 1 + word.size() > WIDTH) {
      // The blank stays in front of the soft return, so the words remain apart when a reader joins
      // the lines again.
      out += text(line + " ") + softReturn();
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + text(line) + hardReturn() + hardReturn();
}

}  // namespace

int main(int argc, char** argv) {
  // Help is handled before the argument count, since a lone help option would otherwise pass as
  // the file name.
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2) return vxr::tools::usage_error(USAGE);
  Wp5File f;
  f.summary({"", "The viewer's demonstration", "vexrum"});
  f.body = centerLine(4200) + attributeOn(ATTR_BOLD) + text("A WordPerfect 5.1 document") + attributeOff(ATTR_BOLD) +
           hardReturn() + hardReturn() +
           paragraph("This page is the formatted view: the viewer recognised the document, ran the "
                     "WordPerfect converter and the output pass as child programs, and shows their text.") +
           paragraph("Keys: the arrows, PgUp, PgDn, Home and End move; A, W, D, H and J end the formatted "
                     "view in the ASCII, wrap, dump, hex or packed mode of the document itself; Q or Esc ends "
                     "the viewer.") +
           tableDefinition({2400, 2400, 2400}) + tableRow(3) + tableCell() + text("Mode") + tableCell() +
           text("Key") + tableCell() + text("Shows") + tableRow(3) + tableCell() + text("ASCII") + tableCell() +
           text("A") + tableCell() + text("lines as they are") + tableRow(3) + tableCell() + text("Hex") +
           tableCell() + text("H") + tableCell() + text("16 bytes a line") + tableEnd() + hardReturn() +
           text("A note") + footnote(1, text("Notes come at the foot of their page.")) + text(" and more text.") +
           hardReturn() + hardReturn() + largeBody(24000);
  Bytes bytes = f.build();
  FILE* out = std::fopen(argv[1], "wb");
  // The close is checked too, because buffered bytes may reach the disk only then and a full disk
  // can show up that late.
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "viewer_demo_document: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
