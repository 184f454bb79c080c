/*
 * Shows the sort options on the three message lines and changes the tree's sort settings as keys
 * or clicks come in. O and P switch a setting and stay in the dialog, a criterion letter or Enter
 * leaves it and sorts, and Esc leaves without sorting. The mouse zones yield the same key codes as
 * the keyboard, so one loop serves both.
 */
#include "zip/manager/sort_dialog.h"

#include <string>

#include "lib/script_image.h"
#include "platform/bios/keys.h"

namespace vxr::zip {

namespace {

struct Choice {
  char letter;
  uint8_t criterion;
};
constexpr Choice CHOICES[] = {{'N', SORT_NAME}, {'E', SORT_EXTENSION}, {'D', SORT_DATE}, {'S', SORT_SIZE}};

// The words of the dialog: text, column, and the key a click gives.
struct Word {
  // Subtracted from the line count: on 25 lines, 2 gives row 23 and 0 gives row 25.
  uint8_t row_from_bottom;  // 2: the first message line, 1: the second, 0: the last
  uint8_t col;
  const char* text;
};
constexpr Word WORDS[] = {{2, 24, "Name"},  {2, 30, "Ext"},  {2, 35, "Date & Time"}, {2, 48, "Size"},
                          {1, 22, "Order"}, {1, 42, "Path"}, {0, 1, "Enter sort option"},
                          {0, 60, "F1 help"}, {0, 70, "Esc cancel"}};

}  // namespace

void sort_criteria_dialog(CommandContext& c) {
  uint8_t rows = c.lines;
  clear_message_lines(c.host, rows);
  write_message_line(c.host, uint8_t(rows - 2), 1, "SORT FILE DISPLAY BY: ");
  for (const Word& w : WORDS) {
    uint8_t row = uint8_t(rows - w.row_from_bottom);
    write_message_line(c.host, row, w.col, w.text);
    if (w.row_from_bottom != 0) write_message_line(c.host, row, w.col, std::string(1, w.text[0]), COLOR_HIGHLIGHT);
  }
  // The same words as zones (row codes 0-2: the three message lines).
  lib::ScriptBuilder b;
  // Row codes run downward here, so code 0 is row_from_bottom 2. The columns are inclusive and
  // must follow WORDS: "Name" at 24 covers 24 to 27.
  b.label("sort").zones({{0, 24, 27, 'N'}, {0, 30, 32, 'E'}, {0, 35, 45, 'D'}, {0, 48, 51, 'S'},
                         {1, 22, 26, 'O'}, {1, 42, 45, 'P'}, {2, 1, 17, bios::KW_ENTER}, {2, 60, 66, 0x3B00},
                         {2, 70, 79, bios::KW_ESC}});
  lib::ScriptImage image = b.build();
  // The loop is left by break alone, so the old zones and flag are put back on each way out.
  host::ScriptRef old = c.command_line.swap_hot_zones(image.at("sort"));
  uint8_t flag = c.keys.swap_command_zones_flag(0xFF);
  bool apply = false;
  for (;;) {
    // Written again on each pass to show a toggle at once. The texts are padded to equal length so
    // that the shorter one wipes out the longer.
    write_message_line(c.host, uint8_t(rows - 1), 29, c.tree.sort.ascending() ? "(ascending) " : "(descending)",
                       COLOR_TEXT);
    write_message_line(c.host, uint8_t(rows - 1), 48, c.tree.sort.path_order() ? "(on) " : "(off)", COLOR_TEXT);
    uint16_t k = c.keys.get_key_upper();
    if (k == 0) continue;
    if (k == bios::KW_ESC) break;
    if (k == bios::KW_ENTER) {
      apply = true;
      break;
    }
    char ch = char(k & 0xFF);
    if (ch == 'O') {
      c.tree.sort.toggle_order();
      continue;
    }
    if (ch == 'P') {
      c.tree.sort.set_path_order(!c.tree.sort.path_order());
      continue;
    }
    bool chosen = false;
    for (const Choice& choice : CHOICES)
      if (ch == choice.letter) {
        c.tree.sort.set_criterion(choice.criterion);
        chosen = true;
      }
    if (chosen) {
      apply = true;
      break;
    }
    c.keys.error_beep();
  }
  c.keys.swap_command_zones_flag(flag);
  c.command_line.swap_hot_zones(old);
  if (apply) {
    clear_message_lines(c.host, rows);
    write_message_line(c.host, uint8_t(rows - 2), 1, "Sorting...");
    resort_all_directories(c.tree);
    c.rebuild_list();
  }
  // The list rebuild is masked out: it has just been done after a sort, and Esc leaves the list as
  // it was.
  c.request(REDRAW_EVERYTHING & ~REDRAW_REBUILD_LIST);
}

}  // namespace vxr::zip
