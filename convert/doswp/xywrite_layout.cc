// The XyWrite reader's layout state: styles saved and replayed as
// commands, margins, tab stops and text columns, index entries and line
// numbers.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/doswp/take_back.h"
#include "convert/doswp/xywrite_internal.h"

namespace vxr::conv::doswp::xywrite {

// ---- styles

// Commands the reader built, read as if they stood in the document.
void XyReader::replay(std::string commands) {
  // Replayed commands may start another replay, so the stack is capped at MAX_REPLAY_DEPTH and a
  // deeper one is dropped. next() reads only the innermost entry and gives -1 at its end, so the
  // loop stops with its own string and never runs on into the document.
  if (replays_.size() >= MAX_REPLAY_DEPTH) return;
  replays_.push_back({std::move(commands), 0});
  for (int b; (b = next()) >= 0;) classifyXyWriteByte(b);
  replays_.pop_back();
}

// Calls nest: only the first on redirects the output and only the last off restores it, so a quiet
// stretch inside another cannot turn writing back on early.
void XyReader::quiet(bool on) {
  if (on) {
    if (inStyleDefinition_++ == 0) io_.redirectOutput([](uint8_t) {}, [] { return -1; });
  } else if (--inStyleDefinition_ == 0) {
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
  // Early variants count in columns of 144 twips, so 1440 twips become "10"; the late ones get
  // "1440TW". An early command must stay without a unit, because readXyWriteMeasure() moves the
  // reader to variant 2 as soon as it meets one it knows.
  auto across = [&](int twips) { return variant_ < 2 ? std::to_string(twips / 144) : std::to_string(twips) + "TW"; };
  auto move = [&](int by) { return (by < 0 ? "-" : "+") + across(std::abs(by)); };
  auto down = [&](int lines) { return variant_ < 2 ? std::to_string(lines) : std::to_string(lines) + "LI"; };
  if (to.autoLeading != at.autoLeading) add("AL", std::string(1, to.autoLeading));
  if (to.formDepth != at.formDepth) add("FD", down(to.formDepth));
  if (to.pageLength != at.pageLength) add("PL", down(to.pageLength));
  if (to.topMargin != at.topMargin) add("TP", down(to.topMargin));
  if (to.bottom != at.bottom) add("BT", down(to.bottom));
  if (to.leftTwips != at.leftTwips) add("LM", across(to.leftTwips));
  if (to.rightTwips != at.rightTwips) add("RM", across(to.rightTwips));
  // An empty PT argument, or a line spacing of -1 below, means that none was given. No command
  // expresses that, so the value in force stays.
  if (to.pitchCommand != at.pitchCommand && !to.pitchCommand.empty()) add("PT", to.pitchCommand);
  if (to.lineSpacing != at.lineSpacing && to.lineSpacing >= 0) {
    // 240 twips are 1.00, so 360 give 150 and are written "1.50". The last two digits are added
    // one by one to keep a leading zero, as in "1.05".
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
  if (to.modeKey != at.modeKey) add("MD", to.modeKey);
  auto typed = [](const std::vector<Stop>& stops) {
    std::vector<Stop> kept;
    std::copy_if(stops.begin(), stops.end(), std::back_inserter(kept), [](const Stop& st) { return st.kind != 'V'; });
    return kept;
  };
  const std::vector<Stop> stops = typed(to.tabStops), now = typed(at.tabStops);
  const bool same = std::equal(stops.begin(), stops.end(), now.begin(), now.end(),
                               [](const Stop& x, const Stop& y) { return x.twips == y.twips && x.kind == y.kind; });
  if (!same) {
    std::string list;
    // Under ruler units tabStops() adds the left margin to each stop, so it comes off here: with a
    // margin of 1440, a stop at 2160 is written as 720. A stop left of the margin has no such
    // offset and is passed over. LM stands earlier in the string, so TS is read after it.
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

// The page-number style and value have no command in the replayed string, so they are set
// directly.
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
    decimals(roleCode("page-number-style"), {cur_.pageStyle, style});
    cur_.pageStyle = style;
  }
  if (value == cur_.pageNumber && !forceNumber_) return;
  beginCode(io_, roleCode("page-number-value"));
  // Old and new number go out as high and low byte, which is why cur_ changes only afterwards:
  // from 1 to 300 the four values are 0, 1, 1 and 44.
  for (int x : {cur_.pageNumber >> 8, cur_.pageNumber & 0xFF, value >> 8, value & 0xFF}) hex(x);
  endCode(io_);
  cur_.pageNumber = value;
}

// SS name,commands: the commands run with nothing written, the settings
// they leave stored under the name, and the document's own put back.
void XyReader::saveStyle(std::string_view v) {
  // The whole argument is recorded before the output goes quiet, and the record of kind 11 follows
  // once it is restored, so both are written while the commands between them leave no codes.
  keptCommand(10, v);
  // Without a comma the whole argument is the name and no commands run, so the style stores the
  // current settings. Names lose their blanks, go to upper case and are cut to STYLE_NAME_MAX:
  // "head one" becomes HEADONE.
  const size_t comma = std::min(v.find(','), v.size());
  std::string name;
  for (char ch : v.substr(0, comma))
    if (ch != ' ' && name.size() < STYLE_NAME_MAX) name += static_cast<char>(std::toupper(static_cast<uint8_t>(ch)));
  const Settings kept = cur_;
  const ms::SharedReaderState keptShared = shared_.state;
  const TabStopTable keptTabs = eng_.tabs;
  const int keptColumn = column_, keptBlank = blankLines_, keptWidth = pageWidth_;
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
  pageWidth_ = keptWidth;
  // A known name is replaced in place, so its index, styleInUse_ and the count in defined_ stay
  // valid. A new name is dropped once MAX_STYLES are stored.
  const auto same = std::find_if(styles_.begin(), styles_.end(), [&](const XyWriteStyle& st) { return st.name == name; });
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

// An index outside the list is ignored. A style in use is ended first, under its own name; then
// the codes for the new settings go between style-use-start and style-properties-end.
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
    // The replay cannot bring back an empty PT argument or an unset line spacing, so the record is
    // copied outright as well.
    cur_ = kept;
    column_ = keptColumn;
    indentDue_ = keptDue;
  }
}

// ---- margins, tab stops and columns

void XyReader::setMargins(int leftTwips, int rightTwips) {
  // The margins code starts with the old columns, and whether the line stands at its left edge can
  // only be told against the old margin, so both are read before anything changes.
  const int oldLeft = cur_.leftColumn, oldRight = cur_.rightColumn;
  const bool lineStart = column_ == leftEdge();
  cur_.leftTwips = std::clamp(leftTwips, 0, 0xFFFF);
  cur_.rightTwips = std::clamp(rightTwips, 0, 0xFFFF);
  cur_.leftColumn = cur_.leftTwips / 144;
  cur_.rightColumn = cur_.rightTwips / 144;
  // A line that has not left its edge moves with the margin. Inside text columns leftEdge() is the
  // column's own, so nothing moves.
  if (lineStart) column_ = leftEdge();
  beginCode(io_, roleCode("margins"));
  for (int x : {oldLeft, oldRight, cur_.leftColumn, cur_.rightColumn, cur_.leftTwips, cur_.rightTwips}) dec(x);
  endCode(io_);
}

// Comma-separated stops, each led by C, R or D.
void XyReader::tabStops(std::string_view v) {
  cur_.tabStops.clear();
  size_t at = 0;
  while (at < v.size() && cur_.tabStops.size() < TAB_STOP_COLUMNS) {
    size_t end = v.find(',', at);
    if (end == std::string_view::npos) end = v.size();
    std::string_view item = v.substr(at, end - at);
    at = end + 1;
    char kind = 'N';
    if (!item.empty() && std::strchr("CRDcrd", item[0]) != nullptr) {
      kind = static_cast<char>(std::toupper(static_cast<uint8_t>(item[0])));
      item.remove_prefix(1);
    }
    const int t = readXyWriteMeasure(item, 0);
    if (t >= 0) cur_.tabStops.push_back({std::min(t + (rulerUnits_ ? cur_.leftTwips : 0), 0xFFFF), kind});
  }
  // tab() takes the first stop beyond the current column, so the list has to be in order; stops at
  // the same place keep their order from the argument.
  std::stable_sort(cur_.tabStops.begin(), cur_.tabStops.end(), [](const Stop& x, const Stop& y) { return x.twips < y.twips; });
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.twips = 1;
  t.count = static_cast<uint16_t>(cur_.tabStops.size());
  for (size_t i = 0; i < cur_.tabStops.size(); ++i) {
    t.positions[i] = static_cast<uint16_t>(std::min(cur_.tabStops[i].twips, 0xFFFF));
    if (i < t.kinds.size()) t.kinds[i] = static_cast<uint8_t>(cur_.tabStops[i].kind == 'N' ? 'L' : cur_.tabStops[i].kind);
  }
  writeTabStops(eng_, 0);
}

// Whether the next command is CT or SN (looked at and given back).
bool XyReader::columnsFollow() {
  // The bytes go back in reverse order of reading, so that next() gives them again in the right
  // order. back() ignores the -1 of an ended input, so fewer than three bytes left do no harm.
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
    values.push_back(std::max(readXyWriteMeasure(v.substr(at, comma - at), 0), 0));
    at = comma + 1;
  }
  // An LM or RM given just before is used once and cleared, even if no column comes of it, so it
  // cannot reach a later CT or SN.
  const int left = columnLeft_ >= 0 ? columnLeft_ : cur_.leftTwips;
  const int right = columnRight_ >= 0 ? columnRight_ : cur_.rightTwips;
  columnLeft_ = columnRight_ = -1;
  std::vector<TextColumn> columns;
  for (size_t k = 0, at = static_cast<size_t>(left); k < values.size(); k += 2) {
    // A zero width is skipped together with its gutter. In an early variant "20,5,20" from 144
    // twips gives columns 144 to 3024 and 3744 to 6624, with a gutter of 720.
    if (values[k] == 0) continue;
    const int gap = k + 1 < values.size() ? values[k + 1] : 0;
    const int start = static_cast<int>(std::min<size_t>(at, 0xFFFF));
    columns.push_back({start, std::min(start + values[k], 0xFFFF), gap});
    at = static_cast<size_t>(columns.back().end + gap);
  }
  if (columns.empty()) return;
  // When columns replace others, the margins saved at the first start are kept, so endColumns()
  // goes back to those from before any columns.
  if (columnsActive_) code(roleCode("columns-end"));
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
  // leftEdge() answers from columns_, columnsActive_ and columnAt_, so these must be set before
  // column_.
  columns_ = std::move(columns);
  columnsActive_ = true;
  columnAt_ = 0;
  lineCount_ = 0;
  column_ = leftEdge();
}

// To column `index` (-1 the next); past the last, the next page's first.
void XyReader::nextColumn(int index) {
  if (!columnsActive_) return;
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
  if (!columnsActive_) return;
  code(roleCode("columns-end"));
  columnsActive_ = false;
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
  // The word comes off the output with the codes inside it, so that an entry start can be put in
  // front of it.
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
  // For the first kind the word itself becomes the entry: start code, word, end code. The others
  // leave the word as it was and follow it with an entry that holds a copy.
  if (first && !word.empty()) {
    hexes(roleCode("index-entry"), {kind});
  }
  writeAgain(io_, t.bytes);
  if (first && word.empty()) {
    // The entry is what follows, up to the line end.
    hexes(roleCode("index-entry"), {kind});
    indexOpen_ = true;
    return;
  }
  if (!first) {
    beginCode(io_, roleCode("index-entry"));
    hex(kind);
    // With no word before it, the entry takes the text up to the line end, which textAhead() gives
    // back, so it is still read as document text.
    writeTextParam(io_, (word.empty() ? textAhead(false) : word).substr(0, 255));
    endCode(io_);
  }
  hexes(roleCode("index-entry-end"), {kind});
}

// LN: '1' on, '0' off; the letters between set the options.
void XyReader::lineNumbering(std::string_view v) {
  char state = 0;
  for (size_t i = 0; i < v.size();) {
    const char c = static_cast<char>(std::toupper(static_cast<uint8_t>(v[i++])));
    int number = 0;
    // These letters take a number, and its digits must be used up here, or the 1 and 0 in "O10"
    // would be read as the switch. Only the number of O is kept.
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
    // B adds 0x40 and C takes away 0x20: neither gives 0xA1, B alone 0xE1, C alone 0x81 and both
    // 0xC1.
    hex(0x81 | (numberingB_ ? 0x40 : 0) | (numberingC_ ? 0 : 0x20));
    hex(std::min(numberingOffset_ / 10, 255));
    endCode(io_);
    numbering_ = true;
  }
}

}  // namespace vxr::conv::doswp::xywrite
