/*
 * Turns a WordStar 2000 document into the engine's stream of text and codes. run() reads byte by
 * byte and passes plain bytes to text() and each 7Fh to formatCode(), which finds the next byte in
 * a sorted table, reads the data up to the closing 7Fh and calls handle(). Page settings met
 * before the body code gather in the reader's fields; body() writes them together, and many later
 * changes are written as they come. Centred lines, running heads, notes and comments are wrapped
 * in their codes only at their end, by holding back output already written.
 */
#include "convert/doswp/ws2000_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/doswp/companion_file.h"
#include "convert/doswp/date_time.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/other/hold_output.h"
#include "convert/wordperfect/shared_routines.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 2000;
constexpr size_t WORK_BUFFER = 4096;  // of a code's data; the rest is passed through
constexpr uint8_t CODE_MARK = 0x7F;
constexpr size_t FONTS = 32, LINE_HEIGHTS = 8, FONT_RECORD = 54, MERGE_LOOK = 10;
constexpr Code NO_CODE = Code::UNCONVERTED;

// What a format code does after it is kept and its code written.
enum class H : uint8_t {
  NONE, REST_OF_DOCUMENT, SOFT_LINE_END, TOGGLE, INDEX_ENTRY, CENTRE, INDENT, NOTE, FONT, IDENTIFICATION, RELEASE,
  LEVEL, HYPHENATION, UNDERLINE_MODE, RAW_TEXT, WIDOW, PREFIX_SETTING, FLUSH_RIGHT, RUNNING_HEAD, COMMENT,
  PAGE_BREAK, BREAK_KIND, PAGE_NUMBER, INCLUDE, COLUMN_BREAK, NEW_COLUMNS, RULER, JUSTIFY, NOTE_KIND, LINE_HEIGHT,
  BIN, INDEX_MARK, LINE_NUMBERING, BODY, PAGE_OFFSET, PAGE_LENGTH, TOP_BOTTOM,
};
// ALSO_KEPT writes the raw code to the output as well as handling it; KEPT_PAIR keeps everything
// from the first code to its matching one. Before the body formatCode() keeps even HANDLED codes
// raw.
enum Mode : uint8_t { HANDLED = 0, ALSO_KEPT = 1, KEPT_PAIR = 2 };

struct FormatRow {
  uint8_t byte;
  H handler;
  Code code;
  Mode mode;
  bool asLineEnd;
  uint8_t argument;  // the attribute, a level kind, a head kind
};

// Attributes by their toggling code byte.
enum Attribute : uint8_t { ITALIC, BOLD, UNDERLINE, SUBSCRIPT, SUPERSCRIPT, STRIKE, ATTRIBUTES };
// Indexed by Attribute, as is ATTRIBUTE_OFF, so both lists must follow the order of that enum.
constexpr Code ATTRIBUTE_ON[ATTRIBUTES] = {roleCode("italic-start"), roleCode("bold-start"), roleCode("underline-start"),
                                           roleCode("subscript-start"), roleCode("superscript-start"),
                                           roleCode("strike-out-start")};
constexpr Code ATTRIBUTE_OFF[ATTRIBUTES] = {roleCode("italic-end"), roleCode("bold-end"), roleCode("underline-end"),
                                            roleCode("subscript-end"), roleCode("superscript-end"),
                                            roleCode("strike-out-end")};

constexpr FormatRow KEPT(uint8_t b) { return {b, H::NONE, NO_CODE, ALSO_KEPT, false, 0}; }
constexpr FormatRow ROW(uint8_t b, H h, Code c = NO_CODE, uint8_t argument = 0) { return {b, h, c, HANDLED, false, argument}; }

// The 110 rows, in ascending order of the code byte.
constexpr FormatRow FORMAT_CODES[] = {
    ROW(0x01, H::REST_OF_DOCUMENT), ROW(0x02, H::NONE), ROW(0x03, H::SOFT_LINE_END),
    ROW(0x04, H::TOGGLE, NO_CODE, ITALIC), ROW(0x05, H::TOGGLE, NO_CODE, BOLD), ROW(0x06, H::TOGGLE, NO_CODE, UNDERLINE),
    ROW(0x07, H::NONE, roleCode("double-strike")), ROW(0x08, H::TOGGLE, NO_CODE, SUBSCRIPT),
    ROW(0x09, H::TOGGLE, NO_CODE, SUPERSCRIPT), ROW(0x0A, H::TOGGLE, NO_CODE, STRIKE),
    KEPT(0x0B), KEPT(0x0C), KEPT(0x0D), ROW(0x0E, H::NONE, roleCode("print-pause")), KEPT(0x0F),
    ROW(0x10, H::NONE, roleCode("hard-space")), ROW(0x11, H::NONE, roleCode("carriage-return")),
    ROW(0x12, H::INDEX_ENTRY), ROW(0x13, H::CENTRE), ROW(0x14, H::INDENT, NO_CODE, 10), ROW(0x15, H::INDENT, NO_CODE, 11),
    ROW(0x16, H::INDENT, NO_CODE, 12), ROW(0x17, H::INDENT, NO_CODE, 9), KEPT(0x18), ROW(0x1A, H::NOTE),
    ROW(0x1C, H::FONT), KEPT(0x1D), ROW(0x1E, H::NONE, roleCode("optional-hyphen")),
    ROW(0x1F, H::NONE, roleCode("optional-hyphen")), ROW(0x20, H::IDENTIFICATION), ROW(0x21, H::RELEASE),
    ROW(0x28, H::LEVEL, NO_CODE, 2), ROW(0x29, H::LEVEL, NO_CODE, 1),
    KEPT(0x2A), KEPT(0x2B), KEPT(0x2C), KEPT(0x2D), KEPT(0x2E), KEPT(0x2F), KEPT(0x30), KEPT(0x31), KEPT(0x32), KEPT(0x33),
    ROW(0x34, H::HYPHENATION), ROW(0x35, H::UNDERLINE_MODE), KEPT(0x36), ROW(0x37, H::RAW_TEXT), KEPT(0x38),
    ROW(0x39, H::WIDOW), ROW(0x3A, H::PREFIX_SETTING), ROW(0x3F, H::FLUSH_RIGHT),
    ROW(0x40, H::RUNNING_HEAD, NO_CODE, 0), ROW(0x41, H::RUNNING_HEAD, NO_CODE, 1), ROW(0x42, H::RUNNING_HEAD, NO_CODE, 2),
    ROW(0x43, H::RUNNING_HEAD, NO_CODE, 3), ROW(0x44, H::RUNNING_HEAD, NO_CODE, 4), ROW(0x45, H::RUNNING_HEAD, NO_CODE, 5),
    ROW(0x46, H::COMMENT), ROW(0x47, H::NONE, roleCode("hard page-break")), ROW(0x48, H::PAGE_BREAK),
    ROW(0x49, H::BREAK_KIND), ROW(0x4A, H::PAGE_NUMBER),
    KEPT(0x4B), KEPT(0x4C), KEPT(0x4D), KEPT(0x4E), KEPT(0x4F), KEPT(0x50), ROW(0x51, H::INCLUDE),
    KEPT(0x52), KEPT(0x53), KEPT(0x54), KEPT(0x55), KEPT(0x56), KEPT(0x57),
    ROW(0x58, H::COLUMN_BREAK), ROW(0x59, H::NONE, roleCode("hard column-break")), ROW(0x5A, H::NEW_COLUMNS),
    ROW(0x5B, H::RULER), ROW(0x5C, H::PREFIX_SETTING), ROW(0x5D, H::PREFIX_SETTING), ROW(0x5E, H::PREFIX_SETTING),
    ROW(0x5F, H::PREFIX_SETTING), ROW(0x60, H::PREFIX_SETTING), ROW(0x61, H::PREFIX_SETTING), ROW(0x62, H::JUSTIFY),
    KEPT(0x63), ROW(0x65, H::PREFIX_SETTING), ROW(0x66, H::PREFIX_SETTING), KEPT(0x67), ROW(0x68, H::NOTE_KIND),
    ROW(0x69, H::LINE_HEIGHT), ROW(0x6A, H::BIN), ROW(0x6B, H::INDEX_MARK, NO_CODE, 0),
    ROW(0x6C, H::INDEX_MARK, NO_CODE, 1), ROW(0x6D, H::INDEX_MARK, NO_CODE, 2), ROW(0x6E, H::INDEX_MARK, NO_CODE, 3),
    {0x6F, H::NONE, NO_CODE, KEPT_PAIR, false, 0}, {0x70, H::NONE, NO_CODE, KEPT_PAIR, false, 0},
    {0x71, H::NONE, NO_CODE, KEPT_PAIR, false, 0}, {0x72, H::NONE, NO_CODE, KEPT_PAIR, false, 0},
    ROW(0x73, H::LINE_NUMBERING), KEPT(0x74), ROW(0x75, H::NONE), ROW(0x76, H::BODY),
    ROW(0x77, H::PAGE_OFFSET, NO_CODE, 0), ROW(0x78, H::PAGE_OFFSET, NO_CODE, 1), ROW(0x79, H::PAGE_LENGTH),
    ROW(0x7A, H::TOP_BOTTOM, NO_CODE, 0), ROW(0x7B, H::TOP_BOTTOM, NO_CODE, 1),
};
static_assert(std::size(FORMAT_CODES) == 110);
// findFormatCode() gives up at the first larger byte, so a row out of order would never be found.
// Equal bytes would pass this test, but only the first such row would be used.
static_assert(std::is_sorted(std::begin(FORMAT_CODES), std::end(FORMAT_CODES),
                             [](const FormatRow& a, const FormatRow& b) { return a.byte < b.byte; }));

