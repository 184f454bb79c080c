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
#include "convert/engine/characters.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 0x3000;
constexpr int OPEN = 0xAE, CLOSE = 0xAF;
constexpr size_t ARGUMENT_MAX = 4096;

// Attribute and pending bits (the shared reader's words).
enum : uint16_t { BOLD = 1, UNDERLINE = 2, SUPERSCRIPT = 4, SUBSCRIPT = 8, REVERSE = 16, FLASH = 32, STRIKE = 128, ITALIC = 512 };
enum : uint16_t { CENTRING = 1, FLUSH_RIGHT = 2, IN_HEAD = 256, CENTRED_TAB = 1024, RIGHT_TAB = 2048 };

struct AttributeCodes {
  uint16_t bit;
  Code on, off;
};
constexpr AttributeCodes ATTRIBUTES[] = {
    {BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {SUPERSCRIPT, roleCode("superscript-start"), roleCode("superscript-end")},
    {SUBSCRIPT, roleCode("subscript-start"), roleCode("subscript-end")},
    {FLASH, roleCode("flash-start"), roleCode("flash-end")},
    {REVERSE, roleCode("reverse-start"), roleCode("reverse-end")},
    {STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {ITALIC, roleCode("italic-start"), roleCode("italic-end")},
};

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

enum class C : uint8_t {
  MD, JU, NJ, FR, FC, FL, HY, UL, PT, DA, TM, RH, RF, PN, FP, SP, PL, FD, TP, BT, OP, WD, LM, RM, UF, SZ, BB, NB, OF,
  IP, TS, TR, RT, PA, PR, PC, SS, USE_STYLE, AL, EL, LL, LS, FN, KEPT20, NF, COLUMNS, CO, EC, PG, LD, X, DC, COUNTER,
  PI, IN, LB, PW, OR, LN, DY, BC, RW, FG,
};
struct CommandRow {
  char key[3];
  C handler;
};
// Searched in this order.
constexpr CommandRow COMMANDS[] = {
    {"MD", C::MD}, {"JU", C::JU}, {"NJ", C::NJ}, {"FR", C::FR}, {"FC", C::FC}, {"FL", C::FL}, {"HY", C::HY},
    {"UL", C::UL}, {"PT", C::PT}, {"DA", C::DA}, {"TM", C::TM}, {"RH", C::RH}, {"RF", C::RF}, {"PN", C::PN},
    {"FP", C::FP}, {"SP", C::SP}, {"PL", C::PL}, {"FD", C::FD}, {"TP", C::TP}, {"BT", C::BT}, {"OP", C::OP},
    {"WD", C::WD}, {"LM", C::LM}, {"RM", C::RM}, {"UF", C::UF}, {"SZ", C::SZ}, {"BB", C::BB}, {"NB", C::NB},
    {"OF", C::OF}, {"IP", C::IP}, {"TS", C::TS}, {"TR", C::TR}, {"RT", C::RT}, {"PA", C::PA}, {"PR", C::PR},
    {"PC", C::PC}, {"SS", C::SS}, {"US", C::USE_STYLE}, {"NS", C::USE_STYLE}, {"PS", C::USE_STYLE}, {"AL", C::AL},
    {"EL", C::EL}, {"LL", C::LL}, {"LS", C::LS}, {"FN", C::FN}, {"FS", C::KEPT20}, {"NF", C::NF}, {"DF", C::KEPT20},
    {"FW", C::KEPT20}, {"SF", C::KEPT20}, {"BF", C::KEPT20}, {"FM", C::KEPT20}, {"CT", C::COLUMNS},
    {"SN", C::COLUMNS}, {"CO", C::CO}, {"EC", C::EC}, {"PG", C::PG}, {"LD", C::LD}, {"X1", C::X}, {"X2", C::X},
    {"X3", C::X}, {"X4", C::X}, {"X5", C::X}, {"X6", C::X}, {"X7", C::X}, {"X8", C::X}, {"X9", C::X}, {"DC", C::DC},
    {"C0", C::COUNTER}, {"C1", C::COUNTER}, {"C2", C::COUNTER}, {"C3", C::COUNTER}, {"C4", C::COUNTER},
    {"C5", C::COUNTER}, {"C6", C::COUNTER}, {"C7", C::COUNTER}, {"C8", C::COUNTER}, {"C9", C::COUNTER}, {"PI", C::PI},
    {"IN", C::IN}, {"LB", C::LB}, {"PW", C::PW}, {"OR", C::OR}, {"LN", C::LN}, {"DY", C::DY}, {"BC", C::BC},
    {"LW", C::LM}, {"RW", C::RW}, {"FG", C::FG},
};
static_assert(std::size(COMMANDS) == 89);

// UF font numbers that also select a display mode.
struct FontMode {
  int number;
  const char* mode;
};
constexpr FontMode FONT_MODES[] = {{5451, "BO"}, {34123, "BO"}, {5559, "BR"}, {34231, "BR"}, {5579, "BO"}, {34351, "BO"}};

// DY colours 2-15: flags, red, green, blue; others black.
constexpr uint8_t DY_COLOURS[16][4] = {
    {0, 0, 0, 0},      {0, 0, 0, 0},       {9, 0, 0, 255},     {6, 128, 128, 0},  {7, 64, 64, 64},   {10, 0, 255, 0},
    {11, 0, 255, 255}, {13, 255, 0, 255},  {4, 128, 0, 0},     {7, 128, 128, 128}, {2, 0, 128, 0},   {6, 128, 128, 64},
    {12, 255, 0, 0},   {5, 128, 64, 128},  {15, 255, 255, 255}, {14, 255, 255, 0},
};

struct Stop {
  int twips;
  char kind;  // 'N', 'C', 'R', 'D'
};

// Every setting a style can hold: what SS stores and US puts back.
struct Settings {
  int left = 1, right = 78, leftTwips = 144, rightTwips = 11232;  // margins, columns and twips
  int lineHeight = 240, top = 1, formDepth = 66, pageLength = 54, bottom = 0;
  int pitch = 10, font = 0, pointSize = 0;
  std::string pitchCommand;  // the last PT argument
  std::vector<Stop> stops;
  int firstIndent = 0, leftIndent = 0;  // IP, twips from the left margin
  bool indentActive = false, justify = false;
  int extraLines = 0, lineSpacing = -1;  // LL; LS in twips before auto leading (-1 none)
  int pageStyle = 0, pageNumber = 1;
  int oddOffset = 0, evenOffset = 0;  // OF, columns
  char autoLeading = '0', alignment = 'L', hyphenation = '0';
  std::string mode = "NM";
};

struct Counter {
  long value = 1;
  int style = 0;  // 0 digits, 2 lower-case letters, 3 upper-case letters
};

class XyReader {
 public:
  XyReader(Engine& eng, int variant) : eng_(eng), io_(eng.io), shared_(eng.io), variant_(variant) {
    const bool late = variant >= 2;
    cur_.left = late ? 10 : 1;
    cur_.right = late ? 75 : 78;
    cur_.leftTwips = late ? 1440 : 144;
    cur_.rightTwips = late ? 10800 : 11232;
    cur_.lineHeight = late ? 280 : 240;
    cur_.top = late ? 6 : 1;
    for (int i = 0; i < 19; ++i) cur_.stops.push_back({late ? 1440 + 720 * i : 1296 + 1152 * i, 'N'});
    column_ = cur_.left;
  }
  void prologue();
  void run();

 private:
  // The next byte: of the commands being replayed (-1 at their end), else of the document.
  int next() {
    if (replays_.empty()) return io_.getByte();
    Replay& r = replays_.back();
    return r.at < r.bytes.size() ? static_cast<uint8_t>(r.bytes[r.at++]) : -1;
  }
  void back(int b) {
    if (b < 0) return;
    if (replays_.empty()) io_.ungetByte(b);
    else if (replays_.back().at > 0) --replays_.back().at;
  }
  void dec(int v) { writeDecimalParam(io_, static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF))); }
  void hex(int v) { writeHexByteParam(io_, static_cast<uint8_t>(v)); }
  void code(Code c) { writeCode(io_, c); }
  void codeWith(Code c, std::initializer_list<int> values) {
    beginCode(io_, c);
    for (int v : values) dec(v);
    endCode(io_);
  }

  void classify(int b);
  void command();
  std::string readArgument();
  void copyCommandText();
  void lineEnd();
  void wrap();
  bool pageFull() const;
  void tab();
  void highCharacter(int b);
  void tableCharacter(size_t row);
  void closeAlignment();
  void dropReopened();
  void endAttributes();
  void mode(std::string_view argument);
  void runningHead(bool foot, std::string_view letter);
  void footnote(char letter);
  int measure(std::string_view text, int kind, size_t* used = nullptr);
  void tabStops(std::string_view argument);
  void sourceCommand(char first, char second, const std::string& argument);
  void keptCommand(int kind, std::string_view bytes);
  void writeCounter(int n);
  void firstLineIndent();
  int lineAhead() { return static_cast<int>(textAhead(true).size()); }
  std::string textAhead(bool toTab);
  void replay(std::string commands);
  void quiet(bool on);
  std::string settingCommands(const Settings& to) const;
  void applySettings(const Settings& to);
  void restoreAttributes(uint16_t attributes);
  void setPageNumbering(int style, int value);
  void saveStyle(std::string_view argument);
  void useStyle(int index);
  void styleCode(Code c, int index, bool number);
  void writeStyleDefinitions();
  void setMargins(int leftTwips, int rightTwips);
  bool columnsFollow();
  void startColumns(bool table, std::string_view argument);
  void nextColumn(int index);
  void endColumns();
  void indexWithoutText(bool first);
  void lineNumbering(std::string_view argument);
  int leftEdge() const { return columnsOn_ ? columns_[columnAt_].start / 144 : cur_.left; }
  int rightEdge() const { return columnsOn_ ? columns_[columnAt_].end / 144 : cur_.right; }
  int reservedLines() const;
  int effectiveRight() const { return cur_.pitch == 10 ? rightEdge() : rightEdge() * cur_.pitch / 10; }

  Engine& eng_;
  Streams& io_;
  ms::SharedReader shared_;
  int variant_;
  int codePage_ = getCodePage();
  Settings cur_;
  int column_;
  int lineCount_ = 0, headLines_ = 0, pageCount_ = 0, noteNumber_ = 0, noteKind_ = 0, headDepth_ = 0;
  int reserved_[6] = {};  // lines each kind of head or foot takes from the page
  int previousHeadKind_ = 0;
  bool inNote_ = false;
  int copyDepth_ = 0;
  uint32_t reopenedAt_ = 0;
  int reopenedLength_ = 0;
  int underlineMode_ = 2, blankLines_ = 0;
  bool indentDue_ = false;
  Counter counters_[10];
  bool rulerUnits_ = false, indexOpen_ = false, forceNumber_ = false;
  int pageWidth_ = 12240;
  // Commands built by the reader (a style's settings, its text), read in place of the document.
  struct Replay {
    std::string bytes;
    size_t at = 0;
  };
  std::vector<Replay> replays_;
  int quiet_ = 0;  // while above 0 nothing is written (a style being saved)
  struct Style {
    std::string name;
    Settings settings;
  };
  std::vector<Style> styles_;
  size_t defined_ = 0;  // styles already written as definitions
  int styleInUse_ = -1;
  // Text columns, in twips.
  struct TextColumn {
    int start, end, gap;
  };
  std::vector<TextColumn> columns_;
  bool columnsOn_ = false;
  size_t columnAt_ = 0;
  int columnLeft_ = -1, columnRight_ = -1;  // LM/RM just before CT or SN
  int marginsBefore_[2] = {0, 0};
  // Line numbering: its options and whether it is on.
  bool numbering_ = false, numberingB_ = false, numberingC_ = false;
  int numberingOffset_ = 0;
};

