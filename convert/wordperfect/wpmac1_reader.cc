// The WordPerfect 1.0 for the Macintosh reader. The document has no header:
// text bytes and function bytes in the WordPerfect 4 numbering. A function
// from C0h has data of a fixed length, data up to a copy of its byte, or a
// 32-bit length, the data, the length again and the closing copy. Numbers
// in functions are big-endian, measures in points.
#include "convert/wordperfect/wpmac1_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/characters.h"
#include "convert/engine/code_registry.h"
#include "convert/engine/embedded_objects.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"

namespace vxr::wp {
namespace {

using conv::Code;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t MAC1_BUFFER_SIZE = 8192;
constexpr int MAC_CODE_PAGE = 9999;
constexpr Code NONE = Code::UNCONVERTED;
constexpr uint16_t TO_CLOSING = 0;      // a row's length: data up to the closing copy
constexpr uint16_t LONG_DATA = 0xFFFF;  // a 32-bit length, the data, the length again, the closing copy
constexpr size_t LONG_DATA_KEPT = 0xFFFF;  // of a long function's data, what a handler is given
constexpr uint16_t PAGE_WIDTH_TWIPS = 12240, PAGE_LENGTH_TWIPS = 15840;
// Functions holding text (headers, notes, text records) may nest; past this
// depth they are passed over, so no input runs the stack out.
constexpr int MAX_NESTING = 8;

// The data of a function: bytes and big-endian words, 0 past its end (a
// function cut by the end of input).
struct Data {
  Bytes bytes;
  uint8_t at(size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
  uint16_t word(size_t i) const { return static_cast<uint16_t>(at(i) << 8 | at(i + 1)); }
};

uint16_t twipsOf(uint32_t points) { return static_cast<uint16_t>(std::min<uint32_t>(points * 20, 0xFFFF)); }
uint16_t columnsOf(uint32_t twips) { return static_cast<uint16_t>((twips + 72) / 144); }
uint16_t pointColumns(uint32_t points) { return columnsOf(twipsOf(points)); }

class ReaderMac1;
struct Row;
using Handler = void (ReaderMac1::*)(const Row&, const Data&);

struct Row {
  uint16_t byte;
  uint16_t length;  // the whole function's bytes; TO_CLOSING; LONG_DATA
  Code code;
  Code second;
  Handler handler;
  bool streamed = false;  // a long function whose handler reads its data itself
};

class ReaderMac1 : private conv::CodeWriter<conv::Streams, conv::DecimalRange::LONG> {
 public:
  ReaderMac1(conv::Engine& eng, bool pictures) : CodeWriter(eng.io), eng_(eng), out_(eng.io), pictures_(pictures) {}
  void writeOpening();
  // 0 at the end of input; 12 when bad data was met or a 00h stopped the
  // text with bytes after it.
  int convertText();

  // ---- handlers
  void codes(const Row&, const Data&);
  void passed(const Row&, const Data&) {}
  void pageEnd(const Row&, const Data&);
  void columnsOn(const Row&, const Data&);
  void columnsOff(const Row&, const Data&);
  void margins(const Row&, const Data&);
  void spacing(const Row&, const Data&);
  void spacingLines(const Row&, const Data&);
  void marginRelease(const Row&, const Data&);
  void center(const Row&, const Data&);
  void flushRight(const Row&, const Data&);
  void decimals(const Row&, const Data&);
  void words(const Row&, const Data&);
  void hexes(const Row&, const Data&);
  void pageNumberPlacement(const Row&, const Data&);
  void pageNumberStart(const Row&, const Data&);
  void tabSet(const Row&, const Data&);
  void keepTogether(const Row&, const Data&);
  void fontChange(const Row&, const Data&);
  void sizeChange(const Row&, const Data&);
  void indent(const Row&, const Data&);
  void indentReset(const Row&, const Data&);
  void indentMore(const Row&, const Data&);
  void topMargin(const Row&, const Data&);
  void bottomMargin(const Row&, const Data&);
  void headerFooter(const Row&, const Data&);
  void extendedChar(const Row&, const Data&);
  void note(const Row&, const Data&);
  void mark(const Row&, const Data&);
  void markDefinition(const Row&, const Data&);
  void textRecord(const Row&, const Data&);
  void dateTime(const Row&, const Data&);
  void tabStops(const Row&, const Data&);
  void columnDefinition(const Row&, const Data&);
  void picture(const Row&, const Data&);
  void justification(const Row&, const Data&);

