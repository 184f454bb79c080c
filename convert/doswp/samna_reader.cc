// Samna Word IV / IV Plus: a chain of 512-byte blocks addressed through
// block maps, holding a stream of typed records: set-up, tables of heads,
// feet and notes, and paragraphs with their text and attribute runs. Each
// record is copied into virtual buffers, then turned into codes; a head,
// foot or note is converted where the tables point, in a second set of
// buffers, and the read position is restored after it.
#include "convert/doswp/samna_reader.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "convert/doswp/date_time.h"
#include "convert/doswp/tab_bitmap.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 8192;
// A group is one map block followed by 253 mapped blocks. The map's 256 words are three leading
// words and then one for each mapped block.
constexpr uint32_t BLOCK = 512, GROUP_BLOCKS = 254, MAPPED = 253;
constexpr uint16_t SIGNATURE = 0x531A;
constexpr uint8_t MARKER = 0xF5;
// Three buffers for the body, its text and its runs, then three more for nested records, in Slot
// order.
constexpr uint32_t BUFFER_PAGES[6] = {4096, 512, 512, 4096, 512, 512};
constexpr size_t SETUP_BYTES = 36, TABLE_ROW = 7, LEADER_BYTES = 20, MAX_STOPS = 40;
// A table holds at most this many rows, and a head, foot or note at most
// this many paragraphs: each page repeats them. A nested run looks for its
// records' markers no further than NESTED_SEARCH bytes: its table points at
// them, and a position in the wrong place must not scan the file each page.
constexpr size_t TABLE_ROWS = 16, NESTED_PARAGRAPHS = 32, NESTED_SEARCH = 16;
enum Slot { BODY = 0, TEXT = 1, RUNS = 2 };

// Record types.
enum : int {
  PARAGRAPH = 1, FILLER = 2, SETUP = 3, VALUE = 4, NOTES = 7, HEADS = 8, FEET = 9, DATA = 10, SETUP_TOO = 12,
  BODY_STARTS = 254, END = 255,
};

// Run attribute bits.
enum : uint16_t {
  // These bits apply to a run without COMMAND. With COMMAND set, command() reads the rest of the
  // word as data of the command.
  COMMAND = 1, REVISED = 2, SUB = 4, SUPER = 8, DOUBLE = 16, UNDER = 32, BOLD = 64, INDEX = 256, STRIKE = 512,
};

