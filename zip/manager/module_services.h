// Routines the archive manager shares with the menu editor, undelete and
// the application scanner: the mouse state, the pull-down help callbacks,
// positions in lists, trees and boxes, the scroll bar, the tree cursor and
// the F1 hand-off. (The host commands they wrap are HostServices methods;
// take_first_argument is the library's.)
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/help_lines.h"
#include "lib/host_services.h"
#include "lib/module_link.h"
#include "lib/scroll_list.h"
#include "lib/tree_node.h"

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

// The first paragraph of the program's own block, where start-up keeps the
// data group.
uint16_t get_data_segment(const dos::Dos& dos);

// The host's mouse information (command 20h) and position (16h), as read.
struct MouseState {
  host::CommandRegs info, position;
  // The host answers AL FFh when there is no mouse.
  bool present() const { return (info.ax & 0xFF) != 0xFF; }
};
MouseState read_mouse_state(host::HostServices& host);

// The pull-down menus' help row: the second line from the bottom.
void clear_menu_help_area(host::HostServices& host);
void show_menu_item_help(lib::HelpLines& lines, uint16_t item_id);

// The list index under a screen cell (1-based row and column) of a list in
// up to three columns; none off the list or past its end.
std::optional<uint16_t> list_item_at_position(const lib::ScrollList& list, uint8_t row, uint8_t col);

// The 1-based position of node among the visible nodes from first on;
// none when it is not among them.
std::optional<uint16_t> tree_node_ordinal(const lib::TreeNodes& nodes, uint16_t first, uint16_t node);

// A cell against a box's frame: 0 inside, 1 top, 2 bottom, 4 left, 8 right
// frame line; FFFFh (the carry) outside.
inline constexpr uint16_t BOX_OUTSIDE = 0xFFFF;
uint16_t hit_test_box_frame(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t row, uint8_t col);

inline constexpr uint8_t SCROLL_TRACK = 0xB0, SCROLL_THUMB = 0xB2, SCROLL_PLAIN = 0xB3;
inline constexpr uint8_t NO_THUMB = 0xFF;
// A vertical bar of rows cells from (row, col): the track with the thumb
// character at thumb_row (0-based; NO_THUMB: none), or the plain line.
void draw_scroll_bar(host::HostServices& host, uint8_t row, uint8_t col, uint8_t rows, uint8_t thumb_char,
                     uint8_t thumb_row, bool plain);

// The tree cursor of a window: the current node, its 1-based row and the
// node on the window's first row. A move past the window's edge scrolls;
// at the end of the tree nothing moves (false, the carry).
struct TreeCursor {
  uint16_t current = 0, top = 0;
  uint8_t row = 1, height = 1;
};
bool tree_cursor_down(const lib::TreeNodes& nodes, TreeCursor& cursor);
bool tree_cursor_up(const lib::TreeNodes& nodes, TreeCursor& cursor);

// F1: the help module on the module's block with the topic. Empty when it
// ran; else the message to show ("Out of memory" for DOS error 8).
inline constexpr std::string_view HELP_OUT_OF_MEMORY = "Out of memory";
inline constexpr std::string_view HELP_MISSING = "Missing overlay ";
std::string_view run_context_help(lib::ModuleLink& link, uint16_t topic);

}  // namespace vxr::zip