constexpr size_t MAX_REPLAY_DEPTH = 8, MAX_STYLES = 25, STYLE_NAME_MAX = 10, MAX_COLUMNS = 24;
constexpr uint32_t WORD_LOOK_BACK = 512;

void XyReader::prologue() {
  beginCode(io_, roleCode("margins"));
  for (int v : {1, 65}) dec(v);
  static constexpr int EARLY[] = {1, 78, 144, 11376}, LATE[] = {10, 75, 1440, 10800};
  for (int v : variant_ >= 2 ? LATE : EARLY) dec(v);
  endCode(io_);
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.twips = 1;
  t.count = static_cast<uint16_t>(cur_.stops.size());
  for (size_t i = 0; i < cur_.stops.size(); ++i) t.positions[i] = static_cast<uint16_t>(cur_.stops[i].twips);
  writeTabStops(eng_, 0);
  codeWith(roleCode("page-length"), {0, 0, 66, 54});
  codeWith(roleCode("top-margin"), {6, 6});
  code(roleCode("justify-end"));
  if (variant_ >= 2) codeWith(roleCode("line-spacing"), {2, 280 / 120, 280});
}

void XyReader::run() {
  for (int b; (b = next()) >= 0;) {
    if (b != ' ' && b != 0x0D && column_ > effectiveRight()) wrap();
    if (b >= 0x20 && b <= 0x7D) {
      if (defined_ < styles_.size()) writeStyleDefinitions();
      firstLineIndent();
      io_.putByte(static_cast<uint8_t>(b));
      ++column_;
      continue;
    }
    if (b == 0x1A) break;
    classify(b);
  }
  closeAlignment();
  if (indexOpen_) {
    beginCode(io_, roleCode("index-entry-end"));
    hex(0);
    endCode(io_);
  }
}

