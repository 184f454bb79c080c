// The WordStar 5 and 6 extensions: sequences, notes, characters, styles.
#include <gtest/gtest.h>

#include "convert/doswp/tests/wordstar_builder.h"
#include "convert/doswp/tests/wordstar_run.h"
#include "convert/doswp/wordstar_internal.h"

namespace vxr::conv::doswp {
namespace {

using namespace test;

// The body of a version 5.5 document holding `text`.
std::string body55(const std::string& text, int* code = nullptr) {
  const Converted r = convert(versionFiveDocument(WS_55, text));
  // A caller that hands over `code` takes on the check of the exit code itself, so a document that
  // is meant to end with a warning, such as 12 for notes nested too deep, does not fail here.
  if (code != nullptr) *code = r.code;
  else EXPECT_EQ(r.code, 0);
  return body(r.dump);
}

TEST(WordStarFive, SequencesTable) {
  struct Case {
    const char* name;
    std::string text;
    const char* body;
  };
  const std::string inner3 = note(3, 2, 1, "deepest");
  // Numbers are stored one less: the endnote's 4 comes out as 05 00, the values 1 and 0 in the
  // picture 1.Z as 2.A. In I-i the one value 3 gives IV, and the letter left without a value comes
  // out as i. Widths become characters an inch: 1800 / 120 = 15 and 1800 / 150 = 12, while the
  // font flags 0C04h split into attribute 0C and font 4. A length word counts what follows it,
  // that is type, data and trailer: 1 + 2 + 3 = 6 for two data bytes.
  const Case cases[] = {
      {"colours 6, 14, 9 and none", colour(6) + colour(14) + colour(9) + colour(0xFF),
       "COLOR 6 127 127 0\nCOLOR 14 255 255 0\nCOLOR 9 0 0 127\nCOLOR 0 0 0 0\n"},
      {"a font", font(120, 200, 0x0C04, 150, 81),
       "FONT_ATTRIBUTE 0C\nFONT_CHANGE 12 81 15 4 200 Helv\n"},
      {"a footnote closes its bold", "a" + note(3, 0, 2, "\x02" "bold") + "b",
       "\"a\"\nNOTE 00 00 01 00 02 00 37 01 FF 0 65 8D\nBOLD_ON\n\"bold\"\nBOLD_OFF\nEND_OF_NOTE\n\"b\"\n"},
      {"an endnote", note(4, 4, 1, "e"), "NOTE 02 00 05 00 01 00 37 01 FF 0 65 8D\n\"e\"\nEND_OF_NOTE\n"},
      {"note text is its counted bytes, FFh included", note(3, 0, 1, "x\xff" "y"),
       "NOTE 00 00 01 00 01 00 37 01 FF 0 65 8D\n\"x\\x7Fy\"\nEND_OF_NOTE\n"},
      {"a comment and an index entry", comment("say\x02 this") + indexEntry("entry"),
       "HIDDEN_TEXT \"say this\"\nMARK_BEGIN 20 entry\nMARK_END 20\n"},
      {"numbering pictures", numbering({1, 0}, "1.Z") + " " + numbering({3}, "I-i"),
       "\"2.A IV-i\"\n"},
      {"extended characters", extendedCharacter('A') + extendedCharacter(0x84) + "\x1b" "B\x1c\x1b" "C\x1c",
       "\"A\"\nEXTENDED_CHAR 84\n\"BC\"\n"},
      {"a sequence past 2000 bytes is passed over whole", "a" + note(3, 0, 1, std::string(2100, 'x')) + "b",
       "\"ab\"\n"},
      {"an untranslated sequence", sequence(15, "\x01\x02"), "WORDSTAR_DATA 1 1D 06 00 0F 01 02 06 00 1D\n"},
      {"a picture file", sequence(16, "PIC.TIF"), "PICTURE_FILE PIC.TIF\nWORDSTAR_DATA 1 1D 0B 00 10 50 49 43 2E 54 49 46 0B 00 1D\n"},
      {"soft tabs: tab, decimal, centre, flush right, leader",
       softTab(' ', 5) + softTab('#', 5) + softTab('!', 5) + softTab(']', 5) + softTab('.', 5),
       "TAB\nDECIMAL_TAB\nCENTER 0 32 32\nFLUSH_RIGHT 10 65 32\nTAB 2E\nEND_CENTER\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body55(c.text), c.body);
  }
  // A note in a note in a note: the third is dropped with warning 12.
  int code = 0;
  const std::string deep = body55(note(3, 0, 1, "one" + note(3, 1, 1, "two" + inner3)), &code);
  EXPECT_EQ(code, 12);
  // A footnote's code begins with NOTE 00, so the two found are the outer levels. The text of the
  // third must go with its note and not end up in the second.
  EXPECT_EQ(count(deep, "NOTE 00"), 2u);
  EXPECT_EQ(deep.find("deepest"), std::string::npos);
}

TEST(WordStarFive, SoftTabsReLayAndCentre) {
  // A soft tab after a soft new line hangs the paragraph at its column.
  EXPECT_EQ(body55("Hang" + softTab(' ', 5) + "text\x8d\n" + softTab(0xA0, 5) + "more\r\n"),
            "INDENT 0 5\nMARGIN_RELEASE 5\n\"Hang\"\nTAB\n\"text\"\nSNL\n\"more\"\nHNL\n");
  // After a hard new line, a line whose middle is the page's middle is centred.
  EXPECT_EQ(body55("x\r\n" + softTab(0xA0, 29) + "Centred\r\n"),
            "\"x\"\nHNL\nCENTER 0 32 0\n\"Centred\"\nEND_CENTER\nHNL\n");
  // Eight letters from column 10 have their middle near 14, far from the page's 32, so the tab
  // becomes indents in steps of five columns. In the centred case above, seven letters from column
  // 29 have theirs at about 32.
  EXPECT_EQ(body55("x\r\n" + softTab(0xA0, 10) + "Indented\r\n"),
            "\"x\"\nHNL\nINDENT 0 5\nINDENT 5 10\n\"Indented\"\nHNL\n");
}

TEST(WordStarFive, StyleTableAndStylesInUse) {
  StyleRecord plain;
  plain.name = "Body";
  plain.stops = {900};
  StyleRecord heading;
  heading.name = "Heading";
  heading.width = -1;
  heading.attributes = 0x40;
  heading.inheritStops = true;
  heading.emptySlotBefore = true;
  StyleRecord quote;
  // The blank at the end of the stored name is expected to be gone from the dump, where a single
  // blank stands between Quote and its number.
  quote.name = "Quote ";
  quote.width = 120;
  quote.flags = 4;
  quote.left = 5;
  quote.right = 60;
  quote.colour = 6;
  // Three styles and the empty slot make four index entries: four blocks of one, two full blocks
  // of two, or one block of eight partly filled. The output has to be the same for each layout.
  for (int perBlock : {1, 2, 8}) {
    SCOPED_TRACE(perBlock);
    const std::string doc = versionFiveDocument(WS_60, styleUse(9, 2) + "h\r\n" + styleUse(7, 7) + "q", {plain, heading, quote}, perBlock);
    const Converted r = convert(doc);
    EXPECT_EQ(r.code, 0);
    // One definition a style, numbered by slot: 0, 2 (after the empty one), 3.
    EXPECT_NE(r.dump.find("STYLE_DEFINITION Body 0\nFONT_ATTRIBUTE 00\nFONT_CHANGE 10 5 10 5 240 \"Tms Rmn\"\nCOLOR 0 0 0 0\n"
                          "MARGINS 0 0 0 65 0 9360\nTAB_STOPS "),
              std::string::npos);
    // Heading takes Body's font bytes (width -1) and stops (FFh).
    const size_t heading = r.dump.find("STYLE_DEFINITION Heading 2\nFONT_ATTRIBUTE 00\nFONT_CHANGE 10 5 10 5 240 ");
    EXPECT_NE(heading, std::string::npos);
    // Searching from Heading's definition ties the bold to what follows it; the attribute 40h is
    // what brings BOLD_ON.
    EXPECT_NE(r.dump.find("BOLD_ON\nSTYLE_OFF_PART\nCOLOR 0 0 0 0\nBOLD_OFF\n", heading), std::string::npos);
    EXPECT_NE(r.dump.find("STYLE_DEFINITION Quote 3\nFONT_ATTRIBUTE 00\nFONT_CHANGE 10 5 15 4 240 Helv\nCOLOR 6 127 127 0\n"
                          "MARGINS 0 0 5 60 720 8640\n"),
              std::string::npos);
    // Number 9 is not there: byte 2 names Heading. At the line end it ends
    // and starts again; number 7 twice falls back to the first style.
    const std::string b = test::body(r.dump);
    EXPECT_EQ(b.find("STYLE_ON Heading 2\n"), 0u) << b;
    EXPECT_NE(b.find("\"h\"\nSTYLE_OFF Heading 2\nCOLOR 0 0 0 0\nBOLD_OFF\nSTYLE_PROPERTIES_END\nHNL\nSTYLE_ON Heading 2\n"),
              std::string::npos);
    EXPECT_NE(b.find("STYLE_OFF Heading 2\nCOLOR 0 0 0 0\nBOLD_OFF\nSTYLE_PROPERTIES_END\nSTYLE_ON Body 0\n"),
              std::string::npos);
  }
  // A table the file cannot hold gives no styles.
  std::string cut = versionFiveDocument(WS_60, "x", {plain});
  // The table stands at the end of the document, so taking ten bytes off the end cuts the table
  // and leaves the header sequence, which still gives its offset.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(convert(cut).dump.find("STYLE_DEFINITION"), std::string::npos);
}

TEST(WordStarFive, OrdinalsAndColours) {
  struct Case {
    uint32_t value;
    int style;
    const char* text;
  };
  // The values sit on both sides of each change of length: 26 is z and 27 aa, 702 (26 * 26 + 26)
  // is zz and 703 aaa. Letters stop before 17577, which is 26 * 26 * 26 + 1, and Roman numerals
  // before 4000; from there the number comes out in digits.
  const Case cases[] = {{1, 2, "a"},      {26, 2, "z"},   {27, 2, "aa"},     {52, 3, "AZ"},  {702, 2, "zz"},
                        {703, 2, "aaa"},  {17577, 2, "17577"}, {4, 5, "IV"}, {1994, 5, "MCMXCIV"},
                        {3999, 4, "mmmcmxcix"}, {4000, 5, "4000"}};
  for (const Case& c : cases) EXPECT_EQ(ws::formatOrdinal(c.value, c.style), c.text) << c.value;
  // 14 is 6 with bit 3 added, and its 127s become 255; 9 has bit 3 too but stays at 127, so
  // brightness cannot be told from that bit alone.
  const auto rgb = [](uint8_t f) {
    const ws::Rgb c = ws::colourOf(f);
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  EXPECT_EQ(rgb(6), "127,127,0");
  EXPECT_EQ(rgb(14), "255,255,0");
  EXPECT_EQ(rgb(9), "0,0,127");
  EXPECT_EQ(rgb(0xFF), "0,0,0");
}

}  // namespace
}  // namespace vxr::conv::doswp
