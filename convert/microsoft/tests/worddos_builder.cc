#include "convert/microsoft/tests/worddos_builder.h"

#include <algorithm>

namespace vxr::conv::ms::test {

namespace {

constexpr uint32_t PAGE = 128;

void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

// Property pages: the first run's position, 6-byte entries from byte 4,
// properties stored downward from the entry count at 127.
std::string propertyPages(const std::vector<DosRun>& runs) {
  std::string out;
  size_t i = 0;
  uint32_t start = PAGE;
  while (i < runs.size()) {
    std::string page(PAGE, '\0');
    put32(page, 0, start);
    int count = 0;
    size_t free = PAGE - 1;  // properties go below this
    while (i < runs.size()) {
      const DosRun& r = runs[i];
      const size_t need = r.property ? r.property->size() + 1 : 0;
      const size_t entryEnd = 4 + 6 * (count + 1);
      if (entryEnd + need > free) break;
      uint16_t offset = 0xFFFF;
      if (r.property) {
        free -= need;
        page[free] = static_cast<char>(r.property->size());
        std::copy(r.property->begin(), r.property->end(), page.begin() + static_cast<long>(free) + 1);
        offset = static_cast<uint16_t>(free - 4);
      }
      put32(page, 4 + 6 * count, r.end + PAGE);
      put16(page, 8 + 6 * count, offset);
      start = r.end + PAGE;
      ++count;
      ++i;
    }
    page[PAGE - 1] = static_cast<char>(count);
    out += page;
  }
  return out;
}

}  // namespace

DosBytes dosChp(const DosCharacter& c) {
  DosBytes b(6, 0);
  b[1] = static_cast<uint8_t>((c.bold ? 1 : 0) | (c.italic ? 2 : 0) | c.font << 2);
  b[2] = static_cast<uint8_t>(c.halfPoints);
  b[3] = static_cast<uint8_t>((c.underline ? 1 : 0) | (c.strike ? 2 : 0) | (c.special ? 64 : 0) | (c.hidden ? 128 : 0));
  b[5] = static_cast<uint8_t>(static_cast<int8_t>(c.vertical));
  return b;
}

DosBytes dosPap(const DosParagraph& p) {
  DosBytes b(17, 0);
  b[1] = static_cast<uint8_t>(p.alignment & 3);
  b[10] = 240 & 0xFF;
  b[16] = p.runningHead;
  return b;
}

std::string buildWordDos(const WordDosFixture& f) {
  const auto size = static_cast<uint32_t>(f.text.size());
  std::string doc(PAGE, '\0');
  doc[0] = '\x31';
  doc[1] = '\xBE';
  doc[5] = '\xAB';
  std::copy(f.styleSheet.begin(), f.styleSheet.end(), doc.begin() + 30);
  std::copy(f.printer.begin(), f.printer.end(), doc.begin() + 98);
  put32(doc, 14, PAGE + size);
  doc += f.text;
  doc.resize((doc.size() + PAGE - 1) / PAGE * PAGE, '\0');

  const std::vector<DosRun> all = {{size, std::nullopt}};
  const std::string chars = propertyPages(f.characters.empty() ? all : f.characters);
  const std::string paras = propertyPages(f.paragraphs.empty() ? all : f.paragraphs);
  std::string notes(PAGE, '\0');
  put16(notes, 0, static_cast<uint32_t>(f.notes.size()));
  for (size_t k = 0; k < f.notes.size() && 8 + 8 * k + 4 <= PAGE; ++k) {
    put32(notes, 4 + 8 * k, f.notes[k].reference);
    put32(notes, 8 + 8 * k, f.notes[k].text);
  }
  doc += chars;
  put16(doc, 18, static_cast<uint32_t>(doc.size() / PAGE));
  doc += paras;
  put16(doc, 20, static_cast<uint32_t>(doc.size() / PAGE));
  doc += notes;
  const auto end = static_cast<uint32_t>(doc.size() / PAGE);
  for (int field : {22, 24, 26}) put16(doc, field, end);
  if (f.version == 3) {
    put16(doc, 106, 0);
    put16(doc, 28, end);
  } else {
    put16(doc, 28, end);
    put16(doc, 106, end);
    if (f.version == 5) put16(doc, 118, end);
  }
  return doc;
}

std::string buildStyleSheet(const std::vector<DosStyleEntry>& styles) {
  std::string sheet(PAGE, '\0');
  for (const DosStyleEntry& s : styles) {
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
    const bool character = styles[k].code < 30;
    const auto end = static_cast<uint32_t>(32 * (k + 1));
    characters.push_back({end, character ? std::optional<DosBytes>(styles[k].property) : std::nullopt});
    paragraphs.push_back({end, character ? std::nullopt : std::optional<DosBytes>(styles[k].property)});
  }
  sheet += propertyPages(characters);
  put16(sheet, 18, static_cast<uint32_t>(sheet.size() / PAGE));
  sheet += propertyPages(paragraphs);
  put16(sheet, 20, static_cast<uint32_t>(sheet.size() / PAGE));
  return sheet;
}

}  // namespace vxr::conv::ms::test