void XyReader::classify(int b) {
  switch (b) {
    case OPEN: command(); return;
    case CLOSE: return;
    case 0x0D: {
      lineEnd();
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
    highCharacter(b);
    return;
  }
  if (b >= 0x20) {
    io_.putByte(static_cast<uint8_t>(b));
    ++column_;
    return;
  }
  const int n = next();
  back(n);
  if (n >= 0) shared_.writeControlChar(static_cast<uint8_t>(b));
}

// The argument up to the AFh that closes the command, nested pairs counted.
std::string XyReader::readArgument() {
  std::string text;
  int depth = 0;
  for (int b; (b = next()) >= 0;) {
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
    if (b == OPEN && copyDepth_ > 4) {
      readArgument();
      continue;
    }
    if (b >= 0x20 && b <= 0x7D) {
      io_.putByte(static_cast<uint8_t>(b));
      ++column_;
    } else {
      classify(b);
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
  dec(CLOSE);
  endCode(io_);
}

void XyReader::command() {
  const int a = next();
  if (a < 0) return;
  if (a == CLOSE) return;
  const int b = next();
  if (b == CLOSE || b < 0) {
    back(b);
    sourceCommand(static_cast<char>(a), 0, readArgument());
    return;
  }
  const char key[3] = {static_cast<char>(std::toupper(a)), static_cast<char>(std::toupper(b)), 0};
  const auto* row = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                 [&](const CommandRow& r) { return std::string_view(r.key) == key; });
  if (row == std::end(COMMANDS)) {
    sourceCommand(static_cast<char>(a), static_cast<char>(b), readArgument());
    return;
  }
  switch (row->handler) {
    case C::RH: runningHead(false, ""); return;
    case C::RF: runningHead(true, ""); return;
    case C::FN: footnote(static_cast<char>(b)); return;
    case C::PA:
    case C::PR:
    case C::LB:
      beginCode(io_, row->handler == C::PA ? roleCode("print-pause") : roleCode("hidden-text"));
      copyCommandText();
      io_.putByte(IDF_US);
      endCode(io_);
      return;
    default: break;
  }
  const std::string arg = readArgument();
  const std::string_view v(arg);
  switch (row->handler) {
    case C::MD: {
      mode(v);
      const size_t from = std::min(v.find_first_not_of(' '), v.size());
      cur_.mode = std::string(v.substr(from, 3));
      break;
    }
    case C::JU:
    case C::NJ:
      cur_.justify = row->handler == C::JU;
      code(cur_.justify ? roleCode("justify-start") : roleCode("justify-end"));
      break;
    case C::FC:
      if (shared_.takePendingFlag(FLUSH_RIGHT)) {
        code(roleCode("flush-right-end"));
        fixAlignedLine(eng_, leftEdge(), rightEdge());
      }
      codeWith(roleCode("centre-start"), {0, (leftEdge() + rightEdge()) / 2, column_ + leftEdge() + 10});
      shared_.setPendingFlag(CENTRING);
      cur_.alignment = 'C';
      break;
    case C::FR:
      if (shared_.takePendingFlag(CENTRING)) code(roleCode("centre-end"));
      codeWith(roleCode("flush-right-start"), {10, rightEdge(), leftEdge() + 10});
      shared_.setPendingFlag(FLUSH_RIGHT);
      cur_.alignment = 'R';
      break;
    case C::FL:
      dropReopened();
      closeAlignment();
      cur_.alignment = 'L';
      break;
    case C::HY:
      cur_.hyphenation = !v.empty() && v[0] == '1' ? '1' : '0';
      code(cur_.hyphenation == '1' ? roleCode("hyphenation-start") : roleCode("hyphenation-end"));
      break;
    case C::PN: code(roleCode("page-number")); break;
    case C::FP: code(roleCode("number-of-pages")); break;
    case C::PL: {
      // Page length, top and bottom; all three are kept as they are.
      int values[3] = {-1, -1, -1};
      for (size_t k = 0, at = 0; k < 3 && at <= v.size(); ++k) {
        const size_t comma = std::min(v.find(',', at), v.size());
        values[k] = measure(v.substr(at, comma - at), 1);
        at = comma + 1;
      }
      if (values[0] >= 0 && values[1] >= 0 && values[2] >= 0) {
        beginCode(io_, roleCode("source-command"));
        for (int x : {5, values[0] / 240, values[1] / 240, values[2] / 240}) dec(x);
        endCode(io_);
      }
      const int length = values[0];
      if (length >= 0 && length / 240 != cur_.pageLength) {
        codeWith(roleCode("page-length"), {cur_.formDepth, cur_.pageLength - cur_.top, cur_.formDepth, length / 240 - cur_.top});
        cur_.pageLength = length / 240;
      }
      break;
    }
    case C::FD: {
      const int depth = measure(v, 1);
      if (depth >= 0) {
        codeWith(roleCode("page-length"), {cur_.formDepth, cur_.pageLength - cur_.top, depth / 240, cur_.pageLength - cur_.top});
        cur_.formDepth = depth / 240;
      }
      break;
    }
    case C::TP: {
      const int t = measure(v, 1);
      if (t >= 0) {
        codeWith(roleCode("top-margin"), {cur_.top, t / 240});
        cur_.top = t / 240;
        codeWith(roleCode("page-length"), {cur_.formDepth, cur_.pageLength - cur_.top, cur_.formDepth, cur_.pageLength - cur_.top});
      }
      break;
    }
    case C::BT: {
      const int b2 = measure(v, 1);
      if (b2 >= 0) {
        cur_.bottom = b2 / 240;
        codeWith(roleCode("bottom-margin"), {cur_.bottom});
      }
      break;
    }
    case C::LM:
    case C::RM:
    case C::RW: {
      const bool relative = !v.empty() && (v[0] == '+' || v[0] == '-');
      int t = measure(relative ? v.substr(1) : v, 0);
      if (t < 0) break;
      const bool leftSide = row->handler == C::LM;
      if (row->handler == C::RW) t = pageWidth_ - t;
      else if (relative) t = (leftSide ? cur_.leftTwips : cur_.rightTwips) + (v[0] == '-' ? -t : t);
      if (!leftSide && t == 0 && variant_ >= 3) break;
      t = std::clamp(t, 0, 0xFFFF);
      // Just before a column table the margin is the columns' own.
      if (columnsFollow()) {
        (leftSide ? columnLeft_ : columnRight_) = t;
        break;
      }
      if (leftSide) setMargins(t, cur_.rightTwips);
      else setMargins(cur_.leftTwips, t);
      break;
    }
    case C::TS: tabStops(v); break;
    case C::PG:
      if (!v.empty() && std::isdigit(static_cast<uint8_t>(v[0]))) {
        codeWith(roleCode("keep-together"), {std::max(cur_.pageLength - std::atoi(arg.c_str()) - cur_.top, 2)});
      } else if (columnsOn_) {
        code(roleCode("hard column-break"));
        nextColumn(-1);
      } else {
        code(roleCode("hard page-break"));
        lineCount_ = 0;
      }
      break;
    case C::BC:
      if (columnsOn_) {
        code(roleCode("hard column-break"));
        nextColumn(-1);
      }
      break;
    case C::CO:
      if (!columnsOn_) break;
      code(roleCode("hard column-break"));
      nextColumn(std::isdigit(static_cast<uint8_t>(v.empty() ? 0 : v[0])) ? std::atoi(arg.c_str()) - 1 : -1);
      break;
    case C::COLUMNS: startColumns(key[0] == 'C', v); break;
    case C::EC: endColumns(); break;
    case C::SS: saveStyle(v); break;
    case C::USE_STYLE: {
      const int n = static_cast<int>(styles_.size());
      if (key[0] == 'U') {
        keptCommand(12, v);
        std::string name;
        for (char c : v.substr(0, STYLE_NAME_MAX)) name += static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
        const auto it = std::find_if(styles_.begin(), styles_.end(), [&](const Style& st) { return st.name == name; });
        if (it != styles_.end()) useStyle(static_cast<int>(it - styles_.begin()));
      } else {
        keptCommand(key[0] == 'N' ? 13 : 14, "");
        if (n > 0) useStyle(key[0] == 'N' ? (styleInUse_ + 1) % n : (styleInUse_ <= 0 ? n - 1 : styleInUse_ - 1));
      }
      break;
    }
    case C::OF: {
      // Odd pages, then even ones (the odd value when there is no second).
      const size_t comma = v.find(',');
      const int odd = measure(v.substr(0, comma), 0);
      const int even = comma == std::string_view::npos ? odd : measure(v.substr(comma + 1), 0);
      if (odd >= 0) {
        cur_.oddOffset = std::min(odd, 0xFFFF);
        codeWith(roleCode("binding-gutter"), {cur_.oddOffset / 144});
      }
      if (even >= 0) {
        cur_.evenOffset = std::min(even, 0xFFFF);
        codeWith(roleCode("even-page-offset"), {cur_.evenOffset / 144});
      }
      break;
    }
    case C::IN: {
      // IN name,lines: the space first, then the file's name.
      const size_t comma = v.find(',');
      std::string_view name = v.substr(0, comma);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      if (comma != std::string_view::npos && comma + 1 < v.size() && std::isdigit(static_cast<uint8_t>(v[comma + 1]))) {
        const int n = std::clamp(std::atoi(arg.c_str() + comma + 1), 0, 255);
        codeWith(roleCode("vertical-space"), {n, n * 240});
      }
      if (!name.empty()) {
        beginCode(io_, roleCode("include-file"));
        writeTextParam(io_, name.substr(0, 46));
        endCode(io_);
      }
      break;
    }
    case C::LN: lineNumbering(v); break;
    case C::NF:
      noteKind_ = 2;
      sourceCommand('N', 'F', "");
      break;
    case C::OR: codeWith(roleCode("page-orientation"), {!v.empty() && v[0] == '0' ? 0 : 1}); break;
    case C::DA: {
      keptCommand(3, v);
      std::string picture;
      for (size_t i = 0; i < v.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<uint8_t>(v[i])));
        size_t run = 1;
        while (i + run < v.size() && std::tolower(static_cast<uint8_t>(v[i + run])) == c) ++run;
        if (c == 'm') picture += run <= 2 ? '2' : '3';
        else if (c == 'd') picture += '1';
        else if (c == 'y') picture += run <= 2 ? '5' : '4';
        else picture.append(v.substr(i, run));
        i += run;
      }
      writeDateTimeCode(io_, picture.empty() ? DATE_PICTURE : std::string_view(picture));
      break;
    }
    case C::TM: writeDateTimeCode(io_, "8:9 0"); break;
    case C::SZ: {
      const int size = measure(v, 1);
      // A size below one point keeps the pitch.
      const int points = size / 20;
      const int pitch = points > 0 ? std::max(120 / points, 1) : 10;
      codeWith(roleCode("font-change"), {cur_.pitch, cur_.font, pitch, cur_.font});
      cur_.pitch = pitch;
      cur_.pointSize = std::max(size, 0);
      break;
    }
    case C::PT: {
      int pitch = 10, font = 0;
      if (v == "2") pitch = 12;
      else if (v == "3") pitch = 11, font = 3;
      else if (v != "1" && !v.empty()) font = std::atoi(arg.c_str());
      codeWith(roleCode("font-change"), {cur_.pitch, cur_.font, pitch, font});
      cur_.pitch = pitch;
      cur_.font = font;
      cur_.pitchCommand = arg.substr(0, 8);
      break;
    }
    case C::UL: {
      keptCommand(2, v.substr(0, 1));
      const int mode = !v.empty() && v[0] >= '2' ? 0 : 2;
      codeWith(roleCode("underline-mode"), {underlineMode_, mode});
      underlineMode_ = mode;
      break;
    }
    case C::OP:
    case C::WD: {
      const int n = std::atoi(arg.c_str());
      beginCode(io_, roleCode("source-command"));
      dec(row->handler == C::OP ? 6 : 7);
      dec(n);
      endCode(io_);
      code(n != 0 ? roleCode("widow-control-start") : roleCode("widow-control-end"));
      break;
    }
    case C::BB:
    case C::NB:
      beginCode(io_, roleCode("block-protect"));
      hex(row->handler == C::BB ? 1 : 0);
      hex(4);
      endCode(io_);
      break;
    case C::PW: {
      const int t = measure(v, 0);
      if (t < 0) break;
      pageWidth_ = std::min(t, 0xFFFF);
      codeWith(roleCode("page-width"), {pageWidth_ / 144, pageWidth_});
      break;
    }
    case C::EL: {
      const int n = variant_ >= 2 ? std::max(measure(v, 1), 0) / 240 : std::atoi(arg.c_str());
      blankLines_ = std::clamp(n, 0, 255);
      break;
    }
    case C::LL: {
      cur_.extraLines = std::clamp(std::atoi(arg.c_str()), 0, 255);
      codeWith(roleCode("space-after"), {cur_.extraLines * 240, cur_.extraLines});
      break;
    }
    case C::LS: {
      int twips = variant_ >= 2 ? measure(v, 1) : [&] {
        size_t i = 0;
        long whole = 0, hundredths = 0;
        for (; i < v.size() && std::isdigit(static_cast<uint8_t>(v[i])); ++i) whole = std::min<long>(whole * 10 + (v[i] - '0'), 10000);
        if (i < v.size() && v[i] == '.')
          for (int d = 0, k = static_cast<int>(i) + 1; d < 2; ++d, ++k)
            hundredths = hundredths * 10 + (k < static_cast<int>(v.size()) && std::isdigit(static_cast<uint8_t>(v[k])) ? v[k] - '0' : 0);
        return static_cast<int>((whole * 100 + hundredths) / 5 * 12);
      }();
      if (twips < 0) break;
      cur_.lineSpacing = twips = std::min(twips, 0x7FFF);
      if (cur_.autoLeading == '1') twips += 40;
      cur_.lineHeight = std::max(twips, 1);
      codeWith(roleCode("line-spacing"), {2, twips / 120, twips});
      break;
    }
    case C::AL: {
      keptCommand(15, v.substr(0, 1));
      const char leading = v.empty() ? '0' : v[0];
      if (variant_ >= 2 && leading != cur_.autoLeading) {
        const int h = cur_.lineHeight + (leading == '1' ? 40 : 0);
        codeWith(roleCode("line-spacing"), {2, h / 120, h});
      }
      cur_.autoLeading = leading;
      break;
    }
    case C::TR: {
      keptCommand(23, "");
      cur_.stops.clear();
      for (int i = 1; i <= 10; ++i) cur_.stops.push_back({i * 8 * 144, 'N'});
      beginCode(io_, roleCode("tab-stops"));
      hex(0);
      for (int i = 0; i < 19; ++i) hex(0x40);
      for (int i = 0; i < 32; ++i) hex(0);
      endCode(io_);
      break;
    }
    case C::RT:
      keptCommand(8, v.substr(0, 1));
      rulerUnits_ = !v.empty() && v[0] == '1';
      break;
    case C::PC: keptCommand(9, v); break;
    case C::PI: {
      beginCode(io_, roleCode("print-insert"));
      for (char c : arg) dec(static_cast<uint8_t>(c));
      endCode(io_);
      break;
    }
    case C::DY: {
      const int n = std::atoi(arg.c_str());
      const uint8_t* c = DY_COLOURS[n >= 0 && n < 16 ? n : 0];
      beginCode(io_, roleCode("colour"));
      hex(c[0]);
      for (int i = 1; i < 4; ++i) dec(c[i]);
      endCode(io_);
      break;
    }
    case C::FG: {
      int rgb[3] = {0, 0, 0}, flags = 0;
      size_t at = 0;
      for (int i = 0; i < 3; ++i) {
        rgb[i] = std::clamp(std::atoi(arg.c_str() + std::min(at, arg.size())), 0, 255);
        at = arg.find(',', at);
        at = at == std::string::npos ? arg.size() : at + 1;
      }
      static constexpr int LOW[3] = {4, 2, 1}, HIGH[3] = {12, 10, 9};
      for (int i = 0; i < 3; ++i) flags |= rgb[i] == 0 ? 0 : rgb[i] <= 128 ? LOW[i] : HIGH[i];
      beginCode(io_, roleCode("colour"));
      hex(flags);
      for (int x : rgb) dec(x);
      endCode(io_);
      break;
    }
    case C::X:
      if (v.empty()) {
        indexWithoutText(key[1] == '1');
        break;
      }
      beginCode(io_, roleCode("index-entry"));
      hex(key[1] == '1' ? 0 : 0x20);
      writeTextParam(io_, arg.substr(0, 255));
      endCode(io_);
      beginCode(io_, roleCode("index-entry-end"));
      hex(key[1] == '1' ? 0 : 0x20);
      endCode(io_);
      break;
    case C::DC: {
      // DC n=value: digits, or letters (lower or upper case) counted in base 26.
      const size_t eq = v.find('=');
      if (v.empty() || !std::isdigit(static_cast<uint8_t>(v[0])) || eq == std::string_view::npos) {
        sourceCommand('D', 'C', arg);
        break;
      }
      Counter& c = counters_[v[0] - '0'];
      const std::string_view value = v.substr(eq + 1);
      if (!value.empty() && std::isalpha(static_cast<uint8_t>(value[0]))) {
        c.style = std::isupper(static_cast<uint8_t>(value[0])) ? 3 : 2;
        c.value = 0;
        for (char ch : value.substr(0, 6))
          if (std::isalpha(static_cast<uint8_t>(ch))) c.value = c.value * 26 + (std::tolower(static_cast<uint8_t>(ch)) - 'a' + 1);
      } else {
        c.style = 0;
        c.value = std::atol(std::string(value.substr(0, 9)).c_str());
      }
      break;
    }
    case C::COUNTER: writeCounter(key[1] - '0'); break;
    case C::UF: {
      // A number names a family by its range; a name is taken as it is.
      std::string name(v);
      int number = 0;
      if (!v.empty() && std::isdigit(static_cast<uint8_t>(v[0]))) {
        number = std::atoi(arg.c_str());
        name = number < 5000 ? "Courier" : number < 34000 ? "Times" : "Helv";
      }
      beginCode(io_, roleCode("font-change"));
      for (int x : {0, 0, cur_.pitch, number, cur_.pointSize}) dec(x);
      writeTextParam(io_, name.substr(0, 40));
      endCode(io_);
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
      if (upper == "STANDARD") mode("NM");
      for (const FontMode& m : FONT_MODES)
        if (m.number == number) mode(m.mode);
      if (number == 5579 || number == 34351) mode("BR");
      cur_.font = number;
      break;
    }
    case C::IP: {
      // First-line indent, then left indent, from the left margin; '+'/'-' move the current ones.
      const size_t comma = v.find(',');
      auto value = [&](std::string_view part, int current) {
        const bool relative = !part.empty() && (part[0] == '+' || part[0] == '-');
        const int t = measure(relative ? part.substr(1) : part, 0);
        if (t < 0) return current;
        return relative ? current + (part[0] == '-' ? -t : t) : t;
      };
      cur_.firstIndent = value(v.substr(0, comma), cur_.firstIndent);
      if (comma != std::string_view::npos) cur_.leftIndent = value(v.substr(comma + 1), cur_.leftIndent);
      cur_.indentActive = cur_.firstIndent != 0 || cur_.leftIndent != 0;
      indentDue_ = cur_.indentActive && column_ == leftEdge();
      // The indents are stops for the tab key too.
      std::erase_if(cur_.stops, [](const Stop& st) { return st.kind == 'V'; });
      for (int at : {cur_.leftTwips + cur_.firstIndent, cur_.leftTwips + cur_.leftIndent})
        if (cur_.indentActive && at > 0 && cur_.stops.size() < TAB_STOP_COLUMNS &&
            std::none_of(cur_.stops.begin(), cur_.stops.end(), [&](const Stop& st) { return st.twips == at; }))
          cur_.stops.push_back({at, 'V'});
      std::sort(cur_.stops.begin(), cur_.stops.end(), [](const Stop& x, const Stop& y) { return x.twips < y.twips; });
      break;
    }
    case C::LD: {
      // The leader fills the line up to the right margin less what the
      // rest of the line will take.
      if (v.empty()) break;
      const int rest = lineAhead();
      const auto leader = static_cast<uint8_t>(v[0]);
      for (int n = std::min(effectiveRight() - column_ + 1 - rest, 255); n > 0; --n) {
        if (leader >= 0x80) {
          beginCode(io_, roleCode("extended-character"));
          hex(leader);
          endCode(io_);
        } else if (leader >= 0x20) {
          io_.putByte(leader);
        }
        ++column_;
      }
      break;
    }
    case C::SP: {
      keptCommand(4, v);
      if (v.find('*') != std::string_view::npos) break;
      size_t i = 0;
      while (i < v.size() && v[i] == ' ') ++i;
      const std::string_view number = v.substr(i);
      int style = 0;
      long value = 0;
      auto roman = [](char c) {
        switch (std::toupper(static_cast<uint8_t>(c))) {
          case 'I': return 1; case 'V': return 5; case 'X': return 10; case 'L': return 50;
          case 'C': return 100; case 'D': return 500; case 'M': return 1000; default: return 0;
        }
      };
      if (!number.empty() && roman(number[0]) != 0 && number.find_first_not_of("IVXLCDMivxlcdm") != 0) {
        style = std::isupper(static_cast<uint8_t>(number[0])) ? 5 : 4;
        for (size_t k = 0; k < number.size() && k < 16 && roman(number[k]) != 0; ++k) {
          const int here = roman(number[k]), after = k + 1 < number.size() ? roman(number[k + 1]) : 0;
          value += here < after ? -here : here;
        }
      } else if (!number.empty() && std::isalpha(static_cast<uint8_t>(number[0]))) {
        style = std::isupper(static_cast<uint8_t>(number[0])) ? 3 : 2;
        for (size_t k = 0; k < number.size() && k < 4 && std::isalpha(static_cast<uint8_t>(number[k])); ++k)
          value = value * 26 + (std::tolower(static_cast<uint8_t>(number[k])) - 'a' + 1);
      } else {
        value = std::atol(std::string(number.substr(0, 6)).c_str());
      }
      forceNumber_ = true;
      setPageNumbering(style, static_cast<int>(std::clamp(value, 1L, 0xFFFFL)));
      forceNumber_ = false;
      break;
    }
    case C::KEPT20: {
      std::string bytes(key, 2);
      const size_t eq = v.find('=');
      if (key[0] == 'F' && key[1] == 'M' && eq != std::string_view::npos && measure(v.substr(eq + 1), 0) >= 0) {
        // FM's value is kept in columns.
        bytes += v.substr(0, eq + 1);
        bytes += std::to_string(measure(v.substr(eq + 1), 0) / 144);
      } else {
        bytes += arg;
      }
      keptCommand(20, bytes);
      break;
    }
    default: break;
  }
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

// ---- styles

// Commands the reader built, read as if they stood in the document.
void XyReader::replay(std::string commands) {
  if (replays_.size() >= MAX_REPLAY_DEPTH) return;
  replays_.push_back({std::move(commands), 0});
  for (int b; (b = next()) >= 0;) classify(b);
  replays_.pop_back();
}

void XyReader::quiet(bool on) {
  if (on) {
    if (quiet_++ == 0) io_.redirectOutput([](uint8_t) {}, [] { return -1; });
  } else if (--quiet_ == 0) {
    io_.restoreOutput();
  }
}

// The commands that take the current settings to `to`, one for each that
// differs (IP as a move, since its values may be below zero).
std::string XyReader::settingCommands(const Settings& to) const {
  const Settings& at = cur_;
  std::string c;
  auto add = [&](std::string_view key, const std::string& argument) {
    c += static_cast<char>(OPEN);
    c += key;
    c += argument;
    c += static_cast<char>(CLOSE);
  };
  auto across = [&](int twips) { return variant_ < 2 ? std::to_string(twips / 144) : std::to_string(twips) + "TW"; };
  auto move = [&](int by) { return (by < 0 ? "-" : "+") + across(std::abs(by)); };
  auto down = [&](int lines) { return variant_ < 2 ? std::to_string(lines) : std::to_string(lines) + "LI"; };
  if (to.autoLeading != at.autoLeading) add("AL", std::string(1, to.autoLeading));
  if (to.formDepth != at.formDepth) add("FD", down(to.formDepth));
  if (to.pageLength != at.pageLength) add("PL", down(to.pageLength));
  if (to.top != at.top) add("TP", down(to.top));
  if (to.bottom != at.bottom) add("BT", down(to.bottom));
  if (to.leftTwips != at.leftTwips) add("LM", across(to.leftTwips));
  if (to.rightTwips != at.rightTwips) add("RM", across(to.rightTwips));
  if (to.pitchCommand != at.pitchCommand && !to.pitchCommand.empty()) add("PT", to.pitchCommand);
  if (to.lineSpacing != at.lineSpacing && to.lineSpacing >= 0) {
    const int h = to.lineSpacing * 5 / 12;  // LS of the early variants counts hundredths of a line
    add("LS", variant_ < 2 ? std::to_string(h / 100) + "." + std::to_string(h % 100 / 10) + std::to_string(h % 10)
                           : std::to_string(to.lineSpacing) + "TW");
  }
  if (to.extraLines != at.extraLines) add("LL", std::to_string(to.extraLines));
  if (to.firstIndent != at.firstIndent || to.leftIndent != at.leftIndent)
    add("IP", move(to.firstIndent - at.firstIndent) + "," + move(to.leftIndent - at.leftIndent));
  if (to.hyphenation != at.hyphenation) add("HY", std::string(1, to.hyphenation));
  if (to.justify != at.justify) add(to.justify ? "JU" : "NJ", "");
  if (to.oddOffset != at.oddOffset || to.evenOffset != at.evenOffset)
    add("OF", across(to.oddOffset) + "," + across(to.evenOffset));
  if (to.mode != at.mode) add("MD", to.mode);
  auto typed = [](const std::vector<Stop>& stops) {
    std::vector<Stop> kept;
    std::copy_if(stops.begin(), stops.end(), std::back_inserter(kept), [](const Stop& st) { return st.kind != 'V'; });
    return kept;
  };
  const std::vector<Stop> stops = typed(to.stops), now = typed(at.stops);
  const bool same = std::equal(stops.begin(), stops.end(), now.begin(), now.end(),
                               [](const Stop& x, const Stop& y) { return x.twips == y.twips && x.kind == y.kind; });
  if (!same) {
    std::string list;
    const int from = rulerUnits_ ? to.leftTwips : 0;
    for (const Stop& st : stops) {
      if (st.twips < from) continue;
      if (!list.empty()) list += ',';
      if (st.kind != 'N') list += st.kind;
      list += across(st.twips - from);
    }
    add("TS", list);
  }
  // Last, so that a centred or flush-right line starts at the new margins.
  if (to.alignment != at.alignment) add(to.alignment == 'C' ? "FC" : to.alignment == 'R' ? "FR" : "FL", "");
  return c;
}

void XyReader::applySettings(const Settings& to) {
  replay(settingCommands(to));
  setPageNumbering(to.pageStyle, to.pageNumber);
}

// Opens and closes attributes until the open ones are `attributes`.
void XyReader::restoreAttributes(uint16_t attributes) {
  for (const AttributeCodes& a : ATTRIBUTES) {
    if ((attributes & a.bit) != 0) shared_.beginAttribute(a.bit, a.on);
    else shared_.endAttribute(a.bit, a.off);
  }
}

// The page-number style and value codes, each when it changes.
void XyReader::setPageNumbering(int style, int value) {
  if (style != cur_.pageStyle) {
    codeWith(roleCode("page-number-style"), {cur_.pageStyle, style});
    cur_.pageStyle = style;
  }
  if (value == cur_.pageNumber && !forceNumber_) return;
  beginCode(io_, roleCode("page-number-value"));
  for (int x : {cur_.pageNumber >> 8, cur_.pageNumber & 0xFF, value >> 8, value & 0xFF}) hex(x);
  endCode(io_);
  cur_.pageNumber = value;
}

// SS name,commands: the commands run with nothing written, the settings
// they leave stored under the name, and the document's own put back.
void XyReader::saveStyle(std::string_view v) {
  keptCommand(10, v);
  const size_t comma = std::min(v.find(','), v.size());
  std::string name;
  for (char ch : v.substr(0, comma))
    if (ch != ' ' && name.size() < STYLE_NAME_MAX) name += static_cast<char>(std::toupper(static_cast<uint8_t>(ch)));
  const Settings kept = cur_;
  const ms::SharedReaderState keptShared = shared_.state;
  const TabStopTable keptTabs = eng_.tabs;
  const int keptColumn = column_, keptBlank = blankLines_;
  const bool keptDue = indentDue_, keptRuler = rulerUnits_;
  quiet(true);
  replay(std::string(v.substr(std::min(comma + 1, v.size()))));
  quiet(false);
  const Settings made = cur_;
  cur_ = kept;
  shared_.state = keptShared;
  eng_.tabs = keptTabs;
  column_ = keptColumn;
  blankLines_ = keptBlank;
  indentDue_ = keptDue;
  rulerUnits_ = keptRuler;
  const auto same = std::find_if(styles_.begin(), styles_.end(), [&](const Style& st) { return st.name == name; });
  if (same != styles_.end()) same->settings = made;
  else if (styles_.size() < MAX_STYLES) styles_.push_back({name, made});
  keptCommand(11, "");
}

void XyReader::styleCode(Code c, int index, bool number) {
  beginCode(io_, c);
  writeTextParam(io_, styles_[static_cast<size_t>(index)].name);
  if (number) dec(index + 1);
  endCode(io_);
}

void XyReader::useStyle(int index) {
  if (index < 0 || index >= static_cast<int>(styles_.size())) return;
  if (styleInUse_ >= 0) {
    styleCode(roleCode("style-use-end"), styleInUse_, false);
    code(roleCode("style-properties-end"));
  }
  styleCode(roleCode("style-use-start"), index, true);
  applySettings(styles_[static_cast<size_t>(index)].settings);
  keptCommand(11, "");
  code(roleCode("style-properties-end"));
  styleInUse_ = index;
}

// Before the first text: each saved style once, its settings, the
// separator, then what brings the document's settings back.
void XyReader::writeStyleDefinitions() {
  for (; defined_ < styles_.size(); ++defined_) {
    const Settings kept = cur_;
    const uint16_t attributes = shared_.state.attributes;
    const int keptColumn = column_;
    const bool keptDue = indentDue_;
    styleCode(roleCode("style-definition"), static_cast<int>(defined_), false);
    applySettings(styles_[defined_].settings);
    code(roleCode("style-separator"));
    applySettings(kept);
    restoreAttributes(attributes);
    cur_ = kept;
    column_ = keptColumn;
    indentDue_ = keptDue;
  }
}

// ---- margins and columns

void XyReader::setMargins(int leftTwips, int rightTwips) {
  const int oldLeft = cur_.left, oldRight = cur_.right;
  const bool lineStart = column_ == leftEdge();
  cur_.leftTwips = std::clamp(leftTwips, 0, 0xFFFF);
  cur_.rightTwips = std::clamp(rightTwips, 0, 0xFFFF);
  cur_.left = cur_.leftTwips / 144;
  cur_.right = cur_.rightTwips / 144;
  if (lineStart) column_ = leftEdge();
  beginCode(io_, roleCode("margins"));
  for (int x : {oldLeft, oldRight, cur_.left, cur_.right, cur_.leftTwips, cur_.rightTwips}) dec(x);
  endCode(io_);
}

// Whether the next command is CT or SN (looked at and given back).
bool XyReader::columnsFollow() {
  const int a = next(), b = next(), c = next();
  back(c);
  back(b);
  back(a);
  const int first = std::toupper(b), second = std::toupper(c);
  return a == OPEN && ((first == 'C' && second == 'T') || (first == 'S' && second == 'N'));
}

// CT or SN: widths and gutters by turns, from the left margin (or the LM
// just before); the right margin widens to the last column's end.
void XyReader::startColumns(bool table, std::string_view v) {
  std::vector<int> values;
  for (size_t at = 0; at <= v.size() && values.size() < 2 * MAX_COLUMNS;) {
    const size_t comma = std::min(v.find(',', at), v.size());
    values.push_back(std::max(measure(v.substr(at, comma - at), 0), 0));
    at = comma + 1;
  }
  const int left = columnLeft_ >= 0 ? columnLeft_ : cur_.leftTwips;
  const int right = columnRight_ >= 0 ? columnRight_ : cur_.rightTwips;
  columnLeft_ = columnRight_ = -1;
  std::vector<TextColumn> columns;
  for (size_t k = 0, at = static_cast<size_t>(left); k < values.size(); k += 2) {
    if (values[k] == 0) continue;
    const int gap = k + 1 < values.size() ? values[k + 1] : 0;
    const int start = static_cast<int>(std::min<size_t>(at, 0xFFFF));
    columns.push_back({start, std::min(start + values[k], 0xFFFF), gap});
    at = static_cast<size_t>(columns.back().end + gap);
  }
  if (columns.empty()) return;
  if (columnsOn_) code(roleCode("columns-end"));
  else marginsBefore_[0] = cur_.leftTwips, marginsBefore_[1] = cur_.rightTwips;
  if (left != cur_.leftTwips || std::max(right, columns.back().end) != cur_.rightTwips)
    setMargins(left, std::max(right, columns.back().end));
  beginCode(io_, roleCode("columns"));
  hex(table ? 2 : 0);
  dec(static_cast<int>(columns.size()));
  for (const TextColumn& col : columns)
    for (int x : {col.start / 144, col.end / 144, col.gap / 144}) dec(x);
  endCode(io_);
  code(roleCode("columns-start"));
  columns_ = std::move(columns);
  columnsOn_ = true;
  columnAt_ = 0;
  lineCount_ = 0;
  column_ = leftEdge();
}

// To column `index` (-1 the next); past the last, the next page's first.
void XyReader::nextColumn(int index) {
  if (!columnsOn_) return;
  size_t to = index < 0 ? columnAt_ + 1 : static_cast<size_t>(index);
  if (to >= columns_.size()) {
    to = 0;
    ++pageCount_;
  }
  columnAt_ = to;
  lineCount_ = 0;
  column_ = leftEdge();
}

void XyReader::endColumns() {
  if (!columnsOn_) return;
  code(roleCode("columns-end"));
  columnsOn_ = false;
  columns_.clear();
  if (marginsBefore_[0] != cur_.leftTwips || marginsBefore_[1] != cur_.rightTwips)
    setMargins(marginsBefore_[0], marginsBefore_[1]);
  column_ = leftEdge();
}

// ---- index entries and line numbers

// X1-X9 with no text: the word written just before (codes passed over;
// a blank, a tab, a line end, an indent or an alignment code ends it).
void XyReader::indexWithoutText(bool first) {
  static constexpr Code ENDS[] = {
      roleCode("tab"),          roleCode("hard new-line"), roleCode("soft new-line"), roleCode("left-indent"),
      roleCode("indent-to-tab"), roleCode("first-line-indent"), roleCode("back-tab"), roleCode("margin-release"),
      roleCode("centre-start"), roleCode("centre-end"), roleCode("flush-right-start"), roleCode("flush-right-end"),
      roleCode("centre-tab"),   roleCode("decimal-tab"),
  };
  const TakenBack t = takeBackUntil(
      io_,
      [](const OutputUnit& u) {
        if (!u.isCode) return u.byte == ' ';
        return std::any_of(std::begin(ENDS), std::end(ENDS), [&](Code c) { return u.is(c); });
      },
      WORD_LOOK_BACK);
  std::string word;
  for (size_t i = 0; i < t.bytes.size(); ++i) {
    if (t.bytes[i] == IDF_ESC) {
      while (i < t.bytes.size() && t.bytes[i] != IDF_RS) ++i;
      continue;
    }
    word += static_cast<char>(t.bytes[i]);
  }
  const int kind = first ? 0 : 0x20;
  if (first && !word.empty()) {
    beginCode(io_, roleCode("index-entry"));
    hex(kind);
    endCode(io_);
  }
  writeAgain(io_, t.bytes);
  if (first && word.empty()) {
    // The entry is what follows, up to the line end.
    beginCode(io_, roleCode("index-entry"));
    hex(kind);
    endCode(io_);
    indexOpen_ = true;
    return;
  }
  if (!first) {
    beginCode(io_, roleCode("index-entry"));
    hex(kind);
    writeTextParam(io_, (word.empty() ? textAhead(false) : word).substr(0, 255));
    endCode(io_);
  }
  beginCode(io_, roleCode("index-entry-end"));
  hex(kind);
  endCode(io_);
}

// LN: '1' on, '0' off; the letters between set the options.
void XyReader::lineNumbering(std::string_view v) {
  char state = 0;
  for (size_t i = 0; i < v.size();) {
    const char c = static_cast<char>(std::toupper(static_cast<uint8_t>(v[i++])));
    int number = 0;
    if (std::strchr("DEIO", c) != nullptr) {
      while (i < v.size() && v[i] == ' ') ++i;
      for (; i < v.size() && std::isdigit(static_cast<uint8_t>(v[i])); ++i) number = std::min(number * 10 + (v[i] - '0'), 9999);
    }
    if (c == '0' || c == '1') state = c;
    else if (c == 'B') numberingB_ = true;
    else if (c == 'C') numberingC_ = true;
    else if (c == 'O') numberingOffset_ = number;
  }
  if (state == '0' && numbering_) {
    beginCode(io_, roleCode("line-numbering"));
    for (int k = 0; k < 4; ++k) hex(0);
    endCode(io_);
    numbering_ = false;
  } else if (state == '1') {
    beginCode(io_, roleCode("line-numbering"));
    hex(0);
    hex(0);
    hex(0x81 | (numberingB_ ? 0x40 : 0) | (numberingC_ ? 0 : 0x20));
    hex(std::min(numberingOffset_ / 10, 255));
    endCode(io_);
    numbering_ = true;
  }
}

// At the first text of a paragraph line under IP: the first-line-indent
// code, then the codes that reach the left indent and come back to the first line.
void XyReader::firstLineIndent() {
  if (!indentDue_) return;
  indentDue_ = false;
  if (shared_.hasPending(CENTRING) || shared_.hasPending(FLUSH_RIGHT)) return;
  const int left = cur_.leftTwips + cur_.leftIndent, first = cur_.leftTwips + cur_.firstIndent;
  beginCode(io_, roleCode("first-line-indent"));
  for (int v : {left / 144, first / 144, left, first}) dec(v);
  endCode(io_);
  std::vector<int> stops;
  for (const Stop& s : cur_.stops) stops.push_back(s.twips);
  stops.push_back(left);
  stops.push_back(first);
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  ms::writeIndentCodes(io_, stops, cur_.leftTwips, left, first);
}

// A counter's value as digits or letters (1 = a, 26 = z, 27 = aa), then one more.
void XyReader::writeCounter(int n) {
  Counter& c = counters_[n];
  std::string text;
  if (c.style == 0) {
    text = std::to_string(c.value);
  } else {
    for (long v = std::max(c.value, 1L); v > 0; v = (v - 1) / 26)
      text.insert(text.begin(), static_cast<char>((c.style == 3 ? 'A' : 'a') + (v - 1) % 26));
  }
  for (char ch : text) io_.putByte(static_cast<uint8_t>(ch));
  column_ += static_cast<int>(text.size());
  if (c.value < 100000000) ++c.value;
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
        for (const AttributeCodes& a : ATTRIBUTES)
          if (m.attributes & a.bit) {
            if (end) shared_.endAttribute(a.bit, a.off);
            else shared_.beginAttribute(a.bit, a.on);
          }
        if (name[0] == 'D' && name != "DN") {
          if (end) shared_.endAttribute(STRIKE, roleCode("strike-out-end"));
          else shared_.beginAttribute(STRIKE, roleCode("strike-out-start"));
        }
        return;
      }
  sourceCommand('M', 'D', std::string(v));
}

