/*
 * Reads a XyWrite document byte by byte and writes it as text and codes of the converter's own
 * format. run() writes plain characters itself and passes other bytes to a classifier that picks
 * the handler for commands, line ends, tabs and high characters; text inside heads and notes comes
 * back through the same classifier. Handlers share the current column and line count, which decide
 * where lines wrap and pages break, so whatever prints has to advance the column. Alignment still
 * open is held as pending flags, which line ends and tabs read to write the matching end codes.
 * The prologue must come before the run, since it states the starting layout.
 */
#include "convert/doswp/xywrite_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/doswp/date_time.h"
#include "convert/doswp/take_back.h"
#include "convert/doswp/xywrite_chars.h"
#include "convert/doswp/xywrite_internal.h"
#include "convert/engine/characters.h"
#include "convert/engine/reader_frame.h"

namespace vxr::conv::doswp {
namespace xywrite {

// The revision kinds of the I modes (any other is 1).
struct RevisionKind {
  char mode[3];
  uint8_t kind;
};
constexpr RevisionKind REVISION_KINDS[] = {{"IB", 3},    {"ID", 0x29}, {"IL", 7},   {"IR", 0x25},
                                           {"IS", 0x21}, {"IU", 5},    {"IV", 0x27}};

// The display modes and the attributes each turns on.
struct ModeRow {
  const char* names[4];
  uint16_t attributes;
};
constexpr ModeRow MODES[] = {
    {{"NM", "DN", "IN", nullptr}, 0},
    {{"BO", "DB", "IB", nullptr}, BOLD},
    {{"BR", "DV", "IT", "IV"}, ITALIC},
    {{"BU", "DL", "IL", nullptr}, BOLD | UNDERLINE},
    {{"UL", "DU", "IU", nullptr}, UNDERLINE},
    {{"SD", "DD", "ID", nullptr}, SUBSCRIPT},
    {{"RV", "DR", "IR", nullptr}, REVERSE},
    {{"SU", "DS", "FN", "IS"}, SUPERSCRIPT},
    {{"FL", nullptr, nullptr, nullptr}, FLASH},
    {{"FR", nullptr, nullptr, nullptr}, FLASH | REVERSE},
    {{"FU", nullptr, nullptr, nullptr}, FLASH | UNDERLINE},
    {{"SO", nullptr, nullptr, nullptr}, BOLD | FLASH},
};

void XyReader::prologue() {
  // The values follow the order of setMargins(): old columns, new columns, new twips. The first
  // pair stands for the margins in force before the document.
  beginCode(io_, roleCode("margins"));
  for (int v : {1, 65}) dec(v);
  static constexpr int EARLY[] = {1, 78, 144, 11376}, LATE[] = {10, 75, 1440, 10800};
  for (int v : variant_ >= 2 ? LATE : EARLY) dec(v);
  endCode(io_);
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.twips = 1;
  t.count = static_cast<uint16_t>(cur_.tabStops.size());
  for (size_t i = 0; i < cur_.tabStops.size(); ++i) t.positions[i] = static_cast<uint16_t>(cur_.tabStops[i].twips);
  writeTabStops(eng_, 0);
  decimals(roleCode("page-length"), {0, 0, 66, 54});
  decimals(roleCode("top-margin"), {6, 6});
  code(roleCode("justify-end"));
  if (variant_ >= 2) decimals(roleCode("line-spacing"), {2, 280 / 120, 280});
}

void XyReader::run() {
  for (int b; (b = next()) >= 0;) {
    // The check comes before the byte is handled, so a character in the last column still fits and
    // the next one wraps. Blanks and the line end may hang past the margin. effectiveRight()
    // scales the edge by pitch: column 75 at pitch 12 allows 90 characters.
    if (b != ' ' && b != 0x0D && column_ > effectiveRight()) wrapXyWriteLine();
    if (b >= 0x20 && b <= 0x7D) {
      // Definitions go before the first text and the indent after them, directly in front of the
      // character it moves.
      if (defined_ < styles_.size()) writeStyleDefinitions();
      firstLineIndent();
      io_.putByte(static_cast<uint8_t>(b));
      ++column_;
      continue;
    }
    if (b == 0x1A) break;
    classifyXyWriteByte(b);
  }
  // The document may end without a last line end, which would otherwise have closed these.
  closeAlignment();
  if (indexOpen_) {
    hexes(roleCode("index-entry-end"), {0});
  }
}

void XyReader::classifyXyWriteByte(int b) {
  switch (b) {
    case OPEN: command(); return;
    case CLOSE: return;
    case 0x0D: {
      handleXyWriteLineEnd();
      // A line feed belongs to the carriage return before it and is swallowed; any other byte is
      // given back, so a bare carriage return also ends a line.
      const int n = next();
      if (n != 0x0A) back(n);
      return;
    }
    case 0x09: tab(); return;
    case 0x7E: code(roleCode("optional-hyphen")); return;
    case 0x7F: io_.putByte(0x7F); ++column_; return;
    default: break;
  }
  if (b >= 0x80) {
    writeHighCharacter(b);
    return;
  }
  // run() and copyCommandText() write plain characters themselves; this branch serves replay(),
  // which sends all its bytes here.
  if (b >= 0x20) {
    io_.putByte(static_cast<uint8_t>(b));
    ++column_;
    return;
  }
  // A control byte with nothing after it is not written, so the next byte is looked at and given
  // back first.
  const int n = next();
  back(n);
  if (n >= 0) shared_.writeControlChar(static_cast<uint8_t>(b));
}

// The argument up to the AFh that closes the command, nested pairs counted.
std::string XyReader::readArgument() {
  std::string text;
  int depth = 0;
  for (int b; (b = next()) >= 0;) {
    // The closing mark ends the argument only at depth 0; otherwise it lowers the depth by one.
    // Bytes past ARGUMENT_MAX are still read but not stored, so the reader stands behind the
    // command however long it is.
    if (b == CLOSE && depth-- == 0) break;
    if (b == OPEN) ++depth;
    if (text.size() < ARGUMENT_MAX) text += static_cast<char>(b);
  }
  return text;
}

// A command's text as document text, up to its AFh; commands inside it
// are handled (to a few levels: a deeper one is kept as its bytes).
void XyReader::copyCommandText() {
  ++copyDepth_;
  for (int b; (b = next()) >= 0;) {
    if (b == CLOSE) break;
    // From the fifth level of copying on, a nested command is only stepped over, which bounds the
    // recursion through command().
    if (b == OPEN && copyDepth_ > 4) {
      readArgument();
      continue;
    }
    if (b >= 0x20 && b <= 0x7D) {
      io_.putByte(static_cast<uint8_t>(b));
      ++column_;
    } else {
      classifyXyWriteByte(b);
    }
  }
  --copyDepth_;
}

void XyReader::keptCommand(int kind, std::string_view bytes) {
  beginCode(io_, roleCode("source-command"));
  dec(kind);
  for (char c : bytes) dec(static_cast<uint8_t>(c));
  endCode(io_);
}

void XyReader::sourceCommand(char first, char second, const std::string& argument) {
  beginCode(io_, roleCode("source-command"));
  dec(1);
  dec(static_cast<uint8_t>(first));
  dec(static_cast<uint8_t>(second));
  for (char c : argument) dec(static_cast<uint8_t>(c));
  // readArgument() uses up the closing mark without storing it, so it is added again here.
  dec(CLOSE);
  endCode(io_);
}

// The characters from here to the line end (or the next tab), commands
// passed over, read ahead and given back; at most 1024 bytes are looked at.
std::string XyReader::textAhead(bool toTab) {
  std::vector<int> ahead;
  std::string text;
  for (int b; ahead.size() < 1024 && (b = next()) >= 0;) {
    ahead.push_back(b);
    if ((b == 0x09 && toTab) || b == 0x0D || b == 0x1A) break;
    if (b == OPEN) {
      // The skipped command counts against the same 1024 bytes, and its bytes are stored too,
      // because all that was read must go back, last byte first.
      for (int c; ahead.size() < 1024 && (c = next()) >= 0;) {
        ahead.push_back(c);
        if (c == CLOSE) break;
      }
      continue;
    }
    text += static_cast<char>(b);
  }
  for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) back(*it);
  return text;
}

// At the first text of a paragraph line under IP: the first-line-indent
// code, then the codes that reach the left indent and come back to the first line.
void XyReader::firstLineIndent() {
  if (!indentDue_) return;
  // Cleared before the tests, so a line gets at most one indent and a centred or flush-right line
  // does not pass it on to later text.
  indentDue_ = false;
  if (shared_.hasPending(CENTRING) || shared_.hasPending(FLUSH_RIGHT)) return;
  const int left = cur_.leftTwips + cur_.leftIndent, first = cur_.leftTwips + cur_.firstIndent;
  // Text that already stands at or past both indents needs none.
  if (column_ * 144 >= std::max(left, first)) return;
  // With a left margin of 1440, a left indent of 720 and a first indent of 0, the values are 15,
  // 10, 2160 and 1440.
  decimals(roleCode("first-line-indent"), {left / 144, first / 144, left, first});
  std::vector<int> stops;
  for (const Stop& s : cur_.tabStops) stops.push_back(s.twips);
  // Both targets join the tab stops, so each is a position that the indent codes can land on;
  // duplicates are then removed.
  stops.push_back(left);
  stops.push_back(first);
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  ms::writeIndentCodes(io_, stops, cur_.leftTwips, left, first);
}

void XyReader::mode(std::string_view v) {
  bool end = false;
  while (!v.empty() && v[0] == ' ') v.remove_prefix(1);
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    end = v[0] == '-';
    v.remove_prefix(1);
  }
  std::string name(v.substr(0, 2));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
  for (const ModeRow& m : MODES)
    for (const char* n : m.names)
      if (n != nullptr && name == n) {
        if (m.attributes == 0 || ((name[0] == 'D' || name[0] == 'I') && name != "IT")) endAttributes();
        if (name[0] == 'D' && name != "DN") {
          if (end) shared_.endAttribute(STRIKE, roleCode("strike-out-end"));
          else shared_.beginAttribute(STRIKE, roleCode("strike-out-start"));
        }
        if (name[0] == 'I' && name != "IT") {
          const auto* r = std::find_if(std::begin(REVISION_KINDS), std::end(REVISION_KINDS),
                                       [&](const RevisionKind& k) { return name == k.mode; });
          beginCode(io_, roleCode("revision-start"));
          hex(r == std::end(REVISION_KINDS) ? 1 : r->kind);
          hex(0x91);
          endCode(io_);
          revisionOpen_ = true;
        } else if (name == "NM" && revisionOpen_) {
          hexes(roleCode("revision-end"), {0, 0x93});
          revisionOpen_ = false;
        }
        for (const AttributeCodes& a : ATTRIBUTES)
          if (m.attributes & a.bit) {
            if (end) shared_.endAttribute(a.bit, a.off);
            else shared_.beginAttribute(a.bit, a.on);
          }
        return;
      }
  if (!v.empty() && std::isdigit(static_cast<uint8_t>(v[0]))) {
    // A mode by number is a colour.
    const size_t digits = std::min(v.find_first_not_of("0123456789"), v.size());
    beginCode(io_, roleCode("colour"));
    writeTextParam(io_, v.substr(0, std::min<size_t>(digits, 5)));
    endCode(io_);
    return;
  }
  sourceCommand('M', 'D', std::string(v));
}

