// Office Writer 4.0, 5.0 and 6.x: a 1536-byte header (document information,
// page layout, head and foot texts), then the text with its control bytes
// and format lines; the footnote texts follow the text's D0h end mark.
// The reader wraps lines itself against the current format line.
#include "convert/doswp/officewriter_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/doswp/date_time.h"
#include "convert/doswp/tab_bitmap.h"
#include "convert/doswp/take_back.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 4096;
constexpr size_t HEADER_SIZE = 1536, HEAD_AREA = 512, FOOT_AREA = 1024, AREA_SIZE = 512;
constexpr size_t MAX_TAB_WIDTHS = 250, MAX_COLUMNS = 50;
constexpr size_t NOTE_INDEX_BYTES = 1800, NOTE_ENTRY_BYTES = 6;  // number word, position
constexpr size_t NOTE_TEXT_MAX = 65536;
constexpr uint32_t WRAP_LIMIT = 1024;
constexpr size_t LEADER_BYTES = 20;
constexpr uint8_t END_OF_TEXT = 0xDE, NOTES_FOLLOW = 0xD0, NOTE_MARK = 0xB8;

// The document information texts: offset and length, in the code's order.
constexpr std::pair<size_t, size_t> INFO_TEXTS[] = {{0, 3},    {3, 8},    {11, 35}, {46, 20}, {66, 20},
                                                    {86, 35},  {121, 35}, {156, 8}, {164, 3}};

// What a control byte does.
enum class Act : uint8_t {
  PLAIN,        // the row's code
  SOFT_END,     // 0Dh
  HARD_END,     // 11h
  TAB,          // 10h, 1Eh
  TOGGLE,       // a start code, its end code on the next occurrence
  HARD_PAGE,    // 7Fh, C1h
  END,          // DEh, D0h
  FONT,         // 9Fh
  NEXT_HEX,     // 12h: the next byte
  NEXT_NUMBER,  // 15h: the next byte, a font number
  SUPERSCRIPT,
  SUBSCRIPT,
  FORMAT_LINE,  // B3h
  INDENT,       // 1Ah
  CENTRE,       // 04h
  NOTE,         // B8h
  DATE,         // '&'
  OVERSTRIKE,   // 1Bh
  EXTENDED,     // the byte as hex
  PAIRS,        // 01h of versions 5 and 6
  NEXT_COLUMN,  // DFh of versions 5 and 6
};
// A row for version 4 only is followed by the row versions 5 and 6 take.
enum class Only : uint8_t { ALL, FOUR, LATER };

struct Row {
  uint8_t byte;
  Code code;
  Act act;
  Code end = Code::UNCONVERTED;  // a toggle's end code
  Only only = Only::ALL;
};

