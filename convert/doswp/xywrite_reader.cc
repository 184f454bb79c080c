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
  MD, JU, NJ, FC, FR, FL, HY, PN, FP, PL, FD, TP, BT, LM, RM, TS, PG, RH, RF, FN, NF, PA, PR, LB, OR, DA, TM, SZ, PT,
  UL, OP, WD, BB, NB, PW, EL, LL, LS, AL, TR, RT, PC, PI, DY, FG, BC, X, DC, COUNTER, KEPT20, UF, IP, LD, SP,
};
struct CommandRow {
  char key[3];
  C handler;
};
constexpr CommandRow COMMANDS[] = {
    {"MD", C::MD}, {"JU", C::JU}, {"NJ", C::NJ}, {"FR", C::FR}, {"FC", C::FC}, {"FL", C::FL}, {"HY", C::HY},
    {"PT", C::PT}, {"DA", C::DA}, {"TM", C::TM}, {"RH", C::RH}, {"RF", C::RF}, {"PN", C::PN}, {"FP", C::FP},
    {"PL", C::PL}, {"FD", C::FD}, {"TP", C::TP}, {"BT", C::BT}, {"LM", C::LM}, {"RM", C::RM}, {"SZ", C::SZ},
    {"TS", C::TS}, {"PA", C::PA}, {"PR", C::PR}, {"FN", C::FN}, {"NF", C::NF}, {"PG", C::PG}, {"LB", C::LB},
    {"OR", C::OR}, {"UL", C::UL}, {"OP", C::OP}, {"WD", C::WD}, {"BB", C::BB}, {"NB", C::NB}, {"PW", C::PW},
    {"EL", C::EL}, {"LL", C::LL}, {"LS", C::LS}, {"AL", C::AL}, {"TR", C::TR}, {"RT", C::RT}, {"PC", C::PC},
    {"PI", C::PI}, {"DY", C::DY}, {"FG", C::FG}, {"BC", C::BC}, {"DC", C::DC},
    {"X1", C::X}, {"X2", C::X}, {"X3", C::X}, {"X4", C::X}, {"X5", C::X}, {"X6", C::X}, {"X7", C::X}, {"X8", C::X},
    {"X9", C::X}, {"C0", C::COUNTER}, {"C1", C::COUNTER}, {"C2", C::COUNTER}, {"C3", C::COUNTER},
    {"C4", C::COUNTER}, {"C5", C::COUNTER}, {"C6", C::COUNTER}, {"C7", C::COUNTER}, {"C8", C::COUNTER},
    {"C9", C::COUNTER}, {"FS", C::KEPT20}, {"DF", C::KEPT20}, {"FW", C::KEPT20}, {"SF", C::KEPT20},
    {"BF", C::KEPT20}, {"FM", C::KEPT20}, {"UF", C::UF}, {"IP", C::IP}, {"LD", C::LD}, {"SP", C::SP},
};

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

struct Counter {
  long value = 1;
  int style = 0;  // 0 digits, 2 lower-case letters, 3 upper-case letters
};

struct Stop {
  int twips;
  char kind;  // 'N', 'C', 'R', 'D'
};

class XyReader {
 public:
  XyReader(Engine& eng, int variant) : eng_(eng), io_(eng.io), shared_(eng.io), variant_(variant) {
    const bool late = variant >= 2;
    left_ = late ? 10 : 1;
    right_ = late ? 75 : 78;
    leftTwips_ = late ? 1440 : 144;
    rightTwips_ = late ? 10800 : 11232;
    lineHeight_ = late ? 280 : 240;
    top_ = late ? 6 : 1;
    for (int i = 0; i < 19; ++i) stops_.push_back({late ? 1440 + 720 * i : 1296 + 1152 * i, 'N'});
    column_ = left_;
  }
  void prologue();
  void run();

 private:
  int next() { return io_.getByte(); }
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
  void footnote(std::string_view letter);
  int measure(std::string_view text, int kind, size_t* used = nullptr);
  void tabStops(std::string_view argument);
  void sourceCommand(char first, char second, const std::string& argument);
  void keptCommand(int kind, std::string_view bytes);
  void writeCounter(int n);
  void firstLineIndent();
  int lineAhead();
  int effectiveRight() const { return pitch_ == 10 ? right_ : right_ * pitch_ / 10; }