// The attributes a run's word stands for: bits 2 and 3 together are an
// index entry, bits 4 and 5 together strike-out.
struct Effect {
  uint16_t bit;
  Code on, off;
};
// attributes() writes end codes and start codes in this order.
constexpr Effect EFFECTS[] = {
    {REVISED, roleCode("revision-start"), roleCode("revision-end")},
    {SUB, roleCode("subscript-start"), roleCode("subscript-end")},
    {SUPER, roleCode("superscript-start"), roleCode("superscript-end")},
    {DOUBLE, roleCode("double-underline-start"), roleCode("double-underline-end")},
    {UNDER, roleCode("underline-start"), roleCode("underline-end")},
    {BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {INDEX, roleCode("index-entry"), roleCode("index-entry-end")},
};

// 4Ch, bold with both SUB and SUPER, becomes 140h: bold and index, with neither subscript nor
// superscript. COMMAND is dropped.
uint16_t effective(uint16_t a) {
  uint16_t e = a & (REVISED | BOLD | INDEX | STRIKE);
  if ((a & (SUB | SUPER)) == (SUB | SUPER)) e |= INDEX;
  else e |= a & (SUB | SUPER);
  if ((a & (DOUBLE | UNDER)) == (DOUBLE | UNDER)) e |= STRIKE;
  else e |= a & (DOUBLE | UNDER);
  return e;
}

// A block number in the stream, not in the file: byte() translates it through the maps. The offset
// may exceed a block.
struct Position {
  uint32_t block = 0, offset = 0;
};

struct Ruler {
  uint8_t top = 8, bottom = 8, spacing = 8, pitch = 80;
  // One letter a column, so the place of a letter in the string gives its column.
  std::string stops;  // empty: an empty entry
};

struct TableRow {
  // Page 0 stands for every page.
  uint16_t page;  // heads and feet; a note's reference in `reference`
  uint8_t kind;
  std::array<uint8_t, 3> reference;
  Position at;
};

// One reader converts one document. The buffers must be open before run(), and finish() must come
// before the output is complete, since column text may still be held back. While nested_ is set,
// the slots lead to the second set of buffers, so the paragraph being converted outside keeps its
// unread text and runs.
class SamnaReader : private CodeWriter<Streams> {
 public:
  SamnaReader(Engine& eng, int document) : CodeWriter(eng.io), eng_(eng), io_(eng.io), doc_(document) {}

  int open();  // 0, or the exit code
  void openBuffers();
  void closeBuffers();
  void run() { records(false); }
  void finish();

 private:
  // ---- blocks and records
  int mapWord(uint32_t group, uint32_t index);
  int byte();  // the next stream byte, -1 at the stream's end
  int readRecord();
  int bodyByte() { return buffer(BODY); }
  int buffer(Slot s);
  // Low byte first; -1 when the record ends before both bytes.
  int bodyWord() {
    const int lo = bodyByte(), hi = bodyByte();
    return lo < 0 || hi < 0 ? -1 : lo | hi << 8;
  }
  // Reads off what is left, so that old bytes do not appear ahead of the next record's.
  void drain(Slot s) {
    while (eng_.buffers.getBufferByte(slot(s)) >= 0) {
    }
  }
  int slot(Slot s) const { return slots_[nested_ ? s + 3 : s]; }

  void records(bool nested);
  void setUp();
  void table(std::vector<TableRow>& rows, bool notes);
  void dataRecord();

  // ---- paragraphs
  void paragraph();
  void applyRuler(const Ruler& r);
  void attributes(uint16_t word);
  int character(uint8_t b);
  int command(uint8_t b, uint16_t word);
  void footnote();
  void heads(bool feet);
  int nestedAt(Position at);
  void startColumns(const std::vector<std::pair<int, int>>& columns);
  void endColumns();
  void nextColumn();
  int nextStop() const;

  void sourceData(uint8_t kind) {
    hexes(roleCode("source data"), {kind});
  }

  Engine& eng_;
  Streams& io_;
  const int doc_;
  uint32_t fileSize_ = 0;
  std::array<int, 6> slots_{-1, -1, -1, -1, -1, -1};
  bool nested_ = false;
  bool warnedEmpty_ = false;

  Position pos_;
  // One map block and one data block are cached; the numbers below say which, with -1 for none
  // yet.
  std::array<uint8_t, BLOCK> map_{}, block_{};
  int64_t mapGroup_ = -1, blockNumber_ = -1;

  uint16_t value_ = 0;
  std::vector<Ruler> rulers_;
  std::vector<TableRow> heads_, feet_, notes_;
  bool bodyStarted_ = false, firstParagraph_ = true;

  int left_ = 10, right_ = 75, spacing_ = 8, pitch_ = 80, font_ = 0, top_ = 8, bottom_ = 8;
  bool justified_ = false;
  std::vector<int> stops_;
  // Runs parallel to stops_: 3 marks a decimal stop, 0 a plain one.
  std::vector<uint8_t> kinds_;
  int page_ = 1, column_ = 0;
  uint16_t attributes_ = 0;
  // Set while a flush-right code that needs an end code is open.
  bool flushRight_ = false;
  int paragraphs_ = 0;  // converted in the current nested run

  // Columns: what the following paragraphs write goes into one buffer a column.
  std::vector<int> columnBuffers_;
  size_t columnAt_ = 0;
};

// A file too short for a map block makes mapWord return -1, which fails the signature test as
// well.
int SamnaReader::open() {
  fileSize_ = eng_.files.getFileSize(eng_.options.document.c_str());
  if (mapWord(0, 0) != SIGNATURE) return ERR_INVALID_DOCUMENT;
  const int version = mapWord(0, 2);
  return version == 3 || version == 16 ? 0 : ERR_INVALID_DOCUMENT;
}

void SamnaReader::openBuffers() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i] = eng_.buffers.createVirtualBuffer(BUFFER_PAGES[i]);
    if (slots_[i] < 0) eng_.raiseError(ERR_NO_MEMORY);
  }
}

void SamnaReader::closeBuffers() {
  // Each slot is reset to -1 as it is closed, so closing again does nothing.
  for (int& s : slots_)
    if (s >= 0) eng_.buffers.closeVirtualBuffer(std::exchange(s, -1));
}

// A word of a group's block map; -1 past the file.
int SamnaReader::mapWord(uint32_t group, uint32_t index) {
  if (mapGroup_ != group) {
    // The map of group 1 lies 254 blocks in, at byte 130048.
    const uint64_t at = static_cast<uint64_t>(group) * GROUP_BLOCKS * BLOCK;
    if (at + BLOCK > fileSize_) return -1;
    if (eng_.files.seekFile(doc_, static_cast<int64_t>(at), 0) < 0 ||
        eng_.files.readFile(doc_, map_.data(), BLOCK) != static_cast<int32_t>(BLOCK))
      eng_.raiseError(ERR_READ);
    // Set only after a full read, so the number always matches the block held in map_.
    mapGroup_ = group;
  }
  // The index must stay below 256; byte() reaches at most 3 + 252.
  return map_[2 * index] | map_[2 * index + 1] << 8;
}

