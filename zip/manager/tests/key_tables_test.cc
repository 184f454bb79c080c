/*
 * Checks the way from a key press or a mouse click to a command. A key word is looked up in the
 * table for the tree or the file window, after a sticky modifier has changed it where one is set.
 * The hint lines at the foot of the screen are drawn from scripts, and their zones turn a click
 * into a key word of the same kind. The line shown depends on the window, the modifier and the
 * state of the archive.
 */
#include "zip/manager/key_tables.h"

#include <gtest/gtest.h>

#include "host/tests/host_rig.h"
#include "lib/command_line.h"
#include "lib/text_script.h"

using namespace vxr;
using namespace vxr::zip;

TEST(KeyTables, LookupsWithTheKeypadAndTheModifiers) {
  // A key word has the scan code in its high byte and the character in its low byte: 1051h is scan
  // code 10h with "Q". The same word can mean different things in the two tables, or be in only
  // one of them, which is why each case names its table.
  struct {
    bool tree;
    uint16_t key;
    int command;  // -1: no record
  } cases[] = {
      {true, 0x4838, int(ZipCommand::TREE_UP)},        // keypad 8 with Num Lock
      {false, 0x4838, int(ZipCommand::FILE_UP)},
      {true, 0x4C35, -1},                              // keypad 5 does nothing
      {true, 0x0F09, int(ZipCommand::SIBLING)},        // Tab
      {true, 0x0F00, int(ZipCommand::SIBLING)},        // Shift+Tab
      {false, 0x0F09, -1},                             // Tab: scan 0Fh, not in the file table
      {false, 0x1709, int(ZipCommand::INVERT_WINDOW)}, // Ctrl+I
      {true, 0x1051, int(ZipCommand::QUIT)},           // Q
      {true, 0x1071, int(ZipCommand::QUIT)},           // q
      {false, 0x0E08, int(ZipCommand::BACK_TO_TREE)},  // Backspace
      {false, 0x0E7F, int(ZipCommand::BACK_TO_TREE)},  // Ctrl+Backspace
      {true, 0x3920, int(ZipCommand::TREE_DOWN)},      // the space bar
      {true, 0x011B, int(ZipCommand::ESCAPE)},
      {false, 0x2E03, int(ZipCommand::EXTRACT_TAGGED)},// Ctrl+C
      {false, 0x2E00, int(ZipCommand::EXTRACT_PATHS)}, // Alt+C
      {true, 0x2E00, -1},
      {true, 0, -1},
  };
  for (auto& c : cases) {
    const KeyTableRecord* r = find_key_command(c.tree ? tree_key_table() : file_key_table(), c.key);
    EXPECT_EQ(r ? int(r->command) : -1, c.command) << std::hex << c.key << (c.tree ? " tree" : " file");
  }
  // F4, F4, then L runs Alt+L; F4 with Shift held is cancelled at once.
  uint8_t m = cycle_modifier(MODIFIER_NONE, 0);
  EXPECT_EQ(m, MODIFIER_CTRL);
  m = cycle_modifier(m, 0);
  EXPECT_EQ(m, MODIFIER_ALT);
  EXPECT_EQ(find_key_command(tree_key_table(), apply_sticky_modifier(0x266C, m))->command, ZipCommand::LOG_MORE);
  EXPECT_EQ(cycle_modifier(m, 0), MODIFIER_NONE);
  EXPECT_EQ(cycle_modifier(MODIFIER_NONE, 0x01), MODIFIER_NONE);
  // Ctrl turns a letter into its control character, 65h into 05h, and leaves the scan code alone.
  EXPECT_EQ(apply_sticky_modifier(0x1265, MODIFIER_CTRL), 0x1205);  // Ctrl+E
  // Alt gives function keys another scan code and no character; Ctrl, in the next line, leaves F1
  // as it was.
  EXPECT_EQ(apply_sticky_modifier(0x3B00, MODIFIER_ALT), 0x6800);   // Alt+F1
  EXPECT_EQ(apply_sticky_modifier(0x3B00, MODIFIER_CTRL), 0x3B00);
  const KeyTableRecord* v = find_key_command(file_key_table(), 0x2F76);
  // Stops the test on a missing record, because the lines below read through the pointer.
  ASSERT_TRUE(v);
  // The kind holds a flag and a small number in one value, so both are compared together.
  EXPECT_EQ(v->kind, KIND_NEEDS_LIST | 1);
  EXPECT_EQ(v->zones, 1);
}

