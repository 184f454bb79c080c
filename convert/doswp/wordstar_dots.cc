// Dot commands: a full stop and two letters at the start of a line. One
// table row a command, searched in order; each row names its handler.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "convert/doswp/take_back.h"
#include "convert/doswp/wordstar_internal.h"
#include "convert/doswp/wordstar_reader.h"

namespace vxr::conv::doswp::ws {

namespace {

bool isLineEnd(int b) { return b == 0x0D || b == 0x8D; }
int upper(int b) { return b < 0 ? 0 : std::toupper(b & 0x7F); }

constexpr int HEAD_LOOK_BACK = 512;
constexpr size_t LANGUAGE_FIELD = 29;  // a longer country field is cut here

// DOS country codes and the language numbers written for them.
struct Language {
  int country, language;
};
constexpr Language LANGUAGES[] = {{1, 1033},  {44, 2057}, {33, 1036}, {2, 3084},  {49, 1031}, {39, 1040},
                                  {45, 1030}, {31, 1043}, {47, 1044}, {34, 1034}, {46, 1053}};
constexpr int DEFAULT_LANGUAGE = 1033;

// Running heads: the kind each name starts with, and the line it is.
struct HeadRow {
  char name[3];
  int kind, line;
};
constexpr HeadRow HEADS[] = {{"HE", 4, 1}, {"H1", 4, 1}, {"H2", 4, 2}, {"H3", 4, 3},
                             {"FO", 6, 1}, {"F1", 6, 1}, {"F2", 6, 2}, {"F3", 6, 3}};

}  // namespace

const DotCommand Reader::DOT_COMMANDS[76] = {
    {"AV", roleCode("ask-variable"), &Reader::dotTextCode, 9},
    {"AW", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"BP", roleCode("bidirectional-print"), &Reader::dotSwitch, 9},
    {"BN", roleCode("bin-select"), &Reader::dotVertical, 2},
    {"CB", roleCode("hard column-break"), &Reader::dotCode, 9},
    {"CC", roleCode("keep-together"), &Reader::dotVertical, 1},
    {"CO", roleCode("columns"), &Reader::dotColumns, 9},
    {"CP", roleCode("keep-together"), &Reader::dotVertical, 1},
    {"CS", roleCode("clear-screen"), &Reader::dotCode, 9},
    {"CV", roleCode("untranslated-sequence"), &Reader::dotUntranslated, 9},
    {"CW", roleCode("font-change"), &Reader::dotCharacterWidth, 9},
    {"DF", roleCode("data-file"), &Reader::dotTextCode, 9},
    {"DM", roleCode("display-message"), &Reader::dotTextCode, 9},
    {"E#", roleCode("note-numbering"), &Reader::dotNoteNumbering, 9},
    {"EI", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"EL", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"F#", roleCode("note-numbering"), &Reader::dotNoteNumbering, 9},
    {"FI", roleCode("include-file"), &Reader::dotTextCode, 9},
    {"FM", roleCode("footer-margin"), &Reader::dotVertical, 1},
    {"FO", roleCode("footer-start"), &Reader::dotHead, 9},
    {"F1", roleCode("footer-start"), &Reader::dotHead, 9},
    {"F2", roleCode("footer-start"), &Reader::dotHead, 9},
    {"F3", roleCode("footer-start"), &Reader::dotHead, 9},
    {"GO", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"HE", roleCode("header-start"), &Reader::dotHead, 9},
    {"H1", roleCode("header-start"), &Reader::dotHead, 9},
    {"H2", roleCode("header-start"), &Reader::dotHead, 9},
    {"H3", roleCode("header-start"), &Reader::dotHead, 9},
    {"HM", roleCode("header-margin"), &Reader::dotVertical, 1},
    {"IF", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"IG", roleCode("hidden-text"), &Reader::dotHidden, 9},
    {". ", roleCode("hidden-text"), &Reader::dotHidden, 9},
    {"IX", roleCode("index-entry"), &Reader::dotIndex, 9},
    {"KR", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"L#", roleCode("line-numbering"), &Reader::dotLineNumbering, 9},
    {"LA", roleCode("language"), &Reader::dotLanguage, 9},
    {"LE", roleCode("line-height"), &Reader::dotLineHeight, 9},
    {"LH", roleCode("line-height"), &Reader::dotLineHeight, 9},
    {"LM", roleCode("margins"), &Reader::dotMargin, 9},
    {"LQ", roleCode("letter-quality-start"), &Reader::dotLetterQuality, 9},
    {"LS", roleCode("line-spacing"), &Reader::dotLineSpacing, 9},
    {"MA", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"MB", roleCode("bottom-margin"), &Reader::dotBottomMargin, 9},
    {"MT", roleCode("top-margin"), &Reader::dotTopMargin, 9},
    {"OC", roleCode("centre-start"), &Reader::dotCentre, 9},
    {"OJ", roleCode("justify-start"), &Reader::dotJustify, 9},
    {"OP", roleCode("omit-page-numbers"), &Reader::dotOmitPageNumbers, 9},
    {"P#", roleCode("paragraph-numbering"), &Reader::dotParagraphNumbering, 9},
    {"PA", roleCode("hard page-break"), &Reader::dotPageBreak, 9},
    {"PC", roleCode("page-number-column"), &Reader::dotPageNumberColumn, 9},
    {"PE", roleCode("untranslated-sequence"), &Reader::dotUntranslated, 9},
    {"PF", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"PG", roleCode("untranslated-command"), &Reader::dotPageNumbersOn, 9},
    {"PL", roleCode("page-length"), &Reader::dotPageLength, 9},
    {"PM", roleCode("tab-stops"), &Reader::dotParagraphMargin, 9},
    {"PN", roleCode("page-number-value"), &Reader::dotPageNumber, 9},
    {"PO", roleCode("binding-gutter"), &Reader::dotPageOffset, 9},
    {"PR", roleCode("page-orientation"), &Reader::dotOrientation, 9},
    {"PS", roleCode("untranslated-command"), &Reader::dotUntranslated, 9},
    {"RM", roleCode("margins"), &Reader::dotMargin, 9},
    {"RP", roleCode("repeat"), &Reader::dotVertical, 1},
    {"RR", roleCode("margins"), &Reader::dotRuler, 9},
    {"RV", roleCode("read-variable"), &Reader::dotTextCode, 9},
    {"SR", roleCode("superscript-roll"), &Reader::dotVertical, 1},
    {"SV", roleCode("set-variable"), &Reader::dotTextCode, 9},
    {"TB", roleCode("tab-stops"), &Reader::dotTabs, 9},
    {"TC", roleCode("index-entry"), &Reader::dotContents, 9},
    {"UJ", roleCode("microjustify"), &Reader::dotSwitch, 9},
    {"UL", roleCode("underline-mode"), &Reader::dotUnderlineMode, 9},
    {"XE", Code::UNCONVERTED, &Reader::dotSkip, 9},
    {"XL", Code::UNCONVERTED, &Reader::dotSkip, 9},
    {"XQ", Code::UNCONVERTED, &Reader::dotSkip, 9},
    {"XR", Code::UNCONVERTED, &Reader::dotSkip, 9},
    {"XW", Code::UNCONVERTED, &Reader::dotSkip, 9},
    {"XX", Code::UNCONVERTED, &Reader::dotStrikeCharacter, 9},
    {"00", Code::UNCONVERTED, &Reader::dotStrikeCharacter, 9},
};

const DotCommand* Reader::findDot(std::string_view name) {
  for (const DotCommand& d : DOT_COMMANDS)
    if (name == d.name) return &d;
  return nullptr;
}

// The rest of the line through its line end; a 1Dh ends it and is read again.
void Reader::skipLine() {
  for (;;) {
    const int b = next();
    if (b < 0) break;
    if (b == 0x1D || b == 0x1A) {
      unget(b);
      break;
    }
    if (isLineEnd(b)) {
      const int d = next();
      if (d != 0x0A && d != 0x8A) unget(d);
      break;
    }
  }
  column_ = 0;
  currentChar_ = 0x0A;
}

// The rest of the line up to its line end (left unread), bit 7 dropped.
std::string Reader::readLine() {
  std::string line;
  for (int c = next();; c = next()) {
    if (c < 0) break;
    if (isLineEnd(c) || c == 0x1A || c == 0x1D) {
      unget(c);
      break;
    }
    if (line.size() < 4000) line.push_back(static_cast<char>(c & 0x7F));
  }
  return line;
}

// The first character after the blanks, upper-cased; left unread.
int Reader::firstLetter() {
  int c = next();
  while (c == ' ') c = next();
  unget(c);
  return upper(c);
}

// ON / OFF, or 1 / 0; false when the line says neither.
bool Reader::readOnOff(bool& on) {
  const std::string line = readLine();
  size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const int a = upper(static_cast<uint8_t>(line[i]));
  const int b = i + 1 < line.size() ? upper(static_cast<uint8_t>(line[i + 1])) : 0;
  if (a == '1' || (a == 'O' && b == 'N')) on = true;
  else if (a == '0' || (a == 'O' && b == 'F')) on = false;
  else return false;
  return true;
}

// A plain decimal number after blanks, or the fallback.
int Reader::readNumber(int fallback) {
  int c = next();
  while (c == ' ') c = next();
  if (c < '0' || c > '9') {
    unget(c);
    return fallback;
  }
  int n = 0;
  for (; c >= '0' && c <= '9'; c = next()) n = std::min(n * 10 + (c - '0'), 65535);
  unget(c);
  return n;
}

void Reader::dotCommand() {
  const bool atLineStart = previousChar_ == 0x0A;
  const int a = next();
  int b = next();
  std::string key;
  if (a == '.') {
    key = ". ";  // ".." took one letter only
    unget(b);
    b = -1;
  } else {
    key = {static_cast<char>(upper(a)), static_cast<char>(upper(b))};
  }
  const DotCommand* dot = a < 0 || (a != '.' && b < 0) ? nullptr : findDot(key);
  if (dot == nullptr) {
    unget(b);
    if (a != '.') unget(a);
    if (oldVersion() || !atLineStart) {
      writeText('.');
      return;
    }
    // From 5.0 on an unknown command is hidden text holding its line.
    begin(roleCode("hidden-text"));
    text("." + readLine());
    end();
    skipLine();
    return;
  }
  (this->*dot->handler)(*dot);
  lastDot_ = dot->handler;
}

void Reader::dotSkip(const DotCommand&) { skipLine(); }

void Reader::dotCode(const DotCommand& d) {
  code(d.code);
  skipLine();
}

// .LS n: n lines, a decimal point adding half a line (1.5 is 3 half lines).
void Reader::dotLineSpacing(const DotCommand& d) {
  int c = next();
  while (c == ' ') c = next();
  int n = 0;
  bool point = false;
  for (; c >= '0' && c <= '9' && n < 100; c = next()) n = n * 10 + (c - '0');
  if (c == '.') {
    point = true;
    c = next();
    while (c >= '0' && c <= '9') c = next();
  }
  unget(c);
  const int spacing = (n == 0 ? 1 : n) * 2 + (point ? 1 : 0);
  decimals(d.code, {lineSpacing_, spacing});
  lineSpacing_ = spacing;
  lineCounter_ = 0;
  skipLine();
}

int Reader::readMeasure(int current, int kind) {
  int c = next();
  while (c == ' ') c = next();
  int sign = 0;
  if (c == '+' || c == '-') {
    sign = c == '+' ? 1 : -1;
    c = next();
  }
  bool any = false, point = false;
  long whole = 0;
  int decimals = 0, tenths = 0, hundredths = 0;
  for (;; c = next()) {
    if (c >= '0' && c <= '9') {
      any = true;
      if (!point) whole = std::min(whole * 10 + (c - '0'), 100000L);
      else if (decimals == 0) tenths = c - '0', decimals = 1;
      else if (decimals == 1) hundredths = c - '0', decimals = 2;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) {
    unget(c);
    return -1;
  }
  const int unit = c >= 0 ? std::tolower(c & 0x7F) : 0;
  const long inches = whole * 1440 + tenths * 144 + hundredths * 14 + hundredths * 2 / 5;
  long value;
  if (unit == '"' || unit == 'i') value = inches;
  else if (unit == 'c') value = inches * 13 / 33;
  else if (unit == 'p') value = whole * 20;
  else if (unit == 'l' || (kind == 2 && unit != 'r')) value = whole * 240;
  else value = whole * 144;
  const bool unitLetter = unit == '"' || unit == 'i' || unit == 'c' || unit == 'p' || unit == 'l' || unit == 'r';
  if (!unitLetter) unget(c);
  // From 5.0 columns count from 1 on the screen and from 0 here; a
  // relative step is a count of columns either way.
  const bool columns = kind == 1 && (!unitLetter || unit == 'r');
  if (columns && sign == 0 && !oldVersion() && value >= 144) value -= 144;
  if (sign != 0) value = (kind == 1 ? long{current} * 144 : 0) + sign * value;
  return static_cast<int>(std::clamp(value, 0L, 32000L));
}

// HM, FM, CP, CC, BN, RP, SR: the code with (kind - 1) zeros, the lines
// and the twips of one vertical measure.
void Reader::dotVertical(const DotCommand& d) {
  const int twips = readMeasure(0, 2);
  if (twips >= 0) {
    begin(d.code);
    for (int i = 1; i < d.kind; ++i) dec(0);
    dec((twips + 120) / 240);
    dec(twips);
    end();
  }
  skipLine();
}

// .OJ ON or OFF; version 6 also takes C (centred) and R (flush right).
void Reader::dotJustify(const DotCommand&) {
  int c = next();
  while (c == ' ') c = next();
  const int first = upper(c);
  const int second = first == 'O' ? upper(next()) : 0;
  if (level_ == LEVEL_6) {
    if (centring_) code(roleCode("centre-end"));
    if (flushRight_) code(roleCode("flush-right-end"));
    centring_ = flushRight_ = false;
    if (first == 'C' || first == 'R') {
      code(first == 'C' ? roleCode("centre-start") : roleCode("flush-right-start"));
      (first == 'C' ? centring_ : flushRight_) = true;
      skipLine();
      return;
    }
  }
  if (first == 'O' && second == 'N') {
    code(roleCode("justify-start"));
    justifying_ = true;
  } else if (first == 'O' && second == 'F') {
    code(roleCode("justify-end"));
    justifying_ = false;
  }
  skipLine();
}

void Reader::writePageLength(int oldLines, int oldText) {
  int text = pageLines_ - bottomLines_ - topLines_;
  if (text < 1) text = 1;
  textLines_ = text;
  int textTwips = pageTwips_ - bottomTwips_ - topTwips_;
  if (textTwips <= 0) textTwips = 240;
  decimals(roleCode("page-length"), {oldLines, oldText, pageLines_, textLines_, pageTwips_, textTwips});
}

// .MT and .MB: the margin, then the page length again with it.
void Reader::dotTopMargin(const DotCommand& d) {
  const int twips = readMeasure(0, 2);
  if (twips >= 0) {
    topLines_ = (twips + 120) / 240, topTwips_ = twips;
    decimals(d.code, {0, topLines_, twips});
    writePageLength(pageLines_, textLines_);
  }
  skipLine();
}

void Reader::dotBottomMargin(const DotCommand& d) {
  const int twips = readMeasure(0, 2);
  if (twips >= 0) {
    bottomLines_ = (twips + 120) / 240, bottomTwips_ = twips;
    decimals(d.code, {bottomLines_, twips});
    writePageLength(pageLines_, textLines_);
  }
  skipLine();
}

void Reader::dotPageLength(const DotCommand&) {
  int twips = readMeasure(0, 2);
  if (twips >= 0) {
    if (twips <= 0) twips = 240;
    const int oldLines = pageLines_, oldText = textLines_;
    pageTwips_ = twips;
    pageLines_ = (twips + 120) / 240;
    writePageLength(oldLines, oldText);
  }
  skipLine();
}

void Reader::dotPageBreak(const DotCommand& d) {
  skipLine();
  if (columnsActive_) {
    if (!lastWasHcb_) code(roleCode("hard column-break"));
    lastWasHcb_ = true;
    return;
  }
  code(d.code);
  pageBreakWritten_ = true;
  textOnPage_ = false;
}

void Reader::dotOmitPageNumbers(const DotCommand& d) {
  code(d.code);
  omitPageNumbers_ = true;
  skipLine();
}

void Reader::dotPageNumbersOn(const DotCommand& d) {
  code(d.code);
  omitPageNumbers_ = false;
  skipLine();
}

void Reader::dotPageNumber(const DotCommand& d) {
  const int n = readNumber(1);
  decimals(d.code, {0, 0, n / 256, n % 256, 0});
  omitPageNumbers_ = false;
  skipLine();
}

// .PC: the column of the page number; inches give a column at the pitch.
void Reader::dotPageNumberColumn(const DotCommand& d) {
  int c = next();
  while (c == ' ') c = next();
  int column = 66;
  if (c >= '0' && c <= '9') {
    long hundredths = 0;
    int decimals = -1;
    for (; (c >= '0' && c <= '9') || (c == '.' && decimals < 0); c = next()) {
      if (c == '.') {
        decimals = 0;
        continue;
      }
      if (decimals >= 2) continue;
      hundredths = std::min(hundredths * 10 + (c - '0'), 10000000L);
      if (decimals >= 0) ++decimals;
    }
    for (int i = std::max(decimals, 0); i < 2; ++i) hundredths *= 10;
    column = c == '"' ? static_cast<int>(hundredths * pitch_ / 100) : static_cast<int>(hundredths / 100);
    column = std::min(column, 255);
    pageNumberColumnSet_ = true;
  }
  unget(c);
  pageNumberColumn_ = column;
  decimals(d.code, {0, 0, 0, column, column, column});
  skipLine();
}

// .PO n, from 5.0 also .PO E n (even pages) and .PO O n (odd pages).
void Reader::dotPageOffset(const DotCommand& d) {
  int which = 0;
  if (!oldVersion()) {
    const int f = firstLetter();
    if (f == 'E' || f == 'O') {
      which = f;
      int c = next();
      while (c == ' ') c = next();
      c = next();
      unget(c);
    }
  }
  const int twips = readMeasure(0, 1);
  if (twips >= 0) {
    const int columns = (twips + 72) / 144;
    if (which == 'E') {
      evenOffsetColumns_ = columns, evenOffsetTwips_ = twips;
      begin(roleCode("even-page-offset"));
    } else {
      offsetColumns_ = columns;
      begin(d.code);
    }
    dec(columns);
    dec(twips);
    end();
    if (which == 'O' && evenOffsetTwips_ > 0) {
      decimals(roleCode("even-page-offset"), {evenOffsetColumns_, evenOffsetTwips_});
    }
  }
  skipLine();
}

// HE, H1-H3, FO, F1-F3: a head or foot line. A second or third line joins
// the head the output ends with; the one code a head line may have after
// it (a header margin after a head, a footer margin after a foot) is
// passed over and written again after the joined head.
void Reader::dotHead(const DotCommand& d) {
  const HeadRow* row = nullptr;
  for (const HeadRow& h : HEADS)
    if (std::strcmp(h.name, d.name) == 0) row = &h;
  int kind = row->kind;
  if (!oldVersion()) {
    const int c = next();
    if (upper(c) == 'O') kind += 4;
    else if (upper(c) == 'E') kind += 12;
    else unget(c);
  }
  const bool head = row->kind == 4;
  std::vector<uint8_t> passed;
  bool joined = false;
  if (row->line > 1) {
    const Code further = head ? roleCode("header-margin") : roleCode("footer-margin");
    TakenBack t = takeBackUntil(io_, [&](const OutputUnit& u) { return !u.is(further); }, HEAD_LOOK_BACK);
    passed = std::move(t.bytes);
    if (t.end == TakeBackEnd::STOP && t.stop.is(roleCode("running-head-end"))) {
      bool first = true;
      const TakenBack last =
          takeBackUntil(io_, [&](const OutputUnit&) { return !std::exchange(first, false); }, HEAD_LOOK_BACK);
      // Its kind, the second parameter, says head or foot: feet have bit 1.
      const std::vector<uint8_t>& b = last.bytes;
      const auto us = std::find(b.begin(), b.end(), IDF_US);
      const int kindWritten = us != b.end() && us + 2 < b.end() ? std::stoi(std::string(us + 1, us + 3), nullptr, 16) : 0;
      joined = ((kindWritten & 2) != 0) == !head;
      if (!joined) writeAgain(io_, last.bytes);
    }
    if (!joined) {
      writeAgain(io_, passed);
      passed.clear();
    }
  }
  const int blank = next();
  if (blank != ' ') unget(blank);
  const SavedState saved = saveAndClear();
  if (row->line > 1 && !joined) ++kind;  // a head line of its own
  if (!joined) {
    begin(d.code);
    hex(static_cast<uint8_t>(kind));
    for (int v : {0, leftColumn_, width_, 1, head ? 2 : 62}) dec(v);
    end();
  }
  copyLine(true);
  begin(roleCode("running-head-end"));
  dec(joined ? 2 + 2 * row->line : 4);
  hex(static_cast<uint8_t>(kind));
  end();
  writeAgain(io_, passed);
  restore(saved);
  if (!head) footDefined_ = true;
}

// A head line, or the text of a contents entry: text, controls through the
// dispatcher, '#' the page number ("\#" a '#'), ^K the head alternation;
// at its end the open attributes close and a hard new line follows.
void Reader::copyLine(bool head) {
  const bool wasCopying = std::exchange(copying_, true);
  for (;;) {
    const int b = next();
    if (b < 0 || b == 0x1A) {
      unget(b);
      break;
    }
    if (isLineEnd(b)) {
      const int d = next();
      if (d != 0x0A && d != 0x8A) unget(d);
      break;
    }
    if (head && b == '\\') {
      const int n = next();
      if (n == '#') {
        writeText('#');
        continue;
      }
      unget(n);
    }
    if (head && (b & 0x7F) == '#') code(roleCode("page-number"));
    else if (head && b == 0x0B) code(roleCode("head-alternation"));
    else if (b < 0x20 || b >= 0x80) dispatch(b);
    else writeText(static_cast<uint8_t>(b));
  }
  closeAttributes();
  if (head) code(roleCode("hard new-line"));
  copying_ = wasCopying;
  column_ = 0;
  currentChar_ = 0x0A;
}

void Reader::afterMarginChange(int oldLeft, int oldRight, const TabStops& oldStops) {
  if (leftColumn_ != oldLeft || rightColumn_ != oldRight) writeMargins(oldLeft, oldRight);
  if (!(tabs_ == oldStops)) writeTabStopsCode();
  // The style in use keeps the new margins; its stops are no longer its own.
  if (styleInUse_ >= 0 && styleInUse_ < static_cast<int>(styles_.size())) {
    Style& s = styles_[static_cast<size_t>(styleInUse_)];
    s.leftMargin = static_cast<int16_t>(leftColumn_);
    s.rightMargin = static_cast<int16_t>(rightColumn_);
    s.rulerChanged = true;
  }
}

// .LM and .RM: a measure across, relative to the margin it sets.
void Reader::dotMargin(const DotCommand& d) {
  const bool left = d.name[0] == 'L';
  const int oldLeft = leftColumn_, oldRight = rightColumn_;
  const TabStops oldStops = tabs_;
  const int twips = readMeasure(left ? leftColumn_ : rightColumn_, 1);
  if (twips >= 0) {
    int column = (twips + 72) / 144;
    if (left) {
      if (column == 0 && oldVersion()) column = 1;
      if (column >= oldRight) column = std::max(oldRight - 1, 0);
      leftColumn_ = column;
      width_ = oldRight - column;
      rightColumn_ = oldRight;
      leftTwips_ = column * 144;
      if (indentState_ != 0 && indentStop_ >= 0 && indentStop_ < tabs_.count &&
          tabs_.twips[static_cast<size_t>(indentStop_)] > leftTwips_)
        indentState_ = 2;
    } else {
      column = std::max(column, leftColumn_ + 1);
      width_ = column - leftColumn_;
      rightColumn_ = column;
      rightTwips_ = column * 144;
    }
  }
  skipLine();
  afterMarginChange(oldLeft, oldRight, oldStops);
}

// .RR: a ruler line of stops and margins.
void Reader::dotRuler(const DotCommand&) {
  const int oldLeft = leftColumn_, oldRight = rightColumn_;
  const TabStops oldStops = tabs_;
  int column = (oldVersion() ? 1 : 0) + (lastDot_ == &Reader::dotRuler ? 1 : 0);
  int left = -1, right = -1, paragraph = -1;
  TabStops stops;
  for (;;) {
    const int b = next();
    if (b < 0 || b == 0x1A || b == 0x1D) {
      unget(b);
      break;
    }
    if (isLineEnd(b)) {
      const int d = next();
      if (d != 0x0A && d != 0x8A) unget(d);
      const int e = next();
      if (e == ' ') continue;  // the ruler goes on in the next line
      unget(e);
      break;
    }
    const int c = upper(b);
    if (c == 'R') {
      right = column;
      break;
    }
    if (c == '0' || c == '1') {
      left = c == '0' ? 0 : 5, right = c == '0' ? 65 : 60;
      break;
    }
    if (c == '2') {
      paragraph = left < 0 ? column : left;
      break;
    }
    if (c == '!' || c == '#') stops.insert(column * 144, c == '#' ? 'D' : 'N');
    else if (c == 'L') left = column;
    else if (c == 'P') paragraph = column;
    ++column;
  }
  skipLine();
  if (left < 0) left = oldVersion() ? 1 : 0;
  if (right < 0) right = column <= 2 ? 65 : column;
  if (right <= left) right = left + 1;
  if (stops.count == 0) stops.setDefaults();
  leftColumn_ = left, rightColumn_ = right, width_ = right - left;
  leftTwips_ = left * 144, rightTwips_ = right * 144;
  tabs_ = stops;
  indentState_ = 0;
  indentStop_ = -1;
  if (paragraph >= 0 && paragraph != left) {
    tabs_.insert(paragraph * 144, 'N');
    for (int i = 0; i < tabs_.count; ++i)
      if (tabs_.twips[static_cast<size_t>(i)] == paragraph * 144) indentStop_ = i;
    indentState_ = paragraph < left ? 1 : 2;
    pendingIndent_ = 2;
  }
  afterMarginChange(oldLeft, oldRight, oldStops);
}

// .TB: stops across, '#' before one making it decimal.
void Reader::dotTabs(const DotCommand&) {
  const TabStops oldStops = tabs_;
  for (;;) {
    int c = next();
    while (c == ' ' || c == ',') c = next();
    uint8_t kind = 'N';
    if (c == '#') kind = 'D';
    else unget(c);
    const int twips = readMeasure(0, 1);
    if (twips < 0) break;
    tabs_.insert(twips, kind);
  }
  skipLine();
  if (tabs_ == oldStops) return;
  writeTabStopsCode();
  if (styleInUse_ >= 0 && styleInUse_ < static_cast<int>(styles_.size()))
    styles_[static_cast<size_t>(styleInUse_)].rulerChanged = true;
}

// .PM: the paragraph margin, a column or a measure, with a stop at it.
void Reader::dotParagraphMargin(const DotCommand&) {
  const std::string line = readLine();
  skipLine();
  std::vector<uint8_t> bytes(line.begin(), line.end());
  nested_.push_back(NestedInput{std::move(bytes), 0, {}});
  int twips;
  if (line.find_first_of(".\"irlcp") != std::string::npos) {
    twips = readMeasure(leftColumn_, 1);
  } else {
    const int n = readNumber(-1);
    twips = n < 0 ? -1 : std::max(n - (oldVersion() ? 0 : 1), 0) * 144;
  }
  nested_.pop_back();
  if (twips < 0) return;
  tabs_.insert(twips, 'N');
  for (int i = 0; i < tabs_.count; ++i)
    if (tabs_.twips[static_cast<size_t>(i)] == twips) indentStop_ = i;
  indentState_ = twips < leftTwips_ ? 1 : 2;
  writeTabStopsCode();
  pendingIndent_ = 2;
}

// .LH and .LE: the line height, "A" automatic, a number in 1/48 inch or a
// measure with its unit.
void Reader::dotLineHeight(const DotCommand& d) {
  const std::string line = readLine();
  skipLine();
  const size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos) return;
  if (upper(static_cast<uint8_t>(line[at])) == 'A') {
    decimals(d.code, {240, 0});
    return;
  }
  std::vector<uint8_t> bytes(line.begin(), line.end());
  nested_.push_back(NestedInput{std::move(bytes), 0, {}});
  const bool unit = line.find_first_of("\"ciCIpP") != std::string::npos;
  int twips;
  if (unit) {
    twips = readMeasure(0, 2);
  } else {
    const int n = readNumber(0);
    twips = n * 30;
  }
  nested_.pop_back();
  if (twips <= 0) return;  // 0 keeps the height in force
  const int perInch = std::max(unit ? 2160 / twips : 48 * 30 / twips, 1);
  begin(roleCode("lines-per-inch"));
  dec(linesPerInch_);
  dec(perInch);
  if (unit) dec(twips);
  end();
  linesPerInch_ = perInch;
  decimals(d.code, {twips});
}

// .CW n: the character width in 1/120 inch; 0 keeps the pitch in force.
void Reader::dotCharacterWidth(const DotCommand& d) {
  characterWidth(d.code);
  skipLine();
}

// A character width and the font change it makes (also after ^N).
void Reader::characterWidth(Code fontChangeCode) {
  int c = next();
  while (c == ' ') c = next();
  long hundredths = -1;
  int decimals = -1;
  for (; (c >= '0' && c <= '9') || (c == '.' && decimals < 0); c = next()) {
    if (c == '.') {
      decimals = 0;
      if (hundredths < 0) hundredths = 0;
      continue;
    }
    if (decimals >= 2) continue;
    hundredths = std::min(std::max(hundredths, 0L) * 10 + (c - '0'), 10000000L);
    if (decimals >= 0) ++decimals;
  }
  unget(c);
  if (hundredths >= 0)
    for (int i = std::max(decimals, 0); i < 2; ++i) hundredths *= 10;
  begin(fontChangeCode);
  dec(pitch_);
  dec(fontNumber_);
  if (hundredths > 0) {
    pitch_ = static_cast<int>(std::max(12000L / hundredths, 1L));
    dec(pitch_);
    dec(fontNumber_);
    dec(static_cast<int>(std::min(20 * hundredths / 100, 65535L)));
    text(wordStarFontName(fontNumber_));
  }
  end();
}

void Reader::dotCentre(const DotCommand&) {
  bool on = false;
  if (readOnOff(on)) centreMode_ = on ? 2 : 0;
  skipLine();
}

// UJ and BP: the code with 1 for on, 0 for off.
void Reader::dotSwitch(const DotCommand& d) {
  bool on = false;
  if (readOnOff(on)) {
    decimals(d.code, {on ? 1 : 0});
  }
  skipLine();
}

void Reader::dotUnderlineMode(const DotCommand& d) {
  bool on = false;
  if (readOnOff(on)) {
    decimals(d.code, {0, on ? 2 : 0});
  }
  skipLine();
}

void Reader::dotLetterQuality(const DotCommand&) {
  bool on = false;
  if (readOnOff(on)) code(on ? roleCode("letter-quality-start") : roleCode("letter-quality-end"));
  skipLine();
}

// .PR OR=L (landscape) or OR=P (portrait), from 5.0.
void Reader::dotOrientation(const DotCommand& d) {
  const std::string line = readLine();
  skipLine();
  const size_t eq = line.find('=');
  if (oldVersion() || eq == std::string::npos || eq + 1 >= line.size()) return;
  const int letter = upper(static_cast<uint8_t>(line[eq + 1]));
  if (letter != 'L' && letter != 'P') return;
  const int orientation = letter == 'L' ? 1 : 0;
  if (orientation == orientation_) return;
  orientation_ = orientation;
  decimals(d.code, {orientation});
}

// .LA n: the language of a DOS country code; the field keeps 29 characters.
void Reader::dotLanguage(const DotCommand& d) {
  std::string field = readLine();
  skipLine();
  if (field.size() > LANGUAGE_FIELD) field.resize(LANGUAGE_FIELD);
  int country = 0;
  for (size_t i = field.find_first_of("0123456789"); i < field.size() && std::isdigit(static_cast<uint8_t>(field[i])); ++i)
    country = std::min(country * 10 + (field[i] - '0'), 100000);
  int language = DEFAULT_LANGUAGE;
  for (const Language& l : LANGUAGES)
    if (l.country == country) language = l.language;
  decimals(d.code, {language});
}

// .L#: line numbering on or off, its spacing and its distance.
void Reader::dotLineNumbering(const DotCommand& d) {
  const std::string line = readLine();
  skipLine();
  int flags = 0, offset = lineNumberOffset_;
  for (size_t i = 0; i < line.size(); ++i) {
    const int c = upper(static_cast<uint8_t>(line[i]));
    if (c == '0') flags = 0;
    else if (c == 'P') flags |= 0xA0;
    else if (c == 'D') flags |= 0x80;
    else if (c == '1' || c == '2') flags |= 0x80 | (c - '0');
    else if (c == ',') {
      int n = 0;
      for (size_t j = i + 1; j < line.size() && std::isdigit(static_cast<uint8_t>(line[j])); ++j)
        n = std::min(n * 10 + (line[j] - '0'), 1000);
      offset = std::clamp(offsetColumns_ - n, 0, 255);
      break;
    }
  }
  hexes(d.code, {lineNumberFlags_, lineNumberOffset_, flags, offset});
  lineNumberFlags_ = flags, lineNumberOffset_ = offset;
}

// .P#: the picture of paragraph numbers, after the one it replaces.
void Reader::dotParagraphNumbering(const DotCommand& d) {
  std::string picture = readLine();
  skipLine();
  const size_t at = picture.find_first_not_of(' ');
  picture = at == std::string::npos ? "" : picture.substr(at);
  begin(d.code);
  text(numberingPicture_);
  text(picture);
  end();
  numberingPicture_ = picture;
}

// .E# and .F#: the numbering of endnotes and footnotes; nothing when it
// stays as it is.
void Reader::dotNoteNumbering(const DotCommand& d) {
  const std::string line = readLine();
  skipLine();
  const size_t at = line.find_first_not_of(' ');
  const int first = at == std::string::npos ? 0 : static_cast<uint8_t>(line[at]);
  const bool restart = upper(first) != 'D';
  const size_t s = upper(first) == 'D' ? line.find_first_not_of(' ', at + 1) : at;
  const int c = s == std::string::npos ? '1' : static_cast<uint8_t>(line[s]);
  const int style = std::isupper(c) ? 3 : std::islower(c) ? 2 : 0;
  const bool endnotes = d.name[0] == 'E';
  const int state = style | (restart ? 0x10 : 0);
  if (noteStyle_[endnotes] == state) return;
  noteStyle_[endnotes] = state;
  begin(d.code);
  hex(endnotes ? 2 : 0);
  dec(restart ? 1 : 0);
  dec(style);
  io_.putByte(IDF_US);
  io_.putByte(IDF_US);
  end();
}

// .CO right after a ruler or margin (from 5.0): columns; alone: their end.
void Reader::dotColumns(const DotCommand& d) {
  const bool afterRuler = !oldVersion() && (lastDot_ == &Reader::dotMargin || lastDot_ == &Reader::dotRuler);
  if (!afterRuler) {
    skipLine();
    if (!columnsActive_) savedStops_ = tabs_;
    code(roleCode("columns-end"));
    columnsActive_ = false;
    tabs_ = savedStops_;
    writeTabStopsCode();
    return;
  }
  const int count = std::clamp(readNumber(1), 1, 8);
  int c = next();
  while (c == ' ' || c == ',') c = next();
  unget(c);
  int gutter = 720;
  const std::string rest = readLine();
  skipLine();
  if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
    const double v = std::min(std::atof(rest.c_str()), 20.0);  // no gutter is wider than the page
    gutter = rest.find('"') != std::string::npos ? static_cast<int>(v * 1440) : static_cast<int>(v) * 144;
  }
  if (count < 2) return;
  const int total = width_ * 144;
  const int columnTwips = std::max((total - (count - 1) * gutter) / count, 144);
  savedStops_ = tabs_;
  TabStops laid;
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < savedStops_.count; ++i) {
      const int stop = savedStops_.twips[static_cast<size_t>(i)] - leftTwips_;
      if (stop > 0 && stop < columnTwips)
        laid.insert(leftTwips_ + k * (columnTwips + gutter) + stop, savedStops_.kinds[static_cast<size_t>(i)]);
    }
  tabs_ = laid;
  begin(d.code);
  hex(2);
  dec(count);
  for (int k = 0; k < count; ++k) {
    const int start = leftTwips_ + k * (columnTwips + gutter);
    dec((start + 72) / 144);
    dec((start + columnTwips + 72) / 144);
    dec(0);
  }
  end();
  code(roleCode("columns-start"));
  writeTabStopsCode();
  columnsActive_ = true;
}

