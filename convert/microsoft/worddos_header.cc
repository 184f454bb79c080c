// The Word for DOS header, the version rule and the tables behind the
// text. Every page number and position is checked against the file before
// it is used: a table outside the file is not a document of this format.
#include <algorithm>
#include <cstring>

#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms {

namespace {

constexpr int NAMES_FROM = 30, NAMES_TO = 106;  // style sheet and printer names
constexpr size_t STYLE_NAME_BYTES = 66, PRINTER_NAME_BYTES = 8;

std::string cString(const uint8_t* at, size_t most) {
  const char* s = reinterpret_cast<const char*>(at);
  return std::string(s, strnlen(s, most));
}

}  // namespace

int WordDosReader::readWordDosHeader(int document) {
  uint8_t h[WORDDOS_PAGE];
  if (eng.files.readFile(document, h, WORDDOS_PAGE) != static_cast<int32_t>(WORDDOS_PAGE)) return ERR_READ;
  if (h[0] != 0x31 || h[1] != 0xBE || h[4] != 0x00 || h[5] != 0xAB) return ERR_INVALID_DOCUMENT;
  // A Write header leaves the name bytes empty and keeps a page count at
  // 106; such a file is the Write reader's.
  const bool namesEmpty = std::all_of(h + NAMES_FROM, h + NAMES_TO, [](uint8_t b) { return b == 0; });
  if (namesEmpty && loadWord(h + 106, 0) != 0) return ERR_INVALID_DOCUMENT;

  uint16_t b = loadWord(h + 106, 0), a = loadWord(h + 28, 0);
  if (b == 0) {
    b = a;
    a = 0;
  }
  header.version = a == 0 ? 3 : (loadWord(h + 116, 0) != 0 || loadWord(h + 118, 0) != 0) ? 5 : 4;
  header.styleSheet = cString(h + NAMES_FROM, STYLE_NAME_BYTES);
  header.printer = cString(h + 98, PRINTER_NAME_BYTES);
  header.revisionSettings = loadWord(h + 108, 0);

  const int64_t fileSize = eng.files.getFileSize(eng.options.document.c_str());
  const uint64_t filePages = fileSize > 0 ? static_cast<uint64_t>(fileSize) / WORDDOS_PAGE : 0;
  uint32_t textEnd = loadLong(h + 14, 0);
  if (textEnd < WORDDOS_PAGE) textEnd = WORDDOS_PAGE;
  if (fileSize >= 0 && textEnd > static_cast<uint64_t>(fileSize)) {
    textEnd = static_cast<uint32_t>(std::max<int64_t>(fileSize, WORDDOS_PAGE));
    eng.raiseError(WARN_POSSIBLE_ERROR);
  }
  header.textEnd = textEnd;

  const uint32_t charFirst = (textEnd + WORDDOS_PAGE - 1) / WORDDOS_PAGE;
  const uint16_t paraFirst = loadWord(h + 18, 0), noteFirst = loadWord(h + 20, 0), sectionFirst = loadWord(h + 22, 0);
  // Pages first..end-1 of one table, all inside the file.
  auto readPages = [&](uint32_t first, uint32_t end, std::vector<uint8_t>& into) -> int {
    into.clear();
    if (end <= first) return 0;
    if (end > filePages) return ERR_INVALID_DOCUMENT;
    if (eng.files.seekFile(document, int64_t{first} * WORDDOS_PAGE, 0) < 0) return ERR_INVALID_DOCUMENT;
    into.resize(size_t{end - first} * WORDDOS_PAGE);
    if (eng.files.readFile(document, into.data(), static_cast<uint32_t>(into.size())) != static_cast<int32_t>(into.size()))
      return ERR_READ;
    eng.progress.advanceProgress(static_cast<int16_t>(std::min<size_t>(into.size(), 0x7FFF)));
    return 0;
  };
  if (int code = readPages(charFirst, paraFirst, characters.pages); code != 0) return code;
  if (int code = readPages(paraFirst, noteFirst, paragraphs.pages); code != 0) return code;
  std::vector<uint8_t> notes;
  if (int code = readPages(noteFirst, sectionFirst, notes); code != 0) return code;

  // Footnotes: a count, a spare word, then {reference, text} pairs counted
  // from the text start. The texts follow one another to the end of text.
  if (notes.size() >= 4) {
    const uint32_t count = std::min<uint32_t>(loadWord(notes.data(), 0), static_cast<uint32_t>((notes.size() - 4) / 8));
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    uint32_t last = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const uint64_t reference = uint64_t{loadLong(&notes[4 + 8 * k], 0)} + WORDDOS_PAGE;
      const uint64_t text = uint64_t{loadLong(&notes[8 + 8 * k], 0)} + WORDDOS_PAGE;
      // The table ends with an entry at the end of the text.
      if (reference == textEnd && text == textEnd) break;
      if (reference >= textEnd || text < last || text >= textEnd) {
        eng.raiseError(WARN_POSSIBLE_ERROR);
        break;
      }
      entries.emplace_back(static_cast<uint32_t>(reference), static_cast<uint32_t>(text));
      last = static_cast<uint32_t>(text);
    }
    for (size_t k = 0; k < entries.size(); ++k) {
      const uint32_t from = entries[k].second, to = k + 1 < entries.size() ? entries[k + 1].second : textEnd;
      DosFootnote note;
      note.reference = entries[k].first;
      note.text.resize(to - from);
      if (eng.files.seekFile(document, from, 0) < 0) return ERR_INVALID_DOCUMENT;
      if (eng.files.readFile(document, note.text.data(), to - from) != static_cast<int32_t>(to - from)) return ERR_READ;
      footnotes.push_back(std::move(note));
    }
    // The main text ends where the first note's text begins; a reference
    // inside the notes' texts is not in the main text.
    if (!entries.empty()) header.textEnd = entries.front().second;
    while (!footnotes.empty() && footnotes.back().reference >= header.textEnd) {
      footnotes.pop_back();
      eng.raiseError(WARN_POSSIBLE_ERROR);
    }
  }
  // Pages A to B - 1: the summary block (skipped when it cannot be read).
  if (a != 0 && b > a && b <= filePages) {
    std::vector<uint8_t> block;
    if (readPages(a, b, block) == 0) summary = std::move(block);
  }
  readSections(document, h, filePages);
  if (eng.files.seekFile(document, 0, 0) < 0) return ERR_INVALID_DOCUMENT;
  return 0;
}

