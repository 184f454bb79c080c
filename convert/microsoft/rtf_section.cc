// What the RTF page and section words do: page size, margins and
// orientation, newspaper columns, section breaks and their flush, page
// numbers and their styles, line numbering.
#include <algorithm>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/rtf_reader.h"

namespace vxr::conv::ms::rtf {

namespace {

// RTF measures in twips, 1440 to the inch, so a column is a tenth of an inch. Adding 72 before the
// division rounds to the nearest column.
constexpr int TWIPS_PER_COLUMN = 144;

bool breaksPage(int kind) { return kind == 1 || kind == 3 || kind == 4; }

}  // namespace

// The margins code from the columns last written to these positions.
void Reader::writeMargins(int32_t left, int32_t right) {
  // A position halfway between two columns goes up on the left and down on the right: 792 twips
  // gives column 6 as a left margin but 5 as a right one.
  const int l = static_cast<int>((left + 72) / TWIPS_PER_COLUMN);
  const int r = static_cast<int>((right + 71) / TWIPS_PER_COLUMN);
  decimalCode(io_, Code::MARGINS, {writtenLeftColumn_, writtenRightColumn_, l, r, static_cast<int>(left),
                                   static_cast<int>(right)});
  // The next margins code names these as its old columns, so they change only after this one is
  // written.
  writtenLeftColumn_ = static_cast<int16_t>(l);
  writtenRightColumn_ = static_cast<int16_t>(r);
}

void Reader::writePageWidth() {
  decimalCode(io_, roleCode("page-width"), {static_cast<int>((pageWidth_ + 72) / TWIPS_PER_COLUMN),
                                            static_cast<int>(pageWidth_)});
}

void Reader::onMargin(Word word, int16_t) {
  const int16_t n = readNumber();
  if (n < 0) return;
  // The paper width is set at all three levels, so sectionFlush finds no difference to write and
  // onSectionDefaults has a value to return to.
  if (word == PAPERW) documentWidth_ = sectionWidth_ = pageWidth_ = n;
  else (word == MARGL ? leftMargin_ : rightMargin_) = n;
  // The left margin stays 5 columns left of the right one: the right one moves.
  if (rightColumn() - leftColumn() < 5)
    rightMargin_ = std::max<int32_t>(0, pageWidth_ - leftMargin_ - 5 * TWIPS_PER_COLUMN);
  if (word == PAPERW) writePageWidth();
  // The right margin is a distance from the right edge, but the code takes a position from the
  // left: width 12240 and margin 1440 give 10800.
  writeMargins(std::max<int32_t>(0, leftMargin_), pageWidth_ - std::max<int32_t>(0, rightMargin_));
  if (word == MARGL) tabsSet_ = true;
  pending_ |= P_PARAGRAPH;
}

void Reader::onPageLength(Word word, int16_t) { pageLengthWord(word); }

void Reader::onSectionPage(Word word, int16_t) {
  const int16_t n = readNumber();
  if (n <= 0) return;
  (word == PGWSXN ? sectionWidth_ : sectionLength_) = n;
  // Nothing is written yet; sectionFlush compares the width with the one in force.
  pending_ |= P_SECTION;
}

void Reader::onOrientation(Word word, int16_t) {
  consumeDelimiter();
  if (word == LANDSCAPE) {
    // The whole document: at once, and every section after.
    documentOrientation_ = sectionOrientation_ = writtenOrientation_ = 1;
    // writtenOrientation_ already holds 1, so sectionFlush does not write this code a second time.
    decimalCode(io_, roleCode("page-orientation"), {1});
    return;
  }
  // This lasts only until onSectionDefaults brings back the document's orientation.
  sectionOrientation_ = 1;
  pending_ |= P_SECTION;
}

void Reader::onGutter(Word, int16_t) {
  const int16_t n = readNumber();
  if (n < 0) return;
  decimalCode(io_, roleCode("binding-gutter"), {(n + 72) / TWIPS_PER_COLUMN});
}

void Reader::onVerticalCentre(Word, int16_t) {
  consumeDelimiter();
  writeCode(io_, roleCode("vertical centring"));
}

void Reader::onTitlePage(Word, int16_t) {
  consumeDelimiter();
  titlePage_ = true;
}

void Reader::onHeadDistance(Word word, int16_t) {
  const int16_t n = readNumber();
  if (n < 0) return;
  const bool head = word == HEADERY;
  (head ? headerLines_ : footerLines_) = n / 240;
  // Lines are 240 twips and a part line is dropped: 720 gives 3, 700 gives 2. The position code
  // below also carries the exact twips.
  decimalCode(io_, head ? Code::HEADER_MARGIN : Code::FOOTER_MARGIN, {n / 240});
  decimalCode(io_, head ? Code::HEADER_POSITION : Code::FOOTER_POSITION, {n / 240, n});
}

void Reader::onBreakKind(Word, int16_t kind) {
  consumeDelimiter();
  // The kind has no effect until onSection sets breakPending_ and sectionFlush reads both.
  breakKind_ = kind;
}

void Reader::onColumns(Word word, int16_t) {
  const int16_t n = readNumber();
  // The lower bound of 1 also keeps the divisions by columnCount_ in sectionFlush from dividing by
  // zero.
  if (word == COLS) columnCount_ = std::clamp<int>(n, 1, 50);
  else if (n >= 0) columnSpacing_ = n;
  pending_ |= P_SECTION;
}

void Reader::onColumnBreak(Word, int16_t) {
  if (!inColumns()) {
    hardPage();
    return;
  }
  consumeDelimiter();
  // Pending codes and the end of the alignment must stand before the break, in the column they
  // belong to.
  flushPending();
  endAlignment();
  writeCode(io_, Code::HCB);
  lineWidth_ = 0;
}

void Reader::onSectionDefaults(Word, int16_t) {
  consumeDelimiter();
  // The code names the old style as well as the new, so it is written before the field is cleared.
  if (pageNumberStyle_ != 0) decimalCode(io_, roleCode("page-number-style"), {pageNumberStyle_, 0});
  pageNumberStyle_ = 0;
  if (headerLines_ != 3) decimalCode(io_, Code::HEADER_MARGIN, {3});
  if (footerLines_ != 3) decimalCode(io_, Code::FOOTER_MARGIN, {3});
  headerLines_ = footerLines_ = 3;
  // Numbering is turned off here because sectionFlush writes only numbering that is requested.
  // With both records reset, it stays quiet until LINEMOD asks again.
  if (writtenLineNumbering_.requested) {
    beginCode(io_, roleCode("line-numbering"));
    for (int i = 0; i < 4; ++i) writeHexByteParam(io_, 0);
    endCode(io_);
  }
  lineNumbering_ = writtenLineNumbering_ = LineNumbering{};
  // Columns and page geometry are only stored here; sectionFlush closes open columns and writes
  // what differs.
  columnCount_ = 1;
  columnSpacing_ = 720;
  breakKind_ = 1;
  sectionWidth_ = documentWidth_;
  sectionLength_ = documentLength_;
  sectionOrientation_ = documentOrientation_;
  pending_ |= P_SECTION;
}

void Reader::onSection(Word, int16_t) {
  consumeDelimiter();
  // Set before the flush, since sectionFlush reads this flag to decide on a break and then clears
  // it.
  breakPending_ = true;
  pending_ |= P_SECTION;
  flushPending();
}

// A page ends here: the next page's number, its lines counted from the top.
void Reader::sectionBreak() {
  writeCode(io_, Code::HNP);
  ++pageNumber_;
  lineCount_ = 0;
  lineWidth_ = 0;
  // The held head follows the page break, so that it comes after the title page.
  writeHeldHead();
}

void Reader::closeColumns() {
  if (!columnsOpen_) return;
  writeCode(io_, roleCode("columns-end"));
  columnsOpen_ = false;
  openColumnCount_ = 1;
}

// Compares what the section asks for with what was last written and writes only the differences. A
// second call with nothing changed writes nothing.
void Reader::sectionFlush() {
  if (lineNumbering_.requested && !(lineNumbering_ == writtenLineNumbering_)) {
    beginCode(io_, roleCode("line-numbering"));
    writeHexByteParam(io_, 0);
    writeHexByteParam(io_, 0);
    // The mode plus 2 fills the top two bits and the count the low five: mode 1 with a count of 5
    // gives 3 * 64 + 5 = 197. A count above 31 loses its higher bits.
    writeHexByteParam(io_, static_cast<uint8_t>((lineNumbering_.mode + 2) * 64 + (lineNumbering_.countBy & 31)));
    writeHexByteParam(io_, static_cast<uint8_t>(lineNumbering_.distance));
    endCode(io_);
    writtenLineNumbering_ = lineNumbering_;
  }
  if (sectionWidth_ != pageWidth_) {
    pageWidth_ = sectionWidth_;
    writePageWidth();
    // The right margin's position depends on the page width, so a new width needs new margins even
    // if neither margin changed.
    writeMargins(std::max<int32_t>(0, leftMargin_), pageWidth_ - std::max<int32_t>(0, rightMargin_));
  }
  if (sectionOrientation_ != writtenOrientation_) {
    decimalCode(io_, roleCode("page-orientation"), {sectionOrientation_});
    writtenOrientation_ = sectionOrientation_;
  }
  bool pageBreak = breakPending_ && breaksPage(breakKind_);
  if (columnCount_ > 1) {
    if (columnsOpen_ && openColumnCount_ == columnCount_ && openColumnSpacing_ == columnSpacing_) {
      // The same columns stay open across the section; a break that does not end the page moves to
      // the next column instead.
      if (breakPending_ && !pageBreak) writeCode(io_, Code::HCB);
    } else {
      closeColumns();
      const int gap = columnSpacing_ / TWIPS_PER_COLUMN;
      const int left = leftColumn(), right = rightColumn();
      // One gap is added so that each column has its own, then taken off again: left 10, right 75,
      // gap 5 and two columns give (5 + 75 - 10) / 2 - 5 = 30, so 10 to 40 and 45 to 75.
      const int width = (gap + right - left) / columnCount_ - gap;
      // This is the step from one column's start to the next, gap included. Width 12240, margins
      // 1440 and spacing 720 give 5040 for two columns, each 4320 wide.
      const int32_t twips = (columnSpacing_ + pageWidth_ - leftMargin_ - rightMargin_) / columnCount_;
      if (pageBreak) {
        // The page ends before the new columns are defined, so they start on the new page.
        // Clearing pageBreak stops the test at the end from breaking again.
        sectionBreak();
        pageBreak = false;
      }
      beginCode(io_, roleCode("columns"));
      writeHexByteParam(io_, 5);
      writeDecimalParam(io_, static_cast<uint16_t>(columnCount_));
      for (int k = 0; k < columnCount_; ++k) {
        const int start = left + k * (width + gap);
        writeDecimalParam(io_, static_cast<uint16_t>(std::max(0, start)));
        // The last column ends at the right margin itself and so takes up what the division left
        // over.
        writeDecimalParam(io_, static_cast<uint16_t>(std::max(0, k == columnCount_ - 1 ? right : start + width)));
        writeDecimalParam(io_, 0);
      }
      for (int k = 0; k < columnCount_; ++k) {
        const int32_t start = leftMargin_ + k * twips;
        writeDecimalParam(io_, static_cast<uint16_t>(std::max<int32_t>(0, start)));
        writeDecimalParam(io_, static_cast<uint16_t>(std::max<int32_t>(0, start + twips - columnSpacing_)));
        writeDecimalParam(io_, 0);
      }
      endCode(io_);
      writeCode(io_, roleCode("columns-start"));
      columnsOpen_ = true;
      openColumnCount_ = columnCount_;
      openColumnSpacing_ = columnSpacing_;
      columnWidth_ = std::max<int32_t>(charWidth_, twips - columnSpacing_);
    }
  } else {
    // Closed ahead of the page break below, which then falls outside the columns.
    closeColumns();
  }
  if (pageBreak) sectionBreak();
  breakPending_ = false;
}

void Reader::onPageNumber(Word, int16_t) {
  consumeDelimiter();
  flushPending();
  writeCode(io_, Code::PAGE_NUMBER);
}

void Reader::onPageNumberStart(Word, int16_t) {
  int16_t n = readNumber();
  if (n == 0) return;
  if (n < 0) n = 1;
  if (static_cast<unsigned>(n) == pageNumber_) return;
  // Styles 4 and 5 mark the new number's high byte with 0x80, a bit that a positive int16_t leaves
  // free: 300 is written as 0x81, 0x2C instead of 0x01, 0x2C.
  const bool roman = pageNumberStyle_ == 4 || pageNumberStyle_ == 5;
  beginCode(io_, Code::PAGE_NUMBER_START);
  for (const unsigned v : {pageNumber_ >> 8, pageNumber_ & 0xFF, (static_cast<unsigned>(n) >> 8) + (roman ? 0x80 : 0),
                           static_cast<unsigned>(n) & 0xFF})
    writeHexByteParam(io_, static_cast<uint8_t>(v));
  endCode(io_);
  pageNumber_ = static_cast<unsigned>(n);
}

void Reader::onPageNumberStyle(Word, int16_t style) {
  consumeDelimiter();
  if (style == pageNumberStyle_) return;
  decimalCode(io_, roleCode("page-number-style"), {pageNumberStyle_, style});
  pageNumberStyle_ = style;
}

void Reader::onLineNumbering(Word word, int16_t) {
  switch (word) {
    case LINEMOD: {
      const int16_t n = readNumber();
      if (n > 0) {
        // Only LINEMOD with a positive count requests numbering; distance, start or mode alone
        // make sectionFlush write nothing.
        lineNumbering_.requested = true;
        lineNumbering_.countBy = n;
      }
      break;
    }
    case LINEX: {
      const int16_t n = readNumber();
      // The distance is cut down to whole columns, not rounded as the margins are: 360 twips gives
      // 2.
      if (n >= 0) lineNumbering_.distance = n / TWIPS_PER_COLUMN;
      break;
    }
    case LINESTARTS:
    case LINESTART: {
      const int16_t n = readNumber();
      if (n > 0) lineNumbering_.start = n;
      break;
    }
    case LINEPPAGE: consumeDelimiter(); lineNumbering_.mode = 1; break;
    default: consumeDelimiter(); lineNumbering_.mode = 0; break;
  }
  pending_ |= P_SECTION;
}

void Reader::onDateTime(Word word, int16_t) {
  consumeDelimiter();
  // What is pending goes out first, so the date or time stands after the codes that apply to it.
  flushPending();
  writeDateTime(word == CHDATE ? "2/1/5" : "8:9 0");
}

}  // namespace vxr::conv::ms::rtf
