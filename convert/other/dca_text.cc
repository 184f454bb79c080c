// The RFT reader's text: EBCDIC characters through the table in force,
// the single-byte and multi-byte text controls, tabs and indents, aligned
// lines, columns and table rows, note references, date and time fields.
#include <algorithm>
#include <iterator>
#include <string>

#include "convert/doswp/date_time.h"
#include "convert/doswp/take_back.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/other/dca_internal.h"

namespace vxr::conv::other::dca {

namespace {

constexpr uint32_t CELL_BUFFER = 256;
// wordUnderscore takes back at most this many output bytes, so of a longer word only the last 100
// go under the underline.
constexpr size_t UNDERSCORE_REACH = 100;
// alignLine stops taking in blanks once column_ has passed this value; blanks after that are
// written as ordinary text.
constexpr int ALIGN_SPACE_COLUMNS = 300;

enum class S : uint8_t { NOTHING, TAB, HARD_LINE_END, SUPERSCRIPT, SUBSCRIPT, LINE_END, PAGE_END, BACKSPACE, UNDERSCORE,
                         INDENT_TAB, HARD_SPACE, OPTIONAL_HYPHEN };
struct SingleRow {
  uint8_t byte;
  S handler;
};
// A byte found here is run as a control and a byte not found is written as text, so a new row
// takes its byte away from the characters.
constexpr SingleRow SINGLES[] = {
    {0x00, S::NOTHING},     {0x1A, S::NOTHING},       {0x25, S::NOTHING},   {0x2F, S::NOTHING},
    {0x36, S::NOTHING},     {0x3F, S::NOTHING},       {0xE1, S::NOTHING},   {0xFF, S::NOTHING},
    {0x05, S::TAB},         {0x06, S::HARD_LINE_END}, {0x33, S::HARD_LINE_END}, {0x09, S::SUPERSCRIPT},
    {0x38, S::SUBSCRIPT},   {0x0D, S::LINE_END},      {0x15, S::LINE_END},  {0x0C, S::PAGE_END},
    {0x3A, S::PAGE_END},    {0x16, S::BACKSPACE},     {0x23, S::UNDERSCORE}, {0x39, S::INDENT_TAB},
    {0x41, S::HARD_SPACE},  {0xCA, S::OPTIONAL_HYPHEN},
};
static_assert(std::size(SINGLES) == 22);

enum class M : uint8_t {
  CHARACTER_SET, COLOUR, BOLD_ON, BOLD_OFF, UNDERLINE_ON, UNDERLINE_OFF, STRIKE_ON, STRIKE_OFF, TABS, BEGIN_CHANGE,
  FONT_MARGINS, APPLY_CHANGE, END_CHANGE, CENTRE_FROM_HERE, ALIGN_LINE, PAGE_NUMBER, COLUMNS, COLUMN_BREAK, TABLE_ROW,
  TABLE_END, SKIP_BEGIN, SKIP_END, KEEP, NOTE_REFERENCE, DATE, TIME, PASS,
};
struct MultiRow {
  uint8_t kind, function;
  M handler;
};
// A PASS row writes nothing and is stepped over by its length, which is also what control() does
// with a pair that is not listed.
constexpr MultiRow MULTIS[] = {
    {0xD1, 0x01, M::CHARACTER_SET}, {0xD1, 0x75, M::COLOUR},       {0xD1, 0x8A, M::BOLD_ON},      {0xD1, 0x8E, M::BOLD_OFF},
    {0xD4, 0x0A, M::UNDERLINE_ON},  {0xD4, 0x0E, M::UNDERLINE_OFF}, {0xD4, 0x72, M::STRIKE_ON},   {0xD4, 0x76, M::STRIKE_OFF},
    {0xD2, 0x01, M::TABS},          {0xD4, 0x02, M::BEGIN_CHANGE}, {0xD4, 0x05, M::FONT_MARGINS}, {0xD4, 0x06, M::APPLY_CHANGE},
    {0xD4, 0x04, M::END_CHANGE},    {0xD4, 0x0B, M::CENTRE_FROM_HERE}, {0xD4, 0x0F, M::ALIGN_LINE},
    {0xD4, 0x47, M::PAGE_NUMBER},   {0xD4, 0x63, M::PAGE_NUMBER},  {0xD8, 0x50, M::COLUMNS},      {0xD8, 0x51, M::COLUMN_BREAK},
    {0xD8, 0x62, M::TABLE_ROW},     {0xD8, 0x66, M::TABLE_END},    {0xD8, 0x6A, M::SKIP_BEGIN},   {0xD8, 0x6E, M::SKIP_END},
    {0xD9, 0x6A, M::KEEP},          {0xD9, 0x6C, M::KEEP},         {0xD9, 0x84, M::NOTE_REFERENCE}, {0xD9, 0x85, M::NOTE_REFERENCE},
    {0xD9, 0x88, M::DATE},          {0xD9, 0x89, M::TIME},
    {0xD1, 0x05, M::PASS}, {0xD1, 0x15, M::PASS}, {0xD2, 0x0B, M::PASS}, {0xD2, 0x2F, M::PASS}, {0xD2, 0x35, M::PASS},
    {0xD4, 0x13, M::PASS}, {0xD4, 0x62, M::PASS}, {0xD4, 0x66, M::PASS}, {0xD4, 0x7A, M::PASS}, {0xD4, 0x7E, M::PASS},
    {0xD4, 0x82, M::PASS}, {0xD4, 0x86, M::PASS}, {0xD4, 0x90, M::PASS}, {0xD8, 0x72, M::PASS}, {0xD8, 0x76, M::PASS},
    {0xD8, 0x82, M::PASS}, {0xD8, 0x92, M::PASS}, {0xD8, 0x93, M::PASS}, {0xD8, 0x94, M::PASS}, {0xD8, 0x95, M::PASS},
    {0xD8, 0x96, M::PASS}, {0xD8, 0x97, M::PASS}, {0xD8, 0x98, M::PASS}, {0xD8, 0x99, M::PASS}, {0xD8, 0x9A, M::PASS},
    {0xD8, 0x9E, M::PASS}, {0xD9, 0x6B, M::PASS}, {0xD9, 0x6D, M::PASS}, {0xD9, 0x6E, M::PASS}, {0xD9, 0x79, M::PASS},
    {0xD9, 0x80, M::PASS}, {0xD9, 0x81, M::PASS}, {0xD9, 0x82, M::PASS}, {0xD9, 0x86, M::PASS}, {0xD9, 0x87, M::PASS},
    {0xD9, 0x90, M::PASS},
};
static_assert(std::size(MULTIS) == 65);

// Both tables sorted by key once, searched by halves.
const SingleRow* findSingle(uint8_t byte) {
  static const auto sorted = [] {
    std::array<SingleRow, std::size(SINGLES)> t;
    std::copy(std::begin(SINGLES), std::end(SINGLES), t.begin());
    std::sort(t.begin(), t.end(), [](const SingleRow& a, const SingleRow& b) { return a.byte < b.byte; });
    return t;
  }();
  // The search stops at the first row not below the byte, so equality must still be tested: 07h
  // lands on the row for 09h and gives null.
  const auto* p = std::lower_bound(sorted.begin(), sorted.end(), byte, [](const SingleRow& r, uint8_t b) { return r.byte < b; });
  return p != sorted.end() && p->byte == byte ? &*p : nullptr;
}

const MultiRow* findMulti(uint8_t kind, uint8_t function) {
  static const auto sorted = [] {
    std::array<MultiRow, std::size(MULTIS)> t;
    std::copy(std::begin(MULTIS), std::end(MULTIS), t.begin());
    std::sort(t.begin(), t.end(), [](const MultiRow& a, const MultiRow& b) {
      return std::pair(a.kind, a.function) < std::pair(b.kind, b.function);
    });
    return t;
  }();
  const auto key = std::pair(kind, function);
  // Pairs compare by kind first and function second, the order of the sort above. D4h 03h lands on
  // the row D4h 04h, fails the equality test and gives null.
  const auto* p = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const MultiRow& r, const auto& k) { return std::pair(r.kind, r.function) < k; });
  return p != sorted.end() && std::pair(p->kind, p->function) == key ? &*p : nullptr;
}