constexpr Row ROWS[] = {
    {0x0D, roleCode("soft new-line"), Act::SOFT_END},
    {0x10, roleCode("tab"), Act::TAB},
    {0x11, roleCode("hard new-line"), Act::HARD_END},
    {0x13, roleCode("bold-start"), Act::TOGGLE, roleCode("bold-end")},
    {0x7F, roleCode("hard page-break"), Act::HARD_PAGE},
    {0xC1, roleCode("hard page-break"), Act::HARD_PAGE},
    {0xDE, roleCode("end-of-text"), Act::END},
    {0xFE, roleCode("underline-start"), Act::TOGGLE, roleCode("underline-end")},
    {0xA9, roleCode("optional-hyphen"), Act::PLAIN},
    {0xF0, roleCode("fixed-space"), Act::PLAIN},
    {0x9F, roleCode("font-change"), Act::FONT},
    {0xAE, roleCode("AEh"), Act::PLAIN},
    {0xAF, roleCode("AFh"), Act::PLAIN},
    {0xCD, roleCode("double-underline-start"), Act::TOGGLE, roleCode("double-underline-end")},
    {0x12, roleCode("12h"), Act::NEXT_HEX},
    {0x17, roleCode("17h"), Act::PLAIN},
    {0x18, roleCode("superscript-start"), Act::SUPERSCRIPT},
    {0x19, roleCode("subscript-start"), Act::SUBSCRIPT},
    {0xB3, roleCode("tab and column table"), Act::FORMAT_LINE},
    {0x1E, roleCode("decimal-tab"), Act::TAB},
    {0x1A, roleCode("left-indent"), Act::INDENT},
    {0x04, roleCode("centre-start"), Act::CENTRE},
    {0xD0, roleCode("end-of-text"), Act::END},
    {0xB8, roleCode("footnote"), Act::NOTE},
    {'&', roleCode("date-time"), Act::DATE},
    {0x1B, roleCode("overstrike"), Act::OVERSTRIKE},
    {0x01, roleCode("extended-character"), Act::EXTENDED, Code::UNCONVERTED, Only::FOUR},
    {0x01, roleCode("extended-character"), Act::PAIRS, Code::UNCONVERTED, Only::LATER},
    {0x15, roleCode("extended-character"), Act::EXTENDED, Code::UNCONVERTED, Only::FOUR},
    {0x15, roleCode("font-number"), Act::NEXT_NUMBER, Code::UNCONVERTED, Only::LATER},
    {0x1F, roleCode("extended-character"), Act::EXTENDED, Code::UNCONVERTED, Only::FOUR},
    {0x1F, roleCode("1Fh"), Act::PLAIN, Code::UNCONVERTED, Only::LATER},
    {0x9D, roleCode("extended-character"), Act::EXTENDED, Code::UNCONVERTED, Only::FOUR},
    {0x9D, roleCode("9Dh"), Act::PLAIN, Code::UNCONVERTED, Only::LATER},
    {0xDF, roleCode("extended-character"), Act::EXTENDED, Code::UNCONVERTED, Only::FOUR},
    {0xDF, roleCode("hard column-break"), Act::NEXT_COLUMN, Code::UNCONVERTED, Only::LATER},
};

// Bytes written as extended characters in every version (ranges, inclusive).
constexpr std::pair<uint8_t, uint8_t> EXTENDED_RANGES[] = {
    {0x00, 0x00}, {0x02, 0x03}, {0x05, 0x0C}, {0x0E, 0x0F}, {0x14, 0x14}, {0x1C, 0x1D}, {0x80, 0x9C},
    {0xA0, 0xA7}, {0xAA, 0xAD}, {0xB0, 0xB2}, {0xB5, 0xB7}, {0xB9, 0xC0}, {0xC2, 0xCC}, {0xCE, 0xCF},
    {0xD1, 0xDD}, {0xE0, 0xEF}, {0xF1, 0xF9}, {0xFB, 0xFD},
};

bool isExtended(uint8_t b) {
  for (const auto& [low, high] : EXTENDED_RANGES)
    if (b >= low && b <= high) return true;
  return false;
}

// What the converter is working on: the document, a head, or a note.
enum class Part { BODY, HEAD, NOTE };

struct NoteEntry {
  uint16_t number;
  uint32_t position;  // the note text's first byte in the file
};

class OfficeWriterReader : private CodeWriter<Streams> {
 public:
  OfficeWriterReader(Engine& eng, int version) : CodeWriter(eng.io), eng_(eng), io_(eng.io), version_(version) {}

  void writeInformation(std::span<const uint8_t> header);
  void writePageSetUp(std::span<const uint8_t> header);
  void runningText(std::span<const uint8_t> area, bool head);
  void convert(Part part);

 private:
  // Input: the engine's stream, or the bytes of a head or note.
  int next();
  void unget(int b);


  void text(uint8_t b);
  void wrap();
  void countLine();
  void control(uint8_t b, Part part);
  const Row* rowFor(uint8_t b) const;
  void lineEnd(bool hard);
  void endScripts();
  void formatLine();
  void centre();
  void dateMerge();
  void overstrike();
  void footnote();
  bool indexNotes();
  std::vector<uint8_t> noteText(uint32_t position);
  std::vector<int> stops() const;
  int nextStop() const;

  Engine& eng_;
  Streams& io_;
  const int version_;
  const std::vector<uint8_t>* memory_ = nullptr;  // a head or note being converted
  size_t memoryAt_ = 0;
  std::vector<uint8_t> memoryBack_;  // bytes given back to it