// Searched from the start; the search stops at the first byte not below.
const FormatRow* findFormatCode(uint8_t byte) {
  // For 19h the rows up to 18h are passed, 1Ah is the first not below, and as it differs the
  // result is null; formatCode() then marks the document doubtful.
  for (const FormatRow& r : FORMAT_CODES) {
    if (r.byte < byte) continue;
    return r.byte == byte ? &r : nullptr;
  }
  return nullptr;
}

struct Font {
  std::string name;
  uint16_t width = 0;
  uint8_t flags[2] = {0, 0};
};

// A paired code collecting its text: where its text starts in the output
// and what it changed for the time being.
struct Collection {
  bool open = false;
  uint32_t mark = 0;
  // Counted by lineEnd() while a head or note is open; the closing code reports it.
  int lines = 0;
  int left = 0, right = 0;
  int attributes[ATTRIBUTES] = {};
};

// Holds the whole state of one conversion. Most handlers only change fields, and other methods act
// on them later: lineStart() on indents, lineEnd() on centring, body() on page settings.
class Ws2000Reader : private CodeWriter<Streams> {
 public:
  explicit Ws2000Reader(Engine& eng) : CodeWriter(eng.io), eng_(eng), io_(eng.io) {}
  void run();
  bool doubtful() const { return doubtful_; }

 private:
  int next() { return io_.getByte(); }
  // The first value tells the uses apart: 0 an unprintable overstruck byte, 1 and 2 tab and indent
  // levels, 3 a kept code, 4 a kept pair, 7 the rest of a document, 9 to 12 the indent codes.
  // body() writes 5 before its settings and 6 after them, ahead of the columns.
  void untranslated(int kind, std::initializer_list<int> values = {}) {
    beginCode(io_, roleCode("untranslated-format"));
    hex(kind);
    for (int v : values) dec(v);
    endCode(io_);
  }

  void formatCode();
  std::string readData(bool keep, uint8_t byte);
  void keptPair(uint8_t byte, const std::string& first);
  void handle(const FormatRow& row, const std::string& data);
  void text(int b);
  void lineEnd(Code c, bool hasCode);
  void lineStart();
  void tab();
  void mergeField();
  void toggle(int attribute);
  void closeAttributes(int* keep);
  void runningHead(int kind, const std::string& data);
  void note();
  void comment();
  void font(const std::string& data);
  void identification(const std::string& data);
  void release(const std::string& data);
  void prefixSetting(uint8_t byte, const std::string& data);
  void ruler(const std::string& data);
  void body();
  void writeMargins(int oldLeft, int oldRight);
  void writeStops();
  void readPrinterFile(const std::string& name);
  void readConfiguration();
  int number(const std::string& data, size_t from = 0, size_t digits = 3);

