// The RTF reader's dispatch: one row per control word it acts on, searched
// in order, and the small handlers that only set state. A word of the word
// table without a row is read with its parameter and dropped.
#include <algorithm>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/rtf_reader.h"

namespace vxr::conv::ms::rtf {

namespace {
// The quotes, bullet and dashes: the ANSI character in the low byte, the
// Macintosh one in the high byte.
constexpr int16_t pair(int ansi, int mac) { return static_cast<int16_t>(ansi | (mac << 8)); }
constexpr int16_t NONE = 0;
}  // namespace

#define ROW(word, code, handler) {word, static_cast<int16_t>(code), &Reader::handler}

const DispatchRow Reader::DISPATCH[] = {
    // paragraph ends, pages, tabs
    ROW(PAR, NONE, onParagraphEnd), ROW(LINE, NONE, onParagraphEnd), ROW(PAGE, NONE, onHardPage),
    ROW(PAGEBB, NONE, onHardPage), ROW(TAB, NONE, onTab),
    // character attributes
    ROW(B, A_BOLD, onSwitch), ROW(UL, A_UNDERLINE, onSwitch), ROW(ULD, A_UNDERLINE, onSwitch),
    ROW(ULW, A_UNDERLINE, onSwitch), ROW(ULNONE, NONE, onUnderlineNone), ROW(I, A_ITALIC, onSwitch),
    ROW(SCAPS, A_SMALL_CAPS, onSwitch), ROW(CAPS, A_CAPS, onSwitch), ROW(STRIKE, A_STRIKE, onSwitch),
    ROW(SHAD, A_SHADOW, onSwitch), ROW(ULDB, A_DOUBLE, onSwitch), ROW(UP, A_SUPER, onScript),
    ROW(DN, A_SUB, onScript), ROW(V, A_HIDDEN, onSwitch), ROW(PLAIN, NONE, onPlain),
    ROW(REVISED, A_REVISED, onSwitch), ROW(OUTL, A_OUTLINE, onSwitch),
    // fonts and colours
    ROW(F, NONE, onFont), ROW(FS, NONE, onFont), ROW(DEFF, NONE, onFont), ROW(COLORTBL, NONE, onColour),
    ROW(CF, NONE, onColour), ROW(CB, NONE, onColour),
    // paragraph
    ROW(QC, Q_CENTER, onAlignment), ROW(QR, Q_RIGHT, onAlignment), ROW(QJ, Q_JUSTIFY, onAlignment),
    ROW(QL, 0, onAlignment), ROW(PARD, NONE, onPard), ROW(RI, NONE, onIndent), ROW(LI, NONE, onIndent),
    ROW(FI, NONE, onIndent), ROW(SL, NONE, onLineSpacing), ROW(SA, NONE, onSpaceAfter),
    ROW(SB, NONE, onSpaceBefore), ROW(KEEP, NONE, onKeep),
    // tabs
    ROW(TX, NONE, onTabWord), ROW(TQR, 'R', onTabWord), ROW(TQC, 'C', onTabWord), ROW(TQDEC, 'D', onTabWord),
    ROW(TLDOT, '.', onTabWord), ROW(TLHYPH, '-', onTabWord), ROW(TLUL, '_', onTabWord),
    ROW(TLTH, '=', onTabWord), ROW(DEFTAB, NONE, onDefaultTab),
    // page and section
    ROW(MARGL, NONE, onMargin), ROW(MARGR, NONE, onMargin), ROW(PAPERW, NONE, onMargin),
    ROW(PAPERH, NONE, onPageLength), ROW(MARGT, NONE, onPageLength), ROW(MARGB, NONE, onPageLength),
    ROW(PGWSXN, NONE, onSectionPage), ROW(PGHSXN, NONE, onSectionPage), ROW(LANDSCAPE, NONE, onOrientation),
    ROW(LNDSCPSXN, NONE, onOrientation), ROW(GUTTER, NONE, onGutter), ROW(SECTD, NONE, onSectionDefaults),
    ROW(SECT, NONE, onSection), ROW(SBKNONE, 0, onBreakKind), ROW(SBKPAGE, 1, onBreakKind),
    ROW(SBKCOL, 2, onBreakKind), ROW(SBKEVEN, 3, onBreakKind), ROW(SBKODD, 4, onBreakKind),
    ROW(COLS, NONE, onColumns), ROW(COLSX, NONE, onColumns), ROW(COLUMN, NONE, onColumnBreak),
    ROW(VERTALC, NONE, onVerticalCentre), ROW(HEADERY, NONE, onHeadDistance),
    ROW(FOOTERY, NONE, onHeadDistance), ROW(TITLEPG, NONE, onTitlePage), ROW(LANG, NONE, onLanguage),
    // page numbers and line numbers
    ROW(CHPGN, NONE, onPageNumber), ROW(PGNSTART, NONE, onPageNumberStart),
    ROW(PGNSTARTS, NONE, onPageNumberStart), ROW(PGNDEC, 0, onPageNumberStyle),
    ROW(PGNUCRM, 5, onPageNumberStyle), ROW(PGNLCRM, 4, onPageNumberStyle), ROW(PGNUCLTR, 2, onPageNumberStyle),
    ROW(PGNLCLTR, 3, onPageNumberStyle), ROW(LINEMOD, NONE, onLineNumbering), ROW(LINEX, NONE, onLineNumbering),
    ROW(LINESTARTS, NONE, onLineNumbering), ROW(LINESTART, NONE, onLineNumbering),
    ROW(LINERESTART, NONE, onLineNumbering), ROW(LINEPPAGE, NONE, onLineNumbering),
    ROW(LINECONT, NONE, onLineNumbering),
    // tables
    ROW(CELL, NONE, onCell), ROW(CELLX, NONE, onCellX), ROW(TRGAPH, NONE, onTableGap), ROW(TRLEFT, NONE, onIgnored),
    ROW(TROWD, NONE, onRowDefinition), ROW(TRQL, 0, onRowAlignment), ROW(TRQR, 3, onRowAlignment),
    ROW(TRQC, 2, onRowAlignment), ROW(TRRH, NONE, onRowHeight), ROW(CLMGF, NONE, onMerge),
    ROW(CLMRG, NONE, onMerge), ROW(INTBL, NONE, onInTable), ROW(ROW, NONE, onRow),
    ROW(CLBRDRB, 0x00F0, onBorderSide), ROW(CLBRDRT, 0xF000, onBorderSide), ROW(CLBRDRL, 0x0F00, onBorderSide),
    ROW(CLBRDRR, 0x000F, onBorderSide), ROW(BRDRB, 0x00F0, onBorderSide), ROW(BRDRT, 0xF000, onBorderSide),
    ROW(BRDRL, 0x0F00, onBorderSide), ROW(BRDRR, 0x000F, onBorderSide), ROW(BOX, 0xFFFF, onBorderSide),
    ROW(BRDRS, 1, onBorderStyle), ROW(BRDRTH, 5, onBorderStyle), ROW(BRDRSH, 8, onBorderStyle),
    ROW(BRDRDB, 2, onBorderStyle), ROW(BRDRDOT, 4, onBorderStyle), ROW(BRDRHAIR, 7, onBorderStyle),
    // positioned frames
    ROW(POSX, 0, onFrameWord), ROW(POSXC, 2, onFrameWord), ROW(POSXI, 4, onFrameWord), ROW(POSXL, 1, onFrameWord),
    ROW(POSXO, 5, onFrameWord), ROW(POSXR, 3, onFrameWord), ROW(POSY, 0, onFrameWord), ROW(POSYIL, 4, onFrameWord),
    ROW(POSYT, 1, onFrameWord), ROW(POSYC, 2, onFrameWord), ROW(POSYB, 3, onFrameWord), ROW(ABSW, NONE, onFrameWord),
    ROW(ABSH, NONE, onFrameWord), ROW(DXFRTEXT, NONE, onFrameWord), ROW(PVMRG, 0, onFrameWord),
    ROW(PVPG, 1, onFrameWord), ROW(PHMRG, 0, onFrameWord), ROW(PHPG, 1, onFrameWord), ROW(PHCOL, 2, onFrameWord),
    // special characters, character sets, the version
    ROW(CHDATE, NONE, onDateTime), ROW(CHTIME, NONE, onDateTime), ROW(LQUOTE, pair(145, 212), onSpecialCharacter),
    ROW(RQUOTE, pair(146, 213), onSpecialCharacter), ROW(LDBLQUOTE, pair(147, 210), onSpecialCharacter),
    ROW(RDBLQUOTE, pair(148, 211), onSpecialCharacter), ROW(BULLET, pair(149, 165), onSpecialCharacter),
    ROW(EMDASH, pair(151, 209), onSpecialCharacter), ROW(ENDASH, pair(150, 208), onSpecialCharacter),
    ROW(ANSI, CHARSET_ANSI, onCharacterSet), ROW(PC, CHARSET_PC, onCharacterSet),
    ROW(PCA, CHARSET_PCA, onCharacterSet), ROW(MAC, CHARSET_MAC, onCharacterSet), ROW(RTF, NONE, onIgnored),
    // destinations
    ROW(FONTTBL, NONE, onDestination), ROW(STYLESHEET, NONE, onDestination), ROW(S, NONE, onDestination),
    ROW(INFO, NONE, onDestination), ROW(HEADER, NONE, onDestination), ROW(HEADERL, NONE, onDestination),
    ROW(HEADERR, NONE, onDestination), ROW(HEADERF, NONE, onDestination), ROW(FOOTER, NONE, onDestination),
    ROW(FOOTERL, NONE, onDestination), ROW(FOOTERR, NONE, onDestination), ROW(FOOTERF, NONE, onDestination),
    ROW(FOOTNOTE, NONE, onDestination), ROW(CHFTN, NONE, onDestination), ROW(FTNSTART, NONE, onDestination),
    ROW(FTNBJ, NONE, onDestination), ROW(FTNTJ, NONE, onDestination), ROW(ENDNOTES, NONE, onDestination),
    ROW(FIELD, NONE, onDestination), ROW(PICT, NONE, onDestination), ROW(BIN, NONE, onDestination),
    ROW(OBJDATA, NONE, onDestination), ROW(OBJCLASS, NONE, onDestination), ROW(OBJTOPIC, NONE, onDestination),
    ROW(OBJITEM, NONE, onDestination), ROW(OBJNAME, NONE, onDestination), ROW(OBJSECT, NONE, onDestination),
    ROW(OBJALIAS, NONE, onDestination), ROW(ANNOTATION, NONE, onDestination), ROW(ATNID, NONE, onDestination),
    ROW(BKMKSTART, NONE, onDestination), ROW(BKMKEND, NONE, onDestination), ROW(BKMKPUB, NONE, onDestination),
    ROW(XE, NONE, onDestination), ROW(TC, NONE, onDestination), ROW(FTNCN, NONE, onDestination),
    ROW(PNTXTB, NONE, onDestination), ROW(PNTXTA, NONE, onDestination),
    // A second row for lquote, never reached: the first row of a word is the one used.
    ROW(LQUOTE, pair(145, 212), onSpecialCharacter),
};
#undef ROW

const size_t Reader::DISPATCH_ROWS = std::size(DISPATCH);

void Reader::dispatch(Word word) {
  static_assert(std::size(DISPATCH) == 190);
  for (const DispatchRow& row : DISPATCH) {
    if (row.word != word) continue;
    (this->*row.handler)(word, row.code);
    return;
  }
  skipUnknownParameter();
}

void Reader::onIgnored(Word, int16_t) { skipUnknownParameter(); }

void Reader::onParagraphEnd(Word word, int16_t) { paragraphEnd(word == LINE); }

void Reader::onTab(Word, int16_t) {
  consumeDelimiter();
  tabCharacter();
}

void Reader::onSwitch(Word word, int16_t bit) {
  // Inside an index entry v marks the entry's text as hidden.
  if (word == V && inIndexEntry_) {
    entryHidden_ = readSwitch();
    return;
  }
  // Underlining goes on in words alone after ulw, continuously after ul or uld.
  if (word == UL || word == ULD || word == ULW) {
    const uint8_t mode = word == ULW ? 0 : 2;
    if (mode != underlineMode_) {
      beginCode(io_, roleCode("underline-mode"));
      writeHexByteParam(io_, underlineMode_);
      writeHexByteParam(io_, mode);
      endCode(io_);
      underlineMode_ = mode;
    }
  }
  attributeWord(static_cast<uint16_t>(bit));
}

void Reader::onUnderlineNone(Word, int16_t) {
  consumeDelimiter();
  if (wanted_ & (A_UNDERLINE | A_DOUBLE)) pending_ |= P_CHARACTER;
  wanted_ = static_cast<uint16_t>(wanted_ & ~(A_UNDERLINE | A_DOUBLE));
}

void Reader::onScript(Word, int16_t bit) {
  const int16_t n = readNumber();
  const uint16_t before = wanted_;
  wanted_ = n != 0 ? static_cast<uint16_t>(wanted_ | bit) : static_cast<uint16_t>(wanted_ & ~bit);
  if (before != wanted_) pending_ |= P_CHARACTER;
}

void Reader::onPlain(Word, int16_t) { plain(); }

void Reader::onFont(Word word, int16_t) {
  if (word == FS) {
    const int16_t n = readNumber();
    if (n > 0 && n != size_) {
      size_ = n;
      charWidth_ = static_cast<int16_t>(std::min(6 * n, 30000));
      pending_ |= P_CHARACTER;
    }
    return;
  }
  // Font 0 is a font like any other (the reader's "no parameter").
  const int16_t n = std::max<int16_t>(0, readNumber());
  if (word == DEFF) {
    defaultFont_ = font_ = n;
    return;
  }
  if (n == lineDrawFont_) {
    lineDrawing_ = true;
    return;
  }
  lineDrawing_ = false;
  if (n != font_) pending_ |= P_CHARACTER;
  font_ = n;
}

void Reader::onColour(Word word, int16_t) {
  if (word == COLORTBL) {
    consumeDelimiter();
    readColourTable();
    return;
  }
  const int16_t n = std::max<int16_t>(0, readNumber());
  // The background colour is not kept; a colour beyond the table is ignored.
  if (word == CB) return;
  if (static_cast<size_t>(n) < colours_.size() && n != colour_) {
    colour_ = n;
    pending_ |= P_CHARACTER;
  }
}

void Reader::onAlignment(Word, int16_t flag) {
  consumeDelimiter();
  alignment_ = static_cast<uint16_t>(flag);
  alignmentSaid_ = true;
  pending_ |= P_ALIGNMENT;
}

void Reader::onPard(Word, int16_t) { resetParagraph(); }

void Reader::onIndent(Word word, int16_t) {
  const int16_t n = readNumber();
  const int16_t v = n == -1 ? 0 : n;
  (word == LI ? left_ : word == FI ? firstLine_ : right_) = v;
  if (word != RI) indentSaid_ = true;
  // What this paragraph has written already stays.
  if (!(word == RI ? marginWritten_ : firstIndentWritten_)) pending_ |= P_PARAGRAPH;
}

void Reader::onLineSpacing(Word, int16_t) {
  int16_t n = readNumber();
  if (n == -1) return;
  if (n < 0) n = static_cast<int16_t>(n == INT16_MIN ? INT16_MAX : -n);
  // A spacing below the font size is no spacing the page can show.
  const int32_t spacing = n < size_ ? 240 : n;
  if (spacing != lineSpacing_) pending_ |= P_PARAGRAPH;
  lineSpacing_ = spacing;
}

void Reader::onSpaceAfter(Word, int16_t) {
  const int16_t n = readNumber();
  if (n >= 0) spaceAfter_ = n;
}

void Reader::onSpaceBefore(Word, int16_t) {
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
}

void Reader::onKeep(Word, int16_t) {
  consumeDelimiter();
  beginCode(io_, Code::KEEP_TOGETHER);
  writeDecimalParam(io_, 2);
  endCode(io_);
}

void Reader::onTabWord(Word word, int16_t kindOrLeader) {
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
  if (word == TQR || word == TQC || word == TQDEC) nextKind_ = static_cast<uint8_t>(kindOrLeader);
  else nextLeader_ = static_cast<uint8_t>(kindOrLeader);
}

void Reader::onDefaultTab(Word, int16_t) {
  const int16_t n = readNumber();
  if (n <= 0) return;
  defaultTab_ = n;
  if (!tabWordSeen_) {
    defaultTabs();
    pending_ |= P_TABS;
  }
}

void Reader::onLanguage(Word, int16_t) {
  const int16_t n = readNumber();
  if (n <= 0 || n == language_) return;
  language_ = n;
  beginCode(io_, Code::LANGUAGE);
  writeDecimalParam(io_, static_cast<uint16_t>(n));
  endCode(io_);
}

void Reader::onSpecialCharacter(Word, int16_t characters) {
  consumeDelimiter();
  const int ansi = characters & 0xFF, mac = (characters >> 8) & 0xFF;
  highCharacter(charset_ == CHARSET_MAC ? mac : ansi);
}

void Reader::onCharacterSet(Word, int16_t set) {
  consumeDelimiter();
  charset_ = set;
}

void Reader::onDestination(Word word, int16_t) {
  switch (word) {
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
    case STYLESHEET: readStyleSheet(); return;
    case S: onStyle(); return;
    case INFO: readInfoGroup(); return;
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
    case BKMKSTART:
    case BKMKEND:
    case BKMKPUB: readBookmark(word); return;
    case XE:
    case TC: beginIndexEntry(word); return;
    case ANNOTATION:
    case ATNID: beginAnnotation(word); return;
    case PNTXTB:
    case PNTXTA: skipListText(); return;
    // Destinations whose text is not shown: passed over with their group.
    default: skipGroup(); return;
  }
  skipUnknownParameter();
}

}  // namespace vxr::conv::ms::rtf