// .XX and .00: the first printable character after blanks strikes out.
void Reader::dotStrikeCharacter(const DotCommand&) {
  int c = next();
  while (c == ' ') c = next();
  if (c > 0x20 && c < 0x7F) strikeChar_ = static_cast<uint8_t>(c);
  else unget(c);
  skipLine();
}

// AV, DF, DM, FI, RV, SV: the code with the rest of the line as its text.
void Reader::dotTextCode(const DotCommand& d) {
  std::string line = readLine();
  skipLine();
  const size_t at = line.find_first_not_of(' ');
  begin(d.code);
  text(at == std::string::npos ? "" : line.substr(at));
  end();
}

// Merge and print commands the view has no use for: kept with their text.
void Reader::dotUntranslated(const DotCommand& d) {
  std::string line = readLine();
  skipLine();
  std::string kept = d.name;
  for (char ch : line)
    if (static_cast<uint8_t>(ch) >= 0x20 && static_cast<uint8_t>(ch) < 0x7F) kept.push_back(ch);
  begin(d.code);
  if (!oldVersion()) dec(0);
  text(kept);
  end();
}

// .IG and "..": a comment, kept as hidden text.
void Reader::dotHidden(const DotCommand& d) {
  const SavedState saved = saveAndClear();
  const std::string line = readLine();
  skipLine();
  begin(d.code);
  text(line);
  end();
  restore(saved);
}

// .IX: an index entry whose text is the rest of the line.
void Reader::dotIndex(const DotCommand& d) {
  int c = next();
  while (c == ' ') c = next();
  unget(c);
  begin(d.code);
  hex(0x20);
  io_.putByte(IDF_US);
  end();
  copyLine(false);
  code(roleCode("hard new-line"));
  hexes(roleCode("index-entry-end"), {0x20});
}

// .TC: a contents entry, its text a parameter.
void Reader::dotContents(const DotCommand& d) {
  const std::string line = readLine();
  skipLine();
  const size_t at = line.find_first_not_of(' ');
  begin(d.code);
  hex(0);
  text(at == std::string::npos ? "" : line.substr(at));
  end();
  hexes(roleCode("index-entry-end"), {0});
}

}  // namespace vxr::conv::doswp::ws
