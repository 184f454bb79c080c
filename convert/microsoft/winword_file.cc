// The Word for Windows file information block, its tables, the font names
// and the text streams, plain or through the piece table.
#include <algorithm>

#include "convert/engine/exit_codes.h"
#include "convert/microsoft/winword_reader.h"

namespace vxr::conv::ms {
namespace {

constexpr uint32_t READ_CHUNK = 512;
constexpr uint32_t STREAM_BUFFER = 1024;
constexpr const char* BUILT_IN_FONTS[3] = {"Tms Rmn", "Symbol", "Helv"};

}  // namespace

// Numbers in the byte order of the document's machine.
uint16_t WinWordDocument::word(const uint8_t* b, size_t at) const {
  return static_cast<uint16_t>(mac ? b[at] << 8 | b[at + 1] : b[at] | b[at + 1] << 8);
}
uint32_t WinWordDocument::dword(const uint8_t* b, size_t at) const {
  return mac ? uint32_t{word(b, at)} << 16 | word(b, at + 2) : word(b, at) | uint32_t{word(b, at + 2)} << 16;
}
uint16_t WinWordDocument::word(const std::vector<uint8_t>& b, size_t at) const {
  return at + 2 <= b.size() ? word(b.data(), at) : 0;
}
uint32_t WinWordDocument::dword(const std::vector<uint8_t>& b, size_t at) const {
  return at + 4 <= b.size() ? dword(b.data(), at) : 0;
}

// A table must lie inside the file.
int WinWordDocument::readTable(int handle, const WinWordTable& t, std::vector<uint8_t>& into) {
  into.clear();
  if (t.length == 0) return 0;
  if (uint64_t{t.offset} + t.length > file.fileSize) return ERR_INVALID_DOCUMENT;
  into.resize(t.length);
  if (eng_.files.seekFile(handle, t.offset, 0) != t.offset ||
      eng_.files.readFile(handle, into.data(), t.length) != t.length)
    return ERR_INVALID_DOCUMENT;
  return 0;
}

// A total length, then {length, family, name to 00h} a font. Version 1 has
// three fonts of its own ahead of the file's.
int WinWordDocument::readFonts(const std::vector<uint8_t>& t) {
  fonts.clear();
  if (file.version == 1)
    for (const char* f : BUILT_IN_FONTS) fonts.emplace_back(f);
  const size_t total = std::min<size_t>(word(t, 0), t.size());
  for (size_t at = 2; at < total && fonts.size() < WINWORD_MAX_FONTS;) {
    const size_t length = t[at];
    if (length == 0) break;
    std::string name;
    // Version 2 has a character set byte after the family.
    const size_t from = at + (file.version == 1 ? 2 : 3);
    for (size_t i = from; i < std::min(at + 1 + length, total) && t[i] != 0; ++i) name.push_back(static_cast<char>(t[i]));
    fonts.push_back(name);
    at += 1 + length;
  }
  // Nameless built-in fonts keep their names; a table of less than three
  // bytes stands for the three.
  const size_t kept = file.version == 1 || t.size() < 3 ? 3 : 0;
  for (size_t i = 0; i < kept; ++i) {
    if (i >= fonts.size()) fonts.emplace_back(BUILT_IN_FONTS[i]);
    else if (fonts[i].empty()) fonts[i] = BUILT_IN_FONTS[i];
  }
  return 0;
}

void WinWordDocument::readProperties(const std::vector<uint8_t>& t) {
  if (t.empty()) return;
  page.flags0 = t[0];
  page.flags1 = t.size() > 1 ? t[1] : 0;
  if (file.version == 1) {
    page.height = word(t, 10);
    page.width = word(t, 12);
    page.top = word(t, 14);
    page.left = word(t, 16);
    page.bottom = word(t, 18);
    page.right = word(t, 20);
    page.tabWidth = word(t, 24);
    page.value = word(t, 60);
  } else {
    page.tabWidth = word(t, 10);
    page.value = word(t, 46);
    page.created = dword(t, 20);  // read from a version 2 document; version 1's are not known
    page.revised = dword(t, 24);
    page.printed = dword(t, 28);
  }
  if (page.tabWidth == 0) page.tabWidth = 720;
}

// count bytes at offset into a stream, 512 at a time.
int WinWordDocument::copyText(int handle, uint32_t offset, uint32_t count, int stream, uint16_t prm) {
  if (count == 0) return 0;
  if (uint64_t{offset} + count > file.fileSize) return ERR_INVALID_DOCUMENT;
  if (eng_.files.seekFile(handle, offset, 0) != offset) return ERR_INVALID_DOCUMENT;
  segments_[stream].push_back({lengths[stream], offset, count, prm});
  uint8_t chunk[READ_CHUNK];
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(READ_CHUNK, count - done);
    if (eng_.files.readFile(handle, chunk, n) != static_cast<int32_t>(n)) return ERR_INVALID_DOCUMENT;
    eng_.buffers.putBufferBytes(streams[stream], chunk, n);
    done += n;
  }
  lengths[stream] += count;
  return 0;
}

