/*
 * Builds Windows Write files, and the object pictures that can stand in their text, from plain
 * structures. buildWrite turns each part of the fixture into a list of 128-byte pages, appends
 * these lists after the padded text and notes the page on which each begins. The header is written
 * last, over the zeroed first page, because it needs those page numbers. chp and pap produce the
 * property bytes that propertyPages later packs, and objectPicture returns bytes that a test
 * places inside the text itself.
 */
#include "convert/microsoft/tests/write_builder.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <stdexcept>

namespace vxr::conv::ms::test {

namespace {

constexpr uint32_t PAGE = 128;

// Grows the buffer with zeros when needed; the footnote table relies on this to come into being
// entry by entry.
void put16(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void append16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void append32(std::string& s, uint32_t v) {
  append16(s, v & 0xFFFF);
  append16(s, v >> 16);
}

// Property pages: the first text position, 6-byte entries from offset 4,
// the properties from the end of the page down, the entry count at 127.
std::vector<Bytes> propertyPages(const std::vector<PropertyRun>& runs, int perPage) {
  std::vector<Bytes> pages;
  uint32_t start = PAGE;
  size_t i = 0;
  while (i < runs.size()) {
    Bytes page(PAGE, 0);
    put32(page, 0, start);
    // Equal properties on a page are stored once and shared. The map starts anew with each page
    // because the offsets are relative to the page.
    std::map<Bytes, uint16_t> stored;
    int low = 127;  // properties go below this
    int n = 0;
    while (i < runs.size() && n < perPage) {
      const PropertyRun& r = runs[i];
      uint16_t offset = 0xFFFF;
      int need = 0;
      if (r.property && !stored.count(*r.property)) need = 1 + static_cast<int>(r.property->size());
      // Entries grow up and properties grow down, and the run moves to the next page before they
      // would meet. Twenty entries reach byte 124, which leaves three bytes for properties, so a
      // page often closes before perPage is reached.
      if (4 + 6 * (n + 1) > low - need) break;
      if (r.property) {
        auto it = stored.find(*r.property);
        if (it == stored.end()) {
          low -= need;
          page[low] = static_cast<uint8_t>(r.property->size());
          std::copy(r.property->begin(), r.property->end(), page.begin() + low + 1);
          // Offsets count from byte 4, where the entries start. A first property of two bytes has
          // its length at 124 and is recorded as 120; FFFFh stands for no property.
          it = stored.emplace(*r.property, static_cast<uint16_t>(low - 4)).first;
        }
        offset = it->second;
      }
      put32(page, 4 + 6 * n, PAGE + r.end);
      put16(page, 8 + 6 * n, offset);
      start = PAGE + r.end;
      ++n;
      ++i;
    }
    // No entry was placed, so i did not move and the loop would never end. This happens with a
    // property of more than 116 bytes, such as a paragraph with 24 tab stops, which needs 118.
    if (n == 0) throw std::logic_error("a property does not fit a page");
    page[127] = static_cast<uint8_t>(n);
    pages.push_back(page);
  }
  return pages;
}

std::vector<Bytes> split(const Bytes& area) {
  std::vector<Bytes> pages;
  for (size_t at = 0; at < area.size(); at += PAGE) {
    Bytes page(PAGE, 0);
    std::copy(area.begin() + at, area.begin() + std::min(area.size(), at + PAGE), page.begin());
    pages.push_back(page);
  }
  return pages;
}

std::vector<Bytes> fontPages(const std::vector<std::string>& fonts) {
  std::vector<Bytes> pages;
  if (fonts.empty()) return pages;
  Bytes page(PAGE, 0);
  put16(page, 0, static_cast<uint32_t>(fonts.size()));
  size_t at = 2;
  for (const std::string& name : fonts) {
    const size_t length = 1 + name.size() + 1;  // family, name, NUL
    // Two bytes stay free on every page for the FFFFh that sends the reader on to the next one.
    // Later pages start at 0 because only the first carries the count. "Arial" has length 7 and
    // takes nine bytes.
    if (at + 2 + length > PAGE - 2) {
      put16(page, at, 0xFFFF);
      pages.push_back(page);
      page.assign(PAGE, 0);
      at = 0;
    }
    put16(page, at, static_cast<uint32_t>(length));
    page[at + 2] = 0x10;  // a family
    std::copy(name.begin(), name.end(), page.begin() + at + 3);
    at += 2 + length;
  }
  pages.push_back(page);
  return pages;
}

}  // namespace

Bytes chp(const CharacterProperty& p) {
  Bytes b = {1,
             static_cast<uint8_t>((p.bold ? 1 : 0) | (p.italic ? 2 : 0) | (p.font & 63) << 2),
             static_cast<uint8_t>(p.halfPoints),
             static_cast<uint8_t>((p.underline ? 1 : 0) | (p.pageNumber ? 0x40 : 0)),
             static_cast<uint8_t>((p.font >> 6) & 3),
             static_cast<uint8_t>(p.position)};
  // Trailing bytes that hold their defaults are cut off, and the last test that applies decides
  // the length. Font 65 puts 1 in byte 1 and 1 in byte 4, so five bytes stay, including the
  // default size 24 between them.
  size_t need = 1;
  if (b[1] != 0) need = 2;
  if (b[2] != 24) need = 3;
  if (b[3] != 0) need = 4;
  if (b[4] != 0) need = 5;
  if (b[5] != 0) need = 6;
  b.resize(need);
  return b;
}

Bytes pap(const ParagraphProperty& p) {
  Bytes b(22 + 4 * p.tabs.size(), 0);
  b[0] = 0x3D;
  b[1] = static_cast<uint8_t>(p.justification);
  put16(b, 4, static_cast<uint32_t>(p.rightIndent));
  put16(b, 6, static_cast<uint32_t>(p.leftIndent));
  put16(b, 8, static_cast<uint16_t>(static_cast<int16_t>(p.firstIndent)));
  put16(b, 10, static_cast<uint32_t>(p.spacing));
  b[16] = p.runningHead;
  for (size_t i = 0; i < p.tabs.size(); ++i) {
    put16(b, 22 + 4 * i, p.tabs[i].position);
    b[24 + 4 * i] = p.tabs[i].kind;
  }
  // The same shortening as in chp, but two bytes always stay. Spacing is compared with 240, its
  // default, and tab stops keep everything before them.
  size_t need = 2;
  if (p.rightIndent) need = 6;
  if (p.leftIndent) need = 8;
  if (p.firstIndent) need = 10;
  if (p.spacing != 240) need = 12;
  if (p.runningHead) need = 17;
  if (!p.tabs.empty()) need = b.size();
  b.resize(need);
  return b;
}

std::string buildWrite(const WriteFixture& f) {
  const uint32_t textEnd = PAGE + static_cast<uint32_t>(f.text.size());
  std::vector<Bytes> areas[7];
  areas[0] = propertyPages(f.characters, f.runsPerPage);
  areas[1] = propertyPages(f.paragraphs, f.runsPerPage);
  if (!f.footnotes.empty()) {
    Bytes table;
    put16(table, 0, static_cast<uint32_t>(f.footnotes.size()));
    for (size_t k = 0; k < f.footnotes.size(); ++k) {
      // Ten bytes per entry from offset 6. Unlike the ends in the property pages, these positions
      // do not include the 128 bytes of the header.
      put32(table, 6 + 10 * k, f.footnotes[k].reference);
      put32(table, 10 + 10 * k, f.footnotes[k].text);
    }
    areas[2] = split(table);
  }
  if (f.section) {
    Bytes sep(16, 0);
    sep[0] = 15;
    put16(sep, 2, f.section->pageHeight);
    put16(sep, 4, f.section->pageWidth);
    put16(sep, 8, f.section->topMargin);
    put16(sep, 10, f.section->textHeight);
    put16(sep, 12, f.section->leftMargin);
    put16(sep, 14, f.section->textWidth);
    areas[3] = split(sep);
  }
  if (!f.sections.empty()) {
    Bytes table;
    put16(table, 0, static_cast<uint32_t>(f.sections.size() + 2));
    put16(table, 2, static_cast<uint32_t>(f.sections.size() + 2));
    for (size_t i = 0; i < f.sections.size() + 2; ++i) {
      // The two leading entries stay zero, so the first section of the fixture lands at offset 24
      // and the counts are two higher than the list.
      const size_t at = 4 + 10 * i;
      table.resize(at + 10, 0);
      if (i < 2) {
        put32(table, at, 0);
        continue;
      }
      const SectionEntry& s = f.sections[i - 2];
      put32(table, at, s.position);
      table[at + 4] = s.columns;
      put16(table, at + 6, s.gap);
    }
    areas[4] = split(table);
  }
  areas[6] = fontPages(f.fonts);

  std::string out(PAGE, '\0');
  out += f.text;
  out.resize((textEnd + PAGE - 1) / PAGE * PAGE, '\0');
  uint32_t page = static_cast<uint32_t>(out.size() / PAGE);
  uint32_t first[7];
  for (int a = 0; a < 7; ++a) {
    // An empty area gets the same number as the one after it. With 17 bytes of text the characters
    // start on page 2; one page each of characters, paragraphs and fonts gives 3 for paragraphs, 4
    // for everything later and a total of 5.
    first[a] = page;
    for (const Bytes& p : areas[a]) out.append(p.begin(), p.end());
    page += static_cast<uint32_t>(areas[a].size());
  }
  Bytes header(PAGE, 0);
  put16(header, 0, f.identifier);
  put16(header, 4, 0xAB00);
  put32(header, 14, textEnd);
  // The character pages have no field of their own: they start at the first page boundary at or
  // after the text end stored at 14.
  for (int a = 1; a < 7; ++a) put16(header, 18 + 2 * (a - 1), first[a]);
  put16(header, 96, f.pageCount ? *f.pageCount : page);
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

std::string objectPicture(const PictureObject& s) {
  std::string stream;
  append32(stream, 0x0501);
  append32(stream, s.format);
  append32(stream, static_cast<uint32_t>(s.className.size() + 1));
  stream += s.className;
  stream += '\0';
  // An override changes only the number written; the data keeps its real length.
  const uint32_t dataLength = s.declaredLength ? *s.declaredLength : static_cast<uint32_t>(s.data.size());
  if (s.format == 3) {
    append32(stream, s.width);
    append32(stream, s.height);
    append32(stream, dataLength);
    stream.append(s.data.begin(), s.data.end());
  } else {
    append32(stream, static_cast<uint32_t>(s.topic.size() + 1));
    stream += s.topic;
    stream += '\0';
    // An empty third string: length 1 for its NUL alone.
    append32(stream, 1);
    stream += '\0';
    if (s.format == 2) {
      append32(stream, dataLength);
      stream.append(s.data.begin(), s.data.end());
      stream.append(8, '\0');
    }
  }
  std::string header;
  append16(header, 0x00E4);
  header.append(6, '\0');
  append16(header, 0);
  append16(header, s.width);
  append16(header, s.height);
  append16(header, 0);
  // The stream is built first because its size goes in here, without the picture header. With the
  // defaults and four data bytes it is 45 bytes long.
  append32(header, s.declaredSize ? *s.declaredSize : static_cast<uint32_t>(stream.size()));
  header.append(10, '\0');
  append16(header, s.headerSize);
  header.append(4, '\0');
  append16(header, s.scaleX);
  append16(header, s.scaleY);
  // The fields above come to 40 bytes, so only a larger headerSize adds padding; a smaller one
  // changes the field but not the header's real length.
  if (s.headerSize > header.size()) header.append(s.headerSize - header.size(), '\0');
  return header + stream;
}

}  // namespace vxr::conv::ms::test