// The stream ends where the maps end or name no block; a block past the
// file is a read error.
int SamnaReader::byte() {
  // Table positions can point past their block: block 2, offset 1030 becomes block 4, offset 6.
  // The same step moves on after the last byte of a block.
  if (pos_.offset >= BLOCK) {
    pos_.block += pos_.offset / BLOCK;
    pos_.offset %= BLOCK;
  }
  if (blockNumber_ != pos_.block) {
    // Stream block 300 is word 50 of group 1's map: 300 - 253 = 47, plus the three leading words.
    const int physical = mapWord(pos_.block / MAPPED, 3 + pos_.block % MAPPED);
    if (physical <= 0) return -1;
    const uint64_t at = static_cast<uint64_t>(physical) * BLOCK;
    if (at + BLOCK > fileSize_) eng_.raiseError(ERR_READ);
    if (eng_.files.seekFile(doc_, static_cast<int64_t>(at), 0) < 0 ||
        eng_.files.readFile(doc_, block_.data(), BLOCK) != static_cast<int32_t>(BLOCK))
      eng_.raiseError(ERR_READ);
    blockNumber_ = pos_.block;
  }
  return block_[pos_.offset++];
}

// For reads that expect a byte to be there. Running out warns once for the whole reader; code for
// which the end is normal calls getBufferByte directly.
int SamnaReader::buffer(Slot s) {
  const int b = eng_.buffers.getBufferByte(slot(s));
  if (b < 0 && !warnedEmpty_) {
    warnedEmpty_ = true;
    eng_.raiseError(WARN_INTERNAL);
  }
  return b;
}

// The next record: its type (END at the stream's end), its body in the body buffer.
int SamnaReader::readRecord() {
  // A record is the marker, a type byte, a length word, the body and two closing bytes. Bytes
  // before the marker are skipped.
  for (;;) {
    int b = byte();
    for (size_t searched = 0; b >= 0 && b != MARKER; b = byte())
      if (nested_ && ++searched > NESTED_SEARCH) return END;
    if (b < 0) return END;
    const int type = byte(), lo = byte(), hi = byte();
    if (type < 0 || hi < 0) return END;
    if (type == 0) continue;  // on to the next marker
    // The last record may have been only partly read, and its rest would otherwise come first in
    // this one.
    drain(BODY);
    const int length = lo | hi << 8;
    // The length includes the two closing bytes: 10 means 8 body bytes. Below 2 there is no body.
    for (int i = 0; i < length - 2; ++i) {
      const int d = byte();
      // A record cut off by the end of the stream is not handed on.
      if (d < 0) return END;
      eng_.buffers.putBufferByte(d, slot(BODY));
    }
    for (int i = 0; i < 2; ++i) byte();
    return type;
  }
}

// The record dispatcher; nested, it stops at the first record that is not
// a paragraph.
void SamnaReader::records(bool nested) {
  for (;;) {
    const int type = readRecord();
    if (type == END) return;
    // The record that stops a nested run has been read already, which does no harm because
    // nestedAt puts the position back.
    if (nested && (type != PARAGRAPH || paragraphs_ >= static_cast<int>(NESTED_PARAGRAPHS))) return;
    switch (type) {
      case PARAGRAPH:
        // The first page has no page break to bring its heads and feet, so the first paragraph
        // after BODY_STARTS does. Earlier paragraphs leave the flag alone, because the exchange is
        // reached only once the body has started.
        if (!nested && bodyStarted_ && std::exchange(firstParagraph_, false)) {
          heads(false);
          heads(true);
        }
        paragraph();
        ++paragraphs_;
        break;
      case SETUP:
      case SETUP_TOO:
        setUp();
        break;
      case VALUE:
        // A record too short for a word counts as 0.
        value_ = static_cast<uint16_t>(std::max(bodyWord(), 0));
        break;
      case NOTES:
        table(notes_, true);
        break;
      case HEADS:
        table(heads_, false);
        break;
      case FEET:
        table(feet_, false);
        break;
      case DATA:
        dataRecord();
        break;
      case BODY_STARTS:
        bodyStarted_ = true;
        break;
      default:  // fillers and types the reader does not know
        break;
    }
  }
}