// Attribute bits and their codes.
constexpr int BOLD = 1, UNDERLINE = 2, STRIKE = 4, SUPERSCRIPT = 8, SUBSCRIPT = 16;
struct AttributeCodes {
  int bit;
  Code on, off;
};
// setAttribute finds its row by the bit, so a new attribute needs a bit of its own and both codes
// here.
constexpr AttributeCodes ATTRIBUTE_CODES[] = {
    {BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {SUPERSCRIPT, roleCode("superscript-start"), roleCode("superscript-end")},
    {SUBSCRIPT, roleCode("subscript-start"), roleCode("subscript-end")},
};

// The three elements of a date picture by the order value.
constexpr char DATE_ORDERS[7][3] = {{'5', '2', '1'}, {'2', '1', '5'}, {'1', '2', '5'}, {'5', '6', '2'},
                                    {'4', '2', '1'}, {'2', '1', '4'}, {'1', '2', '4'}};
constexpr size_t SEPARATOR_MAX = 6;

}  // namespace

// Walks the text by the lengths that control() returns. While a table row is being collected,
// plain bytes go to the cell buffers instead, and a 2Bh first writes out the collected row, so
// that the control acts after the row's text. flushTableRow calls back into this method with
// writingRow_ set, which sends the cells' bytes through control() and not into the buffers again.
void Reader::dispatchTextBytes(Bytes text) {
  for (size_t at = 0; at < text.size;) {
    const uint8_t byte = text.data[at];
    if (collecting_ && !writingRow_) {
      if (byte != 0x2B) {
        collectTableByte(byte);
        ++at;
        continue;
      }
      flushTableRow();
    }
    // A step is at least one byte, so the loop moves on even when a control reports length 0.
    at += static_cast<size_t>(std::max(control(text.from(at), byte == 0x2B ? 2 : 1), 1));
  }
}

