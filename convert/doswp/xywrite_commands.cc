// The XyWrite commands: the 89-row table, searched in order, and what
// each command writes.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/doswp/date_time.h"
#include "convert/doswp/xywrite_internal.h"

namespace vxr::conv::doswp::xywrite {

namespace {

// Several keys can share one handler, as US, NS and PS share USE_STYLE; such a handler looks at
// key[0] or key[1] again to tell them apart. LW is different: it runs LM with no distinction.
enum class C : uint8_t {
  MD, JU, NJ, FR, FC, FL, HY, UL, PT, DA, TM, RH, RF, PN, FP, SP, PL, FD, TP, BT, OP, WD, LM, RM, UF, SZ, BB, NB, OF,
  IP, TS, TR, RT, PA, PR, PC, SS, USE_STYLE, AL, EL, LL, LS, FN, KEPT20, NF, COLUMNS, CO, EC, PG, LD, X, DC, COUNTER,
  PI, IN, LB, PW, OR, LN, DY, BC, RW, FG,
};
struct XyWriteCommand {
  // Two characters and the closing NUL that the string_view comparison in command() relies on.
  char key[3];
  C handler;
};
// Searched in this order.
constexpr XyWriteCommand COMMANDS[] = {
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

// What a style definition runs: the commands whose effect is a setting a
// style holds (others would change the document where the style is saved).
constexpr C STYLE_COMMANDS[] = {C::MD, C::JU, C::NJ, C::FR, C::FC, C::FL, C::HY, C::PT, C::SP, C::PL, C::FD,
                                C::TP, C::BT, C::LM, C::RM, C::RW, C::UF, C::SZ, C::OF, C::IP, C::TS, C::TR,
                                C::RT, C::AL, C::LL, C::LS, C::PW};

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

}  // namespace

// Reads two command characters, finds their row without regard to case and runs the handler.
// Commands that carry text are dispatched while that text is still unread; the others get theirs
// as one string from readArgument(). Handlers keep the current settings in cur_. Many codes carry
// the old value beside the new one, so the order of writing the code and assigning the setting
// matters.
void XyReader::command() {
  const int a = next();
  if (a < 0) return;
  if (a == CLOSE) return;
  const int b = next();
  if (b == CLOSE || b < 0) {
    // The close or the end of input goes back, so that readArgument() meets it next. The command
    // has a single character, hence the 0 for the second.
    back(b);
    sourceCommand(static_cast<char>(a), 0, readArgument());
    return;
  }
  const char key[3] = {static_cast<char>(std::toupper(a)), static_cast<char>(std::toupper(b)), 0};
  const auto* row = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                 [&](const XyWriteCommand& r) { return std::string_view(r.key) == key; });
  if (row == std::end(COMMANDS)) {
    // An unknown command is passed on with its characters as they were read, not with the
    // upper-case copies made for the search.
    sourceCommand(static_cast<char>(a), static_cast<char>(b), readArgument());
    return;
  }
  if (inStyleDefinition_ > 0 && std::find(std::begin(STYLE_COMMANDS), std::end(STYLE_COMMANDS), row->handler) == std::end(STYLE_COMMANDS)) {
    // The argument still has to be taken from the input, or its characters would be the next thing
    // read.
    readArgument();
    return;
  }
  switch (row->handler) {
    // These cases must come before readArgument(), which would consume their contents. PA, PR and
    // LB copy the command's text straight into the open code, between beginCode() and endCode().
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
  // v is a view into arg, so arg has to live as long as v does. The atoi calls go through
  // arg.c_str() because a string_view promises no closing NUL.
  const std::string_view v(arg);
  switch (row->handler) {
    case C::MD: {
      mode(v);
      // For an empty or blank argument the search gives npos; min() turns that into the size,
      // since substr() throws on a start past the end.
      const size_t from = std::min(v.find_first_not_of(' '), v.size());
      cur_.modeKey = std::string(v.substr(from, 3));
      break;
    }
    case C::JU:
    case C::NJ:
      cur_.justify = row->handler == C::JU;
      code(cur_.justify ? roleCode("justify-start") : roleCode("justify-end"));
      break;
    case C::FC:
      // Centring and flush right exclude each other, so an open one is ended before the other
      // starts. The pending flag set below is how a later FR learns that centring is open.
      if (shared_.takePendingFlag(FLUSH_RIGHT)) {
        code(roleCode("flush-right-end"));
        fixAlignedLine(eng_, leftEdge(), rightEdge());
      }
      decimals(roleCode("centre-start"), {0, (leftEdge() + rightEdge()) / 2, column_ + leftEdge() + 10});
      shared_.setPendingFlag(CENTRING);
      cur_.alignment = 'C';
      break;
    case C::FR:
      if (shared_.takePendingFlag(CENTRING)) code(roleCode("centre-end"));
      decimals(roleCode("flush-right-start"), {10, rightEdge(), leftEdge() + 10});
      shared_.setPendingFlag(FLUSH_RIGHT);
      cur_.alignment = 'R';
      break;
    case C::FL:
      dropReopened();
      closeAlignment();
      cur_.alignment = 'L';
      break;
    case C::HY:
      // Anything but a leading '1' turns hyphenation off, an empty argument included.
      cur_.hyphenation = !v.empty() && v[0] == '1' ? '1' : '0';
      code(cur_.hyphenation == '1' ? roleCode("hyphenation-start") : roleCode("hyphenation-end"));
      break;
    case C::PN: code(roleCode("page-number")); break;
    case C::FP: code(roleCode("number-of-pages")); break;
    case C::PL: {
      // Page length, top and bottom; all three are kept as they are.
      int values[3] = {-1, -1, -1};
      // With "66,60" the fields start at 0 and 3; then at becomes 6, past the size of 5, and the
      // loop ends. The third value stays -1, so the source-command code below is not written,
      // though the page length is still used.
      for (size_t k = 0, at = 0; k < 3 && at <= v.size(); ++k) {
        const size_t comma = std::min(v.find(',', at), v.size());
        values[k] = readXyWriteMeasure(v.substr(at, comma - at), 1);
        at = comma + 1;
      }
      if (values[0] >= 0 && values[1] >= 0 && values[2] >= 0) {
        beginCode(io_, roleCode("source-command"));
        for (int x : {5, values[0] / 240, values[1] / 240, values[2] / 240}) dec(x);
        endCode(io_);
      }
      const int length = values[0];
      if (length >= 0 && length / 240 != cur_.pageLength) {
        // The code holds the old form depth and text length, then the new ones, in lines of 240
        // twips, so cur_.pageLength may change only afterwards. A length of 15840 twips with a top
        // margin of 6 gives 15840 / 240 - 6 = 60 lines of text.
        decimals(roleCode("page-length"), {cur_.formDepth, cur_.pageLength - cur_.topMargin, cur_.formDepth, length / 240 - cur_.topMargin});
        cur_.pageLength = length / 240;
      }
      break;
    }
    case C::FD: {
      const int depth = readXyWriteMeasure(v, 1);
      if (depth >= 0) {
        // Only the form depth changes here; the text length is the same in both pairs.
        decimals(roleCode("page-length"), {cur_.formDepth, cur_.pageLength - cur_.topMargin, depth / 240, cur_.pageLength - cur_.topMargin});
        cur_.formDepth = depth / 240;
      }
      break;
    }
    case C::TP: {
      const int t = readXyWriteMeasure(v, 1);
      if (t >= 0) {
        decimals(roleCode("top-margin"), {cur_.topMargin, t / 240});
        cur_.topMargin = t / 240;
        // The text length depends on the top margin, so a page-length code has to follow. By now
        // topMargin is the new one, which makes both pairs equal.
        decimals(roleCode("page-length"), {cur_.formDepth, cur_.pageLength - cur_.topMargin, cur_.formDepth, cur_.pageLength - cur_.topMargin});
      }
      break;
    }
    case C::BT: {
      const int b2 = readXyWriteMeasure(v, 1);
      if (b2 >= 0) {
        cur_.bottom = b2 / 240;
        decimals(roleCode("bottom-margin"), {cur_.bottom});
      }
      break;
    }
    case C::LM:
    case C::RM:
    case C::RW: {
      const bool relative = !v.empty() && (v[0] == '+' || v[0] == '-');
      // The sign is cut off before measuring and applied afterwards, because a negative result
      // here means that there is no usable measure and the margin stays.
      int t = readXyWriteMeasure(relative ? v.substr(1) : v, 0);
      if (t < 0) break;
      const bool leftSide = row->handler == C::LM;
      // RW gives a width, and what is left of the page becomes the right margin: 12240 - 10800 =
      // 1440 twips. It uses the page width known at this point, so a later PW does not move the
      // margin. A sign in RW's argument has no effect.
      if (row->handler == C::RW) t = pageWidth_ - t;
      else if (relative) t = (leftSide ? cur_.leftTwips : cur_.rightTwips) + (v[0] == '-' ? -t : t);
      if (!leftSide && t == 0 && variant_ >= 3) break;
      // A relative move can go below zero: 1440 twips moved by -2160 gives -720, which is kept as
      // 0.
      t = std::clamp(t, 0, 0xFFFF);
      // Just before a column table the margin is the columns' own.
      if (columnsFollow()) {
        (leftSide ? columnLeft_ : columnRight_) = t;
        // Leaves before setMargins(), so the margins in cur_ stay as they were.
        break;
      }
      if (leftSide) setMargins(t, cur_.rightTwips);
      else setMargins(cur_.leftTwips, t);
      break;
    }
    case C::TS: tabStops(v); break;
    case C::PG:
      if (!v.empty() && std::isdigit(static_cast<uint8_t>(v[0]))) {
        // With a number PG writes no break but a keep-together code, whose line is counted back
        // from the page length: 66 lines, a top margin of 6 and PG 10 give 66 - 10 - 6 = 50. The
        // result is never below 2.
        decimals(roleCode("keep-together"), {std::max(cur_.pageLength - std::atoi(arg.c_str()) - cur_.topMargin, 2)});
      } else if (columnsActive_) {
        code(roleCode("hard column-break"));
        nextColumn(-1);
      } else {
        code(roleCode("hard page-break"));
        lineCount_ = 0;
      }
      break;
    case C::BC:
      if (columnsActive_) {
        code(roleCode("hard column-break"));
        nextColumn(-1);
      }
      break;
    case C::CO:
      if (!columnsActive_) break;
      code(roleCode("hard column-break"));
      // CO counts columns from 1 and the index passed on starts at 0, so CO 2 passes 1. Without a
      // number it passes -1, as PG and BC do.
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
        // The name is cut to STYLE_NAME_MAX and put in upper case before the search, so it matches
        // only names stored in that form. Without a match the style in use stays, but the kept
        // command has already been written.
        for (char c : v.substr(0, STYLE_NAME_MAX)) name += static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
        const auto it = std::find_if(styles_.begin(), styles_.end(), [&](const XyWriteStyle& st) { return st.name == name; });
        if (it != styles_.end()) useStyle(static_cast<int>(it - styles_.begin()));
      } else {
        keptCommand(key[0] == 'N' ? 13 : 14, "");
        // NS and PS go round the list: with three styles, NS goes from 2 to 0, and PS goes from 0,
        // or from a negative index, to 2. The test of n keeps the remainder from dividing by zero.
        if (n > 0) useStyle(key[0] == 'N' ? (styleInUse_ + 1) % n : (styleInUse_ <= 0 ? n - 1 : styleInUse_ - 1));
      }
      break;
    }
    case C::OF: {
      // Odd pages, then even ones (the odd value when there is no second).
      const size_t comma = v.find(',');
      const int odd = readXyWriteMeasure(v.substr(0, comma), 0);
      const int even = comma == std::string_view::npos ? odd : readXyWriteMeasure(v.substr(comma + 1), 0);
      if (odd >= 0) {
        cur_.oddOffset = std::min(odd, 0xFFFF);
        // cur_ keeps twips while the code takes columns of 144 twips, so 1440 is written as 10.
        decimals(roleCode("binding-gutter"), {cur_.oddOffset / 144});
      }
      if (even >= 0) {
        cur_.evenOffset = std::min(even, 0xFFFF);
        decimals(roleCode("even-page-offset"), {cur_.evenOffset / 144});
      }
      break;
    }
    case C::IN: {
      // IN name,lines: the space first, then the file's name.
      const size_t comma = v.find(',');
      std::string_view name = v.substr(0, comma);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      if (comma != std::string_view::npos && comma + 1 < v.size() && std::isdigit(static_cast<uint8_t>(v[comma + 1]))) {
        // The count is limited to 0 to 255 and written both as lines and as twips: 3 lines are 720
        // twips.
        const int n = std::clamp(std::atoi(arg.c_str() + comma + 1), 0, 255);
        decimals(roleCode("vertical-space"), {n, n * 240});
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
    case C::OR: decimals(roleCode("page-orientation"), {!v.empty() && v[0] == '0' ? 0 : 1}); break;
    case C::DA: {
      keptCommand(3, v);
      std::string picture;
      for (size_t i = 0; i < v.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<uint8_t>(v[i])));
        size_t run = 1;
        while (i + run < v.size() && std::tolower(static_cast<uint8_t>(v[i + run])) == c) ++run;
        // Each run of m, d or y becomes one digit of the date picture, chosen by the run's length
        // for m and y: "mm/dd/yy" gives "2/1/5" and "mmmm dd, yyyy" gives "3 1, 4". Other
        // characters are copied unchanged. An empty argument falls back to DATE_PICTURE.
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
      const int size = readXyWriteMeasure(v, 1);
      // A size below one point keeps the pitch.
      const int points = size / 20;
      // The pitch follows from the size: 12 points give 120 / 12 = 10, and 10 points give 12.
      // Above 120 points the quotient is 0, which max() raises to 1.
      const int pitch = points > 0 ? std::max(120 / points, 1) : 10;
      decimals(roleCode("font-change"), {cur_.pitch, cur_.fontNumber, pitch, cur_.fontNumber});
      cur_.pitch = pitch;
      cur_.pointSize = std::max(size, 0);
      break;
    }
    case C::PT: {
      int pitch = 10, font = 0;
      // "1" and an empty argument mean pitch 10 and font 0. A number other than 1, 2 or 3 is taken
      // as the font number, still at pitch 10.
      if (v == "2") pitch = 12;
      else if (v == "3") pitch = 11, font = 3;
      else if (v != "1" && !v.empty()) font = std::atoi(arg.c_str());
      decimals(roleCode("font-change"), {cur_.pitch, cur_.fontNumber, pitch, font});
      cur_.pitch = pitch;
      cur_.fontNumber = font;
      cur_.pitchCommand = arg.substr(0, 8);
      break;
    }
    case C::UL: {
      keptCommand(2, v.substr(0, 1));
      const int mode = !v.empty() && v[0] >= '2' ? 0 : 2;
      decimals(roleCode("underline-mode"), {underlineMode_, mode});
      underlineMode_ = mode;
      break;
    }
    case C::OP:
    case C::WD: {
      const int n = std::atoi(arg.c_str());
      decimals(roleCode("source-command"), {row->handler == C::OP ? 6 : 7, n});
      code(n != 0 ? roleCode("widow-control-start") : roleCode("widow-control-end"));
      break;
    }
    case C::BB:
    case C::NB:
      hexes(roleCode("block-protect"), {row->handler == C::BB ? 1 : 0, 4});
      break;
    case C::PW: {
      const int t = readXyWriteMeasure(v, 0);
      if (t < 0) break;
      pageWidth_ = std::min(t, 0xFFFF);
      decimals(roleCode("page-width"), {pageWidth_ / 144, pageWidth_});
      break;
    }
    case C::EL: {
      // From variant 2 on the argument is a measure, so 480 twips make 2 lines, and an unusable
      // one counts as 0. Earlier variants give the number of lines itself.
      const int n = variant_ >= 2 ? std::max(readXyWriteMeasure(v, 1), 0) / 240 : std::atoi(arg.c_str());
      blankLines_ = std::clamp(n, 0, 255);
      break;
    }
    case C::LL: {
      cur_.extraLines = std::clamp(std::atoi(arg.c_str()), 0, 255);
      decimals(roleCode("space-after"), {cur_.extraLines * 240, cur_.extraLines});
      break;
    }
    case C::LS: {
      const int hundredths = variant_ >= 2 ? 0 : readHundredths(v);
      // Before variant 2 the spacing is in hundredths of a line: 150 gives 150 / 5 * 12 = 360
      // twips, one and a half lines of 240. Dividing first rounds down to steps of 5, so 152 gives
      // 360 too.
      int twips = variant_ >= 2 ? readXyWriteMeasure(v, 1) : hundredths < 0 ? -1 : hundredths / 5 * 12;
      if (twips < 0) break;
      // lineSpacing keeps the spacing without leading, while lineHeight includes the extra 40
      // twips: 240 with leading on is stored as 240 and 280.
      cur_.lineSpacing = twips = std::min(twips, 0x7FFF);
      if (cur_.autoLeading == '1') twips += 40;
      cur_.lineHeight = std::max(twips, 1);
      decimals(roleCode("line-spacing"), {2, twips / 120, twips});
      break;
    }
    case C::AL: {
      keptCommand(15, v.substr(0, 1));
      const char leading = v.empty() ? '0' : v[0];
      if (variant_ >= 2 && leading != cur_.autoLeading) {
        const int h = cur_.lineHeight + (leading == '1' ? 40 : 0);
        decimals(roleCode("line-spacing"), {2, h / 120, h});
      }
      cur_.autoLeading = leading;
      break;
    }
    case C::TR: {
      keptCommand(23, "");
      cur_.tabStops.clear();
      // Ten stops, eight columns apart, from 1152 to 11520 twips. The clear() before has also
      // dropped the 'V' stops that IP adds.
      for (int i = 1; i <= 10; ++i) cur_.tabStops.push_back({i * 8 * 144, 'N'});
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
      // A number outside 0 to 15 falls back to row 0, black, which also keeps the index inside the
      // table. DY 4 writes flags 7 and then 64, 64, 64.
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
        // A component that is not given reads as 0, because at then stands at the string's closing
        // NUL: "255,128" gives 255, 128, 0.
        rgb[i] = std::clamp(std::atoi(arg.c_str() + std::min(at, arg.size())), 0, 255);
        at = arg.find(',', at);
        at = at == std::string::npos ? arg.size() : at + 1;
      }
      static constexpr int LOW[3] = {4, 2, 1}, HIGH[3] = {12, 10, 9};
      // A component of 0 adds no flag, one up to 128 adds its LOW value and a stronger one its
      // HIGH value. 255, 128, 0 gives 12 | 2 = 14.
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
      // The end code repeats the value written in the start code, so both tests of key[1] have to
      // stay the same.
      hexes(roleCode("index-entry-end"), {key[1] == '1' ? 0 : 0x20});
      break;
    case C::DC: {
      // DC n=value: digits, or letters (lower or upper case) counted in base 26.
      const size_t eq = v.find('=');
      // The leading digit is the index into counters_, so it is checked before use. A command
      // without it or without '=' goes out as a source command and sets nothing.
      if (v.empty() || !std::isdigit(static_cast<uint8_t>(v[0])) || eq == std::string_view::npos) {
        sourceCommand('D', 'C', arg);
        break;
      }
      Counter& c = counters_[v[0] - '0'];
      const std::string_view value = v.substr(eq + 1);
      if (!value.empty() && std::isalpha(static_cast<uint8_t>(value[0]))) {
        c.style = std::isupper(static_cast<uint8_t>(value[0])) ? 3 : 2;
        c.value = 0;
        // "ab" gives 1 * 26 + 2 = 28, which writeCounter() turns back into "ab". The limits of six
        // letters here and nine digits below keep the value within 32 bits.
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
      // These two numbers have BO in FONT_MODES and get BR as well, so they end up with both
      // modes.
      if (number == 5579 || number == 34351) mode("BR");
      cur_.fontNumber = number;
      break;
    }
    case C::IP: {
      // First-line indent, then left indent, from the left margin; '+'/'-' move the current ones.
      const size_t comma = v.find(',');
      // A part without a usable measure leaves the current indent. An unsigned one replaces it and
      // a signed one moves it: from 720 twips, a '+' with 720 gives 1440.
      auto value = [&](std::string_view part, int current) {
        const bool relative = !part.empty() && (part[0] == '+' || part[0] == '-');
        const int t = readXyWriteMeasure(relative ? part.substr(1) : part, 0);
        if (t < 0) return current;
        return relative ? current + (part[0] == '-' ? -t : t) : t;
      };
      cur_.firstIndent = value(v.substr(0, comma), cur_.firstIndent);
      if (comma != std::string_view::npos) cur_.leftIndent = value(v.substr(comma + 1), cur_.leftIndent);
      cur_.indentActive = cur_.firstIndent != 0 || cur_.leftIndent != 0;
      // The indent falls due at once only if the line is still at its left edge; further along, IP
      // just records it.
      indentDue_ = cur_.indentActive && column_ == leftEdge();
      // The indents are stops for the tab key too.
      std::erase_if(cur_.tabStops, [](const Stop& st) { return st.kind == 'V'; });
      // The earlier 'V' stops are gone by now, so a repeated IP replaces them. A position that
      // already has a stop gets no second one, and equal indents therefore add a single stop.
      for (int at : {cur_.leftTwips + cur_.firstIndent, cur_.leftTwips + cur_.leftIndent})
        if (cur_.indentActive && at > 0 && cur_.tabStops.size() < TAB_STOP_COLUMNS &&
            std::none_of(cur_.tabStops.begin(), cur_.tabStops.end(), [&](const Stop& st) { return st.twips == at; }))
          cur_.tabStops.push_back({at, 'V'});
      // New stops were appended at the end, so the list is put back in order of position.
      std::sort(cur_.tabStops.begin(), cur_.tabStops.end(), [](const Stop& x, const Stop& y) { return x.twips < y.twips; });
      break;
    }
    case C::LD: {
      // The leader fills the line up to the right margin less what the
      // rest of the line will take.
      if (v.empty()) break;
      const int rest = lineAhead();
      const auto leader = static_cast<uint8_t>(v[0]);
      // With the right edge at 75, column_ at 60 and 6 columns still to come, 75 - 60 + 1 - 6 = 10
      // leaders are written. The count is fixed before the loop, so moving column_ inside does not
      // shorten it. Zero or less writes none.
      for (int n = std::min(effectiveRight() - column_ + 1 - rest, 255); n > 0; --n) {
        if (leader >= 0x80) {
          hexes(roleCode("extended-character"), {leader});
        } else if (leader >= 0x20) {
          io_.putByte(leader);
        }
        ++column_;
      }
      break;
    }
    case C::SP: {
      keptCommand(4, v);
      // An argument with '*' is only kept as a command; the page numbering stays as it is.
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
      // The first character decides how the number is read, and Roman numerals come before plain
      // letters: "c" is 100, but "b" is 2. Its case picks the style, 5 or 4 for Roman, 3 or 2 for
      // letters; digits have style 0.
      if (!number.empty() && roman(number[0]) != 0 && number.find_first_not_of("IVXLCDMivxlcdm") != 0) {
        style = std::isupper(static_cast<uint8_t>(number[0])) ? 5 : 4;
        for (size_t k = 0; k < number.size() && k < 16 && roman(number[k]) != 0; ++k) {
          const int here = roman(number[k]), after = k + 1 < number.size() ? roman(number[k + 1]) : 0;
          // A numeral smaller than the one after it is subtracted: "xiv" gives 10 - 1 + 5 = 14.
          // The loop stops at the first character that is not a numeral, or after 16.
          value += here < after ? -here : here;
        }
      } else if (!number.empty() && std::isalpha(static_cast<uint8_t>(number[0]))) {
        style = std::isupper(static_cast<uint8_t>(number[0])) ? 3 : 2;
        for (size_t k = 0; k < number.size() && k < 4 && std::isalpha(static_cast<uint8_t>(number[k])); ++k)
          value = value * 26 + (std::tolower(static_cast<uint8_t>(number[k])) - 'a' + 1);
      } else {
        value = std::atol(std::string(number.substr(0, 6)).c_str());
      }
      // The flag is raised for this one call and lowered right after it. The value is brought into
      // 1 to 0xFFFF first, so an empty argument numbers from 1.
      forceNumber_ = true;
      setPageNumbering(style, static_cast<int>(std::clamp(value, 1L, 0xFFFFL)));
      forceNumber_ = false;
      break;
    }
    case C::KEPT20: {
      // Several keys are kept under the same number, 20, so the two letters go first to show which
      // command it was.
      std::string bytes(key, 2);
      const size_t eq = v.find('=');
      if (key[0] == 'F' && key[1] == 'M' && eq != std::string_view::npos && readXyWriteMeasure(v.substr(eq + 1), 0) >= 0) {
        // FM's value is kept in columns.
        bytes += v.substr(0, eq + 1);
        // 144 twips make a column, so 1440 is kept as 10. The condition above has already ruled
        // out a negative measure.
        bytes += std::to_string(readXyWriteMeasure(v.substr(eq + 1), 0) / 144);
      } else {
        bytes += arg;
      }
      keptCommand(20, bytes);
      break;
    }
    default: break;
  }
}

// A counter's value as digits or letters (1 = a, 26 = z, 27 = aa), then one more.
void XyReader::writeCounter(int n) {
  Counter& c = counters_[n];
  std::string text;
  if (c.style == 0) {
    text = std::to_string(c.value);
  } else {
    // Letters have no zero, hence the v - 1: 28 gives 'b' from 27 % 26 = 1, then 27 / 26 = 1 gives
    // 'a' in front of it. A value below 1 is written as the letter for 1.
    for (long v = std::max(c.value, 1L); v > 0; v = (v - 1) / 26)
      text.insert(text.begin(), static_cast<char>((c.style == 3 ? 'A' : 'a') + (v - 1) % 26));
  }
  for (char ch : text) io_.putByte(static_cast<uint8_t>(ch));
  column_ += static_cast<int>(text.size());
  // The step comes after writing, so a counter set to 5 shows 5 first and 6 the next time. It
  // stops growing at 100000000.
  if (c.value < 100000000) ++c.value;
}

}  // namespace vxr::conv::doswp::xywrite