void XyReader::endAttributes() {
  for (const AttributeCodes& a : ATTRIBUTES) shared_.endAttribute(a.bit, a.off);
}

// A start code the last line end reopened, with nothing after it, goes
// rather than being ended at once.
void XyReader::dropReopened() {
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
  return (cur_.pageLength - cur_.top - reservedLines()) * 240 < height * (lineCount_ + 1);
}

void XyReader::lineEnd() {
  const bool centring = shared_.hasPending(CENTRING), flush = shared_.hasPending(FLUSH_RIGHT);
  if (centring || shared_.hasPending(CENTRED_TAB)) {
    fixAlignedLine(eng_, cur_.left, cur_.right);
    code(roleCode("centre-end"));
    shared_.takePendingFlag(CENTRED_TAB);
  }
  if (flush || shared_.hasPending(RIGHT_TAB)) {
    fixAlignedLine(eng_, cur_.left, cur_.right);
    code(roleCode("flush-right-end"));
    shared_.takePendingFlag(RIGHT_TAB);
  }
  if (indexOpen_) {
    beginCode(io_, roleCode("index-entry-end"));
    hex(0);
    endCode(io_);
    indexOpen_ = false;
  }
  code(roleCode("hard new-line"));
  const uint32_t before = io_.getTextCount();
  if (flush) codeWith(roleCode("flush-right-start"), {10, rightEdge(), leftEdge()});
  if (centring) codeWith(roleCode("centre-start"), {0, (leftEdge() + rightEdge()) / 2, leftEdge()});
  reopenedAt_ = io_.getTextCount();
  reopenedLength_ = static_cast<int>(reopenedAt_ - before);
  column_ = leftEdge();
  indentDue_ = cur_.indentActive;
  for (int i = 0; i < cur_.extraLines; ++i) codeWith(roleCode("hard new-line"), {1});
  for (; blankLines_ > 0; --blankLines_) code(roleCode("hard new-line"));
  if (inNote_) return;
  if (headDepth_ > 0) {
    ++headLines_;
    return;
  }
  if (++lineCount_ > 0 && pageFull()) {
    code(columnsOn_ ? roleCode("soft column-break") : roleCode("soft page-break"));
    if (columnsOn_) nextColumn(-1);
    else ++pageCount_;
    lineCount_ = 0;
    column_ = leftEdge();
  }
}

