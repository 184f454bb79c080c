/*
 * Builds Word for DOS documents and style sheets in memory, as strings made of 128-byte pages. The
 * document builder starts with a header page and the text, then appends character runs, paragraph
 * runs, notes, sections and summary in that order. Header words hold page numbers taken from the
 * length reached so far, so moving an append also changes what the header says. Runs carry
 * property bytes, which the character and paragraph encoders can make, and both builders turn runs
 * into pages through the same function.
 */
#include "convert/microsoft/tests/worddos_builder.h"

#include <algorithm>

namespace vxr::conv::ms::test {

namespace {

constexpr uint32_t PAGE = 128;

// Stores the low byte first and overwrites in place, so the string must already reach at + 2.
void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

// Negative values come out as two's complement: -720 is stored as 30 FD.
void putWord(DosBytes& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8 & 0xFF);
}

}  // namespace

// Property pages: the first run's position, 6-byte entries from byte 4,
// properties stored downward from the entry count at 127.
std::string dosPropertyPages(const std::vector<DosRun>& runs, uint32_t base) {
  std::string out;
  size_t i = 0;
  // Run ends count from the start of the text; base turns them into file positions. Each page
  // opens where the last run of the page before ended.
  uint32_t start = base;
  while (i < runs.size()) {
    std::string page(PAGE, '\0');
    put32(page, 0, start);
    int count = 0;
    size_t free = PAGE - 1;  // properties go below this
    while (i < runs.size()) {
      const DosRun& r = runs[i];
      const size_t need = r.property ? r.property->size() + 1 : 0;
      // Entries grow up while properties grow down, and the page closes when they would meet. Runs
      // without properties fit 20 to a page, as 4 + 6 * 20 = 124 and one more would pass 127.
      const size_t entryEnd = 4 + 6 * (count + 1);
      if (entryEnd + need > free) break;
      // Stays 0xFFFF for a run that has no property of its own.
      uint16_t offset = 0xFFFF;
      if (r.property) {
        free -= need;
        page[free] = static_cast<char>(r.property->size());
        std::copy(r.property->begin(), r.property->end(), page.begin() + static_cast<long>(free) + 1);
        // Offsets count from byte 4, where the entries begin. A 6-byte property in an empty page
        // puts its length at 120 and is entered as 116.
        offset = static_cast<uint16_t>(free - 4);
      }
      put32(page, 4 + 6 * count, r.end + base);
      put16(page, 8 + 6 * count, offset);
      start = r.end + base;
      ++count;
      ++i;
    }
    page[PAGE - 1] = static_cast<char>(count);
    out += page;
  }
  return out;
}

DosBytes dosChp(const DosCharacter& c) {
  DosBytes b(6, 0);
  // The font sits above the two style bits: bold in font 3 gives 1 | 12 = 13.
  b[1] = static_cast<uint8_t>((c.bold ? 1 : 0) | (c.italic ? 2 : 0) | c.font << 2);
  b[2] = static_cast<uint8_t>(c.halfPoints);
  b[3] = static_cast<uint8_t>((c.underline ? 1 : 0) | (c.strike ? 2 : 0) | (c.special ? 64 : 0) | (c.hidden ? 128 : 0));
  b[5] = static_cast<uint8_t>(static_cast<int8_t>(c.vertical));
  return b;
}

DosBytes dosPap(const DosParagraph& p) {
  // The length depends on what is set: 17 bytes end with byte 16 below, tabs need 4 bytes each
  // from 22, and a frame needs all 108.
  DosBytes b(p.frameWidth != 0 ? 108 : p.tabs.empty() ? 17 : 22 + 4 * p.tabs.size(), 0);
  auto word = [&](size_t at, int v) { putWord(b, at, v); };
  b[1] = static_cast<uint8_t>((p.alignment & 3) | (p.keepTogether ? 4 : 0) | (p.keepWithNext ? 8 : 0) |
                              (p.sideBySide ? 16 : 0));
  word(4, p.rightIndent);
  word(6, p.leftIndent);
  word(8, p.firstLine);
  word(10, p.lineSpacing);
  word(12, p.spaceBefore);
  word(14, p.spaceAfter);
  b[16] = static_cast<uint8_t>(p.runningHead | (p.box ? 0x10 : 0));
  // Twenty tabs end at byte 101, just before the frame words at 102.
  for (size_t k = 0; k < p.tabs.size() && k < 20; ++k) {
    word(22 + 4 * k, p.tabs[k].twips);
    // Kind takes bits 0 to 2 and leader bits 3 to 5, so kind 2 with leader 1 gives 10.
    b[24 + 4 * k] = static_cast<uint8_t>((p.tabs[k].kind & 7) | (p.tabs[k].leader & 7) << 3);
  }
  if (p.frameWidth != 0) {
    word(102, 0);
    word(104, 0);
    word(106, p.frameWidth);
  }
  return b;
}

DosBytes dosSep(const DosSectionLayout& s) {
  DosBytes b(24, 0);
  auto word = [&](size_t at, int v) { putWord(b, at, v); };
  b[1] = static_cast<uint8_t>((s.breakKind & 7) | (s.pageNumberStyle & 7) << 3);
  word(2, s.pageLength);
  word(4, s.pageWidth);
  word(6, s.firstPage);
  word(8, s.top);
  word(10, s.textHeight);
  word(12, s.left);
  word(14, s.textWidth);
  b[17] = static_cast<uint8_t>(s.columns);
  word(18, 720);
  word(20, 30240);
  word(22, s.gap);
  return b;
}