// Nothing is remembered here: a caller that needs the attributes back must copy
// shared_.state.attributes first, as footnote() does.
void XyReader::endAttributes() {
  for (const AttributeCodes& a : ATTRIBUTES) shared_.endAttribute(a.bit, a.off);
}

// A start code the last line end reopened, with nothing after it, goes
// rather than being ended at once.
void XyReader::dropReopened() {
  // An unchanged text count means that nothing was written since the start codes. They are taken
  // off byte by byte and their flags cleared with them, or closeAlignment() would write an end
  // without a start.
  if (io_.getTextCount() != reopenedAt_ || reopenedLength_ == 0) return;
  for (int i = 0; i < reopenedLength_; ++i) io_.unputByte();
  reopenedLength_ = 0;
  shared_.takePendingFlag(CENTRING);
  shared_.takePendingFlag(FLUSH_RIGHT);
}

void XyReader::closeAlignment() {
  if (shared_.takePendingFlag(CENTRING) || shared_.takePendingFlag(CENTRED_TAB)) code(roleCode("centre-end"));
  if (shared_.takePendingFlag(FLUSH_RIGHT) || shared_.takePendingFlag(RIGHT_TAB)) code(roleCode("flush-right-end"));
}

int XyReader::reservedLines() const {
  int n = 0;
  for (int r : reserved_) n += r;
  return n;
}

