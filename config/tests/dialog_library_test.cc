// The dialog engine on small dialogs built from source by the builder:
// finding, key moves, hot keys, the field editor and screen scripts.
#include "config/dialog_library.h"

#include <gtest/gtest.h>

#include <deque>

#include "lib/record_source.h"
#include "platform/bios/keys.h"
#include "platform/bios/tests/rig.h"

using namespace vxr;
using namespace vxr::config;

namespace {

std::vector<uint8_t> library(const std::string& source) {
  lib::RecordSource src;
  std::string error;
  EXPECT_TRUE(lib::parse_record_source(source, "t.dlg", &src, &error)) << error;
  std::vector<uint8_t> lib;
  EXPECT_TRUE(lib::build_dialog_library(src, &lib, &error)) << error;
  return lib;
}

const char COLUMN[] =
    "dialog COL\n  at 1 1\n  size 60 12\n"
    "  item 1 6 2 4 1 \"Aone\"\n  item 1 6 4 4 2 \"Btwo\"\n  item 1 6 6 4 3 \"F10 x\"\n  item 1 6 8 4 4 \"F1 y\"\n"
    "end\n";

struct Keys {
  std::deque<uint16_t> q;
  std::function<std::optional<uint16_t>()> hook() {
    return [this]() -> std::optional<uint16_t> {
      if (q.empty()) return std::nullopt;
      uint16_t k = q.front();
      q.pop_front();
      return k;
    };
  }
};

}  // namespace

TEST(DialogLibrary, FindMoveAndHotKeys) {
  std::vector<uint8_t> lib = library(COLUMN);
  EXPECT_TRUE(check_dialog_library(lib));
  auto d = find_dialog(lib, "col");  // lower case finds the upper-case name
  ASSERT_TRUE(d);
  EXPECT_EQ(dialog_width(*d), 60);
  bios::Rig r;
  ScreenLibrary s(*r);
  DialogEngine e(s);
  e.dialog_handle_key(*d, bios::KW_LEFT);  // every item at column 6: no move
  EXPECT_EQ(d->current(), 1);
  EXPECT_EQ(d->change_bits(), 0);
  e.dialog_handle_key(*d, bios::KW_DOWN);
  EXPECT_EQ(d->current(), 2);
  EXPECT_EQ(d->change_bits(), lib::WC_MOVED);
  e.dialog_handle_key(*d, bios::KW_F1 + 9 * 0x100);  // F10 reaches "F10 x"
  EXPECT_EQ(d->current(), 3);
  EXPECT_EQ(d->change_bits(), lib::WC_CHOSEN | lib::WC_MOVED);
  e.dialog_handle_key(*d, bios::KW_F1);  // and F1 only "F1 y"
  EXPECT_EQ(d->current(), 4);
  e.dialog_handle_key(*d, 'b');  // a letter ignores case
  EXPECT_EQ(d->current(), 2);
  e.dialog_handle_key(*d, bios::KW_END);
  EXPECT_EQ(d->current(), 4);
  e.dialog_handle_key(*d, bios::KW_HOME);
  EXPECT_EQ(d->current(), 1);
  e.dialog_handle_key(*d, bios::KW_SHIFT_TAB);  // wraps to the last
  EXPECT_EQ(d->current(), 4);
  EXPECT_FALSE(find_dialog(lib, "NOPE"));
  lib[0x3F] = 0;
  EXPECT_FALSE(check_dialog_library(lib));
}

TEST(DialogLibrary, ListModeWrapsAndRunAnswers) {
  std::string src = COLUMN;
  src.insert(src.find("  item"), "  wflags 4\n");
  std::vector<uint8_t> lib = library(src);
  auto d = find_dialog(lib, "COL");
  bios::Rig r;
  ScreenLibrary s(*r);
  s.save_video_state();
  s.open_text_screen();
  DialogEngine e(s);
  e.dialog_handle_key(*d, bios::KW_UP);  // the top item wraps to the bottom
  EXPECT_EQ(d->current(), 4);
  Keys k;
  e.key_hook = k.hook();
  k.q = {bios::KW_DOWN, bios::KW_ENTER};
  EXPECT_EQ(e.run_dialog(*d), 1);  // Down wrapped to the first, Enter chose it
  k.q = {bios::KW_F1};
  EXPECT_EQ(e.run_dialog(*d), DLG_HELP);
  k.q = {bios::KW_ESC};
  EXPECT_EQ(e.run_dialog(*d), 0);
  e.exit_hot_key = 0x7100;
  k.q = {0x7100};
  EXPECT_EQ(e.run_dialog(*d), 0);
  EXPECT_TRUE(e.exit_flag);
}