  Engine& eng_;
  Streams& io_;
  ms::SharedReader shared_;
  int variant_;
  int codePage_ = getCodePage();
  int left_, right_, leftTwips_, rightTwips_, lineHeight_, top_;
  int formDepth_ = 66, pageLength_ = 54, bottom_ = 0, pitch_ = 10, font_ = 0;
  std::vector<Stop> stops_;
  int column_;
  int lineCount_ = 0, headLines_ = 0, pageCount_ = 0, noteNumber_ = 0, noteKind_ = 0, headDepth_ = 0;
  bool inNote_ = false;
  int copyDepth_ = 0;
  uint32_t reopenedAt_ = 0;
  int reopenedLength_ = 0;
  int underlineMode_ = 2, extraLines_ = 0, blankLines_ = 0, pointSize_ = 0;
  int firstIndent_ = 0, leftIndent_ = 0;
  bool indentActive_ = false, indentDue_ = false;
  int pageStyle_ = 0, pageNumber_ = 1;
  char autoLeading_ = '0';
  Counter counters_[10];
};

void XyReader::prologue() {
  beginCode(io_, roleCode("margins"));
  for (int v : {1, 65}) dec(v);
  static constexpr int EARLY[] = {1, 78, 144, 11376}, LATE[] = {10, 75, 1440, 10800};
  for (int v : variant_ >= 2 ? LATE : EARLY) dec(v);
  endCode(io_);
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.twips = 1;
  t.count = static_cast<uint16_t>(stops_.size());
  for (size_t i = 0; i < stops_.size(); ++i) t.positions[i] = static_cast<uint16_t>(stops_[i].twips);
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
      firstLineIndent();
      io_.putByte(static_cast<uint8_t>(b));
      ++column_;
      continue;
    }
    if (b == 0x1A) break;
    classify(b);
  }
  closeAlignment();
}

