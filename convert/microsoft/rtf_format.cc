// What the RTF formatting words do: the character, paragraph and page
// state, the flush of pending properties before text, the characters and
// their code pages, and the fixed-pitch line and page model that puts in
// the soft line and page ends RTF does not store.
#include <algorithm>

#include "convert/engine/characters.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/rtf_reader.h"

namespace vxr::conv::ms::rtf {

namespace {

constexpr int TWIPS_PER_COLUMN = 144;

struct AttributeCodes {
  uint16_t bit;
  Code on, off;
};

// The order in which attribute changes are written.
constexpr AttributeCodes ATTRIBUTES[] = {
    {A_BOLD, Code::BOLD_ON, Code::BOLD_OFF},
    {A_UNDERLINE, Code::UNDERLINE_ON, Code::UNDERLINE_OFF},
    {A_ITALIC, Code::ITALIC_ON, Code::ITALIC_OFF},
    {A_STRIKE, Code::STRIKEOUT_ON, Code::STRIKEOUT_OFF},
    {A_REVISED, Code::REDLINE_ON, Code::REDLINE_OFF},
    {A_SHADOW, Code::SHADOW_ON, Code::SHADOW_OFF},
    {A_SMALL_CAPS, Code::SMALL_CAPS_ON, Code::SMALL_CAPS_OFF},
    {A_CAPS, Code::CAPS_ON, Code::CAPS_OFF},
    {A_SUPER, Code::SUPERSCRIPT_ON, Code::SUPERSCRIPT_OFF},
    {A_SUB, Code::SUBSCRIPT_ON, Code::SUBSCRIPT_OFF},
    {A_DOUBLE, Code::DOUBLE_UNDERLINE_ON, Code::DOUBLE_UNDERLINE_OFF},
    {A_OUTLINE, Code::OUTLINE_ON, Code::OUTLINE_OFF},
};

int column(int32_t twips) { return static_cast<int>((twips + 72) / TWIPS_PER_COLUMN); }

}  // namespace

// A code's first bytes as they are written, with its end when whole.
std::string codeStart(Code code, bool whole) {
  std::string bytes = {static_cast<char>(IDF_ESC), static_cast<char>(IDF_GS)};
  for (const char c : codeLetters(codeNumber(code))) bytes.push_back(c);
  if (whole) bytes.push_back(static_cast<char>(IDF_RS));
  return bytes;
}

namespace {

}  // namespace

int Reader::leftColumn() const { return column(leftMargin_); }
int Reader::rightColumn() const { return static_cast<int>((pageWidth_ - rightMargin_ + 71) / TWIPS_PER_COLUMN); }

int Reader::availableWidth() const {
  if (inTableColumns() && currentCell_ < row_.count)
    return static_cast<int>(std::max<int32_t>(charWidth_, row_.cells[static_cast<size_t>(currentCell_)].width));
  if (inColumns()) return static_cast<int>(columnWidth_);
  const int32_t right = std::max<int32_t>(0, rightMargin_ + right_);
  const int32_t left = std::max<int32_t>(0, leftMargin_ + left_ + (continuation_ ? 0 : firstLine_));
  return static_cast<int>(std::max<int32_t>(charWidth_, pageWidth_ - right - left));
}

void Reader::writeInitialCodes() {
  decimalCode(io_, Code::MARGINS, {13, 72, 13, 72, 1800, 10440});
  decimalCode(io_, Code::PAGE_SIZE, {66, 54, 66, 54});
  decimalCode(io_, Code::TOP_MARGIN, {6, 6});
  decimalCode(io_, Code::BOTTOM_MARGIN, {6});
  decimalCode(io_, Code::HEADER_POSITION, {3, 720});
  decimalCode(io_, Code::FOOTER_POSITION, {3, 720});
  writeCode(io_, roleCode("justify-end"));
  beginCode(io_, Code::UNDERLINE_MODE);
  writeHexByteParam(io_, 0);
  writeHexByteParam(io_, 2);
  endCode(io_);
  defaultTabs();
  writeTabs();
}

// ---- pending properties

void Reader::flushPending() {
  if (pending_ == 0 || inIndexEntry_) return;
  if (pending_ & P_CHARACTER) endAttributes();
  if (pending_ & P_SECTION) sectionFlush();
  // A row starts only inside the table, and not when the table ends here.
  const bool rowWaits = (pending_ & P_ROW_START) && (!inTable_ || (pending_ & P_TABLE_END));
  if ((pending_ & P_ROW_START) && !rowWaits) rowStart();
  if (pending_ & P_TABLE_END) {
    closeTable();
    inTable_ = false;
  }
  // A style use that ended while no style is active; a style to start.
  if (styleInUse_ >= 0 && activeStyle_ < 0) endStyleUse();
  if ((pending_ & P_STYLE_START) && activeStyle_ >= 0) startStyleUse();
  frameRequests();
  if (pending_ & P_PARAGRAPH) writeParagraphProperties(false);
  if (pending_ & P_TABS) writeTabs();
  // The indents of the style in use were written with it.
  const bool byStyle = styleInUse_ >= 0 && styleIndents(styles_[static_cast<size_t>(styleInUse_)]);
  if ((pending_ & P_INDENTS) && !byStyle) writeFirstLineIndent();
  if (pending_ & P_ALIGNMENT) writeAlignment();
  if (pending_ & P_CHARACTER) startAttributes();
  pending_ = rowWaits && !(pending_ & P_TABLE_END) ? P_ROW_START : 0;
}

// A frame to end, a frame to start.
void Reader::frameRequests() {
  if (pending_ & P_FRAME_END) {
    // A frame that goes on with the same settings stays open.
    if (!(pending_ & P_FRAME_START) || !frameRequested_ || !(frame_ == writtenFrame_)) endFrame();
  }
  if (pending_ & P_FRAME_START) startFrame();
  pending_ = static_cast<uint16_t>(pending_ & ~(P_FRAME_START | P_FRAME_END));
}

void Reader::endAttributes() {
  const uint16_t wanted = wanted_ | styleAttributes_;
  for (const AttributeCodes& a : ATTRIBUTES) {
    if ((written_ & a.bit) && !(wanted & a.bit)) {
      writeCode(io_, a.off);
      written_ = static_cast<uint16_t>(written_ & ~a.bit);
    }
  }
  if (hiddenOpen_ && !(wanted_ & A_HIDDEN) && !annotation_) {
    // Nothing hidden after all: its start goes.
    if (!takeBackExactly(codeStart(Code::HIDDEN_TEXT))) {
      io_.putByte(IDF_US);
      endCode(io_);
    }
    hiddenOpen_ = false;
    lineWidth_ = savedLineWidth_;
  }
}

void Reader::startAttributes() {
  // What the style in use turned on holds to its end.
  const uint16_t wanted = wanted_ | styleAttributes_;
  for (const AttributeCodes& a : ATTRIBUTES) {
    if ((written_ ^ wanted) & a.bit) writeCode(io_, (wanted & a.bit) ? a.on : a.off);
  }
  if (size_ != writtenSize_ || font_ != writtenFont_) writeFontChange();
  if (colour_ != writtenColour_) {
    if (colour_ < 0 || static_cast<size_t>(colour_) >= colours_.size()) {
      writeCode(io_, roleCode("colour-restore"));
    } else {
      const Colour& k = colours_[static_cast<size_t>(colour_)];
      const int flags = (k.red > 128 || k.green > 128 || k.blue > 128 ? 8 : 0) | (k.red > 32 ? 4 : 0) |
                        (k.green > 32 ? 2 : 0) | (k.blue > 32 ? 1 : 0);
      beginCode(io_, roleCode("colour"));
      for (const int v : {flags, int{k.red}, int{k.green}, int{k.blue}}) writeDecimalParam(io_, static_cast<uint16_t>(v));
      endCode(io_);
    }
    writtenColour_ = colour_;
  }
  if (((wanted_ & A_HIDDEN) || annotation_) && !hiddenOpen_) {
    // Hidden text goes inside its code; it takes no room on the line.
    beginCode(io_, Code::HIDDEN_TEXT);
    hiddenOpen_ = true;
    savedLineWidth_ = lineWidth_;
  }
  written_ = static_cast<uint16_t>(wanted & ~A_HIDDEN);
}

void Reader::writeFontChange() {
  const Font* f = nullptr;
  for (const Font& k : fonts_)
    if (k.number == font_) f = &k;
  // With a font map the font is its mapped value, and the name is the map's.
  int16_t number = font_;
  if (!fontMap_.empty()) {
    for (const WrittenFont& w : writtenFonts_)
      if (w.number == font_) {
        number = w.value;
        break;
      }
  }
  mappedFont_ = number;
  beginCode(io_, Code::FONT_CHANGE);
  writeDecimalParam(io_, 10);
  writeDecimalParam(io_, static_cast<uint16_t>(std::max<int16_t>(writtenFont_, 0)));
  writeDecimalParam(io_, static_cast<uint16_t>(std::max(1, 240 / std::max<int>(1, size_))));
  writeDecimalParam(io_, static_cast<uint16_t>(number));
  writeDecimalParam(io_, static_cast<uint16_t>(size_ * 10));
  writeTextParam(io_, !fontMap_.empty()  ? std::string_view()
                      : f != nullptr ? std::string_view(f->name)
                                     : std::string_view("Tms Rmn"));
  endCode(io_);
  writtenFont_ = font_;
  writtenSize_ = size_;
}

void Reader::attributeWord(uint16_t bit) {
  const bool on = readSwitch();
  const uint16_t before = wanted_;
  wanted_ = on ? static_cast<uint16_t>(wanted_ | bit) : static_cast<uint16_t>(wanted_ & ~bit);
  if (wanted_ != before) pending_ |= P_CHARACTER;
}

void Reader::plain() {
  consumeDelimiter();
  if (wanted_ != 0 || size_ != 24 || font_ != defaultFont_) pending_ |= P_CHARACTER;
  if (colour_ != -1) pending_ |= P_CHARACTER;
  wanted_ = 0;
  colour_ = -1;
  size_ = 24;
  font_ = defaultFont_;
  charWidth_ = 144;
}

// ---- characters

void Reader::text(int c) {
  if (inIndexEntry_) {
    indexText(c);
    return;
  }
  flushPending();
  io_.putByte(static_cast<uint8_t>(c));
  if (!hiddenOpen_) lineWidth_ += charWidth_;
}

void Reader::highCharacter(int c) {
  flushPending();
  if (lineDrawing_ && c >= 0xB0 && c <= 0xDF) {
    beginCode(io_, Code::EXTENDED_CHAR);
    writeHexByteParam(io_, static_cast<uint8_t>(c));
    endCode(io_);
  } else if (c < 0x20 || c == 0x7F) {
    writeChar(eng_, c, CODE_PAGE_PC);
  } else {
    const int page = charset_ == CHARSET_MAC ? 9999 : charset_ == CHARSET_PCA ? 850 : charset_ == CHARSET_PC ? 437 : 819;
    writeChar(eng_, c, page);
  }
  if (!hiddenOpen_) lineWidth_ += charWidth_;
}

void Reader::special(Code code) {
  flushPending();
  writeCode(io_, code);
  if (code == Code::HARD_SPACE && !hiddenOpen_) lineWidth_ += charWidth_;
}

// ---- lines and pages

void Reader::countLine() {
  if (destination_ == Destination::HEAD) {
    headLines_ += 2;
    headHeight_ += 240;
    return;
  }
  if (destination_ == Destination::FOOTNOTE) return;
  lineCount_ += lineAdvance_;
  if (lineCount_ >= textLines_) {
    writeCode(io_, inColumns() ? Code::SOFT_COLUMN_BREAK : Code::SOFT_NEW_PAGE);
    lineCount_ = 0;
    ++pageNumber_;
    writeHeldHead();
  }
}

void Reader::softLineEnd() {
  continuation_ = true;
  int pageBreak = BREAK_NONE;
  if (destination_ == Destination::HEAD) {
    headLines_ += 2;
    headHeight_ += 240;
  } else if (destination_ == Destination::NONE) {
    lineCount_ += lineAdvance_;
    if (lineCount_ >= textLines_) {
      pageBreak = inColumns() ? BREAK_COLUMN : BREAK_PAGE;
      lineCount_ = 0;
      ++pageNumber_;
    }
  }
  const int alignment = (openAlignment_ & Q_CENTER) ? ALIGN_CENTER : (openAlignment_ & Q_RIGHT) ? ALIGN_FLUSH_RIGHT : ALIGN_NONE;
  const int carried = breakAlignedLine(eng_, pageBreak, alignment, leftColumn(), rightColumn());
  lineWidth_ = carried * charWidth_;
  if (pageBreak != BREAK_NONE) writeHeldHead();
}

void Reader::paragraphEnd(bool lineBreak) {
  consumeDelimiter();
  flushPending();
  // An aligned or indented style's use ends with the line's text: its
  // alignment ends with it.
  if (styleInUse_ >= 0) {
    const Style& s = styles_[static_cast<size_t>(styleInUse_)];
    if ((s.flags & (S_CENTRED | S_FLUSH_RIGHT | S_INDENTS)) || s.justified) endStyleUse();
  }
  endAlignment();
  if (lineBreak) writeCode(io_, Code::LINE_BREAK);
  endStyleUse();
  writeCode(io_, Code::HNL);
  countLine();
  if (alignment_ != 0) pending_ |= P_ALIGNMENT;
  if (left_ != 0 || firstLine_ != 0) pending_ |= P_INDENTS;
  // The style goes on in the next paragraph, unless a pard ends it.
  if (activeStyle_ >= 0) pending_ |= stylePending(styles_[static_cast<size_t>(activeStyle_)]);
  // Space after the paragraph: a line end for each whole line of it.
  if (!lineBreak)
    for (int32_t t = spaceAfter_; t >= 240; t -= 240) {
      beginCode(io_, Code::HNL);
      writeDecimalParam(io_, 1);
      endCode(io_);
    }
  continuation_ = lineBreak;
  lineWidth_ = 0;
  marginWritten_ = firstIndentWritten_ = false;
  rightIndentWritten_ = 0;
  spaceAfterWritten_ = 0;
}

// The page length and the top and bottom margins, in lines of 240 twips;
// the text lines are what they leave.
void Reader::pageLengthWord(Word word) {
  const int16_t n = readNumber();
  if (n < 0) return;
  const int lines = (n + 119) / 240;
  const int oldPage = pageLines_, oldText = pageLines_ - topLines_ - bottomLines_;
  if (word == PAPERH) {
    pageLines_ = lines;
    pageLength_ = n;
    writeDecimalsCode(io_, Code::PAGE_SIZE, {oldPage, oldText, pageLines_, pageLines_ - topLines_ - bottomLines_, n,
                                             n - topMargin_ - bottomMargin_});
  } else if (word == MARGT) {
    writeDecimalsCode(io_, Code::TOP_MARGIN, {topLines_, lines, n});
    topLines_ = lines;
    topMargin_ = n;
  } else {
    writeDecimalsCode(io_, Code::BOTTOM_MARGIN, {lines, n});
    bottomLines_ = lines;
    bottomMargin_ = n;
  }
  const int text = pageLines_ - topLines_ - bottomLines_;
  if (word != PAPERH && text != oldText)
    writeDecimalsCode(io_, Code::PAGE_SIZE,
                      {oldPage, oldText, pageLines_, text, pageLength_, pageLength_ - topMargin_ - bottomMargin_});
  textLines_ = std::max(1, text);
}

void Reader::hardPage() {
  consumeDelimiter();
  flushPending();
  endAlignment();
  endFrame();
  if (destination_ == Destination::NONE) {
    ++pageNumber_;
    lineCount_ = 0;
  }
  writeCode(io_, inColumns() ? Code::HCB : Code::HNP);
  lineWidth_ = 0;
  if (alignment_ != 0) pending_ |= P_ALIGNMENT;
  if (destination_ == Destination::NONE) writeHeldHead();
}

// The alignment codes that are open end with the line's text.
void Reader::endAlignment() {
  if (rightTabOpen_) {
    writeCode(io_, Code::END_FLUSH_RIGHT);
    rightTabOpen_ = false;
  }
  endCentreOrRight();
  if ((openAlignment_ & Q_JUSTIFY) && !(alignment_ & Q_JUSTIFY)) {
    writeCode(io_, roleCode("justify-end"));
    openAlignment_ = 0;
  }
}

void Reader::endCentreOrRight() {
  if (openAlignment_ & Q_CENTER) {
    fixAlignedLine(eng_, leftColumn(), rightColumn());
    writeCode(io_, Code::END_CENTER);
  } else if (openAlignment_ & Q_RIGHT) {
    fixAlignedLine(eng_, leftColumn(), rightColumn());
    writeCode(io_, Code::END_FLUSH_RIGHT);
  }
  openAlignment_ = static_cast<uint16_t>(openAlignment_ & Q_JUSTIFY);
}

void Reader::writeAlignment() {
  const int l = leftColumn(), r = rightColumn();
  if ((alignment_ & Q_JUSTIFY) && !(openAlignment_ & Q_JUSTIFY)) {
    writeCode(io_, Code::JUSTIFY_FULL);
    openAlignment_ |= Q_JUSTIFY;
  } else if (!(alignment_ & Q_JUSTIFY) && (openAlignment_ & Q_JUSTIFY)) {
    writeCode(io_, roleCode("justify-end"));
    openAlignment_ = static_cast<uint16_t>(openAlignment_ & ~Q_JUSTIFY);
  }
  // The line is centred or flush right, not both; a paragraph that names
  // its alignment ends a style's other one.
  if ((alignmentSaid_ && !(alignment_ & (Q_CENTER | Q_RIGHT))) ||
      ((alignment_ & Q_RIGHT) && (openAlignment_ & Q_CENTER)) ||((alignment_ & Q_RIGHT) && (openAlignment_ & Q_CENTER)) ||
      ((alignment_ & Q_CENTER) && !(alignment_ & Q_RIGHT) && (openAlignment_ & Q_RIGHT)))
    endCentreOrRight();
  if ((alignment_ & Q_RIGHT) && !(openAlignment_ & Q_RIGHT)) {
    beginCode(io_, Code::FLUSH_RIGHT);
    writeDecimalParam(io_, 10);
    writeDecimalParam(io_, static_cast<uint16_t>(r + 1));
    writeDecimalParam(io_, static_cast<uint16_t>(l));
    endCode(io_);
    openAlignment_ |= Q_RIGHT;
  } else if ((alignment_ & Q_CENTER) && !(openAlignment_ & Q_CENTER)) {
    beginCode(io_, Code::CENTER);
    writeDecimalParam(io_, 0);
    writeDecimalParam(io_, static_cast<uint16_t>((r + l) / 2));
    writeDecimalParam(io_, static_cast<uint16_t>(l));
    endCode(io_);
    openAlignment_ |= Q_CENTER;
  }
}

// The indents measured from the left margin, which a negative indent moves
// left (not past the page edge).
Reader::Indents Reader::indents() const {
  Indents d{left_, left_ + firstLine_, leftMargin_};
  if (d.left < 0 || d.first < 0) {
    const int32_t m = std::min(d.left, d.first);
    d.left -= m;
    d.first -= m;
    d.margin = std::max<int32_t>(0, leftMargin_ + m);
  }
  return d;
}

void Reader::addTabStop(int32_t position) {
  auto at = std::lower_bound(tabs_.begin(), tabs_.end(), position,
                             [](const TabStop& t, int32_t p) { return t.position < p; });
  if (at != tabs_.end() && at->position == position) return;
  if (static_cast<int>(tabs_.size()) >= MAX_TABS) return;
  tabs_.insert(at, {static_cast<int16_t>(std::clamp<int32_t>(position, 0, INT16_MAX)), 'N', 0});
}

// The margins, the tab stops the indents need, the line spacing and the
// space after; the indents themselves follow at the first-line indent.
// A style's use writes them from the style; the paragraph's own then write
// only what differs from what is in force.
void Reader::writeParagraphProperties(bool forStyle) {
  const Indents d = indents();
  if (!marginWritten_) {
    if (right_ > 0 && right_ != rightIndentWritten_) {
      beginCode(io_, roleCode("right indent"));
      writeDecimalParam(io_, static_cast<uint16_t>(right_ / TWIPS_PER_COLUMN));
      writeDecimalParam(io_, static_cast<uint16_t>(right_));
      endCode(io_);
      rightIndentWritten_ = right_;
    }
    const int32_t right = pageWidth_ - rightMargin_;
    if (column(d.margin) != writtenLeftColumn_ ||
        static_cast<int>((right + 71) / TWIPS_PER_COLUMN) != writtenRightColumn_)
      writeMargins(d.margin, right);
    marginWritten_ = !forStyle;
  }
  paragraphMargin_ = d.margin;
  if (d.left != 0 || d.first != 0) {
    if (d.first >= 0 && d.first < d.left) {
      if (!tabsFromTx_) {
        tabs_.clear();
        addTabStop(0);
      }
      addTabStop(d.first);
    }
    if (d.left != 0) addTabStop(d.left);
    tabsSet_ = true;
  }
  writeTabs();
  if (lineSpacing_ != writtenSpacing_) {
    beginCode(io_, Code::LINE_SPACING);
    writeDecimalParam(io_, static_cast<uint16_t>((writtenSpacing_ + 60) / 120));
    writeDecimalParam(io_, static_cast<uint16_t>((lineSpacing_ + 60) / 120));
    writeDecimalParam(io_, static_cast<uint16_t>(lineSpacing_));
    endCode(io_);
    writtenSpacing_ = lineSpacing_;
    lineAdvance_ = std::max<int>(1, static_cast<int>(((lineSpacing_ + 60) / 120 + 1) / 2));
  }
  if (spaceAfter_ > 0 && spaceAfter_ != spaceAfterWritten_) {
    beginCode(io_, roleCode("space-after"));
    writeDecimalParam(io_, static_cast<uint16_t>(spaceAfter_));
    writeDecimalParam(io_, static_cast<uint16_t>(spaceAfter_ / 240));
    endCode(io_);
    spaceAfterWritten_ = spaceAfter_;
  }
  pending_ |= P_INDENTS;
}

// The paragraph's indents, once: indents to the tab stops up to the left
// indent, then back tabs to a hanging first line or tabs to an indented
// one.
void Reader::writeFirstLineIndent() {
  if (firstIndentWritten_ || (left_ == 0 && firstLine_ == 0)) return;
  firstIndentWritten_ = true;
  const Indents d = indents();
  const int32_t m = d.margin;
  auto indentTo = [&](int32_t upTo) {
    int32_t from = 0;
    for (const TabStop& t : tabs_) {
      if (t.position <= from) continue;
      if (t.position > upTo) break;
      beginCode(io_, roleCode("indent-to-tab"));
      for (const int32_t v : {int32_t{column(m + from)}, int32_t{column(m + t.position)}, m + from, m + t.position})
        writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xFFFF)));
      endCode(io_);
      from = t.position;
    }
  };
  auto backTab = [&](int32_t distance) {
    beginCode(io_, roleCode("back-tab"));
    writeDecimalParam(io_, static_cast<uint16_t>(column(distance)));
    writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(distance, 0, 0xFFFF)));
    endCode(io_);
  };
  if (d.first <= d.left) {
    indentTo(d.left);
    int32_t at = d.left;
    for (auto t = tabs_.rbegin(); d.first < d.left && t != tabs_.rend(); ++t) {
      if (t->position >= at || t->position <= d.first) continue;
      backTab(at - t->position);
      at = t->position;
    }
    if (d.first < at) backTab(at - d.first);
    return;
  }
  beginCode(io_, roleCode("first-line-indent"));
  for (const int32_t v : {int32_t{column(m + d.left)}, int32_t{column(m + d.first)}, m + d.left, m + d.first})
    writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xFFFF)));
  endCode(io_);
  if (d.left > 0) indentTo(d.left);
  for (const TabStop& t : tabs_)
    if (t.position > d.left && t.position <= d.first) {
      beginCode(io_, Code::TAB);
      writeDecimalParam(io_, 1);
      endCode(io_);
    }
}

