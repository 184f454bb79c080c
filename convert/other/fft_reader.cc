/*
 * Turns a final-form text stream in EBCDIC into the engine's codes, one input byte at a time. Each
 * byte selects a row of a 256-row table, which may close an open alignment, write a code, run a
 * handler, reset the line and set the underline mark, in that order. Byte 2Bh opens a multi-byte
 * control, whose parameters are gathered first and then handled by kind and function. Column,
 * blank run, margins and tab stops are tracked between bytes, because centring and flush right
 * have to be inferred from blanks and backspaces. Many codes carry the old value beside the new
 * one, so a tracked field is replaced after its code is written, or saved first.
 */
#include "convert/other/fft_reader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "convert/doswp/tab_bitmap.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/other/dca_core.h"
#include "convert/other/hold_output.h"

namespace vxr::conv::other {

namespace {

constexpr uint32_t BUFFER_SIZE = 8192;
// Stops past this number in one tab-stops control are dropped.
constexpr size_t MAX_TAB_STOPS = 32;
constexpr size_t SCAN_LIMIT = 1024;  // the read-ahead of a blank and backspace run
// Marks a dispatch row that writes no code of its own.
constexpr Code NO_CODE = Code::UNCONVERTED;

// Character sets by their two identifiers.
struct CharacterSet {
  uint16_t graphic, codePage;
  bool operator==(const CharacterSet&) const = default;
};
constexpr CharacterSet DEFAULT_SET{337, 256}, SYMBOL_SET{340, 259}, OTHER_LATIN_SET{103, 256};

// The symbol set's characters, searched in this order. The set's 5Eh is
// the not sign's place in every EBCDIC table, as code page 259 has it.
struct SymbolPair {
  uint8_t from, to;
};
// A byte not listed is written by character() as a control character with its own value. Several
// bytes share a target (50h and 5Eh both give F3h), so the table can't be turned round.
constexpr SymbolPair SYMBOLS[] = {
    {0x4E, 0xA9}, {0x4F, 0xFB}, {0x50, 0xF3}, {0x52, 0xDE}, {0x53, 0xDD}, {0x54, 0xDC}, {0x5B, 0xF9}, {0x5C, 0xAA},
    {0x5E, 0xF3}, {0x61, 0xF2}, {0x64, 0xB1}, {0x6B, 0x0C}, {0x6C, 0x0B}, {0x70, 0xEF}, {0x75, 0x1C}, {0x7A, 0xF6},
    {0x7B, 0xF1}, {0x7C, 0xF8}, {0x7F, 0xFA}, {0x80, 0xDF}, {0x81, 0xE0}, {0x82, 0xE1}, {0x84, 0xED}, {0x85, 0xEE},
    {0x86, 0xE3}, {0x8A, 0xDA}, {0x8B, 0xC3}, {0x8C, 0xC0}, {0x8D, 0xB3}, {0x94, 0xE6}, {0x9A, 0xC2}, {0x9B, 0xC5},
    {0x9C, 0xC1}, {0x9D, 0x04}, {0xA0, 0xF7}, {0xA2, 0xE5}, {0xA3, 0xE7}, {0xA6, 0xEB}, {0xAA, 0xBF}, {0xAB, 0xB4},
    {0xAC, 0xD9}, {0xAD, 0xC4}, {0xBC, 0xFA}, {0xBD, 0x9C}, {0xBE, 0x0F}, {0xBF, 0x9D}, {0xC2, 0xEC}, {0xC4, 0xE8},
    {0xC5, 0x1B}, {0xC8, 0x14}, {0xC9, 0x18}, {0xCB, 0x04}, {0xCE, 0xB3}, {0xCF, 0xB0}, {0xD2, 0x15}, {0xD3, 0xEA},
    {0xD6, 0x19}, {0xD8, 0xE2}, {0xD9, 0xE9}, {0xDA, 0xDB}, {0xDB, 0xFE}, {0xE2, 0xE4}, {0xE7, 0xF0}, {0xE9, 0xF7},
    {0xEA, 0xEF}, {0xEB, 0xAA}, {0xEE, 0xF4}, {0xEF, 0xF5}, {0xF2, 0xFD}, {0xF3, 0xFC}, {0xFA, 0xB2}, {0x40, 0x20},
};
static_assert(std::size(SYMBOLS) == 72);

// ---- the 256-row dispatch table

enum class Handler : uint8_t { NONE, TAB_MOVE, SCRIPT, BACKSPACE, PADDING, CONTROL, INDENT_MOVE, SUBSTITUTE, BLANK, CHARACTER };

// The defaults describe an ordinary character, so a byte without a special row goes to character()
// and touches neither the line state nor the mark.
struct DispatchRow {
  uint8_t byte = 0;
  Handler handler = Handler::CHARACTER;
  Code code = NO_CODE;  // written before the handler
  bool resetLine = false, closeAlignment = false, mark = false;
};

// The three flags are resetLine, closeAlignment and mark, in that order. A byte that ends a word
// or a line sets the mark, so that a later 23h underlines just the text after it.
constexpr DispatchRow SPECIAL_ROWS[] = {
    {0x00, Handler::NONE, roleCode("style-end-marker")},
    {0x05, Handler::TAB_MOVE, roleCode("tab"), false, true, true},
    {0x06, Handler::NONE, roleCode("hard new-line"), true, true, true},
    {0x09, Handler::SCRIPT},
    {0x38, Handler::SCRIPT},
    {0x0C, Handler::NONE, roleCode("hard page-break"), true, true, true},
    {0x3A, Handler::NONE, roleCode("hard page-break"), true, true, true},
    {0x0D, Handler::NONE, roleCode("carriage-return"), true, true, true},
    {0x15, Handler::NONE, roleCode("soft new-line"), true, true, true},
    {0x16, Handler::BACKSPACE, NO_CODE, false, true, true},
    {0x1A, Handler::BACKSPACE, NO_CODE, false, true, true},
    {0x23, Handler::SCRIPT, NO_CODE, false, false, true},
    {0x25, Handler::PADDING, roleCode("hard new-line"), false, true, true},
    {0x2B, Handler::CONTROL},
    {0x2F, Handler::NONE, roleCode("print-pause")},
    {0x39, Handler::INDENT_MOVE, NO_CODE, false, true, true},
    {0x3F, Handler::SUBSTITUTE},
    {0x40, Handler::BLANK, NO_CODE, false, false, true},
    {0x41, Handler::BLANK, roleCode("fixed-space")},
    {0x60, Handler::NONE, roleCode("non-breaking-hyphen")},
    {0xCA, Handler::NONE, roleCode("optional-hyphen")},
    {0xE1, Handler::BLANK, roleCode("fixed-space"), false, true, false},
};

// Every row first gets its own byte value, then the special rows replace theirs whole. If a byte
// were listed twice, the later row would win.
constexpr std::array<DispatchRow, 256> makeDispatchTable() {
  std::array<DispatchRow, 256> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i].byte = static_cast<uint8_t>(i);
  for (const DispatchRow& r : SPECIAL_ROWS) t[r.byte] = r;
  return t;
}
constexpr std::array<DispatchRow, 256> DISPATCH = makeDispatchTable();

// ---- multi-byte controls

enum class Function : uint8_t {
  BOLD_START, BOLD_END, OVERSTRIKE_START, OVERSTRIKE_END, UNDERLINE_START, UNDERLINE_END, NOTHING, BACK_TAB,
  CHARACTER_SET, PITCH, MARGINS, TAB_STOPS, INDENT_MOVES, END_ATTRIBUTES, JUSTIFY, LINE_SPACING, LINES_PER_INCH,
  PAGE_SIZE, TOP_BOTTOM,
};
struct ControlRow {
  uint8_t kind, function;
  Function handler;
};
// The pair of kind and function is the key. A pair that isn't here is still read to its end by
// multiByteControl() and then ignored.
constexpr ControlRow CONTROLS[] = {
    {0xD1, 0x8A, Function::BOLD_START},      {0xD1, 0x8E, Function::BOLD_END},
    {0xD4, 0x72, Function::OVERSTRIKE_START}, {0xD4, 0x76, Function::OVERSTRIKE_END},
    {0xD4, 0x0A, Function::UNDERLINE_START}, {0xD4, 0x0E, Function::UNDERLINE_END},
    {0xD2, 0x03, Function::NOTHING},         {0xD2, 0x85, Function::NOTHING},
    {0xD2, 0x4C, Function::NOTHING},         {0xD2, 0x48, Function::NOTHING},
    {0xD2, 0x0B, Function::BACK_TAB},        {0xD1, 0x01, Function::CHARACTER_SET},
    {0xD1, 0x05, Function::PITCH},           {0xD2, 0x11, Function::MARGINS},
    {0xD2, 0x01, Function::TAB_STOPS},       {0xD2, 0x07, Function::INDENT_MOVES},
    {0xD2, 0x45, Function::END_ATTRIBUTES},  {0xD2, 0x0D, Function::JUSTIFY},
    {0xD2, 0x09, Function::LINE_SPACING},    {0xD2, 0x15, Function::LINES_PER_INCH},
    {0xD2, 0x40, Function::PAGE_SIZE},       {0xD2, 0x49, Function::TOP_BOTTOM},
};
static_assert(std::size(CONTROLS) == 22);

// The tab-stops code: a 32-byte bitmap from column 0, 20 kind bytes and 40
// leader bytes, all zero.
constexpr doswp::TabLayout FFT_TABS{32, 0, {{{doswp::TabField::ZEROS, 20}, {doswp::TabField::ZEROS, 40}}}};

// Bytes that end the read-ahead of a blank and backspace run.
constexpr bool endsScan(int b) {
  switch (b) {
    case 0x05: case 0x06: case 0x0C: case 0x0D: case 0x15: case 0x16: case 0x25: case 0x39: case 0x3A:
      return true;
    default:
      return false;
  }
}

class FftReader : private CodeWriter<Streams> {
 public:
  explicit FftReader(Engine& eng) : CodeWriter(eng.io), eng_(eng), io_(eng.io) {}
  void run();
  // Set when a pitch control gives a width that yields no pitch.
  bool doubtful() const { return doubtful_; }

