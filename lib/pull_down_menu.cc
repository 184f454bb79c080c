/*
 * Runs a title bar with drop-down boxes by keyboard or mouse and yields the chosen item's command,
 * or -1 when the run ends without one. pd_run lays out and opens the current title's box, lets
 * run_drop_down poll input until it has an outcome, then restores the screen and either finishes
 * or goes on to another title. Key and mouse handlers move a menu's current index, and the loop
 * redraws the old and new items. The box edges, the saved screen and box_open_ are shared, so one
 * box is open at a time and must be closed before the next opens.
 */
#include "lib/pull_down_menu.h"

#include <algorithm>

#include "lib/help_lines.h"
#include "lib/screen_wrappers.h"

namespace vxr::lib {

namespace {

// Keys that count by their scan code alone: the keypad digits with NumLock,
// Space, Backspace, Ctrl+Backspace, Tab, Ctrl+Enter, Enter, Esc.
constexpr std::array<uint16_t, 16> SCAN_ONLY_KEYS = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4D36,
                                                     0x4737, 0x4838, 0x4939, 0x3920, 0x0E08, 0x0E7F,
                                                     0x0F09, 0x1C0A, 0x1C0D, 0x011B};

constexpr uint8_t SCAN_ESC = 0x01, SCAN_ENTER = 0x1C, SCAN_SPACE = 0x39, SCAN_F1 = 0x3B, SCAN_HOME = 0x47,
                  SCAN_UP = 0x48, SCAN_PGUP = 0x49, SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D, SCAN_END = 0x4F,
                  SCAN_DOWN = 0x50, SCAN_PGDN = 0x51;

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; }

// The layout counts a TAB as one character, so fill + 1 blanks bring the text to the full width.
// In a box 20 wide, a 12-character text has fill 8; its TAB becomes 9 blanks, and 11 + 9 = 20.
std::string shown_text(const MenuItem& it) {
  std::string out;
  for (char c : it.text) {
    if (c == '\t') out.append(size_t(it.fill) + 1, ' ');
    else out += c;
  }
  return out;
}

}  // namespace

// With bit 7 set the background bits survive, otherwise the background turns black; the bright bit
// is dropped in both cases. Thus 1Fh becomes 07h and 9Eh becomes 16h. Equal foreground and
// background would hide the text, so 91h, reduced to 11h, ends as 10h. A result of 0 becomes 7.
uint8_t shadow_attribute(uint8_t a) {
  a = (a & 0x80) ? uint8_t(a & 0x7F) : uint8_t(a & 0x0F);
  a = uint8_t(a & ~0x08);
  if ((a >> 4) == (a & 0x0F)) a = uint8_t(a & 0xF0);
  if (a == 0 || a == 8) a = 7;
  return a;
}

// Fills the hooks the module left empty, so the rest of the class can call them without a test.
// The default lambdas refer to the host object, which must therefore outlive this one.
PullDownMenus::PullDownMenus(host::HostServices& host, HelpLines* help_lines, MenuHooks hooks)
    : host_(host), help_lines_(help_lines), hooks_(std::move(hooks)) {
  host::HostServices& h = host_;
  if (!hooks_.open_close) hooks_.open_close = [] {};
  if (!hooks_.idle) hooks_.idle = [&h] { h.host_idle(); };
  if (!hooks_.key_waiting) hooks_.key_waiting = [&h] { return h.host_key_waiting(); };
  if (!hooks_.read_key) hooks_.read_key = [&h] { return h.host_read_key(); };
  if (!hooks_.read_mouse) hooks_.read_mouse = [&h] { return h.host_mouse_position(); };
  if (!hooks_.wait_release) hooks_.wait_release = [&h] { h.host_wait_button_release(); };
  if (!hooks_.hide_pointer) hooks_.hide_pointer = [&h] { h.host_pointer_hide(); };
  if (!hooks_.wait_tick) hooks_.wait_tick = [&h] {
    while (!h.host_tick_elapsed()) {
    }
  };
}

