/*
 * Turns a WorksFixture into the bytes of a Works document. buildWorks lays the parts end to end in
 * one string that begins as a zeroed 256-byte header, and fills in the header's fields as the
 * offsets become known. worksChp and worksPap encode the properties a test puts in the fixture's
 * runs beforehand. The order of the steps matters, because page numbers, table offsets and the
 * file size are all taken from the string's length at that moment.
 */
#include "convert/microsoft/tests/works_builder.h"

#include <algorithm>
#include <stdexcept>

namespace vxr::conv::ms::test {

namespace {

constexpr uint32_t PAGE = 128, HEADER = 256;

void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}
std::string word16(uint32_t v) {
  std::string s(2, '\0');
  put16(s, 0, v);
  return s;
}
std::string word32(uint32_t v) {
  std::string s(4, '\0');
  put32(s, 0, v);
  return s;
}

// An index: n + 1 positions, then the n page numbers.
std::string propertyIndex(const std::vector<DosRun>& runs, uint32_t firstPage, size_t pages) {
  std::string index = word32(HEADER);
  const size_t n = pages;
  // Only the last position follows the runs; the ones between repeat the text start. Two pages
  // over 500 bytes of text give 256, 256, 756.
  for (size_t k = 0; k < n; ++k) index += word32(k + 1 == n ? HEADER + runs.back().end : HEADER);
  for (size_t k = 0; k < n; ++k) index += word16(static_cast<uint32_t>(firstPage + k));
  return index;
}

}  // namespace

// Byte 1 flags which values are given, so a font or size of -1 leaves both its flag and its value
// byte zero. A font above 255 puts two more bits into byte 3: 300 is 12Ch, so byte 2 holds 2Ch and
// byte 3 gets 08h.
DosBytes worksChp(const WorksCharacter& c) {
  DosBytes b(6, 0);
  b[0] = static_cast<uint8_t>((c.bold ? 1 : 0) | (c.italic ? 2 : 0) | (c.strike ? 4 : 0));
  b[1] = static_cast<uint8_t>((c.special ? 0x02 : 0) | (c.font >= 0 ? 0x08 : 0) | (c.halfPoints >= 0 ? 0x10 : 0) |
                              (c.underline ? 0x20 : 0) | (c.position != 0 ? 0x40 : 0));
  b[2] = static_cast<uint8_t>(c.font >= 0 ? c.font & 0xFF : 0);
  b[3] = static_cast<uint8_t>((c.underline ? 0x20 : 0) | (c.font > 0xFF ? (c.font >> 8 & 3) << 3 : 0));
  b[4] = static_cast<uint8_t>(c.halfPoints >= 0 ? c.halfPoints : 0);
  b[5] = static_cast<uint8_t>(c.position);
  return b;
}

DosBytes worksPap(const WorksParagraph& p) {
  DosBytes b(2, 0);
  auto item = [&](uint8_t tag, std::initializer_list<uint8_t> value) {
    b.push_back(tag);
    b.insert(b.end(), value);
  };
  // Low byte first; a negative indent comes out as two's complement, -720 as 30h FDh.
  auto word = [&](uint8_t tag, int v) { item(tag, {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8 & 0xFF)}); };
  item(2, {});
  if (p.alignment != 0) item(5, {static_cast<uint8_t>(p.alignment)});
  if (p.keep) item(7, {1});
  if (p.keepWithNext) item(8, {1});
  if (p.borderKind >= 0) {
    item(9, {static_cast<uint8_t>(p.borderKind)});
    item(10, {1});
    item(12, {1});
  }
  if (!p.tabs.empty()) {
    b.push_back(15);
    // The count, then all positions, then all descriptors, hence the two loops. One stop at 2880
    // twips with kind 2 and leader 4 gives 1, 40h 0Bh, 22h.
    b.push_back(static_cast<uint8_t>(p.tabs.size()));
    for (const DosTabStop& t : p.tabs) {
      b.push_back(static_cast<uint8_t>(t.twips & 0xFF));
      b.push_back(static_cast<uint8_t>(t.twips >> 8 & 0xFF));
    }
    for (const DosTabStop& t : p.tabs) b.push_back(static_cast<uint8_t>((t.kind & 7) | (t.leader & 7) << 3));
  }
  if (p.rightIndent != 0) word(17, p.rightIndent);
  if (p.leftIndent != 0) word(18, p.leftIndent);
  if (p.firstLine != 0) word(20, p.firstLine);
  return b;
}