  int column_ = 0, indent_ = 0, right_ = 60;
  std::vector<int> widths_;  // tab widths, each from the stop before
  std::vector<bool> decimal_;
  int lineCount_ = 0, pageLines_ = 54, pitch_ = 10, font_ = 0, spacing_ = 2;
  int superscripts_ = 0, subscripts_ = 0;
  bool columnMode_ = false;
  std::array<bool, 256> toggled_{};
  bool notesAtBottom_ = false, notesIndexed_ = false;
  std::vector<NoteEntry> notes_;
};

int OfficeWriterReader::next() {
  if (memory_ == nullptr) return io_.getByte();
  if (!memoryBack_.empty()) {
    const int b = memoryBack_.back();
    memoryBack_.pop_back();
    return b;
  }
  return memoryAt_ < memory_->size() ? (*memory_)[memoryAt_++] : -1;
}

void OfficeWriterReader::unget(int b) {
  if (b < 0) return;
  if (memory_ == nullptr) io_.ungetByte(b);
  else memoryBack_.push_back(static_cast<uint8_t>(b));
}

// A text of the header: bytes that would break the code become blanks.
void writeHeaderText(Streams& io, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) io.putByte(b < 0x20 || b > 0x7E ? ' ' : b);
  io.putByte(IDF_US);
}

void OfficeWriterReader::writeInformation(std::span<const uint8_t> header) {
  beginCode(io_, roleCode("document information"));
  for (const auto& [at, length] : INFO_TEXTS) writeHeaderText(io_, header.subspan(at, length));
  writeHeaderText(io_, header.subspan(200, 1));
  writeHeaderText(io_, header.subspan(164, 3));
  endCode(io_);
}

// A decimal field; -1 when it holds no digit (the default applies). Blanks
// before the number are passed over, later ones read as 0.
int decimalField(std::span<const uint8_t> header, size_t at, size_t length) {
  size_t i = 0;
  while (i < length && header[at + i] == ' ') ++i;
  if (i == length) return -1;
  int value = 0;
  bool digit = false;
  for (; i < length; ++i) {
    const uint8_t b = header[at + i];
    if (b >= '0' && b <= '9') {
      value = value * 10 + (b - '0');
      digit = true;
    } else if (b == ' ') {
      value *= 10;
    } else {
      break;
    }
  }
  return digit ? value : -1;
}

void OfficeWriterReader::writePageSetUp(std::span<const uint8_t> header) {
  const uint8_t lpi = header[413];
  const int linesPerInch = lpi == '6' || lpi == ' ' || lpi == 0 ? 6 : 8;
  decimals(roleCode("lines-per-inch"), {0, linesPerInch});

  int top = linesPerInch, bottom = linesPerInch, length = 11 * linesPerInch;
  int offset = 0;  // binding offset in columns
  if (version_ == 6) {
    const int per = linesPerInch == 6 ? 166 : 125;
    if (int v = decimalField(header, 370, 5); v >= 0) length = v / per;
    if (int v = decimalField(header, 375, 5); v >= 0) top = v / per;
    if (int v = decimalField(header, 380, 5); v >= 0) bottom = v / per;
    if (int v = decimalField(header, 248, 5); v >= 0) offset = v * pitch_ / 1000;
  } else {
    if (int v = decimalField(header, 277, 2); v >= 0) length = v;
    if (int v = decimalField(header, 284, 2); v >= 0) top = v;
    if (int v = decimalField(header, 271, 2); v > 0) pitch_ = v;
    if (int v = decimalField(header, 273, 2); v >= 0) offset = v;
  }
  pageLines_ = std::max(length - top - bottom, 1);
  notesAtBottom_ = version_ != 4 && (header[487] == 'B' || header[487] == 'b');
  decimals(roleCode("page-length"), {0, 0, length, pageLines_});
  decimals(roleCode("top-margin"), {0, top});
  decimals(roleCode("bottom-margin"), {bottom});

  runningText(header.subspan(HEAD_AREA, AREA_SIZE), true);
  runningText(header.subspan(FOOT_AREA, AREA_SIZE), false);

  if (offset > 0) {
    decimals(roleCode("binding-gutter"), {offset});
  }
  decimals(roleCode("margins"), {0, 60, 1, 60});
}