// The section table: a count, a spare word, then 10-byte entries {end of
// the section counted from the text start, spare, file offset of its
// property}. A table or property outside the file is left out (12).
void WordDosReader::readSections(int document, const uint8_t* h, uint64_t filePages) {
  const uint16_t first = loadWord(h + 24, 0), end = loadWord(h + (header.version >= 5 ? 28 : 26), 0);
  if (end <= first) return;
  if (end > filePages || end - first > 64) {
    eng.raiseError(WARN_POSSIBLE_ERROR);
    return;
  }
  std::vector<uint8_t> table(static_cast<size_t>(end - first) * WORDDOS_PAGE);
  if (eng.files.seekFile(document, int64_t{first} * WORDDOS_PAGE, 0) < 0 ||
      eng.files.readFile(document, table.data(), static_cast<uint32_t>(table.size())) !=
          static_cast<int32_t>(table.size()))
    return;
  const uint64_t fileSize = filePages * WORDDOS_PAGE;
  const size_t count = std::min<size_t>(loadWord(table.data(), 0), (table.size() - 4) / 10);
  uint64_t last = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* e = &table[4 + 10 * k];
    const uint64_t until = uint64_t{loadLong(e, 0)} + WORDDOS_PAGE;
    const uint32_t at = loadLong(e + 6, 0);
    if (until <= last) {
      eng.raiseError(WARN_POSSIBLE_ERROR);
      break;
    }
    DosSection section;
    section.end = static_cast<uint32_t>(std::min<uint64_t>(until, WORDDOS_NEVER));
    last = until;
    uint8_t property[WORDDOS_PAGE];
    if (at != WORDDOS_NEVER && at + 1u < fileSize && eng.files.seekFile(document, at, 0) >= 0 &&
        eng.files.readFile(document, property, 1) == 1) {
      const uint8_t length = std::min<uint8_t>(property[0], WORDDOS_PAGE - 1);
      if (at + 1u + length > fileSize || eng.files.readFile(document, property + 1, length) != length) {
        eng.raiseError(WARN_POSSIBLE_ERROR);
      } else {
        section.property.isDefault = false;
        section.property.length = length;
        std::memcpy(section.property.bytes.data(), property + 1, length);
      }
    }
    sections.push_back(section);
    if (until >= header.textEnd) break;
  }
}

}  // namespace vxr::conv::ms