std::string buildWorks(const WorksFixture& f) {
  std::string doc(HEADER, '\0');
  doc[0] = '\x01';
  doc[1] = '\xFE';
  put32(doc, 26, 0xFFFFFFFF);
  put32(doc, 30, 0xFFFFFFFF);
  put32(doc, 34, HEADER);
  for (const auto& [at, v] : {std::pair{100, f.top}, std::pair{102, f.bottom}, std::pair{104, f.left},
                              std::pair{106, f.right}, std::pair{108, f.pageLength}, std::pair{110, f.pageWidth},
                              std::pair{118, 720}, std::pair{120, f.pageLength - 720}})
    put16(doc, static_cast<size_t>(at), static_cast<uint32_t>(v));
  doc += f.text;
  std::string ranges;
  // Each note leaves a start and an end, counted from the start of the text. A 20-byte note after
  // 25 bytes of text gives 25 and 45.
  for (const WorksNoteSpec& n : f.notes) {
    ranges += word16(static_cast<uint32_t>(doc.size() - HEADER));
    doc += n.text;
    ranges += word16(static_cast<uint32_t>(doc.size() - HEADER));
  }
  // The property pages are addressed by page number, so they must start on a multiple of 128: 301
  // bytes grow to 384, and the first page is 3.
  doc.resize((doc.size() + PAGE - 1) / PAGE * PAGE, '\0');

  const auto size = static_cast<uint32_t>(f.text.size());
  const std::vector<DosRun> all = {{size, std::nullopt}};
  const std::vector<DosRun>& chars = f.characters.empty() ? all : f.characters;
  const std::vector<DosRun>& paras = f.paragraphs.empty() ? all : f.paragraphs;
  std::string tables[9];
  for (int kind = 0; kind < 2; ++kind) {
    const std::string pages = dosPropertyPages(kind == 0 ? chars : paras, HEADER);
    // The index takes its first page number from the document's length, so it is built before the
    // pages are appended.
    tables[kind] = propertyIndex(kind == 0 ? chars : paras, static_cast<uint32_t>(doc.size() / PAGE), pages.size() / PAGE);
    doc += pages;
  }
  tables[2] = f.headText;
  tables[3] = f.footText;
  for (const std::string& t : f.characterOne) {
    std::string entry(44, '\0');
    std::copy(t.begin(), t.begin() + static_cast<long>(std::min<size_t>(t.size(), 32)), entry.begin() + 12);
    tables[4] += entry;
  }
  if (!f.notes.empty()) {
    // One position more than there are notes, all set to the text start, then a 12-byte entry for
    // each note with twice the mark's length in its first byte.
    for (size_t k = 0; k <= f.notes.size(); ++k) tables[5] += word32(HEADER);
    for (const WorksNoteSpec& n : f.notes) {
      std::string entry(12, '\0');
      entry[0] = static_cast<char>(std::min<size_t>(n.mark.size(), 10) << 1);
      std::copy(n.mark.begin(), n.mark.begin() + static_cast<long>(std::min<size_t>(n.mark.size(), 10)), entry.begin() + 1);
      tables[5] += entry;
    }
    tables[6] = ranges;
  }
  if (!f.placed.empty()) {
    for (const auto& p : f.placed) tables[7] += word32(HEADER + p.first);
    tables[7] += word32(HEADER + size);
    for (const auto& p : f.placed) {
      std::string entry(16, '\0');
      std::copy(p.second.begin(), p.second.begin() + static_cast<long>(std::min<size_t>(p.second.size(), 16)), entry.begin());
      tables[7] += entry;
    }
  }
  for (size_t k = 0; k < 9; ++k) {
    if (tables[k].size() > 0xFFFF) throw std::length_error("a Works table holds at most 64 KB");
    // Nine directory entries of six bytes, a 32-bit offset and a 16-bit length, fill bytes 46 to
    // 99. An empty table still gets an offset, with length 0.
    put32(doc, 46 + 6 * k, static_cast<uint32_t>(doc.size()));
    put16(doc, 50 + 6 * k, static_cast<uint32_t>(tables[k].size()));
    doc += tables[k];
  }
  // Not read by our reader, but other programs find the text's end and the
  // file's size here.
  put32(doc, 38, HEADER + size);
  // Has to come after the last table, when the length is final.
  put32(doc, 42, static_cast<uint32_t>(doc.size()));
  return doc;
}

}  // namespace vxr::conv::ms::test