bool XyReader::pageFull() const {
  const int height = cur_.autoLeading == '1' && cur_.pointSize > 0 ? cur_.pointSize + 40 : cur_.lineHeight;
  // Both sides are twips, and the question is whether one more line fits. With a page length of
  // 54, a top margin of 1, nothing reserved and lines of 240, there is room for 12720, so the page
  // is full after 53 lines.
  return (cur_.pageLength - cur_.topMargin - reservedLines()) * 240 < height * (lineCount_ + 1);
}

void XyReader::handleXyWriteLineEnd() {
  // These two flags are read but not taken, since centring and flush right carry on: the line
  // closes its code and the next one reopens it below. The tab forms last for one line, so their
  // flags are taken.
  const bool centring = shared_.hasPending(CENTRING), flush = shared_.hasPending(FLUSH_RIGHT);
  if (centring || shared_.hasPending(CENTRED_TAB)) {
    fixAlignedLine(eng_, leftEdge(), rightEdge());
    code(roleCode("centre-end"));
    shared_.takePendingFlag(CENTRED_TAB);
  }
  if (flush || shared_.hasPending(RIGHT_TAB)) {
    fixAlignedLine(eng_, leftEdge(), rightEdge());
    code(roleCode("flush-right-end"));
    shared_.takePendingFlag(RIGHT_TAB);
  }
  if (indexOpen_) {
    hexes(roleCode("index-entry-end"), {0});
    indexOpen_ = false;
  }
  code(roleCode("hard new-line"));
  // The count is taken between the new-line and the start codes, so that dropReopened() takes back
  // the start codes and leaves the new-line.
  const uint32_t before = io_.getTextCount();
  if (flush) decimals(roleCode("flush-right-start"), {10, rightEdge(), leftEdge()});
  if (centring) decimals(roleCode("centre-start"), {0, (leftEdge() + rightEdge()) / 2, leftEdge()});
  reopenedAt_ = io_.getTextCount();
  reopenedLength_ = static_cast<int>(reopenedAt_ - before);
  column_ = leftEdge();
  indentDue_ = cur_.indentActive;
  // The line counts before its extra spacing (a note's lines count nothing).
  if (headDepth_ > 0 && !inNote_) {
    ++headLines_;
  } else if (!inNote_ && ++lineCount_ > 0 && pageFull()) {
    code(columnsActive_ ? roleCode("soft column-break") : roleCode("soft page-break"));
    if (columnsActive_) nextColumn(-1);
    else ++pageCount_;
    lineCount_ = 0;
    column_ = leftEdge();
  }
  for (int i = 0; i < cur_.extraLines; ++i) decimals(roleCode("hard new-line"), {1});
  for (; blankLines_ > 0; --blankLines_) code(roleCode("hard new-line"));
}

