// Dot commands: a full stop and two letters at the start of a line.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "convert/doswp/wordstar_internal.h"

namespace vxr::conv::doswp::ws {

namespace {

// Every name WordStar knows, in table order; ". " is the comment form "..".
constexpr std::array<const char*, 76> DOT_NAMES = {
    "AV", "AW", "BP", "BN", "CB", "CC", "CO", "CP", "CS", "CV", "CW", "DF", "DM", "E#", "EI", "EL",
    "F#", "FI", "FM", "FO", "F1", "F2", "F3", "GO", "HE", "H1", "H2", "H3", "HM", "IF", "IG", ". ",
    "IX", "KR", "L#", "LA", "LE", "LH", "LM", "LQ", "LS", "MA", "MB", "MT", "OC", "OJ", "OP", "P#",
    "PA", "PC", "PE", "PF", "PG", "PL", "PM", "PN", "PO", "PR", "PS", "RM", "RP", "RR", "RV", "SR",
    "SV", "TB", "TC", "UJ", "UL", "XE", "XL", "XQ", "XR", "XW", "XX", "00"};

bool isLineEnd(int b) { return b == 0x0D || b == 0x8D; }

}  // namespace

int dispatchDot(Reader& r) { return r.dotCommand(); }

// The rest of the line through its line end; a 1Dh ends it and is read again.
void Reader::skipLine() {
  for (;;) {
    const int b = next();
    if (b < 0) break;
    if (b == 0x1D || b == 0x1A) {
      io_.ungetByte(b);
      break;
    }
    if (isLineEnd(b)) {
      const int d = next();
      if (d != 0x0A && d != 0x8A) io_.ungetByte(d);
      break;
    }
  }
  column_ = 0;
  currentChar_ = 0x0A;
}

int Reader::dotCommand() {
  const bool atLineStart = previousChar_ == 0x0A;
  const int a = next();
  const int b = next();
  char name[3] = {0, 0, 0};
  if (a >= 0) name[0] = static_cast<char>(std::toupper(a & 0x7F));
  if (b >= 0) name[1] = b == '.' ? ' ' : static_cast<char>(std::toupper(b & 0x7F));
  if (name[0] == '.') name[0] = '.', name[1] = ' ';
  const std::string key(name[0] == '.' ? ". " : name);
  const bool known = std::find_if(DOT_NAMES.begin(), DOT_NAMES.end(),
                                  [&](const char* n) { return key == n; }) != DOT_NAMES.end();
  if (name[0] == '.') io_.ungetByte(b);  // ".." took one letter only
  if (!known) {
    io_.ungetByte(b);
    io_.ungetByte(a);
    if (oldVersion() || !atLineStart) {
      writeText('.');
      return 0;
    }
    // From 5.0 on an unknown command is hidden text holding its line.
    std::string line = ".";
    for (int c = next(); c >= 0 && !isLineEnd(c) && c != 0x1A && line.size() < 4000; c = next())
      line.push_back(static_cast<char>(c & 0x7F));
    begin(roleCode("hidden-text"));
    text(line);
    end();
    skipLine();
    return 0;
  }
  if (key == "LS") {
    lineSpacing();
  } else if (key == "PA") {
    skipLine();
    if (!columnsActive_) {
      code(roleCode("hard page-break"));
      pageBreakWritten_ = true;
      textOnPage_ = false;
    }
    return 0;
  } else if (key == "OP") {
    code(roleCode("omit-page-numbers"));
    omitPageNumbers_ = true;
  } else if (key == "MT" || key == "MB") {
    topOrBottomMargin(key == "MT");
  } else if (key == "PL") {
    pageLength();
  } else if (key == "OJ") {
    justification();
  } else if (key == "PG") {
    code(roleCode("untranslated-command"));
    omitPageNumbers_ = false;
  }
  skipLine();
  return 0;
}

// .LS n: n lines, a decimal point adding half a line (1.5 is 3 half lines).
void Reader::lineSpacing() {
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
  io_.ungetByte(c);
  const int spacing = (n == 0 ? 1 : n) * 2 + (point ? 1 : 0);
  begin(roleCode("line-spacing"));
  dec(static_cast<uint32_t>(lineSpacing_));
  dec(static_cast<uint32_t>(spacing));
  end();
  lineSpacing_ = spacing;
  lineCounter_ = 0;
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
    io_.ungetByte(c);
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
  if (!unitLetter) io_.ungetByte(c);
  const bool columns = kind == 1 && (!unitLetter || unit == 'r');
  if (columns && !oldVersion() && value >= 144) value -= 144;
  if (sign != 0) value = (kind == 1 ? long{current} * 144 : 0) + sign * value;
  return static_cast<int>(std::clamp(value, 0L, 32000L));
}

// .OJ ON or OFF; version 6 also takes C (centred) and R (flush right).
void Reader::justification() {
  int c = next();
  while (c == ' ') c = next();
  const int first = c >= 0 ? std::toupper(c & 0x7F) : 0;
  const int second = first == 'O' ? std::toupper(next() & 0x7F) : 0;
  if (level_ == LEVEL_6) {
    if (centring_) code(roleCode("centre-end"));
    if (flushRight_) code(roleCode("flush-right-end"));
    centring_ = flushRight_ = false;
    if (first == 'C' || first == 'R') {
      code(first == 'C' ? roleCode("centre-start") : roleCode("flush-right-start"));
      (first == 'C' ? centring_ : flushRight_) = true;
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
}

void Reader::writePageLength(int oldLines, int oldText) {
  int text = pageLines_ - bottomLines_ - topLines_;
  if (text < 1) text = 1;
  textLines_ = text;
  int textTwips = pageTwips_ - bottomTwips_ - topTwips_;
  if (textTwips <= 0) textTwips = 240;
  begin(roleCode("page-length"));
  for (int v : {oldLines, oldText, pageLines_, textLines_, pageTwips_, textTwips}) dec(static_cast<uint32_t>(v));
  end();
}

// .MT and .MB: the margin, then the page length again with it.
void Reader::topOrBottomMargin(bool top) {
  const int twips = readMeasure(0, 2);
  if (twips < 0) return;
  const int lines = (twips + 120) / 240;
  if (top) {
    topLines_ = lines, topTwips_ = twips;
    begin(roleCode("top-margin"));
    dec(0);
  } else {
    bottomLines_ = lines, bottomTwips_ = twips;
    begin(roleCode("bottom-margin"));
  }
  dec(static_cast<uint32_t>(lines));
  dec(static_cast<uint32_t>(twips));
  end();
  writePageLength(pageLines_, textLines_);
}

void Reader::pageLength() {
  int twips = readMeasure(0, 2);
  if (twips < 0) return;
  if (twips <= 0) twips = 240;
  const int oldLines = pageLines_, oldText = textLines_;
  pageTwips_ = twips;
  pageLines_ = (twips + 120) / 240;
  writePageLength(oldLines, oldText);
}

}  // namespace vxr::conv::doswp::ws