void Reader::resetParagraph() {
  consumeDelimiter();
  if (openAlignment_ & (Q_CENTER | Q_RIGHT)) pending_ |= P_ALIGNMENT;
  alignment_ = 0;
  if (tabsFromTx_ || tabWordSeen_ || tabsSet_) {
    defaultTabs();
    pending_ |= P_TABS;
  }
  tabsFromTx_ = tabWordSeen_ = tabsSet_ = false;
  marginWritten_ = firstIndentWritten_ = false;
  alignmentSaid_ = indentSaid_ = false;
  // The style in use ends at the next text unless a style is named again.
  activeStyle_ = -1;
  paragraphBorder_ = 0;
  // The paragraph after leaves the table unless it says intbl again.
  if (inTable_) pending_ |= P_TABLE_END;
  // An open frame goes on only when the next paragraph asks for it again.
  if (frameOpen_) pending_ |= P_FRAME_END;
  pending_ = static_cast<uint16_t>(pending_ & ~P_FRAME_START);
  frameRequested_ = false;
  frame_ = Frame{};
  if (left_ != 0 || firstLine_ != 0 || right_ != 0) pending_ |= P_PARAGRAPH;
  left_ = firstLine_ = right_ = 0;
  spaceAfter_ = 0;
  lineSpacing_ = 240;
  lineAdvance_ = 1;
  continuation_ = false;
  pending_ |= P_PARAGRAPH;
}

