// A text-column section as the output pass lays it out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/idf_write.h"
#include "convert/output/pass_buffer.h"
#include "convert/output/pass_input.h"

namespace vxr::conv {

// The text of a column section, sorted into one buffer per column, handed
// out as the columns' lines side by side: a line of every column in turn,
// each but the last ending with a tab to the next column, for as long as any
// column has text. A row ends with a row mark in every column: the next row
// starts below the tallest cell of the one before, whatever its cells' lines
// were. Rows are a table's, a group of parallel columns, or a page of
// newspaper columns; a section whose columns are read one after another
// once has no mark.
class ColumnSection final : public ByteSource {
 public:
  ColumnSection(Engine& engine, int count) {
    columns_.reserve(static_cast<size_t>(count));
    // Pages of 8 KB: a long section spills to disk seldom (with pages of a
    // few hundred bytes each column reopened its spill file that often).
    for (int k = 0; k < count; ++k) columns_.emplace_back(engine);
  }

  PassBuffer& text(int column) { return columns_[static_cast<size_t>(column)].text; }
  void endRow() {
    for (Column& c : columns_) c.text.putByte(ROW_MARK);
  }
  bool finished() const { return done_ && at_ == pending_.size(); }

  int nextByte() override {
    for (;;) {
      if (at_ < pending_.size()) return static_cast<uint8_t>(pending_[at_++]);
      if (done_) return -1;
      if (!inLine_) {
        if (turn_ == 0 && !startRound()) {
          // The end of the columns follows their text.
          done_ = true;
          putCode(Code::COLUMNS_OFF);
          continue;
        }
        if (!hasText(columns_[turn_])) {
          endTurn();
          continue;
        }
        inLine_ = true;
        codeAt_ = -1;
      }
      Column& column = columns_[turn_];
      const int c = column.peek();
      if (c < 0 || c == ROW_MARK) {
        // The column's text ends without a line end of its own.
        endTurn();
        continue;
      }
      column.take();
      if (endsLine(c)) {
        inLine_ = false;
        turn_ = (turn_ + 1) % columns_.size();
      }
      return c;
    }
  }

 private:
  // No column text holds a NUL: text is 20h-7Fh, codes are whole and a
  // copied code ends at a NUL.
  static constexpr uint8_t ROW_MARK = 0;
  static constexpr uint32_t TEXT_SIZE = 16384;

  struct Column {
    explicit Column(Engine& engine) : text(engine, TEXT_SIZE) {}
    PassBuffer text;
    int ahead = -2;  // the next byte, read already; -2 none
    int peek() {
      if (ahead == -2) ahead = text.getByte();
      return ahead;
    }
    void take() { ahead = -2; }
  };

  static bool hasText(Column& c) {
    const int b = c.peek();
    return b >= 0 && b != ROW_MARK;
  }

  // Whether another round of lines is due: some column has text in this
  // row, or, all at their row's end, in the next row.
  bool startRound() {
    for (;;) {
      bool marked = false;
      for (Column& c : columns_) {
        if (hasText(c)) return true;
        marked = marked || c.peek() == ROW_MARK;
      }
      if (!marked) return false;
      for (Column& c : columns_)
        if (c.peek() == ROW_MARK) c.take();
    }
  }

  // The column's turn ends with its line end, its own or one made for it.
  void endTurn() {
    putCode(turn_ + 1 < columns_.size() ? Code::TAB : Code::HNL);
    inLine_ = false;
    turn_ = (turn_ + 1) % columns_.size();
  }

  void putCode(Code code) {
    struct Into {
      std::string& s;
      void putByte(uint8_t b) { s.push_back(static_cast<char>(b)); }
    } into{pending_};
    pending_.clear();
    at_ = 0;
    writeCode(into, code);
  }

  // Follows the codes of a column line: ESC, GS, three letters, parameters,
  // RS. A line ends after a TAB or HNL code.
  bool endsLine(int c) {
    if (codeAt_ < 0) {
      if (c == IDF_ESC) codeAt_ = 0;
      return false;
    }
    ++codeAt_;
    if (codeAt_ >= 2 && codeAt_ <= 4) letters_[codeAt_ - 2] = static_cast<char>(c);
    if (codeAt_ < 5 || c != IDF_RS) return false;
    codeAt_ = -1;
    const int32_t number = packCodeName(letters_);
    return number == codeNumber(Code::TAB) || number == codeNumber(Code::HNL);
  }

  std::vector<Column> columns_;
  size_t turn_ = 0;      // the column whose line comes next
  bool inLine_ = false;  // its line has begun
  int codeAt_ = -1;      // the byte's place in a code, -1 in the text
  char letters_[3] = {};
  std::string pending_;  // a code made here, handed out before anything else
  size_t at_ = 0;
  bool done_ = false;
};

}  // namespace vxr::conv
