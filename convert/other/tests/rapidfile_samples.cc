// The RapidFile memos of the test kit and the benchmarks' large memo.
#include "convert/other/tests/other_samples.h"
#include "convert/other/tests/rapidfile_builder.h"

namespace vxr::conv::other::test {

using namespace std::string_literals;

// Builds three short memos, one in each of the variants 16, 18 and 32, and a long one of a
// requested size for the benchmarks. The short ones go through RapidBuilder, which takes settings
// and text in chained calls, and come back with a file name and the text expected from them. In
// that text a line end is a single blank and the bytes 81h and 82h are ü and é.
std::vector<Sample> rapidFileSamples() {
  // 08h says that the second byte holds an alignment: 3 is centred, 0 left. The last two bytes of
  // `indented` move the right margin in by 4 and the left by 6.
  const ParagraphFormat centred = {0x08, 0x03}, left = {0x08, 0x00};
  const ParagraphFormat indented = {0x60, 0x04, 4, 6}, outdented = {0x40, 0x00};
  RapidBuilder memo(16);
  memo.width(50).head("Weekly Memo").page(16, 1).tabs("\x10"s);
  memo.format(centred)
      .text("Notice to all staff\r")
      .text(paragraphRecord(left))
      .text("The canteen at Z\x81rich will close early on Friday, so please order your \x18" "caf\x82" "\x18 "
            "before noon. Deliveries of paper and toner come on Monday as usual.\r")
      .text(paragraphRecord(indented))
      .text("An indented paragraph that wraps inside its margins and goes on for a while.\r")
      .text(paragraphRecord(outdented))
      .text("Thank you.\r");
  // The record {18h, 01h} starts a new page, so the foot is expected twice, before and after
  // "Signed".
  RapidBuilder report(18);
  report.width(30).foot("Quarterly report")
      .text("Sales rose in every region;\x0A" "the north did best.\r")
      .text(paragraphRecord({0x18, 0x01}))
      .text("Signed\r");
  RapidBuilder merge(32);
  merge.width(40).dataFile("CLIENTS.DAT", {"NAME", "CITY"}).head("Left\rRight").page(22, 1)
      .text("Dear " + fieldReference(0) + " of " + fieldReference(1) + ", your order has shipped.\r");
  return {
      {"MEMO.RPF", memo.build(),
       "Weekly Memo Notice to all staff The canteen at Zürich will close early on Friday, so please order your café "
       "before noon. Deliveries of paper and toner come on Monday as usual. An indented paragraph that wraps inside "
       "its margins and goes on for a while. Thank you. - 1 -"},
      {"REPORT.RPF", report.build(), "Sales rose in every region; the north did best. Quarterly report Signed Quarterly report"},
      // The output pass shows nothing for a cross-reference.
      {"MERGE.RPF", merge.build(), "Left Right Dear of , your order has shipped."},
  };
}

// Paragraphs of `paragraph` bytes of words, some bold, some accented, each
// ended by a paragraph end; every fourth centred.
std::string largeRapidFile(size_t size, size_t paragraph) {
  const std::string words[] = {"quick ", "brown ", "\x18" "fox\x18 ", "jumps ", "over ", "the ", "lazy ", "d\x82j\x85 ", "vu "};
  std::string body;
  for (size_t i = 0; body.size() < paragraph; ++i) body += words[i % 9];
  body += "\r";
  // The second record returns to left alignment; without it the plain bodies that follow would be
  // centred too.
  const std::string centred = paragraphRecord({0x08, 0x03}) + body + paragraphRecord({0x08, 0x00});
  std::string text;
  for (size_t n = 0; text.size() < size; ++n) text += n % 4 == 3 ? centred : body;
  RapidBuilder b(16);
  b.width(70);
  return b.build() + text;
}

}  // namespace vxr::conv::other::test