// The head or foot text: from the area's first 11h up to the DEh that ends
// it; 04h bytes end lines and centre the text.
void OfficeWriterReader::runningText(std::span<const uint8_t> area, bool head) {
  const auto start = std::find(area.begin(), area.end(), 0x11);
  if (start == area.end()) return;
  const auto stop = std::find(start + 1, area.end(), END_OF_TEXT);
  const std::vector<uint8_t> bytes(start + 1, stop);
  if (bytes.size() <= 1) return;
  const bool centred = std::find(bytes.begin(), bytes.end(), 0x04) != bytes.end();
  int lines = 1;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0x04 || bytes[i] == 0x11 || bytes[i] == 0x0D) ++lines;
  beginCode(io_, head ? roleCode("header-start") : roleCode("footer-start"));
  hex(head ? 0 : 2);
  for (int v : {0, 10, 65, centred ? 0 : 1, head ? 2 : 64}) dec(v);
  endCode(io_);
  memory_ = &bytes;
  memoryAt_ = 0;
  const int lineCount = lineCount_;
  convert(Part::HEAD);
  memory_ = nullptr;
  memoryBack_.clear();
  lineCount_ = lineCount;
  column_ = indent_ = 0;
  beginCode(io_, roleCode("running-head-end"));
  dec(2 * lines);
  hex(head ? 4 : 6);
  endCode(io_);
}

// The byte loop, up to the end of the input or an end mark.
void OfficeWriterReader::convert(Part part) {
  for (;;) {
    const int b = next();
    if (b < 0) return;
    if (b == 0) continue;
    if (part == Part::HEAD && b == '#') {
      code(roleCode("page-number"));
      continue;
    }
    if (part == Part::HEAD && b == 0x04) {
      code(roleCode("hard new-line"));
      column_ = indent_ = 0;
      continue;
    }
    if (b >= 0x20 && b <= 0x7E && b != '&') {
      text(static_cast<uint8_t>(b));
      continue;
    }
    if (b == END_OF_TEXT || b == NOTES_FOLLOW) {
      code(roleCode("end-of-text"));
      return;
    }
    control(static_cast<uint8_t>(b), part);
  }
}

// A printable byte, wrapped at the right margin.
void OfficeWriterReader::text(uint8_t b) {
  if (column_ >= right_) {
    if (b == ' ') {
      code(roleCode("soft new-line"));
      countLine();
      column_ = indent_;
      return;
    }
    wrap();
  }
  io_.putByte(b);
  ++column_;
}

// The word being written goes to a new line: the output is taken back to
// the blank before it, which becomes the soft line end. A word as wide as
// the line, or one that begins the line, breaks where it is.
void OfficeWriterReader::wrap() {
  TakenBack t = takeBackUntil(io_, [](const OutputUnit& u) { return u.isCode || u.byte == ' '; }, WRAP_LIMIT);
  const int width = static_cast<int>(t.bytes.size());
  const bool lineStart = t.stop.is(roleCode("soft new-line")) || t.stop.is(roleCode("hard new-line")) ||
                         t.stop.is(roleCode("soft page-break")) || t.stop.is(roleCode("hard page-break"));
  if (t.end == TakeBackEnd::STOP && !lineStart && width < right_ - indent_) {
    if (!t.stop.isCode) io_.unputByte();  // the blank
    code(roleCode("soft new-line"));
    countLine();
    writeAgain(io_, t.bytes);
    column_ = indent_ + width;
    return;
  }
  writeAgain(io_, t.bytes);
  code(roleCode("soft new-line"));
  countLine();
  column_ = indent_;
}

void OfficeWriterReader::countLine() {
  if (++lineCount_ < pageLines_) return;
  // In columns the count runs through one column after another, so a page
  // end there would fall inside a column's text and move the rest of it to
  // the first column; the columns' own breaks stand.
  if (!columnMode_) code(roleCode("soft page-break"));
  lineCount_ = 0;
}