void XyReader::classify(int b) {
  switch (b) {
    case OPEN: command(); return;
    case CLOSE: return;
    case 0x0D: {
      lineEnd();
      const int n = next();
      if (n != 0x0A) io_.ungetByte(n);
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
  io_.ungetByte(n);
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
    io_.ungetByte(b);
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
    case C::FN: footnote(""); return;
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
    case C::MD: mode(v); break;
    case C::JU: code(roleCode("justify-start")); break;
    case C::NJ: code(roleCode("justify-end")); break;
    case C::FC:
      if (shared_.takePendingFlag(FLUSH_RIGHT)) {
        code(roleCode("flush-right-end"));
        fixAlignedLine(eng_, left_, right_);
      }
      codeWith(roleCode("centre-start"), {0, (left_ + right_) / 2, column_ + left_ + 10});
      shared_.setPendingFlag(CENTRING);
      break;
    case C::FR:
      if (shared_.takePendingFlag(CENTRING)) code(roleCode("centre-end"));
      codeWith(roleCode("flush-right-start"), {10, right_, left_ + 10});
      shared_.setPendingFlag(FLUSH_RIGHT);
      break;
    case C::FL:
      dropReopened();
      closeAlignment();
      break;
    case C::HY: code(!v.empty() && v[0] == '1' ? roleCode("hyphenation-start") : roleCode("hyphenation-end")); break;
    case C::PN: code(roleCode("page-number")); break;
    case C::FP: code(roleCode("number-of-pages")); break;
    case C::PL: {
      size_t used = 0;
      const int length = measure(v, 1, &used);
      if (length >= 0 && length / 240 != pageLength_) {
        codeWith(roleCode("page-length"), {formDepth_, pageLength_ - top_, formDepth_, length / 240 - top_});
        pageLength_ = length / 240;
      }
      break;
    }
    case C::FD: {
      const int depth = measure(v, 1);
      if (depth >= 0) {
        codeWith(roleCode("page-length"), {formDepth_, pageLength_ - top_, depth / 240, pageLength_ - top_});
        formDepth_ = depth / 240;
      }
      break;
    }
    case C::TP: {
      const int t = measure(v, 1);
      if (t >= 0) {
        codeWith(roleCode("top-margin"), {top_, t / 240});
        top_ = t / 240;
        codeWith(roleCode("page-length"), {formDepth_, pageLength_ - top_, formDepth_, pageLength_ - top_});
      }
      break;
    }
    case C::BT: {
      const int b2 = measure(v, 1);
      if (b2 >= 0) {
        bottom_ = b2 / 240;
        codeWith(roleCode("bottom-margin"), {bottom_});
      }
      break;
    }
    case C::LM:
    case C::RM: {
      const bool relative = !v.empty() && (v[0] == '+' || v[0] == '-');
      int t = measure(relative ? v.substr(1) : v, 0);
      if (t < 0) break;
      const bool leftSide = row->handler == C::LM;
      if (relative) t = (leftSide ? leftTwips_ : rightTwips_) + (v[0] == '-' ? -t : t);
      if (!leftSide && t == 0 && variant_ >= 3) break;
      const int oldLeft = left_, oldRight = right_;
      (leftSide ? leftTwips_ : rightTwips_) = std::max(t, 0);
      (leftSide ? left_ : right_) = std::max(t, 0) / 144;
      beginCode(io_, roleCode("margins"));
      for (int x : {oldLeft, oldRight, left_, right_, leftTwips_, rightTwips_}) dec(x);
      endCode(io_);
      break;
    }
    case C::TS: tabStops(v); break;
    case C::PG:
      if (!v.empty() && std::isdigit(static_cast<uint8_t>(v[0]))) {
        codeWith(roleCode("keep-together"), {std::max(pageLength_ - std::atoi(arg.c_str()) - top_, 2)});
      } else {
        code(roleCode("hard page-break"));
        lineCount_ = 0;
      }
      break;
    case C::NF:
      noteKind_ = 2;
      sourceCommand('N', 'F', "");
      break;
    case C::OR: codeWith(roleCode("page-orientation"), {!v.empty() && v[0] == '0' ? 0 : 1}); break;
    case C::DA: {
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
      codeWith(roleCode("font-change"), {pitch_, font_, pitch, font_});
      pitch_ = pitch;
      pointSize_ = std::max(size, 0);
      break;
    }
    case C::PT: {
      int pitch = 10, font = 0;
      if (v == "2") pitch = 12;
      else if (v == "3") pitch = 11, font = 3;
      else if (v != "1" && !v.empty()) font = std::atoi(arg.c_str());
      codeWith(roleCode("font-change"), {pitch_, font_, pitch, font});
      pitch_ = pitch;
      font_ = font;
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
      if (t >= 0) codeWith(roleCode("page-width"), {t / 144, t});
      break;
    }
    case C::EL: {
      const int n = variant_ >= 2 ? std::max(measure(v, 1), 0) / 240 : std::atoi(arg.c_str());
      blankLines_ = std::clamp(n, 0, 255);
      break;
    }
    case C::LL: {
      extraLines_ = std::clamp(std::atoi(arg.c_str()), 0, 255);
      codeWith(roleCode("space-after"), {extraLines_ * 240, extraLines_});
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
      if (autoLeading_ == '1') twips += 40;
      lineHeight_ = std::max(twips, 1);
      codeWith(roleCode("line-spacing"), {2, twips / 120, twips});
      break;
    }
    case C::AL: {
      keptCommand(15, v.substr(0, 1));
      const char leading = v.empty() ? '0' : v[0];
      if (variant_ >= 2 && leading != autoLeading_) {
        const int h = lineHeight_ + (leading == '1' ? 40 : 0);
        codeWith(roleCode("line-spacing"), {2, h / 120, h});
      }
      autoLeading_ = leading;
      break;
    }
    case C::TR: {
      keptCommand(23, "");
      stops_.clear();
      for (int i = 1; i <= 10; ++i) stops_.push_back({i * 8 * 144, 'N'});
      beginCode(io_, roleCode("tab-stops"));
      hex(0);
      for (int i = 0; i < 19; ++i) hex(0x40);
      for (int i = 0; i < 32; ++i) hex(0);
      endCode(io_);
      break;
    }
    case C::RT: keptCommand(8, v.substr(0, 1)); break;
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
    case C::BC: break;  // only in column mode, which this cut does not read
    case C::X:
      if (v.empty()) {
        sourceCommand(key[0], key[1], arg);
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
      for (int x : {0, 0, pitch_, number, pointSize_}) dec(x);
      writeTextParam(io_, name.substr(0, 40));
      endCode(io_);
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
      if (upper == "STANDARD") mode("NM");
      for (const FontMode& m : FONT_MODES)
        if (m.number == number) mode(m.mode);
      if (number == 5579 || number == 34351) mode("BR");
      font_ = number;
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
      firstIndent_ = value(v.substr(0, comma), firstIndent_);
      if (comma != std::string_view::npos) leftIndent_ = value(v.substr(comma + 1), leftIndent_);
      indentActive_ = firstIndent_ != 0 || leftIndent_ != 0;
      indentDue_ = indentActive_ && column_ == left_;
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
      value = std::clamp(value, 1L, 0xFFFFL);
      if (style != pageStyle_) {
        codeWith(roleCode("page-number-style"), {pageStyle_, style});
        pageStyle_ = style;
      }
      beginCode(io_, roleCode("page-number-value"));
      for (int x : {pageNumber_ >> 8, pageNumber_ & 0xFF, static_cast<int>(value >> 8), static_cast<int>(value & 0xFF)}) hex(x);
      endCode(io_);
      pageNumber_ = static_cast<int>(value);
      break;
    }
    case C::KEPT20: {
      std::string bytes(key, 2);
      bytes += arg;
      keptCommand(20, bytes);
      break;
    }
    default: break;
  }
}

// The characters from here to the next tab or line end (commands count
// nothing), read ahead and given back; at most 1024 bytes are looked at.
int XyReader::lineAhead() {
  std::vector<int> ahead;
  int w = 0;
  for (int b; ahead.size() < 1024 && (b = next()) >= 0;) {
    ahead.push_back(b);
    if (b == 0x09 || b == 0x0D) break;
    if (b == OPEN) {
      for (int c; ahead.size() < 1024 && (c = next()) >= 0;) {
        ahead.push_back(c);
        if (c == CLOSE) break;
      }
      continue;
    }
    ++w;
  }
  for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) io_.ungetByte(*it);
  return w;
}

