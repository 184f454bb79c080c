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

// The on/off words and their bits.
struct SwitchWord {
  Word word;
  uint16_t bit;
};
constexpr SwitchWord SWITCHES[] = {
    {B, A_BOLD},        {I, A_ITALIC},      {UL, A_UNDERLINE}, {ULD, A_UNDERLINE}, {ULW, A_UNDERLINE},
    {ULDB, A_DOUBLE},   {STRIKE, A_STRIKE}, {SHAD, A_SHADOW},  {SCAPS, A_SMALL_CAPS}, {CAPS, A_CAPS},
    {REVISED, A_REVISED}, {OUTL, A_OUTLINE}, {V, A_HIDDEN},
};

// The quotes, bullet and dashes as characters of the document's set.
struct SpecialCharacter {
  Word word;
  uint8_t ansi, mac;
};
constexpr SpecialCharacter SPECIALS[] = {
    {LQUOTE, 145, 212}, {RQUOTE, 146, 213}, {LDBLQUOTE, 147, 210}, {RDBLQUOTE, 148, 211},
    {BULLET, 149, 165}, {EMDASH, 151, 209}, {ENDASH, 150, 208},
};

int column(int32_t twips) { return static_cast<int>((twips + 72) / TWIPS_PER_COLUMN); }

}  // namespace

int Reader::leftColumn() const { return column(leftMargin_); }
int Reader::rightColumn() const { return static_cast<int>((pageWidth_ - rightMargin_ + 71) / TWIPS_PER_COLUMN); }

int Reader::availableWidth() const {
  const int32_t right = std::max<int32_t>(0, rightMargin_ + right_);
  const int32_t left = std::max<int32_t>(0, leftMargin_ + left_ + (continuation_ ? 0 : firstLine_));
  return static_cast<int>(std::max<int32_t>(charWidth_, pageWidth_ - right - left));
}

void Reader::writeInitialCodes() {
  auto code = [&](Code c, std::initializer_list<int> values) {
    beginCode(io_, c);
    for (const int v : values) writeDecimalParam(io_, static_cast<uint16_t>(v));
    endCode(io_);
  };
  code(Code::MARGINS, {13, 72, 13, 72, 1800, 10440});
  code(Code::PAGE_SIZE, {66, 54, 66, 54});
  code(Code::TOP_MARGIN, {6, 6});
  code(Code::BOTTOM_MARGIN, {6});
  code(Code::HEADER_POSITION, {3, 720});
  code(Code::FOOTER_POSITION, {3, 720});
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
  if (pending_ == 0) return;
  if (pending_ & P_CHARACTER) endAttributes();
  if (pending_ & (P_PARAGRAPH | P_INDENTS)) writeParagraphProperties();
  if (pending_ & P_TABS) writeTabs();
  if (pending_ & P_ALIGNMENT) writeAlignment();
  if (pending_ & P_CHARACTER) startAttributes();
  pending_ = 0;
}

void Reader::endAttributes() {
  for (const AttributeCodes& a : ATTRIBUTES) {
    if ((written_ & a.bit) && !(wanted_ & a.bit)) {
      writeCode(io_, a.off);
      written_ = static_cast<uint16_t>(written_ & ~a.bit);
    }
  }
  if (hiddenOpen_ && !(wanted_ & A_HIDDEN) && !annotation_) {
    io_.putByte(IDF_US);
    endCode(io_);
    hiddenOpen_ = false;
    lineWidth_ = savedLineWidth_;
  }
}

void Reader::startAttributes() {
  for (const AttributeCodes& a : ATTRIBUTES) {
    if ((written_ ^ wanted_) & a.bit) writeCode(io_, (wanted_ & a.bit) ? a.on : a.off);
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
  written_ = static_cast<uint16_t>(wanted_ & ~A_HIDDEN);
}

void Reader::writeFontChange() {
  const Font* f = nullptr;
  for (const Font& k : fonts_)
    if (k.number == font_) f = &k;
  beginCode(io_, Code::FONT_CHANGE);
  writeDecimalParam(io_, 10);
  writeDecimalParam(io_, static_cast<uint16_t>(std::max<int16_t>(writtenFont_, 0)));
  writeDecimalParam(io_, static_cast<uint16_t>(std::max(1, 240 / std::max<int>(1, size_))));
  writeDecimalParam(io_, static_cast<uint16_t>(font_));
  writeDecimalParam(io_, static_cast<uint16_t>(size_ * 10));
  writeTextParam(io_, f != nullptr ? std::string_view(f->name) : std::string_view("Tms Rmn"));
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
    return;
  }
  if (destination_ == Destination::FOOTNOTE) return;
  lineCount_ += lineAdvance_;
  if (lineCount_ >= textLines_) {
    writeCode(io_, Code::SOFT_NEW_PAGE);
    lineCount_ = 0;
    ++pageNumber_;
  }
}