// One after the other from the text start; the annotations after the
// headers and the macros.
int WinWordDocument::readPlainStreams(int handle) {
  uint32_t at = file.textStart;
  const uint32_t counts[STREAM_COUNT] = {file.counts[0], file.counts[1], file.counts[2], file.counts[4]};
  for (int s = 0; s < STREAM_COUNT; ++s) {
    // A Macintosh range of a full save ends one before its count.
    const uint32_t taken = mac && counts[s] > 0 ? counts[s] - 1 : counts[s];
    if (const int r = copyText(handle, at, taken, s); r != 0) return r;
    at += counts[s];
    if (s == STREAM_HEADERS) at += file.counts[3];
  }
  return 0;
}

// Property records (type 2 ends them), then the piece table: its length,
// the piece boundaries and 8-byte descriptors. The pieces fill the streams
// in order; what runs past the last stream is cut.
int WinWordDocument::readPieces(int handle, const std::vector<uint8_t>& complex) {
  size_t at = 0;
  while (at < complex.size() && complex[at] != 2) {
    if (at + 3 > complex.size()) return ERR_INVALID_DOCUMENT;
    const size_t n = word(complex, at + 1);
    const size_t end = std::min(complex.size(), at + 3 + n);
    pieceGroups.emplace_back(complex.begin() + static_cast<long>(at + 3), complex.begin() + static_cast<long>(end));
    at += 3 + n;
  }
  // The table's length: 32 bits, on the Macintosh 16.
  const size_t lengthSize = mac ? 2 : 4;
  if (at + 1 + lengthSize > complex.size()) return ERR_INVALID_DOCUMENT;
  const uint32_t length = mac ? word(complex, at + 1) : dword(complex, at + 1);
  at += 1 + lengthSize;
  if (length < 4 || at + length > complex.size()) return ERR_INVALID_DOCUMENT;
  const size_t pieces = (length - 4) / 12;
  const size_t descriptors = at + 4 * (pieces + 1);
  // Characters wanted in each stream; the macros are passed over.
  const uint32_t wanted[5] = {file.counts[0], file.counts[1], file.counts[2], file.counts[3], file.counts[4]};
  constexpr int STREAM_OF[5] = {STREAM_MAIN, STREAM_FOOTNOTES, STREAM_HEADERS, -1, STREAM_ANNOTATIONS};
  int part = 0;
  uint32_t used = 0;    // of the current part
  uint32_t copied = 0;  // of all parts
  for (size_t i = 0; i < pieces && part < 5; ++i) {
    const uint32_t from = dword(complex, at + 4 * i), to = dword(complex, at + 4 * (i + 1));
    if (to <= from) continue;
    uint32_t offset = dword(complex, descriptors + 8 * i + 2);
    const uint16_t prm = word(complex, descriptors + 8 * i + 6);
    uint32_t left = to - from;
    while (left > 0 && part < 5) {
      // Pieces hold the file's text once: more than the file is a table
      // that repeats itself, and is cut.
      if (copied >= file.fileSize) {
        eng_.raiseError(WARN_POSSIBLE_ERROR);
        return 0;
      }
      const uint32_t n = std::min({left, wanted[part] - used, file.fileSize - copied});
      copied += n;
      if (n > 0 && STREAM_OF[part] >= 0)
        if (const int r = copyText(handle, offset, n, STREAM_OF[part], prm); r != 0) return r;
      offset += n;
      left -= n;
      used += n;
      if (used == wanted[part]) {
        ++part;
        used = 0;
      }
    }
  }
  return 0;
}