void SamnaReader::setUp() {
  // A later set-up record replaces the rulers of the earlier one.
  rulers_.clear();
  const int count = bodyByte();
  for (int i = 0; i < count; ++i) {
    Ruler r;
    const int top = bodyByte(), bottom = bodyByte(), spacing = bodyByte(), pitch = bodyByte(), length = bodyByte();
    // The length is read last, so a missing byte anywhere in the five shows up here.
    if (length < 0) break;
    r.top = static_cast<uint8_t>(top), r.bottom = static_cast<uint8_t>(bottom);
    r.spacing = static_cast<uint8_t>(spacing), r.pitch = static_cast<uint8_t>(pitch);
    for (int j = 0; j < length; ++j) {
      const int c = bodyByte();
      if (c < 0) break;
      r.stops.push_back(static_cast<char>(c));
    }
    rulers_.push_back(std::move(r));
  }
  // Spacing, pitch, left, right, top and bottom come first. A short record keeps these values and
  // the zeros after them for the bytes it lacks.
  std::array<uint8_t, SETUP_BYTES> s{8, 80, 10, 75, 8, 8};
  for (uint8_t& b : s) {
    const int d = eng_.buffers.getBufferByte(slot(BODY));
    if (d < 0) break;
    b = static_cast<uint8_t>(d);
  }
  spacing_ = s[0] == 0 ? 8 : s[0];
  pitch_ = s[1] == 0 ? 80 : s[1];
  // The right margin is kept at least one column beyond the left.
  left_ = s[2], right_ = std::max<int>(s[3], s[2] + 1), top_ = s[4], bottom_ = s[5];
  const uint16_t setup = static_cast<uint16_t>(s[6] | s[7] << 8);
  decimals(roleCode("line-spacing"), {1, spacing_ / 4});
  decimals(roleCode("font-change"), {0, 0, pitch_ / 8, font_});
  decimals(roleCode("margins"), {0, 0, left_, right_});
  // Margins are scaled by 6/8, so the default 8 is written as 6; the spacing 8 above goes out as 2
  // and the pitch 80 as 10.
  decimals(roleCode("bottom-margin"), {bottom_ * 6 / 8});
  decimals(roleCode("top-margin"), {0, top_ * 6 / 8});
  if (setup & 0x20) {
    code(roleCode("justify-start"));
    justified_ = true;
  }
  // Both low bits must be set; one alone writes nothing.
  if ((setup & 3) == 3) code(roleCode("widow-control-end"));
  if (s[8] != 2) {
    hexes(roleCode("page-number-style"), {s[8] == 0 ? 0x40 : 0});
  }
  // The 36 bytes are also passed on as read, before zero spacing or pitch was replaced.
  beginCode(io_, roleCode("source data"));
  hex(0x18);
  for (uint8_t b : s) hex(b);
  endCode(io_);
}

// A row is three key bytes, a block word and an offset word. The bytes 02 00 01 05 00 20 00 in a
// table of heads mean page 2, kind 1, block 5, offset 32.
void SamnaReader::table(std::vector<TableRow>& rows, bool notes) {
  rows.clear();
  for (;;) {
    std::array<int, TABLE_ROW> b{};
    for (int& v : b) v = eng_.buffers.getBufferByte(slot(BODY));
    // An incomplete last row is dropped.
    if (b[TABLE_ROW - 1] < 0) return;
    TableRow r{};
    if (notes) {
      r.reference = {static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]), static_cast<uint8_t>(b[2])};
    } else {
      r.page = static_cast<uint16_t>(b[0] | b[1] << 8);
      r.kind = static_cast<uint8_t>(b[2]);
    }
    r.at = {static_cast<uint32_t>(b[3] | b[4] << 8), static_cast<uint32_t>(b[5] | b[6] << 8)};
    if (rows.size() < TABLE_ROWS) rows.push_back(r);
  }
}

void SamnaReader::dataRecord() {
  // Taken before the loop below empties the buffer; the length goes out high byte first.
  const uint32_t length = eng_.buffers.bufferLength(slot(BODY));
  beginCode(io_, roleCode("source data"));
  hex(0x10);
  hex(static_cast<int>(length >> 8 & 0xFF));
  hex(static_cast<int>(length & 0xFF));
  for (int b; (b = eng_.buffers.getBufferByte(slot(BODY))) >= 0;) hex(b);
  endCode(io_);
}

// Relies on ascending stops, which applyRuler gives. Past the last stop a tab moves one column.
int SamnaReader::nextStop() const {
  for (int s : stops_)
    if (s > column_) return s;
  return column_ + 1;
}

