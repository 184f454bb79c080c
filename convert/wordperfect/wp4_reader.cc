// The WordPerfect 4 reader. A document has no header: text bytes and
// function bytes; a function with data ends with a copy of its first byte.
#include "convert/wordperfect/wp4_reader.h"

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"

namespace vxr::wp {
namespace {

using conv::Code;
using Bytes = std::vector<uint8_t>;

// Converts a WordPerfect 4 byte stream into text and named codes on the engine's output.
// convertWordPerfect4 opens and checks the files, then runs one Reader4 through writeOpening,
// convertText and finish, in that order. handleByte passes printable bytes straight through and
// sends the others to dispatch, which looks up the byte's row and calls its handler; the handler
// takes the function's data from the input itself. Functions that hold text call dispatchText,
// which feeds handleByte again, so centring, column, underline and page state is shared by the
// body and the texts nested in it.
constexpr uint32_t WP4_BUFFER_SIZE = 8192;
constexpr uint16_t TO_CLOSING = 0;  // a row's count: data up to the closing byte
// Functions holding text (notes, headers, merge texts) may nest; past this
// depth the function is shown as an unknown byte, so no input runs the
// stack out.
constexpr int MAX_NESTING = 8;

class Reader4;
using Handler = int (Reader4::*)(uint8_t byte, Code code, uint16_t count);

// One function byte and how to convert it. The count is passed to the handler, which decides its
// meaning: for most it is the data length given to readData, for footnote the bytes before the
// text, for columnDefinition the offset of the column count. dispatch also tests it for TO_CLOSING
// at the nesting limit, so changing a count can change which functions are refused there.
struct Row {
  uint8_t byte;
  Code code;
  Handler handler;
  uint16_t noCode;   // 1: the handler writes its own code name
  uint16_t variant;  // 1: a WordPerfect 4.2 function
  uint16_t count;    // data bytes for the generic handlers
};

// Holds what must be remembered between functions. The private base supplies begin, dec, hex, end
// and code; every begin needs one matching end, written by the handler or by dispatch according to
// the handler's result.
class Reader4 : private conv::CodeWriter<conv::Streams, conv::DecimalRange::LONG> {
 public:
  explicit Reader4(conv::Engine& eng) : CodeWriter(eng.io), eng_(eng), out_(eng.io) {}
  void writeOpening();
  void convertText();
  // Closes a centring that is still open. The flag is left set, so a caller that goes on
  // converting must clear it, or the next call writes a second END_CENTER.
  void finish() {
    if (centering_) code(Code::END_CENTER);
  }
  void setVariant(bool v42) { variant42_ = v42; }

  // ---- handlers of the dispatch table
  int plain(uint8_t, Code, uint16_t) { return 0; }
  int hardReturn(uint8_t, Code, uint16_t);
  int pageEnd(uint8_t, Code, uint16_t);
  int endCenter(uint8_t, Code, uint16_t);
  int columns(uint8_t, Code, uint16_t);
  int underline(uint8_t, Code, uint16_t);
  int oneCharacter(uint8_t, Code, uint16_t);
  int decimals(uint8_t, Code, uint16_t);
  int hexes(uint8_t, Code, uint16_t);
  int fontChange(uint8_t, Code, uint16_t);
  int keepTogether(uint8_t, Code, uint16_t);
  int center(uint8_t, Code, uint16_t);
  int flushRight(uint8_t, Code, uint16_t);
  int shortTabs(uint8_t, Code, uint16_t);
  int topMargin(uint8_t, Code, uint16_t);
  int pageSize(uint8_t, Code, uint16_t);
  int headerFooter(uint8_t, Code, uint16_t);
  int footnote(uint8_t, Code, uint16_t);
  int note(uint8_t, Code, uint16_t);
  int underlineMode(uint8_t, Code, uint16_t);
  int columnDefinition(uint8_t, Code, uint16_t);
  int extendedChar(uint8_t, Code, uint16_t);
  int numberingDefinition(uint8_t, Code, uint16_t);
  int paragraphNumber(uint8_t, Code, uint16_t);
  int mark(uint8_t, Code, uint16_t);
  int indexMark(uint8_t, Code, uint16_t);
  int tabSet(uint8_t, Code, uint16_t);
  int comment(uint8_t, Code, uint16_t);
  int skipped(uint8_t, Code, uint16_t);
  int mergeField(uint8_t, Code, uint16_t);
  int mergeText(uint8_t, Code, uint16_t);