  Engine& eng_;
  Streams& io_;
  other::HeldOutput hold_;
  // body_ turns true once, at the end of body(). Until then codes are kept raw, and settings such
  // as margins, offsets and justification are stored without a code of their own.
  bool body_ = false, doubtful_ = false;
  int pageLength_ = 66, textLines_ = 54, pageWidth_ = 85, top_ = 6, bottom_ = 6, linesPerInch_ = 6, pitch_ = 10;
  // left_ and right_ are the margins in force, with indents applied; baseLeft_ and baseRight_ are
  // the ruler's, from which lineStart() counts the indents anew.
  int left_ = 1, right_ = 65, column_ = 1, currentFont_ = 0;
  // Column and kind, 'D' for decimal or 'L'. The searches take the first match from either end, so
  // they rely on ascending columns.
  std::vector<std::pair<int, char>> stops_;
  int indentLevels_ = 0, tabLevels_ = 0, leftIndent_ = 0, rightIndent_ = 0;
  // lineStart_ is true from a line end until lineStart() has run for the new line; afterSoftEnd_
  // tells whether that line continues a paragraph.
  bool indentsChanged_ = false, lineStart_ = true, afterSoftEnd_ = false;
  int baseLeft_ = 1, baseRight_ = 65;
  int evenOffset_ = 0, oddOffset_ = 0, columns_ = 1, gutter_ = 0, secondGutter_ = 0;
  int attributes_[ATTRIBUTES] = {};
  bool hyphenation_ = false, widow_ = false, justify_ = false, endnotes_ = false;
  int underlineMode_ = 2, lineNumberFlags_ = 0, lineNumberOffset_ = 0;
  char alignment_ = 'N';
  int bin_ = 0;
  bool hardPageBreaks_ = false, hardColumnBreak_ = false;
  bool centre_ = false, flushRight_ = false;
  // Where the text to be aligned begins in the output, and the column it began at; lineEnd() gets
  // the text's length from the latter.
  uint32_t alignMark_ = 0;
  int alignColumn_ = 1;
  // The index into heads_ is the code byte less 40h: 0 to 2 for headers, 3 to 5 for footers.
  Collection heads_[6], note_, comment_;
  bool headWritten_[6] = {};
  int noteNumber_ = 0;
  bool indexMarkOpen_[4] = {};
  // Filled from the printer file. An entry with an empty name counts as absent, so without that
  // file font codes change nothing.
  std::array<Font, FONTS> fonts_{};
  std::array<int, LINE_HEIGHTS> lineHeights_{};
};

void Ws2000Reader::run() {
  for (int b; (b = next()) >= 0;) {
    switch (b) {
      case CODE_MARK: formatCode(); break;
      case 0x08: {
        // An overstrike takes one printable byte as its parameter. Before any other byte it is
        // written empty, and that byte goes back so that the loop treats it in its usual way; a
        // tab, line end or 7Fh after it thus still works.
        const int c = next();
        beginCode(io_, Code::OVERSTRIKE);
        if (c >= 0x20 && c <= 0x7E) {
          const char t[2] = {static_cast<char>(c), 0};
          writeTextParam(io_, t);
          endCode(io_);
          break;
        }
        endCode(io_);
        if (c >= 0 && c != 0x08 && c != 0x09 && c != 0x0A && c != 0x0D && c != CODE_MARK) untranslated(0, {c});
        io_.ungetByte(c);
        break;
      }
      case 0x09: tab(); break;
      // Before the body a hard line end writes no code unless a running head is being collected,
      // but lineEnd() still resets the column and counts the line.
      case 0x0A: lineEnd(roleCode("hard new-line"), body_ || heads_[0].open || heads_[1].open || heads_[2].open ||
                                                        heads_[3].open || heads_[4].open || heads_[5].open); break;
      case 0x0D: lineEnd(roleCode("soft new-line"), true); break;
      default:
        if (b >= 0x80) {
          beginCode(io_, roleCode("extended-character"));
          // Gathers a run of bytes from 80h up into one code. Each byte after the first is looked
          // at, pushed back and read again by the loop, so the byte that ends the run is left for
          // run().
          for (int h = b; h >= 0x80; h = next()) {
            hex(h);
            ++column_;
            const int n = next();
            if (n < 0x80) {
              io_.ungetByte(n);
              break;
            }
            io_.ungetByte(n);
          }
          endCode(io_);
        } else {
          text(b);
        }
    }
  }
}

void Ws2000Reader::text(int b) {
  // Comes before any output, as it may write margins and tabs that belong ahead of the first
  // character.
  lineStart();
  if (b < 0x20) {
    hexes(roleCode("control-character"), {b});
    return;
  }
  if (b == '&') {
    mergeField();
    return;
  }
  io_.putByte(static_cast<uint8_t>(b));
  ++column_;
}

// "&%date&", "&%time&" and "&%page&", in any case; anything else is text.
void Ws2000Reader::mergeField() {
  std::string seen;
  // Reads at most 10 bytes and stops early at '&', 7Fh or a control byte. The stopping byte is
  // part of what was seen, so a full match includes its closing '&'.
  for (int c; seen.size() < MERGE_LOOK && (c = next()) >= 0;) {
    seen += static_cast<char>(c);
    if (c == '&' || c == CODE_MARK || c < 0x20) break;
  }
  std::string upper = seen;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
  if (upper == "%DATE&" || upper == "%TIME&") {
    writeDateTimeCode(io_, upper == "%DATE&" ? DATE_PICTURE : TIME_PICTURE);
    return;
  }
  if (upper == "%PAGE&") {
    code(roleCode("page-number"));
    return;
  }
  // Only the first '&' goes out as text. The rest is pushed back last byte first, so it is read
  // again in its old order: in "&&%page&" the second '&' comes back and starts the page field.
  io_.putByte('&');
  ++column_;
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) io_.ungetByte(static_cast<uint8_t>(*it));
}

void Ws2000Reader::tab() {
  lineStart();
  // Takes the first stop right of the column. With stops at 6 and 11 and column 6 the tab goes to
  // 11, since a stop at the column itself does not count. Past the last stop the column moves by
  // one.
  for (const auto& [position, kind] : stops_)
    if (position > column_) {
      code(kind == 'D' ? roleCode("decimal-tab") : roleCode("tab"));
      column_ = position;
      return;
    }
  code(roleCode("tab"));
  ++column_;
}

// Paragraph indents and tab levels at the first character of a line, and
// margins moved by indent codes.
void Ws2000Reader::lineStart() {
  // Does its work once per line; text(), tab() and an indent code at the start of a line all call
  // it.
  if (!lineStart_) return;
  lineStart_ = false;
  if (indentsChanged_) {
    indentsChanged_ = false;
    const int oldLeft = left_, oldRight = right_;
    // Starts from the ruler's margin rather than the present one, as the levels are totals. With a
    // base of 1, stops at 6 and 11 and two left levels the margin becomes 11; levels beyond the
    // last stop have no effect.
    left_ = baseLeft_;
    for (int i = 0; i < leftIndent_; ++i) {
      auto s = std::find_if(stops_.begin(), stops_.end(), [&](const auto& p) { return p.first > left_; });
      if (s == stops_.end()) break;
      left_ = s->first;
    }
    right_ = baseRight_;
    for (int i = 0; i < rightIndent_; ++i) {
      // Searches from the right for the next stop inside the margin: from 65, with stops at 55 and
      // 60, one level gives 60. It ends before the right margin could reach the left one.
      auto s = std::find_if(stops_.rbegin(), stops_.rend(), [&](const auto& p) { return p.first < right_; });
      if (s == stops_.rend() || s->first <= left_) break;
      right_ = s->first;
    }
    if (left_ != oldLeft || right_ != oldRight) writeMargins(oldLeft, oldRight);
    column_ = left_;
  }
  // The levels below belong to the first line of a paragraph, so a line after a soft end skips
  // them, while the margins above apply to both.
  if (afterSoftEnd_) return;
  if (indentLevels_ > 0) {
    untranslated(2, {indentLevels_});
    // Walks the stops without touching column_, then takes the whole distance back. From column 1
    // with stops at 6 and 11, two levels write the moves 1 to 6 and 6 to 11 and a back-tab of 10.
    int from = column_, moved = 0;
    for (int i = 0; i < indentLevels_; ++i) {
      auto s = std::find_if(stops_.begin(), stops_.end(), [&](const auto& p) { return p.first > from; });
      if (s == stops_.end()) break;
      decimals(roleCode("indent-to-tab"), {from, s->first});
      moved += s->first - from;
      from = s->first;
    }
    if (moved > 0) decimals(roleCode("back-tab"), {moved});
  }
  if (tabLevels_ > 0) {
    untranslated(1, {tabLevels_});
    for (int i = 0; i < tabLevels_; ++i) code(roleCode("tab"));
  }
}