// Splits the body into header bytes, text and runs, writes the codes the header asks for, then
// works through the text run by run. Margins and indents come before the text, and whatever the
// paragraph opened is closed at its end.
void SamnaReader::paragraph() {
  std::array<int, 16> h{};
  for (int i = 0; i < 14; ++i) h[i] = std::max(bodyByte(), 0);
  // These two bytes exist only when byte 13 is not 0; they must be read, or the text length would
  // be taken from the wrong place.
  if (h[13] != 0) h[14] = bodyByte(), h[15] = bodyByte();
  // The text and its runs into their buffers.
  drain(TEXT);
  drain(RUNS);
  const int textLength = std::max(bodyWord(), 0);
  for (int i = 0; i < textLength; ++i) {
    const int b = bodyByte();
    if (b < 0) break;
    eng_.buffers.putBufferByte(b, slot(TEXT));
  }
  const int runs = std::max(bodyWord(), 0);
  // Each run is four bytes: an attribute word and a length word.
  for (int i = 0; i < 4 * runs; ++i) {
    const int b = bodyByte();
    if (b < 0) break;
    eng_.buffers.putBufferByte(b, slot(RUNS));
  }

  if (h[0] != 0) {
    // Rulers are numbered from 1; 0 keeps the one in force. A number past the list or a ruler
    // without letters is an invalid document.
    const size_t n = static_cast<size_t>(h[0]) - 1;
    if (n >= rulers_.size() || rulers_[n].stops.empty()) eng_.raiseError(ERR_INVALID_DOCUMENT);
    applyRuler(rulers_[n]);
  }
  // Set after the ruler, which may have moved the left margin.
  column_ = left_;
  if (h[6] & 0x10) {
    // With left 10, an indent of 12 and stops at 15, 20 and 25, the codes are 10 to 15 and 15 to
    // 20; 25 lies past column 22.
    const int indent = left_ + h[5];
    for (int s : stops_) {
      if (s > indent) break;
      decimals(roleCode("left-indent"), {column_, s});
      column_ = s;
    }
  }
  const bool justified = (h[6] & 0x08) != 0;
  if (justified != justified_) code(justified ? roleCode("justify-start") : roleCode("justify-end"));
  justified_ = justified;
  if (h[2] & 0x50) {
    // Inside columns a page break means going on in the next column, and the page number stays.
    if (!columnBuffers_.empty()) {
      nextColumn();
    } else if (!nested_) {
      code(h[2] & 0x40 ? roleCode("hard page-break") : roleCode("soft page-break"));
      // Raised first, because heads() picks its rows by the new page's number.
      ++page_;
      heads(false);
      heads(true);
    }
  }
  if (h[3] & 0x01) code(roleCode("carriage-return"));
  if (h[3] & 0x80) code(roleCode("vertical centring"));
  if (!nested_ && (h[3] & 0x20)) heads(false);
  if (!nested_ && (h[3] & 0x40)) heads(true);
  if (h[3] & 0x08) {
    // Old and new spacing go out in quarters: from 8 to 16 is written as 2, 4.
    decimals(roleCode("line-spacing"), {spacing_ / 4, h[7] / 4});
    spacing_ = h[7];
  }
  if (h[3] & 0x10) {
    decimals(roleCode("font-change"), {pitch_ / 8, font_, h[8] / 8, font_});
    pitch_ = h[8];
  }
  const bool centred = (h[6] & 0x04) != 0;
  if (centred) {
    // The text is centred on the column midway between the margins: 42 for 10 and 75.
    decimals(roleCode("centre-start"), {0, (left_ + right_) / 2, column_});
  }

  int last = -1;
  for (int r = 0; r < runs; ++r) {
    const int word = buffer(RUNS) | buffer(RUNS) << 8, length = buffer(RUNS) | buffer(RUNS) << 8;
    if (word < 0 || length < 0) break;
    const bool commands = (word & COMMAND) != 0;
    // A command run leaves the attributes as they are, so a command amid bold text does not break
    // it.
    if (!commands) attributes(effective(static_cast<uint16_t>(word)));
    // A byte may take the ones after it (a note's reference, digits):
    // they count against the run.
    for (int i = 0; i < length; ++i) {
      const int b = buffer(TEXT);
      if (b < 0) break;
      last = b;
      // Both return how many more bytes they took: a note at i = 0 returns 3, and the loop goes on
      // at 4.
      i += commands ? command(static_cast<uint8_t>(b), static_cast<uint16_t>(word)) : character(static_cast<uint8_t>(b));
    }
  }
  for (int b; (b = eng_.buffers.getBufferByte(slot(TEXT))) >= 0;) {  // text past the runs: plain
    last = b;
    character(static_cast<uint8_t>(b));
  }
  // No attribute carries over into the next paragraph.
  attributes(0);
  if (flushRight_) code(roleCode("flush-right-end"));
  flushRight_ = false;
  if (centred) code(roleCode("centre-end"));
  // 11h has already written a hard new-line. An empty paragraph leaves `last` at -1 and still gets
  // its soft one.
  if (last != 0x11) code(roleCode("soft new-line"));
}

void SamnaReader::attributes(uint16_t now) {
  // Ends are written before starts, so a change from one attribute to another does not overlap.
  for (const Effect& e : EFFECTS)
    if ((attributes_ & e.bit) && !(now & e.bit)) code(e.off);
  for (const Effect& e : EFFECTS)
    if (!(attributes_ & e.bit) && (now & e.bit)) {
      beginCode(io_, e.on);
      if (e.bit == INDEX) hex(0x20);
      endCode(io_);
    }
  attributes_ = now;
}