void PullDownMenus::layout_bar(PullDownMenu& bar) {
  // The bar is laid out once. Code that changes its titles later must clear laid_out, or drawing
  // and mouse hits keep the old columns.
  if (bar.laid_out) return;
  uint8_t col = 2;
  for (MenuItem& t : bar.items) {
    t.row = 1;
    // Titles are one blank apart: a four-letter first title covers columns 2 to 5, and the next
    // starts at 7. An empty title still takes one column.
    t.first_col = col;
    t.last_col = uint8_t(col + std::max<size_t>(t.text.size(), 1) - 1);
    col = uint8_t(t.last_col + 2);
  }
  bar.row = 1;
  bar.laid_out = true;
}

void PullDownMenus::layout_drop_down(PullDownMenu& m, uint8_t row, uint8_t col) {
  m.row = row;
  m.col = col;
  // The first item sets the width of the whole box, so its text must be as wide as the widest
  // line. 78 is the upper limit.
  m.width = m.items.empty() ? 0 : uint8_t(std::min<size_t>(m.items[0].text.size(), 78));
  for (size_t i = 0; i < m.items.size(); ++i) {
    MenuItem& it = m.items[i];
    it.row = uint8_t(row + i);
    it.first_col = col;
    it.last_col = uint8_t(col + std::max<int>(m.width, 1) - 1);
    it.fill = uint8_t(std::max<int>(0, int(m.width) - int(it.text.size())));
  }
  m.laid_out = true;
}

int PullDownMenus::pd_item_enabled(const PullDownMenu& m) const {
  return m.current < m.items.size() && m.items[m.current].selectable() ? PD_CHOSEN : PD_NOTHING;
}

// Returns 2 on a selectable item, 1 on a dimmed one or a separator, and 0 off the menu. Current
// moves in the first two cases, so callers must check the result before they treat it as a choice.
int PullDownMenus::pd_item_at_mouse(PullDownMenu& m, uint8_t row, uint8_t col) {
  for (size_t i = 0; i < m.items.size(); ++i) {
    const MenuItem& it = m.items[i];
    if (it.row == row && col >= it.first_col && col <= it.last_col) {
      m.current = uint16_t(i);
      return it.selectable() ? 2 : 1;
    }
  }
  return 0;
}

// Walks backwards with wrap-around, trying the current item last. With nothing selectable, current
// stays as it was, and an empty menu skips the loop and its division by zero.
void PullDownMenus::pd_prev_item(PullDownMenu& m) {
  size_t n = m.items.size();
  for (size_t step = 1; step <= n; ++step) {
    size_t i = (m.current + n - step) % n;
    if (m.items[i].selectable()) {
      m.current = uint16_t(i);
      return;
    }
  }
}

void PullDownMenus::pd_next_item(PullDownMenu& m) {
  size_t n = m.items.size();
  for (size_t step = 1; step <= n; ++step) {
    size_t i = (m.current + step) % n;
    if (m.items[i].selectable()) {
      m.current = uint16_t(i);
      return;
    }
  }
}

void PullDownMenus::pd_draw_item(PullDownMenu& m, size_t i, bool highlight) {
  if (i >= m.items.size()) return;
  host::HostServices& h = host_;
  const MenuItem& it = m.items[i];
  if (it.flags == MI_SEPARATOR) {
    h.host_set_attribute(PD_TEXT);
    // The line starts one column left of the text and ends one right of it, so its two tee
    // characters replace cells of the box frame.
    h.host_goto(it.row, uint8_t(it.first_col - 1));
    h.host_write_char(0xC3);
    h.host_write_char_repeat(0xC4, m.width);
    h.host_write_char(0xB4);
    return;
  }
  uint8_t text = PD_TEXT, hot = PD_HOT;
  if (!it.selectable()) {
    hot = PD_TEXT;
  } else if (highlight) {
    text = hot = PD_HIGHLIGHT;
    m.highlighted = true;
  } else if (i == m.current) {
    m.highlighted = false;
  }
  std::string s = shown_text(it);
  h.host_goto(it.row, it.first_col);
  // MI_NO_HOT lies past the end of normal item texts, so cut becomes the full length and the text
  // is written in one colour.
  size_t cut = it.hot < s.size() ? it.hot : s.size();
  h.host_set_attribute(text);
  if (cut) h.host_write_chars(std::string_view(s).substr(0, cut));
  if (cut < s.size()) {
    h.host_set_attribute(hot);
    h.host_write_char(uint8_t(s[cut]));
    h.host_set_attribute(text);
    if (cut + 1 < s.size()) h.host_write_chars(std::string_view(s).substr(cut + 1));
  }
}

