/*
 * Builds XyWrite documents as byte strings. Commands are wrapped one at a time and may be nested,
 * lines get their ends and the closing 1Ah, and the samples and the benchmark document are put
 * together from these pieces. The functions share no state, and each call returns a complete new
 * string.
 */
#include "convert/doswp/tests/xywrite_builder.h"

namespace vxr::conv::doswp::test {

std::string xyCommand(std::string_view command) { return "\xAE" + std::string(command) + "\xAF"; }

std::string xyDocument(const std::vector<std::string>& lines) {
  std::string d;
  // The last line gets its CR LF too, so 1Ah always starts a line of its own.
  for (const std::string& l : lines) d += l + "\r\n";
  return d + "\x1A";
}

std::vector<XySample> xySamples() {
  std::string paragraph;
  // Twelve sentences of 51 characters make 612 without a line end, far more than fits between
  // margins 10 and 60, so WRAP.XY has to wrap.
  for (int i = 0; i < 12; ++i) paragraph += "Words of a paragraph that runs on past the margin. ";
  // Style definitions carry whole commands inside their own: the inner AFh bytes close the
  // settings, and the last one closes the definition.
  return {
      {"LETTER.XY", xyDocument({xyCommand("FC") + "A letter", xyCommand("FL") + "Dear " + xyCommand("MDBO") + "reader" +
                                    xyCommand("MDNM") + ", this is " + xyCommand("MDUL") + "underlined" + xyCommand("MDNM") +
                                    " text.",
                                "It has a second line" + xyCommand("PN") + " and ends here.",
                                xyCommand("FR") + "Signed", xyCommand("FL") + "Postscript."})},
      {"WRAP.XY", xyDocument({xyCommand("LM10") + xyCommand("RM60") + paragraph, "Last line."})},
      {"TABS.XY", xyDocument({xyCommand("TS10,R30,C50") + "one\ttwo\tthree", "left\tright side\tcentre"})},
      {"STYLES.XY",
       xyDocument({xyCommand("SSHEAD," + xyCommand("LM5") + xyCommand("MDBO") + xyCommand("FC")) +
                       xyCommand("SSBODY," + xyCommand("LM10") + xyCommand("IP+3,0") + xyCommand("TS20,R50")),
                   xyCommand("USHEAD") + "A heading", xyCommand("USBODY") + "Body text" + xyCommand("X1") + " here.",
                   xyCommand("NS") + "Second heading"})},
      {"COLUMNS.XY", xyDocument({xyCommand("LM5") + xyCommand("SN30,4,30") + "First column text.",
                                 xyCommand("CO") + "Second column." + xyCommand("EC"), "After the columns."})},
  };
}

std::string xyLargeDocument(size_t size, XyLarge kind) {
  std::string line;
  for (int i = 0; i < 6; ++i) line += "Words of a paragraph that runs on past the margin. ";
  line += xyCommand("MDBO") + "bold" + xyCommand("MDNM") + " more.\r\n";
  std::string doc = xyCommand("LM10") + xyCommand("RM60");
  if (kind == XyLarge::STYLED) {
    // Two styles used by turns, and a line with a right tab in each paragraph.
    doc += xyCommand("SSA," + xyCommand("LM5") + xyCommand("IP+3,0") + xyCommand("TS20,R50") + xyCommand("JU")) +
           xyCommand("SSB," + xyCommand("LM12") + xyCommand("RM55") + xyCommand("MDBO") + xyCommand("FC"));
    // The old line already ends in CR LF, so the tabbed line starts a new one.
    line = xyCommand("USA") + line + "Name\tpage 7\r\n" + xyCommand("USB") + "A heading\r\n";
  }
  // Three bytes are AEh and the letters PR without the closing AFh, so the comment stays open over
  // all the lines added next. Their bold commands are balanced pairs, and the AFh after the loop
  // closes the comment.
  if (kind == XyLarge::COMMENT) doc += xyCommand("PR").substr(0, 3);
  while (doc.size() < size) doc += line;
  if (kind == XyLarge::COMMENT) doc += "\xAF";
  return doc + "\x1A";
}

}  // namespace vxr::conv::doswp::test