// Runs one character or control and returns how many bytes it used. Kind 1 is a single byte and
// kind 2 a control that begins with 2Bh. The callees look their row up again without a null test,
// so the tests here must come first.
int Reader::control(Bytes at, int kind) {
  if (kind == 1) {
    const uint8_t byte = at.data[0];
    const SingleRow* row = findSingle(byte);
    if (row == nullptr) {
      textCharacter(byte);
      return 1;
    }
    // While text is skipped, 0Ch is the one single-byte control let through, because pageEnd
    // clears skip_; the others are passed over.
    if (skip_ && byte != 0x0C) return 1;
    return singleByte(byte, at);
  }
  const Control c = scanControl(at);
  const MultiRow* row = findMulti(c.kind, c.function);
  // The end of a skipped stretch, D8h 6Eh, must get through while skip_ is set, or the text after
  // it would stay hidden.
  if (row == nullptr || (skip_ && !(c.kind == 0xD8 && c.function == 0x6E))) return static_cast<int>(c.length);
  return twoByte(c, at);
}

// Writes a code only when the state really changes, so repeated on or off controls leave no
// unpaired codes. With BOLD already set, a second bold-on returns at once.
void Reader::setAttribute(int bit, bool on) {
  if (((attributes_ & bit) != 0) == on) return;
  attributes_ ^= bit;
  for (const AttributeCodes& a : ATTRIBUTE_CODES)
    if (a.bit == bit) code(on ? a.on : a.off);
}

// The endings of every line end: an aligned line and a script.
void Reader::endLine() {
  if (centreLine_) code(roleCode("centre-end"));
  if (flushRight_) code(roleCode("flush-right-end"));
  centreLine_ = flushRight_ = false;
  setAttribute(SUPERSCRIPT, false);
  setAttribute(SUBSCRIPT, false);
}

// The byte must have a row in SINGLES, since the row is used without a null test. The result is
// the length used, 1.
int Reader::singleByte(uint8_t byte, Bytes at) {
  (void)at;
  switch (findSingle(byte)->handler) {
    case S::NOTHING: break;
    case S::TAB: tab(); break;
    case S::HARD_LINE_END:
      // The alignment and script ends go out before the line end, so that they close on the line
      // they belong to. The indent, its pairs and the counted backspaces end here, while a
      // LINE_END keeps them.
      endLine();
      code(roleCode("hard new-line"));
      indentPairs_.clear();
      backspaces_ = 0;
      column_ = 0;
      currentRecord_->indent = 0;
      break;
    case S::SUPERSCRIPT:
    case S::SUBSCRIPT: {
      const int own = byte == 0x09 ? SUPERSCRIPT : SUBSCRIPT, other = own == SUPERSCRIPT ? SUBSCRIPT : SUPERSCRIPT;
      // The same script again changes nothing, and the opposite one only returns to the base line:
      // after 09h, one 38h ends the superscript and a second 38h starts a subscript.
      if ((attributes_ & own) != 0) break;
      if ((attributes_ & other) != 0) setAttribute(other, false);
      else setAttribute(own, true);
      break;
    }
    case S::LINE_END:
      endLine();
      // In a table whose row is not collected each source line is a row of its own, so its end
      // must be hard and not reflow.
      code(tableOpen_ && !collecting_ ? roleCode("hard new-line") : roleCode("soft new-line"));
      column_ = 0;
      break;
    case S::PAGE_END: pageEnd(byte); break;
    case S::BACKSPACE:
      // Backspaces count only after an indent; textCharacter turns them into back tabs when the
      // next character comes.
      if (!indentPairs_.empty()) ++backspaces_;
      break;
    case S::UNDERSCORE: wordUnderscore(); break;
    case S::INDENT_TAB: indentTab(); break;
    case S::HARD_SPACE: code(roleCode("hard-space")); break;
    case S::OPTIONAL_HYPHEN: code(roleCode("optional-hyphen")); break;
  }
  return 1;
}

