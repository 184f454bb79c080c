#include "viewer/hex_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace vxr::viewer;

namespace {

// An editor over a file held in a string; writes go into it, and may be
// made to fail or to stop short.
struct Fixture {
  std::string file;
  int write_limit = -1;  // bytes a write may still take; -1: any
  bool fail_writes = false, fail_reads = false;
  SaveAnswer answer = SaveAnswer::YES;
  int questions = 0;
  std::unique_ptr<HexEdit> e = std::make_unique<HexEdit>();

  explicit Fixture(size_t size, int rows = 19) {
    for (size_t i = 0; i < size; ++i) file += char(i * 7 + i / 256);
    e->file_size = size;
    e->rows = rows;
    e->read = [this](uint64_t at, uint8_t* buf, int count) {
      if (fail_reads || at > file.size()) return -1;
      const size_t n = std::min(size_t(count), file.size() - size_t(at));
      std::memcpy(buf, file.data() + at, n);
      return int(n);
    };
    e->write = [this](uint64_t at, const uint8_t* bytes, int count) {
      if (fail_writes) return -1;
      if (write_limit >= 0) count = std::min(count, write_limit), write_limit -= count;
      file.replace(size_t(at), size_t(count), reinterpret_cast<const char*>(bytes), size_t(count));
      return count;
    };
    e->ask_save = [this](HexEdit& edit) {
      ++questions;
      if (answer == SaveAnswer::YES && save_changes(edit) != SaveResult::SAVED) return SaveAnswer::CANCEL;
      return answer;
    };
    if (size) read_hex_window(*e, 0);
  }
  uint64_t at() const { return cursor_position(*e); }
  // The cursor always stands on a byte of the file, on a row with a line.
  void check() const {
    ASSERT_LT(at(), e->file_size);
    ASSERT_GE(e->cursor_row, 0);
    ASSERT_LT(e->cursor_row, e->rows);
    ASSERT_LT(e->first_line + e->cursor_row, e->line_count);
  }
};

}  // namespace

// On files of every awkward size the cursor reaches the last byte and the
// first one again: by End and Home, byte by byte with Right and Left, and
// page by page with PgDn and PgUp.
TEST(HexEdit, EveryByteCanBeReached) {
  for (size_t size : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(4095), size_t(4096), size_t(4097),
                      size_t(5000), size_t(70000)}) {
    for (int rows : {19, 2}) {
      SCOPED_TRACE("size " + std::to_string(size) + " rows " + std::to_string(rows));
      Fixture f(size, rows);
      cursor_end(*f.e);
      EXPECT_EQ(f.at(), size - 1);
      f.check();
      cursor_home(*f.e);
      EXPECT_EQ(f.at(), 0u);
      EXPECT_EQ(f.e->window_offset, 0u);

      uint64_t steps = 0;
      for (; steps < 2 * size + 2 && !(f.at() == size - 1 && f.e->low_nibble); ++steps) {
        cursor_right(*f.e);
        f.check();
      }
      EXPECT_EQ(steps, 2 * size - 1);  // two digits a byte
      cursor_right(*f.e);
      EXPECT_EQ(f.at(), size - 1);
      for (uint64_t i = 0; i < 2 * size + 2 && (f.at() != 0 || f.e->low_nibble); ++i) cursor_left(*f.e);
      EXPECT_EQ(f.at(), 0u);
      EXPECT_EQ(f.e->first_line, 0);

      for (uint64_t before = ~0ull; first_row_position(*f.e) != before;) {
        before = first_row_position(*f.e);
        cursor_page_down(*f.e);
        f.check();
      }
      EXPECT_TRUE(f.e->at_end);
      EXPECT_EQ(f.e->first_line + std::min(f.e->rows, f.e->line_count), f.e->line_count);
      for (int i = 0; i < 300; ++i) cursor_down(*f.e), f.check();
      for (int i = 0; i < 40; ++i) cursor_right(*f.e);
      EXPECT_EQ(f.at(), size - 1);
      for (int i = 0; i < 10000 && first_row_position(*f.e) != 0; ++i) cursor_page_up(*f.e), f.check();
      for (int i = 0; i < 300; ++i) cursor_up(*f.e);
      for (int i = 0; i < 40; ++i) cursor_left(*f.e);
      EXPECT_EQ(f.at(), 0u);
    }
  }
}

// End on a 5000-byte file reads the window at 5000 - 1024 rounded down to
// 16; the cursor lands on the last byte.
TEST(HexEdit, EndWindowOfAFiveThousandByteFile) {
  Fixture f(5000);
  cursor_end(*f.e);
  EXPECT_EQ(f.e->window_offset, 3968u);
  EXPECT_EQ(f.at(), 4999u);
  EXPECT_EQ(f.e->first_line + f.e->rows, f.e->line_count);  // the last line on the last row
  EXPECT_FALSE(f.e->low_nibble);
}

// Random keys on random sizes: the cursor never leaves the file, and the
// window never holds more than the file.
TEST(HexEdit, RandomKeysKeepTheCursorOnTheFile) {
  void (*const keys[])(HexEdit&) = {cursor_up,      cursor_down,      cursor_left, cursor_right,
                                    cursor_page_up, cursor_page_down, cursor_home, cursor_end};
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 60; ++round) {
    const size_t size = 1 + next(round % 3 ? 9000 : 40);
    Fixture f(size, 1 + int(next(24)));
    for (int k = 0; k < 400; ++k) {
      keys[next(8)](*f.e);
      f.check();
      ASSERT_LE(f.e->window_offset + uint64_t(f.e->window_length), size);
    }
  }
}

