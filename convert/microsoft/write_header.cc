// The Write file header and the areas after the text: each area is copied
// into a virtual buffer when the document is opened and read back a page at
// a time, since the text itself is read front to back through the engine.
#include <algorithm>
#include <cstring>

#include "convert/microsoft/write_reader.h"

namespace vxr::conv::ms {

namespace {

constexpr uint16_t WRITE_IDENTIFIER = 0xBE31;
constexpr uint16_t WRITE_IDENTIFIER_OBJECTS = 0xBE32;
constexpr uint16_t WRITE_TOOL = 0xAB00;
constexpr uint32_t WRITE_HEADER_SIZE = 128;
constexpr int PAGE_ENTRY_COUNT = 127;              // where a property page keeps its entry count
constexpr int PAGE_MAX_ENTRIES = (PAGE_ENTRY_COUNT - 4) / 6;
constexpr uint16_t DEFAULT_PROPERTY = 0xFFFF;
constexpr uint16_t FONT_ENTRY_CONTINUES = 0xFFFF;
constexpr uint8_t SECTION_PROPERTY_MAX = 16;       // a longer length counts as 0
constexpr uint32_t FOOTNOTE_BUFFER_SIZE = 4096;
constexpr uint32_t COPY_CHUNK = 4096;

// Header words that name the first page of each area, in area order; the
// last area runs up to the page count at 96.
constexpr int AREA_START_FIELDS[AREA_COUNT] = {-1, 18, 20, 22, 24, 26, 28};
constexpr int PAGE_COUNT_FIELD = 96;
// Programs that save Write documents for other word processors keep the page
// count at 106, where Word for DOS keeps it, and leave 96 at 0. What tells
// such a header from one of Word for DOS is the rest: Word for DOS names its
// style sheet and its printer in the bytes from 30 on, a Write header leaves
// them empty.
constexpr int PAGE_COUNT_ELSEWHERE = 106;
constexpr int WORD_NAMES_FROM = 30;

uint16_t pageCountOf(const uint8_t* header) {
  const uint16_t count = loadWord(header + PAGE_COUNT_FIELD, 0);
  if (count != 0) return count;
  for (int i = WORD_NAMES_FROM; i < PAGE_COUNT_ELSEWHERE; ++i)
    if (header[i] != 0) return 0;
  return loadWord(header + PAGE_COUNT_ELSEWHERE, 0);
}

}  // namespace

WriteReader::WriteReader(Engine& e) : eng(e), shared(e.io) {}

WriteReader::~WriteReader() {
  // A fatal end has closed every virtual buffer already.
  for (AreaCursor& area : areas) closeArea(area);
  if (footnoteBuffer >= 0 && eng.buffers.head(footnoteBuffer) != nullptr) eng.buffers.closeVirtualBuffer(footnoteBuffer);
}

void WriteReader::closeArea(AreaCursor& area) {
  if (area.buffer >= 0 && eng.buffers.head(area.buffer) != nullptr) eng.buffers.closeVirtualBuffer(area.buffer);
  area.buffer = -1;
}

bool WriteReader::loadNextPage(AreaCursor& area) {
  if (area.buffer < 0) return false;
  if (eng.buffers.getBufferBytes(area.buffer, area.window.data(), WRITE_PAGE) < WRITE_PAGE) {
    closeArea(area);
    return false;
  }
  area.loaded = true;
  area.entryCount = 0;
  area.entryOffset = 4;
  return true;
}

bool WriteReader::peekEntry(AreaCursor& area, WriteProperty& property, uint32_t& end) {
  if (!area.loaded) return false;
  while (area.entryCount >= std::min<int>(area.window[PAGE_ENTRY_COUNT], PAGE_MAX_ENTRIES)) {
    if (!loadNextPage(area)) {
      area.loaded = false;
      return false;
    }
  }
  area.entryOffset = static_cast<uint16_t>(4 + 6 * area.entryCount);
  end = loadLong(&area.window[area.entryOffset], 0);
  const uint16_t offset = loadWord(&area.window[area.entryOffset + 4], 0);
  property = WriteProperty{};
  // The property lies at 4 + offset with its length first; what would run
  // into the entry count or past the page is not there.
  if (offset != DEFAULT_PROPERTY && 4u + offset < PAGE_ENTRY_COUNT) {
    const int at = 4 + offset;
    property.isDefault = false;
    property.stored = area.window[at];
    property.length = static_cast<uint8_t>(std::min<int>(property.stored, PAGE_ENTRY_COUNT - at - 1));
    std::memcpy(property.bytes.data(), &area.window[at + 1], property.length);
  }
  return true;
}

int WriteReader::wriReadHeader(int document) {
  uint8_t header[WRITE_HEADER_SIZE];
  if (eng.files.readFile(document, header, WRITE_HEADER_SIZE) != static_cast<int32_t>(WRITE_HEADER_SIZE)) return ERR_READ;
  const uint16_t identifier = loadWord(header, 0);
  const uint16_t pageCount = pageCountOf(header);
  if ((identifier != WRITE_IDENTIFIER && identifier != WRITE_IDENTIFIER_OBJECTS) || loadWord(header + 4, 0) != WRITE_TOOL ||
      pageCount == 0 || loadWord(header + 98, 0) != 0)
    return ERR_INVALID_DOCUMENT;

  const uint32_t textEnd = loadLong(header + 14, 0);
  shared.state.textEnd = textEnd;
  footnoteTextsEnd = textEnd;

  uint32_t first[AREA_COUNT + 1];
  first[AREA_CHARACTER] = static_cast<uint32_t>((uint64_t{textEnd} + WRITE_PAGE - 1) / WRITE_PAGE);
  for (int a = AREA_PARAGRAPH; a < AREA_COUNT; ++a) first[a] = loadWord(header + AREA_START_FIELDS[a], 0);
  first[AREA_COUNT] = pageCount;

  for (int a = 0; a < AREA_COUNT; ++a) {
    AreaCursor& area = areas[a];
    // An area that would end before it starts is empty.
    if (first[a + 1] <= first[a]) continue;
    area.firstPage = static_cast<uint16_t>(first[a]);
    area.pageCount = static_cast<uint16_t>(first[a + 1] - first[a]);
    area.buffer = eng.buffers.openVirtualBuffer(AREA_BUFFER_SIZE);
    if (area.buffer < 0) return ERR_NO_MEMORY;
    if (eng.files.seekFile(document, int64_t{area.firstPage} * WRITE_PAGE, 0) < 0) return ERR_INVALID_DOCUMENT;
    uint8_t page[WRITE_PAGE];
    for (uint32_t p = 0; p < area.pageCount; ++p) {
      if (eng.files.readFile(document, page, WRITE_PAGE) != static_cast<int32_t>(WRITE_PAGE)) return ERR_READ;
      eng.buffers.putBufferBytes(area.buffer, page, WRITE_PAGE);
      eng.progress.advanceProgress(static_cast<int16_t>(WRITE_PAGE));
    }
    loadNextPage(area);
  }

  readFontTable();
  readSectionProperties();
  readSectionTable();
  readFootnoteTable();
  if (!footnotes.empty()) {
    const int code = copyFootnoteText(document);
    if (code != 0) return code;
  }
  if (eng.files.seekFile(document, 0, 0) < 0) return ERR_INVALID_DOCUMENT;
  return 0;
}

// A 16-bit count, then entries {length, family byte, NUL-ended name}; a
// length of FFFFh moves on to the next page, 0 ends the table. An entry
// that would run past its page ends it too.
void WriteReader::readFontTable() {
  AreaCursor& area = areas[AREA_FONT_NAMES];
  if (!area.loaded) return;
  const uint16_t count = loadWord(area.window.data(), 0);
  uint32_t at = 2;
  while (fonts.size() < std::min<size_t>(count, WRITE_MAX_FONTS)) {
    if (at + 2 > WRITE_PAGE) break;
    const uint16_t length = loadWord(&area.window[at], 0);
    if (length == 0) break;
    if (length == FONT_ENTRY_CONTINUES) {
      if (!loadNextPage(area)) break;
      at = 0;
      continue;
    }
    if (at + 2 + length > WRITE_PAGE) break;
    const char* name = reinterpret_cast<const char*>(&area.window[at + 3]);
    fonts.emplace_back(name, strnlen(name, length - 1u));
    at += 2u + length;
  }
  closeArea(area);
}

// The first page of the section properties: page size and margins.
void WriteReader::readSectionProperties() {
  AreaCursor& area = areas[AREA_SECTION_PROPERTIES];
  if (area.loaded) {
    uint8_t length = area.window[0];
    if (length > SECTION_PROPERTY_MAX) length = 0;
    // A field at bytes k and k+1 is there when the length covers both.
    auto field = [&](int k, int fallback) {
      return k + 1 <= length ? static_cast<int>(loadWord(&area.window[k], 0)) : fallback;
    };
    pageHeight = field(2, pageHeight);
    pageWidth = field(4, pageWidth);
    topMargin = field(8, topMargin);
    textHeight = field(10, textHeight);
    sectionLeft = field(12, sectionLeft);
    sectionRight = sectionLeft + field(14, 8640);
  }
  closeArea(area);
}

bool WriteReader::readAreaBytes(AreaCursor& area, std::vector<uint8_t>& into, size_t limit) {
  into.clear();
  if (!area.loaded) return false;
  limit = std::min<size_t>(limit, size_t{area.pageCount} * WRITE_PAGE);
  for (bool more = true; more && into.size() < limit; more = loadNextPage(area))
    into.insert(into.end(), area.window.begin(), area.window.end());
  if (into.size() > limit) into.resize(limit);
  closeArea(area);
  return true;
}

// A 16-bit entry count, then 10-byte entries from offset 4. The first two
// entries are not used.
void WriteReader::readSectionTable() {
  std::vector<uint8_t> table;
  AreaCursor& area = areas[AREA_SECTION_TABLE];
  if (!area.loaded) return;
  const uint16_t count = loadWord(area.window.data(), 0);
  if (!readAreaBytes(area, table, 4 + size_t{count} * 10)) return;
  for (uint32_t i = 2; i < count && 4 + 10 * (i + 1) <= table.size(); ++i) {
    const uint8_t* e = &table[4 + 10 * i];
    sections.push_back({loadLong(e, 0), e[4], loadWord(e + 6, 0)});
  }
  if (!sections.empty()) sectionThreshold = WRITE_PAGE;  // the first applies at the start of the text
}

// A 16-bit count; footnote k has its reference at 6 + 10k and its text at
// 10 + 10k, both relative to the start of the text.
void WriteReader::readFootnoteTable() {
  std::vector<uint8_t> table;
  AreaCursor& area = areas[AREA_FOOTNOTES];
  if (!area.loaded) return;
  const uint16_t count = loadWord(area.window.data(), 0);
  if (!readAreaBytes(area, table, 14 + size_t{count} * 10)) return;
  uint32_t lastText = 0;
  for (uint32_t k = 0; k < count && 14 + 10 * k <= table.size(); ++k) {
    const uint64_t reference = uint64_t{loadLong(&table[6 + 10 * k], 0)} + WRITE_PAGE;
    uint64_t text = uint64_t{loadLong(&table[10 + 10 * k], 0)} + WRITE_PAGE;
    // Texts follow one another up to the old text end; anything else is
    // clamped so that no footnote reads outside the footnote texts.
    text = std::clamp<uint64_t>(text, lastText, footnoteTextsEnd);
    if (reference >= NEVER) break;
    footnotes.push_back({static_cast<uint32_t>(reference), static_cast<uint32_t>(text)});
    lastText = static_cast<uint32_t>(text);
  }
}

// The footnote texts lie at the end of the text: they go into a buffer of
// their own and the counted text ends before them.
int WriteReader::copyFootnoteText(int document) {
  const uint32_t start = footnotes.front().text;
  footnoteBuffer = eng.buffers.openVirtualBuffer(FOOTNOTE_BUFFER_SIZE);
  if (footnoteBuffer < 0) return ERR_NO_MEMORY;
  footnoteBufferStart = footnoteBufferRead = start;
  if (eng.files.seekFile(document, start, 0) < 0) return ERR_INVALID_DOCUMENT;
  uint8_t chunk[COPY_CHUNK];
  for (uint32_t left = footnoteTextsEnd - start; left > 0;) {
    const int32_t got = eng.files.readFile(document, chunk, std::min(left, COPY_CHUNK));
    if (got <= 0) break;  // the texts end with the file
    eng.buffers.putBufferBytes(footnoteBuffer, chunk, static_cast<uint32_t>(got));
    left -= static_cast<uint32_t>(got);
  }
  shared.state.textEnd = start > 0 ? start - 1 : 0;
  footnoteThreshold = footnotes.front().reference;
  return 0;
}

}  // namespace vxr::conv::ms