// Ends the page, and with it a skipped stretch and a note. The break is written only if the page
// had text outside skipping and notes, so empty pages leave none. With several columns it is a
// column break; otherwise 0Ch gives a soft page break and 3Ah a hard one. The test must come
// before skip_ and textOnPage_ are reset below.
void Reader::pageEnd(uint8_t byte) {
  endLine();
  if (textOnPage_ && !skip_ && !insideNote_)
    code(severalColumns_ ? roleCode("hard column-break")
                         : byte == 0x0C ? roleCode("soft page-break") : roleCode("hard page-break"));
  currentRecord_->indent = 0;
  skip_ = false;
  noteEnd_ = true;
  if (!insideNote_) textOnPage_ = false;
  if (unitKind_ == 5) end_ = true;
}

void Reader::textCharacter(uint8_t byte) {
  if (skip_) return;
  // An alignment opened by a tab covers the text up to the first character that the table in force
  // maps to a blank.
  if (tabAlignment_ != 0 && (*table_)[byte] == 0x20) endTabAlignment();
  // Backspaces are held until a character follows, so that backspaces at the end of a line, with
  // no text after them, write nothing.
  if (!indentPairs_.empty() && backspaces_ > 0) {
    for (auto p = indentPairs_.rbegin(); p != indentPairs_.rend(); ++p) {
      const int back = p->second - p->first;
      if (back <= 0) continue;
      beginCode(io, roleCode("back-tab"));
      dec(back);
      endCode(io);
      backspaces_ -= back;
    }
    // Cleared so that the following characters do not write the same back tabs again.
    indentPairs_.clear();
    backspaces_ = 0;
  }
  writeDcaChar(byte);
}

// Counts the column that tabs and alignments measure from, and marks the page as having text,
// which pageEnd needs before it writes a break.
void Reader::writeDcaChar(uint8_t byte) {
  if (skip_) return;
  textOnPage_ = true;
  ++column_;
  writeEbcdicChar(io, *table_, byte);
}

// Closes what writeTabAtStop opened: 1 is centred, 2 is flush right. Alignments of whole lines are
// kept in centreLine_ and flushRight_ and are closed by endLine.
void Reader::endTabAlignment() {
  if (tabAlignment_ == 1) code(roleCode("centre-end"));
  if (tabAlignment_ == 2) code(roleCode("flush-right-end"));
  tabAlignment_ = 0;
}

// Moves to the first stop right of column_ and writes the code for its type. With stops at 5, 10
// and 15 and column_ at 7, column_ becomes 10. The search takes the first match, so it relies on
// stops in ascending order.
void Reader::tab() {
  if (tableOpen_ && collecting_) {
    code(roleCode("soft new-line"));
    return;
  }
  const FormatRecord& r = *currentRecord_;
  if (r.stopCount == 0) {
    code(roleCode("tab"));
    return;
  }
  for (size_t i = 0; i < r.stopCount; ++i)
    if (r.stops[i].position > column_) {
      column_ = r.stops[i].position;
      writeTabAtStop(r.stops[i]);
      return;
    }
  // Past the last stop, that stop's type is used again and column_ stays where it is.
  writeTabAtStop(r.stops[r.stopCount - 1]);
}

void Reader::writeTabAtStop(const TabStop& stop) {
  // An alignment still open from an earlier tab is closed first, so that two never nest.
  endTabAlignment();
  switch (stop.type) {
    case 1: code(roleCode("decimal-tab")); break;
    case 3:
      beginCode(io, roleCode("centre-start"));
      for (int v : {1, column_, column_}) dec(v);
      endCode(io);
      tabAlignment_ = 1;
      break;
    case 4:
      beginCode(io, roleCode("flush-right-start"));
      for (int v : {46, static_cast<int>(stop.position), static_cast<int>(stop.position)}) dec(v);
      endCode(io);
      tabAlignment_ = 2;
      break;
    default: code(roleCode("tab")); break;
  }
}