 private:
  // Input stops at the end of the function being read, if any.
  int get() {
    if (pos_ >= limit_ || ended_) return -1;
    const int c = eng_.io.getByte();
    if (c >= 0) ++pos_;
    return c;
  }
  void handleByte(uint8_t c);
  void function(const Row& row);
  void longFunction(const Row& row);
  // The text inside a function, up to its end.
  void dispatchText() {
    for (int c; (c = get()) >= 0;) handleByte(static_cast<uint8_t>(c));
  }
  void endText();

  void writeFont();
  void writeMarginColumns();

  conv::Engine& eng_;
  conv::Streams& out_;
  const bool pictures_;
  bool inColumns_ = false;
  bool badData_ = false;
  bool ended_ = false;  // a 00h ended the text
  uint16_t font_ = 3, points_ = 12;
  uint8_t spacing_ = 1;
  uint16_t indent_ = 0;  // running indent, columns
  uint16_t leftTwips_ = 1440, rightTwips_ = 1440, topTwips_ = 1440, bottomTwips_ = 1440;
  uint64_t pos_ = 0, limit_ = UINT64_MAX;
  int depth_ = 0;
};

using R = ReaderMac1;
constexpr Row C(uint16_t byte, Code code, Code second = NONE) { return {byte, 1, code, second, &R::codes}; }
constexpr Row SILENT(uint16_t byte) { return {byte, 1, NONE, NONE, &R::codes}; }
constexpr Row PASS(uint16_t byte, uint16_t length) { return {byte, length, NONE, NONE, &R::passed}; }
constexpr Row OWN(uint16_t byte, uint16_t length, Handler h, Code code = NONE) { return {byte, length, code, NONE, h}; }
constexpr Row STREAM(uint16_t byte, Handler h, Code code = NONE) { return {byte, LONG_DATA, code, NONE, h, true}; }

// Every function byte the reader knows; sorted below.
constexpr Row UNSORTED_ROWS[] = {
    // Bytes below C0h: codes, or nothing.
    C(0x09, Code::TAB), C(0x0A, Code::HNL), C(0x0D, Code::SNL), SILENT(0x0E), C(0x0E, Code::PAGE_NUMBER),
    C(0x8F, Code::PAGE_NUMBER), C(0x83, Code::END_CENTER), C(0x84, Code::END_FLUSH_RIGHT), C(0x86, Code::CENTER_PAGE),
    OWN(0x87, 1, &R::columnsOn, Code::COLUMNS_ON), C(0x89, Code::TAB), C(0x8A, Code::WIDOW_ORPHAN_ON),
    C(0x8B, Code::WIDOW_ORPHAN_OFF), C(0x8C, Code::HNL, Code::SOFT_NEW_PAGE), C(0x90, Code::REDLINE_ON),
    C(0x91, Code::REDLINE_OFF), C(0x92, Code::STRIKEOUT_ON), C(0x93, Code::STRIKEOUT_OFF), C(0x94, Code::UNDERLINE_ON),
    C(0x95, Code::UNDERLINE_OFF), C(0x96, Code::WORDPERFECT_96H), C(0x97, Code::WORDPERFECT_97H),
    C(0x98, Code::WORDPERFECT_98H), C(0x9A, Code::CANCEL_HYPHENATION), C(0x9B, Code::END_OF_GENERATED_TEXT),
    C(0x9C, Code::BOLD_OFF), C(0x9D, Code::BOLD_ON), C(0x9E, Code::HYPHENATION_OFF), C(0x9F, Code::HYPHENATION_ON),
    C(0xA0, Code::REQUIRED_SPACE), C(0xA9, Code::HARD_HYPHEN), C(0xAA, Code::HARD_HYPHEN, Code::SNL),
    C(0xAB, Code::HARD_HYPHEN, Code::SOFT_NEW_PAGE), C(0xAC, Code::SOFT_HYPHEN), C(0xAD, Code::SOFT_HYPHEN, Code::SNL),
    C(0xAE, Code::SOFT_HYPHEN, Code::SOFT_NEW_PAGE), C(0xAF, Code::COLUMNS_OFF), C(0xB0, Code::COLUMNS_OFF),
    C(0xB2, Code::ITALIC_ON), C(0xB3, Code::ITALIC_OFF), C(0xB4, Code::SHADOW_ON), C(0xB5, Code::SHADOW_OFF),
    C(0xB6, Code::OUTLINE_ON), C(0xB7, Code::OUTLINE_OFF), C(0xB8, Code::SUBSCRIPT_OFF),
    C(0xB9, Code::SUPERSCRIPT_OFF), C(0xBA, Code::SNL), C(0xBB, Code::SOFT_NEW_PAGE), C(0xBC, Code::SUPERSCRIPT_ON),
    C(0xBD, Code::SUBSCRIPT_ON), SILENT(0x03), SILENT(0x04), SILENT(0x05), SILENT(0x06), SILENT(0x07),
    SILENT(0x0F), SILENT(0x10), SILENT(0x11), SILENT(0x12), SILENT(0x13), SILENT(0x14), SILENT(0x15), SILENT(0x16),
    SILENT(0x80), SILENT(0x81), SILENT(0x82), SILENT(0x85), SILENT(0x8D), SILENT(0x8E), SILENT(0x99), SILENT(0xA1),
    SILENT(0xA2), SILENT(0xA3), SILENT(0xA4), SILENT(0xA5), SILENT(0xA6), SILENT(0xA7), SILENT(0xA8), SILENT(0xB1),
    SILENT(0xBE), SILENT(0xBF), OWN(0x0B, 1, &R::pageEnd, Code::SOFT_NEW_PAGE), OWN(0x0C, 1, &R::pageEnd, Code::HNP),
    OWN(0x88, 1, &R::columnsOff, Code::COLUMNS_OFF),
    // Functions with data.
    OWN(0xC0, 10, &R::margins, Code::MARGINS), OWN(0xC1, 4, &R::spacing, Code::LINE_SPACING),
    OWN(0xC2, 4, &R::marginRelease, Code::MARGIN_RELEASE), OWN(0xC3, 7, &R::center, Code::CENTER),
    OWN(0xC4, 7, &R::flushRight, Code::FLUSH_RIGHT), OWN(0xC5, 10, &R::words, Code::HYPHENATION_ZONE),
    OWN(0xC6, 4, &R::pageNumberPlacement, Code::PAGE_NUMBER_PLACEMENT),
    OWN(0xC7, 6, &R::pageNumberStart, Code::PAGE_NUMBER_START),
    OWN(0xC8, 8, &R::decimals, Code::PAGE_NUMBER_COLUMNS), OWN(0xC9, LONG_DATA, &R::tabSet),
    OWN(0xCA, 4, &R::keepTogether, Code::KEEP_TOGETHER), OWN(0xCB, 6, &R::fontChange),
    OWN(0xCC, 6, &R::indent, Code::INDENT), PASS(0xCD, 3), OWN(0xCE, 6, &R::topMargin, Code::TOP_MARGIN),
    OWN(0xCF, 3, &R::hexes, Code::SUPPRESS_PAGE_FORMAT), OWN(0xD0, 6, &R::bottomMargin, Code::BOTTOM_MARGIN),
    STREAM(0xD1, &R::headerFooter), PASS(0xD2, TO_CLOSING), PASS(0xD3, 4), PASS(0xD4, 4),
    OWN(0xD5, 4, &R::spacingLines, Code::LINE_SPACING), PASS(0xD6, 6), PASS(0xD7, TO_CLOSING),
    OWN(0xD8, TO_CLOSING, &R::hexes, Code::ALIGNMENT_CHARACTER), PASS(0xD9, 4),
    OWN(0xDA, 4, &R::hexes, Code::UNDERLINE_MODE), PASS(0xDB, 4), PASS(0xDC, TO_CLOSING), PASS(0xDD, 24),
    OWN(0xDE, 6, &R::indentReset), PASS(0xDF, LONG_DATA), OWN(0xE0, 4, &R::indentMore, Code::INDENT),
    OWN(0xE1, 3, &R::extendedChar), STREAM(0xE2, &R::note, Code::NOTE), PASS(0xE3, 150),
    PASS(0xE4, 7), PASS(0xE5, 23), PASS(0xE6, 11), OWN(0xE7, 3, &R::mark, Code::MARK_BEGIN),
    OWN(0xE8, 3, &R::mark, Code::MARK_END), OWN(0xE9, 8, &R::markDefinition, Code::MARK_DEFINITION),
    OWN(0xEA, TO_CLOSING, &R::textRecord, Code::TEXT_RECORD), OWN(0xEB, 32, &R::dateTime, Code::DATE_TIME),
    PASS(0xEC, 5), PASS(0xED, TO_CLOSING), PASS(0xEE, 44), PASS(0xEF, 18), PASS(0xF0, 6),
    OWN(0xF1, 106, &R::tabStops, Code::TAB_STOPS), PASS(0xF2, TO_CLOSING),
    OWN(0xF3, 196, &R::columnDefinition, Code::COLUMN_DEFINITION), OWN(0xF4, 4, &R::sizeChange),
    STREAM(0xF5, &R::picture), PASS(0xF6, TO_CLOSING), PASS(0xF7, 4), PASS(0xF8, 4), PASS(0xF9, 8),
    PASS(0xFA, LONG_DATA), OWN(0xFB, 4, &R::justification), PASS(0xFC, TO_CLOSING), PASS(0xFD, TO_CLOSING),
    PASS(0xFE, LONG_DATA), PASS(0xFF, TO_CLOSING),
};
static_assert(std::size(UNSORTED_ROWS) == 148);

// By byte; of two rows for one byte, the one with a code comes first and so
// is the one found (0Eh gives a page number).
constexpr bool rowBefore(const Row& a, const Row& b) {
  if (a.byte != b.byte) return a.byte < b.byte;
  return a.code != NONE && b.code == NONE;
}
constexpr std::array<Row, std::size(UNSORTED_ROWS)> sortedRows() {
  std::array<Row, std::size(UNSORTED_ROWS)> rows{};
  std::copy(std::begin(UNSORTED_ROWS), std::end(UNSORTED_ROWS), rows.begin());
  std::sort(rows.begin(), rows.end(), rowBefore);
  return rows;
}
constexpr std::array<Row, std::size(UNSORTED_ROWS)> ROWS = sortedRows();

const Row* findRow(uint8_t byte) {
  const Row* at = std::lower_bound(ROWS.begin(), ROWS.end(), byte,
                                   [](const Row& r, uint8_t b) { return r.byte < b; });
  return at != ROWS.end() && at->byte == byte ? at : nullptr;
}

// ---- the main loop

void ReaderMac1::writeOpening() {
  begin(Code::DOCUMENT_HEADER);
  dec(WPMAC1_SOURCE_FORMAT);
  end();
  begin(Code::PAGE_SIZE);
  for (uint32_t v : {66u, 54u, 66u, 54u}) dec(v);
  end();
  begin(Code::TOP_MARGIN);
  dec(6);
  dec(6);
  end();
  begin(Code::BOTTOM_MARGIN);
  dec(6);
  end();
  begin(Code::MARGINS);
  for (uint32_t v : {10u, 75u, 10u, 75u}) dec(v);
  end();
  eng_.tabs = conv::TabStopTable{};
  eng_.tabs.twips = 1;
  for (uint16_t at = 720; at <= 14400; at += 720) eng_.tabs.positions[eng_.tabs.count++] = at;
  conv::writeTabStops(eng_, 0);
  writeFont();
}

int ReaderMac1::convertText() {
  for (int c; (c = get()) >= 0;) handleByte(static_cast<uint8_t>(c));
  code(Code::HNL);
  return badData_ ? conv::WARN_POSSIBLE_ERROR : 0;
}

// A 00h ends the text, inside a function too; bytes after it are text not
// converted, so the run says so.
void ReaderMac1::endText() {
  if (eng_.io.getByte() >= 0) badData_ = true;
  ended_ = true;
}

void ReaderMac1::handleByte(uint8_t c) {
  if (c >= 0x20 && c <= 0x7F) {
    out_.putByte(c);
    return;
  }
  if (c == 0) {
    endText();
    return;
  }
  const Row* row = findRow(c);
  if (row == nullptr) {
    badData_ = true;
    return;
  }
  if (c < 0xC0) (this->*row->handler)(*row, Data{});
  else if (row->length == LONG_DATA) longFunction(*row);
  else function(*row);
}

// Fixed data and the closing copy, or the data up to the closing copy.
void ReaderMac1::function(const Row& row) {
  Data d;
  if (row.length == TO_CLOSING) {
    for (int c; (c = get()) >= 0 && c != row.byte;) d.bytes.push_back(static_cast<uint8_t>(c));
  } else {
    for (uint16_t i = 1; i < row.length; ++i) {
      const int c = get();
      if (c < 0) break;
      if (i + 1 < row.length) d.bytes.push_back(static_cast<uint8_t>(c));
    }
  }
  (this->*row.handler)(row, d);
}

// The handler reads the data itself, and input ends with them; then the
// length's copy and the closing byte are passed over.
void ReaderMac1::longFunction(const Row& row) {
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = get();
    if (c < 0) return;
    length = length << 8 | static_cast<uint32_t>(c);
  }
  const uint64_t outer = limit_;
  limit_ = std::min(outer, pos_ + length);
  if (!row.streamed) {
    Data d;
    for (int c; d.bytes.size() < LONG_DATA_KEPT && (c = get()) >= 0;) d.bytes.push_back(static_cast<uint8_t>(c));
    (this->*row.handler)(row, d);
  } else if (depth_ < MAX_NESTING) {
    ++depth_;
    (this->*row.handler)(row, Data{});
    --depth_;
  }
  while (get() >= 0) {
  }
  limit_ = outer;
  for (int i = 0; i < 5 && get() >= 0; ++i) {
  }
}

// ---- one-byte functions

void ReaderMac1::codes(const Row& row, const Data&) {
  if (row.code != NONE) code(row.code);
  if (row.second != NONE) code(row.second);
}

void ReaderMac1::pageEnd(const Row& row, const Data&) {
  if (!inColumns_) code(row.code);
  else code(row.byte == 0x0B ? Code::SOFT_COLUMN_BREAK : Code::HCB);
}

void ReaderMac1::columnsOn(const Row& row, const Data&) {
  inColumns_ = true;
  code(row.code);
}

void ReaderMac1::columnsOff(const Row& row, const Data&) {
  inColumns_ = false;
  code(row.code);
}

// ---- functions with data: each holds the old values, then the new

void ReaderMac1::writeMarginColumns() {
  dec(columnsOf(leftTwips_));
  dec(85 - std::min<uint16_t>(85, columnsOf(rightTwips_)));
}

void ReaderMac1::margins(const Row& row, const Data& d) {
  leftTwips_ = twipsOf(d.word(4));
  rightTwips_ = twipsOf(d.word(6));
  begin(row.code);
  writeMarginColumns();
  writeMarginColumns();
  dec(leftTwips_);
  dec(PAGE_WIDTH_TWIPS - std::min(PAGE_WIDTH_TWIPS, rightTwips_));
  end();
}

void ReaderMac1::spacing(const Row& row, const Data& d) {
  spacing_ = d.at(1);
  begin(row.code);
  dec(d.at(0));
  dec(d.at(1));
  end();
}

void ReaderMac1::spacingLines(const Row& row, const Data& d) {
  begin(row.code);
  dec(spacing_);
  dec(spacing_);
  dec(d.at(1) * 20u);
  end();
}

void ReaderMac1::marginRelease(const Row& row, const Data& d) {
  begin(row.code);
  dec(pointColumns(d.word(0)));
  end();
}

void ReaderMac1::center(const Row& row, const Data& d) {
  begin(row.code);
  dec(d.at(0));
  dec(pointColumns(d.word(1)));
  dec(pointColumns(d.word(3)));
  end();
}

void ReaderMac1::flushRight(const Row& row, const Data& d) {
  begin(row.code);
  hex(d.at(0) == 0x10 ? 0x10 : 0x46);
  dec(pointColumns(d.word(1)));
  dec(pointColumns(d.word(3)));
  end();
}

void ReaderMac1::decimals(const Row& row, const Data& d) {
  begin(row.code);
  for (uint8_t b : d.bytes) dec(b);
  end();
}

void ReaderMac1::words(const Row& row, const Data& d) {
  begin(row.code);
  for (size_t i = 0; i + 1 < d.bytes.size(); i += 2) dec(d.word(i));
  end();
}

void ReaderMac1::hexes(const Row& row, const Data& d) {
  begin(row.code);
  for (uint8_t b : d.bytes) hex(b);
  end();
}

// Codes 1-4 at the top, 5-8 at the bottom; left, centre, right and
// alternating (right) in each.
void ReaderMac1::pageNumberPlacement(const Row& row, const Data& d) {
  const uint8_t place = d.at(1);
  begin(row.code);
  dec(place);
  if (place >= 1 && place <= 8) {
    const uint16_t right = PAGE_WIDTH_TWIPS - std::min(PAGE_WIDTH_TWIPS, rightTwips_);
    const int across = (place - 1) % 4;
    dec(across == 0   ? leftTwips_
        : across == 1 ? (leftTwips_ + right) / 2u
                      : (right > 1440 ? right - 1440u : 0u));
    dec(place <= 4 ? topTwips_ : PAGE_LENGTH_TWIPS - std::min(PAGE_LENGTH_TWIPS, bottomTwips_));
  }
  end();
}

void ReaderMac1::pageNumberStart(const Row& row, const Data& d) {
  begin(row.code);
  for (size_t i = 0; i < 4; ++i) hex(i == 2 ? d.at(i) & 0x7F : d.at(i));
  end();
}

// The old stops up to FFh, then {kind, position} entries up to FFh; a kind
// with its top bit set repeats the one before, that many (negated) times, a
// distance apart.
void ReaderMac1::tabSet(const Row&, const Data& d) {
  conv::TabStopTable& tabs = eng_.tabs;
  tabs = conv::TabStopTable{};
  tabs.twips = 1;
  size_t i = 0;
  while (i < d.bytes.size() && d.bytes[i] != 0xFF) ++i;
  uint8_t kind = 'N', leader = 0;
  uint32_t at = 0;
  auto add = [&](uint32_t twips) {
    if (tabs.count >= tabs.positions.size()) return;
    if (tabs.count < tabs.kinds.size()) {
      tabs.kinds[tabs.count] = kind;
      tabs.leaders[tabs.count] = leader;
    }
    tabs.positions[tabs.count++] = static_cast<uint16_t>(std::min<uint32_t>(twips, 0xFFFF));
  };
  for (++i; i < d.bytes.size() && d.bytes[i] != 0xFF; i += 3) {
    const uint8_t k = d.bytes[i];
    const uint32_t value = twipsOf(d.word(i + 1));
    if (k & 0x80) {
      for (int n = 256 - k; n > 0 && tabs.count < tabs.positions.size(); --n) add(at += value);
      continue;
    }
    kind = k == 1 ? 'C' : k == 2 || k == 6 ? 'R' : k == 3 || k == 7 ? 'D' : 'N';
    leader = k < 5 ? 0 : '.';
    add(at = value);
  }
  conv::writeTabStops(eng_, 0);
}

void ReaderMac1::keepTogether(const Row& row, const Data& d) {
  begin(row.code);
  dec((d.word(0) + 6u) * 20u / 240u);
  end();
}

void ReaderMac1::writeFont() {
  begin(Code::FONT_CHANGE);
  dec(120u / points_);
  dec(font_);
  dec(120u / points_);
  dec(font_);
  dec(points_ * 20u);
  end();
}

void ReaderMac1::fontChange(const Row&, const Data& d) {
  const uint16_t font = d.word(2);
  font_ = font > 65279 ? static_cast<uint16_t>(font & 0xFF) : font;
  writeFont();
}

// A size of 0 would be no size: the one before stays.
void ReaderMac1::sizeChange(const Row&, const Data& d) {
  if (d.at(1) != 0) points_ = d.at(1);
  writeFont();
}

void ReaderMac1::indent(const Row& row, const Data& d) {
  indent_ = pointColumns(d.word(2));
  begin(row.code);
  dec(pointColumns(d.word(0)));
  dec(indent_);
  end();
}

void ReaderMac1::indentReset(const Row&, const Data&) { indent_ = 0; }

void ReaderMac1::indentMore(const Row& row, const Data& d) {
  if (indent_ == 0) indent_ = columnsOf(leftTwips_);
  begin(row.code);
  dec(indent_);
  indent_ = static_cast<uint16_t>(indent_ + pointColumns(d.word(0)));
  dec(indent_);
  end();
}

void ReaderMac1::topMargin(const Row& row, const Data& d) {
  topTwips_ = twipsOf(d.word(2));
  begin(row.code);
  dec(twipsOf(d.word(0)) / 240u);
  dec(topTwips_ / 240u);
  dec(topTwips_);
  end();
}

void ReaderMac1::bottomMargin(const Row& row, const Data& d) {
  bottomTwips_ = twipsOf(d.word(2));
  begin(row.code);
  dec(bottomTwips_ / 240u);
  dec(bottomTwips_);
  end();
}

// The kind byte, then the text. The margins are written when they leave
// room for text.
void ReaderMac1::headerFooter(const Row&, const Data&) {
  const int kind = get();
  if (kind < 0) return;
  const bool footer = (kind & 2) != 0;
  const uint16_t lines = 1;
  begin(footer ? Code::FOOTER : Code::HEADER);
  hex(static_cast<uint8_t>(kind));
  dec(lines);
  if (leftTwips_ + rightTwips_ < PAGE_WIDTH_TWIPS) {
    writeMarginColumns();
  } else {
    dec(0);
    dec(0);
  }
  dec(1);
  dec(footer ? (15960u - std::min<uint16_t>(15960, bottomTwips_)) / 240u : (topTwips_ + 120u) / 240u);
  end();
  dispatchText();
  begin(Code::END_OF_HEADER_FOOTER);
  dec(lines);
  dec(lines);
  hex(static_cast<uint8_t>(kind));
  end();
}

void ReaderMac1::extendedChar(const Row&, const Data& d) {
  if (d.bytes.empty()) return;
  const uint8_t c = d.bytes[0];
  conv::writeChar(out_, c, c < 0x20 || c >= 0x80 ? MAC_CODE_PAGE : conv::CODE_PAGE_PC);
}

// The kind, the number, the lines (a word), then the text.
void ReaderMac1::note(const Row& row, const Data&) {
  uint8_t head[4] = {};
  for (uint8_t& b : head) {
    const int c = get();
    if (c < 0) return;
    b = static_cast<uint8_t>(c);
  }
  begin(row.code);
  for (uint8_t b : head) hex(b);
  hex(0);
  dec(66);
  hex(1);
  hex(0xFF);
  writeMarginColumns();
  hex(0x8D);
  end();
  dispatchText();
  code(Code::END_OF_NOTE);
}

void ReaderMac1::mark(const Row& row, const Data& d) {
  begin(row.code);
  hex(d.at(0) & 0xF0);
  end();
}

void ReaderMac1::markDefinition(const Row& row, const Data&) { code(row.code); }

// Its text up to FFh; the rest is passed over.
void ReaderMac1::textRecord(const Row& row, const Data& d) {
  std::string text;
  for (uint8_t c : d.bytes) {
    if (c == 0xFF) break;
    text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ');
  }
  begin(row.code);
  conv::writeTextParam(out_, text);
  end();
}

// Format bytes above 126 stand for parts of the date; the others are
// characters.
void ReaderMac1::dateTime(const Row& row, const Data& d) {
  begin(row.code);
  hex(0x50);
  for (size_t i = 0; i < 30; ++i) {
    const uint8_t b = d.at(i);
    int c = b;
    if (b > 126) c = b - 176;
    else if (b > 0 && b < 0x20) c = conv::mapCodePageChar(MAC_CODE_PAGE, conv::CODE_PAGE_PC, b);
    hex(static_cast<uint8_t>(c < 0 && b <= 126 ? ' ' : c));
  }
  end();
}

void ReaderMac1::tabStops(const Row& row, const Data& d) {
  begin(row.code);
  for (size_t i = 52; i < 104; ++i) hex(d.at(i));
  end();
}

// The old definition (a count and 24 position pairs), then the new: the
// count (top bit: kind 6) and a start and an end a column, in points.
void ReaderMac1::columnDefinition(const Row& row, const Data& d) {
  constexpr size_t COUNT_AT = 97;
  inColumns_ = true;
  const uint8_t n = d.at(COUNT_AT);
  const size_t columns = std::min<size_t>(n & 0x7F, 24);
  begin(row.code);
  dec(n & 0x80 ? 6 : 4);
  dec(columns);
  for (size_t i = 0; i < columns; ++i) {
    dec(pointColumns(d.word(COUNT_AT + 1 + 4 * i)));
    dec(pointColumns(d.word(COUNT_AT + 3 + 4 * i)));
    dec(0);
  }
  for (size_t i = 0; i < columns; ++i) {
    dec(twipsOf(d.word(COUNT_AT + 1 + 4 * i)));
    dec(twipsOf(d.word(COUNT_AT + 3 + 4 * i)));
    dec(0);
  }
  end();
}

// Its width and height in points, then the picture's bytes.
void ReaderMac1::picture(const Row&, const Data&) {
  if (!pictures_) return;
  uint8_t size[4] = {};
  for (uint8_t& b : size) {
    const int c = get();
    if (c < 0) return;
    b = static_cast<uint8_t>(c);
  }
  conv::EmbeddedObject object;
  object.type = 2;
  object.width = twipsOf(static_cast<uint16_t>(size[0] << 8 | size[1]));
  object.height = twipsOf(static_cast<uint16_t>(size[2] << 8 | size[3]));
  conv::writeEmbeddedObject(eng_, object, [this]() { return get(); }, 1);
}

void ReaderMac1::justification(const Row&, const Data& d) {
  if (d.at(1) == 0) code(Code::JUSTIFY_LEFT);
  else if (d.at(1) == 3) code(Code::JUSTIFY_FULL);
}

}  // namespace

int convertWordPerfectMac1(conv::Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const std::string& variant = eng.options.variant;
  const bool pictures = variant == "0";
  const char* title = variant == "1" ? "WordPerfect 1.0.x Mac W/O Picts" : "WordPerfect 1.0.x Mac";
  if (eng.queryModuleName(eng.options.document, title) == -1) eng.exitConversion(conv::CONVERSION_OK);
  eng.progress.startProgress(eng.files.getFileSize(eng.options.document.c_str()), 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), conv::OPEN_READ);
  if (document < 0) eng.exitConversion(conv::ERR_OPEN_SOURCE);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), conv::OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(conv::ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(document, target, MAC1_BUFFER_SIZE) != 0) eng.raiseError(conv::ERR_NO_MEMORY);
  ReaderMac1 reader(eng, pictures);
  reader.writeOpening();
  const int r = reader.convertText();
  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(r != 0 ? r : eng.finishedCode());
}

}  // namespace vxr::wp
