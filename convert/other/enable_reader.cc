/*
 * Converts an ENABLE document into codes and text on the output stream. Header, set-up and items
 * come from one input in turn, so readHeader, writeSetUp and run must be called in that order.
 * run() splits the rest into bare lines and records; structured records hold rulers, running heads
 * and footnotes, and the lines inside these pass through the same line() as the body. line() reads
 * through get() and unget(), which keep it within the line's length. Print modes and attributes
 * are held as a present and a written state, and the difference goes out just before text.
 */
#include "convert/other/enable_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/doswp/date_time.h"
#include "convert/doswp/tab_bitmap.h"
#include "convert/engine/characters.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/read_ahead.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::other {

namespace {

constexpr uint32_t BUFFER_SIZE = 8192;
constexpr size_t HEADER = 56;
constexpr int COMMAND_LOOK = 120;        // bytes after '%' looked at
constexpr uint32_t NOTE_LOOK = 4132;     // a footnote's lines read ahead for their count
// The ruler packs two stop kinds to a byte into 20 bytes, so this limit cannot grow without that
// array.
constexpr size_t MAX_STOPS = 40;
constexpr int LEFT = 1, RIGHT = 78;      // the margins before any ruler

constexpr uint8_t RECORD = 0xFF;
constexpr uint8_t STRUCTURED = 0x80 | 0x08 | 0x01;  // type bits of records with a kind
constexpr uint8_t PARAGRAPH_END = 0x04;             // line-type bit
constexpr uint8_t TEXT_END_LENGTH = 0xC0;           // C0h FFh ends a record's lines

// Print mode bits.
constexpr uint8_t MODE_OVERSTRIKE = 0x40, MODE_DOUBLE = 0x20, MODE_04 = 0x04, MODE_10 = 0x10;

// The attribute word's bits in the order their codes go out.
struct AttributeRow {
  uint16_t bit;
  Code start, end;
};
constexpr AttributeRow ATTRIBUTES[] = {
    {0x04, roleCode("bold-start"), roleCode("bold-end")},
    {0x80, roleCode("superscript-start"), roleCode("superscript-end")},
    {0x02, roleCode("bit-7-attribute-start"), roleCode("bit-7-attribute-end")},
    {0x40, roleCode("underline-start"), roleCode("underline-end")},
    {0x08, roleCode("italic-start"), roleCode("italic-end")},
    {0x100, roleCode("subscript-start"), roleCode("subscript-end")},
};

// F8h x with x one of these toggles a print mode bit; two bytes follow.
struct ModeRow {
  uint8_t escape, bit;
};
constexpr ModeRow MODES[] = {{0xF1, 0x01}, {0xF4, 0x02}, {0xF5, 0x04}, {0xF8, 0x08}, {0xF9, 0x10}, {0xFC, 0x20}};
constexpr uint8_t OVERSTRIKE_ESCAPE = 0xFD;

// The order of the tests decides when several bits are set: 02h with 01h gives 17. With none of
// the three the pitch is 10.
int pitchOf(uint8_t mode) {
  if (mode & 0x02) return 17;
  if (mode & 0x01) return 12;
  if (mode & 0x08) return 5;
  return 10;
}

// Bytes of an escape's arguments after F8h x.
int escapeArguments(uint8_t x) {
  if (x == OVERSTRIKE_ESCAPE) return 3;
  for (const ModeRow& m : MODES)
    if (m.escape == x) return 2;
  return 0;
}

// The date picture that header byte 45 chooses.
std::string datePicture(uint8_t style) {
  if (style & 0x80) return "1 3 4";
  if (style & 0x40) {
    const char separator = (style & 0x10) ? '/' : (style & 0x08) ? '-' : (style & 0x04) ? '.' : '/';
    return std::string("2") + separator + "1" + separator + "5";
  }
  if (style & 0x20) return "1.2/5";
  return "3 1, 4";
}

// C4h is left out because line() writes it as a hyphen of its own, so it must also end a run of
// extended characters.
bool isExtended(int b) { return b >= 0x7F && b <= 0xEF && b != 0xC4; }

// Embedded commands at the start of a line.
enum class Command { ALT, LINES_PER_INCH, PAGE_START, PAGE_END, PAUSE, CONTROL, INCLUDE };
struct CommandRow {
  std::string_view name;  // after '%'
  Command command;
};
// A name matches as a prefix, so these can be shortened forms; PAGES and PAGEE need their fifth
// letter to differ.
constexpr CommandRow COMMANDS[] = {
    {"ALT", Command::ALT},          {"LIN", Command::LINES_PER_INCH}, {"PAGES", Command::PAGE_START},
    {"PAGEE", Command::PAGE_END},   {"PAUSE", Command::PAUSE},        {"CONTROL", Command::CONTROL},
    {"INCLUDE", Command::INCLUDE},
};

enum class Region { BODY, HEAD, NOTE };
enum class Align { NONE, CENTRE, RIGHT };
// Set when a hyphen is the last byte of a line whose paragraph goes on; endLine() then writes the
// hyphen and the line end as one code.
enum class LineEnd { NORMAL, HYPHEN, HARD_HYPHEN };
// The numbers go into the ruler's tab code as half bytes, so they must stay as they are.
enum class StopKind : uint8_t { NORMAL = 0, RIGHT = 2, DECIMAL = 3 };

struct Stop {
  int column;  // from the left margin
  StopKind kind;
};

// What a line holds once it is read: text, a command that took the whole
// line, or "%ALT" in a running head.
enum class LineResult { TEXT, COMMAND, ALT };

class EnableReader : private CodeWriter<Streams> {
 public:
  explicit EnableReader(Engine& eng) : CodeWriter(eng.io), eng_(eng), io_(eng.io) {}

