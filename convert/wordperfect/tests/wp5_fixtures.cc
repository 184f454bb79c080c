/*
 * Makes the small documents that the peer tests feed to wpd2text and to the reader. Each function
 * fills a Wp5File from builder pieces and returns the finished bytes, and wp5Fixtures() ties it to
 * a name, an order flag and the words to look for. The list holds pointers to functions, so the
 * bytes are made anew whenever a test calls make(). Changing a document's words means checking its
 * row in the list too.
 */
#include "convert/wordperfect/tests/wp5_fixtures.h"

namespace vxr::wp::test {
namespace {

Bytes paragraphs(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) {
    // The soft return breaks the line inside the paragraph and the hard return ends it, so a
    // paragraph holds both kinds of line end. The typed hyphen is a plain text byte inside a word.
    b += text("Paragraph ") + text(std::to_string(i + 1)) + text(" has words that run on") + softReturn() +
         text("over a second line and a well") + text("-") + text("known hyphen.") + hardReturn();
  }
  return b;
}

Bytes plain() {
  Wp5File f;
  // The reader test shows byte A9h as a hyphen within the text, so this line holds "A-B", a second
  // way to a hyphen beside the typed one in the paragraphs.
  f.body = paragraphs(3) + Bytes{'A', 0xA9, 'B'} + text(" end") + hardReturn();
  return f.build();
}

Bytes version50() {
  Wp5File f;
  f.minor = 0;
  f.fontNames({"Courier 10 Pitch"});
  f.body = text("Written by five point oh.") + hardReturn() + attributeOn(ATTR_UNDERLINE) + text("under") +
           attributeOff(ATTR_UNDERLINE) + text(" lined") + hardReturn();
  return f.build();
}

Bytes attributes() {
  Wp5File f;
  f.body = text("Plain ") + attributeOn(ATTR_BOLD) + text("bold") + attributeOff(ATTR_BOLD) + text(" and ") +
           attributeOn(ATTR_ITALIC) + text("italic") + attributeOff(ATTR_ITALIC) + text(", ") +
           attributeOn(ATTR_DOUBLE_UNDERLINE) + text("double") + attributeOff(ATTR_DOUBLE_UNDERLINE) + text(" x") +
           attributeOn(ATTR_SUPERSCRIPT) + text("2") + attributeOff(ATTR_SUPERSCRIPT) + text(" ") +
           attributeOn(ATTR_VERY_LARGE) + text("large") + attributeOff(ATTR_VERY_LARGE) + text(" ") +
           attributeOn(ATTR_SMALL) + text("small") + attributeOff(ATTR_SMALL) + text(".") + hardReturn();
  return f.build();
}

Bytes characters() {
  Wp5File f;
  // Characters from outside ASCII stand inside words: "caf" with 1/41 is looked for as "cafe", and
  // "Espa" with 1/57 and "a" as "Espana". "Stra" is looked for without the 1/23 and "e" that
  // follow it.
  f.body = text("caf") + extendedChar(1, 41) + text(" na") + extendedChar(1, 45) + text("ve Stra") +
           extendedChar(1, 23) + text("e Espa") + extendedChar(1, 57) + text("a ") + extendedChar(1, 38) +
           text("a ") + extendedChar(1, 71) + text("ber") + hardReturn() + text("box") + extendedChar(3, 8) +
           extendedChar(3, 8) + text("line alpha ") + extendedChar(8, 1) + text(" sign ") + extendedChar(6, 1) +
           text(" end") + hardReturn();
  return f.build();
}

Bytes layout() {
  Wp5File f;
  // The positions follow from the new margins on a page 10200 units wide: the right edge is 10200
  // - 1500 = 8700, the centre (1500 + 8700) / 2 = 5100, and an indent of 600 reaches 2100. Other
  // margins need other positions. The flush right line has no endAlignment(); its hard return
  // closes it.
  f.body = margins(1200, 1320, 1500, 1500) + justification(1, 0) + centerLine(5100) + text("Centred Title") +
           endAlignment() + hardReturn() + flushRight(8700) + text("Right side") + hardReturn() + tab() +
           text("tabbed text") + hardReturn() + indent(600, 2100) + text("indented paragraph words") +
           hardReturn() + topBottomMargins(1800, 1800) + text("last line") + hardReturn();
  return f.build();
}

Bytes pages() {
  Wp5File f;
  Bytes b;
  for (int page = 1; page <= 3; ++page) {
    b += text("Page ") + text(std::to_string(page)) + text(" text") + hardReturn();
    // The comparison counts as 0 or 1, so page 2 gets 70 filler lines and the others none. No page
    // code stands among them.
    for (int line = 0; line < 70 * (page == 2); ++line) b += text("filler line ") + text(std::to_string(line)) + hardReturn();
    if (page < 3) b += hardPage();
  }
  f.body = b + text("after") + softPage() + text("soft") + hardReturn();
  return f.build();
}

Bytes fontsAndStyles() {
  Wp5File f;
  const std::vector<std::string> names = {"Times New Roman  (TT)", "Helvetica Bold", "ITC Avant Garde Gothic Book"};
  f.fontNames(names);
  const std::vector<uint16_t> at = fontNameOffsets(names);
  // Descriptors point at names by offset, so these must come from the same list that went to
  // fontNames().
  f.fontDescriptors({{at[0], description(1)}, {at[1], description(2)}, {at[2], description(3)}});
  f.style(1, "Heading", 1, attributeOn(ATTR_BOLD), attributeOff(ATTR_BOLD));
  f.style(2, "Quote", 1, attributeOn(ATTR_ITALIC), attributeOff(ATTR_ITALIC));
  f.summary({"", "A descriptive name", "Subject", "Author", "Typist"});
  // The 24 bytes of description tie a font change to its descriptor, so they must equal those
  // given above: description(2) leads to Helvetica. 120 units a character at 1200 to the inch is
  // 10 pitch, 100 is 12 pitch.
  f.body = fontChange(600, 120, description(2)) + text("In Helvetica") + hardReturn() +
           fontChange(500, 100, description(3)) + text("In Avant Garde") + hardReturn() +
           group(0xDB, 0, Bytes{1, 0}) + text("styled words") + group(0xDB, 1, Bytes{1, 0}) + hardReturn() +
           language("NL") + text("Nederlandse tekst") + hardReturn();
  return f.build();
}

Bytes headerFooterDoc() {
  Wp5File f;
  f.body = headerFooter(0, 1, text("Running head")) + headerFooter(2, 1, text("Running foot")) +
           text("The body of the only page.") + hardReturn();
  return f.build();
}

Bytes notes() {
  Wp5File f;
  f.body = text("A claim") + footnote(1, text("First footnote text.")) + text(" and another") +
           footnote(2, text("Second footnote text.")) + text(" here.") + hardReturn() + text("An end") +
           endnote(1, text("Endnote words.")) + text(" note.") + hardReturn();
  return f.build();
}

Bytes table() {
  Wp5File f;
  // Rows have no end code of their own; the next tableRow() or tableEnd() closes them. Bit 12 of a
  // cell's attributes is ATTR_BOLD, so that cell is bold without attribute codes in its text.
  f.body = text("Before the table.") + hardReturn() + tableDefinition({2400, 2400, 2400}) + tableRow(3) +
           tableCell() + text("North") + tableCell() + text("East") + tableCell(1, 1u << 12) + text("Bold") +
           tableRow(3) + tableCell() + text("South") + tableCell() + text("West") + tableCell() + text("Centre") +
           tableEnd() + text("After the table.") + hardReturn();
  return f.build();
}

Bytes columns() {
  Wp5File f;
  // Between columnsOn() and columnsOff() a hard page ends the column, not the page, so the "Right"
  // lines go into the second column, from 5400 to 9000.
  f.body = text("Above the columns.") + hardReturn() + columnDefinition({{1200, 4800}, {5400, 9000}}) +
           columnsOn() + text("Left one") + hardReturn() + text("Left two") + hardReturn() + hardPage() +
           text("Right one") + hardReturn() + text("Right two") + hardReturn() + columnsOff() +
           text("Below the columns.") + hardReturn();
  return f.build();
}

Bytes summaryAndPicture() {
  Wp5File f;
  f.summary({"", "Picture document", "Pictures", "Someone"});
  f.pictures({Bytes{0xFF, 'W', 'P', 'C', 1, 2, 3, 4}});
  f.body = text("See the figure.") + hardReturn() + box(0, text("Figure caption"), 0) + text("After it.") +
           hardReturn();
  return f.build();
}

}  // namespace

const std::vector<Wp5Fixture>& wp5Fixtures() {
  static const std::vector<Wp5Fixture> fixtures = {
      {"plain", plain, true, {"Paragraph", "hyphen", "end"}},
      {"version50", version50, true, {"Written", "under"}},
      {"attributes", attributes, true, {"bold", "italic", "small"}},
      {"characters", characters, true, {"cafe", "naeve", "Stra", "Espana", "uber"}},
      {"layout", layout, true, {"Centred", "Right", "tabbed", "indented", "last"}},
      {"pages", pages, true, {"Page", "filler", "after", "soft"}},
      {"fonts_and_styles", fontsAndStyles, true, {"Helvetica", "styled", "Nederlandse"}},
      {"header_footer", headerFooterDoc, false, {"Running", "head", "foot", "body"}},
      {"notes", notes, false, {"claim", "First", "Second", "Endnote"}},
      {"table", table, false, {"North", "Centre", "After"}},
      {"columns", columns, false, {"Left", "Right", "Below"}},
      {"summary_and_picture", summaryAndPicture, true, {"figure", "After"}, {"Figure", "caption"}},
  };
  return fixtures;
}

}  // namespace vxr::wp::test