// A line past the right margin: the engine moves its last word to a new line.
void XyReader::wrapXyWriteLine() {
  const int alignment = shared_.hasPending(FLUSH_RIGHT) ? ALIGN_FLUSH_RIGHT : shared_.hasPending(CENTRING) ? ALIGN_CENTER : ALIGN_NONE;
  int pageBreak = BREAK_NONE;
  if (!inNote_ && headDepth_ == 0 && ++lineCount_ > 0 && pageFull()) pageBreak = columnsActive_ ? BREAK_COLUMN : BREAK_PAGE;
  // The line is broken at the edges of the column it stands in, so nextColumn() may only follow.
  // The new line begins with the moved word: if 6 columns moved and the left edge is 10, writing
  // goes on at 16.
  const int moved = breakAlignedLine(eng_, pageBreak, alignment, leftEdge(), rightEdge());
  if (pageBreak != BREAK_NONE) {
    if (columnsActive_) nextColumn(-1);
    else ++pageCount_;
    lineCount_ = 0;
  }
  column_ = leftEdge() + moved;
}

void XyReader::tab() {
  if (shared_.takePendingFlag(RIGHT_TAB)) code(roleCode("flush-right-end"));
  // The stop must lie strictly beyond the column, so a tab standing on a stop goes to the next
  // one. Past the last stop a tab counts as one column.
  const auto stop = std::find_if(cur_.tabStops.begin(), cur_.tabStops.end(), [&](const Stop& s) { return s.twips / 144 > column_; });
  if (stop == cur_.tabStops.end()) {
    code(roleCode("tab"));
    ++column_;
    return;
  }
  const int at = stop->twips / 144;
  switch (stop->kind) {
    case 'D': code(roleCode("decimal-tab")); break;
    case 'C':
      code(roleCode("centre-tab"));
      shared_.setPendingFlag(CENTRED_TAB);
      break;
    case 'R': {
      // The text up to the next tab or line end has to finish at the stop, so its length sets
      // where it starts: at stop 60 with left column 10, five characters give 70 and 65.
      const int w = lineAhead();
      decimals(roleCode("flush-right-start"), {44, at + cur_.leftColumn, at + cur_.leftColumn - w});
      shared_.setPendingFlag(RIGHT_TAB);
      break;
    }
    default:
      // Under IP a tab that stays within the left indent is an indent.
      if (cur_.indentActive && (cur_.leftTwips + cur_.leftIndent) / 144 >= at) {
        decimals(roleCode("left-indent"), {column_, at, column_ * 144, stop->twips});
      } else {
        code(roleCode("tab"));
      }
      break;
  }
  column_ = at;
}