// Indents to the first stop right of the present indent. Stops are counted from the left margin:
// with left 10, no indent and stops 5 and 10, the first call writes 10 to 15 and the second 15 to
// 20. Without such a stop nothing is written.
void Reader::indentTab() {
  FormatRecord& r = *currentRecord_;
  const int from = std::max(r.left, r.indent);
  for (size_t i = 0; i < r.stopCount; ++i) {
    const int to = r.stops[i].position + r.left;
    if (to <= from) continue;
    // The pairs are kept for back tabs; past the limit the indent is still written but cannot be
    // taken back by backspaces.
    if (indentPairs_.size() < MAX_INDENT_PAIRS) indentPairs_.emplace_back(from, to);
    beginCode(io, roleCode("left-indent"));
    dec(from);
    dec(to);
    endCode(io);
    column_ = r.indent = to;
    return;
  }
}

// The word since the last blank or code end goes under an underline.
void Reader::wordUnderscore() {
  // The bytes come back last first, so each goes in front and the word reads forward again.
  std::string word;
  while (word.size() < UNDERSCORE_REACH) {
    const int b = io.unputByte();
    if (b < 0) break;
    // The separator is not part of the word. It goes back at once, since a code that lost its
    // closing byte would run into the text.
    if (b == ' ' || b == IDF_RS) {
      io.putByte(static_cast<uint8_t>(b));
      break;
    }
    word.insert(word.begin(), static_cast<char>(b));
  }
  code(roleCode("underline-start"));
  for (char c : word) io.putByte(static_cast<uint8_t>(c));
  code(roleCode("underline-end"));
}

// Blanks and parameterless tab codes just written go; the centred text
// starts where they started.
void Reader::centreFromHere() {
  doswp::takeBackUntil(
      io,
      [](const doswp::OutputUnit& u) {
        // True marks the unit to stop at, so the test is the negation of what may be removed:
        // blanks, tabs and decimal tabs.
        return !(u.isCode ? u.is(roleCode("tab")) || u.is(roleCode("decimal-tab")) : u.byte == ' ');
      },
      UINT32_MAX);
  beginCode(io, roleCode("centre-start"));
  for (int v : {0, column_, column_}) dec(v);
  endCode(io);
  // Leaves the centre code open for endLine to close.
  centreLine_ = true;
}

// Byte 4 chooses centred (1) or flush right (2); another value writes nothing. The centre point is
// midway between the margins, 42 for margins 10 and 75. The result can exceed the control's
// length, because the blanks after it are used up here as well.
int Reader::alignLine(Bytes at, const Control& c) {
  const int how = c.whole.byteOr(4, 0);
  if (how != 1 && how != 2) return static_cast<int>(c.length);
  const FormatRecord& r = *currentRecord_;
  beginCode(io, how == 1 ? roleCode("centre-start") : roleCode("flush-right-start"));
  dec(how == 1 ? 0 : 10);
  dec(how == 1 ? (r.left + r.right) / 2 : r.right);
  size_t used = c.length;
  // The blanks, 40h in EBCDIC, move the column instead of being written. They are counted before
  // the last value of the code, which therefore holds the column where the text begins.
  while (at.at(used) == 0x40 && column_ <= ALIGN_SPACE_COLUMNS) {
    ++column_;
    ++used;
  }
  dec(column_);
  endCode(io);
  (how == 1 ? centreLine_ : flushRight_) = true;
  return static_cast<int>(used);
}