 private:

  void dispatch(uint8_t byte);
  void closeAlignment();
  void character(uint8_t byte);
  void blank(uint8_t byte);
  void moveToTab(bool indent);
  void scriptToggle(uint8_t byte);
  void wordUnderscore();
  void backspaceRun();
  int countAhead(int backspaces);
  void dropTrailing(bool afterTab);
  void multiByteControl();
  void control(Function f, dca::Bytes p, uint8_t length);
  void writeTabStops();
  void endAttributes();
  void setTextLength(int value);

  Engine& eng_;
  Streams& io_;
  HeldOutput hold_;

  // column_ counts from 1 at the left margin, so the column on the page is left_ + column_ - 1.
  // blankRun_ is the width of blanks and tab moves just before the current place, which
  // backspaceRun() compares with the number of backspaces.
  int column_ = 1, blankRun_ = 0;
  // afterTab_ tells that the blank run ended in a tab move, so dropTrailing() has a tab code to
  // take back instead of blanks. backTab_ waits for backspaces at column 1.
  bool afterTab_ = false, backTab_ = false;
  // The output's text count after the last marking byte, where a word underline begins.
  uint32_t mark_ = 0;
  CharacterSet set_ = DEFAULT_SET;
  // Page and text lengths and the top and bottom margins are in lines: 66 - 6 - 6 = 54.
  int pitch_ = 10, pageLength_ = 66, textLength_ = 54, top_ = 6, bottom_ = 6, pageWidth_ = 85;
  int left_ = 15, right_ = 74, spacing_ = 2, linesPerInch_ = 6, underlineMode_ = 0;
  uint8_t overstrikeChar_ = '\\', overstrikeKind_ = 1;
  bool bold_ = false, strike_ = false, underline_ = false, justified_ = false, perCharOverstrike_ = false;
  bool centred_ = false, flushRight_ = false;
  // Nesting depths. scriptToggle() lowers the opposite depth before it raises its own, so the two
  // are never above 0 together.
  int superscripts_ = 0, subscripts_ = 0;
  // Stops are columns counted from the left margin, as column_ is, and need not be sorted.
  std::vector<int> stops_;
  bool doubtful_ = false;
};

void FftReader::run() {
  for (int b; (b = io_.getByte()) >= 0;) dispatch(static_cast<uint8_t>(b));
}

void FftReader::dispatch(uint8_t byte) {
  const DispatchRow& row = DISPATCH[byte];
  // The alignment's end code has to come before the row's code, so that it lands ahead of the new
  // line, tab or page break that ends the aligned text.
  if (row.closeAlignment) closeAlignment();
  if (row.code != NO_CODE) code(row.code);
  switch (row.handler) {
    case Handler::NONE: break;
    case Handler::TAB_MOVE: moveToTab(false); break;
    case Handler::INDENT_MOVE: moveToTab(true); break;
    case Handler::SCRIPT: scriptToggle(byte); break;
    case Handler::BACKSPACE: backspaceRun(); break;
    case Handler::PADDING:
      // This new line keeps the column: at column 5, four blanks are written to bring the text
      // back under its place. The row therefore doesn't reset the line.
      for (int c = 1; c < column_; ++c) io_.putByte(' ');
      blankRun_ = column_;
      afterTab_ = false;
      break;
    case Handler::CONTROL: multiByteControl(); break;
    case Handler::SUBSTITUTE:
      code(roleCode("non-breaking-hyphen"));
      ++column_;
      blankRun_ = 0;
      afterTab_ = false;
      break;
    case Handler::BLANK: blank(byte); break;
    case Handler::CHARACTER: character(byte); break;
  }
  if (row.resetLine) {
    column_ = 1;
    blankRun_ = 0;
    afterTab_ = backTab_ = false;
  }
  // Taken last, so the output of the marking byte itself stays outside the next word underline.
  if (row.mark) mark_ = io_.getTextCount();
}

void FftReader::closeAlignment() {
  if (centred_) code(roleCode("centre-end"));
  if (flushRight_) code(roleCode("flush-right-end"));
  centred_ = flushRight_ = false;
}

void FftReader::blank(uint8_t byte) {
  // 40h is written and counted as a character. For the other blanks dispatch() has already written
  // the code, so they just lengthen the run.
  if (byte == 0x40) {
    character(byte);
    return;
  }
  ++blankRun_;
  afterTab_ = false;
}

void FftReader::character(uint8_t byte) {
  // The column sticks at FFFFh instead of growing without limit.
  column_ = std::min(column_ + 1, 0xFFFF);
  blankRun_ = byte == 0x40 ? blankRun_ + 1 : 0;
  afterTab_ = false;
  // In the symbol set 4Eh becomes the extended character A9h, while C1h, which has no entry,
  // becomes a control character with the value C1h. Other sets go through the EBCDIC table.
  if (set_ == SYMBOL_SET) {
    const auto* s = std::find_if(std::begin(SYMBOLS), std::end(SYMBOLS), [&](const SymbolPair& p) { return p.from == byte; });
    beginCode(io_, s != std::end(SYMBOLS) ? Code::EXTENDED_CHAR : Code::CONTROL_CHAR);
    writeHexByteParam(io_, s != std::end(SYMBOLS) ? s->to : byte);
    endCode(io_);
  } else {
    dca::writeEbcdicChar(io_, dca::TABLE_A, byte);
  }
  // The overstrike code follows each character it applies to. Kind 80h leaves blanks without it.
  if (perCharOverstrike_ && !(byte == 0x40 && overstrikeKind_ == 0x80)) {
    beginCode(io_, Code::OVERSTRIKE);
    const char text[2] = {static_cast<char>(overstrikeChar_), 0};
    writeTextParam(io_, text);
    endCode(io_);
  }
}

// The distance to the next stop past the column, or 1.
void FftReader::moveToTab(bool indent) {
  int next = 0;
  // The comparison is strict, so a stop at the current column doesn't count. With stops 5 and 10,
  // column 5 moves by 5 to column 10; past the last stop the move is 1.
  for (int s : stops_)
    if (s > column_ && (next == 0 || s < next)) next = s;
  const int a = next == 0 ? 1 : next - column_;
  // Gives the old and new columns on the page, so it must run before column_ moves. With left
  // margin 15, column 1 and a move of 4, the values are 15 and 19.
  if (indent) decimals(roleCode("left-indent"), {left_ + column_ - 1, a + left_ + column_ - 1});
  column_ = std::min(column_ + a, 0xFFFF);
  blankRun_ += a;
  afterTab_ = true;
}

void FftReader::scriptToggle(uint8_t byte) {
  if (byte == 0x23) {
    wordUnderscore();
    return;
  }
  // Each shift first undoes the opposite one, and codes are written just at the outermost level.
  // The bytes 09h 09h 38h 38h give a superscript start at the first byte and its end at the
  // fourth.
  int& other = byte == 0x09 ? subscripts_ : superscripts_;
  int& own = byte == 0x09 ? superscripts_ : subscripts_;
  if (other > 0) {
    if (--other == 0) code(byte == 0x09 ? roleCode("subscript-end") : roleCode("superscript-end"));
    return;
  }
  if (own++ == 0) code(byte == 0x09 ? roleCode("superscript-start") : roleCode("subscript-start"));
}

// The word written since the last marked control goes under one underline.
void FftReader::wordUnderscore() {
  // Text under a running underline needs no second one.
  if (underline_) return;
  // The word is already in the output, so it is held back from mark_ on, the mode and start codes
  // are written, and it is then released between them and the end code.
  const int32_t n = holdOutput(eng_, hold_, mark_);
  if (underlineMode_ != 2) {
    decimals(roleCode("underline-mode"), {underlineMode_, 2});
    underlineMode_ = 2;
  }
  code(roleCode("underline-start"));
  releaseHeldOutput(eng_, hold_, n);
  code(roleCode("underline-end"));
}

// Blanks followed by as many backspaces or more centre the text that
// follows (when it is longer than the backspaces) or set it flush right.
void FftReader::backspaceRun() {
  // Starts at 1 for the backspace that dispatch() has already read. 16h and 1Ah count alike.
  int d = 1;
  for (int b; (b = io_.getByte()) >= 0;) {
    if (b != 0x16 && b != 0x1A) {
      io_.ungetByte(b);
      break;
    }
    ++d;
  }
  // Fewer blanks than backspaces can't be an alignment. The run then gives at most a back-tab, and
  // just at column 1 after a back-tab control, whose flag it uses up.
  if (blankRun_ < d) {
    if (column_ == 1 && backTab_) {
      decimals(roleCode("back-tab"), {d});
      backTab_ = false;
    }
    return;
  }
  const int t = countAhead(d);
  const bool tab = afterTab_;
  dropTrailing(tab);
  const int k = tab ? 44 : 10, kind = tab ? 1 : 0;
  // With 5 backspaces, a text of 8 characters is centred, as the count ahead stops at 6 and 5 < 6.
  // A text of 5 or fewer is set flush right.
  if (d < t) {
    // The last two values are the page columns before and after backing up: left margin 15, column
    // 31 and 5 backspaces give 45 and 40.
    decimals(roleCode("centre-start"), {kind, left_ + column_ - 1, left_ + column_ - d - 1});
    centred_ = true;
  } else {
    decimals(roleCode("flush-right-start"), {k, left_ + column_ - 1, left_ + column_ - d - 1});
    flushRight_ = true;
  }
  column_ = std::max(column_ - d, 1);
}

// The printable bytes up to the line's end (multi-byte controls passed
// over), read ahead and given back. Counting stops once it passes the
// backspaces, as only that is asked, and at the read-ahead's size.
int FftReader::countAhead(int backspaces) {
  std::vector<uint8_t> ahead;
  int t = 0;
  // The limit is tested between items, so a multi-byte control begun below it is still read
  // through and ahead may end slightly longer.
  while (ahead.size() < SCAN_LIMIT && t <= backspaces) {
    const int b = io_.getByte();
    if (b < 0) break;
    ahead.push_back(static_cast<uint8_t>(b));
    // The ending byte is stored before the test, so it too is given back for dispatch() to handle.
    if (endsScan(b)) break;
    if (b != 0x2B) {
      ++t;
      continue;
    }
    const int kind = io_.getByte(), length = io_.getByte(), function = io_.getByte();
    for (int v : {kind, length, function})
      if (v >= 0) ahead.push_back(static_cast<uint8_t>(v));
    if (kind == 0xD2 && function == 0x03) break;
    // The length counts itself and the function byte, so length - 2 parameter bytes follow. They
    // are stored for giving back but don't count as text.
    for (int i = 2; i < length; ++i) {
      const int p = io_.getByte();
      if (p < 0) break;
      ahead.push_back(static_cast<uint8_t>(p));
    }
  }
  // Bytes go back last first, so that they are read again in their original order.
  for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) io_.ungetByte(*it);
  return t;
}