void Ws2000Reader::lineEnd(Code c, bool hasCode) {
  // The start code needs the length of the text, known only now. So the output since alignMark_ is
  // held, the start code written, and the text released behind it. If both flags are set, centring
  // wins.
  if (centre_ || flushRight_) {
    const int length = column_ - alignColumn_;
    const int32_t n = other::holdOutput(eng_, hold_, alignMark_);
    if (centre_) {
      // With margins 1 and 65 the middle is 65 / 2 + 1 = 33; a text of 10 columns then starts at
      // 33 - 11 / 2 = 28.
      const int middle = (right_ - left_ + 1) / 2 + left_;
      decimals(roleCode("centre-start"), {0, middle, middle - (length + 1) / 2});
    } else {
      // With margins 1 and 65 and a text running from column 1 to 11, the values are 65 for the
      // edge and 56 for the start, so its 10 characters fill 56 to 65.
      decimals(roleCode("flush-right-start"), {10, right_ + left_ - 1, right_ + left_ + alignColumn_ - column_});
    }
    other::releaseHeldOutput(eng_, hold_, n);
    code(centre_ ? roleCode("centre-end") : roleCode("flush-right-end"));
    centre_ = flushRight_ = false;
  }
  // Inside a comment the lines are parted by this separator instead of a line-end code, whatever
  // the kind of line end.
  if (comment_.open) io_.putByte(IDF_US);
  else if (hasCode) code(c);
  for (Collection& h : heads_) h.lines += h.open ? 1 : 0;
  if (note_.open) ++note_.lines;
  column_ = left_;
  lineStart_ = true;
  afterSoftEnd_ = c == roleCode("soft new-line");
  // A hard line end closes the paragraph, and its indent and tab levels go with it; after a soft
  // one they stay set, though lineStart() passes over them.
  if (c == roleCode("hard new-line")) indentLevels_ = tabLevels_ = 0;
}

// ---- format codes

// The code's data up to its closing 7Fh (or the end of the input). A kept
// code is written as it is read, so one of any length passes through; the
// handler sees the first 4096 bytes of the data.
std::string Ws2000Reader::readData(bool keep, uint8_t byte) {
  if (keep) {
    beginCode(io_, roleCode("untranslated-format"));
    for (int v : {3, int{CODE_MARK}, static_cast<int>(byte)}) hex(v);
  }
  std::string data;
  for (int b; (b = next()) >= 0;) {
    if (keep) hex(b);
    if (b == CODE_MARK) break;
    // Bytes past the limit are still read, so the input goes on after the closing 7Fh and not in
    // the middle of the data.
    if (data.size() < WORK_BUFFER) data += static_cast<char>(b);
  }
  if (keep) endCode(io_);
  return data;
}

// A pair kept whole: its first code, the text, the matching closing code.
void Ws2000Reader::keptPair(uint8_t byte, const std::string& first) {
  beginCode(io_, roleCode("untranslated-format"));
  for (int v : {4, int{CODE_MARK}, static_cast<int>(byte)}) hex(v);
  for (char c : first) hex(static_cast<uint8_t>(c));
  // readData() leaves the closing 7Fh out of its result, so it is written back here.
  hex(CODE_MARK);
  // mark says the last byte was 7Fh; closing says 7Fh was followed by the pair's own byte. For 6Fh
  // the bytes 7F 6F set closing, the data after them is copied, and the next 7Fh ends the pair.
  bool mark = false, closing = false;
  for (int b; (b = next()) >= 0;) {
    hex(b);
    if (closing && b == CODE_MARK) break;
    if (mark && b == byte) closing = true;
    mark = !closing && b == CODE_MARK;
  }
  endCode(io_);
}

void Ws2000Reader::formatCode() {
  const int byte = next();
  if (byte < 0) return;
  const FormatRow* row = findFormatCode(static_cast<uint8_t>(byte));
  // An unknown code marks the document doubtful and its data is consumed. It is written raw before
  // the body and dropped after that.
  if (row == nullptr) {
    doubtful_ = true;
    readData(!body_, static_cast<uint8_t>(byte));
    return;
  }
  if (row->mode == KEPT_PAIR) {
    // Before the body the two codes of a pair are kept one by one, and the text between them goes
    // through run() as usual.
    if (!body_) {
      readData(true, row->byte);
      return;
    }
    keptPair(row->byte, readData(false, row->byte));
    return;
  }
  // Keeping a code does not replace handling it: the raw copy is written first, then the row's own
  // code, then handle() runs.
  const std::string data = readData(!body_ || row->mode == ALSO_KEPT, row->byte);
  if (row->code != NO_CODE) {
    if (row->asLineEnd) lineEnd(row->code, true);
    else code(row->code);
  }
  handle(*row, data);
}

// Reads up to `digits` decimal digits from `from`. No data there, or a first character that is no
// digit, raises the error; a later one just ends the number, so "12x" gives 12.
int Ws2000Reader::number(const std::string& data, size_t from, size_t digits) {
  int v = 0;
  for (size_t i = from; i < from + digits && i < data.size(); ++i) {
    if (!std::isdigit(static_cast<uint8_t>(data[i]))) {
      if (i == from) eng_.raiseError(ERR_INVALID_DOCUMENT);
      break;
    }
    v = v * 10 + (data[i] - '0');
  }
  if (from >= data.size()) eng_.raiseError(ERR_INVALID_DOCUMENT);
  return v;
}