const Row* OfficeWriterReader::rowFor(uint8_t b) const {
  for (const Row& r : ROWS) {
    if (r.byte != b) continue;
    if (r.only == Only::FOUR && version_ != 4) continue;
    if (r.only == Only::LATER && version_ == 4) continue;
    return &r;
  }
  return nullptr;
}

std::vector<int> OfficeWriterReader::stops() const {
  std::vector<int> at;
  int position = 0;
  for (int w : widths_) at.push_back(position += w);
  return at;
}

int OfficeWriterReader::nextStop() const {
  int position = 0;
  for (int w : widths_)
    if ((position += w) > column_) return position;
  return column_ + 1;
}

void OfficeWriterReader::control(uint8_t b, Part part) {
  const Row* row = rowFor(b);
  if (row == nullptr && isExtended(b)) {
    hexes(roleCode("extended-character"), {b});
    ++column_;
    return;
  }
  if (row == nullptr) {  // 16h, 9Eh, A8h, B4h, FAh, FFh
    beginCode(io_, roleCode("control-character"));
    writeHexPair(io_, b);
    endCode(io_);
    return;
  }
  switch (row->act) {
    case Act::PLAIN:
      code(row->code);
      if (b == 0xF0) ++column_;
      break;
    case Act::SOFT_END:
    case Act::HARD_END:
      lineEnd(row->act == Act::HARD_END);
      break;
    case Act::TAB:
      code(row->code);
      column_ = nextStop();
      break;
    case Act::TOGGLE:
      code(toggled_[b] ? row->end : row->code);
      toggled_[b] = !toggled_[b];
      break;
    case Act::HARD_PAGE:
      code(columnMode_ ? roleCode("hard column-break") : row->code);
      column_ = indent_ = 0;
      if (!columnMode_) lineCount_ = 0;
      break;
    case Act::END:  // handled by the byte loop
      break;
    case Act::FONT: {
      const int d = next();
      const bool digit = d >= '0' && d <= '9';
      if (!digit) unget(d);
      const int font = digit ? d - '0' : font_;
      decimals(row->code, {pitch_, font_, pitch_, font});
      font_ = font;
      break;
    }
    case Act::NEXT_HEX:
    case Act::NEXT_NUMBER: {
      const int d = next();
      beginCode(io_, row->code);
      if (d >= 0) {
        if (row->act == Act::NEXT_HEX) hex(d);
        else dec(d);
      }
      endCode(io_);
      break;
    }
    case Act::SUPERSCRIPT:
    case Act::SUBSCRIPT: {
      const bool up = row->act == Act::SUPERSCRIPT;
      int& other = up ? subscripts_ : superscripts_;
      if (other > 0) {
        --other;
        code(up ? roleCode("subscript-end") : roleCode("superscript-end"));
      } else {
        ++(up ? superscripts_ : subscripts_);
        code(row->code);
      }
      break;
    }
    case Act::FORMAT_LINE:
      formatLine();
      break;
    case Act::INDENT: {
      const int to = nextStop();
      decimals(row->code, {column_, to});
      indent_ = column_ = to;
      break;
    }
    case Act::CENTRE:
      centre();
      break;
    case Act::NOTE:
      if (part == Part::BODY) footnote();
      else eng_.raiseError(WARN_POSSIBLE_ERROR);  // a note inside a head or note: dropped
      break;
    case Act::DATE:
      dateMerge();
      break;
    case Act::OVERSTRIKE:
      overstrike();
      break;
    case Act::EXTENDED:
      hexes(row->code, {b});
      ++column_;
      break;
    case Act::PAIRS: {
      beginCode(io_, row->code);
      for (;;) {
        const int d = next();
        if (d < 0) break;
        hex(d);
        ++column_;
        const int after = next();
        if (after != 0x01) {
          unget(after);
          break;
        }
      }
      endCode(io_);
      break;
    }
    case Act::NEXT_COLUMN:
      code(row->code);
      column_ = indent_ = 0;
      break;
  }
}