void PullDownMenus::pd_draw_bar(PullDownMenu& bar) {
  layout_bar(bar);
  host::HostServices& h = host_;
  h.host_set_attribute(PD_TEXT);
  h.host_goto(1, 1);
  h.host_write_char(' ');
  for (size_t i = 0; i < bar.items.size(); ++i) {
    // box_open_ decides whether the current title is lit; pd_run sets it around this call for that
    // purpose.
    pd_draw_item(bar, i, i == bar.current && box_open_);
    h.host_set_attribute(PD_TEXT);
    h.host_goto(1, uint8_t(bar.items[i].last_col + 1));
    h.host_write_char(' ');
  }
}

void PullDownMenus::pd_draw_shadow() {
  host::HostServices& h = host_;
  h.host_goto(uint8_t(top_ + 1), uint8_t(right_ + 1));
  // One cell beside the top right corner is sampled, and its derived attribute serves the whole
  // shadow.
  h.host_set_shadow_attribute(shadow_attribute(h.host_read_cell().attr));
  for (int r = top_ + 1; r <= bottom_; ++r) {
    h.host_goto(uint8_t(r), uint8_t(right_ + 1));
    h.host_shade_cells(2);
  }
  // The bottom strip starts two columns in and ends two past the right edge, where it meets the
  // side strip.
  h.host_goto(uint8_t(bottom_ + 1), uint8_t(left_ + 2));
  h.host_shade_cells(uint8_t(right_ - left_ + 1));
}

bool PullDownMenus::open_box(PullDownMenu& m) {
  host::HostServices& h = host_;
  // The frame lies one cell outside the items on each side; close_box and the shadow work from
  // these same edges.
  top_ = uint8_t(m.row - 1);
  left_ = uint8_t(m.col - 1);
  bottom_ = uint8_t(m.row + m.items.size());
  right_ = uint8_t(m.col + m.width);
  // Counts the frame plus one shadow row and two shadow columns. Ten items of width 20 give 13
  // rows by 24 columns, or 312 cells, within the limit of PD_SAVE_CELLS.
  size_t rows = size_t(bottom_ - top_ + 2), cols = size_t(right_ - left_ + 3);
  if (rows * cols > PD_SAVE_CELLS) {
    h.host_goto(m.row, m.col);
    h.host_set_attribute(PD_TEXT);
    h.host_write_string(PD_SIZE_TEXT);
    return false;
  }
  hooks_.hide_pointer();
  // The screen must be saved before the frame and shadow are drawn, or closing would bring back
  // parts of the box. A cell takes two bytes.
  saved_.assign(rows * cols * 2, 0);
  c_save_rect(h, saved_, uint8_t(top_ - 1), uint8_t(left_ - 1), uint8_t(rows), uint8_t(cols));
  h.host_draw_box(top_, left_, bottom_, right_, 1, 0, PD_TEXT, 0);
  pd_draw_shadow();
  box_open_ = true;
  for (size_t i = 0; i < m.items.size(); ++i) pd_draw_item(m, i, i == m.current);
  return true;
}

void PullDownMenus::close_box() {
  // Without an open box, saved_ may be empty or stale, so nothing is restored.
  if (!box_open_) return;
  size_t rows = size_t(bottom_ - top_ + 2), cols = size_t(right_ - left_ + 3);
  c_restore_rect(host_, saved_, uint8_t(top_ - 1), uint8_t(left_ - 1), uint8_t(rows), uint8_t(cols));
  box_open_ = false;
}