std::vector<uint8_t> WinWordDocument::pieceModifiers(int stream, uint32_t cp) const {
  const std::vector<WinWordSegment>& segs = segments_[stream];
  auto seg = std::upper_bound(segs.begin(), segs.end(), cp, [](uint32_t c, const WinWordSegment& s) { return c < s.cp; });
  if (seg == segs.begin()) return {};
  const uint16_t prm = (--seg)->prm;
  if (prm & 1) return (prm >> 1) < pieceGroups.size() ? pieceGroups[prm >> 1] : std::vector<uint8_t>{};
  // One modifier in place: its number in bits 1-7, its operand in the high byte.
  if ((prm >> 1 & 0x7F) == 0) return {};
  return {static_cast<uint8_t>(prm >> 1 & 0x7F), static_cast<uint8_t>(prm >> 8)};
}

// The Macintosh header: 256 bytes, big-endian; FE34h version 3, FE37h
// version 4 (5 when the value at 188 is not 0). Fonts are named by number.
int WinWordDocument::readMacHeader(int handle) {
  uint8_t h[MACWORD_HEADER_SIZE];
  if (eng_.files.readFile(handle, h, sizeof h) != static_cast<int32_t>(sizeof h)) return ERR_READ;
  const uint16_t id = word(h, 0);
  if (id != 0xFE34 && id != 0xFE37) return ERR_INVALID_DOCUMENT;
  file.version = id == 0xFE34 ? 3 : dword(h, 188) != 0 ? 5 : 4;
  const bool v3 = file.version == 3;
  file.flags = word(h, 10) & 0x2000 ? 4 : 0;  // fast-saved
  file.textStart = dword(h, v3 ? 120 : 20);
  for (int i = 0; i < 3; ++i) file.counts[i] = dword(h, (v3 ? 124 : 36) + 4 * i);
  file.further[FURTHER_COMPLEX] = {dword(h, v3 ? 114 : 172), word(h, v3 ? 118 : 176)};
  file.tables[TABLE_NOTE_REFERENCES] = {dword(h, v3 ? 42 : 76), word(h, v3 ? 46 : 80)};
  file.tables[TABLE_NOTE_TEXTS] = {dword(h, v3 ? 48 : 82), word(h, v3 ? 52 : 86)};
  // The page: eight words (height, width, top, left, bottom, right, gutter,
  // default tab width) in the header of version 3, in the document
  // properties of 4 and 5.
  std::array<uint16_t, 8> values{};
  if (v3) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = word(h, 172 + 2 * i);
  } else {
    std::vector<uint8_t> t;
    if (const int r = readTable(handle, {dword(h, 154), word(h, 158)}, t); r != 0) return r;
    for (size_t i = 0; i < values.size(); ++i) values[i] = word(t, 2 * i);
  }
  if (values[0] > values[2] + values[4] && values[1] > values[3] + values[5]) {
    page.height = values[0];
    page.width = values[1];
    page.top = values[2];
    page.left = values[3];
    page.bottom = values[4];
    page.right = values[5];
  }
  if (values[7] != 0) page.tabWidth = values[7];
  file.tables[TABLE_STYLES] = {dword(h, v3 ? 36 : 70), word(h, v3 ? 40 : 74)};
  file.tables[TABLE_SECTIONS] = {dword(h, v3 ? 54 : 88), word(h, v3 ? 58 : 92)};
  file.tables[TABLE_HEADERS] = {dword(h, v3 ? 78 : 112), word(h, v3 ? 82 : 116)};
  file.tables[TABLE_CHARACTER_BINS] = {dword(h, v3 ? 84 : 118), word(h, v3 ? 88 : 122)};
  file.tables[TABLE_PARAGRAPH_BINS] = {dword(h, v3 ? 90 : 124), word(h, v3 ? 94 : 128)};
  // Version 5's eleven further tables: nothing of them is converted, but
  // each must lie inside the file as every other table does.
  if (file.version == 5) {
    std::vector<uint8_t> t;
    for (size_t k = 0; k < MACWORD_FURTHER_TABLES; ++k)
      if (const int r = readTable(handle, {dword(h, 188 + 6 * k), word(h, 192 + 6 * k)}, t); r != 0) return r;
  }
  return 0;
}