void OfficeWriterReader::endScripts() {
  for (; superscripts_ > 0; --superscripts_) code(roleCode("superscript-end"));
  for (; subscripts_ > 0; --subscripts_) code(roleCode("subscript-end"));
}

void OfficeWriterReader::lineEnd(bool hard) {
  int b = next();
  while (b == ' ') b = next();
  unget(b);
  endScripts();
  if (hard) {
    code(roleCode("hard new-line"));
    column_ = indent_ = 0;
  } else {
    code(roleCode("soft new-line"));
    column_ = indent_;
  }
  countLine();
}

// B3h: spacing, column flag (5, 6), pitch (6), then the ruler up to 11h.
void OfficeWriterReader::formatLine() {
  const int previousSpacing = spacing_, previousPitch = pitch_, previousFont = font_;
  const std::vector<int> previousStops = stops();
  const std::vector<bool> previousDecimal = decimal_;
  int b = next();
  if (b == 'Q') spacing_ = 2;
  else if (b == 'H') spacing_ = 1;
  else if (b == 'W') spacing_ = 3;
  else if (b >= '0' && b <= '9') spacing_ = b - '0';
  int columnKind = -1;  // 2 parallel, 0 snaking
  if (version_ != 4) {
    b = next();
    if (b == 'N') columnKind = 0;
    else if (b == 'P') columnKind = 2;
  }
  if (version_ == 6) {
    b = next();
    if (b == 0x81) pitch_ = 10;
    else if (b == 0x82) pitch_ = 12;
    else if (b == 0x84) pitch_ = 17;
    else if (b >= '0' && b <= '9') font_ = b - '0';
  }
  widths_.clear();
  decimal_.clear();
  std::vector<std::pair<int, int>> columns;
  int count = 0, lastStop = 0, columnStart = -1;
  for (b = next(); b >= 0 && b != 0x11; b = next(), ++count) {
    if (b == 0x10 || b == 0x1E) {
      if (widths_.size() < MAX_TAB_WIDTHS) {
        widths_.push_back(count - lastStop);
        decimal_.push_back(b == 0x1E);
      }
      lastStop = count;
    } else if (version_ != 4 && b == '[') {
      columnStart = count;
    } else if (version_ != 4 && b == ']' && columnStart >= 0) {
      if (columns.size() < MAX_COLUMNS) columns.emplace_back(columnStart, count);
      columnStart = -1;
    }
  }
  right_ = std::max(count, 1);

  if (columnMode_) code(roleCode("columns-end"));
  if (pitch_ != previousPitch || font_ != previousFont) {
    decimals(roleCode("font-change"), {previousPitch, previousFont, pitch_, font_});
  }
  decimals(roleCode("margins"), {0, 0, 1, right_});
  const TabBitmap leader = buildTabBitmap(previousStops, 0, LEADER_BYTES);
  writeTabLeaderCode(io_, leader);
  std::vector<uint8_t> kinds;
  for (size_t i = 0; i < decimal_.size() || i < previousDecimal.size(); ++i)
    kinds.push_back(static_cast<uint8_t>((i < previousDecimal.size() && previousDecimal[i] ? 0x30 : 0) +
                                         (i < decimal_.size() && decimal_[i] ? 3 : 0)));
  const std::vector<int> now = stops();
  writeTabBitmapCode(io_, OFFICE_WRITER_TABS, now, kinds);
  if (spacing_ != previousSpacing && spacing_ < 8) {
    decimals(roleCode("line-spacing"), {previousSpacing, spacing_});
  }
  columnMode_ = columnKind >= 0 && !columns.empty();
  if (columnMode_) {
    beginCode(io_, roleCode("columns"));
    dec(columnKind);
    dec(static_cast<int>(columns.size()));
    for (const auto& [start, end] : columns) {
      dec(start);
      dec(end);
      dec(0);
    }
    endCode(io_);
    code(roleCode("columns-start"));
  }
  column_ = indent_ = 0;
}