  int readHeader();  // 0, 2 or 9
  void writeSetUp();
  void run();

 private:
  // ---- codes
  void margins(int newLeft, int newRight);
  // The product of the two header bytes over 10: 110 and 6 give 66 lines.
  int pageLength() const { return header_[30] * header_[31] / 10; }

  // ---- items
  void record(int type);
  void setWideMargins(bool on);
  void structured(int type, const std::vector<uint8_t>& body);
  void ruler(int type, const std::vector<uint8_t>& body, size_t data, size_t dataLength, size_t rest);
  void runningText(int kind);
  void footnote(const std::vector<uint8_t>& body, size_t data, size_t dataLength);
  int countNoteLines();
  // A record's lines up to C0h FFh; returns the lines converted.
  int recordLines(bool stopAtAlt, bool* alt);
  void skip(int count);

  // ---- lines
  LineResult line(int length);
  // Reads one byte of the present line and gives -1 at its end. If the input ends first,
  // remaining_ drops to 0, so later calls give -1 as well.
  int get() {
    if (remaining_ <= 0) return -1;
    const int b = io_.getByte();
    if (b < 0) remaining_ = 0;
    else --remaining_;
    return b;
  }
  // Ignores -1, so callers may hand back whatever get() gave. Several bytes must go back in
  // reverse order.
  void unget(int b) {
    if (b < 0) return;
    io_.ungetByte(b);
    ++remaining_;
  }
  bool command(LineResult& result);
  bool headField(int b);
  void text(int b);
  void extendedRun(int first);
  void repeat();
  void escape();
  void blankRun(int n, bool first);
  void blanks(int n);
  void beforeText();
  void attributeCodes();
  void printModeCodes();
  void closeAlignment();
  void endLine(LineEnd special);
  bool paragraphEnds() const { return (lineType_ & PARAGRAPH_END) != 0; }
  // What reading ahead tells of a blank run at a line's start.
  struct Ahead {
    int width = 0;     // printable columns of the rest of the line
    int nextRun = -1;  // the blank run the next line starts with, -1 none
  };
  Ahead lookAhead();
  void startBlock(int n);
  void endBlock();

  Engine& eng_;
  Streams& io_;
  std::array<uint8_t, HEADER> header_{};

  int left_ = LEFT, right_ = RIGHT;
  uint8_t lineType_ = 0;
  bool wideMargins_ = false;  // lines of type 20h or 24h have the margins 1-80
  // The margins to return to when wide margins end.
  std::array<int, 2> wideSaved_{LEFT, RIGHT};
  // Escapes change the first value only; the second follows when the codes are written.
  uint8_t mode_ = 0, writtenMode_ = 0;
  uint16_t attributes_ = 0, writtenAttributes_ = 0;
  uint8_t overstrike_ = ' ';
  // Empty lines are only counted here and are written as new lines before the next line that has
  // bytes.
  uint32_t pendingBlankLines_ = 0;
  std::vector<Stop> stops_;
  // The spacing last written; the next line-spacing code needs it as its old value.
  int spacing_ = 1;
  Region region_ = Region::BODY;
  bool inRecordLines_ = false;  // lines of a record: length, type, bytes
  int firstOdd_ = 0, firstEven_ = 0;  // "#=" page numbers

  // The line being read.
  int remaining_ = 0;
  int column_ = 0;
  bool lineText_ = false;   // text written on this line
  bool atStart_ = true;     // nothing but escapes read yet
  Align align_ = Align::NONE;