int WinWordDocument::readWindowsHeader(int handle) {
  uint8_t fib[WINWORD_FIB_SIZE];
  if (eng_.files.readFile(handle, fib, sizeof fib) != static_cast<int32_t>(sizeof fib)) return ERR_READ;
  const uint16_t id = word(fib, 0);
  if (id != WINWORD_V1 && id != WINWORD_V2) return ERR_INVALID_DOCUMENT;
  file.version = id == WINWORD_V1 ? 1 : 2;
  if (std::any_of(fib + 14, fib + 24, [](uint8_t b) { return b != 0; })) return ERR_ENCRYPTED;
  file.language = word(fib, 6);
  file.flags = word(fib, 10);
  file.textStart = dword(fib, 24);
  for (int i = 0; i < 5; ++i) file.counts[i] = dword(fib, 52 + 4 * i);
  for (int n = 0; n < 24; ++n) file.tables[n] = {dword(fib, 88 + 6 * n), word(fib, 92 + 6 * n)};
  const size_t further = file.version == 1 ? 256 : 268;
  for (int k = 0; k < 5; ++k) file.further[k] = {dword(fib, further + 6 * k), word(fib, further + 4 + 6 * k)};

  std::vector<uint8_t> t;
  if (const int r = readTable(handle, file.tables[TABLE_FONTS], t); r != 0) return r;
  readFonts(t);
  if (const int r = readTable(handle, file.further[FURTHER_PROPERTIES], t); r != 0) return r;
  readProperties(t);
  if (const int r = readTable(handle, file.further[FURTHER_STRINGS], t); r != 0) return r;
  readStrings(t);
  return 0;
}

// A total length, then strings each behind its length byte.
void WinWordDocument::readStrings(const std::vector<uint8_t>& t) {
  strings.clear();
  const size_t total = std::min<size_t>(word(t, 0), t.size());
  for (size_t at = 2; at < total;) {
    const size_t n = std::min<size_t>(t[at], total - at - 1);
    strings.emplace_back(reinterpret_cast<const char*>(t.data()) + at + 1, n);
    at += 1 + n;
  }
}

// A table of positions: n + 1 of them, then n entries of entryBytes each.
// Positions that go back are cut there.
std::vector<uint32_t> WinWordDocument::positions(const std::vector<uint8_t>& t, size_t entryBytes,
                                                 std::vector<uint8_t>* entries) const {
  std::vector<uint32_t> at;
  if (t.size() < 4) return at;
  const size_t n = (t.size() - 4) / (4 + entryBytes);
  for (size_t i = 0; i <= n; ++i) {
    const uint32_t p = dword(t, 4 * i);
    if (!at.empty() && p < at.back()) break;
    at.push_back(p);
  }
  if (entries != nullptr)
    for (size_t i = 0; i < n; ++i) entries->push_back(t[4 * (n + 1) + entryBytes * i]);
  return at;
}

// The footnote references and texts; a reference without its text is dropped.
int WinWordDocument::readNotes(int handle) {
  std::vector<uint8_t> t;
  if (const int r = readTable(handle, file.tables[TABLE_NOTE_REFERENCES], t); r != 0) return r;
  std::vector<uint8_t> flags;
  const size_t entries = t.size() < 4 ? 0 : (t.size() - 4) / 6;
  std::vector<uint32_t> references = positions(t, 2, &flags);
  references.resize(std::min(references.size(), entries));  // the last position only ends the table
  if (const int r = readTable(handle, file.tables[TABLE_NOTE_TEXTS], t); r != 0) return r;
  const std::vector<uint32_t> texts = positions(t, 0, nullptr);
  const size_t n = std::min(references.size(), texts.empty() ? 0 : texts.size() - 1);
  notes.references.assign(references.begin(), references.begin() + static_cast<long>(n));
  notes.flags.assign(flags.begin(), flags.begin() + static_cast<long>(std::min(n, flags.size())));
  notes.texts.assign(texts.begin(), texts.begin() + static_cast<long>(n == 0 ? 0 : n + 1));
  return 0;
}