void XyReader::writeHighCharacter(int b) {
  // writeStyleDefinitions() replays commands itself, so it must not be entered again from inside a
  // replay.
  if (defined_ < styles_.size() && replays_.empty()) writeStyleDefinitions();
  firstLineIndent();
  ++column_;
  if (b == 0xFF) {
    const int h = next(), l = next();
    auto digit = [](int c) { return std::isxdigit(c) ? (std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10) : -1; };
    // Two hexadecimal digits after FFh name a character, as "41" names A. Without them both bytes
    // are given back, the second first, and FFh stands for itself.
    if (digit(h) < 0 || digit(l) < 0) {
      back(l);
      back(h);
      hexes(roleCode("extended-character"), {b});
      return;
    }
    const int v = digit(h) * 16 + digit(l);
    if (v == 0x20) code(roleCode("hard-space"));
    else if (v == 0x2D) code(roleCode("non-breaking-hyphen"));
    else if (v >= 0x80 && codePage_ != 437) writeChar(io_, v, codePage_);
    else if (v >= 0x80) {
      hexes(roleCode("extended-character"), {v});
    } else if (v >= 0x21) io_.putByte(static_cast<uint8_t>(v));
    else shared_.writeControlChar(static_cast<uint8_t>(v));
    return;
  }
  if (b == 0xFE && variant_ >= 2) {
    const int low = next(), high = next();
    const int number = low < 0 || high < 0 ? -1 : low + 256 * high;
    // The number is counted from row XYWRITE_FE_FIRST_ROW, so the largest one allowed lands on the
    // last row of the table. A larger one, or an input that ends inside the number, gives an
    // underscore.
    if (number < 0 || number > static_cast<int>(XYWRITE_CHAR_ROWS) - XYWRITE_FE_FIRST_ROW - 1) io_.putByte('_');
    else tableCharacter(static_cast<size_t>(number + XYWRITE_FE_FIRST_ROW));
    return;
  }
  if (variant_ >= 2) {
    tableCharacter(static_cast<size_t>(b - 0x80));
    return;
  }
  hexes(roleCode("extended-character"), {b});
}