// At the first text of a paragraph line under IP: the first-line-indent
// code, then the codes that reach the left indent and come back to the first line.
void XyReader::firstLineIndent() {
  if (!indentDue_) return;
  indentDue_ = false;
  if (shared_.hasPending(CENTRING) || shared_.hasPending(FLUSH_RIGHT)) return;
  const int left = leftTwips_ + leftIndent_, first = leftTwips_ + firstIndent_;
  beginCode(io_, roleCode("first-line-indent"));
  for (int v : {left / 144, first / 144, left, first}) dec(v);
  endCode(io_);
  std::vector<int> stops;
  for (const Stop& s : stops_) stops.push_back(s.twips);
  stops.push_back(left);
  stops.push_back(first);
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  ms::writeIndentCodes(io_, stops, leftTwips_, left, first);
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

bool XyReader::pageFull() const {
  return (pageLength_ - top_ - headLines_) * 240 < lineHeight_ * (lineCount_ + 1);
}

void XyReader::lineEnd() {
  const bool centring = shared_.hasPending(CENTRING), flush = shared_.hasPending(FLUSH_RIGHT);
  if (centring || shared_.hasPending(CENTRED_TAB)) {
    fixAlignedLine(eng_, left_, right_);
    code(roleCode("centre-end"));
    shared_.takePendingFlag(CENTRED_TAB);
  }
  if (flush || shared_.hasPending(RIGHT_TAB)) {
    fixAlignedLine(eng_, left_, right_);
    code(roleCode("flush-right-end"));
    shared_.takePendingFlag(RIGHT_TAB);
  }
  code(roleCode("hard new-line"));
  const uint32_t before = io_.getTextCount();
  if (flush) codeWith(roleCode("flush-right-start"), {10, right_, left_});
  if (centring) codeWith(roleCode("centre-start"), {0, (left_ + right_) / 2, left_});
  reopenedAt_ = io_.getTextCount();
  reopenedLength_ = static_cast<int>(reopenedAt_ - before);
  column_ = left_;
  indentDue_ = indentActive_;
  for (int i = 0; i < extraLines_; ++i) codeWith(roleCode("hard new-line"), {1});
  for (; blankLines_ > 0; --blankLines_) code(roleCode("hard new-line"));
  if (inNote_) return;
  if (headDepth_ > 0) {
    ++headLines_;
    return;
  }
  if (++lineCount_ > 0 && pageFull()) {
    code(roleCode("soft page-break"));
    lineCount_ = 0;
    ++pageCount_;
  }
}

// A line past the right margin: the engine moves its last word to a new line.
void XyReader::wrap() {
  const int alignment = shared_.hasPending(FLUSH_RIGHT) ? ALIGN_FLUSH_RIGHT : shared_.hasPending(CENTRING) ? ALIGN_CENTER : ALIGN_NONE;
  int pageBreak = BREAK_NONE;
  if (!inNote_ && headDepth_ == 0) {
    if (++lineCount_ > 0 && pageFull()) {
      pageBreak = BREAK_PAGE;
      lineCount_ = 0;
      ++pageCount_;
    }
  }
  column_ = left_ + breakAlignedLine(eng_, pageBreak, alignment, left_, right_);
}

void XyReader::tab() {
  if (shared_.takePendingFlag(RIGHT_TAB)) code(roleCode("flush-right-end"));
  const auto stop = std::find_if(stops_.begin(), stops_.end(), [&](const Stop& s) { return s.twips / 144 > column_; });
  if (stop == stops_.end()) {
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
      codeWith(roleCode("flush-right-start"), {44, at + left_, at + left_ - w});
      shared_.setPendingFlag(RIGHT_TAB);
      break;
    }
    default: code(roleCode("tab")); break;
  }
  column_ = at;
}