void Reader::defaultTabs() {
  tabs_.clear();
  const int32_t line = pageWidth_ - leftMargin_ - rightMargin_;
  for (int32_t p = defaultTab_; p < line && static_cast<int>(tabs_.size()) < MAX_TABS; p += defaultTab_)
    tabs_.push_back({static_cast<int16_t>(p), 'N', 0});
}

void Reader::writeTabs() {
  auto same = [](const TabStop& a, const TabStop& b) {
    return a.position == b.position && a.kind == b.kind && a.leader == b.leader;
  };
  // Default stops go on after the last one, to the line's end.
  const int32_t line = pageWidth_ - leftMargin_ - rightMargin_;
  for (int32_t p = tabs_.empty() ? defaultTab_ : (tabs_.back().position / defaultTab_ + 1) * defaultTab_;
       p < line && p <= INT16_MAX && static_cast<int>(tabs_.size()) < MAX_TABS; p += defaultTab_)
    tabs_.push_back({static_cast<int16_t>(p), 'N', 0});
  if (tabs_.size() == writtenTabs_.size() && std::equal(tabs_.begin(), tabs_.end(), writtenTabs_.begin(), same)) return;
  TabStopTable& t = eng_.tabs;
  t.count = static_cast<uint16_t>(std::min<size_t>(tabs_.size(), t.positions.size()));
  for (size_t i = 0; i < t.count; ++i) {
    t.positions[i] = static_cast<uint16_t>(std::max<int16_t>(0, tabs_[i].position));
    if (i < t.kinds.size()) {
      t.kinds[i] = tabs_[i].kind;
      t.leaders[i] = tabs_[i].leader;
    }
  }
  t.twips = 1;
  writeTabStops(eng_, static_cast<int>(std::max<int32_t>(0, paragraphMargin_)));
  writtenTabs_ = tabs_;
}