int PullDownMenus::pd_menu_key(PullDownMenu& m, uint16_t key) {
  // Clearing the character byte sends these keys through the scan code switch: Enter, 1C0Dh,
  // becomes 1C00h, and keypad 8 with NumLock acts like the Up arrow.
  if (std::find(SCAN_ONLY_KEYS.begin(), SCAN_ONLY_KEYS.end(), key) != SCAN_ONLY_KEYS.end()) key &= 0xFF00;
  uint8_t c = uint8_t(key), scan = uint8_t(key >> 8);
  if (c == 0) {
    switch (scan) {
      case SCAN_PGUP:
      case SCAN_HOME:
        // Starting from the last item, the step forward wraps to the first selectable one. End and
        // PgDn mirror this from item 0.
        m.current = uint16_t(m.items.size() - 1);
        pd_next_item(m);
        return PD_MOVED;
      case SCAN_END:
      case SCAN_PGDN:
        m.current = 0;
        pd_prev_item(m);
        return PD_MOVED;
      case SCAN_UP:
        pd_prev_item(m);
        return PD_MOVED;
      case SCAN_DOWN:
      case SCAN_SPACE:
        pd_next_item(m);
        return PD_MOVED;
      case SCAN_LEFT:
        return PD_PREVIOUS;
      case SCAN_RIGHT:
        return PD_NEXT;
      case SCAN_ESC:
        return PD_CANCEL;
      case SCAN_ENTER:
        return pd_item_enabled(m);
      case SCAN_F1:
        help_request = -1;
        return PD_NOTHING;
      default:
        break;
    }
  }
  c = upper(c);
  for (size_t i = 0; i < m.items.size(); ++i) {
    const MenuItem& it = m.items[i];
    // A command with a zero low byte is compared as a whole key word. Otherwise either of its
    // bytes may match the upper-cased character: 5851h answers to Q and X in both cases, so
    // letters in a command must be stored in upper case.
    bool hit = (c == 0 || (it.command & 0xFF) == 0) ? key == it.command
                                                     : (c == (it.command & 0xFF) || c == (it.command >> 8));
    if (!hit && it.hot < it.text.size()) hit = upper(uint8_t(it.text[it.hot])) == c && c;
    if (hit) {
      // The first match ends the search. A dimmed item still becomes current but yields
      // PD_NOTHING, so a later item with the same letter is not reached.
      m.current = uint16_t(i);
      return pd_item_enabled(m);
    }
  }
  return PD_NOTHING;
}

int PullDownMenus::title_at(const PullDownMenu& bar, uint8_t row, uint8_t col) const {
  for (size_t i = 0; i < bar.items.size(); ++i) {
    const MenuItem& t = bar.items[i];
    if (t.row == row && col >= t.first_col && col <= t.last_col && t.selectable()) return int(i);
  }
  return -1;
}

void PullDownMenus::show_help_line(const PullDownMenu& m) {
  if (!help_lines_) return;
  uint16_t id = HELP_LINE_HINT_ID;
  // With descriptions on, the item's command word doubles as the help id; otherwise the general
  // hint is shown.
  if (help_request == -1) id = m.current < m.items.size() ? m.items[m.current].command : 0;
  help_lines_->show_menu_help_line(id);
}

void PullDownMenus::pd_wait_input(PullDownMenu& m) {
  show_help_line(m);
  uint8_t set = host_.host_set_output_mode(PD_COLOR_SET);
  hooks_.idle();
  host_.host_set_output_mode(set);
  host::CommandRegs mouse = hooks_.read_mouse();
  if (mouse.bx & 2) {
    // The right button turns descriptions on. Waiting for its release keeps one press from being
    // counted again on the next poll.
    hooks_.wait_release();
    help_request = -1;
  }
  buttons = mouse.bx & 1;
}