void XyReader::highCharacter(int b) {
  firstLineIndent();
  ++column_;
  if (b == 0xFF) {
    const int h = next(), l = next();
    auto digit = [](int c) { return std::isxdigit(c) ? (std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10) : -1; };
    if (digit(h) < 0 || digit(l) < 0) {
      io_.ungetByte(l);
      io_.ungetByte(h);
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
  stops_.clear();
  size_t at = 0;
  while (at < v.size() && stops_.size() < TAB_STOP_COLUMNS) {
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
    if (t >= 0) stops_.push_back({t, kind});
  }
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.twips = 1;
  t.count = static_cast<uint16_t>(stops_.size());
  for (size_t i = 0; i < stops_.size(); ++i) {
    t.positions[i] = static_cast<uint16_t>(std::min(stops_[i].twips, 0xFFFF));
    if (i < t.kinds.size()) t.kinds[i] = static_cast<uint8_t>(stops_[i].kind == 'N' ? 'L' : stops_[i].kind);
  }
  writeTabStops(eng_, 0);
}

void XyReader::runningHead(bool foot, std::string_view) {
  int letter = next();
  while (letter == ' ') letter = next();
  const int up = std::toupper(letter);
  int kind = up == 'E' ? 17 : up == 'O' ? 8 : 4;
  if (foot) kind += 2;
  if (up != 'E' && up != 'O' && up != 'A') io_.ungetByte(letter);
  beginCode(io_, foot ? roleCode("footer-start") : roleCode("header-start"));
  hex(0);
  for (int v : {2, left_, right_, 1, 0}) dec(v);
  endCode(io_);
  const int keptLines = headLines_;
  headLines_ = 0;
  ++headDepth_;
  const uint16_t pending = shared_.state.pending;
  shared_.state.pending = 0;
  const int keptColumn = column_;
  column_ = left_;
  copyCommandText();
  dropReopened();
  closeAlignment();
  shared_.state.pending = pending;
  --headDepth_;
  beginCode(io_, roleCode("running-head-end"));
  dec(headLines_ * 2);
  hex(kind);
  endCode(io_);
  headLines_ = keptLines + std::max(headLines_ - 2, 0);
  column_ = keptColumn;
}

void XyReader::footnote(std::string_view) {
  const uint16_t attributes = shared_.state.attributes;
  endAttributes();
  ++noteNumber_;
  beginCode(io_, roleCode("footnote"));
  for (int v : {noteKind_, noteNumber_ >> 8, noteNumber_ & 0xFF, 0, 2, 0, 2, 1, 0xFF}) hex(v);
  dec(left_);
  dec(right_);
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