TEST(KeyTables, HintLinesFillThreeLinesAndTheirZonesGiveKeys) {
  // Each script must fill three rows of 80 cells, 240 in all, so that no remains of the previous
  // hint stay on the screen. The loop takes ABOUT as the last enumerator; one placed after it
  // would not be checked.
  for (int l = 0; l <= int(HintLine::ABOUT); ++l)
    EXPECT_EQ(lib::script_cell_count(hint_script(HintLine(l))), 240u) << l;
  host::testing::HostRig rig;
  lib::draw_text_script(*rig.host, hint_script(HintLine::ZIP_DIR));
  // row_text counts rows from 1, so the hint occupies rows 23 to 25 here and 22 to 24 in the
  // clicks below. The blanks pad the text to 80 columns.
  EXPECT_EQ(rig.row_text(23), "ZIP DIR   Branch  Filespec  Print  Showall  Tag  Untag" + std::string(26, ' '));
  EXPECT_EQ(rig.row_text(24), "COMMANDS" + std::string(72, ' '));
  EXPECT_EQ(rig.row_text(25), "\x11\xC4\xD9 file" + std::string(38, ' ') + "F10 commands  F1 help  ESC exit   ");
  lib::draw_text_script(*rig.host, hint_script(HintLine::ALT_FILE_PATHS_AGAIN));
  EXPECT_EQ(rig.row_text(23),
            "ALT FILE  Extract  File display  Log again  Sort criteria  View list" + std::string(12, ' '));
  lib::draw_text_script(*rig.host, hint_script(HintLine::ZIP_FILE_NO_PATHS));
  EXPECT_EQ(rig.row_text(25), std::string(60, ' ') + "F1 help  ESC exit   ");
  // Clicks (0-based rows and columns) on the zones.
  struct {
    HintLine line;
    uint8_t row, col;
    uint16_t key;
  } clicks[] = {{HintLine::ZIP_DIR, 22, 12, 'b'},     {HintLine::ZIP_DIR, 24, 0, bios::KW_ENTER},
                {HintLine::ZIP_DIR, 24, 79, bios::KW_ESC}, {HintLine::CTRL_DIR, 22, 20, 0x13},
                {HintLine::ALT_DIR_AGAIN, 22, 33, 0x2600}, {HintLine::ZIP_FILE_NO_PATHS, 24, 0, 0},
                {HintLine::ALT_FILE_PATHS_MORE, 22, 60, 0x2F00}};
  for (auto& c : clicks) {
    std::optional<lib::ZoneHit> hit = lib::find_hot_zone(hint_zones(c.line), 25, c.row, c.col);
    EXPECT_EQ(hit ? hit->key : 0, c.key) << int(c.line) << " " << int(c.row) << "," << int(c.col);
  }
  // With Alt, the logged flag chooses between the "again" and the "more" lines. Ctrl and Alt
  // together show the about line, whatever the window would otherwise offer.
  struct {
    bool tree;
    uint8_t modifier;
    bool paths, logged;
    HintLine line;
  } choices[] = {{true, 0, true, false, HintLine::ZIP_DIR},
                 {true, MODIFIER_ALT, true, true, HintLine::ALT_DIR_AGAIN},
                 {true, MODIFIER_CTRL | MODIFIER_ALT, true, true, HintLine::ABOUT},
                 {false, 0, false, true, HintLine::ZIP_FILE_NO_PATHS},
                 {false, MODIFIER_ALT, false, false, HintLine::ALT_FILE_MORE},
                 {false, MODIFIER_ALT, true, false, HintLine::ALT_FILE_PATHS_MORE},
                 {false, MODIFIER_CTRL, true, false, HintLine::CTRL_FILE}};
  for (auto& c : choices) EXPECT_EQ(choose_hint_line(c.tree, c.modifier, c.paths, c.logged), c.line);
}