// Runs a control that control() has already found in MULTIS and returns the bytes used, which is
// the control's length except where alignLine takes more.
int Reader::twoByte(const Control& c, Bytes at) {
  const Bytes w = c.whole;
  FormatRecord& r = *currentRecord_;
  switch (findMulti(c.kind, c.function)->handler) {
    // Every later character is mapped through this table. A control too short to hold the word
    // reads 0 here.
    case M::CHARACTER_SET: table_ = w.wordOr(6, 0) == SYMBOLS_CODE_PAGE ? &TABLE_B : &TABLE_A; break;
    case M::COLOUR: {
      const Colour colour = colourOfIndex(w.byteOr(7, 0));
      beginCode(io, roleCode("colour"));
      hex(colour.number);
      for (int v : {colour.red, colour.green, colour.blue}) dec(v);
      endCode(io);
      break;
    }
    case M::BOLD_ON: setAttribute(BOLD, true); break;
    case M::BOLD_OFF: setAttribute(BOLD, false); break;
    case M::UNDERLINE_ON: setAttribute(UNDERLINE, true); break;
    case M::UNDERLINE_OFF: setAttribute(UNDERLINE, false); break;
    case M::STRIKE_ON: setAttribute(STRIKE, true); break;
    case M::STRIKE_OFF: setAttribute(STRIKE, false); break;
    case M::TABS: {
      if (c.count <= 2) {
        r.stopCount = 0;
        break;
      }
      r.tabTwips = w.byteOr(4, 0);
      // Each stop takes three bytes, a type and a word, from byte 5 on: a count of 9 gives (9 - 3)
      // / 3 = 2 stops, with types at 5 and 8 and words at 6 and 9.
      r.stopCount = std::min<size_t>((c.count - 3u) / 3, MAX_STOPS);
      for (size_t i = 0; i < r.stopCount; ++i) {
        const int position = w.wordOr(5 + 3 * i + 1, 0);
        r.stops[i] = {w.byteOr(5 + 3 * i, 0),
                      static_cast<uint16_t>(r.tabTwips != 0 ? position / 144 : std::max(position - 1, 0))};
      }
      break;
    }
    case M::BEGIN_CHANGE:
      // The changes that follow go into a copy, so the record they started from keeps its values
      // for END_CHANGE to return to.
      inText_ = r;
      currentRecord_ = &inText_;
      break;
    case M::FONT_MARGINS: fontAndMargins(w, 1); break;
    case M::APPLY_CHANGE: emitFormatChanges(); break;
    case M::END_CHANGE:
      // The record must be switched back first, since emitFormatChanges writes the codes that lead
      // to the record in force.
      currentRecord_ = savedRecord_;
      emitFormatChanges();
      break;
    case M::CENTRE_FROM_HERE: centreFromHere(); break;
    case M::ALIGN_LINE: return alignLine(at, c);
    case M::PAGE_NUMBER: code(roleCode("page-number")); break;
    case M::COLUMNS: columns(c); break;
    case M::COLUMN_BREAK: code(roleCode("hard column-break")); break;
    case M::TABLE_ROW: tableRow(c, at); break;
    case M::TABLE_END:
      // Text after the table is text again, not a row of cells.
      tableOpen_ = collecting_ = false;
      break;
    // A KEEP met earlier lets this stretch through; SKIP_END clears both flags, so it holds for
    // one stretch.
    case M::SKIP_BEGIN: skip_ = !keep_; break;
    case M::SKIP_END: skip_ = keep_ = false; break;
    case M::KEEP: keep_ = true; break;
    case M::NOTE_REFERENCE: noteReferences(c); break;
    case M::DATE: dateField(c); break;
    case M::TIME: timeField(c); break;
    case M::PASS: break;
  }
  return static_cast<int>(c.length);
}

void Reader::columns(const Control& c) {
  if (c.count == 2) {
    code(roleCode("columns-end"));
    severalColumns_ = false;
    return;
  }
  int count = 1, gutter = 720, style = 1;
  std::vector<int> widths;
  walkParameters(c.whole.from(4), [&](uint8_t type, Bytes p) {
    if (type == 2) count = p.byteOr(2, 1);
    else if (type == 3) gutter = p.wordOr(2, 720);
    else if (type == 4) style = p.byteOr(2, 1);
    else if (type == 5)
      for (size_t g = 5; g + 6 <= p.size && widths.size() < MAX_COLUMN_WIDTHS; g += 6) widths.push_back(p.wordOr(g + 2, 0));
    return true;
  });
  if (count <= 1) {
    if (severalColumns_) code(roleCode("columns-end"));
    severalColumns_ = false;
    return;
  }
  const FormatRecord& r = *currentRecord_;
  // The width left after the gutters is shared evenly: with margins 1440 and 10800, a gutter of
  // 720 and three columns, (9360 - 1440) / 3 = 2640.
  const int even = (r.rightTwips - r.leftTwips - gutter * (count - 1)) / count;
  std::vector<std::pair<int, int>> spans;
  for (int i = 0, position = r.leftTwips; i < count; ++i) {
    const int n = static_cast<int>(widths.size());
    // The widths are used from the back, so the last one read belongs to the first column. Columns
    // beyond the widths given take the even share.
    const int width = i < n ? widths[n - 1 - i] : even;
    spans.emplace_back(position, position + width);
    position += width + gutter;
  }
  beginCode(io, roleCode("columns"));
  hex(style < 3 ? 0 : 2);
  dec(count);
  for (const auto& [from, to] : spans) {
    // The spans go out twice, here in units of 144 rounded to the nearest and below as they are:
    // 4080 gives 28 and then 4080.
    dec((from + 72) / 144);
    dec((to + 72) / 144);
    dec(0);
  }
  for (const auto& [from, to] : spans) {
    dec(from);
    dec(to);
    dec(0);
  }
  endCode(io);
  code(roleCode("columns-start"));
  // From here on a page end writes a column break.
  severalColumns_ = true;
}