// The bytes it took after its own.
int SamnaReader::character(uint8_t b) {
  // Called for the bytes that end flush-right text: 00h, 11h and the blank.
  const auto closeFlushRight = [&] {
    if (std::exchange(flushRight_, false)) code(roleCode("flush-right-end"));
  };
  switch (b) {
    case 0x00:
      closeFlushRight();
      return 0;
    case 0x11:
      closeFlushRight();
      code(roleCode("hard new-line"));
      column_ = left_;
      return 0;
    case 0x19: {
      int stop = -1;
      for (int s : stops_)
        if (s > column_) {
          stop = s;
          break;
        }
      decimals(roleCode("flush-right-start"), {stop < 0 ? 10 : 46, stop < 0 ? right_ : stop, column_});
      // Only the form that aligns on a stop gets an end code; without a stop to the right, the
      // right margin is used and nothing is left open.
      flushRight_ = stop >= 0;
      return 0;
    }
    case 0x1A: {
      const int to = nextStop();
      // Past the last stop the search finds nothing, i ends at the size, and the tab is plain.
      size_t i = 0;
      while (i < stops_.size() && stops_[i] != to) ++i;
      code(i < kinds_.size() && kinds_[i] == 3 ? roleCode("decimal-tab") : roleCode("tab"));
      column_ = to;
      int taken = 0;
      // F9h and FAh directly after a tab are swallowed and counted; the first other byte goes
      // back.
      for (int d; (d = eng_.buffers.getBufferByte(slot(TEXT))) >= 0; ++taken)
        if (d != 0xF9 && d != 0xFA) {
          eng_.buffers.ungetBufferByte(d, slot(TEXT));
          break;
        }
      return taken;
    }
    case 0x20:
      closeFlushRight();
      io_.putByte(' ');
      ++column_;
      return 0;
    case 0x5E:
      code(roleCode("hard-space"));
      ++column_;
      return 0;
    case 0x9F:
      footnote();
      // The three reference bytes, which footnote() takes on each of its paths.
      return 3;
    case 0xAF:
    case 0xF9:
    case 0xFA:
      return 0;
    case 0xCD:
      code(roleCode("optional-hyphen"));
      return 0;
    case 0xD0:
    case 0xD1:
      io_.putByte(' ');
      ++column_;
      return 0;
    default:
      break;
  }
  if (b < 0x20) {
    beginCode(io_, roleCode("control-character"));
    // The column does not move for a control character, unlike for extended ones.
    writeHexPair(io_, b);
    endCode(io_);
  } else if (b < 0x80) {
    io_.putByte(b);
    ++column_;
  } else {
    hexes(roleCode("extended-character"), {b});
    ++column_;
  }
  return 0;
}

int SamnaReader::command(uint8_t b, uint16_t word) {
  // The font number sits above the two lowest bits: word 15h gives font 5.
  const int font = word >> 2 & 31;
  switch (b) {
    case 0x04:
    case 0x16:
      sourceData(b == 0x04 ? 0x15 : 0x14);
      return 0;
    case 0x1B: {
      const int d = buffer(TEXT);
      if (d < 0) return 0;
      hexes(roleCode("overstrike"), {d});
      return 1;
    }
    case '#':
      code(roleCode("page-number"));
      return 0;
    case '$':
      sourceData(0x16);
      return 0;
    case '%':
      writeDateTimeCode(io_, "6 3 1, 4");
      return 0;
    case '(':
      code(roleCode("end-command"));
      return 0;
    case '*':
      decimals(roleCode("font-number"), {font});
      return 0;
    case '+':
    case '=':
      // A word above 103 switches italics, by its SUB bit; smaller ones go out as source data, as
      // those of '+' do.
      if (b == '=' && word > 103) {
        code(word & SUB ? roleCode("italic-start") : roleCode("italic-end"));
        return 0;
      }
      beginCode(io_, roleCode("source data"));
      hex(b == '+' ? 0x17 : 0x11);
      writeHexWordParam(io_, word);
      endCode(io_);
      return 0;
    case '<':
    case '>':
      sourceData(b == '<' ? 0x13 : 0x12);
      return 0;
    case 'Q': {
      int bin = 0, taken = 0;
      for (int d; (d = eng_.buffers.getBufferByte(slot(TEXT))) >= 0; ++taken) {
        if (d < '0' || d > '9') {
          eng_.buffers.ungetBufferByte(d, slot(TEXT));
          break;
        }
        // Capped so that a long row of digits cannot overflow. "Q12" gives bin 12 and returns 2;
        // without digits the bin is 0.
        bin = std::min(bin * 10 + (d - '0'), 65535);
      }
      decimals(roleCode("bin-select"), {bin});
      return taken;
    }
    case 'W':
      decimals(roleCode("font-change"), {pitch_ / 8, font_, pitch_ / 8, font});
      // Changed after the code, which names the old font before the new one.
      font_ = font;
      return 0;
    default:
      return 0;
  }
}