void Ws2000Reader::handle(const FormatRow& row, const std::string& data) {
  switch (row.handler) {
    case H::NONE: break;
    // Takes all the remaining input, so run() finds the end next and stops.
    case H::REST_OF_DOCUMENT: {
      beginCode(io_, roleCode("untranslated-format"));
      hex(7);
      for (int b; (b = next()) >= 0;) hex(b);
      endCode(io_);
      break;
    }
    case H::SOFT_LINE_END: lineEnd(roleCode("soft new-line"), true); break;
    case H::TOGGLE: toggle(row.argument); break;
    case H::INDEX_ENTRY: {
      beginCode(io_, roleCode("index-entry"));
      hex(0x20);
      writeTextParam(io_, data.substr(0, 80));
      endCode(io_);
      hexes(roleCode("index-entry-end"), {0x20});
      break;
    }
    case H::CENTRE:
    case H::FLUSH_RIGHT:
      (row.handler == H::CENTRE ? centre_ : flushRight_) = true;
      // Nothing is written yet; lineEnd() builds the code when the length is known.
      alignMark_ = io_.getTextCount();
      alignColumn_ = column_;
      break;
    case H::INDENT: {
      // A missing count, or one of 0, works as 1.
      const int count = std::max(1, static_cast<int>(data.empty() ? 1 : number(data, 0, data.size())));
      untranslated(row.argument, {count});
      // 14h adds left levels, 15h right ones, 16h takes left levels back but not below none, and
      // 17h clears both sides.
      if (row.byte == 0x14) leftIndent_ += count;
      else if (row.byte == 0x15) rightIndent_ += count;
      else if (row.byte == 0x16) leftIndent_ = std::max(0, leftIndent_ - count);
      else leftIndent_ = rightIndent_ = 0;
      indentsChanged_ = true;
      // At the start of a line the new margins apply at once; in the middle of one they wait for
      // the next line.
      if (lineStart_) lineStart();
      break;
    }
    case H::NOTE: note(); break;
    case H::FONT: font(data); break;
    case H::IDENTIFICATION: identification(data); break;
    case H::RELEASE: release(data); break;
    // The argument, 2 for indents and 1 for tabs, is also the kind lineStart() writes for the
    // level.
    case H::LEVEL: (row.argument == 2 ? indentLevels_ : tabLevels_) += 1; break;
    case H::HYPHENATION:
      hyphenation_ = !data.empty() && data[0] == '1';
      code(hyphenation_ ? roleCode("hyphenation-start") : roleCode("hyphenation-end"));
      break;
    case H::UNDERLINE_MODE: {
      const int mode = !data.empty() && data[0] == '1' ? 0 : 2;
      decimals(roleCode("underline-mode"), {mode, mode});
      underlineMode_ = mode;
      break;
    }
    case H::RAW_TEXT:
      beginCode(io_, roleCode("raw settings"));
      writeTextParam(io_, data.substr(0, 255));
      endCode(io_);
      break;
    case H::WIDOW:
      widow_ = !data.empty() && data[0] == '1';
      code(widow_ ? roleCode("widow-control-end") : roleCode("widow-control-start"));
      break;
    case H::PREFIX_SETTING: prefixSetting(row.byte, data); break;
    case H::RUNNING_HEAD: runningHead(row.argument, data); break;
    case H::COMMENT: comment(); break;
    case H::PAGE_BREAK: code(hardPageBreaks_ ? roleCode("hard page-break") : roleCode("soft page-break")); break;
    case H::BREAK_KIND: {
      const int v = number(data);
      // 255 makes the page-break codes hard from here on, while 254 affects only the next column
      // break, which clears it again. Other values ask for that many lines to be kept together.
      if (v == 255) hardPageBreaks_ = true;
      else if (v == 254) hardColumnBreak_ = true;
      else decimals(roleCode("keep-together"), {v});
      break;
    }
    case H::PAGE_NUMBER: {
      const int v = number(data, 0, 5);
      beginCode(io_, roleCode("page-number-value"));
      // High byte first: page 300 is written as 1 and 44.
      for (int b : {0, 0, v >> 8, v & 0xFF}) hex(b);
      endCode(io_);
      break;
    }
    case H::INCLUDE:
      beginCode(io_, roleCode("include-file"));
      writeTextParam(io_, data.substr(0, 80));
      endCode(io_);
      break;
    case H::COLUMN_BREAK:
      code(hardColumnBreak_ ? roleCode("hard column-break") : roleCode("soft column-break"));
      hardColumnBreak_ = false;
      break;
    case H::NEW_COLUMNS: {
      const int count = data.empty() ? 1 : number(data);
      // Ends the old layout before columns_ changes: one break for each column after the first,
      // then the end code.
      for (int i = 1; i < columns_; ++i) code(roleCode("hard column-break"));
      if (columns_ > 1) code(roleCode("columns-end"));
      columns_ = std::max(count, 1);
      if (columns_ > 1) {
        // What the gutters leave is shared out, at least one column wide each. Margins 1 and 65,
        // two columns and a gutter of 5 give a width of 30, hence 1 to 30 and 36 to 65.
        const int width = std::max((right_ - left_ + 1 - gutter_ * (columns_ - 1)) / columns_, 1);
        beginCode(io_, roleCode("columns"));
        hex(1);
        dec(columns_);
        for (int i = 0, at = left_; i < columns_; ++i, at += width + gutter_) {
          dec(at);
          dec(at + width - 1);
          dec(0);
        }
        endCode(io_);
        code(roleCode("columns-start"));
      }
      break;
    }
    case H::RULER: ruler(data); break;
    case H::JUSTIFY:
      justify_ = !data.empty() && data[0] == '1';
      if (body_) code(justify_ ? roleCode("justify-start") : roleCode("justify-end"));
      break;
    case H::NOTE_KIND: {
      const int v = data.empty() ? 0 : number(data, 0, data.size());
      // Read by note(), which writes 2 for an endnote and 0 for a footnote.
      endnotes_ = v == 1 || v == 11;
      break;
    }
    case H::LINE_HEIGHT: {
      const int index = data.empty() ? 0 : number(data, 0, data.size());
      // Bounded by the table; an index beyond it has no height.
      const int height = index >= 0 && index < static_cast<int>(LINE_HEIGHTS) ? lineHeights_[index] : 0;
      if (height > 0) {
        decimals(roleCode("lines-per-inch"), {linesPerInch_, 1440 / height});
        decimals(roleCode("line-height"), {height});
        linesPerInch_ = 1440 / height;
      } else {
        decimals(roleCode("lines-per-inch"), {linesPerInch_, linesPerInch_});
      }
      break;
    }
    case H::BIN: {
      const int v = number(data);
      decimals(roleCode("bin-select"), {bin_, v});
      bin_ = v;
      break;
    }
    case H::INDEX_MARK: {
      bool& open = indexMarkOpen_[row.argument];
      // One code serves for both ends of an entry. The four kinds open and close independently of
      // each other.
      hexes(open ? roleCode("index-entry-end") : roleCode("index-entry"), {row.argument});
      open = !open;
      break;
    }
    case H::LINE_NUMBERING: {
      if (data.size() < 2) eng_.raiseError(ERR_INVALID_DOCUMENT);
      // "11" gives 80h + 21h = A1h and "00" gives 01h. The flags are thus never 0 once numbering
      // is set, and body() takes 0 to mean that none was asked for.
      const int flags = (data[1] == '1' ? 0x80 : 0) + (data[0] == '1' ? 0x21 : 0x01);
      const int offset = oddOffset_ >= 3 ? oddOffset_ - 3 : 0;
      if (body_) {
        beginCode(io_, roleCode("line-numbering"));
        hex(lineNumberFlags_);
        dec(lineNumberOffset_);
        hex(flags);
        dec(offset);
        endCode(io_);
      }
      lineNumberFlags_ = flags;
      lineNumberOffset_ = offset;
      break;
    }
    case H::BODY: body(); break;
    case H::PAGE_OFFSET:
      (row.argument == 0 ? evenOffset_ : oddOffset_) = number(data);
      if (body_) decimals(row.argument == 0 ? roleCode("even-page-offset") : roleCode("binding-gutter"),
                          {row.argument == 0 ? evenOffset_ : oddOffset_});
      break;
    case H::PAGE_LENGTH: {
      const int length = number(data);
      // Written before the fields change, as the code carries old and new values: going from 66 to
      // 84 with margins of 6 writes 66, 54, 84, 72.
      if (body_) decimals(roleCode("page-length"), {pageLength_, textLines_, length, length - top_ - bottom_});
      pageLength_ = length;
      textLines_ = length - top_ - bottom_;
      break;
    }
    case H::TOP_BOTTOM: {
      const int v = number(data);
      if (row.argument == 0) {
        // Text lines are what both margins leave of the page: a top margin of 10 on 66 lines with
        // 6 at the bottom gives 50.
        textLines_ = pageLength_ - v - bottom_;
        if (body_) decimals(roleCode("top-margin"), {top_, v, textLines_});
        top_ = v;
      } else {
        textLines_ = pageLength_ - top_ - v;
        if (body_) decimals(roleCode("bottom-margin"), {v, textLines_});
        bottom_ = v;
      }
      break;
    }
  }
}