// Starts a table row: drops the cells of the row before, reads the new ones and looks ahead to
// decide between collecting the row and passing it on as plain text.
void Reader::tableRow(const Control& c, Bytes at) {
  const Bytes w = c.whole;
  for (Cell& cell : cells_)
    if (cell.buffer >= 0) eng.buffers.closeVirtualBuffer(cell.buffer);
  cells_.clear();
  tableOpen_ = true;
  collecting_ = false;
  if (w.byteOr(5, 0) == 1) return;
  const size_t count = std::min<size_t>(w.byteOr(4, 0), MAX_CELLS);
  long limit = currentRecord_->left;
  // A cell counts only if its five bytes lie whole within the control: two cells need 18 bytes.
  for (size_t i = 0; i < count && 8 + 5 * i + 5 <= w.size; ++i) {
    const Bytes cell = w.from(8 + 5 * i, 5);
    cells_.push_back({cell.wordOr(1, 0), cell.wordOr(3, 0), -1, 0});
    // The sum is the row's right edge and bounds the look ahead: with left 10, cells of start 0,
    // width 20 and start 2, width 20 give 52.
    limit += cells_.back().start + cells_.back().width;
  }
  if (cells_.empty()) return;
  // Look ahead: the row is collected when its last cell ends with a 15h.
  size_t cell = 0;
  // Counts characters and controls alike, so a long control uses up one place and not its length.
  long seen = 0;
  for (size_t i = c.length; i < at.size && seen <= limit; ++seen) {
    const uint8_t b = at.data[i];
    if (b == 0x0C || b == 0x3A || b == 0x06) break;
    if (b == 0x05) ++cell;
    // With three cells, a 15h counts once two tabs have gone by; an earlier one is passed over.
    if (b == 0x15 && cell + 1 >= cells_.size()) {
      collecting_ = true;
      break;
    }
    i += b == 0x2B ? scanControl(at.from(i)).length : 1;
  }
  currentCell_ = 0;
}

// Needs at least one cell, which tableRow ensures before it sets collecting_. A cell's buffer is
// opened with its first byte, so an empty cell keeps -1.
void Reader::collectTableByte(uint8_t byte) {
  Cell& cell = cells_[currentCell_];
  if (cell.buffer < 0) {
    cell.buffer = eng.buffers.openVirtualBuffer(CELL_BUFFER);
    if (cell.buffer < 0) eng.raiseError(ERR_NO_MEMORY);
  }
  // A tab is stored as 15h, so that within its own column the cell's text ends in a line end and
  // not in a tab.
  eng.buffers.putBufferByte(byte == 0x05 ? 0x15 : byte, cell.buffer);
  ++cell.length;
  // A tab goes on to the next cell, and after the last to the first; a line end returns to the
  // first, so the next line adds to the same cells.
  if (byte == 0x05) currentCell_ = (currentCell_ + 1) % cells_.size();
  else if (byte == 0x15 || byte == 0x06) currentCell_ = 0;
}