// A line past the right margin: the engine moves its last word to a new line.
void XyReader::wrap() {
  const int alignment = shared_.hasPending(FLUSH_RIGHT) ? ALIGN_FLUSH_RIGHT : shared_.hasPending(CENTRING) ? ALIGN_CENTER : ALIGN_NONE;
  int pageBreak = BREAK_NONE;
  if (!inNote_ && headDepth_ == 0 && ++lineCount_ > 0 && pageFull()) pageBreak = columnsOn_ ? BREAK_COLUMN : BREAK_PAGE;
  const int moved = breakAlignedLine(eng_, pageBreak, alignment, leftEdge(), rightEdge());
  if (pageBreak != BREAK_NONE) {
    if (columnsOn_) nextColumn(-1);
    else ++pageCount_;
    lineCount_ = 0;
  }
  column_ = leftEdge() + moved;
}

void XyReader::tab() {
  if (shared_.takePendingFlag(RIGHT_TAB)) code(roleCode("flush-right-end"));
  const auto stop = std::find_if(cur_.stops.begin(), cur_.stops.end(), [&](const Stop& s) { return s.twips / 144 > column_; });
  if (stop == cur_.stops.end()) {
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
      const int w = lineAhead();
      codeWith(roleCode("flush-right-start"), {44, at + cur_.left, at + cur_.left - w});
      shared_.setPendingFlag(RIGHT_TAB);
      break;
    }
    default:
      // Under IP a tab that stays within the left indent is an indent.
      if (cur_.indentActive && (cur_.leftTwips + cur_.leftIndent) / 144 >= at) {
        codeWith(roleCode("left-indent"), {column_, at, column_ * 144, stop->twips});
      } else {
        code(roleCode("tab"));
      }
      break;
  }
  column_ = at;
}

