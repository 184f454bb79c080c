// Text columns: the text between COLUMNS_ON and COLUMNS_OFF is sorted into
// one buffer per column, and the columns' lines, side by side, are read
// next, laid out with a tab stop at every column's start.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "convert/engine/idf_read.h"
#include "convert/engine/idf_write.h"
#include "convert/output/column_section.h"
#include "convert/output/output_pass.h"

namespace vxr::conv {

namespace {

bool isOneOf(int32_t number, std::initializer_list<Code> codes) {
  for (Code c : codes)
    if (codeNumber(c) == number) return true;
  return false;
}

// The line end of a column: a tab to the next column, or the end of the
// line after the last one.
Code columnLineEnd(int column, int count) { return column < count - 1 ? Code::TAB : Code::HNL; }

}  // namespace

void OutputPass::onColumnDefinition(PassBuffer&) {
  readHexParam(in_);
  // The count comes from the document; there is room for 50 columns.
  const int count = std::clamp<int>(static_cast<int16_t>(readDecimalParam(in_)), 0, MAX_TEXT_COLUMNS);
  columnCount_ = count;
  for (int column = 0; column < count; ++column) {
    const int16_t start = static_cast<int16_t>(readDecimalParam(in_));
    readDecimalParam(in_);
    readDecimalParam(in_);
    if (column > 0) columnStarts_[column] = bounded(start, 0, MAX_COLUMN);
  }
  skipToCodeEnd(in_);
}

void OutputPass::onColumnsOn(PassBuffer&) {
  skipToCodeEnd(in_);
  if (section_ != nullptr && !section_->finished()) {
    // Only text and characters come out of a section; a section inside one
    // is no document's.
    markBadData();
    return;
  }
  in_.endDetour();
  section_.reset();
  const int count = std::clamp(columnCount_, 1, MAX_TEXT_COLUMNS);
  if (!columnsOn_) savedTabs_ = tabs_;
  columnsOn_ = true;
  line_.column = 0;
  tabs_.count = 0;
  for (int column = 1; column < count; ++column) tabs_.add(columnStarts_[column]);

  // Distribute the text into the columns.
  auto section = std::make_unique<ColumnSection>(engine_, count);
  int current = 0;
  // A forced line break is written with the hard new line after it, as one
  // line end: the new line ends no second line.
  bool afterBreak = false;
  for (;;) {
    const int c = getByte();
    if (c < 0) break;
    if (c >= 0x20 && c <= 0x7F) {
      section->text(current).putByte(static_cast<uint8_t>(c));
      afterBreak = false;
      continue;
    }
    if (c != IDF_ESC) {
      markBadData();
      continue;
    }
    if (const int gs = getByte(); gs != IDF_GS) {
      if (gs == IDF_ESC) in_.ungetByte(gs);
      // The stream breaks here: what was collected is still laid out, and
      // the rest goes through the main loop as it stands.
      markBadData();
      break;
    }
    const int32_t number = readCodeName();
    if (number == -2) continue;
    // Characters go with their column's text, whole; other codes go.
    if (isOneOf(number, {Code::EXTENDED_CHAR, Code::CONTROL_CHAR, Code::HARD_SPACE, Code::REQUIRED_SPACE,
                         Code::HARD_HYPHEN})) {
      copyCode(number, section->text(current));
      afterBreak = false;
      continue;
    }
    skipCode(in_);
    if (number == codeNumber(Code::COLUMNS_OFF)) break;
    const bool wasAfterBreak = afterBreak;
    afterBreak = false;
    const bool columnBreak = isOneOf(number, {Code::HCB, Code::SOFT_COLUMN_BREAK});
    const bool pageBreak = isOneOf(number, {Code::HNP, Code::SOFT_NEW_PAGE});
    const bool last = current + 1 == count;
    if (columnBreak && !last) {
      ++current;
    } else if (isOneOf(number, {Code::TABLE_ROW, Code::TABLE_ROW_END}) || columnBreak ||
               (pageBreak && (last || current > 0))) {
      // Back to the first column: a table's next row, the next group of
      // parallel columns, the next page of newspaper columns. Each begins
      // below the tallest column of the one before.
      section->endRow();
      current = 0;
    } else if (pageBreak) {
      // (in the first of the columns already: it goes on there)
    } else if (number == codeNumber(Code::HNL) && wasAfterBreak) {
      // (the break's own new line)
    } else if (isOneOf(number, {Code::HARD_HYPHEN_EOL, Code::SOFT_HYPHEN_EOL, Code::HNL, Code::SNL,
                                Code::LINE_BREAK})) {
      writeCode(section->text(current), columnLineEnd(current, count));
      afterBreak = number == codeNumber(Code::LINE_BREAK);
    } else {
      // A code that moves nothing leaves a break and its new line together.
      afterBreak = wasAfterBreak;
    }
  }

  // The columns' lines are read next, then the end of the columns, then the
  // input after them.
  section_ = std::move(section);
  in_.detour(section_.get());
}

// A code whose name has been read, from its parameters up to its RS, into
// a column's text as a whole code.
void OutputPass::copyCode(int32_t number, PassBuffer& into) {
  into.putByte(IDF_ESC);
  into.putByte(IDF_GS);
  for (const char letter : codeLetters(static_cast<uint16_t>(number))) into.putByte(static_cast<uint8_t>(letter));
  for (int b; (b = getByte()) >= 0;) {
    if (b == IDF_ESC || b == 0) {
      // Not a character's parameter: the code ends here.
      in_.ungetByte(b);
      break;
    }
    into.putByte(static_cast<uint8_t>(b));
    if (b == IDF_RS) return;
  }
  into.putByte(IDF_RS);
}

void OutputPass::onColumnsOff(PassBuffer&) {
  skipToCodeEnd(in_);
  if (section_ != nullptr && section_->finished()) {
    // Its buffers and spill files go now, not at the next section.
    in_.endDetour();
    section_.reset();
  }
  if (!columnsOn_) return;
  tabs_ = savedTabs_;
  columnsOn_ = false;
}

}  // namespace vxr::conv
