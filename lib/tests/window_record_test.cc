#include "lib/window_record.h"

#include <gtest/gtest.h>

#include "host/tests/host_rig.h"
#include "platform/bios/keys.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

namespace {

WindowSpec small_window() {
  WindowSpec s;
  s.left = 10, s.top = 5, s.width = 30, s.height = 8;
  s.frame_style = 2;
  s.flags = WF_TITLE_DIVIDER | WF_HOT_LETTERS;
  uint8_t colors[8] = {0, 1, 4, 1, 2, 3, 8, 4};
  std::copy_n(colors, 8, s.colors);
  s.items = {{WI_SELECTABLE, 2, 3, 6, 0x1111, "Open", "Open a file"},
             {WI_SELECTABLE, 12, 3, 6, 0x2222, "Close", "Close it"}};
  s.title = "Pick";
  return s;
}

// Items on a grid: three rows, a plain text line, an "F2" label, a "%" text.
WindowSpec grid(uint8_t window_flags) {
  WindowSpec s;
  s.width = 40, s.height = 10;
  s.window_flags = window_flags;
  s.items = {{WI_SELECTABLE, 2, 2, 6, 1, "Alpha", ""},   {WI_SELECTABLE, 12, 2, 6, 2, "Beta", ""},
             {WI_SELECTABLE, 22, 2, 6, 3, "Gamma", ""},  {WI_SELECTABLE, 2, 4, 6, 4, "Delta", ""},
             {WI_SELECTABLE, 22, 4, 6, 5, "Epsilon", ""}, {0, 12, 4, 6, 6, "note", ""},
             {WI_SELECTABLE, 2, 6, 8, 7, "F2 Save", ""}, {WI_SELECTABLE, 12, 6, 6, 8, "%pct", ""}};
  return s;
}

}  // namespace

TEST(WindowRecord, DrawsFrameTitleItemsAndStatus) {
  std::vector<uint8_t> bytes = build_window_record(small_window());
  WindowRecord w(bytes);
  ASSERT_TRUE(w.valid());
  HostRig r;
  r.host->host_set_output_mode(8);
  window_draw(*r.host, w);
  EXPECT_EQ(r.host->host_set_output_mode(0), 8);  // the caller's colour set is back
  std::string row5 = r.row_text(5), row7 = r.row_text(7), row8 = r.row_text(8), row12 = r.row_text(12);
  EXPECT_EQ(row5.substr(9, 2), "\xC9\xCD");
  EXPECT_EQ(row5.substr(38, 1), "\xBB");
  EXPECT_EQ(row12.substr(9, 1), "\xC8");
  EXPECT_EQ(row7.substr(9, 3), "\xC7\xC4\xC4");  // divider two rows below the top
  EXPECT_EQ(row7.substr(38, 1), "\xB6");
  EXPECT_EQ(r.row_text(6).substr(22, 4), "Pick");  // centred: 10 + (28 - 4) / 2 + 1
  EXPECT_EQ(row8.substr(10, 8), " Open   ");
  EXPECT_EQ(r.row_attrs(8).substr(20, 16), "7070707070707070");  // current item
  EXPECT_EQ(row8.substr(20, 8), " Close  ");
  EXPECT_EQ(r.row_attrs(8).substr(40, 8), "1B1E1B1B");  // its hot letter
  EXPECT_EQ(r.row_text(11).substr(11, 28), "Open a file                \xBA");
  EXPECT_EQ(r.row_attrs(11).substr(22, 2), "1E");
  // Another item current: the status line is rewritten whole.
  WindowRecord(bytes).set_current(2);
  window_draw_item(*r.host, w, 1);
  window_draw_item(*r.host, w, 2);
  EXPECT_EQ(r.row_text(11).substr(11, 27), "Close it                   ");
  EXPECT_EQ(w.value(), 0x2222);
}