// Hex digits change the half under the cursor and move on; other letters
// change nothing; the character pane takes any character, Backspace too.
TEST(HexEdit, TypingInBothPanes) {
  Fixture f(5000);
  EXPECT_TRUE(type_character(*f.e, '4'));
  EXPECT_TRUE(f.e->low_nibble);
  EXPECT_TRUE(type_character(*f.e, '1'));
  EXPECT_EQ(f.e->buffer[0], 0x41);
  EXPECT_EQ(f.at(), 1u);
  EXPECT_FALSE(type_character(*f.e, 'g'));
  EXPECT_EQ(f.e->buffer[1], uint8_t(f.file[1]));
  EXPECT_TRUE(type_character(*f.e, 'c'));  // the high half of byte 1
  EXPECT_EQ(f.e->buffer[1], 0xC0 | (uint8_t(f.file[1]) & 0x0F));
  switch_pane(*f.e);
  EXPECT_TRUE(type_character(*f.e, 'A'));
  EXPECT_EQ(f.e->buffer[1], 0x41);
  EXPECT_TRUE(type_character(*f.e, 0x08));
  EXPECT_EQ(f.e->buffer[2], 0x08);
  char text[HEX_LINE_TEXT + 1];
  hex_line_text(*f.e, 0, text);
  EXPECT_EQ(std::string(text).substr(0, 19), " 000000   41 41 08 ");
  EXPECT_EQ(std::string(text).substr(HEX_CHARS_AT, 3), "AA\x08");
  EXPECT_TRUE(f.e->modified);
  EXPECT_EQ(f.file[0], char(0));  // nothing written yet
}

// A save writes only the changed bytes, in place; a short write is a full
// disk and a failed one a write failure, both keeping the changes.
TEST(HexEdit, SaveWritesTheChangesInPlace) {
  Fixture f(5000);
  const std::string before = f.file;
  cursor_page_down(*f.e);
  type_character(*f.e, 'f'), type_character(*f.e, 'f');
  const uint64_t changed = f.at() - 1;
  f.write_limit = 0;
  EXPECT_EQ(save_changes(*f.e), SaveResult::DISK_FULL);
  EXPECT_TRUE(f.e->modified);
  f.fail_writes = true;
  EXPECT_EQ(save_changes(*f.e), SaveResult::WRITE_FAILURE);
  EXPECT_TRUE(f.e->modified);
  EXPECT_EQ(f.file, before);
  f.fail_writes = false;
  f.write_limit = -1;
  EXPECT_EQ(save_changes(*f.e), SaveResult::SAVED);
  EXPECT_FALSE(f.e->modified);
  ASSERT_EQ(f.file.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    if (i != changed) {
      ASSERT_EQ(f.file[i], before[i]) << i;
    }
  EXPECT_EQ(uint8_t(f.file[changed]), 0xFF);
}

// The question before a window move: Esc keeps the edits and the window
// where it is, N drops them, Y writes them; F8 reads the window again.
TEST(HexEdit, SaveQuestionAndUndo) {
  Fixture f(70000);
  type_character(*f.e, '0'), type_character(*f.e, '0');
  f.answer = SaveAnswer::CANCEL;
  cursor_end(*f.e);
  EXPECT_EQ(f.questions, 1);
  EXPECT_EQ(f.e->window_offset, 0u);
  EXPECT_TRUE(f.e->modified);
  EXPECT_EQ(f.e->buffer[0], 0);
  f.answer = SaveAnswer::NO;
  cursor_end(*f.e);
  EXPECT_EQ(f.at(), 69999u);
  cursor_home(*f.e);
  EXPECT_EQ(f.e->buffer[0], uint8_t(f.file[0]));
  type_character(*f.e, '1');
  f.answer = SaveAnswer::YES;
  cursor_end(*f.e);
  EXPECT_EQ(uint8_t(f.file[0]), 0x10);
  EXPECT_EQ(f.questions, 3);
  // Undo: the bytes from the file again, the first row kept, no question.
  cursor_page_up(*f.e);
  const int first = f.e->first_line;
  type_character(*f.e, 'a');
  undo_changes(*f.e);
  EXPECT_FALSE(f.e->modified);
  EXPECT_EQ(f.e->first_line, first);
  EXPECT_EQ(0, std::memcmp(f.e->buffer, f.file.data() + f.e->window_offset, size_t(f.e->window_length)));
  EXPECT_EQ(f.questions, 3);
}

// A read that fails, or brings fewer bytes than the file holds there, is
// reported and leaves the window where it was.
TEST(HexEdit, AFailedOrShortReadIsReported) {
  for (bool cut : {false, true}) {
    Fixture f(70000);
    if (cut) f.file.resize(60000);  // the file shrank after its size was taken
    else f.fail_reads = true;
    cursor_end(*f.e);
    EXPECT_TRUE(f.e->read_failed);
    EXPECT_EQ(f.e->window_offset, 0u);
  }
}