void Reader::softLineEnd() {
  continuation_ = true;
  int pageBreak = BREAK_NONE;
  if (destination_ == Destination::HEAD) {
    headLines_ += 2;
  } else if (destination_ == Destination::NONE) {
    lineCount_ += lineAdvance_;
    if (lineCount_ >= textLines_) {
      pageBreak = BREAK_PAGE;
      lineCount_ = 0;
      ++pageNumber_;
    }
  }
  const int alignment = (openAlignment_ & Q_CENTER) ? ALIGN_CENTER : (openAlignment_ & Q_RIGHT) ? ALIGN_FLUSH_RIGHT : ALIGN_NONE;
  const int carried = breakAlignedLine(eng_, pageBreak, alignment, leftColumn(), rightColumn());
  lineWidth_ = carried * charWidth_;
}

void Reader::paragraphEnd(bool lineBreak) {
  consumeDelimiter();
  flushPending();
  endAlignment();
  if (lineBreak) writeCode(io_, Code::LINE_BREAK);
  writeCode(io_, Code::HNL);
  countLine();
  if (alignment_ != 0) pending_ |= P_ALIGNMENT;
  if (left_ != 0 || firstLine_ != 0) pending_ |= P_INDENTS;
  // Space after the paragraph: a line end for each whole line of it.
  if (!lineBreak)
    for (int32_t t = spaceAfter_; t >= 240; t -= 240) {
      beginCode(io_, Code::HNL);
      writeDecimalParam(io_, 1);
      endCode(io_);
    }
  continuation_ = lineBreak;
  lineWidth_ = 0;
}

// The page length and the top and bottom margins, in lines of 240 twips;
// the text lines are what they leave.
void Reader::pageLengthWord(Word word) {
  const int16_t n = readNumber();
  if (n < 0) return;
  const int lines = (n + 119) / 240;
  const int oldPage = pageLines_, oldText = pageLines_ - topLines_ - bottomLines_;
  auto code = [&](Code c, std::initializer_list<int> values) {
    beginCode(io_, c);
    for (const int v : values) writeDecimalParam(io_, static_cast<uint16_t>(std::max(0, v)));
    endCode(io_);
  };
  if (word == PAPERH) {
    pageLines_ = lines;
    pageLength_ = n;
    code(Code::PAGE_SIZE, {oldPage, oldText, pageLines_, pageLines_ - topLines_ - bottomLines_, n,
                           static_cast<int>(n - topMargin_ - bottomMargin_)});
  } else if (word == MARGT) {
    code(Code::TOP_MARGIN, {topLines_, lines, n});
    topLines_ = lines;
    topMargin_ = n;
  } else {
    code(Code::BOTTOM_MARGIN, {lines, n});
    bottomLines_ = lines;
    bottomMargin_ = n;
  }
  const int text = pageLines_ - topLines_ - bottomLines_;
  if (word != PAPERH && text != oldText)
    code(Code::PAGE_SIZE, {oldPage, oldText, pageLines_, text, static_cast<int>(pageLength_),
                           static_cast<int>(pageLength_ - topMargin_ - bottomMargin_)});
  textLines_ = std::max(1, text);
}

void Reader::hardPage() {
  consumeDelimiter();
  flushPending();
  endAlignment();
  if (destination_ == Destination::NONE) {
    ++pageNumber_;
    lineCount_ = 0;
  }
  writeCode(io_, Code::HNP);
  lineWidth_ = 0;
  if (alignment_ != 0) pending_ |= P_ALIGNMENT;
}