TEST(WindowRecord, MarkersBracketsAndLongTitles) {
  WindowSpec s = small_window();
  s.window_flags = WW_BRACKETS;
  s.title = std::string(29, 'T');  // one more than the inner width
  std::vector<uint8_t> bytes = build_window_record(s);
  HostRig r;
  window_draw(*r.host, WindowRecord(bytes));
  EXPECT_EQ(r.row_text(6).find('T'), std::string::npos);
  EXPECT_EQ(r.row_text(8).substr(10, 9), "\x10Open   \x11");
  EXPECT_EQ(r.row_attrs(8).substr(20, 2), "3E");
  EXPECT_EQ(r.row_text(8).substr(20, 9), "\xAE" "Close  \xAF");
}

TEST(WindowRecord, Keys) {
  using namespace vxr::bios;
  struct Case {
    uint8_t window_flags, from;
    uint16_t key;
    uint8_t to, bits;
  } cases[] = {
      {WW_WRAP, 3, KW_RIGHT, 1, WC_MOVED},  // the leftmost of the nearest row band
      {0, 3, KW_RIGHT, 3, 0},               // no wrap: stays
      {0, 2, KW_DOWN, 8, WC_MOVED},         // nearest column, the plain line skipped
      {0, 5, KW_LEFT, 4, WC_MOVED},         // same row before nearer rows
      {0, 1, KW_UP, 1, 0},
      {WW_WRAP, 1, KW_UP, 7, WC_MOVED},
      {0, 8, KW_TAB, 1, WC_MOVED},
      {0, 1, KW_SHIFT_TAB, 8, WC_MOVED},
      {0, 1, 0x3920, 2, WC_MOVED},  // Space
      {0, 5, KW_HOME, 1, WC_MOVED},
      {0, 2, KW_PGDN, 8, WC_MOVED},
      {0, 1, KW_F1 + 0x100, 7, WC_MOVED | WC_CHOSEN},  // F2 chooses the "F2" label
      {0, 1, key_for_char('f'), 1, 0},                 // which does not answer to "f"
      {0, 1, key_for_char('e'), 5, WC_MOVED | WC_CHOSEN},
      {0, 4, key_for_char('D'), 4, WC_CHOSEN},  // itself, after wrapping once
      {0, 1, key_for_char('n'), 1, 0},          // a plain line cannot be chosen
      {0, 3, KW_ENTER, 3, WC_CHOSEN},
  };
  for (const auto& c : cases) {
    WindowSpec s = grid(c.window_flags);
    s.current = c.from;
    std::vector<uint8_t> bytes = build_window_record(s);
    WindowRecord w(bytes);
    w.set_byte(WIN_CHANGE, 0xFF);
    window_key(w, c.key);
    EXPECT_EQ(w.current(), c.to) << std::hex << c.key << " from " << int(c.from);
    EXPECT_EQ(w.change_bits(), c.bits) << std::hex << c.key << " from " << int(c.from);
    EXPECT_EQ(w.value(), c.to);
  }
}

TEST(WindowRecord, HotLettersAndMouse) {
  std::vector<uint8_t> bytes = build_window_record(grid(0));
  WindowRecord w(bytes);
  EXPECT_EQ(item_hot_letter(w, 1), 0u);
  EXPECT_EQ(item_hot_letter(w, 8), std::nullopt);  // a "%" text
  EXPECT_EQ(item_function_key(w, 7), bios::KW_F1 + 0x100);
  WindowSpec s;
  s.items = {{WI_SELECTABLE | (3 << 2), 1, 1, 5, 0, "[ab]Xy", ""},  // position 2 given
             {WI_SELECTABLE, 1, 2, 5, 0, "[ab]Xy", ""},
             {WI_SELECTABLE, 1, 3, 5, 0, "F10 go", ""}};
  std::vector<uint8_t> b2 = build_window_record(s);
  WindowRecord w2(b2);
  EXPECT_EQ(item_hot_letter(w2, 1), 2u);
  EXPECT_EQ(item_hot_letter(w2, 2), 4u);
  EXPECT_EQ(item_function_key(w2, 3), 0x4400);
  // Mouse: row and column 0-based; one column of margin at the left.
  EXPECT_EQ(window_item_at(w, 2, 12), 2);  // screen row 3, column 13 = 1 + 12
  EXPECT_EQ(window_item_at(w, 2, 11), 2);
  EXPECT_EQ(window_item_at(w, 2, 10), 0);
  EXPECT_EQ(window_item_at(w, 4, 12), 0);  // the plain line
  WindowRecord(bytes).set_byte(WIN_CURRENT, 3);
  WindowSpec st = grid(0);
  st.items[5].flags = WI_SELECTABLE | WI_START;
  std::vector<uint8_t> b3 = build_window_record(st);
  WindowRecord w3(b3);
  window_start(w3);
  EXPECT_EQ(w3.current(), 6);
}