// The collected row as a table of columns, a cell a column.
void Reader::flushTableRow() {
  uint32_t longest = 0;
  for (const Cell& cell : cells_) longest = std::max(longest, cell.length);
  // One block serves the cells in turn, so it has the size of the longest; at least 1 keeps a row
  // of empty cells from asking for nothing.
  void* room = eng.memory.allocMemory(std::max<uint32_t>(longest, 1));
  if (room == nullptr) {
    // Without memory the row's text is dropped and collecting ends, so that what follows is read
    // as plain text.
    for (Cell& cell : cells_) {
      if (cell.buffer >= 0) eng.buffers.closeVirtualBuffer(cell.buffer);
      cell = {cell.start, cell.width, -1, 0};
    }
    collecting_ = false;
    return;
  }
  auto* bytes = static_cast<uint8_t*>(room);
  const FormatRecord& r = *currentRecord_;
  beginCode(io, roleCode("columns"));
  hex(2);
  dec(static_cast<int>(cells_.size()));
  // A cell's start is the gap after the cell before: left 10 with cells 0, 20 and 2, 20 gives 10
  // to 30 and 32 to 52.
  for (int i = 0, position = r.left; i < static_cast<int>(cells_.size()); ++i) {
    position += cells_[i].start;
    dec(position);
    position += cells_[i].width;
    dec(position);
    dec(0);
  }
  endCode(io);
  code(roleCode("columns-start"));
  writingRow_ = true;
  for (Cell& cell : cells_) {
    const uint32_t n = cell.buffer >= 0 ? eng.buffers.getBufferBytes(cell.buffer, bytes, cell.length) : 0;
    dispatchTextBytes({bytes, n});
    // An empty cell writes its break too, so the cells after it stay in their own columns.
    code(roleCode("hard column-break"));
    if (cell.buffer >= 0) eng.buffers.closeVirtualBuffer(cell.buffer);
    cell = {cell.start, cell.width, -1, 0};
  }
  writingRow_ = false;
  code(roleCode("columns-end"));
  eng.memory.freeMemory(room);
  currentCell_ = 0;
}

void Reader::noteReferences(const Control& c) {
  // A reference met while a note is written would write it inside itself.
  if (insideNote_) return;
  walkParameters(c.whole.from(4), [&](uint8_t type, Bytes p) {
    if (type != 8) return true;
    walkParameters(p.from(6), [&](uint8_t subType, Bytes s) {
      if (subType != 4) return true;
      UnitId id;
      // The digits fill the id from the left and the rest stays EBCDIC zero: F1h F2h gives F1h F2h
      // F0h and so on. Other bytes are passed over.
      id.fill(0xF0);
      size_t n = 0;
      for (size_t i = 2; i < s.size && n < UNIT_ID_SIZE; ++i)
        if (s.data[i] >= 0xF0 && s.data[i] <= 0xF9) id[n++] = s.data[i];
      noteReferences_.push_back(id);
      return true;
    });
    return true;
  });
  writePendingNotes();
}

void Reader::dateField(const Control& c) {
  int order = 2;
  std::string separators[2];
  walkParameters(c.whole.from(4), [&](uint8_t type, Bytes p) {
    if (type == 3) order = p.byteOr(2, 0);
    if (type == 5 || type == 6)
      for (size_t i = 2; i < p.size && i - 2 < SEPARATOR_MAX; ++i) separators[type - 5] += static_cast<char>(p.data[i]);
    return true;
  });
  // An order outside 1 to 7 leaves the elements of the date before in force.
  if (order >= 1 && order <= 7)
    std::copy(std::begin(DATE_ORDERS[order - 1]), std::end(DATE_ORDERS[order - 1]), dateElements_.begin());
  std::string picture;
  for (int i = 0; i < 3; ++i) {
    picture += static_cast<char>(dateElements_[i]);
    if (i == 2) break;
    std::string mapped;
    // A separator ends at its first zero byte and passes through the table in force; an empty one
    // becomes "/". Order 2 without separators gives "2/1/5".
    for (char e : separators[i]) {
      if (e == 0) break;
      mapped += static_cast<char>((*table_)[static_cast<uint8_t>(e)]);
    }
    picture += mapped.empty() ? "/" : mapped;
  }
  doswp::writeDateTimeCode(io, picture);
}

void Reader::timeField(const Control& c) {
  int hourKind = 0;
  char separator = 0x3A;
  bool amPm = false;
  walkParameters(c.whole.from(4), [&](uint8_t type, Bytes p) {
    if (type == 2) hourKind = p.byteOr(2, 0);
    else if (type == 6) separator = static_cast<char>(p.byteOr(2, 0x3A));
    else if (type == 3 || p.size == 3) amPm = true;
    return true;
  });
  // Hour kind 0 with the default separator gives "8:9", and "8:9 0" with the half-day mark;
  // another kind starts with 7.
  std::string picture = {hourKind == 0 ? '8' : '7', separator, '9'};
  if (amPm) picture += " 0";
  doswp::writeDateTimeCode(io, picture);
}

}  // namespace vxr::conv::other::dca