TEST(DialogLibrary, FieldEditor) {
  bios::Rig r;
  ScreenLibrary s(*r);
  s.save_video_state();
  s.open_text_screen();
  DialogEngine e(s);
  Keys k;
  e.key_hook = k.hook();
  struct Case {
    std::string start;
    std::vector<uint16_t> keys;
    std::string result;
    int end;
  } cases[] = {
      {"abcdef", {bios::KW_HOME, 'X', bios::KW_ENTER}, "Xabcde", 0},  // full: insert drops the last
      {"abcdef", {'X', bios::KW_ENTER}, "abcdef", 0},                  // at the room: nothing
      {"abc", {bios::KW_LEFT, bios::KW_BACKSPACE, bios::KW_ENTER}, "ac", 0},
      {"abc", {bios::KW_HOME, bios::KW_DEL, bios::KW_ENTER}, "bc", 0},
      {"abc", {bios::KW_CTRL_BACKSPACE, 'z', bios::KW_ENTER}, "z", 0},
      {"abc", {bios::KW_INS, bios::KW_HOME, 'Z', bios::KW_ESC}, "Zbc", 1},
      {"abc", {bios::KW_TAB}, "abc", 1},  // mode 0: Tab is only a key
  };
  for (const Case& c : cases) {
    e.insert = true;
    s.goto_row_col(5, 5);
    std::string t = c.start;
    k.q.assign(c.keys.begin(), c.keys.end());
    if (c.keys.back() == bios::KW_TAB) k.q.push_back(bios::KW_ESC);
    EXPECT_EQ(e.edit_field(t, 6, 6, 0), c.end) << c.start;
    EXPECT_EQ(t, c.result) << c.start;
  }
  std::string t = "x";
  k.q = {bios::KW_TAB};
  EXPECT_EQ(e.edit_field(t, 6, 6, 1), 2);
  k.q = {bios::KW_PGDN};
  EXPECT_EQ(e.edit_field(t, 6, 6, 2), bios::KW_PGDN);
}

TEST(DialogLibrary, ScreenScripts) {
  bios::Rig r;
  ScreenLibrary s(*r);
  s.save_video_state();
  s.open_text_screen();
  s.colour_table()[32 + 1] = 0x1E;
  DialogEngine e(s);
  // Row 3 column 4, colour 1, "Hi", three "-" (the position stays), to row 5
  // column 10, "**" moving on, "!", the sub-script at 23 (row 4 column 1, "#").
  std::vector<uint8_t> script = {0x43, 4, 0x21, 1, 'H', 'i', 0, 0x83, '-', 6, 10, 5,
                                 5, 2, '*', 2, '!', 8, 23, 0, 0, 0xEE, 0xEE};
  for (uint8_t b : std::initializer_list<uint8_t>{0x44, 1, 2, '#', 0}) script.push_back(b);
  EXPECT_TRUE(e.draw_screen_script(script));
  EXPECT_EQ(r->screen().char_at(2, 3), 'H');
  EXPECT_EQ(r->screen().attr_at(2, 3), 0x1E);
  EXPECT_EQ(r->screen().char_at(2, 5), '-');
  EXPECT_EQ(r->screen().char_at(4, 10), '*');
  EXPECT_EQ(r->screen().char_at(4, 11), '!');
  EXPECT_EQ(r->screen().char_at(3, 0), '#');
  EXPECT_FALSE(e.draw_screen_script(std::vector<uint8_t>{0x1F, 0}));  // a byte it does not know
  EXPECT_FALSE(e.draw_screen_script(std::vector<uint8_t>{1, 'a'}));   // a string with no end
  EXPECT_FALSE(e.draw_screen_script(std::vector<uint8_t>{8, 0, 0}));  // a script that calls itself
}

// A left press over a selectable item chooses it.
TEST(DialogLibrary, MouseChoosesAnItem) {
  std::vector<uint8_t> lib = library(COLUMN);
  auto d = find_dialog(lib, "COL");
  bios::Rig r;
  ScreenLibrary s(*r);
  s.save_video_state();
  s.open_text_screen();
  ASSERT_TRUE(s.init_mouse(16, 8));
  DialogEngine e(s);
  e.draw_dialog(*d);
  r->mouse().move_to_cell(1 + 6 - 1, 1 + 6);  // the third item: row 1 + 6, column 1 + 6 (0-based cells)
  r->mouse().set_button(bios::MOUSE_LEFT, true);
  EXPECT_EQ(e.run_dialog(*d), 3);
  EXPECT_EQ(d->current(), 3);
}

TEST(DialogLibrary, TheMostItemsACountByteHolds) {
  // 255 items: drawing, moving and pointing at them all end.
  lib::WindowSpec spec;
  spec.width = 70, spec.height = 20;
  for (int i = 0; i < 255; i++)
    spec.items.push_back({lib::WI_SELECTABLE, uint8_t(1 + i % 16 * 4), uint8_t(1 + i / 16), 3, uint16_t(i + 1), "x", ""});
  std::vector<uint8_t> bytes = lib::build_window_record(spec);
  lib::WindowRecord d(bytes);
  bios::Rig r;
  ScreenLibrary s(*r);
  s.save_video_state();
  s.open_text_screen();
  DialogEngine e(s);
  e.draw_dialog(d);
  for (uint16_t k : {bios::KW_END, bios::KW_LEFT, bios::KW_DOWN}) e.dialog_handle_key(d, k);
  EXPECT_EQ(d.current(), 255);  // the last item; nothing beyond it either way
}