// 04h: the line so far is centred; the byte ends the line.
void OfficeWriterReader::centre() {
  const TakenBack t = takeBackUntil(
      io_,
      [](const OutputUnit& u) {
        return u.is(roleCode("soft new-line")) || u.is(roleCode("hard new-line")) ||
               u.is(roleCode("soft page-break")) || u.is(roleCode("hard page-break")) ||
               u.is(roleCode("hard column-break")) || u.is(roleCode("centre-end")) ||
               u.is(roleCode("tab-stops")) || u.is(roleCode("columns-start"));
      },
      WRAP_LIMIT);
  int width = 0;
  for (size_t i = 0; i < t.bytes.size(); ++i) {
    if (t.bytes[i] == IDF_ESC && i + 1 < t.bytes.size() && t.bytes[i + 1] == IDF_GS) {
      while (i < t.bytes.size() && t.bytes[i] != IDF_RS) ++i;
      continue;
    }
    ++width;
  }
  beginCode(io_, roleCode("centre-start"));
  if (columnMode_) {
    for (int v : {1, right_ / 2, right_ / 2 - width / 2}) dec(v);
  } else {
    for (int v : {0, right_ / 2, 10}) dec(v);
  }
  endCode(io_);
  writeAgain(io_, t.bytes);
  code(roleCode("hard new-line"));
  code(roleCode("centre-end"));
  column_ = indent_ = 0;
  countLine();
}

// "&DATE" in any case is the date field; anything else stays text.
void OfficeWriterReader::dateMerge() {
  int read[4];
  int n = 0;
  bool date = true;
  for (; n < 4; ++n) {
    read[n] = next();
    if (read[n] < 0 || std::toupper(read[n]) != "DATE"[n]) {
      date = false;
      ++n;
      break;
    }
  }
  if (date) {
    writeDateTimeCode(io_, DATE_PICTURE);
    return;
  }
  // The bytes read go back to the loop, so control bytes among them keep
  // their meaning.
  for (int i = n; i > 0; --i) unget(read[i - 1]);
  text('&');
}

// 1Bh c c ...: each repetition of the character overstrikes it.
void OfficeWriterReader::overstrike() {
  const int c = next();
  if (c < 0) return;
  int run = 1;
  for (int d = next();; d = next()) {
    if (d != c) {
      unget(d);
      break;
    }
    ++run;
  }
  const uint8_t shown = c < 0x20 || c > 0x7E ? ' ' : static_cast<uint8_t>(c);
  for (int i = 0; i < run; ++i) {
    beginCode(io_, roleCode("overstrike"));
    io_.putByte(shown);
    endCode(io_);
    io_.putByte(shown);
    ++column_;
  }
  if (column_ >= right_) io_.putByte(' ');
}

// The notes after the text's D0h: each B8h with its number's digits starts
// one. Read beside the document's stream through a handle of their own.
bool OfficeWriterReader::indexNotes() {
  notesIndexed_ = true;
  const int handle = eng_.files.openFile(eng_.options.document.c_str(), OPEN_READ);
  if (handle < 0) return false;
  uint32_t position = io_.getInputCount();
  if (eng_.files.seekFile(handle, position, 0) < 0) {
    eng_.files.closeFile(handle);
    return false;
  }
  std::vector<uint8_t> block(BUFFER_SIZE);
  size_t have = 0, at = 0;
  auto get = [&]() -> int {
    if (at == have) {
      const int32_t n = eng_.files.readFile(handle, block.data(), BUFFER_SIZE);
      if (n <= 0) return -1;
      have = static_cast<size_t>(n);
      at = 0;
    }
    ++position;
    return block[at++];
  };
  int b = get();
  while (b >= 0 && b != NOTES_FOLLOW) b = get();
  int previous = -1;
  b = get();
  while (b >= 0 && b != END_OF_TEXT && !(previous == 0xFF && b == 0xFF) &&
         notes_.size() < NOTE_INDEX_BYTES / NOTE_ENTRY_BYTES) {
    previous = b;
    if (b != NOTE_MARK) {
      b = get();
      continue;
    }
    unsigned number = 0;
    int digits = 0;
    for (b = get(); b >= '0' && b <= '9' && digits < 5; b = get(), ++digits) number = number * 10 + (b - '0');
    if (digits > 0) notes_.push_back({static_cast<uint16_t>(number), position - (b >= 0 ? 1 : 0)});
    previous = -1;
  }
  eng_.files.closeFile(handle);
  return true;
}