// The sections (6-byte entries, the file offset of their modifiers at 2)
// and the heads and feet. Modifiers outside the file are none.
int WinWordDocument::readSections(int handle) {
  std::vector<uint8_t> t, entries;
  if (const int r = readTable(handle, file.tables[TABLE_SECTIONS], t); r != 0) return r;
  const size_t n = t.size() < 4 ? 0 : (t.size() - 4) / 10;
  const std::vector<uint32_t> at = positions(t, 6, nullptr);
  for (size_t i = 0; i < n && i < at.size(); ++i) {
    WinWordSection s{at[i], {}};
    const uint32_t offset = dword(t, 4 * (n + 1) + 6 * i + 2);
    uint8_t length = 0;
    if (offset != 0xFFFFFFFFu && uint64_t{offset} + 1 <= file.fileSize &&
        eng_.files.seekFile(handle, offset, 0) == offset && eng_.files.readFile(handle, &length, 1) == 1 &&
        uint64_t{offset} + 1 + length <= file.fileSize) {
      s.modifiers.resize(length);
      if (eng_.files.readFile(handle, s.modifiers.data(), length) != length) s.modifiers.clear();
    }
    sections.push_back(std::move(s));
  }
  if (const int r = readTable(handle, file.tables[TABLE_HEADERS], t); r != 0) return r;
  headers = positions(t, 0, nullptr);
  return 0;
}

// The annotations: the texts table gives their number, so the references'
// entries, whose size the reader does not need, are never read.
int WinWordDocument::readAnnotations(int handle) {
  if (mac) return 0;
  std::vector<uint8_t> t;
  if (const int r = readTable(handle, file.tables[TABLE_ANNOTATION_TEXTS], t); r != 0) return r;
  const std::vector<uint32_t> texts = positions(t, 0, nullptr);
  if (texts.size() < 2) return 0;
  if (const int r = readTable(handle, file.tables[TABLE_ANNOTATION_REFERENCES], t); r != 0) return r;
  std::vector<uint32_t> references;
  for (size_t i = 0; i + 1 < texts.size() && 4 * i + 4 <= t.size(); ++i) {
    const uint32_t p = dword(t, 4 * i);
    if (!references.empty() && p < references.back()) break;
    references.push_back(p);
  }
  annotations.references = references;
  annotations.texts.assign(texts.begin(), texts.begin() + static_cast<long>(references.size() + 1));
  return 0;
}

// A bin table: n + 1 file positions, then n page numbers. Each page it
// names is looked at once here: one outside the file, or whose runs do not
// fit it, is passed over with 12.
int WinWordDocument::readBins(int handle, const WinWordTable& table, WinWordBins& into) {
  std::vector<uint8_t> t;
  if (const int r = readTable(handle, table, t); r != 0) return r;
  const size_t n = t.size() < 4 ? 0 : (t.size() - 4) / 6;
  into = {};
  std::vector<uint8_t> page;
  for (size_t i = 0; i < n; ++i) {
    into.positions.push_back(dword(t, 4 * i));
    into.pages.push_back(word(t, 4 * (n + 1) + 2 * i));
    into.good.push_back(readPage(into, i, page));
  }
  if (std::find(into.good.begin(), into.good.end(), false) != into.good.end()) eng_.raiseError(WARN_POSSIBLE_ERROR);
  return 0;
}

bool WinWordDocument::readPage(const WinWordBins& bins, size_t entry, std::vector<uint8_t>& page) const {
  const size_t size = pageSize();
  const uint64_t at = uint64_t{bins.pages[entry]} * size;
  page.resize(size);
  if (at + size > file.fileSize || eng_.files.seekFile(handle, static_cast<int64_t>(at), 0) != static_cast<int64_t>(at) ||
      eng_.files.readFile(handle, page.data(), static_cast<uint32_t>(size)) != static_cast<int32_t>(size))
    return false;
  const size_t count = page[size - 1];
  return 4 * (count + 1) + count <= size - 1;
}

// The next run from the page loaded on (a page passed over at reading is
// skipped); false after the last page.
bool WinWordRuns::nextRun(uint32_t& from, uint32_t& to, size_t& offset) {
  const WinWordBins& bins = paragraph_ ? doc_->paragraphBins : doc_->characterBins;
  for (;;) {
    while (run_ >= runs_) {
      if (entry_ >= bins.pages.size()) return false;
      const size_t entry = entry_++;
      run_ = runs_ = 0;
      if (!bins.good[entry]) continue;
      if (entry != loaded_ && !doc_->readPage(bins, entry, page_)) continue;
      loaded_ = entry;
      runs_ = page_.back();
    }
    const size_t k = run_++;
    from = doc_->dword(page_, 4 * k);
    to = doc_->dword(page_, 4 * (k + 1));
    offset = 2u * page_[4 * (runs_ + 1) + k];
    if (to > from) return true;
  }
}