// Texts, counts and record lengths come from files: nothing reads past the bytes.
TEST(WindowRecord, BoundedByItsBytes) {
  std::vector<uint8_t> bytes = build_window_record(small_window());
  // Cut inside the first item's text: it ends where the bytes end.
  size_t text = WindowRecord(bytes).item(1).text_offset;
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + text + 2);
  WindowRecord c(cut);
  EXPECT_EQ(c.item_text(1), "Op");
  EXPECT_EQ(c.item_status(1), "");
  EXPECT_EQ(c.item_text(2), "");  // its offset lies past the end
  // A count that claims more items than the bytes hold.
  std::vector<uint8_t> head(bytes.begin(), bytes.begin() + WIN_ITEMS + 8);
  WindowRecord h(head);
  EXPECT_FALSE(h.valid());
  EXPECT_EQ(h.item_count(), 1);
  HostRig r;
  window_draw(*r.host, h);  // refused: nothing drawn
  EXPECT_EQ(r.row_text(5), std::string(80, ' '));
  window_key(h, bios::KW_TAB);
  EXPECT_EQ(h.current(), 1);
}

TEST(WindowRecord, FilesOfRecords) {
  std::vector<uint8_t> file(RECORD_FILE_HEADER, 0);
  WindowSpec a = small_window(), b = small_window();
  a.name = "D1";
  b.name = "E3";
  for (const WindowSpec* s : {&a, &b}) {
    std::vector<uint8_t> rec = build_window_record(*s);
    file.insert(file.end(), rec.begin(), rec.end());
  }
  file[RECORD_FILE_COUNT] = 2;
  ASSERT_TRUE(window_record_at(file, 2));
  EXPECT_EQ(window_record_at(file, 2)->name(), "E3");
  EXPECT_EQ(find_window_record(file, "D1")->name(), "D1");
  EXPECT_FALSE(find_window_record(file, "ZZ"));
  EXPECT_FALSE(window_record_at(file, 3));
  EXPECT_FALSE(window_record_at(file, 0));
  // A length that cannot hold the record's items, or runs past the file.
  std::vector<uint8_t> bad = file;
  bad[RECORD_FILE_HEADER + WIN_LENGTH] = 0x10;
  bad[RECORD_FILE_HEADER + WIN_LENGTH + 1] = 0;
  EXPECT_FALSE(window_record_at(bad, 1));
  bad = file;
  bad[RECORD_FILE_HEADER + WIN_LENGTH + 1] = 0x7F;
  EXPECT_FALSE(window_record_at(bad, 1));
  bad = file;
  bad[RECORD_FILE_COUNT] = 9;
  EXPECT_FALSE(window_record_at(bad, 3));
}

TEST(WindowRecord, TheMostItemsACountByteHolds) {
  // 255 items: every walk over them must end (an 8-bit counter would wrap).
  WindowSpec s;
  s.width = 70, s.height = 20;
  s.window_flags = WW_WRAP;
  for (int i = 0; i < 255; i++) s.items.push_back({WI_SELECTABLE, uint8_t(1 + i % 16 * 4), uint8_t(1 + i / 16), 3, uint16_t(i + 1), "x", ""});
  std::vector<uint8_t> bytes = build_window_record(s);
  WindowRecord w(bytes);
  ASSERT_EQ(w.item_count(), 255);
  HostRig r;
  window_draw(*r.host, w);
  for (uint16_t key : {bios::KW_END, bios::KW_RIGHT, bios::KW_DOWN, bios::KW_TAB, bios::key_for_char('q')}) window_key(w, key);
  EXPECT_EQ(w.current(), 1);  // End, then wrapped Right and Down, then Tab
}
