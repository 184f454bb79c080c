/*
 * Small independent helpers for the manager's screens: mouse state, hit tests on lists and box
 * frames, the scroll bar, cursor movement in the tree, and the call for context help. They keep no
 * state of their own; results are returned, drawn through the host or written into the caller's
 * TreeCursor.
 */
#include "zip/manager/module_services.h"

#include "lib/help_handoff.h"
#include "platform/dos/dos.h"

namespace vxr::zip {

// The program segment prefix is 256 bytes long, which is 10h paragraphs, so the segment behind it
// starts there.
uint16_t get_data_segment(const dos::Dos& dos) { return uint16_t(dos.psp() + 0x10); }

MouseState read_mouse_state(host::HostServices& host) {
  MouseState m;
  m.info = host.host_mouse_info();
  m.position = host.host_mouse_position();
  return m;
}

void clear_menu_help_area(host::HostServices& host) {
  host::ScreenSize s = host.host_get_screen_size();
  host.host_goto(uint8_t(s.rows - 1), 1);
  host.host_use_text_color();
  host.host_clear_to_line_end();
}

void show_menu_item_help(lib::HelpLines& lines, uint16_t item_id) { lines.show_menu_help_line(item_id); }

std::optional<uint16_t> list_item_at_position(const lib::ScrollList& list, uint8_t row, uint8_t col) {
  // The zero test on the column width also guards the division below.
  if (row < list.top_row || row >= list.top_row + list.rows || col < list.left_column || !list.column_width)
    return std::nullopt;
  unsigned column = unsigned(col - list.left_column) / list.column_width;
  if (column >= list.columns || column >= 3) return std::nullopt;
  // Items run down a column before the next one starts. With top_index 10 and 5 rows, the third
  // row of the second column is 10 + 5 + 2 = 17.
  uint32_t index = list.top_index + column * list.rows + unsigned(row - list.top_row);
  if (index >= list.item_count) return std::nullopt;
  return uint16_t(index);
}

std::optional<uint16_t> tree_node_ordinal(const lib::TreeNodes& nodes, uint16_t first, uint16_t node) {
  uint16_t n = first;
  // Ordinals count from 1. The bound ends the walk even if the chain of nodes should loop, and a
  // node not met on the way has no ordinal.
  for (uint32_t k = 1; k <= 0xFFFF; ++k) {
    if (n == node) return uint16_t(k);
    std::optional<uint16_t> next = nodes.node_next_visible(n);
    if (!next) break;
    n = *next;
  }
  return std::nullopt;
}

uint16_t hit_test_box_frame(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t row, uint8_t col) {
  if (row < top || row > bottom || col < left || col > right) return BOX_OUTSIDE;
  // The rows are tested before the columns, so a corner reports its top or bottom edge: the upper
  // left corner gives 1, not 4. Inside the frame the result is 0.
  if (row == top) return 1;
  if (row == bottom) return 2;
  if (col == left) return 4;
  if (col == right) return 8;
  return 0;
}

void draw_scroll_bar(host::HostServices& host, uint8_t row, uint8_t col, uint8_t rows, uint8_t thumb_char,
                     uint8_t thumb_row, bool plain) {
  for (uint8_t r = 0; r < rows; ++r) {
    // thumb_row counts from 0 at the top of the bar; a value of rows or more draws the bar without
    // a thumb.
    char c = char(r == thumb_row ? thumb_char : plain ? SCROLL_PLAIN : SCROLL_TRACK);
    host.host_write_chars_at(std::string_view(&c, 1), uint8_t(row + r), col);
  }
}

bool tree_cursor_down(const lib::TreeNodes& nodes, TreeCursor& c) {
  std::optional<uint16_t> next = nodes.node_next_visible(c.current);
  if (!next) return false;
  c.current = *next;
  // Rows count from 1 to height. With height 10, a step from row 9 goes to row 10; a step from row
  // 10 leaves the row alone and moves the top one visible node on.
  if (c.row < c.height) {
    ++c.row;
  } else if (std::optional<uint16_t> top = nodes.node_next_visible(c.top)) {
    c.top = *top;
  }
  return true;
}

bool tree_cursor_up(const lib::TreeNodes& nodes, TreeCursor& c) {
  std::optional<uint16_t> prev = nodes.node_prev_visible(c.current);
  if (!prev) return false;
  c.current = *prev;
  // In the first row the window scrolls instead, and the new current node becomes its top.
  if (c.row > 1) --c.row;
  else c.top = c.current;
  return true;
}

std::string_view run_context_help(lib::ModuleLink& link, uint16_t topic) {
  int rc = lib::help_handoff(link, topic);
  // An empty result means the help ran; otherwise the text tells the caller what to report.
  if (rc == 0) return {};
  return rc == dos::ERR_NO_MEMORY ? HELP_OUT_OF_MEMORY : HELP_MISSING;
}

}  // namespace vxr::zip