void Ws2000Reader::toggle(int attribute) {
  code(attributes_[attribute] != 0 ? ATTRIBUTE_OFF[attribute] : ATTRIBUTE_ON[attribute]);
  attributes_[attribute] ^= 1;
}

// Ends the attributes opened since `keep` was taken and opens those it held.
void Ws2000Reader::closeAttributes(int* keep) {
  for (int a = 0; a < ATTRIBUTES; ++a)
    if (attributes_[a] != 0) code(ATTRIBUTE_OFF[a]);
  for (int a = 0; a < ATTRIBUTES; ++a)
    if ((attributes_[a] = keep[a]) != 0) code(ATTRIBUTE_ON[a]);
}

// 40h-45h: even, odd and all-page heads, then the same for feet.
void Ws2000Reader::runningHead(int kind, const std::string& data) {
  (void)data;
  Collection& c = heads_[kind];
  // The first code of a kind opens the collection and the next of that kind closes it. The
  // attributes in force are saved and cleared, so that toggles inside the head start from off.
  if (!c.open) {
    c = Collection{};
    c.open = true;
    c.mark = io_.getTextCount();
    c.left = left_;
    c.right = right_;
    std::copy(std::begin(attributes_), std::end(attributes_), c.attributes);
    std::fill(std::begin(attributes_), std::end(attributes_), 0);
    return;
  }
  // Holds back the head's text, so that codes ending earlier heads and the start code can go
  // before it.
  const int32_t n = other::holdOutput(eng_, hold_, c.mark);
  const bool head = kind < 3;
  const int base = head ? 0 : 3;
  // Kinds of the running-head-end code: even, odd, all.
  static constexpr int HEAD_KINDS[3] = {16, 8, 4}, FOOT_KINDS[3] = {18, 10, 6};
  const int* kinds = head ? HEAD_KINDS : FOOT_KINDS;
  if (kind % 3 == 2) {
    // An all-page head ends the even and odd heads written before it.
    for (int pair = 0; pair < 2; ++pair) {
      if (!headWritten_[base + pair]) continue;
      // An empty head, all zeros and no lines, cancels the one written earlier; clearing its flag
      // keeps that from happening twice.
      beginCode(io_, head ? roleCode("header-start") : roleCode("footer-start"));
      hex(0);
      for (int v : {0, 0, 0, 0, 0}) dec(v);
      endCode(io_);
      beginCode(io_, roleCode("running-head-end"));
      dec(0);
      hex(kinds[pair]);
      endCode(io_);
      headWritten_[base + pair] = false;
    }
  }
  beginCode(io_, head ? roleCode("header-start") : roleCode("footer-start"));
  hex(0);
  for (int v : {0, c.left, c.right, 1, 0}) dec(v);
  endCode(io_);
  other::releaseHeldOutput(eng_, hold_, n);
  // Attributes left open inside the head end before its end code, and those of the text around it
  // are opened again.
  closeAttributes(c.attributes);
  const int pairKind = kind % 3;
  // For even and odd heads, one more than the kind says that the other of the pair is in force: an
  // odd header after an even one writes 8 + 1 = 9.
  const bool otherHeld = pairKind < 2 && headWritten_[base + 1 - pairKind];
  beginCode(io_, roleCode("running-head-end"));
  dec(c.lines * 2);
  hex(kinds[pairKind] + (otherHeld ? 1 : 0));
  endCode(io_);
  headWritten_[kind] = true;
  c.open = false;
  left_ = c.left;
  right_ = c.right;
}

void Ws2000Reader::note() {
  Collection& c = note_;
  // Opens and closes on alternate codes like runningHead(), but leaves the attributes alone.
  if (!c.open) {
    c = Collection{};
    c.open = true;
    c.mark = io_.getTextCount();
    c.left = left_;
    c.right = right_;
    return;
  }
  const int32_t n = other::holdOutput(eng_, hold_, c.mark);
  // Counts closed notes; footnotes and endnotes share the one sequence.
  ++noteNumber_;
  beginCode(io_, roleCode("footnote"));
  for (int v : {endnotes_ ? 2 : 0, noteNumber_ >> 8, noteNumber_ & 0xFF, c.lines >> 8, c.lines & 0xFF, 0, c.lines, 1, 0xFF})
    hex(v);
  dec(left_);
  dec(right_);
  hex(0x8D);
  endCode(io_);
  other::releaseHeldOutput(eng_, hold_, n);
  code(roleCode("footnote-end"));
  // A ruler or indent inside the note may have moved the margins, so the old ones are put back
  // with a code of their own.
  if (left_ != c.left || right_ != c.right) {
    const int oldLeft = left_, oldRight = right_;
    left_ = c.left;
    right_ = c.right;
    writeMargins(oldLeft, oldRight);
  }
  c.open = false;
}