// After a tab move the tab code just written goes; otherwise the blanks
// just written do.
void FftReader::dropTrailing(bool afterTab) {
  static constexpr uint8_t TAB_CODE[] = {IDF_ESC, IDF_GS, 'T', 'A', 'B', IDF_RS};
  std::vector<uint8_t> taken;
  if (afterTab) {
    // Takes as many bytes as a tab code has, or fewer if the output runs out. Anything but an
    // exact tab code, such as the left-indent code of an indent move, is put back in order.
    for (int b; taken.size() < std::size(TAB_CODE) && (b = io_.unputByte()) >= 0;) taken.push_back(static_cast<uint8_t>(b));
    std::reverse(taken.begin(), taken.end());
    if (std::equal(taken.begin(), taken.end(), std::begin(TAB_CODE), std::end(TAB_CODE))) return;
    for (uint8_t b : taken) io_.putByte(b);
    return;
  }
  // Takes back at most blankRun_ blanks and stops at the first other byte, which is restored.
  for (int i = 0; i < blankRun_; ++i) {
    const int b = io_.unputByte();
    if (b < 0) break;
    if (b != ' ') {
      io_.putByte(static_cast<uint8_t>(b));
      break;
    }
  }
}

void FftReader::multiByteControl() {
  const int kind = io_.getByte(), count = io_.getByte(), function = io_.getByte();
  if (kind < 0 || count < 0 || function < 0) return;
  // A count below 2 is raised to 2 so that the subtraction below can't wrap. The largest count,
  // 255, gives 253 parameters, which fit the array.
  const uint8_t length = static_cast<uint8_t>(std::max(count, 2));
  std::array<uint8_t, 256> params{};
  const size_t want = length - 2u;
  size_t got = 0;
  // Parameters are consumed even for a control that isn't in the table, so reading goes on at the
  // next item. If the input ends early, the rest stay zero.
  for (int b; got < want && (b = io_.getByte()) >= 0;) params[got++] = static_cast<uint8_t>(b);
  for (const ControlRow& row : CONTROLS)
    if (row.kind == kind && row.function == function) {
      control(row.handler, dca::Bytes{params.data(), want}, length);
      return;
    }
}