void XyReader::highCharacter(int b) {
  if (defined_ < styles_.size() && replays_.empty()) writeStyleDefinitions();
  firstLineIndent();
  ++column_;
  if (b == 0xFF) {
    const int h = next(), l = next();
    auto digit = [](int c) { return std::isxdigit(c) ? (std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10) : -1; };
    if (digit(h) < 0 || digit(l) < 0) {
      back(l);
      back(h);
      beginCode(io_, roleCode("extended-character"));
      hex(b);
      endCode(io_);
      return;
    }
    const int v = digit(h) * 16 + digit(l);
    if (v == 0x20) code(roleCode("hard-space"));
    else if (v == 0x2D) code(roleCode("non-breaking-hyphen"));
    else if (v >= 0x80 && codePage_ != 437) writeChar(io_, v, codePage_);
    else if (v >= 0x80) {
      beginCode(io_, roleCode("extended-character"));
      hex(v);
      endCode(io_);
    } else if (v >= 0x21) io_.putByte(static_cast<uint8_t>(v));
    else shared_.writeControlChar(static_cast<uint8_t>(v));
    return;
  }
  if (b == 0xFE && variant_ >= 2) {
    const int low = next(), high = next();
    const int number = low < 0 || high < 0 ? -1 : low + 256 * high;
    if (number < 0 || number > static_cast<int>(XYWRITE_CHAR_ROWS) - XYWRITE_FE_FIRST_ROW - 1) io_.putByte('_');
    else tableCharacter(static_cast<size_t>(number + XYWRITE_FE_FIRST_ROW));
    return;
  }
  if (variant_ >= 2) {
    tableCharacter(static_cast<size_t>(b - 0x80));
    return;
  }
  beginCode(io_, roleCode("extended-character"));
  hex(b);
  endCode(io_);
}

