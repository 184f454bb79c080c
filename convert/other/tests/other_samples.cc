/*
 * Builds the Enable documents of the test kit: two small samples, each paired with the words the
 * formatted view should show, and a large one grown by repetition. EnableBuilder gathers the lines
 * and records through chained calls, and build() returns the bytes.
 */
#include "convert/other/tests/other_samples.h"

#include "convert/other/tests/enable_builder.h"

namespace vxr::conv::other::test {

using namespace std::string_literals;

std::vector<Sample> enableSamples() {
  // A centred head, a centred and a flush-right line, a footnote, tabs and an
  // indented block.
  EnableBuilder letter;
  letter.record(0x81, "", 1)
      .recordLine(blankRun(32) + "Quarterly Memo")
      .endLines()
      .ruler("L----T----T----T----T----T", 0, 82)
      .line(blankRun(33) + "To all staff")
      .line(blankRun(68) + "March 1990")
      .line("")
      .typedLine(4, "Please read the " + attribute(0x04) + "notice" + attribute(0x00) + " on the board,")
      .typedLine(0, "then sign it at the caf\x82 in Z\x81rich.")
      .record(0x81, "001", 3)
      .recordLine("Bring a pen.", 4)
      .endLines()
      .line("Items:" + blankRun(4) + "one" + blankRun(7) + "two")
      .line(blankRun(4) + "Indented a")
      .typedLine(4, blankRun(4) + "indented b")
      .typedLine(0, repeatChar(3, '*') + " end " + repeatChar(3, '*'));
  // Several things here must not reach the expected words: the plain "Report" head that %ALT
  // replaces, the %PAUSE and %CONTROL lines, and the record given "unseen". The "Page #" line
  // comes out as "Page 1" and "Page 2", so the second page is needed to show the number moving on.
  EnableBuilder pages;
  pages.extension("\x01\x02"s)
      .record(0x81, "", 1)
      .recordLine("Report")
      .recordLine("%ALT")
      .recordLine("Report, even pages")
      .endLines()
      .record(0x81, "", 2)
      .recordLine(blankRun(30) + "Page #")
      .endLines()
      .ruler("L----N\xF4\x04XT", 0, 82)
      .line("%PAUSE")
      .line("%CONTROL27,69")
      .typedLine(4, "First page" + blankRun(4) + "12.5" + blankRun(3) + "right")
      .record(0x81, "", 4, "unseen")
      .record(0x81, "", 10)
      .typedLine(4, attribute(0x40) + "Second" + attribute(0) + " page.");
  // The end-to-end viewer test takes only the front of this list, so the order decides which
  // sample it opens.
  return {
      // The output pass keeps the last form of a running head.
      {"PAGES.WPF", pages.build(), "Report, even pages First page 12.5 right Page 1 Report, even pages Second page. Page 2"},
      {"MEMO.WPF", letter.build(),
       "Quarterly Memo To all staff March 1990 Please read the notice on the board, then sign it at the café in "
       "Zürich. (1)Items: one two Indented a indented b *** end *** (1)Bring a pen."},
  };
}

std::string largeEnable(size_t size) {
  const std::string plain = "The quick brown fox jumps over the lazy dog and " + attribute(0x04) + "runs" + attribute(0) + " away";
  const std::string tabbed = "Name:" + blankRun(6) + "value" + blankRun(9) + "more text here";
  const std::string centred = blankRun(30) + "A centred heading" + blankRun(31);
  EnableBuilder lines;
  for (int i = 0; i < 200; ++i)
    lines.line(plain).line(tabbed).line(centred).typedLine(4, "End of the paragraph \x82t\x82.").typedLine(0, "x");
  // The opening 56 bytes are dropped so that the block, 1000 lines long, can be repeated; start
  // supplies the opening once, with the ruler. Whole blocks are appended, so the result can pass
  // size by nearly a block, and FFh FFh is added once at the end.
  const std::string block = lines.build(false).substr(56);
  EnableBuilder start;
  start.ruler("L----T----T----T----T----T", 0, 82);
  std::string document = start.build(false);
  while (document.size() < size) document += block;
  return document + "\xFF\xFF";
}

}  // namespace vxr::conv::other::test