void FftReader::control(Function f, dca::Bytes p, uint8_t length) {
  // Zero stands for a value that is absent as well as one given as zero. Cases that need the
  // second word also test length > 5, the length with four parameter bytes.
  const int w1 = p.wordOr(0, 0), w2 = p.wordOr(2, 0);
  switch (f) {
    case Function::NOTHING: break;
    case Function::BOLD_START:
      if (!bold_) code(roleCode("bold-start"));
      bold_ = true;
      break;
    case Function::BOLD_END:
      if (bold_) code(roleCode("bold-end"));
      bold_ = false;
      break;
    case Function::UNDERLINE_START: {
      if (underline_) break;
      const int mode = p.byteOr(1, 0) == 1 ? 2 : 0;
      if (mode == 2 && underlineMode_ != 2) decimals(roleCode("underline-mode"), {underlineMode_, 2});
      if (mode == 0 && underlineMode_ != 0) decimals(roleCode("underline-mode"), {0, 0});
      underlineMode_ = mode;
      code(roleCode("underline-start"));
      underline_ = true;
      break;
    }
    case Function::UNDERLINE_END:
      if (underline_) code(roleCode("underline-end"));
      underline_ = false;
      break;
    case Function::OVERSTRIKE_START: {
      const uint8_t character = p.byteOr(0, 0);
      const uint8_t kind = p.byteOr(1, 0);
      // Kinds other than 0, 1 and 80h are treated as 1.
      overstrikeKind_ = kind == 0 || kind == 1 || kind == 0x80 ? kind : 1;
      CharacterSet set = set_;
      // Length 8 means six parameter bytes: character, kind and two words naming a character set.
      // The pair 0, 0 names the default set, and an unknown pair leaves the current one in force.
      if (length >= 8) {
        const CharacterSet named{p.wordOr(2, 0), p.wordOr(4, 0)};
        if (named == CharacterSet{0, 0}) set = DEFAULT_SET;
        else if (named == DEFAULT_SET || named == SYMBOL_SET) set = named;
      }
      const int pc = translateEbcdic(character, 1);
      // A printable character of the default set is struck over each character in turn, which
      // replaces a running strike-out. Others can't be given that way, so kind 1 becomes a
      // strike-out span.
      if (set == DEFAULT_SET && pc >= 0x20 && pc < 0x7F) {
        if (strike_) code(roleCode("strike-out-end"));
        strike_ = false;
        perCharOverstrike_ = true;
        overstrikeChar_ = static_cast<uint8_t>(pc);
      } else {
        overstrikeChar_ = '\\';
        if (overstrikeKind_ == 1 && !strike_) {
          code(roleCode("strike-out-start"));
          strike_ = true;
        }
      }
      break;
    }
    case Function::OVERSTRIKE_END:
      if (strike_) code(roleCode("strike-out-end"));
      strike_ = perCharOverstrike_ = false;
      break;
    case Function::BACK_TAB: backTab_ = true; break;
    case Function::CHARACTER_SET: {
      const CharacterSet named{static_cast<uint16_t>(w1), static_cast<uint16_t>(w2)};
      // An unknown set is ignored and the current one stays.
      if (named == DEFAULT_SET || named == OTHER_LATIN_SET || named == SYMBOL_SET) set_ = named;
      break;
    }
    case Function::PITCH: {
      // The width is in 1440ths of an inch: 144 gives pitch 10 and 120 gives 12. Zero, or 1440 and
      // above, gives 0 and marks the conversion doubtful.
      const int pitch = w1 > 0 && w1 < 1440 ? 1440 / w1 : 0;
      if (pitch == 0) doubtful_ = true;
      decimals(roleCode("font-change"), {pitch_, 0, pitch, 0});
      pitch_ = pitch;
      break;
    }
    case Function::MARGINS: {
      // Positions are divided by 144 to give columns: 2160 gives left margin 15, and 10800 gives
      // right margin 75 - 1 = 74. A zero keeps the margin in force.
      const int left = w1 != 0 ? w1 / 144 : left_;
      const int right = length > 5 && w2 != 0 ? w2 / 144 - 1 : right_;
      decimals(roleCode("margins"), {left_, right_, left, right});
      const bool moved = left != left_;
      left_ = left;
      right_ = right;
      // Stops are kept from the left margin but written as page columns, so a moved margin needs
      // them written again, after left_ has its new value.
      if (moved) writeTabStops();
      break;
    }
    case Function::TAB_STOPS: {
      const bool twips = p.byteOr(0, 0) != 0;
      stops_.clear();
      // After the flag byte each stop takes three bytes, of which the last two are the position.
      // Length 9 gives (9 - 3) / 3 = 2 stops, read at offsets 2 and 5.
      for (size_t i = 0, n = length >= 3 ? (length - 3u) / 3 : 0; i < n && stops_.size() < MAX_TAB_STOPS; ++i) {
        const int position = p.wordOr(2 + 3 * i, 0);
        // With the flag set, 720 becomes column 720 / 144 + 1 = 6; otherwise the number is the
        // column itself. Zero entries are skipped.
        if (position != 0) stops_.push_back(twips ? position / 144 + 1 : position);
      }
      writeTabStops();
      break;
    }
    case Function::INDENT_MOVES:
      // Each move starts from the column the one before it reached.
      for (int i = p.byteOr(0, 0); i > 0; --i) moveToTab(true);
      break;
    case Function::END_ATTRIBUTES: endAttributes(); break;
    case Function::JUSTIFY:
      if (p.byteOr(0, 0) != 0 && !justified_) code(roleCode("justify-start"));
      if (p.byteOr(0, 0) == 0 && justified_) code(roleCode("justify-end"));
      justified_ = p.byteOr(0, 0) != 0;
      break;
    case Function::LINE_SPACING:
      decimals(roleCode("line-spacing"), {spacing_, p.byteOr(0, 0)});
      spacing_ = p.byteOr(0, 0);
      break;
    case Function::LINES_PER_INCH: {
      // 240 gives 6 lines an inch. Zero and words from 8000h up, negative as signed numbers, fall
      // back to 6, while a value above 1440 gives 0.
      const int perInch = static_cast<int16_t>(w1) > 0 ? 1440 / w1 : 6;
      decimals(roleCode("lines-per-inch"), {linesPerInch_, perInch});
      linesPerInch_ = perInch;
      break;
    }
    case Function::PAGE_SIZE:
      if (w1 / 144 != 0) pageWidth_ = w1 / 144;
      decimals(roleCode("page-width"), {pageWidth_});
      if (length > 5) {
        // The old lengths are saved because the code reports them beside the new ones. A depth of
        // 15840 gives 15840 / 240 = 66 lines, and with margins of 6 and 6 a text length of 54.
        const int oldPage = pageLength_, oldText = textLength_;
        if (w2 / 240 != 0) pageLength_ = w2 / 240;
        textLength_ = pageLength_ - bottom_ - top_;
        decimals(roleCode("page-length"), {oldPage, oldText, pageLength_, textLength_});
      }
      break;
    case Function::TOP_BOTTOM: {
      // A lines-per-inch too small to count as a line gives no line to add.
      const int line = linesPerInch_ > 0 ? 1440 / linesPerInch_ : 0;
      // The first word includes one line of text, which is taken off: at 6 lines an inch, 1680
      // gives (1680 - 240) / 240 = 6.
      const int top = w1 != 0 ? (w1 - line) / 240 : top_;
      // The second word is measured from the top of the page: with 66 lines, 14400 leaves (15840 -
      // 14400) / 240 = 6 lines.
      const int bottom = length > 5 && w2 != 0 ? (pageLength_ * 240 - w2) / 240 : bottom_;
      setTextLength(pageLength_ - bottom_ - top_);
      decimals(roleCode("top-margin"), {top_, top});
      decimals(roleCode("bottom-margin"), {bottom});
      top_ = top;
      bottom_ = bottom;
      break;
    }
  }
}