void XyReader::tableCharacter(size_t row) {
  const XyWriteCharOutput c = mapXyWriteChar(row, codePage_);
  if (c.page != 0) {
    beginCode(io_, roleCode("code-page"));
    dec(c.page);
    hex(c.own);
    endCode(io_);
  }
  if (c.value >= 0x80) {
    beginCode(io_, roleCode("extended-character"));
    hex(c.value);
    endCode(io_);
  } else if (c.value < 0x20) {
    shared_.writeControlChar(static_cast<uint8_t>(c.value));
  } else {
    io_.putByte(static_cast<uint8_t>(c.value));
  }
}

// Digits, up to two decimals, an optional unit; in twips, -1 without digits.
int XyReader::measure(std::string_view text, int kind, size_t* used) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long whole = 0;
  int hundredths = 0, decimals = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<uint8_t>(text[i])); ++i, digits = true)
    whole = std::min<long>(whole * 10 + (text[i] - '0'), 100000);
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<uint8_t>(text[i])); ++i, digits = true) {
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
      if (variant_ < 2) variant_ = 2;
      return static_cast<int>(value * u.twipsPerHundred / 10000);
    }
  if (variant_ >= 2) return static_cast<int>(value * 1440 / 100);
  return static_cast<int>(value * (kind == 0 ? 144 : 240) / 100);
}