// A change at a file position of the segment: the property at `offset` of
// the page loaded (0: the defaults).
void WinWordRuns::push(uint32_t fc, size_t offset) {
  const WinWordSegment& seg = doc_->segments(stream_)[segment_];
  WinWordChange& c = queue_[queued_++];
  c.cp = seg.cp + (fc - seg.fc);
  c.bytes.clear();
  const size_t size = page_.size();
  if (offset != 0 && offset < size - 1) {
    const size_t length = paragraph_ ? 2u * page_[offset] : page_[offset];
    const size_t end = std::min(offset + 1 + length, size - 1);
    c.bytes.assign(page_.begin() + static_cast<long>(offset + 1), page_.begin() + static_cast<long>(end));
  }
}

// Each segment of the stream's text through the runs that cover it. Only
// the page that covers a segment's start holds runs before it: runs before
// it on a later page are a table that contradicts itself, and end the
// segment's runs.
bool WinWordRuns::ready() {
  if (head_ < queued_) return true;
  head_ = queued_ = 0;
  const std::vector<WinWordSegment>& segs = doc_->segments(stream_);
  const WinWordBins& bins = paragraph_ ? doc_->paragraphBins : doc_->characterBins;
  while (queued_ == 0 && segment_ < segs.size()) {
    const WinWordSegment& seg = segs[segment_];
    const uint32_t end = seg.fc + seg.length;
    if (!inSegment_) {
      inSegment_ = true;
      covered_ = seg.fc;
      const auto at = std::upper_bound(bins.positions.begin(), bins.positions.end(), seg.fc);
      first_ = entry_ = at == bins.positions.begin() ? 0 : static_cast<size_t>(at - bins.positions.begin() - 1);
      run_ = runs_ = 0;
    }
    uint32_t from = 0, to = 0;
    size_t offset = 0;
    const bool more = nextRun(from, to, offset);
    if (!more || from >= end || (to <= seg.fc && entry_ > first_ + 1)) {
      if (covered_ < end) push(covered_, 0);
      ++segment_;
      inSegment_ = false;
      continue;
    }
    if (to <= seg.fc) continue;
    from = std::max(from, seg.fc);
    if (from > covered_) push(covered_, 0);
    push(from, offset);
    covered_ = std::min(to, end);
  }
  return queued_ > 0;
}

int WinWordDocument::read(int handle) {
  this->handle = handle;
  file.fileSize = eng_.files.getFileSize(eng_.options.document.c_str());
  if (const int r = mac ? readMacHeader(handle) : readWindowsHeader(handle); r != 0) return r;
  std::vector<uint8_t> t;
  for (int& s : streams) {
    s = eng_.buffers.createVirtualBuffer(STREAM_BUFFER);
    if (s < 0) return ERR_NO_MEMORY;
  }
  if (file.fastSaved()) {
    if (const int r = readTable(handle, file.further[FURTHER_COMPLEX], t); r != 0) return r;
    if (const int r = readPieces(handle, t); r != 0) return r;
  } else if (const int r = readPlainStreams(handle); r != 0) {
    return r;
  }
  if (const int r = readNotes(handle); r != 0) return r;
  if (const int r = readAnnotations(handle); r != 0) return r;
  if (const int r = readSections(handle); r != 0) return r;
  styles = WordStyleSheet({.mac = mac, .version = file.version});
  if (const int r = readTable(handle, file.tables[TABLE_STYLES], t); r != 0) return r;
  styles.read(t);
  // A style whose bases go round is no document; found here, before any output.
  for (const uint8_t number : styles.definedNumbers()) {
    WordProps p;
    if (!styles.apply(number, p)) return ERR_INVALID_DOCUMENT;
  }
  if (const int r = readBins(handle, file.tables[TABLE_CHARACTER_BINS], characterBins); r != 0) return r;
  if (const int r = readBins(handle, file.tables[TABLE_PARAGRAPH_BINS], paragraphBins); r != 0) return r;
  return eng_.files.seekFile(handle, 0, 0) == 0 ? 0 : ERR_INVALID_DOCUMENT;
}

}  // namespace vxr::conv::ms