// A ruler: margins, spacing and pitch, then its stops; more than one right
// margin sets columns.
void SamnaReader::applyRuler(const Ruler& r) {
  // Open columns end first, so that the codes below go to the real output and after the column
  // text.
  endColumns();
  if (r.top != top_) {
    decimals(roleCode("top-margin"), {0, r.top * 6 / 8});
  }
  if (r.bottom != bottom_) {
    decimals(roleCode("bottom-margin"), {r.bottom * 6 / 8});
  }
  if (r.spacing != spacing_) {
    decimals(roleCode("line-spacing"), {spacing_ / 4, r.spacing / 4});
  }
  if (r.pitch != pitch_) {
    decimals(roleCode("font-change"), {pitch_ / 8, font_, r.pitch / 8, font_});
  }
  // The codes above carry the old values, so these are replaced only now.
  top_ = r.top, bottom_ = r.bottom, spacing_ = r.spacing, pitch_ = r.pitch;
  std::vector<int> lefts, rights, stops;
  std::vector<uint8_t> kinds;
  for (size_t i = 0; i < r.stops.size(); ++i) {
    const int column = static_cast<int>(i) + 1;
    switch (r.stops[i]) {
      case 'L':
        lefts.push_back(column);
        break;
      case 'R':
        // A right margin is one column past its letter: 'R' as the 30th letter gives 31.
        rights.push_back(column + 1);
        break;
      case 'N':
      case 'T':
        if (stops.size() < MAX_STOPS) {
          stops.push_back(column);
          kinds.push_back(r.stops[i] == 'N' ? 3 : 0);
        }
        break;
      default:
        break;
    }
  }
  // Built from the stops still in force, so it has to come before stops_ is replaced.
  const TabBitmap leader = buildTabBitmap(stops_, 0, LEADER_BYTES);
  writeTabLeaderCode(io_, leader);
  beginCode(io_, roleCode("tab kinds"));
  dec(static_cast<int>(stops.size()));
  for (uint8_t k : kinds) dec(k == 3 ? 16 : 15);
  endCode(io_);
  writeTabBitmapCode(io_, SAMNA_TABS, stops, kinds);
  stops_ = std::move(stops);
  kinds_ = std::move(kinds);
  // A ruler without 'L' keeps the current left margin.
  const int newLeft = lefts.empty() ? left_ : lefts.front();
  if (rights.size() > 1) {
    decimals(roleCode("margins"), {0, 0, newLeft, rights.back()});
    std::vector<std::pair<int, int>> columns;
    // A column without its own 'L' starts one past the right margin before it: rights 31 and 61
    // with a single left at 1 give 1 to 31 and 32 to 61.
    for (size_t i = 0; i < rights.size(); ++i)
      columns.emplace_back(i < lefts.size() ? lefts[i] : (i == 0 ? newLeft : rights[i - 1] + 1), rights[i]);
    left_ = newLeft, right_ = rights.back();
    startColumns(columns);
    return;
  }
  const int newRight = rights.empty() ? right_ : rights.front();
  decimals(roleCode("margins"), {left_, right_, newLeft, newRight});
  left_ = newLeft, right_ = newRight;
}

// The paragraphs that follow go into one buffer a column, column after
// column as their breaks say; the columns are written when they end.
void SamnaReader::startColumns(const std::vector<std::pair<int, int>>& columns) {
  // These codes must go out before the redirection, or they would land in the first column's
  // buffer.
  beginCode(io_, roleCode("columns"));
  dec(2);
  dec(static_cast<int>(columns.size()));
  for (const auto& [l, r] : columns) {
    dec(l);
    dec(r);
    dec(0);
  }
  endCode(io_);
  code(roleCode("columns-start"));
  for (size_t i = 0; i < columns.size(); ++i) {
    const int b = eng_.buffers.createVirtualBuffer(BLOCK);
    if (b < 0) eng_.raiseError(ERR_NO_MEMORY);
    columnBuffers_.push_back(b);
  }
  columnAt_ = 0;
  // Both functions look up columnAt_ at each call, so nextColumn() redirects simply by raising it.
  // The second takes back the last byte of the current column.
  io_.redirectOutput([this](uint8_t b) { eng_.buffers.putBufferByte(b, columnBuffers_[columnAt_]); },
                     [this] { return eng_.buffers.popBufferByte(columnBuffers_[columnAt_]); });
}