void XyReader::tableCharacter(size_t row) {
  const XyWriteCharOutput c = mapXyWriteChar(row, codePage_);
  // The code-page code has to come before the character it applies to.
  if (c.page != 0) {
    beginCode(io_, roleCode("code-page"));
    dec(c.page);
    hex(c.own);
    endCode(io_);
  }
  if (c.value >= 0x80) {
    hexes(roleCode("extended-character"), {c.value});
  } else if (c.value < 0x20) {
    shared_.writeControlChar(static_cast<uint8_t>(c.value));
  } else {
    io_.putByte(static_cast<uint8_t>(c.value));
  }
}

// Digits, up to two decimals, an optional unit; in twips, -1 without digits.
int XyReader::readXyWriteMeasure(std::string_view text, int kind, size_t* used) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long whole = 0;
  int hundredths = 0, decimals = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<uint8_t>(text[i])); ++i, digits = true)
    whole = std::min<long>(whole * 10 + (text[i] - '0'), 100000);
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<uint8_t>(text[i])); ++i, digits = true) {
      // The third decimal rounds and later ones are ignored: "1.256" gives 126 hundredths. A carry
      // such as 1.996 works out, since 100 hundredths are simply added to the whole.
      if (decimals < 2) hundredths = hundredths * 10 + (text[i] - '0'), ++decimals;
      else if (decimals++ == 2 && text[i] > '4') ++hundredths;
    }
  }
  if (!digits) return -1;
  while (decimals < 2) hundredths *= 10, ++decimals;
  const long value = whole * 100 + hundredths;  // hundredths of the unit
  std::string unit;
  for (size_t k = i; k < text.size() && unit.size() < 2 && std::isalpha(static_cast<uint8_t>(text[k])); ++k)
    unit += static_cast<char>(std::toupper(static_cast<uint8_t>(text[k])));
  if (i < text.size() && text[i] == '"') unit = "IN";
  struct Unit {
    const char* name;
    long twipsPerHundred;  // twips per 100 units
  };
  static constexpr Unit UNITS[] = {{"IN", 144000}, {"LI", 24000}, {"CM", 56700}, {"MM", 5670}, {"PT", 2000},
                                   {"DD", 2000},   {"CI", 14400}, {"DI", 14400}, {"PI", 14400}, {"TW", 100}};
  if (used != nullptr) *used = i + unit.size();
  for (const Unit& u : UNITS)
    if (unit == u.name) {
      // A known unit settles that the document is of a late variant, and from here on a number
      // without a unit counts as inches.
      if (variant_ < 2) variant_ = 2;
      // Fractions of a twip are cut off: "1IN" gives 1440 and "2.5CM" gives 1417.
      return static_cast<int>(value * u.twipsPerHundred / 10000);
    }
  if (variant_ >= 2) return static_cast<int>(value * 1440 / 100);
  // An early bare number counts columns for kind 0 and lines for the others: "10" is 1440 twips as
  // columns, "1.5" is 360 as lines.
  return static_cast<int>(value * (kind == 0 ? 144 : 240) / 100);
}

// A number with up to two decimals, times 100; -1 without digits.
int XyReader::readHundredths(std::string_view v) const {
  size_t i = 0;
  long whole = 0, hundredths = 0;
  bool digits = false;
  for (; i < v.size() && std::isdigit(static_cast<uint8_t>(v[i])); ++i, digits = true)
    whole = std::min<long>(whole * 10 + (v[i] - '0'), 10000);
  if (i < v.size() && v[i] == '.') {
    // The loop runs twice whatever follows, so a missing decimal counts as 0 and "1.5" gives 150;
    // further decimals are ignored.
    for (size_t k = i + 1; k < i + 3; ++k) {
      const bool digit = k < v.size() && std::isdigit(static_cast<uint8_t>(v[k]));
      hundredths = hundredths * 10 + (digit ? v[k] - '0' : 0);
      digits = digits || digit;
    }
  }
  return digits ? static_cast<int>(whole * 100 + hundredths) : -1;
}

