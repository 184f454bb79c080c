// The Works header, its table directory and the tables it names. Every
// table must lie in the file; an entry count comes from the table's size,
// so no entry is read past its table.
#include <algorithm>
#include <cstring>

#include "convert/microsoft/works_reader.h"

namespace vxr::conv::ms {

namespace {

// Loads from the file what the conversion needs before the text is walked. The fixed header gives
// the page measures and the running paragraphs' positions, and its directory gives the tables,
// which must be in memory first because the later steps take their counts from the table sizes.
// The property indexes then pull in their pages, and the notes and placed texts are unpacked into
// vectors that the walk uses up in order. Meanwhile one running minimum, end, shrinks to the
// lowest offset of what lies behind the text and finally becomes textEnd.
constexpr size_t DIRECTORY = 46, DIRECTORY_ENTRY = 6;
constexpr size_t CHARACTER_1_ENTRY = 44, CHARACTER_1_TEXT = 12, CHARACTER_1_MOST = 32;
constexpr size_t NOTE_ENTRY = 12, NOTE_MARK_MOST = 10;
constexpr size_t PLACED_ENTRY = 16;

// The bound matters because a text that fills its whole field has no closing zero; strnlen then
// stops at the field's end.
std::string cString(const uint8_t* at, size_t most) {
  const char* s = reinterpret_cast<const char*>(at);
  return std::string(s, strnlen(s, most));
}

}  // namespace

int WorksReader::readWorksHeader(int document) {
  uint8_t h[WORKS_HEADER];
  if (eng.files.readFile(document, h, WORKS_HEADER) != static_cast<int32_t>(WORKS_HEADER)) return ERR_READ;
  // A file shorter than the header has already failed as a read error, so this code means a full
  // header with the wrong first two bytes.
  if (h[0] != 0x01 || h[1] != 0xFE) return ERR_INVALID_DOCUMENT;
  const int64_t size = eng.files.getFileSize(eng.options.document.c_str());
  if (size < 0) return ERR_READ;
  const auto fileSize = static_cast<uint64_t>(size);

  top = loadWord(h + 100, 0);
  bottom = loadWord(h + 102, 0);
  left = loadWord(h + 104, 0);
  right = loadWord(h + 106, 0);
  pageLength = loadWord(h + 108, 0);
  pageWidth = loadWord(h + 110, 0);
  headDistance = loadWord(h + 118, 0);
  footPosition = loadWord(h + 120, 0);
  runningWritten = loadWord(h + 18, 0) != 0;
  headAt = loadLong(h + 26, 0);
  footAt = loadLong(h + 30, 0);
  runningEnd = loadLong(h + 34, 0);

  // The text runs to the first table behind it (or the first note's text).
  uint64_t end = fileSize;
  // Each entry is a 32-bit file offset and a 16-bit length. Entry 5 starts at 46 + 6 * 5 = 76, and
  // the nine entries end at 100, just where the page measures begin.
  for (size_t k = 0; k < WORKS_TABLES; ++k) {
    const uint32_t at = loadLong(h + DIRECTORY + DIRECTORY_ENTRY * k, 0);
    const uint16_t length = loadWord(h + DIRECTORY + DIRECTORY_ENTRY * k + 4, 0);
    // An absent table stays an empty vector, which the later size tests take as no entries.
    if (length == 0) continue;
    if (at > fileSize) return ERR_INVALID_DOCUMENT;
    // The sum is made in 64 bits, since an offset near the 32-bit limit plus a length would wrap
    // and pass the test.
    if (uint64_t{at} + length > fileSize) return ERR_READ;
    if (at >= WORKS_HEADER) end = std::min<uint64_t>(end, at);
    tables[k].resize(length);
    if (eng.files.seekFile(document, at, 0) < 0) return ERR_INVALID_DOCUMENT;
    if (eng.files.readFile(document, tables[k].data(), length) != length) return ERR_READ;
  }

  // A property index: n + 1 positions, then n page numbers.
  auto readIndex = [&](const std::vector<uint8_t>& index, RunCursor& into) -> int {
    if (index.size() < 4) return 0;
    // The size is 4 * (n + 1) + 2 * n = 6 * n + 4, so 22 bytes give n = 3, with the page numbers
    // from byte 16. The positions are passed over; only the pages are loaded, packed in index
    // order.
    const size_t n = (index.size() - 4) / 6;
    into.pages.resize(n * WORDDOS_PAGE);
    for (size_t k = 0; k < n; ++k) {
      const uint16_t page = loadWord(&index[4 * (n + 1) + 2 * k], 0);
      if (uint64_t{page + 1u} * WORDDOS_PAGE > fileSize) return ERR_INVALID_DOCUMENT;
      // A page number that falls within the header must not pull the end of the text down to it.
      if (page * WORDDOS_PAGE >= WORKS_HEADER) end = std::min<uint64_t>(end, uint64_t{page} * WORDDOS_PAGE);
      if (eng.files.seekFile(document, int64_t{page} * WORDDOS_PAGE, 0) < 0) return ERR_INVALID_DOCUMENT;
      if (eng.files.readFile(document, &into.pages[k * WORDDOS_PAGE], WORDDOS_PAGE) != static_cast<int32_t>(WORDDOS_PAGE))
        return ERR_READ;
    }
    return 0;
  };
  if (int code = readIndex(tables[WT_CHARACTER_INDEX], characters); code != 0) return code;
  if (int code = readIndex(tables[WT_PARAGRAPH_INDEX], paragraphs); code != 0) return code;

  // Footnotes: marks by entry, texts by ranges counted from the text start.
  const std::vector<uint8_t>& refs = tables[WT_NOTE_REFERENCES];
  const std::vector<uint8_t>& ranges = tables[WT_NOTE_TEXTS];
  // A reference table holds 4 * (n + 1) bytes of positions and 12 bytes for each entry, 16 * n + 4
  // in all.
  const size_t refCount = refs.size() >= 4 ? (refs.size() - 4) / 16 : 0;
  const size_t noteCount = std::min(refCount, ranges.size() / 4);
  if (noteCount > 0) end = std::min<uint64_t>(end, WORKS_HEADER + uint64_t{loadWord(&ranges[0], 0)});
  for (size_t k = 0; k < noteCount; ++k) {
    WorksNote note;
    // The entries start behind all of this table's positions, so the offset uses refCount even
    // when fewer ranges make noteCount smaller.
    const uint8_t* e = &refs[4 * (refCount + 1) + NOTE_ENTRY * k];
    // The length is the first byte halved, so 3 gives one character. The cap of 10 keeps the mark
    // within its 12-byte entry.
    const size_t length = std::min<size_t>(e[0] >> 1, NOTE_MARK_MOST);
    note.mark.assign(reinterpret_cast<const char*>(e + 1), length);
    const uint64_t from = WORKS_HEADER + uint64_t{loadWord(&ranges[4 * k], 0)};
    uint64_t to = WORKS_HEADER + uint64_t{loadWord(&ranges[4 * k + 2], 0)};
    if (to > fileSize || to < from) {
      eng.raiseError(WARN_POSSIBLE_ERROR);
      // A bad range is cut, not refused: from 1000 to 900 becomes empty, and an end past the file
      // moves back to the file's end. The note is still stored, so later references keep their own
      // notes.
      to = std::clamp<uint64_t>(to, from, std::max(from, fileSize));
    }
    note.text.resize(static_cast<size_t>(to - from));
    if (!note.text.empty()) {
      if (eng.files.seekFile(document, static_cast<int64_t>(from), 0) < 0) return ERR_INVALID_DOCUMENT;
      if (eng.files.readFile(document, note.text.data(), static_cast<uint32_t>(note.text.size())) !=
          static_cast<int32_t>(note.text.size()))
        return ERR_READ;
    }
    notes.push_back(std::move(note));
  }

  const std::vector<uint8_t>& ones = tables[WT_CHARACTER_1];
  // The text field fills bytes 12 to 43 of the 44-byte entry; a partial entry at the table's end
  // is left out.
  for (size_t at = 0; at + CHARACTER_1_ENTRY <= ones.size(); at += CHARACTER_1_ENTRY)
    characterOneTexts.push_back(cString(&ones[at + CHARACTER_1_TEXT], CHARACTER_1_MOST));
  const std::vector<uint8_t>& texts = tables[WT_PLACED_TEXT];
  if (texts.size() >= 4) {
    // The size is 4 * (n + 1) + 16 * n = 20 * n + 4; the last position has no text and is not
    // used.
    const size_t n = (texts.size() - 4) / 20;
    for (size_t k = 0; k < n; ++k)
      placed.push_back({loadLong(&texts[4 * k], 0), cString(&texts[4 * (n + 1) + PLACED_ENTRY * k], PLACED_ENTRY)});
  }

  textEnd = static_cast<uint32_t>(std::clamp<uint64_t>(end, WORKS_HEADER, fileSize));
  // Without notes the text is padded with zeros to the page of the tables.
  if (noteCount == 0 && textEnd > WORKS_HEADER) {
    uint8_t tail[WORDDOS_PAGE];
    // Zeros are stripped within one page at most and never back into the header.
    const uint32_t from = std::max(WORKS_HEADER, textEnd - WORDDOS_PAGE);
    if (eng.files.seekFile(document, from, 0) < 0) return ERR_INVALID_DOCUMENT;
    if (eng.files.readFile(document, tail, textEnd - from) != static_cast<int32_t>(textEnd - from)) return ERR_READ;
    while (textEnd > from && tail[textEnd - from - 1] == 0) --textEnd;
  }
  // convert() reads its way past the header from here, so the file must stand at its start.
  if (eng.files.seekFile(document, 0, 0) < 0) return ERR_INVALID_DOCUMENT;
  return 0;
}

}  // namespace vxr::conv::ms