// A note's text: from its position up to the next B8h or the end mark.
std::vector<uint8_t> OfficeWriterReader::noteText(uint32_t position) {
  std::vector<uint8_t> text;
  const int handle = eng_.files.openFile(eng_.options.document.c_str(), OPEN_READ);
  if (handle < 0) return text;
  if (eng_.files.seekFile(handle, position, 0) >= 0) {
    std::vector<uint8_t> block(BUFFER_SIZE);
    bool done = false;
    while (!done && text.size() < NOTE_TEXT_MAX) {
      const int32_t n = eng_.files.readFile(handle, block.data(), BUFFER_SIZE);
      if (n <= 0) break;
      for (int32_t i = 0; i < n && !done; ++i) {
        if (block[i] == NOTE_MARK || block[i] == END_OF_TEXT || text.size() == NOTE_TEXT_MAX) done = true;
        else text.push_back(block[i]);
      }
    }
  }
  eng_.files.closeFile(handle);
  return text;
}

// B8h and the note's number: the footnote code, the note's text, its end.
void OfficeWriterReader::footnote() {
  unsigned number = 0;
  int b = next();
  for (int digits = 0; b >= '0' && b <= '9' && digits < 5; b = next(), ++digits) number = number * 10 + (b - '0');
  unget(b);
  if (!notesIndexed_) indexNotes();
  const NoteEntry* entry = nullptr;
  for (const NoteEntry& e : notes_)
    if (e.number == static_cast<uint16_t>(number)) {
      entry = &e;
      break;
    }
  beginCode(io_, roleCode("footnote"));
  for (int v : {notesAtBottom_ ? 0 : 2, static_cast<int>(number >> 8 & 0xFF), static_cast<int>(number & 0xFF),
                static_cast<int>(number >> 7 & 0xFF), static_cast<int>(number << 1 & 0xFF), 0, pageLines_, 1, 0xFF})
    hex(v);
  dec(1);
  dec(right_);
  hex(0x8D);
  endCode(io_);
  if (entry != nullptr) {
    const std::vector<uint8_t> bytes = noteText(entry->position);
    const int column = column_, indent = indent_, lineCount = lineCount_;
    const std::vector<uint8_t> memoryBack = std::exchange(memoryBack_, {});
    memory_ = &bytes;
    memoryAt_ = 0;
    column_ = indent_ = 0;
    convert(Part::NOTE);
    memory_ = nullptr;
    memoryBack_ = memoryBack;
    column_ = column, indent_ = indent, lineCount_ = lineCount;
  }
  code(roleCode("footnote-end"));
}

}  // namespace

int convertOfficeWriter(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const std::string& v = eng.options.variant;
  const char* title = v == "0" ? "Office Writer 4.0" : v == "1" ? "Office Writer 5.0" : v == "2" ? "Office Writer 6.0" : "";
  auto convert = [&] {
    const int document = eng.io.inputHandle();
    std::array<uint8_t, HEADER_SIZE> header{};
    if (eng.io.getBytes(document, header.data(), HEADER_SIZE) != static_cast<int32_t>(HEADER_SIZE))
      eng.raiseError(ERR_READ);
    const uint8_t digit = header[0];
    if ((digit != '4' && digit != '5' && digit != '6') || header[1] != '.' || header[2] != '0')
      eng.raiseError(ERR_INVALID_DOCUMENT);
    OfficeWriterReader reader(eng, digit - '0');
    reader.writeInformation(header);
    reader.writePageSetUp(header);
    reader.convert(Part::BODY);
  };
  runReaderFrame(eng, {.title = title,
                       .ioBuffer = BUFFER_SIZE,
                       .convert = convert,
                       .sourceFormat = OFFICE_WRITER_SOURCE_FORMAT});
}

}  // namespace vxr::conv::doswp
