// What the viewer would show for RTF documents (this converter, then the
// output pass) against the text of unrtf --text (Debian unrtf) and, for a
// document in code page 1250 letters that unrtf reads otherwise, catdoc
// (Debian catdoc), character by character in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "convert/engine/tests/test_support.h"
#include "convert/microsoft/rtf_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/peer_compare.h"
#include "tests/support/spawn.h"

namespace vxr::conv::ms::test {
namespace {

const test_support::ConverterUnderTest RTF = {"vxr_vmsr.vxp", withConverterVersion(profile::CC58, "1"), &convertRtf,
                                              {"/B", "/V0"}};

std::string peerText(std::vector<std::string> argv) {
  test_support::Spawn spawn;
  spawn.argv = std::move(argv);
  spawn.err = test_support::Stream::DISCARD;
  spawn.time_limit_s = 30;
  return test_support::spawn_program(spawn).out;
}

// unrtf's own lines (its banner, the font count, the rule under them) are
// not the document's.
std::string withoutUnrtfLines(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("###") && line != "-----------------") out += line + "\n";
  return out;
}

double inOrder(const std::string& document, const std::string& peer, std::string& difference) {
  const test_support::ViewerText ours = test_support::viewer_text(RTF, document);
  EXPECT_EQ(ours.converter, 0);
  EXPECT_EQ(ours.output_pass, 0);
  const test_support::InOrder order = test_support::compare_in_order(ours.text, peer);
  difference = order.first_difference;
  return order.coverage();
}

// The share of unrtf's characters found in order: all but what the layout
// moves (a note's text goes under the page, unrtf shows it at its mark).
struct Document {
  std::string text;
  double inOrder = 0.95;
};
const Document HAND_WRITTEN[] = {
    {"{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}}\\f0 Plain text, {\\b bold} and {\\i italic}.\\par"
    "Second paragraph with a tab\\tab here.\\par}"},
    {"{\\rtf1\\ansi{\\*\\generator Writer 1.0;}\\pard\\qc Centred\\par\\pard\\qr Right\\par"
    "\\pard Caf\\'e9 na\\'efve \\endash  \\ldblquote quoted\\rdblquote\\par}"},
    {"{\\rtf1\\ansi Text with a note{\\footnote\\chftn The note.} and a field {\\field{\\*\\fldinst HYPERLINK "
    "\"x\"}{\\fldrslt the link}} in it.\\par}",
     0.8},
    // A style, a hanging indent, a table of two rows, two text columns.
    {"{\\rtf1\\ansi{\\stylesheet{\\s1\\b Heading;}}\\pard\\s1\\b Title\\par\\pard\\plain\\li720\\fi-360 1.\\tab Item "
    "one\\par\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl a1\\cell b1\\cell\\row\\trowd\\trgaph108\\cellx2000"
    "\\cellx4000\\pard\\intbl a2\\cell b2\\cell\\row\\pard After the table.\\par\\sect\\sectd\\cols2 Left column."
    "\\column Right column.\\par}"},
    // Styles whose properties each paragraph repeats, as RTF writers write
    // them: a centred heading, a hanging list, a framed paragraph, a styled cell.
    {"{\\rtf1\\ansi{\\fonttbl{\\f1 Arial;}}{\\stylesheet{\\s1\\qc\\sl360\\sa240\\b\\f1\\fs28 Heading;}{\\s2\\li720"
    "\\fi-360\\tx720 List;}{\\s3\\posx2880\\absw3000 Box;}}\\pard\\plain\\s1\\qc\\sl360\\sa240\\b\\f1\\fs28 Chapter one"
    "\\par\\pard\\plain\\s2\\li720\\fi-360\\tx720 1.\\tab First item\\par\\pard\\plain\\s2\\li720\\fi-360\\tx720 2.\\tab"
    " Second item\\par\\pard\\plain\\s3\\posx2880\\absw3000 In a box.\\par\\trowd\\trgaph108\\cellx3000\\cellx6000"
    "\\pard\\plain\\intbl\\s1\\qc\\b\\f1\\fs28 Cell one\\cell Cell two\\cell\\row\\pard\\plain The end.\\par}"},
};

TEST(peer, RtfDocumentsShowTheTextOfUnrtf) {
  if (access("/usr/bin/unrtf", X_OK) != 0) GTEST_SKIP() << "unrtf not installed (Debian package unrtf)";
  conv::test::TempDir dir;
  int n = 0;
  for (const Document& doc : HAND_WRITTEN) {
    const std::string path = dir.file("d" + std::to_string(n++) + ".rtf");
    conv::test::writeAll(path, doc.text);
    std::string difference;
    EXPECT_GE(inOrder(path, withoutUnrtfLines(peerText({"/usr/bin/unrtf", "--text", path})), difference),
              doc.inOrder)
        << difference;
  }
  const std::string corpus = std::string(VXR_CORPUS_DIR) + "/rtf/testRTF.rtf";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::string difference;
  EXPECT_GE(inOrder(corpus, withoutUnrtfLines(peerText({"/usr/bin/unrtf", "--text", corpus})), difference), 0.95)
      << difference;
}

TEST(peer, RtfInCodePage1252ShowsTheTextOfCatdoc) {
  if (access("/usr/bin/catdoc", X_OK) != 0) GTEST_SKIP() << "catdoc not installed (Debian package catdoc)";
  const std::string corpus = std::string(VXR_CORPUS_DIR) + "/rtf/tika_testRTFWordPadCzechCharacters.rtf";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::string difference;
  EXPECT_GE(inOrder(corpus, peerText({"/usr/bin/catdoc", "-d", "utf-8", corpus}), difference), 0.95) << difference;
}

// Through `vxr view`, F: a centred heading of a style, and a table whose
// cells take several lines, each row side by side.
TEST(e2e, RtfThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  conv::test::TempDir dir;
  const std::string path = dir.file("table.rtf");
  conv::test::writeAll(
      path,
      "{\\rtf1\\ansi{\\stylesheet{\\s1\\qc\\b Heading;}}\\pard\\plain\\s1\\qc\\b Prices\\par\\trowd\\trgaph108"
      "\\cellx3000\\cellx6000\\pard\\plain\\intbl First cell with a long text that wraps over several lines in its"
      " column.\\cell Short\\cell\\row\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\plain\\intbl Second row\\line"
      " two lines\\cell B2\\par more\\cell\\row\\pard\\plain After the table.\\par}");
  EXPECT_EQ(test_support::formatted_view_faults(
                {.document = path,
                 .converter = RTF,
                 .holds = {"                          Prices", "First cell with a    Short",
                           "its column.          \r\n             Second row           B2",
                           "two lines            more"}}),
            "");
}

}  // namespace
}  // namespace vxr::conv::ms::test