int PullDownMenus::run_drop_down(PullDownMenu& bar, PullDownMenu& m) {
  for (;;) {
    pd_wait_input(m);
    if (open_mode == 2 || buttons) {
      // Mouse mode: the item under the pointer follows it while the button is held.
      host::CommandRegs mouse = hooks_.read_mouse();
      // The mouse reports row and column from 0 in the high and low byte of dx, while the layout
      // counts from 1.
      uint8_t row = uint8_t((mouse.dx >> 8) + 1), col = uint8_t((mouse.dx & 0xFF) + 1);
      int title = title_at(bar, row, col);
      if (title >= 0 && title != bar.current) {
        // Dragging onto another title leaves this box; pd_run closes it and opens the new title's
        // box with open_mode unchanged.
        bar.current = uint16_t(title);
        return PD_OTHER_TITLE;
      }
      uint16_t before = m.current;
      int over = pd_item_at_mouse(m, row, col);
      if (over && m.current != before) {
        pd_draw_item(m, before, false);
        pd_draw_item(m, m.current, true);
      }
      if (mouse.bx & 1) continue;
      // The button is up here, so releasing it over a selectable item is the choice.
      if (over == 2) return PD_CHOSEN;
      // Released elsewhere: the keyboard takes over on the current item.
      if (!m.items.empty() && !m.items[m.current].selectable()) {
        uint16_t old = m.current;
        m.current = 0;
        pd_draw_item(m, old, false);
      }
      pd_draw_item(m, m.current, true);
      open_mode = 1;
      continue;
    }
    if (!hooks_.key_waiting()) continue;
    uint16_t before = m.current;
    int r = pd_menu_key(m, hooks_.read_key());
    if (m.current != before) {
      pd_draw_item(m, before, false);
      pd_draw_item(m, m.current, true);
    }
    // PD_MOVED and PD_NOTHING keep the box open; the other key results go back to pd_run.
    if (r == PD_CHOSEN || r == PD_PREVIOUS || r == PD_NEXT || r == PD_CANCEL) return r;
  }
}

int32_t PullDownMenus::pd_run(PullDownMenu& bar, bool by_mouse) {
  host::HostServices& h = host_;
  // A setting of 0 turns into -1, the value show_help_line takes as descriptions on; 1 turns into
  // -2, which gives the hint line.
  help_request = int16_t(~h.host_query_menu_help_setting());
  hooks_.open_close();
  uint8_t set = h.host_set_output_mode(PD_COLOR_SET);
  layout_bar(bar);
  open_mode = by_mouse ? 2 : 1;
  if (by_mouse) {
    host::CommandRegs mouse = hooks_.read_mouse();
    int t = title_at(bar, uint8_t((mouse.dx >> 8) + 1), uint8_t((mouse.dx & 0xFF) + 1));
    if (t >= 0) bar.current = uint16_t(t);
  }
  int32_t result = -1;
  for (;;) {
    if (bar.items.empty() || bar.current >= bar.items.size() || !bar.items[bar.current].submenu) break;
    PullDownMenu& m = *bar.items[bar.current].submenu;
    const MenuItem& title = bar.items[bar.current];
    layout_drop_down(m, uint8_t(title.row + 2), uint8_t(title.first_col + 1));
    box_open_ = true;  // the bar shows its title lit while the drop-down is open
    pd_draw_bar(bar);
    // Cleared before open_box, which can refuse: with nothing saved, the closing pd_draw_bar must
    // see no open box.
    box_open_ = false;
    if (!open_box(m)) break;  // the menu table is wrong: " PD SIZE " and no further
    int r = run_drop_down(bar, m);
    if (r == PD_CHOSEN && h.host_query_menu_flash()) {
      for (int i = 0; i < 2; ++i) {
        pd_draw_item(m, m.current, false);
        hooks_.wait_tick();
        pd_draw_item(m, m.current, true);
        hooks_.wait_tick();
      }
    }
    close_box();
    if (r == PD_CHOSEN) {
      result = m.items[m.current].command;
      break;
    }
    if (r == PD_PREVIOUS || r == PD_NEXT) {
      // Left and Right move along the bar by the same rules as items, skipping unselectable titles
      // and wrapping at the ends.
      if (r == PD_PREVIOUS) pd_prev_item(bar);
      else pd_next_item(bar);
      continue;
    }
    if (r == PD_OTHER_TITLE) continue;
    break;
  }
  pd_draw_bar(bar);
  h.host_set_output_mode(set);
  hooks_.open_close();
  return result;
}

// Returns 0 when the key opens no title, otherwise the result of pd_run, so a caller can tell an
// unused key from a cancelled menu, which gives -1.
int32_t PullDownMenus::pd_bar_key(PullDownMenu& bar, uint16_t key) {
  layout_bar(bar);
  // The key is tried on a copy because arrows and unselectable matches also move current; the real
  // bar changes once a title is chosen.
  PullDownMenu probe = bar;
  int r = pd_menu_key(probe, key);
  if (r != PD_CHOSEN) return 0;
  bar.current = probe.current;
  return pd_run(bar, false);
}

}  // namespace vxr::lib