 private:
  void handleByte(int c);
  void dispatch(uint8_t byte);
  int get() { return eng_.io.getByte(); }
  void unget(int c) { eng_.io.ungetByte(c); }
  // count data bytes and the closing copy (absent at the end of input, or
  // left in the input when another byte stands there); count 0: every byte
  // up to the closing copy or the end of input.
  Bytes readData(uint8_t byte, uint16_t count);
  // Runs the text up to `stop` (consumed) or FFh (then the rest up to
  // `stop` is skipped) through the main loop.
  void dispatchText(uint8_t stop, bool ffEnds);
  void skipTo(uint8_t stop);
  Bytes readRaw(uint16_t count);

  void writePageSize(uint16_t oldLength, uint16_t oldText);

  conv::Engine& eng_;
  conv::Streams& out_;
  bool variant42_ = false;  // kept for the record: no 4.1 function reads differently
  // Set by center and cleared by a hard return, an 83h or the end of a header or footer. It keeps
  // an END_CENTER from being written when no CENTER was.
  bool centering_ = false;
  bool inColumns_ = false;
  // Second data byte of the last DAh function; 1 and 3 select the double underline codes.
  uint8_t underlineMode_ = 0;
  // Lines taken by headers and footers. writePageSize subtracts their sum from the text lines.
  uint16_t headerLines_ = 0, footerLines_ = 0;
  // Values in lines that hold until the document sets its own. They serve as the old values of the
  // first page size code, because pageSize writes the old size from here and not from the data.
  uint16_t topMargin_ = 6, pageLength_ = 66, textLines_ = 54;
  bool firstHeaderFooter_ = true;
  // Number of dispatchText calls now running; 0 in the body.
  int depth_ = 0;
};

// Row whose code dispatch opens before the handler runs. The handler adds parameters and returns
// 0, or calls end itself and returns -1.
constexpr Row R(uint8_t byte, Code code, Handler h = &Reader4::plain, uint16_t count = 0, uint16_t noCode = 0,
                uint16_t variant = 0) {
  return Row{byte, code, h, noCode, variant, count};
}
// Row whose handler opens its own code, because the code depends on the data or on the reader's
// state, or because nothing may be written at all.
constexpr Row OWN(uint8_t byte, Code code, Handler h, uint16_t count = 0, uint16_t variant = 0) {
  return Row{byte, code, h, 1, variant, count};
}
constexpr Row V42(uint8_t byte, Code code, Handler h = &Reader4::plain, uint16_t count = 0) {
  return Row{byte, code, h, 0, 1, count};
}

// The function bytes the reader knows, searched in order.
constexpr Row DISPATCH_TABLE[] = {
    R(0x0D, Code::SNL), R(0x09, Code::TAB), OWN(0x0A, Code::HNL, &Reader4::hardReturn),
    OWN(0x0B, Code::SOFT_NEW_PAGE, &Reader4::pageEnd), OWN(0x0C, Code::HNP, &Reader4::pageEnd),
    OWN(0x8C, Code::HARD_RETURN_SOFT_PAGE, &Reader4::pageEnd), R(0x02, Code::PAGE_NUMBER),
    R(0x80, Code::UNCONVERTED), R(0x81, Code::JUSTIFY_FULL), R(0x82, Code::JUSTIFY_LEFT),
    OWN(0x83, Code::END_CENTER, &Reader4::endCenter), R(0x84, Code::END_FLUSH_RIGHT),
    R(0x85, Code::MATH_CALCULATION), R(0x86, Code::CENTER_PAGE), R(0x87, Code::COLUMNS_ON, &Reader4::columns),
    R(0x88, Code::COLUMNS_OFF, &Reader4::columns), R(0x89, Code::TAB_AFTER_RIGHT_MARGIN),
    R(0x8A, Code::WIDOW_ORPHAN_ON), R(0x8B, Code::WIDOW_ORPHAN_OFF), R(0x8D, Code::NOTE_NUMBER),
    R(0x90, Code::REDLINE_ON), R(0x91, Code::REDLINE_OFF), R(0x92, Code::STRIKEOUT_ON), R(0x93, Code::STRIKEOUT_OFF),
    OWN(0x94, Code::UNDERLINE_ON, &Reader4::underline), OWN(0x95, Code::UNDERLINE_OFF, &Reader4::underline),
    R(0x96, Code::WORDPERFECT_96H), R(0x97, Code::WORDPERFECT_97H), R(0x98, Code::WORDPERFECT_98H),
    R(0x99, Code::OVERSTRIKE), R(0x9A, Code::CANCEL_HYPHENATION), R(0x9B, Code::END_OF_GENERATED_TEXT),
    R(0x9C, Code::BOLD_OFF), R(0x9D, Code::BOLD_ON), R(0x9E, Code::HYPHENATION_OFF), R(0x9F, Code::HYPHENATION_ON),
    R(0xA0, Code::REQUIRED_SPACE), R(0xA1, Code::DO_SUBTOTAL), R(0xA2, Code::SUBTOTAL_ENTRY), R(0xA3, Code::DO_TOTAL),
    R(0xA4, Code::TOTAL_ENTRY), R(0xA5, Code::DO_GRAND_TOTAL), R(0xA6, Code::CALCULATION_COLUMN),
    R(0xA7, Code::MATH_ON), R(0xA8, Code::MATH_OFF), V42(0xB1, Code::NEGATE_TOTAL), R(0xA9, Code::HARD_HYPHEN),
    R(0xAA, Code::HARD_HYPHEN_EOL), R(0xAB, Code::HARD_HYPHEN_EOP), R(0xAC, Code::SOFT_HYPHEN),
    R(0xAD, Code::SOFT_HYPHEN_EOL), R(0xAE, Code::SOFT_HYPHEN_EOP), R(0xAF, Code::COLUMNS_OFF),
    R(0xB0, Code::COLUMNS_OFF_PAGE), R(0xB2, Code::ITALIC_ON), R(0xB3, Code::ITALIC_OFF), R(0xB4, Code::SHADOW_ON),
    R(0xB5, Code::SHADOW_OFF), R(0xB6, Code::OUTLINE_ON), R(0xB7, Code::OUTLINE_OFF), R(0xBE, Code::HALF_LINE_UP),
    R(0xBF, Code::HALF_LINE_DOWN), R(0xBC, Code::SUPERSCRIPT_ON, &Reader4::oneCharacter),
    R(0xBD, Code::SUBSCRIPT_ON, &Reader4::oneCharacter),
    // Fixed data as decimals.
    R(0xC0, Code::MARGINS, &Reader4::decimals, 4), R(0xC1, Code::LINE_SPACING, &Reader4::decimals, 2),
    R(0xC2, Code::MARGIN_RELEASE, &Reader4::decimals, 1), R(0xC5, Code::HYPHENATION_ZONE, &Reader4::decimals, 4),
    R(0xC6, Code::PAGE_NUMBER_POSITION, &Reader4::decimals, 2),
    R(0xC7, Code::PAGE_NUMBER_START, &Reader4::decimals, 4),
    R(0xC8, Code::PAGE_NUMBER_COLUMNS, &Reader4::decimals, 6), R(0xCB, Code::FONT_CHANGE, &Reader4::fontChange, 4),
    R(0xCC, Code::INDENT, &Reader4::decimals, 2), R(0xCD, Code::END_OF_INDENT, &Reader4::decimals, 2),
    R(0xDE, Code::END_OF_INDENT, &Reader4::decimals, 2), R(0xD3, Code::FOOTNOTE_NUMBER_SET, &Reader4::decimals, 2),
    R(0xD4, Code::ADVANCE, &Reader4::decimals, 2), R(0xD5, Code::LINES_PER_INCH, &Reader4::decimals, 2),
    R(0xD6, Code::EXTENDED_TABS, &Reader4::decimals, 4), R(0xDB, Code::PAPER_BIN, &Reader4::decimals, 2),
    R(0xDC, Code::END_OF_PAGE_FUNCTION, &Reader4::decimals, TO_CLOSING),
    R(0xDF, Code::WORDPERFECT4_DFH, &Reader4::decimals, TO_CLOSING), R(0xE0, Code::DOUBLE_INDENT, &Reader4::decimals, 2),
    // Fixed data as hex.
    R(0xCF, Code::SUPPRESS_PAGE_FORMAT, &Reader4::hexes, 1), R(0xD7, Code::MATH_COLUMNS, &Reader4::hexes, TO_CLOSING),
    R(0xD8, Code::ALIGNMENT_CHARACTER, &Reader4::hexes, 2), R(0xE4, Code::NOTE_NUMBER_SET, &Reader4::hexes, 4),
    R(0xE9, Code::MARK_DEFINITION, &Reader4::hexes, TO_CLOSING), R(0xEB, Code::DATE_TIME, &Reader4::hexes, TO_CLOSING),
    R(0xEC, Code::BLOCK_PROTECT, &Reader4::hexes, 2), V42(0xED, Code::WORDPERFECT4_EDH, &Reader4::hexes, 3),
    V42(0xF0, Code::LINE_NUMBERING, &Reader4::hexes, 4),
    R(0xCA, Code::KEEP_TOGETHER, &Reader4::keepTogether, 2), OWN(0xC3, Code::CENTER, &Reader4::center, 3),
    OWN(0xC4, Code::FLUSH_RIGHT, &Reader4::flushRight, 3), R(0xC9, Code::TAB_STOPS_SHORT, &Reader4::shortTabs, 40),
    R(0xCE, Code::TOP_MARGIN, &Reader4::topMargin, 2), OWN(0xD0, Code::PAGE_SIZE, &Reader4::pageSize, 4),
    OWN(0xD1, Code::HEADER, &Reader4::headerFooter), R(0xD2, Code::NOTE, &Reader4::footnote, 5),
    OWN(0xE2, Code::NOTE, &Reader4::note), R(0xDA, Code::UNDERLINE_MODE, &Reader4::underlineMode, 2),
    R(0xDD, Code::COLUMN_DEFINITION, &Reader4::columnDefinition, 11),
    V42(0xF3, Code::COLUMN_DEFINITION, &Reader4::columnDefinition, 49),
    OWN(0xE1, Code::EXTENDED_CHAR, &Reader4::extendedChar, 1),
    R(0xE5, Code::PARAGRAPH_NUMBERING_DEFINITION, &Reader4::numberingDefinition),
    R(0xEE, Code::PARAGRAPH_NUMBERING_DEFINITION, &Reader4::numberingDefinition),
    R(0xE6, Code::PARAGRAPH_NUMBER, &Reader4::paragraphNumber),
    R(0xEF, Code::PARAGRAPH_NUMBER, &Reader4::paragraphNumber), R(0xE7, Code::MARK_BEGIN, &Reader4::mark),
    R(0xE8, Code::MARK_END, &Reader4::mark), R(0xEA, Code::MARK_BEGIN, &Reader4::indexMark),
    OWN(0xF1, Code::TAB_STOPS_SHORT, &Reader4::tabSet, 0, 1), OWN(0xF2, Code::HIDDEN_TEXT, &Reader4::comment, 0, 1),
    OWN(0xFE, Code::UNCONVERTED, &Reader4::skipped),
    // Merge codes.
    R(0x06, Code::MERGE_FIELD, &Reader4::mergeField), R(0x0E, Code::MERGE_NEXT_RECORD), R(0x14, Code::MERGE_PRINT),
    R(0x15, Code::MERGE_UPDATE), R(0x03, Code::MERGE_CONSOLE), R(0x04, Code::MERGE_DATE),
    R(0x05, Code::MERGE_END_RECORD), R(0x11, Code::MERGE_QUIT), R(0x12, Code::MERGE_END_FIELD),
    R(0x13, Code::MERGE_SECONDARY_FILE), R(0x16, Code::MERGE_INSERT), R(0x10, Code::MERGE_PRIMARY_FILE, &Reader4::mergeText),
    R(0x0F, Code::MERGE_MESSAGE, &Reader4::mergeText), R(0x07, Code::MERGE_MACRO, &Reader4::mergeText),
};

// The first row of every byte, so that a lookup is one step.
constexpr std::array<int16_t, 256> firstRows() {
  std::array<int16_t, 256> index{};
  index.fill(-1);
  // Runs from the last row to the first, so when a byte has two rows the earlier one overwrites
  // the later and wins. Bytes without a row keep -1.
  for (size_t i = std::size(DISPATCH_TABLE); i-- > 0;) index[DISPATCH_TABLE[i].byte] = static_cast<int16_t>(i);
  return index;
}
constexpr std::array<int16_t, 256> FIRST_ROW = firstRows();

// /V "Z" starts in the 4.2 layout; the viewer's digits never do, so a 4.2
// document shows itself at its first 4.2-only function.
bool startsIn42(const std::string& variant) { return variant.find('Z') != std::string::npos; }


// ---- input

Bytes Reader4::readData(uint8_t byte, uint16_t count) {
  Bytes d;
  if (count == TO_CLOSING) {
    // Here the first byte equal to the function byte ends the data. A function whose data may
    // contain its own byte needs a fixed count instead.
    for (int c; (c = get()) >= 0 && c != byte;) d.push_back(static_cast<uint8_t>(c));
    return d;
  }
  d.reserve(count);
  // Counted data is taken without looking for the closing byte, so C0h with the data 10, 192, 10,
  // 74 keeps its 192, which is C0h itself. When the input ends early the caller gets fewer bytes
  // than it asked for and must check the size before indexing.
  for (uint16_t i = 0; i < count; ++i) {
    const int c = get();
    if (c < 0) return d;
    d.push_back(static_cast<uint8_t>(c));
  }
  if (const int c = get(); c != byte) unget(c);
  return d;
}

void Reader4::skipTo(uint8_t stop) {
  for (int c; (c = get()) >= 0 && c != stop;) {
  }
}

// Each nested function takes its own data and closing byte through its handler, so a byte equal to
// stop inside that data does not end this text. Only one met between functions does. The end of
// input ends the text too, and the caller still writes its closing code.
void Reader4::dispatchText(uint8_t stop, bool ffEnds) {
  ++depth_;
  for (int c; (c = get()) >= 0;) {
    if (c == stop) break;
    // With ffEnds false, FFh is passed to handleByte like any other byte, as comments and merge
    // texts need.
    if (ffEnds && c == 0xFF) {
      skipTo(stop);
      break;
    }
    handleByte(c);
  }
  --depth_;
}

// ---- the main loop

void Reader4::writeOpening() {
  begin(Code::DOCUMENT_HEADER);
  dec(WP4_SOURCE_FORMAT);
  end();
  begin(Code::MARGINS);
  for (uint32_t v : {10u, 74u, 10u, 74u}) dec(v);
  end();
  eng_.tabs = conv::TabStopTable{};
  for (uint16_t column = 5; column <= 75; column += 5) eng_.tabs.positions[eng_.tabs.count++] = column;
  conv::writeTabStops(eng_, 0);
  code(Code::JUSTIFY_FULL);
}

void Reader4::convertText() {
  for (int c; (c = get()) >= 0;) handleByte(c);
}

void Reader4::handleByte(int c) {
  // A9h is written as a plain hyphen here and does not reach the dispatch table.
  if (c >= 0x20 && c <= 0x7F) out_.putByte(static_cast<uint8_t>(c));
  else if (c == 0xA9) out_.putByte('-');
  else dispatch(static_cast<uint8_t>(c));
}

void Reader4::dispatch(uint8_t byte) {
  const int index = FIRST_ROW[byte];
  // Only the function byte itself is consumed here. Any data behind it is then read as ordinary
  // text and functions.
  if (index < 0 || (depth_ >= MAX_NESTING && DISPATCH_TABLE[index].count == TO_CLOSING)) {
    begin(Code::CONTROL_CHAR);
    hex(byte);
    end();
    return;
  }
  const Row& r = DISPATCH_TABLE[index];
  if (r.variant == 1) variant42_ = true;
  // From here the code is open, so a handler of such a row that returns -1 must have called end.
  if (r.noCode == 0) begin(r.code);
  // The result says who closes: 0 lets dispatch write the end, a negative value means the handler
  // has left no code open, and a positive value is an error code for raiseError.
  const int result = (this->*r.handler)(byte, r.code, r.count);
  if (result == 0) end();
  else if (result > 0) eng_.raiseError(result);
}

// ---- one-byte functions

int Reader4::hardReturn(uint8_t, Code, uint16_t) {
  // Centring lasts no longer than its line, so END_CENTER has to come out before the HNL.
  finish();
  centering_ = false;
  code(Code::HNL);
  return -1;
}

int Reader4::pageEnd(uint8_t byte, Code c, uint16_t) {
  // Inside columns a page end only ends the column: 0Ch becomes HCB, while 0Bh and 8Ch both become
  // SOFT_COLUMN_BREAK.
  if (inColumns_) c = byte == 0x0C ? Code::HCB : Code::SOFT_COLUMN_BREAK;
  code(c);
  return -1;
}

int Reader4::endCenter(uint8_t, Code, uint16_t) {
  finish();
  centering_ = false;
  return -1;
}

int Reader4::columns(uint8_t byte, Code, uint16_t) {
  // Columns end at 88h: a later page end is a page end again.
  inColumns_ = byte == 0x87;
  return 0;
}

int Reader4::underline(uint8_t byte, Code, uint16_t) {
  const bool dbl = underlineMode_ == 1 || underlineMode_ == 3;
  if (byte == 0x94) code(dbl ? Code::DOUBLE_UNDERLINE_ON : Code::UNDERLINE_ON);
  else code(dbl ? Code::DOUBLE_UNDERLINE_OFF : Code::UNDERLINE_OFF);
  return -1;
}

// A super- or subscript holds one character; the same function before the
// next one carries it on.
int Reader4::oneCharacter(uint8_t byte, Code, uint16_t) {
  // Closes the ON code that dispatch opened, so the character lands in the text and not among the
  // code's parameters. BCh 2 BCh 3 gives one SUPERSCRIPT_ON, then 23, then one SUPERSCRIPT_OFF:
  // the second BCh is swallowed as a continuation. The OFF code is written even if the input ends
  // right after the function byte.
  end();
  for (;;) {
    const int c = get();
    if (c < 0) break;
    handleByte(c);
    const int next = get();
    if (next != byte) {
      unget(next);
      break;
    }
  }
  code(byte == 0xBC ? Code::SUPERSCRIPT_OFF : Code::SUBSCRIPT_OFF);
  return -1;
}

// ---- functions with data

int Reader4::decimals(uint8_t byte, Code, uint16_t count) {
  for (uint8_t b : readData(byte, count)) dec(b);
  return 0;
}

int Reader4::hexes(uint8_t byte, Code, uint16_t count) {
  for (uint8_t b : readData(byte, count)) hex(b);
  return 0;
}

int Reader4::fontChange(uint8_t byte, Code, uint16_t count) {
  for (uint8_t b : readData(byte, count)) dec(b > 128 ? 65536u - b : b);
  return 0;
}

int Reader4::keepTogether(uint8_t byte, Code, uint16_t count) {
  // Each value is halved and rounded down: 9 is written as 4.
  for (uint8_t b : readData(byte, count)) dec(b / 2u);
  return 0;
}

int Reader4::center(uint8_t byte, Code c, uint16_t count) {
  const Bytes d = readData(byte, count);
  // No CENTER is written and centering_ stays as it was, so with no other centring open the 83h
  // that follows writes nothing either.
  if (!d.empty() && d[0] == 1) return -1;  // the code is dropped
  begin(c);
  for (uint8_t b : d) dec(b);
  centering_ = true;
  return 0;
}

int Reader4::flushRight(uint8_t byte, Code c, uint16_t count) {
  const Bytes d = readData(byte, count);
  // This form is written as a plain TAB. An 84h directly behind it would write END_FLUSH_RIGHT
  // although no FLUSH_RIGHT was begun, so it is swallowed; another byte is put back.
  if (!d.empty() && d[0] == 0x89) {
    code(Code::TAB);
    if (const int next = get(); next != 0x84) unget(next);
    return -1;
  }
  begin(c);
  for (uint8_t b : d) dec(b);
  return 0;
}

int Reader4::shortTabs(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  for (uint8_t b : d) hex(b);
  // The function becomes two codes. dispatch opened TAB_STOPS_SHORT, which holds the bytes as read
  // and is closed here; dispatch's own end then closes TAB_STOPS.
  end();
  begin(Code::TAB_STOPS);
  // The last 20 of the 40 data bytes start the 32-byte bitmap and the other 12 are zero. With
  // fewer than 40 bytes the whole bitmap is zero, so nothing is read past the data.
  for (size_t i = 0; i < 32; ++i) hex(i < 20 && d.size() >= 40 ? d[20 + i] : 0);
  // One zero byte covers two stops, as kinds are nibbles; this function carries none.
  for (int i = 0; i < conv::TAB_KINDS_WRITTEN; i += 2) hex(0);
  return 0;
}

int Reader4::topMargin(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  for (uint8_t b : d) dec(b / 2u);
  // The last byte is the margin now in force, in half lines: data 12, 16 writes 6 and 8 and keeps
  // 8. headerFooter repeats it after a header.
  if (!d.empty()) topMargin_ = d.back() / 2u;
  return 0;
}

// Page length in lines, text lines from half lines; the lines headers and
// footers take come off the text.
void Reader4::writePageSize(uint16_t oldLength, uint16_t oldText) {
  const uint16_t taken = headerLines_ + footerLines_;
  // Stops at 0 when headers and footers take as many lines as the text has, so the unsigned values
  // written cannot wrap round. With one header, 54 text lines are written as 53.
  const auto text = [&](uint16_t lines) { return lines > taken ? lines - taken : 0; };
  begin(Code::PAGE_SIZE);
  dec(oldLength);
  dec(text(oldText));
  dec(pageLength_);
  dec(text(textLines_));
  end();
}

int Reader4::pageSize(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  // Kept before the members change, since the code needs both sizes. From the defaults, data
  // ending in 66, 100 writes 66, 54, 66, 50. Data cut short changes nothing, and old and new come
  // out equal.
  const uint16_t oldLength = pageLength_, oldText = textLines_;
  if (d.size() >= 4) {
    pageLength_ = d[2];
    textLines_ = d[3] / 2u;
  }
  writePageSize(oldLength, oldText);
  return -1;
}

int Reader4::headerFooter(uint8_t byte, Code, uint16_t) {
  if (depth_ >= MAX_NESTING) {
    skipTo(byte);
    return -1;
  }
  if (firstHeaderFooter_) code(Code::FIRST_HEADER_FOOTER_MARK);
  firstHeaderFooter_ = false;
  const int kind = get();
  if (kind < 0) return -1;
  // Bit 1 of the first byte chooses: 0 and 1 are headers, 2 and 3 are footers. The byte itself is
  // also written as the first parameter.
  const bool footer = (kind & 2) != 0;
  const uint16_t lines = 1;
  begin(footer ? Code::FOOTER : Code::HEADER);
  dec(static_cast<uint32_t>(kind));
  dec(lines);
  dec(10);
  dec(74);
  dec(1);
  dec(footer ? 64 : 2);
  end();
  dispatchText(byte, true);
  // A centring left open in the header or footer must end before END_OF_HEADER_FOOTER, and must
  // not carry over into the body.
  finish();
  centering_ = false;
  begin(Code::END_OF_HEADER_FOOTER);
  dec(lines);
  end();
  (footer ? footerLines_ : headerLines_) = lines;
  // The page length is unchanged, but fewer text lines remain now that this header or footer
  // counts, so the size is written again. After a first header on default settings it is 66, 53,
  // 66, 53.
  writePageSize(pageLength_, textLines_);
  if (!footer) {
    begin(Code::TOP_MARGIN);
    dec(topMargin_);
    end();
  }
  return -1;
}

// The note's data bytes come first; the text runs to the closing byte.
Bytes Reader4::readRaw(uint16_t count) {
  Bytes d;
  for (uint16_t i = 0; i < count; ++i) {
    const int c = get();
    if (c < 0) break;
    d.push_back(static_cast<uint8_t>(c));
  }
  return d;
}

int Reader4::footnote(uint8_t byte, Code, uint16_t count) {
  // The row's count is 5 and not TO_CLOSING, so dispatch lets this function through at the nesting
  // limit and the check has to be made here. The NOTE that dispatch opened is closed without
  // parameters and the text is dropped.
  if (depth_ >= MAX_NESTING) {
    end();
    skipTo(byte);
    return -1;
  }
  // readRaw and not readData, because the closing byte stands after the note's text and not after
  // these bytes.
  const Bytes d = readRaw(count);
  for (size_t i = 0; i < d.size(); ++i)
    if (i != 2) dec(d[i]);
  end();
  dispatchText(byte, true);
  code(Code::END_OF_NOTE_ALT);
  return -1;
}

int Reader4::note(uint8_t byte, Code c, uint16_t) {
  if (depth_ >= MAX_NESTING) {
    skipTo(byte);
    return -1;
  }
  const Bytes d = readRaw(3);
  begin(c);
  // Bit 1 of the first byte alone decides the first parameter: 3 gives 2, and 1 gives 0.
  dec(!d.empty() && (d[0] & 2) != 0 ? 2 : 0);
  for (size_t i = 1; i < d.size(); ++i) dec(d[i]);
  end();
  dispatchText(byte, true);
  code(Code::END_OF_NOTE);
  return -1;
}

int Reader4::underlineMode(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  for (uint8_t b : d) hex(b);
  // The second byte is the mode in force from now on. After data 0, 1 the next 94h writes
  // DOUBLE_UNDERLINE_ON. With fewer than two bytes the old mode stays.
  if (d.size() >= 2) underlineMode_ = d[1];
  return 0;
}

int Reader4::columnDefinition(uint8_t byte, Code, uint16_t skip) {
  // Read up to the closing byte although the row has a count, since the length varies with the
  // number of columns; the count is the offset of the byte that holds that number, 11 for DDh and
  // 49 for F3h.
  const Bytes d = readData(byte, TO_CLOSING);
  const uint8_t n = d.size() > skip ? d[skip] : 0;
  // The top bit is a flag and the low seven bits are the number of columns: 82h writes 2, then 2,
  // then two bytes a column, four in all. Data that ends sooner gives fewer values.
  dec(n > 128 ? 2 : 0);
  const uint8_t columns = n & 0x7F;
  dec(columns);
  for (size_t i = 0; i < 2u * columns && skip + 1 + i < d.size(); ++i) dec(d[skip + 1 + i]);
  return 0;
}

int Reader4::extendedChar(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  if (d.empty()) return -1;
  // A value below 80h is no extended character and is shown as a control character. Empty data
  // means the input ended, and then nothing is written.
  begin(d[0] >= 0x80 ? Code::EXTENDED_CHAR : Code::CONTROL_CHAR);
  hex(d[0]);
  return 0;
}

int Reader4::numberingDefinition(uint8_t byte, Code, uint16_t count) {
  for (uint8_t b : readData(byte, count)) dec(b);
  return 0;
}

int Reader4::paragraphNumber(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  if (!d.empty()) dec(d[0]);
  // Only the first data byte is used. The code is closed here because END_OF_PARAGRAPH_NUMBER must
  // follow as a code of its own.
  end();
  code(Code::END_OF_PARAGRAPH_NUMBER);
  return -1;
}

int Reader4::mark(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  // Only the low four bits are kept: 25h is written as 05h. Empty data gives 0.
  hex(d.empty() ? 0 : d[0] & 0x0F);
  return 0;
}

int Reader4::indexMark(uint8_t byte, Code, uint16_t count) {
  const Bytes d = readData(byte, count);
  hex(0x20);
  std::string entry;
  for (uint8_t b : d)
    if (b >= 0x20 && b < 0x7F) entry.push_back(static_cast<char>(b));
  conv::writeTextParam(out_, entry);
  return 0;
}

int Reader4::tabSet(uint8_t byte, Code, uint16_t) {
  const Bytes d = readData(byte, TO_CLOSING);
  // Reads past the end give 0, so a short function still yields codes of full length.
  auto at = [&](size_t i) -> uint8_t { return i < d.size() ? d[i] : 0; };
  begin(Code::TAB_STOPS_SHORT);
  for (size_t i = 0; i < 20; ++i) hex(at(i));
  end();
  // Then the bitmap of the stops, and a kind nibble a stop.
  constexpr size_t BITMAP = 20, KINDS = BITMAP + 32, LEADERS = KINDS + 20;
  bool decimal = false, leader = false;
  for (size_t i = 0; i < 20; ++i) {
    // A kind byte holds two stops. The mask 33h tests the low two bits of both nibbles and CCh the
    // high two, so 10h sets decimal and 04h sets leader. TAB_STOP_KINDS and the 40 leader
    // characters are written only when a stop needs them.
    decimal |= (at(KINDS + i) & 0x33) != 0;
    leader |= (at(KINDS + i) & 0xCC) != 0;
  }
  if (decimal) {
    begin(Code::TAB_STOP_KINDS);
    for (size_t i = 0; i < 20; ++i) hex(at(KINDS + i));
    end();
  }
  begin(Code::TAB_STOPS);
  for (size_t i = 0; i < 32; ++i) hex(at(BITMAP + i));
  for (size_t i = 0; i < 20; ++i) hex(at(KINDS + i));
  if (leader)
    for (size_t i = 0; i < 40; ++i) hex(at(LEADERS + i) != 0 ? '.' : 0);
  end();
  return -1;
}

int Reader4::comment(uint8_t byte, Code, uint16_t) {
  if (depth_ >= MAX_NESTING) {
    skipTo(byte);
    return -1;
  }
  const int kind = get();
  if (kind < 0) return -1;
  // The code stays open while dispatchText runs, so the comment's text is written inside it.
  // IDF_US marks the end of that text, and the result 0 makes dispatch close the code.
  begin(kind < 0x81 ? Code::HIDDEN_TEXT : Code::HIDDEN_COMMENT);
  dispatchText(byte, false);
  out_.putByte(conv::IDF_US);
  return 0;
}

int Reader4::skipped(uint8_t byte, Code, uint16_t) {
  skipTo(byte);
  return -1;
}

int Reader4::mergeField(uint8_t, Code, uint16_t) {
  std::string name;
  // The name runs up to a caret, which is consumed, and not up to a copy of the function byte.
  // Bytes outside 20h to 7Eh are left out of the name.
  for (int c; (c = get()) >= 0 && c != '^';)
    if (c >= 0x20 && c < 0x7F) name.push_back(static_cast<char>(c));
  conv::writeTextParam(out_, name);
  return 0;
}

int Reader4::mergeText(uint8_t byte, Code, uint16_t) {
  // The code is closed before its text, which then goes out as ordinary text and functions.
  end();
  if (depth_ < MAX_NESTING) dispatchText(byte, false);
  else skipTo(byte);
  return -1;
}

}  // namespace

// Runs one conversion from the command line to the exit code. The steps after a failed open go on
// to use the handle, so exitConversion must not return.
int convertWordPerfect4(conv::Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  if (eng.queryModuleName(eng.options.document, "Word Perfect 4.1/4.2 ") == -1)
    eng.exitConversion(conv::CONVERSION_OK);
  const uint32_t size = eng.files.getFileSize(eng.options.document.c_str());
  eng.progress.startProgress(size, 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), conv::OPEN_READ);
  if (document < 0) eng.exitConversion(conv::ERR_OPEN_SOURCE);
  // No header: a first byte 0, or no byte at all, is no WordPerfect 4 text.
  uint8_t first = 0;
  if (eng.files.readFile(document, &first, 1) != 1 || first == 0) {
    eng.files.closeFile(document);
    eng.exitConversion(conv::ERR_INVALID_DOCUMENT);
  }
  // The test above consumed the first byte, which belongs to the text and has to be converted too.
  if (eng.files.seekFile(document, 0, 0) != 0) eng.raiseError(conv::ERR_SEEK);
  // Created only after the source has passed its checks, so a rejected document does not create or
  // empty a target.
  const int target = eng.files.openFile(eng.options.targetName.c_str(), conv::OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(conv::ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(document, target, WP4_BUFFER_SIZE) != 0) eng.raiseError(conv::ERR_NO_MEMORY);
  Reader4 reader(eng);
  reader.setVariant(startsIn42(eng.options.variant));
  reader.writeOpening();
  reader.convertText();
  // The text may end inside a centred line with no hard return to close it. This writes output, so
  // it must come before closeBuffers, which in turn comes before the two handles are closed.
  reader.finish();
  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(eng.finishedCode());
}

}  // namespace vxr::wp