std::string buildWordDos(const WordDosFixture& f) {
  const auto size = static_cast<uint32_t>(f.text.size());
  std::string doc(PAGE, '\0');
  doc[0] = '\x31';
  doc[1] = '\xBE';
  doc[5] = '\xAB';
  // The style sheet name has 68 bytes before the printer name at 98, which in turn has 8 before
  // the word at 106.
  std::copy(f.styleSheet.begin(), f.styleSheet.end(), doc.begin() + 30);
  std::copy(f.printer.begin(), f.printer.end(), doc.begin() + 98);
  // The end of the text proper, taken before padding: 10 bytes of text give 138, though the next
  // part starts at 256.
  put32(doc, 14, PAGE + size);
  doc += f.text;
  doc.resize((doc.size() + PAGE - 1) / PAGE * PAGE, '\0');

  // Without runs from the fixture, one run with no property covers the whole text.
  const std::vector<DosRun> all = {{size, std::nullopt}};
  const std::string chars = dosPropertyPages(f.characters.empty() ? all : f.characters, PAGE);
  const std::string paras = dosPropertyPages(f.paragraphs.empty() ? all : f.paragraphs, PAGE);
  std::string notes(PAGE, '\0');
  put16(notes, 0, static_cast<uint32_t>(f.notes.size()));
  for (size_t k = 0; k < f.notes.size() && 8 + 8 * k + 4 <= PAGE; ++k) {
    put32(notes, 4 + 8 * k, f.notes[k].reference);
    put32(notes, 8 + 8 * k, f.notes[k].text);
  }
  doc += chars;
  // Each word is the page where the next part begins. With 10 bytes of text and one page of each
  // run kind, paragraphs start at page 3 and notes at page 4.
  put16(doc, 18, static_cast<uint32_t>(doc.size() / PAGE));
  doc += paras;
  put16(doc, 20, static_cast<uint32_t>(doc.size() / PAGE));
  doc += notes;
  // Section properties one after the other in their page, then the table.
  if (!f.sections.empty()) {
    // Taken before the page is appended, because the table holds absolute file positions of the
    // properties.
    const auto propertyPage = static_cast<uint32_t>(doc.size() / PAGE);
    std::string properties(PAGE, '\0'), table(PAGE, '\0');
    put16(table, 0, static_cast<uint32_t>(f.sections.size()));
    size_t at = 0;
    for (size_t k = 0; k < f.sections.size() && 4 + 10 * (k + 1) <= PAGE; ++k) {
      const DosBytes sep = dosSep(f.sections[k]);
      // A section takes 25 bytes with its length byte, so five fill 125 of the 128.
      if (at + 1 + sep.size() > PAGE) break;
      properties[at] = static_cast<char>(sep.size());
      std::copy(sep.begin(), sep.end(), properties.begin() + static_cast<long>(at) + 1);
      put32(table, 4 + 10 * k, f.sections[k].end);
      put32(table, 10 + 10 * k, static_cast<uint32_t>(propertyPage * PAGE + at));
      at += 1 + sep.size();
    }
    doc += properties;
    put16(doc, 22, propertyPage);
    put16(doc, 24, static_cast<uint32_t>(doc.size() / PAGE));
    doc += table;
  }
  const auto end = static_cast<uint32_t>(doc.size() / PAGE);
  // Without sections both words equal the end, which leaves no pages between them.
  if (f.sections.empty()) for (int field : {22, 24}) put16(doc, field, end);
  put16(doc, 26, end);
  if (f.version == 3) {
    put16(doc, 106, 0);
    put16(doc, 28, end);
  } else {
    // Pages 28 to 106 - 1: the summary block, when there is one.
    put16(doc, 28, end);
    doc += f.summary;
    // An empty summary adds nothing, so the words at 28 and 106 come out equal.
    doc.resize((doc.size() + PAGE - 1) / PAGE * PAGE, '\0');
    put16(doc, 106, static_cast<uint32_t>(doc.size() / PAGE));
    if (f.version == 5) put16(doc, 118, static_cast<uint32_t>(doc.size() / PAGE));
  }
  return doc;
}

std::string buildStyleSheet(const std::vector<DosStyleEntry>& styles) {
  std::string sheet(PAGE, '\0');
  for (const DosStyleEntry& s : styles) {
    // A record holds the code, two key bytes, 28 name bytes padded with blanks and a final zero. A
    // shorter key leaves zeros.
    std::string entry(32, '\0');
    entry[0] = static_cast<char>(s.code);
    std::copy(s.key.begin(), s.key.begin() + std::min<size_t>(2, s.key.size()), entry.begin() + 1);
    std::string name = s.name.substr(0, 28);
    name.resize(28, ' ');
    std::copy(name.begin(), name.end(), entry.begin() + 3);
    sheet += entry;
  }
  put16(sheet, 14, static_cast<uint32_t>(sheet.size()));
  sheet.resize((sheet.size() + PAGE - 1) / PAGE * PAGE, '\0');
  std::vector<DosRun> characters, paragraphs;
  for (size_t k = 0; k < styles.size(); ++k) {
    // Codes below 30 put their property in the character runs, others in the paragraph runs. The
    // other list still gets an empty run, so run k covers record k in both.
    const bool character = styles[k].code < 30;
    const auto end = static_cast<uint32_t>(32 * (k + 1));
    characters.push_back({end, character ? std::optional<DosBytes>(styles[k].property) : std::nullopt});
    paragraphs.push_back({end, character ? std::nullopt : std::optional<DosBytes>(styles[k].property)});
  }
  sheet += dosPropertyPages(characters, PAGE);
  put16(sheet, 18, static_cast<uint32_t>(sheet.size() / PAGE));
  sheet += dosPropertyPages(paragraphs, PAGE);
  put16(sheet, 20, static_cast<uint32_t>(sheet.size() / PAGE));
  return sheet;
}

}  // namespace vxr::conv::ms::test
