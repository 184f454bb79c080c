// Text columns: the text between COLUMNS_ON and COLUMNS_OFF is sorted into
// one buffer per column, the columns' lines are interleaved, and the result
// goes back into the input to be laid out with a tab stop at every column's
// start.
#include <algorithm>
#include <vector>

#include "convert/engine/idf_read.h"
#include "convert/engine/idf_write.h"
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
  const int count = std::clamp(columnCount_, 1, MAX_TEXT_COLUMNS);
  if (!columnsOn_) savedTabs_ = tabs_;
  columnsOn_ = true;
  line_.column = 0;
  tabs_.count = 0;
  for (int column = 1; column < count; ++column) tabs_.add(columnStarts_[column]);

  // Distribute the text into the columns.
  std::vector<PassBuffer> columns;
  columns.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) columns.emplace_back(engine_, 512);
  int current = 0;
  for (;;) {
    const int c = getByte();
    if (c < 0) break;
    if (c >= 0x20 && c <= 0x7F) {
      columns[current].putByte(static_cast<uint8_t>(c));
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
      copyCode(number, columns[current]);
      continue;
    }
    skipCode(in_);
    if (number == codeNumber(Code::COLUMNS_OFF)) break;
    if (isOneOf(number, {Code::HCB, Code::SOFT_COLUMN_BREAK})) {
      current = (current + 1) % count;
    } else if (isOneOf(number, {Code::TABLE_ROW_END, Code::HNP, Code::SOFT_NEW_PAGE})) {
      current = 0;
    } else if (isOneOf(number, {Code::HARD_HYPHEN_EOL, Code::SOFT_HYPHEN_EOL, Code::HNL, Code::SNL,
                                Code::LINE_BREAK})) {
      writeCode(columns[current], columnLineEnd(current, count));
    }
  }

  // Interleave: a line of every column in turn, for as long as any column
  // has text left.
  PassBuffer mixed(engine_, 512);
  auto anyLeft = [&] {
    for (const PassBuffer& column : columns)
      if (!column.empty()) return true;
    return false;
  };
  while (anyLeft()) {
    for (int k = 0; k < count; ++k) {
      bool ended = false;
      for (int c; !ended && (c = columns[k].getByte()) >= 0;) {
        mixed.putByte(static_cast<uint8_t>(c));
        if (c != IDF_ESC) continue;
        // A code in a column's text: a character, or the TAB or HNL that
        // ends the column's line. Its GS and name follow, then the rest up
        // to its RS.
        char letters[3] = {};
        for (int i = -1; i < 3; ++i) {
          const int b = columns[k].getByte();
          mixed.putByte(static_cast<uint8_t>(b));
          if (i >= 0) letters[i] = static_cast<char>(b);
        }
        for (int b; (b = columns[k].getByte()) >= 0;) {
          mixed.putByte(static_cast<uint8_t>(b));
          if (b == IDF_RS) break;
        }
        const int32_t number = packCodeName(letters);
        ended = number == codeNumber(Code::TAB) || number == codeNumber(Code::HNL);
      }
      if (!ended) writeCode(mixed, columnLineEnd(k, count));
    }
  }

  // Back into the input, the text first, then the end of the columns.
  const auto off = codeLetters(codeNumber(Code::COLUMNS_OFF));
  for (const int b : {int{IDF_RS}, int{off[2]}, int{off[1]}, int{off[0]}, int{IDF_GS}, int{IDF_ESC}}) in_.ungetByte(b);
  for (int c; (c = mixed.popByte()) >= 0;) in_.ungetByte(c);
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
  if (!columnsOn_) return;
  tabs_ = savedTabs_;
  columnsOn_ = false;
}

}  // namespace vxr::conv
