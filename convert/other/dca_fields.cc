// The RFT reader's structured fields: the two input forms, the field walk
// and its table, the format records and the codes written for their
// changes, stored headers and footers, and notes written at their
// references.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/other/dca_internal.h"
#include "convert/other/dca_reader.h"

namespace vxr::conv::other {

namespace dca {

constexpr uint32_t OUTPUT_BUFFER = 2048;

namespace {

// The first two bytes of each block are skipped, so 510 of its 512 carry data: block 3's data
// starts at 3 × 512 + 2 = 1538.
constexpr uint32_t BLOCK_SIZE = 512, BLOCK_DATA = 510;
// Two length bytes, high byte first, then the three key bytes. The length counts the introducer
// itself, so 5 is the smallest a field can have.
constexpr size_t INTRODUCER = 5;

// Several keys may share one handler. DROP is for keys that are known and ignored; a key with no
// row at all makes structuredField return a warning instead.
enum class F : uint8_t {
  DOCUMENT_BEGIN, DOCUMENT_END, UNIT_BEGIN, FORMAT_UNIT, FIRST_RECORD, SECOND_RECORD, SAVED_RECORD, KEEP_E402,
  HEAD_FOOT_LINE, PAGE_GEOMETRY, PAGE_NUMBER, FONT_MARGINS, TAB_STOPS, HEADER_FOOTER, TEXT, KEEP_E905, DROP,
};
struct FieldRow {
  std::array<uint8_t, 3> key;
  F handler;
};
// Grouped by handler, not in key order; findField searches a sorted copy, so a new row can go
// anywhere.
constexpr FieldRow FIELDS[] = {
    {{0xE1, 0x01, 0x00}, F::DOCUMENT_BEGIN}, {{0xE1, 0x01, 0x01}, F::DOCUMENT_BEGIN}, {{0xE1, 0x03, 0x00}, F::DOCUMENT_BEGIN},
    {{0xE1, 0x01, 0x02}, F::DOCUMENT_END},   {{0xE1, 0x06, 0x00}, F::DOCUMENT_END},
    {{0xE1, 0x01, 0x03}, F::UNIT_BEGIN},     {{0xE1, 0x04, 0x00}, F::UNIT_BEGIN},
    {{0xE2, 0x01, 0x00}, F::FORMAT_UNIT},    {{0xE2, 0x02, 0x00}, F::FORMAT_UNIT},    {{0xE2, 0x04, 0x00}, F::FORMAT_UNIT},
    {{0xE3, 0x01, 0x00}, F::FIRST_RECORD},   {{0xE3, 0x02, 0x00}, F::SECOND_RECORD},  {{0xE3, 0x03, 0x00}, F::SAVED_RECORD},
    {{0xE4, 0x02, 0x00}, F::KEEP_E402},
    {{0xE5, 0x01, 0x00}, F::HEAD_FOOT_LINE}, {{0xE5, 0x04, 0x00}, F::HEAD_FOOT_LINE},
    {{0xE5, 0x07, 0x00}, F::PAGE_GEOMETRY},  {{0xE5, 0x08, 0x00}, F::PAGE_NUMBER},
    {{0xE6, 0x01, 0x00}, F::FONT_MARGINS},   {{0xE6, 0x02, 0x00}, F::TAB_STOPS},
    {{0xE8, 0x01, 0x00}, F::HEADER_FOOTER},  {{0xE8, 0x02, 0x00}, F::HEADER_FOOTER},  {{0xE8, 0x03, 0x00}, F::HEADER_FOOTER},
    {{0xE8, 0x04, 0x00}, F::HEADER_FOOTER},  {{0xE8, 0x05, 0x00}, F::HEADER_FOOTER},  {{0xE8, 0x06, 0x00}, F::HEADER_FOOTER},
    {{0xE8, 0x07, 0x00}, F::TEXT},           {{0xE9, 0x05, 0x00}, F::KEEP_E905},
    {{0xE1, 0x08, 0x00}, F::DROP}, {{0xE2, 0x03, 0x00}, F::DROP}, {{0xE2, 0x05, 0x00}, F::DROP}, {{0xE4, 0x03, 0x00}, F::DROP},
    {{0xE5, 0x09, 0x00}, F::DROP}, {{0xE5, 0x0A, 0x00}, F::DROP}, {{0xE5, 0x0B, 0x00}, F::DROP}, {{0xE6, 0x03, 0x00}, F::DROP},
    {{0xE6, 0x04, 0x00}, F::DROP}, {{0xE8, 0x08, 0x00}, F::DROP}, {{0xE9, 0x01, 0x00}, F::DROP}, {{0xE9, 0x02, 0x00}, F::DROP},
    {{0xE9, 0x03, 0x00}, F::DROP}, {{0xE9, 0x04, 0x00}, F::DROP}, {{0xE9, 0x06, 0x00}, F::DROP}, {{0xE9, 0x07, 0x00}, F::DROP},
    {{0xE9, 0x08, 0x00}, F::DROP}, {{0xE9, 0x09, 0x00}, F::DROP}, {{0xE9, 0x0F, 0x00}, F::DROP},
};
// Stops the build when a row is added or lost and the count is not changed with it.
static_assert(std::size(FIELDS) == 47);

// Sorted by key once, searched by halves.
const FieldRow* findField(const std::array<uint8_t, 3>& key) {
  static const auto sorted = [] {
    std::array<FieldRow, std::size(FIELDS)> t;
    std::copy(std::begin(FIELDS), std::end(FIELDS), t.begin());
    std::sort(t.begin(), t.end(), [](const FieldRow& a, const FieldRow& b) { return a.key < b.key; });
    return t;
  }();
  // lower_bound gives the first row not below the key, which may be a different key or the end: E2
  // 06 00 lands on E3 01 00. Hence the equality test after it.
  const auto* p = std::lower_bound(sorted.begin(), sorted.end(), key, [](const FieldRow& r, const auto& k) { return r.key < k; });
  return p != sorted.end() && p->key == key ? &*p : nullptr;
}

// Where field E6 01 (and control D4 05, one byte earlier) holds its values:
// the stream form's offset, then the block document's.
struct Offsets {
  uint8_t stream, blocks;
};
// Offsets count from the field's first byte, introducer included. The block form runs two bytes
// behind the stream form up to SPACING and three from ALIGNMENT on. The two LENGTH entries are
// field sizes, not offsets: a height word at 35 ends a stream field of 37 bytes.
constexpr Offsets FONT_ID{7, 5}, PITCH{9, 7}, TYPEFACE{11, 9}, LEFT{16, 14}, RIGHT{18, 16}, LINE_VALUE{20, 18},
    SPACING{22, 20}, ALIGNMENT{28, 25}, COLOUR{33, 30}, HEIGHT{35, 32}, LENGTH_WITH_HEIGHT{37, 34}, LENGTH_WITH_COLOUR{33, 30};

// Each slot's running-head occurrence value.
constexpr uint8_t OCCURRENCES[HEADER_SLOTS] = {4, 8, 16, 6, 10, 18};

// Takes the record's typeface, where 1 is Times Roman and 2 Courier; the font table in the
// prologue numbers them 1 and 0.
const char* fontName(int typeface) { return typeface == 1 ? "Times Roman" : "Courier"; }

}  // namespace

// ---- the document file

size_t DocumentInput::read(uint8_t* into, size_t count) {
  size_t done = 0;
  while (done < count && position_ < size_) {
    // Refill only when the position lies outside the buffered stretch, so short seeks back and
    // forth cost no file access.
    if (position_ < bufferAt_ || position_ >= bufferAt_ + bufferLength_) {
      // seek() moves only position_, so the file itself has to be positioned before each refill.
      if (eng_.files.seekFile(handle_, position_, 0) < 0) eng_.raiseError(ERR_READ);
      const int32_t got = eng_.files.readFile(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
      if (got < 0) eng_.raiseError(ERR_READ);
      // The file gave nothing although its size promised more; leaving with a short count keeps
      // the loop from spinning.
      if (got == 0) break;
      bufferAt_ = position_;
      bufferLength_ = static_cast<uint32_t>(got);
    }
    const size_t n = std::min<size_t>(count - done, bufferAt_ + bufferLength_ - position_);
    std::memcpy(into + done, buffer_.data() + (position_ - bufferAt_), n);
    done += n;
    position_ += static_cast<uint32_t>(n);
  }
  return done;
}

// Nothing is checked or read here. A position past the end is accepted, and the next read then
// returns 0.
bool DocumentInput::seek(uint32_t position) {
  position_ = position;
  return true;
}

// ---- reading in either form

Reader::Reader(Engine& e, DocumentInput& input, Form form)
    : CodeWriter(e.io), eng(e), io(e.io), in_(input), form_(form), currentRecord_(&documents_[0]), savedRecord_(&documents_[0]) {
  documents_[2].charsPerInch = 0;
  // The last-written record starts from values that a default record does not share, so the first
  // emitFormatChanges writes page size, margins, spacing and tab stops even if the document sets
  // none. The pitch and colour keep their defaults, so their codes appear only when a record
  // departs from 10 characters per inch or from 0, 0, 0.
  lastWritten_.firstTop = lastWritten_.otherTop = 1;
  lastWritten_.firstTopTwips = lastWritten_.otherTopTwips = 0;
  lastWritten_.pageWidth = lastWritten_.pageLength = lastWritten_.lastTextLine = 0;
  lastWritten_.fontId = lastWritten_.typeface = 0;
  lastWritten_.left = lastWritten_.right = lastWritten_.leftTwips = lastWritten_.rightTwips = 0;
  lastWritten_.lineValue = lastWritten_.spacing = lastWritten_.alignment = 0;
  lastWritten_.stopCount = 0;
  lastWritten_.stops = {};
  lastWritten_.firstPageNumber = 0;
  lastWritten_.headerLine = lastWritten_.footerLine = 0;
}

void Reader::noteProgress(uint32_t bytes) {
  // advanceProgress is given a 16-bit signed count, so larger amounts go in pieces: 70000 becomes
  // 32767, 32767 and 4466.
  for (; bytes > 0x7FFF; bytes -= 0x7FFF) eng.progress.advanceProgress(0x7FFF);
  eng.progress.advanceProgress(static_cast<int16_t>(bytes));
}

int Reader::readInput(uint8_t* into, size_t count) {
  // The two forms end differently: a stream gives a short count, or 0 at its end, while the block
  // form gives -1 once the entries run out, even if part of the request was already filled.
  if (form_ == Form::STREAM) {
    const size_t n = in_.read(into, count);
    noteProgress(static_cast<uint32_t>(n));
    return static_cast<int>(n);
  }
  size_t done = 0;
  while (done < count) {
    if (current_ >= entries_.size()) return -1;
    BlockEntry& e = entries_[current_];
    // The current block is used up, or the entry was empty from the start; nextEntry sets new
    // counts and the loop tries again.
    if (e.blockRemaining == 0) {
      if (!nextEntry()) return -1;
      continue;
    }
    const size_t n = std::min<size_t>(count - done, e.blockRemaining);
    // The index promised these bytes, so a short read here is an error and not the end of the
    // document.
    if (in_.read(into + done, n) < n) eng.raiseError(ERR_READ);
    // Both counts must fall together: blockRemaining says when to change blocks, remaining whether
    // the entry has another block.
    e.blockRemaining = static_cast<uint16_t>(e.blockRemaining - n);
    e.remaining = static_cast<uint16_t>(e.remaining - n);
    done += n;
  }
  return static_cast<int>(done);
}

// The entry's next block, or the next entry's first; false past the last.
bool Reader::nextEntry() {
  BlockEntry* e = &entries_[current_];
  // An entry's blocks have consecutive numbers. With a count of 1200 and first block 4, it gives
  // 510 bytes from block 4, 510 from block 5 and 180 from block 6.
  if (e->remaining > 0) {
    ++e->block;
  } else {
    if (++current_ >= entries_.size()) return false;
    e = &entries_[current_];
    e->block = e->firstBlock;
    e->remaining = e->count;
    // In block form progress is reported per entry, when it is begun, and rounded up to whole
    // blocks: 1200 bytes count as 3 × 512 = 1536.
    noteProgress((e->count > BLOCK_SIZE ? 1 + (e->count - 1u) / BLOCK_SIZE : 1) * BLOCK_SIZE);
  }
  if (!in_.seek(e->block * BLOCK_SIZE + 2)) eng.raiseError(ERR_READ);
  e->blockRemaining = std::min<uint16_t>(e->remaining, BLOCK_DATA);
  return true;
}

bool Reader::seekFirstEntry() {
  // Needs a non-empty index, so readBlockIndex must have succeeded first.
  BlockEntry& e = entries_.front();
  e.block = e.firstBlock;
  e.remaining = e.count;
  e.blockRemaining = std::min<uint16_t>(e.count, BLOCK_DATA);
  noteProgress(e.firstBlock * BLOCK_SIZE);
  return in_.seek(e.position);
}

// Block 0's records, and the index blocks they name; a chain that comes
// back to a block it has read ends there.
int Reader::readBlockIndex() {
  // One flag per block, with one more for a partial last block. Its size also bounds the chain: a
  // next-block number beyond the file ends the loop.
  std::vector<bool> visited(in_.size() / BLOCK_SIZE + 1);
  for (uint32_t block = 0; block < visited.size() && !visited[block];) {
    visited[block] = true;
    uint32_t at = block * BLOCK_SIZE + 2;
    const uint32_t end = block * BLOCK_SIZE + BLOCK_SIZE;
    bool chained = false;
    while (at < end && !chained) {
      uint8_t head[4];
      in_.seek(at);
      if (in_.read(head, 4) < 4) break;
      const uint16_t length = static_cast<uint16_t>(head[0] << 8 | head[1]);
      // A length below 4 could not cover the record's own head, and 0 would never advance; the
      // block's records end here.
      if (length < 4) break;
      if (head[2] == 0x40 && head[3] == 0x00) {
        std::vector<uint8_t> record(length);
        in_.seek(at);
        // The size is the number of bytes actually read, not the stated length, so the accessors
        // below see a record cut off by the end of the file as short.
        const Bytes r{record.data(), in_.read(record.data(), length)};
        // Byte 6 holds the number of entries, seven bytes each from offset 10. Entries that do not
        // fit whole are left out: a record of 24 bytes yields at most two.
        for (size_t i = 0, n = r.byteOr(6, 0); i < n && 10 + 7 * i + 7 <= r.size; ++i) {
          const size_t e = 10 + 7 * i;
          BlockEntry entry;
          entry.firstBlock = entry.block = r.wordOr(e, 0);
          entry.count = entry.remaining = r.wordOr(e + 2, 0);
          entry.position = entry.firstBlock * BLOCK_SIZE + 2;
          std::copy(r.data + e + 4, r.data + e + 7, entry.kind.begin());
          entries_.push_back(entry);
        }
        // 0xFFFF means that no index block follows; a record too short to hold the word is taken
        // the same way.
        const uint16_t next = r.wordOr(4, 0xFFFF);
        if (next != 0xFFFF) {
          block = next;
          chained = true;
        }
      }
      at += length;
    }
    if (!chained) break;
  }
  if (entries_.empty()) return ERR_INVALID_DOCUMENT;
  // The index records carry no unit ids. They are read from the data itself, where an entry opens
  // with field E1 01 03 and six id bytes follow the introducer.
  for (BlockEntry& e : entries_) {
    if (e.kind[0] == 0xAA) continue;
    uint8_t head[INTRODUCER + UNIT_ID_SIZE];
    in_.seek(e.position);
    if (in_.read(head, sizeof head) == sizeof head && head[2] == 0xE1 && head[3] == 0x01 && head[4] == 0x03)
      std::copy(head + INTRODUCER, head + sizeof head, e.id.begin());
  }
  return 0;
}

// The stream's unit fields, walked by their lengths before conversion.
void Reader::indexUnitFields() {
  uint32_t at = 0;
  while (at + INTRODUCER <= in_.size()) {
    uint8_t head[INTRODUCER + UNIT_ID_SIZE] = {};
    in_.seek(at);
    const size_t got = in_.read(head, sizeof head);
    noteProgress(INTRODUCER);
    const uint16_t length = static_cast<uint16_t>(head[0] << 8 | head[1]);
    // A shorter length could not move the walk past this introducer.
    if (length < INTRODUCER) break;
    if (head[2] == 0xE1 && head[3] == 0x04 && got == sizeof head) {
      BlockEntry e;
      std::copy(head + INTRODUCER, head + sizeof head, e.id.begin());
      // The position is that of the field's introducer, not of its contents, so that after a seek
      // here readField reads the unit field again.
      e.position = at;
      entries_.push_back(e);
    }
    at += length;
  }
}

void Reader::writePrologue() {
  beginCode(io, roleCode("header"));
  dec(DCA_SOURCE_FORMAT);
  endCode(io);
  beginCode(io, roleCode("font-table"));
  // Two fonts follow, Courier as 0 and Times Roman as 1; the font-change code in emitFormatChanges
  // refers to them by these numbers.
  dec(2);
  dec(3);
  hex(0);
  dec(0);
  writeTextParam(io, "Courier");
  hex(0);
  dec(1);
  writeTextParam(io, "Times Roman");
  hex(0);
  endCode(io);
  beginCode(io, roleCode("underline-mode"));
  dec(0);
  dec(2);
  endCode(io);
  code(roleCode("widow-control-start"));
}

// ---- the field walk

// One field from the input: 1 read and dispatched, 0 the input ended on a
// field boundary, -1 a field shorter than its introducer (the walk stops).
int Reader::readField() {
  uint8_t head[INTRODUCER];
  const int got = readInput(head, INTRODUCER);
  // The block form's -1 at the end of its entries counts as a plain end here.
  if (got <= 0) return 0;
  if (got < static_cast<int>(INTRODUCER)) eng.raiseError(ERR_READ);
  const uint16_t length = static_cast<uint16_t>(head[0] << 8 | head[1]);
  if (length < INTRODUCER) return -1;
  auto* block = static_cast<uint8_t*>(eng.memory.allocMemory(length));
  if (block == nullptr) eng.raiseError(ERR_NO_MEMORY);
  // The introducer is copied in front of the rest, because the handlers count their offsets from
  // the start of the field.
  std::memcpy(block, head, INTRODUCER);
  const int rest = length - static_cast<int>(INTRODUCER);
  if (rest > 0 && readInput(block + INTRODUCER, static_cast<size_t>(rest)) != rest) {
    eng.memory.freeMemory(block);
    eng.raiseError(ERR_READ);
  }
  // An unknown key does not stop the walk: its length is known, so the next field can still be
  // found.
  if (structuredField({block, length}) > 0) doubtful_ = true;
  eng.memory.freeMemory(block);
  return 1;
}

void Reader::fieldLoop() {
  while (!end_) {
    const int r = readField();
    if (r < 0) {
      // With an impossible length the start of the next field is unknown, so what has been
      // converted so far is kept and marked doubtful.
      doubtful_ = true;
      return;
    }
    if (r == 0) {
      // A stream that stops on a field boundary after its document-end
      // field is whole; one that stops before it is cut short.
      if (form_ == Form::STREAM && unitKind_ != 5) eng.raiseError(ERR_READ);
      return;
    }
  }
}

int Reader::structuredField(Field f) {
  const Bytes b = f.bytes();
  const FieldRow* row = findField({b.byteOr(2, 0), b.byteOr(3, 0), b.byteOr(4, 0)});
  if (row == nullptr) return WARN_INTERNAL;
  const bool blocks = form_ == Form::BLOCKS;
  // Bound before the switch: setting fields fill the record that is current on entry. A case that
  // moves currentRecord_ must not use r afterwards.
  FormatRecord& r = *currentRecord_;
  switch (row->handler) {
    case F::DOCUMENT_BEGIN:
      // Only the first three begin fields set the kind, to 1, 2 and 3; later ones leave it as it
      // is.
      if (++documentBegins_ <= 3) unitKind_ = documentBegins_;
      break;
    // fieldLoop looks for this 5 when a stream ends, to tell a whole document from one cut short.
    case F::DOCUMENT_END: unitKind_ = 5; break;
    case F::UNIT_BEGIN: unitBegin(b); break;
    case F::FORMAT_UNIT: formatUnit(b); break;
    case F::FIRST_RECORD:
    case F::SECOND_RECORD:
      // Both pointers move together here. A format unit of type 4 can later move currentRecord_
      // alone, and field E3 03 then returns to savedRecord_.
      currentRecord_ = savedRecord_ = &documents_[row->handler == F::FIRST_RECORD ? 0 : 1];
      emitFormatChanges();
      break;
    case F::SAVED_RECORD:
      currentRecord_ = savedRecord_;
      emitFormatChanges();
      break;
    case F::KEEP_E402: r.keptE402 = b.byteOr(10, 0); break;
    case F::HEAD_FOOT_LINE:
      if (b.byteOr(3, 0) == 1) {
        r.headerByte = b.byteOr(5, 0);
        r.headerLine = b.wordOr(6, 0) / 240;
      } else if (b.byteOr(3, 0) == 4) {
        r.footerByte = b.byteOr(5, 0);
        r.footerLine = b.wordOr(6, 0) / 240;
      }
      break;
    case F::PAGE_GEOMETRY: {
      // The block form holds the same words four bytes earlier. A word the field is too short to
      // hold leaves the record's value alone. Widths divide by 144 and heights by 240, so 12240 by
      // 15840 twips gives 85 columns by 66 lines.
      const size_t o = blocks ? 4 : 0;
      if (auto w = b.word(9 - o)) r.pageWidth = *w / 144;
      if (auto w = b.word(11 - o)) r.pageLength = *w / 240;
      if (auto w = b.word(13 - o)) r.firstTop = *w / 240, r.firstTopTwips = *w;
      if (auto w = b.word(15 - o)) r.otherTop = *w / 240, r.otherTopTwips = *w;
      if (auto w = b.word(17 - o)) r.lastTextLine = *w / 240;
      break;
    }
    case F::PAGE_NUMBER:
      // 0xFFFF is stored as 0, and emitFormatChanges writes a page number only above 1.
      if (auto w = b.word(5)) r.firstPageNumber = *w == 0xFFFF ? 0 : *w;
      r.keptE508[0] = b.byteOr(8, 0);
      r.keptE508[1] = b.byteOr(9, 0);
      break;
    case F::FONT_MARGINS: fontAndMargins(b, blocks ? -1 : 0); break;
    case F::TAB_STOPS: tabField(b); break;
    case F::HEADER_FOOTER: headerFooter(b); break;
    case F::TEXT:
      // The codes for changed settings must come before the text they apply to. The call also sets
      // settingsWritten_, which changes what headerFooter does with later fields.
      emitFormatChanges();
      dispatchTextBytes(b.from(INTRODUCER));
      break;
    case F::KEEP_E905:
      walkParameters(b.from(INTRODUCER), [&](uint8_t type, Bytes p) {
        if (type == 1) r.keptE905[0] = p.wordOr(2, 0);
        else if (type == 4) r.keptE905[1] = p.wordOr(2, 0) / 2;
        else if (type != 2 && type != 3) return false;
        return true;
      });
      break;
    case F::DROP: break;
  }
  return 0;
}

void Reader::unitBegin(Bytes f) {
  UnitId id{};
  for (size_t i = 0; i < UNIT_ID_SIZE; ++i) id[i] = f.byteOr(INTRODUCER + i, 0);
  unitKind_ = 4;
  noteEnd_ = false;
  // The first unit always starts from the first record. The count also tells topLines whether the
  // first page's top margin applies.
  if (++unitFields_ == 1) currentRecord_ = &documents_[0];
  const BlockEntry* unit = findUnit(id);
  // This unit was already written at its reference, so the walk must not write it again.
  // writePendingNotes clears the flag before it reads the unit itself.
  if (unit != nullptr && unit->written) skip_ = true;
}

void Reader::formatUnit(Bytes f) {
  // A format unit holds settings, not format units: one inside another is
  // doubtful data (and would let a field nest without end).
  if (inFormatUnit_) {
    doubtful_ = true;
    return;
  }
  inFormatUnit_ = true;
  FormatRecord* before = currentRecord_;
  const int type = f.byteOr(3, 0);
  // Types 1, 2 and 4 fill the first, second and third record.
  if (type == 1 || type == 2 || type == 4) currentRecord_ = &documents_[type == 4 ? 2 : type - 1];
  else eng.raiseError(WARN_INTERNAL);
  // Makes headerFooter store the header and footer fields nested below instead of writing them as
  // text.
  settingsWritten_ = false;
  // The nested fields, each whole inside this one; a length that cannot
  // be ends the walk as doubtful data.
  const Bytes nested = f.from(INTRODUCER);
  for (size_t at = 0; at < nested.size;) {
    const size_t length = nested.wordOr(at, 0);
    if (length < INTRODUCER || at + length > nested.size) {
      doubtful_ = true;
      break;
    }
    structuredField({nested.data + at, length});
    at += length;
  }
  // Types 1 and 2 only fill their record, and the earlier one becomes current again. Type 4 leaves
  // the third record current, so its settings take effect at the next emitFormatChanges.
  if (type != 4) currentRecord_ = before;
  inFormatUnit_ = false;
}

// Field E6 01 (shift 0; -1 in block documents) and control D4 05 (shift 1:
// each value one byte earlier than in the stream's field).
void Reader::fontAndMargins(Bytes f, int shift) {
  FormatRecord& r = *currentRecord_;
  // The left margin, for example, is at byte 16 in the stream field, 15 in the control and 14 in
  // the block field. A shift of -1 only selects the block column; it is not added.
  auto at = [&](Offsets o) -> size_t { return shift < 0 ? o.blocks : o.stream - static_cast<size_t>(shift); };
  auto length = [&](Offsets o) { return shift < 0 ? o.blocks : o.stream - shift; };
  const int pitch = f.wordOr(at(PITCH), 0);
  // Pitch is a character's width in twips: 144 gives height 240 and 10 characters per inch, 120
  // gives 200 and 12. Zero counts as 144.
  auto heightOf = [](int p) { return (p != 0 ? p : 144) * 20 / 12; };
  // A pitch above 1440 would divide to zero characters per inch, so it falls back to 10 too.
  r.charsPerInch = pitch != 0 && 1440 / pitch != 0 ? 1440 / pitch : 10;
  r.fontHeight = heightOf(pitch);
  r.fontId = f.wordOr(at(FONT_ID), 0);
  const int size = static_cast<int>(f.size);
  // Only a field of exactly this size ends in a height word. A height that is not zero replaces
  // both values worked out from the pitch: 200 gives 12 characters per inch.
  if (size == length(LENGTH_WITH_HEIGHT)) {
    const int height = f.wordOr(at(HEIGHT), 0);
    if (height != 0) {
      r.fontHeight = height;
      r.charsPerInch = 2400 / height;
    }
  }
  // The field must reach past the colour's offset to hold it; a shorter one keeps the record's
  // colour. The values below have no such test and become 0 when missing.
  if (size > length(LENGTH_WITH_COLOUR)) {
    const Colour c = colourOfIndex(f.byteOr(at(COLOUR), 0));
    r.colourNumber = c.number, r.red = c.red, r.green = c.green, r.blue = c.blue;
  }
  // The field's numbering is turned round: its 1 becomes the record's 2, Courier, and anything
  // else becomes 1, Times Roman.
  r.typeface = f.byteOr(at(TYPEFACE), 0) == 1 ? 2 : 1;
  r.leftTwips = f.wordOr(at(LEFT), 0);
  r.rightTwips = f.wordOr(at(RIGHT), 0);
  // Columns are tenths of an inch whatever the pitch: 2160 twips is column 15.
  r.left = r.leftTwips / 144;
  r.right = r.rightTwips / 144;
  r.lineValue = f.wordOr(at(LINE_VALUE), 0) / 240;
  r.spacing = f.byteOr(at(SPACING), 0);
  r.alignment = f.byteOr(at(ALIGNMENT), 0);
}

void Reader::tabField(Bytes f) {
  // A field with no contents keeps the stops the record already has.
  if (f.size <= INTRODUCER) return;
  FormatRecord& r = *currentRecord_;
  const bool blocks = form_ == Form::BLOCKS;
  r.tabTwips = blocks ? 0 : f.byteOr(6, 0);
  // Each stop is a type byte and a position word. The stream form has two bytes before the first
  // stop, so a field of 25 bytes holds (25 - 7) / 3 = 6; an incomplete last stop is dropped.
  const size_t first = blocks ? 5 : 7;
  const size_t count = f.size >= first ? (f.size - first) / 3 : 0;
  r.stopCount = std::min(count, MAX_STOPS);
  for (size_t i = 0; i < r.stopCount; ++i) {
    const int position = f.wordOr(first + 3 * i + 1, 0);
    // With the twips byte set, 720 becomes column 5. Otherwise the position is a column counted
    // from 1, so 6 becomes 5, and a position of 0 stays 0 instead of wrapping to 65535.
    r.stops[i] = {f.byteOr(first + 3 * i, 0), static_cast<uint16_t>(r.tabTwips != 0 ? position / 144 : std::max(position - 1, 0))};
  }
}

void Reader::headerFooter(Bytes f) {
  // The same field passes here twice: it is stored while settings are being gathered, and written
  // as text when emitHeadersFooters hands it back after settingsWritten_ is set.
  if (settingsWritten_) {
    dispatchTextBytes(f.from(INTRODUCER));
    return;
  }
  const int slot = f.byteOr(3, 1) - 1;
  if (slot < 0 || slot >= static_cast<int>(HEADER_SLOTS)) return;
  // The whole field is kept, introducer included, so that structuredField can take it again. It
  // goes to savedRecord_, not to the record a format unit has made current. A fresh copy leaves
  // alone any record that shares the old one.
  savedRecord_->slots[slot] = std::make_shared<std::vector<uint8_t>>(f.data, f.data + f.size);
}

// ---- format changes

int Reader::topLines(const FormatRecord& r, bool current) const {
  // The margin is kept in twips and turned into lines by the font height: 1440 / 240 = 6. A larger
  // font therefore gives fewer lines, so a font change alone can change the top margin.
  const int twips = unitFields_ == 1 ? r.firstTopTwips : r.otherTopTwips;
  const int lines = twips / std::max(r.fontHeight, 1);
  return current && lines < 1 ? 0 : lines;
}

void Reader::emitFormatChanges() {
  FormatRecord& r = *currentRecord_;
  const FormatRecord& w = lastWritten_;
  // Must be set before emitHeadersFooters runs below, or the stored fields would be stored again
  // instead of written.
  settingsWritten_ = true;
  const int top = topLines(r, true), oldTop = topLines(w, false);
  // Lines of text on the page: with the defaults, 54 - 6 = 48.
  const int text = r.lastTextLine - top, oldText = w.lastTextLine - oldTop;
  if (!writingHeaders_) {
    if (r.pageLength != w.pageLength || text != oldText) {
      beginCode(io, roleCode("page-length"));
      for (int v : {w.pageLength, oldText, r.pageLength, text}) dec(v);
      endCode(io);
      beginCode(io, roleCode("page-width"));
      dec(r.pageWidth);
      endCode(io);
      beginCode(io, roleCode("page-orientation"));
      // 51 lines by 110 columns is 8.5 by 11 inches, letter paper on its side; every other size is
      // written as upright.
      dec(r.pageLength == 51 && r.pageWidth == 110 ? 1 : 0);
      endCode(io);
    }
    if (top != oldTop) {
      beginCode(io, roleCode("top-margin"));
      dec(oldTop < 0 ? 1 : oldTop);
      dec(top);
      endCode(io);
    }
    if (r.pageLength - r.lastTextLine != w.pageLength - w.lastTextLine) {
      beginCode(io, roleCode("bottom-margin"));
      dec(r.pageLength - r.lastTextLine);
      endCode(io);
    }
  }
  // Written once per document, whichever record holds the number. It goes out as two bytes, high
  // first: 300 becomes 1 and 44.
  if (r.firstPageNumber > 1 && !firstPageNumberWritten_) {
    beginCode(io, roleCode("page-number-value"));
    for (int v : {0, 0, r.firstPageNumber >> 8, r.firstPageNumber & 0xFF}) hex(v);
    endCode(io);
    firstPageNumberWritten_ = true;
    r.firstPageNumber = 1;
  }
  if (r.red != w.red || r.green != w.green || r.blue != w.blue) {
    beginCode(io, roleCode("colour"));
    hex(r.colourNumber);
    for (int v : {r.red, r.green, r.blue}) dec(v);
    endCode(io);
  }
  if (r.charsPerInch != w.charsPerInch) {
    beginCode(io, roleCode("font-change"));
    for (int v : {w.charsPerInch, r.fontId, r.charsPerInch, r.typeface == 2 ? 0 : 1, r.fontHeight}) dec(v);
    writeTextParam(io, fontName(r.typeface));
    endCode(io);
  }
  if (r.left != w.left || r.right != w.right) {
    beginCode(io, roleCode("margins"));
    for (int v : {w.left, w.right, r.left, r.right}) dec(v);
    endCode(io);
  }
  if (r.spacing != w.spacing) {
    beginCode(io, roleCode("line-spacing"));
    dec(w.spacing);
    dec(r.spacing);
    endCode(io);
  }
  bool stopsDiffer = r.stopCount != w.stopCount;
  for (size_t i = 0; i < std::max(r.stopCount, w.stopCount) && !stopsDiffer; ++i) stopsDiffer = r.stops[i] != w.stops[i];
  if (stopsDiffer) writeTabStops(r);
  // The test keeps a format change inside a header from starting the headers again.
  if (!writingHeaders_) emitHeadersFooters();
  // Alignment 4 is justified text. justified_ remembers an open start code, so starts and ends
  // stay paired; finish() closes one still open at the end.
  if (r.alignment == 4 && !justified_) {
    code(roleCode("justify-start"));
    justified_ = true;
  } else if (r.alignment != 4 && justified_) {
    code(roleCode("justify-end"));
    justified_ = false;
  }
  // Has to come last: every code above takes its old values from lastWritten_. A second call with
  // nothing changed then writes no setting codes.
  lastWritten_ = r;
}

void Reader::writeTabStops(const FormatRecord& r) {
  static constexpr std::pair<uint8_t, uint8_t> KINDS[] = {{1, 'D'}, {3, 'C'}, {4, 'R'}};
  TabStopTable& t = eng.tabs;
  // The engine's table is shared, so it is cleared first and no stops from an earlier call remain.
  // Types not listed in KINDS get the letter N.
  t = TabStopTable{};
  t.count = static_cast<uint16_t>(r.stopCount);
  for (size_t i = 0; i < r.stopCount; ++i) {
    t.positions[i] = r.stops[i].position;
    uint8_t kind = 'N';
    for (const auto& [type, letter] : KINDS)
      if (r.stops[i].type == type) kind = letter;
    if (i < t.kinds.size()) t.kinds[i] = kind;
  }
  // The qualified name is needed: inside the class, writeTabStops alone means this member.
  vxr::conv::writeTabStops(eng, r.left);
}

void Reader::emitHeadersFooters() {
  const FormatRecord keptInText = inText_;
  FormatRecord* const keptCurrent = currentRecord_;
  writingHeaders_ = true;
  for (size_t slot = 0; slot < HEADER_SLOTS; ++slot) {
    const StoredField stored = keptCurrent->slots[slot];
    if (!stored || stored->empty()) continue;
    // A copy of the bytes, because the shared vector is emptied before the field is replayed.
    const std::vector<uint8_t> field = *stored;
    // Written once: every record that shares the copy sees it emptied.
    stored->clear();
    keptCurrent->slots[slot].reset();
    const FormatRecord& r = *currentRecord_;
    // Slots 0 to 2, from fields E8 01 to E8 03, are headers; 3 to 5 are footers.
    const bool head = slot < 3;
    beginCode(io, head ? roleCode("header-start") : roleCode("footer-start"));
    hex(0);
    for (int v : {2, r.left, r.right, 1, head ? r.headerLine : r.footerLine}) dec(v);
    endCode(io);
    // Goes through headerFooter, which now sends the contents to the text loop.
    structuredField({field.data(), field.size()});
    beginCode(io, roleCode("running-head-end"));
    dec(2);
    hex(OCCURRENCES[slot]);
    endCode(io);
    column_ = 0;
  }
  currentRecord_ = keptCurrent;
  inText_ = keptInText;
  writingHeaders_ = false;
}

// ---- notes

const BlockEntry* Reader::findUnit(const UnitId& id) const {
  for (const BlockEntry& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

void Reader::writePendingNotes() {
  const FormatRecord keptInText = inText_;
  FormatRecord* const keptCurrent = currentRecord_;
  // The list is taken over before any note is read, so references met inside a note go into a new
  // list and cannot disturb this loop.
  const std::vector<UnitId> references = std::move(noteReferences_);
  noteReferences_.clear();
  for (auto id = references.rbegin(); id != references.rend(); ++id) {
    auto* unit = const_cast<BlockEntry*>(findUnit(*id));
    // A reference to an unknown unit ends the loop; those not yet reached are not written.
    if (unit == nullptr) break;
    unit->written = false;
    // The walk's place is saved here and restored after each note. In block form that includes the
    // entry's counters as well as the file position.
    const uint32_t position = in_.position();
    const size_t entry = current_;
    const BlockEntry kept = entries_.empty() ? BlockEntry{} : entries_[current_];
    if (!in_.seek(unit->position)) break;
    if (form_ == Form::BLOCKS) {
      // The pointer's distance from the start of entries_ is the entry's index. Its counters are
      // set back to the beginning because an earlier read may have used them up.
      current_ = static_cast<size_t>(unit - entries_.data());
      unit->block = unit->firstBlock;
      unit->remaining = unit->count;
      unit->blockRemaining = std::min<uint16_t>(unit->count, BLOCK_DATA);
    }
    const FormatRecord& r = *currentRecord_;
    // The counter is not reset between pages, so notes are numbered through the whole document;
    // the code takes it as two bytes, high first.
    ++noteCounter_;
    beginCode(io, roleCode("footnote"));
    for (int v : {0, noteCounter_ >> 8, noteCounter_ & 0xFF, 0, 2, 0, r.lastTextLine - r.otherTop, 1, 0xFF}) hex(v);
    dec(r.left);
    dec(r.right);
    hex(0x8D);
    endCode(io);
    insideNote_ = true;
    noteEnd_ = false;
    // Up to the page end that closes the note; the end of the input or a
    // field that cannot be read closes it too.
    while (!noteEnd_) {
      const int got = readField();
      if (got < 0) doubtful_ = true;
      if (got <= 0) break;
    }
    // From now on unitBegin sets skip_ when the main walk reaches this unit.
    unit->written = true;
    code(roleCode("footnote-end"));
    if (form_ == Form::BLOCKS) {
      current_ = entry;
      entries_[current_] = kept;
    }
    if (!in_.seek(position)) eng.raiseError(ERR_READ);
    insideNote_ = false;
  }
  // The note's own fields may have switched records or changed the text settings; the text after
  // the reference goes on with its own.
  currentRecord_ = keptCurrent;
  inText_ = keptInText;
}

void Reader::finish() {
  if (justified_) code(roleCode("justify-end"));
}

}  // namespace dca

int dcaMain(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  // Both are built in readHeader, once the engine has a document handle; the lambdas below share
  // them by reference.
  std::optional<dca::DocumentInput> input;
  std::optional<dca::Reader> reader;
  bool blocks = false;
  // The form and the index come first: a document they refuse leaves no
  // output behind.
  auto readHeader = [&](int document) {
    input.emplace(eng, document, eng.files.getFileSize(eng.options.document.c_str()));
    uint8_t first[5];
    if (input->read(first, 5) < 5) return static_cast<int>(ERR_READ);
    // A stream opens with a bare five-byte E1 03 00 field. A block document opens with the two
    // skipped bytes of block 0, then the length of its first record, 9.
    static constexpr uint8_t STREAM[] = {0x00, 0x05, 0xE1, 0x03, 0x00}, BLOCKS[] = {0x80, 0x00, 0x00, 0x09, 0x20};
    const bool stream = std::equal(first, first + 5, STREAM);
    blocks = std::equal(first, first + 5, BLOCKS);
    if (!stream && !blocks) return static_cast<int>(ERR_INVALID_DOCUMENT);
    reader.emplace(eng, *input, stream ? dca::Form::STREAM : dca::Form::BLOCKS);
    if (stream) reader->indexUnitFields();
    else if (const int r = reader->readBlockIndex(); r != 0) return r;
    // Indexing has moved the position. A stream is converted from byte 0; a block document is
    // moved on by seekFirstEntry.
    input->seek(0);
    return 0;
  };
  auto convert = [&] {
    reader->writePrologue();
    if (blocks) reader->seekFirstEntry();
    reader->fieldLoop();
    reader->finish();
  };
  runReaderFrame(eng, {.title = "DCA/RFT",
                       .ioBuffer = dca::OUTPUT_BUFFER,
                       .readHeader = readHeader,
                       .convert = convert,
                       .readsDocumentItself = true,
                       .doubtful = [&] { return reader->doubtful(); }});
}

}  // namespace vxr::conv::other