void FftReader::setTextLength(int value) {
  // An unchanged length writes no code.
  if (value == textLength_) return;
  decimals(roleCode("page-length"), {pageLength_, textLength_, pageLength_, value});
  textLength_ = value;
}

void FftReader::writeTabStops() {
  std::vector<int> columns;
  // Changes stops from margin columns to page columns: stop 6 with left margin 15 becomes 20.
  for (int s : stops_) columns.push_back(left_ + s - 1);
  doswp::writeTabBitmapCode(io_, FFT_TABS, columns, {});
}

// Closes the attributes that are open and clears their state, so a later end control finds nothing
// to close. A script nested several deep gets one end code, as it had one start. Centring and
// flush right are left to closeAlignment().
void FftReader::endAttributes() {
  if (bold_) code(roleCode("bold-end"));
  if (strike_) code(roleCode("strike-out-end"));
  if (subscripts_ > 0) code(roleCode("subscript-end"));
  if (superscripts_ > 0) code(roleCode("superscript-end"));
  if (underline_) code(roleCode("underline-end"));
  bold_ = strike_ = underline_ = perCharOverstrike_ = false;
  subscripts_ = superscripts_ = 0;
}

}  // namespace

int convertFinalFormText(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  // The frame's callbacks hold the reader by reference, so it must live until runReaderFrame() is
  // done with them.
  FftReader reader(eng);
  runReaderFrame(eng, {.title = "FINAL-FORM-TEXT",
                       .ioBuffer = BUFFER_SIZE,
                       .convert = [&] { reader.run(); },
                       .countText = true,
                       .doubtful = [&] { return reader.doubtful(); }});
}

}  // namespace vxr::conv::other