void Ws2000Reader::comment() {
  Collection& c = comment_;
  if (!c.open) {
    c = Collection{};
    c.open = true;
    c.mark = io_.getTextCount();
    return;
  }
  const int32_t n = other::holdOutput(eng_, hold_, c.mark);
  beginCode(io_, roleCode("hidden-text"));
  other::releaseHeldOutput(eng_, hold_, n);
  // lineEnd() puts this separator after each line of the comment; this one closes the last line.
  io_.putByte(IDF_US);
  endCode(io_);
  c.open = false;
}

// Two 2-digit numbers; the second times 4 is the printer font entry.
void Ws2000Reader::font(const std::string& data) {
  const int second = number(data, 2, 2);
  // Called only for its check: the first two characters must begin with a digit, though their
  // value is not used. "0103" thus picks entry 3 * 4 = 12.
  number(data, 0, 2);
  const size_t entry = static_cast<size_t>(second) * 4;
  // An entry beyond the table has no name, as one the file did not give.
  if (entry >= FONTS || fonts_[entry].name.empty()) {
    // Old and new values are alike, so the code stands in the output without changing the font,
    // and pitch_ and currentFont_ stay.
    decimals(roleCode("font-change"), {pitch_, currentFont_, pitch_, currentFont_});
    return;
  }
  const Font& f = fonts_[entry];
  // A width of 12 gives pitch 120 / 12 = 10; a width of 0 keeps the present pitch.
  const int pitch = f.width >= 1 ? 120 / f.width : pitch_;
  beginCode(io_, roleCode("font-change"));
  for (int v : {pitch_, currentFont_, pitch, static_cast<int>(entry), f.width * 20}) dec(v);
  writeTextParam(io_, f.name);
  dec(f.flags[0]);
  dec(f.flags[1]);
  endCode(io_);
  pitch_ = pitch;
  currentFont_ = static_cast<int>(entry);
}

// "WS2000", a second word and a number of up to 6 characters; the
// printer description file's name after the first 16 bytes, to FFh.
void Ws2000Reader::identification(const std::string& data) {
  size_t at = 6;
  bool ok = data.compare(0, 6, "WS2000") == 0;
  // Both helpers move the shared position `at` and stop at byte 16, where the file name begins, so
  // their calls must stay in this order.
  auto blanks = [&] { while (at < data.size() && at < 16 && data[at] == ' ') ++at; };
  auto word = [&] {
    const size_t from = at;
    while (at < data.size() && at < 16 && data[at] != ' ') ++at;
    return at - from;
  };
  blanks();
  ok = ok && word() > 0;
  blanks();
  const size_t numberLength = word();
  ok = ok && numberLength > 0 && numberLength <= 6;
  if (!ok) eng_.raiseError(ERR_INVALID_DOCUMENT);
  std::string name;
  for (size_t i = 16; i < data.size() && i < 31 && static_cast<uint8_t>(data[i]) != 0xFF; ++i) name += data[i];
  while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
  // The printer file comes first, since the configuration finds its fonts by the names loaded
  // here.
  readPrinterFile(name);
  readConfiguration();
}

// Releases of 3.x at most; a 3.x release is 3.00 or 3.50.
void Ws2000Reader::release(const std::string& data) {
  const std::string_view d(data);
  // The size test comes before d[8] and also keeps substr(9) in range, as that throws beyond the
  // end. "Release 2" passes, "Release 3.50" passes, "Release 3.10" raises the error.
  bool ok = d.substr(0, 8) == "Release " && d.size() >= 9 && d[8] >= '0' && d[8] <= '3';
  if (ok && d[8] == '3') ok = d.substr(9, 3) == ".00" || d.substr(9, 3) == ".50";
  if (!ok) eng_.raiseError(ERR_INVALID_DOCUMENT);
}

// Only stores values and writes no code of its own. Top and bottom margins leave textLines_ alone
// here, because 61h gives that number itself.
void Ws2000Reader::prefixSetting(uint8_t byte, const std::string& data) {
  switch (byte) {
    case 0x3A: widow_ = !data.empty() && data[0] == '1'; break;
    case 0x5C: evenOffset_ = number(data); break;
    case 0x5D: oddOffset_ = number(data); break;
    case 0x5E: top_ = number(data); break;
    case 0x5F: bottom_ = number(data); break;
    case 0x60:
      columns_ = std::max(number(data), 1);
      // Three digits each: "002005010" means 2 columns, a gutter of 5 and a second one of 10.
      // Missing gutters count as 0.
      gutter_ = data.size() >= 6 ? number(data, 3) : 0;
      secondGutter_ = data.size() >= 9 ? number(data, 6) : 0;
      break;
    case 0x61: textLines_ = number(data); break;
    case 0x65: hyphenation_ = !data.empty() && data[0] == '1'; break;
    case 0x66: underlineMode_ = !data.empty() && data[0] == '1' ? 0 : 2; break;
    default: break;
  }
}

void Ws2000Reader::ruler(const std::string& data) {
  // Bytes 64 and 65 hold the margins, so shorter data has none to give and the old ruler stays.
  if (data.size() < 66) return;
  const int oldLeft = left_, oldRight = right_;
  // Columns are stored one higher than used: a byte of 2 means column 1. Base and current margins
  // are set together, so the ruler takes effect at once.
  baseLeft_ = left_ = static_cast<uint8_t>(data[64]) - 1;
  baseRight_ = right_ = static_cast<uint8_t>(data[65]) - 1;
  stops_.clear();
  // Pairs of kind and column follow until FFh, the end of the data or a full table.
  for (size_t i = 66; i + 1 < data.size() && static_cast<uint8_t>(data[i]) != 0xFF && stops_.size() < TAB_STOP_COLUMNS; i += 2)
    stops_.emplace_back(static_cast<uint8_t>(data[i + 1]) - 1, data[i] == 'D' ? 'D' : 'L');
  if (body_) {
    writeMargins(oldLeft, oldRight);
    writeStops();
  }
}

void Ws2000Reader::writeMargins(int oldLeft, int oldRight) { decimals(roleCode("margins"), {oldLeft, oldRight, left_, right_}); }

void Ws2000Reader::writeStops() {
  TabStopTable& t = eng_.tabs;
  // The engine's table is rebuilt from scratch, so no stop of an earlier ruler remains in it.
  t = TabStopTable{};
  t.count = static_cast<uint16_t>(std::min(stops_.size(), static_cast<size_t>(TAB_STOP_COLUMNS)));
  for (size_t i = 0; i < t.count; ++i) {
    // A column byte of 0 became -1 in ruler(); unclamped it would turn into 65535 here.
    t.positions[i] = static_cast<uint16_t>(std::max(stops_[i].first, 0));
    if (i < t.kinds.size()) t.kinds[i] = stops_[i].second == 'D' ? 'D' : 'L';
  }
  writeTabStops(eng_, 0);
}

