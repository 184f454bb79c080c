/*
 * Builds the sample documents as bytes in memory: small ones that each exercise a feature or two,
 * and large ones made by repeating one sentence. The small kits refill one fixture record, build
 * it and collect the named results in a list. Run ends are mostly typed by hand as offsets into
 * the text beside them, so changing a text means recounting its runs. Nothing is written to disk
 * here. The Word documents name a style sheet that is an entry of the same list, so a caller has
 * to put the whole list into one folder.
 */
#include "convert/microsoft/tests/worddos_fixtures.h"

#include "convert/microsoft/tests/worddos_builder.h"
#include "convert/microsoft/tests/works_builder.h"

namespace vxr::conv::ms::test {

namespace {

uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// Gives 200 bytes: ten words of 6 and twenty of 7, each counted with its space. There is no line
// end, so a caller adds CR LF and its first paragraph ends at 202.
std::string longParagraph() {
  std::string para;
  for (int i = 0; i < 30; ++i) para += "word" + std::to_string(i) + " ";
  return para;
}

}  // namespace

namespace {

// Text with runs for either kit: `character(k)` and `paragraph()` give the
// properties.
template <typename Character, typename Paragraph>
void largeText(size_t textBytes, size_t runEvery, std::string& text, std::vector<DosRun>& characters,
               std::vector<DosRun>& paragraphs, Character character, Paragraph paragraph) {
  // 61 bytes, so eight of them and a CR LF make a paragraph of 490.
  const std::string sentence = "The quick brown fox jumps over the lazy dog, caf\x82 and na\x8Bve. ";
  int inParagraph = 0;
  while (text.size() < textBytes) {
    text += sentence;
    // At most one run is added per sentence. With `runEvery` 40 the test passes after every
    // sentence (61 / 40 = 1 > 0, then 122 / 40 = 3 > 1); with 120 it passes after every second
    // one. The flag comes from the count before the push, so runs alternate from plain to bold and
    // no two neighbours are alike.
    if (text.size() / runEvery > characters.size()) characters.push_back({size(text), character(characters.size() % 2 == 1)});
    if (++inParagraph == 8) {
      text += "\r\n";
      paragraphs.push_back({size(text), paragraph()});
      inParagraph = 0;
    }
  }
  // The last runs must reach the end of the text. This CR LF closes a paragraph left open or makes
  // an empty one, and it keeps both closing runs from being empty, even when `textBytes` is 0.
  text += "\r\n";
  characters.push_back({size(text), std::nullopt});
  paragraphs.push_back({size(text), paragraph()});
}

}  // namespace

std::string largeWordDos(size_t textBytes) {
  WordDosFixture f;
  largeText(
      textBytes, 40, f.text, f.characters, f.paragraphs, [](bool bold) { return dosChp({.bold = bold}); },
      [] { return dosPap({.alignment = 3}); });
  return buildWordDos(f);
}

std::string largeWorks(size_t textBytes) {
  WorksFixture f;
  largeText(
      textBytes, 120, f.text, f.characters, f.paragraphs, [](bool bold) { return worksChp({.bold = bold}); },
      [] { return worksPap({.alignment = 3}); });
  return buildWorks(f);
}

std::vector<NamedDocument> wordDosFixtures() {
  std::vector<NamedDocument> all;
  WordDosFixture f;
  f.text = "Plain text in two paragraphs.\r\nThe second one ends here.\r\n";
  all.push_back({"plain.doc", buildWordDos(f)});
  f.text = "Bold words then italic ones, small print and a caf\x82 in Courier.\r\n";
  // Each run starts where the one before ends: "Bold words" is bytes 0 to 9, so its end is 10.
  f.characters = {{10, dosChp({.bold = true})},
                  {28, dosChp({.italic = true, .font = 24})},
                  {40, dosChp({.halfPoints = 16})},
                  {size(f.text), dosChp({.underline = true, .font = 1})}};
  all.push_back({"runs.doc", buildWordDos(f)});
  // Back to the defaults, or the runs above would be laid over a text they do not fit.
  f = {};
  const std::string para = longParagraph();
  f.text = para + "\r\ncentred\r\nflush right\r\n" + para + "\r\n";
  // With the 200 bytes of `para` the ends are 202, 211 (9 for "centred" and its CR LF), 224 (13
  // more) and 426.
  f.paragraphs = {{size(para) + 2, dosPap({})},
                  {size(para) + 11, dosPap({.alignment = 1})},
                  {size(para) + 24, dosPap({.alignment = 2})},
                  {size(f.text), dosPap({.alignment = 3})}};
  all.push_back({"align.doc", buildWordDos(f)});
  f = {};
  f.text = "Name\tCount\r\nAlpha\t12\r\nAccents \x85 \x8A \x97 \x81 and signs \x9C \xE1\r\n";
  all.push_back({"tabs.doc", buildWordDos(f)});
  f = {};
  f.version = 3;
  f.text = "A version 3 document.\r\n";
  all.push_back({"version3.doc", buildWordDos(f)});
  f = {};
  f.text = "Indented and spaced.\r\nA hanging indent with tabs\tright\tpoint 1.5\r\n";
  // The hanging paragraph starts its first line at 1440 - 720 = 720 twips and the others at 1440.
  // Its two tabs meet a right stop at 5760 and a decimal stop at 7200.
  f.paragraphs = {{21, dosPap({.leftIndent = 720, .firstLine = 360, .spaceBefore = 240, .spaceAfter = 240})},
                  {size(f.text), dosPap({.leftIndent = 1440, .firstLine = -720, .tabs = {{5760, 2}, {7200, 3}}})}};
  all.push_back({"indents.doc", buildWordDos(f)});
  f = {};
  f.text = "First section.\r\n\x0c" "Second section, two columns.\r\n";
  // The first section ends at 17, after 14 letters, CR LF and the form feed. The last one ends one
  // past the text. Its width is that of one column: 3960 + 720 + 3960 fills the default 8640.
  f.sections = {{17, 1}, {size(f.text) + 1, 0, 0, 15840, 12240, 0xFFFF, 1440, 12960, 1800, 3960, 2, 720}};
  // wps2text prints the whole text of this one twice: not compared.
  all.push_back({"sections.doc", buildWordDos(f), false});
  f = {};
  // Named with a folder that does not exist here: found beside the document.
  f.styleSheet = "C:\\WORD\\NORMAL.STY";
  f.text = "Styled text.\r\n";
  // The property is the single byte 63: bit 0 set and style 31 above it. It carries no alignment,
  // so centring can come only from the sheet.
  f.paragraphs = {{size(f.text), DosBytes{static_cast<uint8_t>(1 | 31 << 1)}}};
  all.push_back({"styled.doc", buildWordDos(f)});
  all.push_back({"NORMAL.STY", buildStyleSheet({{31, "HD", "Heading", dosPap({.alignment = 1})}}), false});
  return all;
}

std::vector<NamedDocument> worksFixtures() {
  std::vector<NamedDocument> all;
  WorksFixture f;
  f.text = "Plain text in two paragraphs.\r\nThe second one ends here.\r\n";
  all.push_back({"plain.wps", buildWorks(f)});
  f.text = "Bold words then italic ones, big print and a caf\x82.\r\n";
  f.characters = {{10, worksChp({.bold = true})},
                  {28, worksChp({.italic = true, .font = 16})},
                  {38, worksChp({.halfPoints = 36})},
                  {size(f.text), worksChp({.underline = true})}};
  all.push_back({"runs.wps", buildWorks(f)});
  f = {};
  const std::string para = longParagraph();
  f.text = para + "\r\ncentred\r\nflush right\r\n" + para + "\r\n";
  f.paragraphs = {{size(para) + 2, worksPap({})},
                  {size(para) + 11, worksPap({.alignment = 1})},
                  {size(para) + 24, worksPap({.alignment = 2})},
                  {size(f.text), worksPap({.alignment = 3, .leftIndent = 720})}};
  all.push_back({"align.wps", buildWorks(f)});
  f = {};
  f.text = "Name\tCount\r\nAlpha\t12\r\nAccents \x85 \x8A \x97 \x81 and signs \x9C \xE1\r\n";
  all.push_back({"tabs.wps", buildWorks(f)});
  f = {};
  f.text = "A head, a note\x06 and a hidden \x01 mark.\r\nMore text.\r\n";
  f.headText = "Page &p &rright";
  f.notes = {{"1", "\x06 The note.\r\n"}};
  f.characterOne = {"entry"};
  f.placed = {{2, "bookmark"}};
  // The byte 6 lies at offset 14, so the middle run covers that byte alone.
  f.characters = {{14, std::nullopt}, {15, worksChp({.position = 1})}, {size(f.text), std::nullopt}};
  // wps2text leaves notes out and shows head commands as typed: not compared.
  all.push_back({"notes.wps", buildWorks(f), false});
  return all;
}

}  // namespace vxr::conv::ms::test