void SamnaReader::nextColumn() {
  // Breaks past the last column are ignored, and the text goes on in that column.
  if (columnAt_ + 1 < columnBuffers_.size()) ++columnAt_;
}

void SamnaReader::endColumns() {
  if (columnBuffers_.empty()) return;
  // The output must be restored before the copying, or the bytes would go back into a column
  // buffer.
  io_.restoreOutput();
  for (size_t i = 0; i < columnBuffers_.size(); ++i) {
    if (i > 0) code(roleCode("hard column-break"));
    for (int b; (b = eng_.buffers.getBufferByte(columnBuffers_[i])) >= 0;) io_.putByte(static_cast<uint8_t>(b));
    eng_.buffers.closeVirtualBuffer(columnBuffers_[i]);
  }
  columnBuffers_.clear();
  code(roleCode("columns-end"));
}

// The records at a table's position, in the second set of buffers; the
// read position is restored after them. The paragraphs converted.
int SamnaReader::nestedAt(Position at) {
  const Position saved = pos_;
  // Nested text starts without attributes, and no end codes are written for those open outside.
  const uint16_t attributes = std::exchange(attributes_, 0);
  const int column = column_, paragraphs = std::exchange(paragraphs_, 0);
  // Must be set before records() runs, because slot() picks the buffers by it. The block cache
  // needs no saving: byte() compares its number with the position.
  nested_ = true;
  pos_ = at;
  records(true);
  nested_ = false;
  const int converted = paragraphs_;
  pos_ = saved, attributes_ = attributes, column_ = column, paragraphs_ = paragraphs;
  return converted;
}

void SamnaReader::heads(bool feet) {
  for (const TableRow& row : feet ? feet_ : heads_) {
    if (row.page != 0 && row.page != page_) continue;
    // Kind 1 is for odd pages and kind 2 for even ones; other kinds go on both.
    if ((row.kind == 1 && page_ % 2 == 0) || (row.kind == 2 && page_ % 2 == 1)) continue;
    beginCode(io_, feet ? roleCode("footer-start") : roleCode("header-start"));
    hex(0);
    for (int v : {0, left_, right_, 3, feet ? 64 : 2}) dec(v);
    endCode(io_);
    // The end code needs the number of paragraphs, so the records are converted before it is
    // begun.
    const int written = nestedAt(row.at);
    beginCode(io_, roleCode("running-head-end"));
    dec(2 * written);
    hex(row.kind == 1 ? 9 : row.kind == 2 ? 16 : 6);
    endCode(io_);
  }
}

// 9Fh and its 3-byte reference: the note's records where the table says.
void SamnaReader::footnote() {
  std::array<uint8_t, 3> reference{};
  // Read before the nested test, so the bytes are gone from the text even when the note is not
  // converted.
  for (uint8_t& b : reference) b = static_cast<uint8_t>(std::max(buffer(TEXT), 0));
  if (nested_) {
    eng_.raiseError(WARN_POSSIBLE_ERROR);  // a note inside a head or note: one nested set only
    return;
  }
  const TableRow* row = nullptr;
  for (const TableRow& r : notes_)
    if (r.reference == reference) {
      row = &r;
      break;
    }
  // The reference goes out as a byte and a word: 01 2C 01 becomes 1, 300. A reference with no row
  // gives an empty note.
  decimals(roleCode("footnote-text"), {reference[0], reference[1] | reference[2] << 8, left_, right_});
  if (row != nullptr) nestedAt(row->at);
  code(roleCode("footnote-text-end"));
}

// Columns still open at the end of the document reach the output only here.
void SamnaReader::finish() { endColumns(); }

}  // namespace

int convertSamnaWord(Engine& eng, int argc, char** argv) {
  eng.noteOutputName("lxw98int.tmp");
  eng.parseCommandLine(argc, argv);
  int document = -1;
  auto convert = [&] {
    // The handle comes from readHeader below, which has to have run before the reader is made.
    SamnaReader reader(eng, document);
    reader.openBuffers();
    if (const int rc = reader.open(); rc != 0) {
      // The buffers are released before the error is raised.
      reader.closeBuffers();
      eng.raiseError(rc);
    }
    reader.run();
    reader.finish();
    reader.closeBuffers();
  };
  runReaderFrame(eng, {.title = "Samna Word IV & IV Plus",
                       .ioBuffer = BUFFER_SIZE,
                       .readHeader = [&](int handle) {
                         document = handle;
                         return 0;
                       },
                       .convert = convert,
                       .sourceFormat = SAMNA_SOURCE_FORMAT,
                       .readsDocumentItself = true});
}

}  // namespace vxr::conv::doswp