void Ws2000Reader::body() {
  // A second body code has no effect; the settings are written just once.
  if (body_) return;
  untranslated(5);
  // There is no earlier setting to name, so old and new values are the same here and in the codes
  // below that carry both.
  decimals(roleCode("page-length"), {pageLength_, textLines_, pageLength_, textLines_});
  decimals(roleCode("top-margin"), {top_, top_});
  decimals(roleCode("bottom-margin"), {bottom_});
  decimals(roleCode("page-width"), {pageWidth_});
  decimals(roleCode("binding-gutter"), {oddOffset_});
  decimals(roleCode("even-page-offset"), {evenOffset_});
  decimals(roleCode("margins"), {left_, right_, left_, right_});
  writeStops();
  decimals(roleCode("lines-per-inch"), {6, 6});
  if (justify_) code(roleCode("justify-start"));
  if (widow_) code(roleCode("widow-control-end"));
  if (hyphenation_) code(roleCode("hyphenation-start"));
  decimals(roleCode("underline-mode"), {underlineMode_, underlineMode_});
  if (lineNumberFlags_ != 0) {
    beginCode(io_, roleCode("line-numbering"));
    hex(0);
    dec(0);
    hex(lineNumberFlags_);
    dec(lineNumberOffset_);
    endCode(io_);
  }
  if (alignment_ != 'N') {
    beginCode(io_, roleCode("alignment"));
    dec(0);
    dec(alignment_ == 'A' ? 8 : alignment_ == 'C' ? 6 : alignment_ == 'R' ? 7 : 5);
    hex(0);
    hex(0x10);
    endCode(io_);
  }
  untranslated(6);
  if (columns_ > 1) {
    const int width = std::max((right_ - left_ + 1 - gutter_ * (columns_ - 1)) / columns_, 1);
    beginCode(io_, roleCode("columns"));
    hex(1);
    dec(columns_);
    for (int i = 0, at = left_; i < columns_; ++i, at += width + gutter_) {
      dec(at);
      dec(at + width - 1);
      dec(0);
    }
    endCode(io_);
    code(roleCode("columns-start"));
  }
  // Set last: from here on codes are handled without a raw copy unless their row asks for one, and
  // changed settings write their codes directly.
  body_ = true;
  column_ = left_;
}

// ---- companion files

void Ws2000Reader::readPrinterFile(const std::string& name) {
  const int handle = openCompanionFile(eng_.files, eng_.options.document, name);
  // A missing printer file is no error: fonts and line heights stay empty, and the codes that use
  // them keep the present values.
  if (handle < 0) return;
  std::vector<uint8_t> file(65536);
  const int32_t got = eng_.files.readFile(handle, file.data(), static_cast<uint32_t>(file.size()));
  eng_.files.closeFile(handle);
  if (got <= 0) return;
  file.resize(static_cast<size_t>(got));
  // Gives -1 beyond the end, which the tests below reject, so a short file just yields fewer fonts
  // and heights.
  auto wordAt = [&](size_t at) -> int { return at + 2 <= file.size() ? wp::readWordAt(file.data() + at) : -1; };
  for (size_t i = 0; i < FONTS; ++i) {
    const int offset = wordAt(186 + 2 * i);
    // An offset of 0 or less means no font, and the whole 54-byte record must lie inside the file.
    if (offset <= 0 || static_cast<size_t>(offset) + FONT_RECORD > file.size()) continue;
    const uint8_t* record = file.data() + offset;
    // The name: cut at a digit or at two blanks; single blanks go.
    std::string n;
    // "Courier 10" gives "Courier": the single blank is skipped and the digit ends the name.
    // "Letter Gothic" gives "LetterGothic".
    for (size_t k = 0; k < 15 && record[k] != 0; ++k) {
      if (std::isdigit(record[k])) break;
      if (record[k] == ' ') {
        if (k + 1 < 15 && record[k + 1] == ' ') break;
        continue;
      }
      n += static_cast<char>(record[k] < 0x20 ? ' ' : record[k]);
    }
    fonts_[i].name = n;
    fonts_[i].flags[0] = record[23];
    fonts_[i].width = wp::readWordAt(record + 34);
  }
  // A divisor of 0 gives no line heights.
  const int divisor = wordAt(144);
  for (size_t i = 0; i < LINE_HEIGHTS && divisor > 0; ++i) {
    const int h = wordAt(290 + 2 * i);
    // Converts to 1440ths of an inch: 8 with a divisor of 48 gives 240. A height of 0 or one
    // beyond the file stays 0, which handle() takes as none.
    lineHeights_[i] = h > 0 ? static_cast<int>(static_cast<long>(h) * 1440 / divisor) : 0;
  }
}

// "name,hexvalue" lines: bit 15 sets a font's first flag, bit 10 its second.
void Ws2000Reader::readConfiguration() {
  const int handle = openCompanionFile(eng_.files, eng_.options.document, "WS2.CON");
  if (handle < 0) return;
  std::string text(32768, '\0');
  const int32_t got = eng_.files.readFile(handle, text.data(), static_cast<uint32_t>(text.size()));
  eng_.files.closeFile(handle);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  // The text ends at the first 1Ah; without one find() gives npos and all of it stays.
  text = text.substr(0, text.find('\x1A'));
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    // The last line may lack its CR LF; `at` then passes the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    const size_t comma = line.find(',');
    // A line with no name is skipped, as an empty name would match each loaded font.
    if (comma == std::string::npos || comma == 0) continue;
    const std::string name = line.substr(0, comma);
    const unsigned long value = std::strtoul(line.c_str() + comma + 1, nullptr, 16);
    for (Font& f : fonts_) {
      // The name has to match only the start of the font's, so "Times" also sets the flags of
      // "TimesRoman". Flags are only set here; those from the printer file are never cleared.
      if (f.name.empty() || f.name.compare(0, name.size(), name) != 0) continue;
      if (value & 0x8000) f.flags[0] = 1;
      if (value & 0x0400) f.flags[1] = 1;
    }
  }
}

}  // namespace

int convertWordStar2000(Engine& eng, int argc, char** argv) {
  // Must come first, since the title depends on an option it reads.
  eng.parseCommandLine(argc, argv);
  const char* banner = eng.options.variant.size() > 0 && eng.options.variant[0] == '1' ? "WORDSTAR 2000 3.5" : "WORDSTAR 2000 3.0";
  Ws2000Reader reader(eng);
  // The frame calls back into the reader, which the lambdas hold by reference, so it has to live
  // until this returns. The doubtful state is asked through a function because it can change
  // during the run.
  runReaderFrame(eng, {.title = banner,
                       .ioBuffer = BUFFER_SIZE,
                       .convert = [&] { reader.run(); },
                       .sourceFormat = WORDSTAR_2000_SOURCE_FORMAT,
                       .countText = true,
                       .doubtful = [&] { return reader.doubtful(); }});
}

}  // namespace vxr::conv::doswp