void XyReader::runningHead(bool foot, std::string_view) {
  if (defined_ < styles_.size()) writeStyleDefinitions();
  int letter = next();
  while (letter == ' ') letter = next();
  const int up = std::toupper(letter);
  const int which = up == 'E' ? 0 : up == 'O' ? 1 : 2;
  const int kind = (which == 0 ? 17 : which == 1 ? 8 : 4) + (foot ? 2 : 0);
  // A byte other than E, O or A is already the head's text and goes back; the head is then treated
  // like one marked A.
  if (up != 'E' && up != 'O' && up != 'A') back(letter);
  beginCode(io_, foot ? roleCode("footer-start") : roleCode("header-start"));
  hex(previousHeadKind_);
  for (int v : {2, cur_.leftColumn, cur_.rightColumn, 1, 0}) dec(v);
  endCode(io_);
  previousHeadKind_ = kind;
  headLines_ = 0;
  ++headDepth_;
  // The body's open alignment is set aside, or the head's line ends would close and reopen it. It
  // returns only after closeAlignment() has ended what the head itself left open.
  const uint16_t pending = shared_.state.pending;
  shared_.state.pending = 0;
  const int keptColumn = column_;
  column_ = cur_.leftColumn;
  copyCommandText();
  dropReopened();
  // A run of line ends closing the head counts as one.
  const TakenBack ends = takeBackUntil(io_, [](const OutputUnit& u) { return !u.is(roleCode("hard new-line")); }, 256);
  // Each code ends in one IDF_RS, so counting those counts the line ends taken back. Three at the
  // end of a head of five lines become one, and headLines_ drops to 3.
  const int cut = static_cast<int>(std::count(ends.bytes.begin(), ends.bytes.end(), IDF_RS));
  if (cut > 0) {
    code(roleCode("hard new-line"));
    headLines_ = std::max(headLines_ - (cut - 1), 0);
  }
  closeAlignment();
  shared_.state.pending = pending;
  --headDepth_;
  beginCode(io_, roleCode("running-head-end"));
  dec(headLines_ * 2);
  hex(kind);
  endCode(io_);
  // A head of three lines or more takes the lines beyond two from the page.
  if (headDepth_ == 0) reserved_[which + (foot ? 3 : 0)] = std::max(headLines_ - 2, 0);
  column_ = keptColumn;
}

void XyReader::footnote(char letter) {
  if (defined_ < styles_.size()) writeStyleDefinitions();
  // The note starts with no attributes open and ends with none, so those of the body are
  // remembered here and opened again behind footnote-end.
  const uint16_t attributes = shared_.state.attributes;
  endAttributes();
  keptCommand(19, std::string_view(&letter, 1));
  ++noteNumber_;
  beginCode(io_, roleCode("footnote"));
  for (int v : {noteKind_, noteNumber_ >> 8, noteNumber_ & 0xFF, 0, 2, 0, 2, 1, 0xFF}) hex(v);
  dec(cur_.leftColumn);
  dec(cur_.rightColumn);
  hex(0x8D);
  endCode(io_);
  // While inNote_ is set, line ends and wraps leave the page's line count alone. The earlier value
  // is put back rather than false, so a note inside another does not end the outer one's state.
  const bool kept = inNote_;
  inNote_ = true;
  const int keptColumn = column_;
  copyCommandText();
  inNote_ = kept;
  column_ = keptColumn;
  endAttributes();
  code(roleCode("footnote-end"));
  for (const AttributeCodes& a : ATTRIBUTES)
    if (attributes & a.bit) shared_.beginAttribute(a.bit, a.on);
}

}  // namespace xywrite

int convertXyWrite(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const char v = eng.options.variant.empty() ? '0' : eng.options.variant[0];
  // Only the first character of the option counts, and anything but 1 to 4 gives variant 0, which
  // behaves as an early one.
  const int variant = v >= '1' && v <= '4' ? v - '0' : 0;
  xywrite::XyReader reader(eng, variant);
  auto convert = [&] {
    reader.prologue();
    reader.run();
  };
  runReaderFrame(eng, {.title = "XyWrite III, III Plus, IV",
                       .ioBuffer = xywrite::BUFFER_SIZE,
                       .convert = convert,
                       .sourceFormat = XYWRITE_SOURCE_FORMAT,
                       .countText = true});
}

}  // namespace vxr::conv::doswp