void Reader::tabCharacter() {
  flushPending();
  if (rightTabOpen_) {
    writeCode(io_, Code::END_FLUSH_RIGHT);
    rightTabOpen_ = false;
  }
  const int position = lineWidth_ + charWidth_;
  const TabStop* stop = nullptr;
  for (const TabStop& t : tabs_)
    if (t.position >= position) {
      stop = &t;
      break;
    }
  if (stop == nullptr && !tabs_.empty()) stop = &tabs_.back();
  if (stop != nullptr && stop->kind == 'D') {
    writeCode(io_, Code::DECIMAL_TAB);
  } else if (stop != nullptr && stop->kind == 'R') {
    const int c = column(stop->position) + leftColumn();
    beginCode(io_, Code::FLUSH_RIGHT);
    writeDecimalParam(io_, 44);
    writeDecimalParam(io_, static_cast<uint16_t>(c));
    writeDecimalParam(io_, static_cast<uint16_t>(c));
    endCode(io_);
    rightTabOpen_ = true;
  } else {
    writeCode(io_, Code::TAB);
  }
  if (stop == nullptr) lineWidth_ += defaultTab_;
  else lineWidth_ = stop->kind == 'R' ? lineWidth_ + charWidth_ : std::max<int>(lineWidth_, stop->position);
}

}  // namespace vxr::conv::ms::rtf