  // An indented block: lines that start with the same blank run.
  bool inBlock_ = false;
  // The length of the blank run that the block's lines share, and the left margin to restore after
  // it.
  int blockRun_ = 0, savedLeft_ = LEFT;
};

// ---------------------------------------------------------------- header

int EnableReader::readHeader() {
  size_t got = 0;
  for (int b; got < HEADER && (b = io_.getByte()) >= 0;) header_[got++] = static_cast<uint8_t>(b);
  // Fewer than three bytes or a wrong mark is an invalid document; a file with the right mark that
  // ends within the 56 bytes is a read error.
  if (got < 3 || header_[1] != 0xCD || header_[2] != 0xAB) return ERR_INVALID_DOCUMENT;
  return got < HEADER ? ERR_READ : CONVERSION_OK;
}

// The code holds the old margins before the new ones, so it must be written before the members
// change.
void EnableReader::margins(int newLeft, int newRight) {
  decimals(roleCode("margins"), {left_, right_, newLeft, newRight});
  left_ = newLeft, right_ = newRight;
}

void EnableReader::writeSetUp() {
  // The header's values in its own order: bytes and little-endian words.
  beginCode(io_, roleCode("source settings"));
  dec(0);
  dec(header_[0]), dec(wordAt(header_, 1)), dec(wordAt(header_, 3)), dec(header_[5]);
  for (size_t i = 6; i <= 12; ++i) dec(header_[i]);
  for (size_t i = 13; i <= 25; i += 2) dec(wordAt(header_, i));
  dec(header_[27]), dec(wordAt(header_, 28));
  for (size_t i = 30; i <= 45; ++i) dec(header_[i]);
  dec(wordAt(header_, 46)), dec(wordAt(header_, 48)), dec(wordAt(header_, 50));
  for (size_t i = 52; i < HEADER; ++i) dec(header_[i]);
  endCode(io_);
  // The word at 3 is the header's full length. Bytes beyond 56 must be read here, or run() would
  // take them for lines and records.
  if (const int length = wordAt(header_, 3); length > static_cast<int>(HEADER)) {
    const int extension = length - static_cast<int>(HEADER);
    beginCode(io_, roleCode("source settings"));
    dec(1), dec(extension);
    for (int i = 0; i < extension; ++i) {
      const int b = io_.getByte();
      if (b < 0) eng_.raiseError(ERR_READ);
      dec(b);
    }
    endCode(io_);
  }

  // These are the old values that the first margins code states; the call below replaces them at
  // once.
  left_ = 1, right_ = 65;
  margins(LEFT, RIGHT);
  decimals(roleCode("page-width"), {header_[32]});
  decimals(roleCode("page-length"),
           {66, 55, pageLength(), std::max(3, header_[33] - header_[34] - header_[35])});
  decimals(roleCode("top-margin"), {6, header_[34]});
  if (header_[35] != 0) decimals(roleCode("bottom-margin"), {header_[35] + 2});
  if (header_[41] > 1) decimals(roleCode("binding-gutter"), {header_[41]});
  if (header_[42] > 1) {
    // The code takes the old and the new spacing doubled: a header byte of 2 gives 2 and 4.
    decimals(roleCode("line-spacing"), {2, header_[42] * 2});
    spacing_ = header_[42];
  }
  // Nothing is written yet; the first text of the document finds the difference from writtenMode_
  // and writes the codes.
  if (header_[44] & 0x08) mode_ |= MODE_04;
  if (header_[44] & 0x02) mode_ |= MODE_10;
}

// ---------------------------------------------------------------- items

void EnableReader::run() {
  for (;;) {
    const int first = io_.getByte();
    if (first < 0) return;
    const int second = io_.getByte();
    // FFh in second place marks a record with its type in front, and FFh twice ends the document.
    // Otherwise the first byte is a line's length and the second already belongs to that line, so
    // it goes back.
    if (second == RECORD) {
      if (first == RECORD) return;
      record(first);
      continue;
    }
    io_.ungetByte(second);
    line(first);
  }
}

void EnableReader::skip(int count) {
  for (int i = 0; i < count && io_.getByte() >= 0; ++i) {
  }
}

// Turning it on saves the margins and turning it off restores them, so it must not be turned on
// twice in a row; record() tests wideMargins_ first.
void EnableReader::setWideMargins(bool on) {
  if (on) {
    wideSaved_ = {left_, right_};
    margins(1, 80);
  } else {
    margins(wideSaved_[0], wideSaved_[1]);
  }
  wideMargins_ = on;
}

void EnableReader::record(int type) {
  const int count = io_.getByte();
  if (count < 0) return;
  // Wide margins last while records of type 20h follow one another; another type restores the
  // saved ones before anything else is done.
  if (wideMargins_ && type != 0x20) setWideMargins(false);
  if ((type & STRUCTURED) == 0) {
    lineType_ = static_cast<uint8_t>(type);
    if ((type == 0x20 || type == 0x24) && !wideMargins_) setWideMargins(true);
    // Only types 0 and 4 hold a line to convert. For the others the counted bytes are passed over,
    // which leaves the input at the next item.
    if (type == 0 || type == 4) line(count);
    else skip(count);
    return;
  }
  std::vector<uint8_t> body;
  body.reserve(static_cast<size_t>(count));
  // If the input ends early the body is shorter than its count, so its readers test its real size.
  for (int i = 0, b; i < count && (b = io_.getByte()) >= 0; ++i) body.push_back(static_cast<uint8_t>(b));
  structured(type, body);
}

void EnableReader::structured(int type, const std::vector<uint8_t>& body) {
  auto at = [&](size_t i) -> int { return i < body.size() ? body[i] : 0; };
  // Byte 0 plus 10 is the length of the data that starts at byte 1, and the kind follows it: a
  // byte 0 of 5 puts the data at 1 to 15, the kind at 16 and the rest at 17.
  const size_t data = 1, dataLength = static_cast<size_t>(at(0)) + 10;
  const size_t kindAt = data + dataLength;
  if (kindAt >= body.size()) return;  // cut short: nothing of it is used
  const size_t rest = kindAt + 1;
  switch (body[kindAt]) {
    case 0:
      ruler(type, body, data, dataLength, rest);
      break;
    case 1:
    case 2:
      runningText(body[kindAt]);
      break;
    case 3:
      footnote(body, data, dataLength);
      break;
    case 4:
      for (size_t i = rest; i < body.size(); ++i) {
        beginCode(io_, roleCode("hidden-text"));
        writeTextParam(io_, std::string_view(reinterpret_cast<const char*>(&body[i]), 1));
        endCode(io_);
      }
      break;
    case 7: {
      // A title page: its text half-way down, then a new page.
      for (int i = pageLength() / 2 - 6; i > 0; --i) writeCode(io_, roleCode("hard new-line"));
      recordLines(false, nullptr);
      writeCode(io_, roleCode("hard page-break"));
      break;
    }
    case 10:
      writeCode(io_, roleCode("hard page-break"));
      break;
    case 11:
      beginCode(io_, roleCode("source settings"));
      dec(5), dec(type), dec(255), dec(static_cast<int>(body.size())), dec(static_cast<int>(dataLength));
      for (size_t i = 0; i < dataLength; ++i) dec(at(data + i));
      for (size_t i = 0; i < 6; ++i) dec(at(rest + i));
      endCode(io_);
      break;
    case 13:
      // The record holds the spacing less one: a 1 after single spacing writes 2 and 4 and makes
      // spacing_ 2.
      decimals(roleCode("line-spacing"), {2 * spacing_, 2 * (at(rest) + 1)});
      spacing_ = at(rest) + 1;
      break;
    default:
      break;  // 6, 8, 9, 12 and others carry nothing shown
  }
}

// Sets the margins, then reads the ruler letters for stops and justification and writes the stops
// as tab codes. The margins must come first, because the stops are placed from left_ below.
void EnableReader::ruler(int type, const std::vector<uint8_t>& body, size_t data, size_t dataLength, size_t rest) {
  auto at = [&](size_t i) -> int { return i < body.size() ? body[i] : 0; };
  const int g = at(rest), h = at(rest + 1), l = at(rest + 2);
  beginCode(io_, roleCode("source settings"));
  dec(2), dec(type), dec(255), dec(static_cast<int>(body.size())), dec(static_cast<int>(dataLength));
  for (size_t i = 0; i < dataLength; ++i) dec(at(data + i));
  dec(0), dec(g), dec(h), dec(l);
  endCode(io_);
  // Two bytes give the margins, the second counted back from 160: 9 and 85 give 10 and 75.
  margins(g + 1, 160 - h);

  // The letters after the first "L" are columns from the left margin.
  stops_.clear();
  auto addStop = [&](int column, StopKind kind) {
    // Stops past the limit are dropped, which keeps the index into the kinds within its 20 bytes.
    if (stops_.size() < MAX_STOPS) stops_.push_back({column, kind});
  };
  size_t i = 0;
  while (i < dataLength && at(data + i) != 'L') ++i;
  int column = 0;
  // The first step passes the "L" itself, so the letter after it is column 1.
  for (++i; i < dataLength; ++i) {
    ++column;
    const int letter = at(data + i);
    // F4h, a count and a letter stand for that many columns. At column 3 a run of five "T" sets
    // stops 3 to 7, while a run of "N" or "X" sets one stop at 7, decimal or right; both leave
    // column at 7.
    if (letter == 0xF4 && i + 2 < dataLength) {
      const int count = at(data + i + 1), repeated = at(data + i + 2);
      i += 2;
      if (count == 0) {
        // An empty run takes up no column, so the step made above is undone.
        --column;
        continue;
      }
      const int last = column + count - 1;
      if (repeated == 'T')
        for (int c = column; c <= last; ++c) addStop(c, StopKind::NORMAL);
      else if (repeated == 'N') addStop(last, StopKind::DECIMAL);
      else if (repeated == 'X') addStop(last, StopKind::RIGHT);
      column = last;
      continue;
    }
    switch (letter) {
      case 'T':
      case 'X':
      case 'N':
        addStop(column, StopKind::NORMAL);
        break;
      case 'R':
        writeCode(io_, roleCode("justify-end"));
        break;
      case 'J':
        writeCode(io_, roleCode("justify-start"));
        break;
      default:
        break;  // 'C' marks a centring column, which nothing uses
    }
  }
  std::sort(stops_.begin(), stops_.end(), [](const Stop& a, const Stop& b) { return a.column < b.column; });

  std::vector<int> columns;
  std::array<uint8_t, 20> kinds{};
  for (size_t s = 0; s < stops_.size(); ++s) {
    columns.push_back(left_ + stops_[s].column);
    // The first stop of each pair has the high half byte: a right stop followed by a decimal one
    // gives 23h.
    kinds[s / 2] |= static_cast<uint8_t>(static_cast<uint8_t>(stops_[s].kind) << (s % 2 == 0 ? 4 : 0));
  }
  const doswp::TabBitmap map = doswp::buildTabBitmap(columns, 0, doswp::TAB_BITMAP_MAX);
  doswp::writeTabLeaderCode(io_, std::span(map.bytes).first(20), 20);
  constexpr doswp::TabLayout ENABLE_TABS{32, 0, {{{doswp::TabField::KINDS, 20}, {doswp::TabField::ZEROS, 0}}}};
  doswp::writeTabBitmapCode(io_, ENABLE_TABS, columns, kinds);
}

// Reads lines as length, type and bytes, and returns how many were text, blank ones included. With
// stopAtAlt, alt must point to a flag; it is set when "%ALT" ends the reading. The caller's line
// type and blank lines are put aside and restored, so a head or note does not disturb the body
// around it.
int EnableReader::recordLines(bool stopAtAlt, bool* alt) {
  // The record's lines have their own types, blank lines and no blocks.
  const uint8_t bodyType = lineType_;
  const uint32_t bodyBlank = pendingBlankLines_;
  // Blank lines waiting in the body must not come out inside the record's text.
  pendingBlankLines_ = 0;
  const bool wasInRecord = inRecordLines_;
  inRecordLines_ = true;
  int lines = 0;
  for (;;) {
    const int length = io_.getByte();
    if (length < 0) break;
    const int type = io_.getByte();
    if (type < 0) break;
    if (type == RECORD) {
      // C0h FFh ends the lines; another record ends them too and is read next.
      if (length != TEXT_END_LENGTH) {
        // The two bytes were the start of the next record. They go back last one first, so that
        // run() reads its type and then FFh.
        io_.ungetByte(type);
        io_.ungetByte(length);
      }
      break;
    }
    lineType_ = static_cast<uint8_t>(type);
    const LineResult r = line(length);
    if (r == LineResult::ALT && stopAtAlt) {
      *alt = true;
      break;
    }
    if (r == LineResult::TEXT) ++lines;
  }
  lineType_ = bodyType;
  pendingBlankLines_ = bodyBlank;
  inRecordLines_ = wasInRecord;
  return lines;
}

void EnableReader::runningText(int kind) {
  const bool head = kind == 1;
  decimals(head ? roleCode("header-margin") : roleCode("footer-margin"), {header_[head ? 36 : 37]});
  auto open = [&](int form) {
    beginCode(io_, head ? roleCode("header-start") : roleCode("footer-start"));
    hex(form);
    dec(2), dec(left_), dec(right_), dec(1);
    dec(head ? header_[34] : header_[33] - header_[35] - 2);
    endCode(io_);
  };
  auto close = [&](int lines) {
    beginCode(io_, roleCode("running-head-end"));
    dec(2 * lines);
    hex(head ? 4 : 6);
    endCode(io_);
  };
  const Region outer = region_;
  region_ = Region::HEAD;
  open(head ? 4 : 7);
  bool alt = false;
  // The lines are converted while the argument is worked out, so their text goes out before the
  // closing code that needs their count.
  close(recordLines(true, &alt));
  // After "%ALT" the rest of the lines forms a second text of its own, with form 5 instead of 4
  // for a head and 8 instead of 7 for a foot.
  if (alt) {
    open(head ? 5 : 8);
    close(recordLines(false, nullptr));
  }
  region_ = outer;
  if (!head) {
    // Zero means not given, so each number stands in for the other when that is missing: 3 and
    // none give 3, 5 and 4 give 4. A result of 0 or 1 writes nothing.
    int first = std::min(firstOdd_ ? firstOdd_ : firstEven_, firstEven_ ? firstEven_ : firstOdd_);
    if (first > 1) {
      hexes(roleCode("page-number-value"), {1, 0, first & 0xFF, first >> 8});
    }
  }
}

// The number of lines the footnote's text holds, read ahead: length, type,
// bytes, up to C0h FFh.
int EnableReader::countNoteLines() {
  int lines = 0, length = -1, left = 0;
  const int got = readAhead(eng_, NOTE_LOOK, [&](uint8_t b) {
    // left counts the bytes still to pass in a line, and length is -1 while a length byte is
    // awaited. For 2, a type, two bytes, 0, a type, C0h, FFh the count is 2. Lines that begin
    // beyond NOTE_LOOK are not counted.
    if (left > 0) {
      --left;
    } else if (length < 0) {
      length = b;
    } else {
      if (b == RECORD) return conv::Ahead::LAST;
      ++lines;
      left = length;
      length = -1;
    }
    return conv::Ahead::TAKE;
  });
  if (got < 0) eng_.raiseError(ERR_NO_MEMORY);
  return lines;
}

void EnableReader::footnote(const std::vector<uint8_t>& body, size_t data, size_t dataLength) {
  int number = 0;
  for (size_t i = 0; i < 3 && i < dataLength; ++i) {
    const int c = data + i < body.size() ? body[data + i] : 0;
    // The first three data bytes are digits, and another byte counts as 0: "012" gives 12, written
    // as high byte 0 and low byte 0Ch.
    number = number * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  // The opening code holds the line count, so the lines must be counted before it is written and
  // before recordLines() uses them up.
  const int lines = countNoteLines();
  beginCode(io_, roleCode("footnote"));
  hex(0), hex(number >> 8), hex(number & 0xFF);
  dec(0), dec(2), dec(0), dec(lines);
  hex(1), hex(0xFF);
  dec(left_), dec(right_);
  hex(0x8D);
  endCode(io_);
  const Region outer = region_;
  region_ = Region::NOTE;
  recordLines(false, nullptr);
  region_ = outer;
  writeCode(io_, roleCode("footnote-end"));
}

// ---------------------------------------------------------------- lines

LineResult EnableReader::line(int length) {
  if (length == 0) {
    ++pendingBlankLines_;
    return LineResult::TEXT;
  }
  remaining_ = length;
  for (; pendingBlankLines_ > 0; --pendingBlankLines_) writeCode(io_, roleCode("hard new-line"));
  column_ = 0;
  lineText_ = false;
  atStart_ = true;
  align_ = Align::NONE;
  LineResult result = LineResult::TEXT;
  const int first = get();
  if (first == '%' && command(result)) {
    while (get() >= 0) {
    }
    return result;
  }
  unget(first);

  LineEnd special = LineEnd::NORMAL;
  for (int b; (b = get()) >= 0;) {
    if (b == 0xF8) {
      escape();
      continue;
    }
    // These bytes write nothing and leave atStart_ set, so a blank run after them still counts as
    // the line's start.
    if (b == 0x04 || (b >= 0xF0 && b != 0xF4 && b != 0xF5)) continue;
    const bool first = atStart_;
    atStart_ = false;
    if (b == 0xF5) {
      const int n = get();
      if (n < 0) break;
      blankRun(n, first);
      continue;
    }
    // A line that starts with something other than a blank run does not share the block's indent.
    if (first && inBlock_) endBlock();
    if (region_ != Region::BODY && headField(b)) continue;
    // A hyphen joins with the line end only if the paragraph goes on; at a paragraph's end it is
    // written as text.
    const bool last = remaining_ == 0 && !paragraphEnds();
    if (b == '-' && last) {
      special = LineEnd::HYPHEN;
    } else if (b == 0xC4) {
      if (last) {
        special = LineEnd::HARD_HYPHEN;
      } else {
        beforeText();
        writeCode(io_, roleCode("non-breaking-hyphen"));
        ++column_;
      }
    } else if (b >= 0x20 && b <= 0x7E) {
      text(b);
    } else if (isExtended(b)) {
      extendedRun(b);
    } else if (b == 0xF4) {
      repeat();
    } else if (b == 0x07) {
      beforeText();
      writeCode(io_, roleCode("hard-space"));
      ++column_;
    } else {
      hexes(roleCode("control-character"), {b});
    }
  }
  endLine(special);
  return result;
}

// Looks at the bytes after "%" without using them. False leaves the line to be read as text, its
// "%" included; true means that result is set and the rest of the line is to be dropped.
bool EnableReader::command(LineResult& result) {
  std::array<uint8_t, COMMAND_LOOK> f{};
  int n = 0;
  const int got = readAhead(
      eng_, [&] { return get(); }, [&](int b) { unget(b); }, static_cast<uint32_t>(std::min(COMMAND_LOOK, remaining_)),
      [&](uint8_t b) {
        f[static_cast<size_t>(n++)] = b;
        return conv::Ahead::TAKE;
      });
  if (got < 0) eng_.raiseError(ERR_NO_MEMORY);
  const std::string_view following(reinterpret_cast<const char*>(f.data()), static_cast<size_t>(n));
  const CommandRow* row = nullptr;
  for (const CommandRow& r : COMMANDS)
    if (following.substr(0, r.name.size()) == r.name) row = &r;
  if (row == nullptr) return false;
  switch (row->command) {
    case Command::ALT:
      // Outside a running head or foot "%ALT" is plain text.
      if (region_ != Region::HEAD) return false;
      result = LineResult::ALT;
      return true;
    case Command::LINES_PER_INCH:
      if (n < 7 || f[6] < '1' || f[6] > '9') return false;
      decimals(roleCode("lines-per-inch"), {6, f[6] - '0'});
      break;
    case Command::PAGE_START:
      writeCode(io_, roleCode("widow-control-start"));
      break;
    case Command::PAGE_END:
      writeCode(io_, roleCode("widow-control-end"));
      break;
    case Command::PAUSE:
      writeCode(io_, roleCode("print-pause"));
      break;
    case Command::CONTROL: {
      beginCode(io_, roleCode("print-insert"));
      // Numbers of up to three digits start right after the name, with commas between them:
      // "27,69" gives 27 and 69. The first other byte ends the list.
      for (int i = 7; i < n;) {
        int value = 0, digits = 0;
        for (; i < n && digits < 3 && f[i] >= '0' && f[i] <= '9'; ++i, ++digits) value = value * 10 + (f[i] - '0');
        if (digits == 0) break;
        dec(value);
        if (i < n && f[i] == ',') ++i;
        else break;
      }
      endCode(io_);
      break;
    }
    case Command::INCLUDE: {
      std::string name;
      for (int i = 8; i < n && f[i] != ' ' && f[i] != 0xF5; i += 2) name += static_cast<char>(f[i]);
      beginCode(io_, roleCode("include-file"));
      writeTextParam(io_, name);
      endCode(io_);
      break;
    }
  }
  result = LineResult::COMMAND;
  return true;
}

// "%DATE", "#" and "#=" in a running head, foot or footnote.
bool EnableReader::headField(int b) {
  if (b == '%') {
    int got[4], n = 0;
    for (; n < 4 && (got[n] = get()) >= 0; ++n) {
    }
    if (n == 4 && got[0] == 'D' && got[1] == 'A' && got[2] == 'T' && got[3] == 'E') {
      beforeText();
      doswp::writeDateTimeCode(io_, datePicture(header_[45]));
      return true;
    }
    while (n > 0) unget(got[--n]);
    return false;
  }
  if (b != '#') return false;
  beforeText();
  writeCode(io_, roleCode("page-number"));
  ++column_;
  const int sign = get();
  if (sign != '=') {
    unget(sign);
    return true;
  }
  int value = 0, digits = 0;
  // The page number may be followed by "=" and up to five digits. An odd value and an even one are
  // kept apart for runningText(): "#=7" sets firstOdd_ and "#=12" firstEven_.
  for (int c; digits < 5 && (c = get()) >= 0; ++digits) {
    if (c < '0' || c > '9') {
      unget(c);
      break;
    }
    value = value * 10 + (c - '0');
  }
  if (digits == 0) {
    // An "=" without digits is text. The byte after it has gone back already, so the two come
    // again in their order.
    unget(sign);
  } else if (value % 2 == 1) {
    firstOdd_ = value;
  } else {
    firstEven_ = value;
  }
  return true;
}

void EnableReader::text(int b) {
  beforeText();
  io_.putByte(static_cast<uint8_t>(b));
  ++column_;
  // While the mode is on, each character is followed by a code with the character to strike over
  // it.
  if (mode_ & MODE_OVERSTRIKE) {
    beginCode(io_, roleCode("overstrike"));
    const char c = static_cast<char>(overstrike_);
    writeTextParam(io_, std::string_view(&c, 1));
    endCode(io_);
  }
}

// Neighbouring extended bytes share one code. The byte that ends the run goes back for line() to
// read.
void EnableReader::extendedRun(int first) {
  beforeText();
  beginCode(io_, roleCode("extended-character"));
  hex(first);
  ++column_;
  for (int b; (b = get()) >= 0;) {
    if (!isExtended(b)) {
      unget(b);
      break;
    }
    hex(b);
    ++column_;
  }
  endCode(io_);
}

// Writes one byte n times. Both arguments are read before they are tested, so a count of 0 still
// uses up its character.
void EnableReader::repeat() {
  const int n = get(), c = get();
  if (n <= 0 || c < 0) return;
  if (c >= 0x20 && c <= 0x7E) {
    for (int i = 0; i < n; ++i) text(c);
  } else if (c >= 0x7F && c <= 0xEF) {
    beforeText();
    beginCode(io_, roleCode("extended-character"));
    for (int i = 0; i < n; ++i) hex(c);
    endCode(io_);
    column_ += n;
  } else if (c == 0x07) {
    beforeText();
    for (int i = 0; i < n; ++i) writeCode(io_, roleCode("hard-space"));
    column_ += n;
  } else if (c < 0x20 && c != 0x04) {
    for (int i = 0; i < n; ++i) {
      hexes(roleCode("control-character"), {c});
    }
  }
}

void EnableReader::escape() {
  const int x = get();
  if (x < 0) return;
  for (const ModeRow& m : MODES) {
    if (m.escape == x) {
      // The same escape turns the mode on and off again; the two bytes after it are read and not
      // used.
      mode_ ^= m.bit;
      get(), get();
      return;
    }
  }
  if (x == OVERSTRIKE_ESCAPE) {
    mode_ ^= MODE_OVERSTRIKE;
    get(), get();
    if (const int c = get(); c >= 0) overstrike_ = static_cast<uint8_t>(c);
  } else if (x >= 0xD0 && x <= 0xDF) {
    // This range must be tested before the plain one below: D4h gives 104h, subscript with bold,
    // instead of its own bits.
    attributes_ = static_cast<uint16_t>(0x100 | (x & 0x0C));
  } else if (x < 0xE0) {
    // The byte replaces the whole attribute word: 44h means bold and underline, whatever was on
    // before, and 00h ends them all.
    attributes_ = static_cast<uint16_t>(x);
  }
}

// Must run before text is written. Print modes go out with a line's first text only, so a change
// further on waits for the next line, while attributes are brought up to date each time.
void EnableReader::beforeText() {
  if (!lineText_) {
    lineText_ = true;
    printModeCodes();
  }
  attributeCodes();
}

void EnableReader::printModeCodes() {
  if (mode_ == writtenMode_) return;
  const uint8_t changed = mode_ ^ writtenMode_;
  if (changed & (MODE_10 | MODE_04)) {
    hexes(roleCode("font-attribute"), {((mode_ & MODE_10) ? 0x80 : 0) | ((mode_ & MODE_04) ? 0x40 : 0)});
  }
  // The pitches are compared and not the bits, since a bit that another one overrides changes
  // nothing.
  if (pitchOf(mode_) != pitchOf(writtenMode_)) decimals(roleCode("font-change"), {pitchOf(writtenMode_), 0, pitchOf(mode_), 0});
  if (changed & MODE_DOUBLE) writeCode(io_, roleCode("double-strike"));
  writtenMode_ = mode_;
}

void EnableReader::attributeCodes() {
  if (attributes_ == writtenAttributes_) return;
  // Only changed bits write a code: from 44h to 04h just the underline ends, and bold stays on.
  for (const AttributeRow& a : ATTRIBUTES)
    if ((attributes_ ^ writtenAttributes_) & a.bit) writeCode(io_, (attributes_ & a.bit) ? a.start : a.end);
  writtenAttributes_ = attributes_;
}

// Measures the rest of the line and looks up to five bytes beyond it, without using up either.
// Letters AB, a blank run of 3 and a C give a width of 6. An argument byte must not be taken for a
// character, so each escape's arguments are stepped over.
EnableReader::Ahead EnableReader::lookAhead() {
  Ahead a;
  const int rest = remaining_;
  int seen = 0, argument = 0, skip = 0;
  std::array<int, 5> next{-1, -1, -1, -1, -1};
  size_t nextCount = 0;
  const int got = readAhead(eng_, static_cast<uint32_t>(rest) + 5, [&](uint8_t b) {
    if (seen++ >= rest) {
      next[nextCount++] = b;
      return conv::Ahead::TAKE;
    }
    if (skip > 0) {
      --skip;
    } else if (argument != 0) {
      if (argument == 0xF4 || argument == 0xF5) a.width += b;
      if (argument == 0xF4) skip = 1;
      if (argument == 0xF8) skip = escapeArguments(b);
      argument = 0;
    } else if (b == 0xF4 || b == 0xF5 || b == 0xF8) {
      argument = b;
    } else if ((b >= 0x20 && b <= 0xEF) || b == 0x07) {
      ++a.width;
    }
    return conv::Ahead::TAKE;
  });
  if (got < 0) eng_.raiseError(ERR_NO_MEMORY);
  if (inRecordLines_) return a;  // no blocks in a record's lines
  // A bare next line shows as length, F5h, run. In a record of type 0 or 4 the type, FFh and the
  // count come first, which puts the run in the fifth byte.
  if (next[1] != RECORD && next[0] >= 2 && next[1] == 0xF5) a.nextRun = next[2];
  if (next[1] == RECORD && (next[0] == 0 || next[0] == 4) && next[2] >= 2 && next[3] == 0xF5) a.nextRun = next[4];
  return a;
}

// Decides what a blank run means. At a line's start it can be the block's indent, the start of a
// block, or the lead of a flush-right or centred line; elsewhere, or if none of these fits, it is
// blanks.
void EnableReader::blankRun(int n, bool first) {
  if (!first) {
    blanks(n);
    return;
  }
  if (inBlock_ && n == blockRun_) return;  // the block's own indent
  const Ahead a = lookAhead();
  if (a.nextRun == n) {
    startBlock(n);
    return;
  }
  if (inBlock_) endBlock();
  if (!paragraphEnds() && n > 8) {
    // e is the room to the right of the text. With margins 1 and 78, a run of 68 and width 10
    // leave 0, flush right; a run of 34 leaves 34 with width 10 and 33 with width 11, both
    // centred.
    const int e = right_ - a.width - left_ - n + 1;
    if (e == 0) {
      decimals(roleCode("flush-right-start"), {10, 10, left_ + n});
      align_ = Align::RIGHT;
      return;
    }
    if (e == n || e == n - 1) {
      decimals(roleCode("centre-start"), {0, (right_ - left_ + 1) / 2, left_ + n});
      align_ = Align::CENTRE;
      return;
    }
  }
  blanks(n);
}

// Covers n columns with a tab for each stop passed and blanks for what is left: from column 0 with
// stops at 5 and 10, a run of 12 gives two tabs and two blanks.
void EnableReader::blanks(int n) {
  beforeText();
  int last = column_;
  for (const Stop& s : stops_) {
    if (s.column <= column_ || s.column > column_ + n) continue;
    writeCode(io_, roleCode("tab"));
    last = s.column;
  }
  for (int i = last; i < column_ + n; ++i) io_.putByte(' ');
  column_ += n;
}

void EnableReader::startBlock(int n) {
  // When one block follows another directly, the margin from before the first must be kept, or the
  // indent would never be undone.
  if (!inBlock_) savedLeft_ = left_;
  margins(n + 1, right_);
  inBlock_ = true;
  blockRun_ = n;
}

void EnableReader::endBlock() {
  margins(savedLeft_, right_);
  inBlock_ = false;
}

void EnableReader::closeAlignment() {
  if (align_ == Align::CENTRE) writeCode(io_, roleCode("centre-end"));
  if (align_ == Align::RIGHT) writeCode(io_, roleCode("flush-right-end"));
  align_ = Align::NONE;
}

// The alignment is closed before the line end, so that its end code stays on the line. A
// paragraph's end also ends the block, so the next line starts from the saved margin.
void EnableReader::endLine(LineEnd special) {
  closeAlignment();
  if (paragraphEnds()) {
    writeCode(io_, roleCode("hard new-line"));
    if (inBlock_) endBlock();
  } else if (special == LineEnd::HYPHEN) {
    writeCode(io_, roleCode("wrap-after-hyphen"));
  } else if (special == LineEnd::HARD_HYPHEN) {
    writeCode(io_, roleCode("hard-hyphen line end"));
  } else {
    writeCode(io_, roleCode("soft new-line"));
  }
}

}  // namespace

// Parses the command line and leaves the conversion to the frame, which runs the lambda. The
// reader must outlive that call, since the lambda holds it by reference.
int convertEnable(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  EnableReader reader(eng);
  auto convert = [&] {
    // The header is read through the buffers; a refused one takes the target with it.
    if (const int code = reader.readHeader(); code != 0) eng.raiseError(code);
    reader.writeSetUp();
    reader.run();
  };
  runReaderFrame(eng, {.title = "ENABLE", .ioBuffer = BUFFER_SIZE, .convert = convert,
                       .sourceFormat = ENABLE_SOURCE_FORMAT});
}

}  // namespace vxr::conv::other