// Comma-separated stops, each led by C, R or D.
void XyReader::tabStops(std::string_view v) {
  cur_.stops.clear();
  size_t at = 0;
  while (at < v.size() && cur_.stops.size() < TAB_STOP_COLUMNS) {
    size_t end = v.find(',', at);
    if (end == std::string_view::npos) end = v.size();
    std::string_view item = v.substr(at, end - at);
    at = end + 1;
    char kind = 'N';
    if (!item.empty() && std::strchr("CRDcrd", item[0]) != nullptr) {
      kind = static_cast<char>(std::toupper(static_cast<uint8_t>(item[0])));
      item.remove_prefix(1);
    }
    const int t = measure(item, 0);
    if (t >= 0) cur_.stops.push_back({std::min(t + (rulerUnits_ ? cur_.leftTwips : 0), 0xFFFF), kind});
  }
  std::stable_sort(cur_.stops.begin(), cur_.stops.end(), [](const Stop& x, const Stop& y) { return x.twips < y.twips; });
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.twips = 1;
  t.count = static_cast<uint16_t>(cur_.stops.size());
  for (size_t i = 0; i < cur_.stops.size(); ++i) {
    t.positions[i] = static_cast<uint16_t>(std::min(cur_.stops[i].twips, 0xFFFF));
    if (i < t.kinds.size()) t.kinds[i] = static_cast<uint8_t>(cur_.stops[i].kind == 'N' ? 'L' : cur_.stops[i].kind);
  }
  writeTabStops(eng_, 0);
}

void XyReader::runningHead(bool foot, std::string_view) {
  if (defined_ < styles_.size()) writeStyleDefinitions();
  int letter = next();
  while (letter == ' ') letter = next();
  const int up = std::toupper(letter);
  const int which = up == 'E' ? 0 : up == 'O' ? 1 : 2;
  const int kind = (which == 0 ? 17 : which == 1 ? 8 : 4) + (foot ? 2 : 0);
  if (up != 'E' && up != 'O' && up != 'A') back(letter);
  beginCode(io_, foot ? roleCode("footer-start") : roleCode("header-start"));
  hex(previousHeadKind_);
  for (int v : {2, cur_.left, cur_.right, 1, 0}) dec(v);
  endCode(io_);
  previousHeadKind_ = kind;
  headLines_ = 0;
  ++headDepth_;
  const uint16_t pending = shared_.state.pending;
  shared_.state.pending = 0;
  const int keptColumn = column_;
  column_ = cur_.left;
  copyCommandText();
  dropReopened();
  // A run of line ends closing the head counts as one.
  const TakenBack ends = takeBackUntil(io_, [](const OutputUnit& u) { return !u.is(roleCode("hard new-line")); }, 256);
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
  const uint16_t attributes = shared_.state.attributes;
  endAttributes();
  keptCommand(19, std::string_view(&letter, 1));
  ++noteNumber_;
  beginCode(io_, roleCode("footnote"));
  for (int v : {noteKind_, noteNumber_ >> 8, noteNumber_ & 0xFF, 0, 2, 0, 2, 1, 0xFF}) hex(v);
  dec(cur_.left);
  dec(cur_.right);
  hex(0x8D);
  endCode(io_);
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

}  // namespace

int convertXyWrite(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const char v = eng.options.variant.empty() ? '0' : eng.options.variant[0];
  const int variant = v >= '1' && v <= '4' ? v - '0' : 0;
  XyReader reader(eng, variant);
  auto convert = [&] {
    reader.prologue();
    reader.run();
  };
  runReaderFrame(eng, {.title = "XyWrite III, III Plus, IV",
                       .ioBuffer = BUFFER_SIZE,
                       .convert = convert,
                       .sourceFormat = XYWRITE_SOURCE_FORMAT,
                       .countText = true});
}

}  // namespace vxr::conv::doswp