// The alignment codes that are open end with the line's text.
void Reader::endAlignment() {
  if (rightTabOpen_) {
    writeCode(io_, Code::END_FLUSH_RIGHT);
    rightTabOpen_ = false;
  }
  if (openAlignment_ & Q_CENTER) {
    fixAlignedLine(eng_, leftColumn(), rightColumn());
    writeCode(io_, Code::END_CENTER);
  } else if (openAlignment_ & Q_RIGHT) {
    fixAlignedLine(eng_, leftColumn(), rightColumn());
    writeCode(io_, Code::END_FLUSH_RIGHT);
  }
  openAlignment_ = static_cast<uint16_t>(openAlignment_ & Q_JUSTIFY);
  if ((openAlignment_ & Q_JUSTIFY) && !(alignment_ & Q_JUSTIFY)) {
    writeCode(io_, roleCode("justify-end"));
    openAlignment_ = 0;
  }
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

// Indents as margins: the paragraph's text runs between the page margins
// moved by its indents.
void Reader::writeParagraphProperties() {
  const int l = column(std::max<int32_t>(0, leftMargin_ + left_));
  const int r = static_cast<int>((pageWidth_ - std::max<int32_t>(0, rightMargin_ + right_) + 71) / TWIPS_PER_COLUMN);
  if (l != writtenLeftColumn_ || r != writtenRightColumn_) {
    beginCode(io_, Code::MARGINS);
    for (const int v : {int{writtenLeftColumn_}, int{writtenRightColumn_}, l, r})
      writeDecimalParam(io_, static_cast<uint16_t>(v));
    writeDecimalParam(io_, static_cast<uint16_t>(std::max<int32_t>(0, leftMargin_ + left_)));
    writeDecimalParam(io_, static_cast<uint16_t>(pageWidth_ - std::max<int32_t>(0, rightMargin_ + right_)));
    endCode(io_);
    writtenLeftColumn_ = static_cast<int16_t>(l);
    writtenRightColumn_ = static_cast<int16_t>(r);
  }
}

void Reader::resetParagraph() {
  consumeDelimiter();
  if (openAlignment_ & (Q_CENTER | Q_RIGHT)) pending_ |= P_ALIGNMENT;
  alignment_ = 0;
  if (tabsFromTx_ || tabWordSeen_) {
    defaultTabs();
    pending_ |= P_TABS;
  }
  tabsFromTx_ = tabWordSeen_ = false;
  if (left_ != 0 || firstLine_ != 0 || right_ != 0) pending_ |= P_PARAGRAPH;
  left_ = firstLine_ = right_ = 0;
  spaceAfter_ = 0;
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
  writeTabStops(eng_, static_cast<int>(std::max<int32_t>(0, leftMargin_)));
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

// ---- the dispatch

void Reader::dispatch(Word word) {
  for (const SwitchWord& s : SWITCHES) {
    if (s.word != word) continue;
    if (word == UL || word == ULD || word == ULW) {
      // The underline mode follows the word: continuous or words only.
    }
    attributeWord(s.bit);
    return;
  }
  for (const SpecialCharacter& s : SPECIALS) {
    if (s.word != word) continue;
    consumeDelimiter();
    highCharacter(charset_ == CHARSET_MAC ? s.mac : s.ansi);
    return;
  }
  switch (word) {
    case PAR: paragraphEnd(false); return;
    case LINE: paragraphEnd(true); return;
    case PAGE:
    case PAGEBB: hardPage(); return;
    case TAB: consumeDelimiter(); tabCharacter(); return;
    case CELL: consumeDelimiter(); tabCharacter(); return;
    case ROW: paragraphEnd(false); return;
    case PLAIN: plain(); return;
    case ULNONE:
      consumeDelimiter();
      if (wanted_ & (A_UNDERLINE | A_DOUBLE)) pending_ |= P_CHARACTER;
      wanted_ = static_cast<uint16_t>(wanted_ & ~(A_UNDERLINE | A_DOUBLE));
      return;
    case UP:
    case DN: {
      const int16_t n = readNumber();
      const uint16_t bit = word == UP ? A_SUPER : A_SUB;
      const uint16_t before = wanted_;
      wanted_ = n != 0 ? static_cast<uint16_t>(wanted_ | bit) : static_cast<uint16_t>(wanted_ & ~bit);
      if (before != wanted_) pending_ |= P_CHARACTER;
      return;
    }
    case F: {
      const int16_t n = std::max<int16_t>(0, readNumber());
      if (n == lineDrawFont_ && n >= 0) {
        lineDrawing_ = true;
        return;
      }
      lineDrawing_ = false;
      if (n != font_) pending_ |= P_CHARACTER;
      font_ = n < 0 ? 0 : n;
      return;
    }
    case FS: {
      const int16_t n = readNumber();
      if (n > 0 && n != size_) {
        size_ = n;
        charWidth_ = static_cast<int16_t>(std::min(6 * n, 30000));
        pending_ |= P_CHARACTER;
      }
      return;
    }
    case DEFF: {
      const int16_t n = std::max<int16_t>(0, readNumber());
      defaultFont_ = font_ = n < 0 ? 0 : n;
      return;
    }
    case CF: {
      // A colour index beyond the table is ignored.
      const int16_t n = std::max<int16_t>(0, readNumber());
      if (static_cast<size_t>(n) < colours_.size() && n != colour_) {
        colour_ = n;
        pending_ |= P_CHARACTER;
      }
      return;
    }
    case ANSI: consumeDelimiter(); charset_ = CHARSET_ANSI; return;
    case PC: consumeDelimiter(); charset_ = CHARSET_PC; return;
    case PCA: consumeDelimiter(); charset_ = CHARSET_PCA; return;
    case MAC: consumeDelimiter(); charset_ = CHARSET_MAC; return;
    case QL:
    case QC:
    case QR:
    case QJ:
      consumeDelimiter();
      alignment_ = word == QC ? Q_CENTER : word == QR ? Q_RIGHT : word == QJ ? Q_JUSTIFY : 0;
      pending_ |= P_ALIGNMENT;
      return;
    case PARD: resetParagraph(); return;
    case LI:
    case FI:
    case RI: {
      const int16_t n = readNumber();
      const int16_t v = n == -1 ? 0 : n;
      (word == LI ? left_ : word == FI ? firstLine_ : right_) = v;
      pending_ |= P_PARAGRAPH;
      return;
    }
    case TQR:
    case TQC:
    case TQDEC:
    case TLDOT:
    case TLHYPH:
    case TLUL:
    case TLTH:
    case TX: {
      // The first tab word of a paragraph starts a table of its own.
      if (!tabWordSeen_) {
        tabs_.clear();
        tabWordSeen_ = true;
      }
      if (word == TX) {
        const int16_t n = readNumber();
        if (n >= 0 && static_cast<int>(tabs_.size()) < MAX_TABS) tabs_.push_back({n, nextKind_, nextLeader_});
        std::sort(tabs_.begin(), tabs_.end(), [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
        nextKind_ = 'N';
        nextLeader_ = 0;
        tabsFromTx_ = true;
        pending_ |= P_TABS;
        return;
      }
      consumeDelimiter();
      switch (word) {
        case TQR: nextKind_ = 'R'; break;
        case TQC: nextKind_ = 'C'; break;
        case TQDEC: nextKind_ = 'D'; break;
        case TLDOT: nextLeader_ = '.'; break;
        case TLHYPH: nextLeader_ = '-'; break;
        case TLUL: nextLeader_ = '_'; break;
        default: nextLeader_ = '='; break;
      }
      return;
    }
    case DEFTAB: {
      const int16_t n = readNumber();
      if (n > 0) {
        defaultTab_ = n;
        if (!tabWordSeen_) {
          defaultTabs();
          pending_ |= P_TABS;
        }
      }
      return;
    }
    case PAPERW:
    case MARGL:
    case MARGR: {
      const int16_t n = readNumber();
      if (n < 0) return;
      (word == PAPERW ? pageWidth_ : word == MARGL ? leftMargin_ : rightMargin_) = n;
      // The left margin stays 5 columns left of the right one.
      if (rightColumn() - leftColumn() < 5) rightMargin_ = std::max<int32_t>(0, pageWidth_ - leftMargin_ - 5 * TWIPS_PER_COLUMN);
      pending_ |= P_PARAGRAPH;
      return;
    }
    case CHPGN: consumeDelimiter(); flushPending(); writeCode(io_, Code::PAGE_NUMBER); return;
    case HEADERY:
    case FOOTERY: {
      const int16_t n = readNumber();
      if (n < 0) return;
      const Code margin = word == HEADERY ? Code::HEADER_MARGIN : Code::FOOTER_MARGIN;
      const Code position = word == HEADERY ? Code::HEADER_POSITION : Code::FOOTER_POSITION;
      beginCode(io_, margin);
      writeDecimalParam(io_, static_cast<uint16_t>(n / 240));
      endCode(io_);
      beginCode(io_, position);
      writeDecimalParam(io_, static_cast<uint16_t>(n / 240));
      writeDecimalParam(io_, static_cast<uint16_t>(n));
      endCode(io_);
      return;
    }
    case SBKNONE: consumeDelimiter(); breakKind_ = 0; return;
    case SBKPAGE: consumeDelimiter(); breakKind_ = 1; return;
    case SBKCOL: consumeDelimiter(); breakKind_ = 2; return;
    case SBKEVEN: consumeDelimiter(); breakKind_ = 3; return;
    case SBKODD: consumeDelimiter(); breakKind_ = 4; return;
    case SECTD: consumeDelimiter(); breakKind_ = 1; return;
    case SECT:
      // Without text columns a section that breaks the page is a hard page.
      if (breakKind_ == 1 || breakKind_ == 3 || breakKind_ == 4) hardPage();
      else consumeDelimiter();
      return;
    case COLUMN: hardPage(); return;
    case PGNSTART:
    case PGNSTARTS: {
      int16_t n = readNumber();
      if (n == 0) return;
      if (n < 0) n = 1;
      if (static_cast<unsigned>(n) != pageNumber_) {
        beginCode(io_, Code::PAGE_NUMBER_START);
        for (const unsigned v : {pageNumber_ >> 8, pageNumber_ & 0xFF, static_cast<unsigned>(n) >> 8,
                                 static_cast<unsigned>(n) & 0xFF})
          writeHexByteParam(io_, static_cast<uint8_t>(v));
        endCode(io_);
        pageNumber_ = static_cast<unsigned>(n);
      }
      return;
    }
    case PAPERH:
    case MARGT:
    case MARGB: pageLengthWord(word); return;
    case SA: {
      const int16_t n = readNumber();
      if (n >= 0) spaceAfter_ = n;
      return;
    }
    case SB: {
      const int16_t n = readNumber();
      if (n <= 0) return;
      flushPending();
      beginCode(io_, Code::SPACE_BEFORE);
      writeDecimalParam(io_, static_cast<uint16_t>(n));
      writeDecimalParam(io_, static_cast<uint16_t>(n / 240));
      endCode(io_);
      for (int t = n; t >= 240; t -= 240) {
        beginCode(io_, Code::HNL);
        writeDecimalParam(io_, 1);
        endCode(io_);
      }
      return;
    }
    case KEEP:
      consumeDelimiter();
      beginCode(io_, Code::KEEP_TOGETHER);
      writeDecimalParam(io_, 2);
      endCode(io_);
      return;
    case LANG: {
      const int16_t n = readNumber();
      if (n > 0 && n != language_) {
        language_ = n;
        beginCode(io_, Code::LANGUAGE);
        writeDecimalParam(io_, static_cast<uint16_t>(n));
        endCode(io_);
      }
      return;
    }
    case CHFTN:
      consumeDelimiter();
      if (destination_ != Destination::FOOTNOTE) footnoteNumberWanted_ = true;
      return;
    case FTNSTART: {
      const int16_t n = readNumber();
      if (n > 0) footnoteNumber_ = static_cast<unsigned>(n);
      return;
    }
    case ENDNOTES: consumeDelimiter(); noteKind_ = 2; return;
    case FTNBJ:
    case FTNTJ: consumeDelimiter(); noteKind_ = 0; return;
    case FONTTBL: consumeDelimiter(); readFontTable(); return;
    case COLORTBL: consumeDelimiter(); readColourTable(); return;
    case FIELD: readField(); return;
    case PICT: consumeDelimiter(); readPicture(); return;
    case HEADER:
    case HEADERL:
    case HEADERR:
    case HEADERF:
    case FOOTER:
    case FOOTERL:
    case FOOTERR:
    case FOOTERF:
      if (destination_ != Destination::NONE) break;
      beginHead(word);
      return;
    case FOOTNOTE:
      if (destination_ != Destination::NONE) break;
      beginFootnote();
      return;
    case BIN: skipBinary(readLong()); return;
    case FTNCN: passThroughGroup(wordName(word)); return;
    // Destinations whose text is not shown: passed over with their group.
    case STYLESHEET:
    case INFO:
    case OBJDATA:
    case OBJCLASS:
    case OBJTOPIC:
    case OBJITEM:
    case OBJNAME:
    case OBJSECT:
    case OBJALIAS:
    case ANNOTATION:
    case ATNID:
    case BKMKSTART:
    case BKMKEND:
    case PNTXTB:
    case PNTXTA:
      skipGroup();
      return;
    default:
      break;
  }
  skipUnknownParameter();
}

}  // namespace vxr::conv::ms::rtf
