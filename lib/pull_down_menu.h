// Pull-down menus: a bar of titles on the top line, a drop-down box under
// the chosen title with hot letters, dimmed items and separators, a shadow,
// the help line of the highlighted item and a flash of the chosen one.
// A run returns the chosen item's command word, which the module then
// handles like a key.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/host_services.h"

namespace vxr::lib {

class HelpLines;

inline constexpr uint8_t MI_DISABLED = 0x01;     // bit 0 or 1: shown dim, not selectable
inline constexpr uint8_t MI_DIM = 0x02;
inline constexpr uint8_t MI_SEPARATOR = 0x04;
inline constexpr uint8_t MI_NO_HOT = 0xFF;
inline constexpr size_t PD_SAVE_CELLS = 800;
inline constexpr std::string_view PD_SIZE_TEXT = " PD SIZE ";
// Host colour set of the menus and its colour indexes.
inline constexpr uint8_t PD_COLOR_SET = 8;
inline constexpr uint8_t PD_HOT = 8, PD_TEXT = 9, PD_HIGHLIGHT = 10;

// pd_menu_key results.
inline constexpr int PD_NOTHING = 0, PD_MOVED = 1, PD_CHOSEN = 2, PD_PREVIOUS = 3, PD_NEXT = 4,
                     PD_CANCEL = -1;
inline constexpr int PD_OTHER_TITLE = 0x8002;

struct PullDownMenu;

struct MenuItem {
  uint8_t hot = MI_NO_HOT;  // position of the hot letter in the text
  std::string text;         // a TAB becomes the fill width + 1 blanks
  uint16_t command = 0;     // also the item's help-line id
  PullDownMenu* submenu = nullptr;  // a bar title's drop-down
  uint8_t flags = 0;
  uint8_t row = 0, first_col = 0, last_col = 0, fill = 0;  // set by the layout

  bool selectable() const { return (flags & 7) == 0; }
};

struct PullDownMenu {
  std::vector<MenuItem> items;
  uint16_t current = 0;
  uint8_t row = 0, col = 0, width = 0;
  bool laid_out = false, highlighted = false;
};

// The shadow's attribute from the one under it.
uint8_t shadow_attribute(uint8_t under);

// What a module supplies; each defaults to its host command.
struct MenuHooks {
  std::function<void()> open_close, idle;
  std::function<bool()> key_waiting;
  std::function<uint16_t()> read_key;
  std::function<host::CommandRegs()> read_mouse;
  std::function<void()> wait_release, hide_pointer;
  std::function<void()> wait_tick;  // one BIOS timer tick
};

class PullDownMenus {
 public:
  PullDownMenus(host::HostServices& host, HelpLines* help_lines = nullptr, MenuHooks hooks = {});

  int32_t pd_run(PullDownMenu& bar, bool by_mouse);
  int32_t pd_bar_key(PullDownMenu& bar, uint16_t key);
  int pd_menu_key(PullDownMenu& menu, uint16_t key);
  int pd_item_enabled(const PullDownMenu& menu) const;
  int pd_item_at_mouse(PullDownMenu& menu, uint8_t row, uint8_t col);
  void pd_prev_item(PullDownMenu& menu);
  void pd_next_item(PullDownMenu& menu);
  void pd_draw_bar(PullDownMenu& bar);
  void pd_draw_item(PullDownMenu& menu, size_t i, bool highlight);
  void layout_bar(PullDownMenu& bar);
  void layout_drop_down(PullDownMenu& menu, uint8_t row, uint8_t col);

  int16_t help_request = 0;  // -1: show the item descriptions
  uint8_t open_mode = 1;     // 1 by key, 2 by mouse
  uint16_t buttons = 0;

 private:
  bool open_box(PullDownMenu& menu);
  void close_box();
  void pd_draw_shadow();
  int run_drop_down(PullDownMenu& bar, PullDownMenu& menu);
  void pd_wait_input(PullDownMenu& menu);
  void show_help_line(const PullDownMenu& menu);
  int title_at(const PullDownMenu& bar, uint8_t row, uint8_t col) const;

  host::HostServices& host_;
  HelpLines* help_lines_;
  MenuHooks hooks_;
  std::vector<uint8_t> saved_;
  uint8_t top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  bool box_open_ = false;
};

}  // namespace vxr::lib
