/*
 * Shows a sheet of cells on a text screen and runs the keys and the mouse that move, search and
 * gather in it. run opens the file through the model, paints the first view and stays in
 * command_loop until a key gives the result for the shell. Moves change only the window w_, and
 * paint_page draws the grid from it, so a change of w_ needs a paint after it. The model is a
 * walker with one place: seek and next set it, and place, text and lead answer for it, so a paint
 * inside another walk loses that walk's place.
 */
#include "dataview/shell/data_viewer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "dataview/shell/host_file.h"
#include "dataview/shell/sheet_text.h"
#include "dataview/shell/viewer_shell.h"
#include "platform/bios/keys.h"

namespace vxr::dataview {

namespace {

constexpr uint8_t RULE = 0xC4, MARK = 0xCD;
constexpr int GATHER_WIDTH = 511;

// Screen rows and columns count from 1. The defaults suit 25 lines at full width; first_cell -
// left is 4 in the embedded layout too, which is the room for the row numbers.
struct Geometry {
  int label_row = 4, first_grid = 5, last_grid = 21, indicator_row = 22;
  int left = 1, width = 80, first_cell = 5;
};

// The window over the sheet: which rows and columns show, and the cursor.
struct Window {
  // These count from 0, and bottom and right are the last ones shown, not one past them. right is
  // set by paint_page alone, so after a move it still tells what the last paint showed.
  int sheet = 0, top = 0, bottom = 0, left = 0, right = 0, row = 0, col = 0;
};

class Worksheet {
 public:
  Worksheet(lib::ModuleLink& link, SheetModel& model) : s_(link, worksheet_look()), h_(s_.host()), model_(model) {}

  uint16_t run();

 private:
  // ---- the frame and the page
  void set_geometry();
  void draw_title();
  int draw_column_labels();
  void paint_page();
  void draw_indicator();
  int cell_x(int column) const;  // screen offset within the text width, from the left column
  int right_for(int left) const;
  void set_view(int sheet, int row, int column);

  // ---- keys and commands
  int command_loop();
  bool move(uint16_t key);
  bool faulted();
  void go_to_cell();
  void search_cells(bool from_start);
  void gather_step(uint16_t key);
  void append_block();
  uint16_t grid_mouse(const MousePoint& m);
  bool cell_at(int row, int column, int& cell_row, int& cell_col) const;

  // The block's rows in order over the sheets: sheet * (last row + 1) + row.
  long linear(int sheet, int row) const { return long(sheet) * (model_.last_row() + 1) + row; }
  bool in_block(int sheet, int row, int column) const;

  // Must stand before h_, which is taken from s_.host(): members are initialised in the order of
  // their declaration.
  ViewerShell s_;
  host::HostServices& h_;
  SheetModel& model_;
  Geometry g_;
  Window w_, kept_;
  GridPlace anchor_;
  bool data_fault_shown_ = false;
  uint16_t pending_ = 0;  // a key the menu gave
  std::vector<std::string> screen_;  // the grid rows as drawn
};

void Worksheet::set_geometry() {
  if (s_.embedded) {
    g_.label_row = 3;
    g_.first_grid = 4;
    g_.left = 18;
    g_.width = 62;
    g_.first_cell = 22;
  }
  g_.last_grid = s_.lines() - 4;
  g_.indicator_row = s_.lines() - 3;
}

// Left of the window the widths are taken off, so the result can be negative and a text that
// starts there can still be placed. With columns 9 wide and w_.left at 2, column 4 gives 4 + 18 =
// 22 and column 1 gives 4 - 9 = -5.
int Worksheet::cell_x(int column) const {
  int x = g_.first_cell - g_.left;
  if (column >= w_.left)
    for (int c = w_.left; c < column; ++c) x += model_.width(c);
  else
    for (int c = column; c < w_.left; ++c) x -= model_.width(c);
  return x;
}

// Gives the last column that fits whole when the given one comes first; that first column is the
// least answer, even if it is too wide itself. With width 80 and columns of 9, eight end at 4 + 72
// = 76 and a ninth would end at 85, so the result is left + 7.
int Worksheet::right_for(int left) const {
  int x = g_.first_cell - g_.left, right = left;
  for (int c = left; c <= model_.last_column(); ++c) {
    x += model_.width(c);
    if (x > g_.width) break;
    right = c;
  }
  return right;
}

void Worksheet::draw_title() {
  std::string shown = s_.path();
  int room = g_.width - 6;
  if (int(shown.size()) > room) {
    // Keeps the last room - 3 characters and then moves on to the next backslash, so that the text
    // after the dots starts with a whole name. Width 80 gives room 74, and a path of 100
    // characters is cut from index 29.
    size_t from = shown.size() - size_t(room - 3);
    size_t slash = shown.find('\\', from);
    shown = "..." + (slash == std::string::npos ? shown.substr(from) : shown.substr(slash));
  }
  std::string title = "File: " + shown;
  title.resize(size_t(g_.width), ' ');
  h_.host_use_frame_color();
  h_.host_write_chars_at(title, 1, uint8_t(g_.left));
  h_.host_write_chars_at(std::string(size_t(g_.width), char(RULE)), 3, uint8_t(g_.left));
}

int Worksheet::draw_column_labels() {
  std::string row(4, ' ');
  int last = w_.left;
  for (int c = w_.left; c <= model_.last_column(); ++c) {
    int w = model_.width(c);
    // The first column is drawn even when it is too wide, as in right_for; otherwise the labels
    // and the cells would disagree.
    if (c != w_.left && int(row.size()) + w > g_.width) break;
    std::string letters = column_letters(c);
    std::string cell(size_t(w > 0 ? w : 0), ' ');
    int at = (w - int(letters.size())) / 2;
    for (size_t i = 0; i < letters.size(); ++i)
      if (at + int(i) >= 0 && at + int(i) < w) cell[size_t(at) + i] = letters[i];
    row += cell;
    last = c;
  }
  row.resize(size_t(g_.width), ' ');
  h_.host_use_frame_color();
  h_.host_write_chars_at(row, uint8_t(g_.label_row), uint8_t(g_.left));
  return last;
}

void Worksheet::draw_indicator() {
  if (s_.embedded) return;
  // A product of last indexes, so it is 0 for a sheet of one row or one column, and such a sheet
  // gets no marker.
  uint64_t total = uint64_t(model_.last_row()) * uint64_t(model_.last_column());
  if (total == 0) return;
  uint64_t position = uint64_t(w_.row) * uint64_t(model_.last_column()) + uint64_t(w_.col);
  // In 64 bits, so a small sheet never divides by zero.
  int x = std::clamp(int(position * 80 / total), 1, 78);
  std::string line(80, char(RULE));
  // The clamp keeps x in 1 to 78, so the three marks stay within the 80 places of the line. The
  // last cell needs it: with last row 99 and last column 9, 900 * 80 / 891 gives 80.
  for (int i = 0; i < 3; ++i) line[size_t(x - 1 + i)] = char(MARK);
  h_.host_use_frame_color();
  h_.host_write_chars_at(line, uint8_t(g_.indicator_row), 1);
}

bool Worksheet::in_block(int sheet, int row, int column) const {
  if (s_.mark != Mark::ACTIVE) return false;
  // Rows are compared as one sequence over the sheets, so a block may run from one sheet into the
  // next, while its column range is the same on each row. The two corners may come in either
  // order.
  long a = linear(anchor_.sheet, anchor_.row), b = linear(w_.sheet, w_.row), here = linear(sheet, row);
  return here >= std::min(a, b) && here <= std::max(a, b) && column >= std::min(anchor_.column, w_.col) &&
         column <= std::max(anchor_.column, w_.col);
}

void Worksheet::paint_page() {
  w_.right = right_for(w_.left);
  draw_column_labels();
  const int rows = g_.last_grid - g_.first_grid + 1;
  const int first = g_.first_cell - g_.left;
  screen_.assign(size_t(rows), std::string(size_t(g_.width), ' '));
  for (int i = 0; i < rows && w_.top + i <= w_.bottom; ++i) {
    std::string number = std::to_string(w_.top + i + 1);
    for (size_t k = 0; k < 4 && k < number.size(); ++k) screen_[size_t(i)][k] = number[k];
  }
  bool cursor_found = false;
  // "Wait" on the title line while the walk seeks its first cell.
  std::vector<uint8_t> under(8);
  if (!s_.embedded) {
    // A cell takes two bytes, so the 8 bytes hold the four cells that the word covers; they go
    // back once the seek is over.
    h_.host_read_cells(uint16_t((g_.left - 1) * 2), under);
    h_.host_use_frame_color();
    h_.host_write_chars_at("Wait", 1, uint8_t(g_.left));
  }
  // Starts at column 0 and not at w_.left, because a long text from a column left of the window
  // may reach into it.
  int n = model_.seek({w_.sheet, w_.top, 0});
  if (!s_.embedded) h_.host_write_cells(under, uint16_t((g_.left - 1) * 2));
  while (n > 0) {
    GridPlace p = model_.place();
    if (p.sheet != w_.sheet || p.row > w_.bottom) break;
    // The rest of the row is out of sight, so the walk jumps to the next row instead of reading on
    // cell by cell.
    if (p.column > w_.right) {
      n = model_.seek({w_.sheet, p.row + 1, 0});
      continue;
    }
    std::string text = model_.text();
    // A text that starts left of the window shows the part that reaches in.
    int x = cell_x(p.column) - model_.lead();
    if (x < first) {
      size_t skip = size_t(first - x);
      text = text.size() > skip ? text.substr(skip) : std::string();
      x = first;
    }
    std::string& line = screen_[size_t(p.row - w_.top)];
    // Cells come from left to right, so a cell overwrites the spill of a longer text before it.
    for (size_t i = 0; i < text.size() && x + int(i) < g_.width; ++i) line[size_t(x) + i] = text[i];
    n = model_.next();
  }
  h_.host_screen_begin();
  h_.host_use_text_color();
  for (int i = 0; i < rows; ++i)
    h_.host_write_chars_at(screen_[size_t(i)], uint8_t(g_.first_grid + i), uint8_t(g_.left));
  h_.host_use_highlight_color();
  auto highlight = [&](int row, int c0, int c1) {
    int x0 = cell_x(std::max(c0, w_.left)), x1 = std::min(cell_x(std::min(c1, w_.right) + 1), g_.width);
    if (row < w_.top || row > w_.bottom || x1 <= x0) return;
    h_.host_write_chars_at(screen_[size_t(row - w_.top)].substr(size_t(x0), size_t(x1 - x0)),
                           uint8_t(g_.first_grid + row - w_.top), uint8_t(g_.left + x0));
  };
  // The marked block, then the cursor cell, in the highlight colour from the screen copy.
  if (s_.mark == Mark::ACTIVE)
    for (int r = w_.top; r <= w_.bottom; ++r)
      if (in_block(w_.sheet, r, std::min(anchor_.column, w_.col)))
        highlight(r, std::min(anchor_.column, w_.col), std::max(anchor_.column, w_.col));
  highlight(w_.row, w_.col, w_.col);
  if (!s_.embedded) {
    // The walk above has moved the model on, so it is sent back to the cursor. If it lands on
    // another cell, the cursor stands on a place without one, and the status line is told so.
    if (model_.seek({w_.sheet, w_.row, w_.col}) > 0) {
      GridPlace p = model_.place();
      cursor_found = p.sheet == w_.sheet && p.row == w_.row && p.column == w_.col;
    }
    std::string status = model_.status({w_.sheet, w_.row, w_.col}, cursor_found);
    status.resize(size_t(g_.width), ' ');
    h_.host_use_frame_color();
    h_.host_write_chars_at(status, 2, uint8_t(g_.left));
  }
  h_.host_screen_end();
}

void Worksheet::set_view(int sheet, int row, int column) {
  int rows = g_.last_grid - g_.first_grid;
  w_.sheet = sheet;
  // Puts the row at the top unless that would leave the page short: with 17 rows shown and last
  // row 99, row 95 gives top 83 and bottom 99.
  w_.top = std::max(0, std::min(row, std::max(0, model_.last_row() - rows)));
  w_.left = column;
  // The window does not pass the last column.
  while (w_.left > 0 && right_for(w_.left - 1) == model_.last_column() &&
         right_for(w_.left) == model_.last_column() && right_for(w_.left - 1) >= column)
    --w_.left;
  w_.left = std::min(w_.left, column);
  w_.bottom = std::min(w_.top + rows, model_.last_row());
  w_.row = row;
  w_.col = column;
}

// Returns true for a movement key even if nothing moved, so the caller paints and does not try the
// key as a command. The tests below use w.right from the last paint, so two moves need a paint
// between them.
bool Worksheet::move(uint16_t key) {
  int rows = g_.last_grid - g_.first_grid;  // r: r + 1 rows show
  int last_row = model_.last_row(), last_col = model_.last_column(), last_sheet = model_.last_sheet();
  uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
  Window& w = w_;
  switch (scan) {
    case 0x48:  // Up
      // The cursor moves inside the page first, then the page scrolls by one, and at the top of a
      // sheet the previous one opens on its last row. Down mirrors this.
      if (w.row > w.top) --w.row;
      else if (w.top > 0) --w.top, --w.bottom, --w.row;
      else if (w.sheet > 0) set_view(w.sheet - 1, last_row, w.col);
      return true;
    case 0x50:  // Down
      if (w.row < w.bottom) ++w.row;
      else if (w.bottom < last_row) ++w.top, ++w.bottom, ++w.row;
      else if (w.sheet < last_sheet) set_view(w.sheet + 1, 0, w.col);
      return true;
    case 0x4B:  // Left
      if (w.col > w.left) --w.col;
      else if (w.left > 0) --w.left, --w.col;
      return true;
    case 0x4D:  // Right
      if (w.col < w.right && w.col < last_col) ++w.col;
      else if (w.right < last_col && w.right <= 254) ++w.left, ++w.col;
      return true;
    case 0x0F:  // Tab, Shift+Tab
      // Tab has a character code and Shift+Tab has 0. Both turn a page of columns and keep the
      // cursor's distance from the left edge; with no further page they move by one column.
      if (ch != 0) {
        if (w.right >= last_col) return move(0x4D00);
        int distance = w.col - w.left;
        w.left = w.right + 1;
        if (right_for(w.left) == last_col)
          while (w.left > 0 && right_for(w.left - 1) == last_col) --w.left;
        w.col = std::min(w.left + distance, right_for(w.left));
      } else {
        if (w.left == 0) return move(0x4B00);
        int distance = w.col - w.left;
        // Column widths differ, so the left edge is searched for: it goes back as long as the
        // column just before the old page still fits.
        int new_left = w.left - 1;
        while (new_left > 0 && right_for(new_left - 1) >= w.left - 1) --new_left;
        w.left = new_left;
        w.col = std::min(w.left + distance, right_for(w.left));
      }
      return true;
    case 0x51:  // PgDn
      if (w.bottom >= last_row) {
        if (w.sheet < last_sheet) set_view(w.sheet + 1, 0, w.col);
        else w.row = last_row;
      } else {
        // With 17 rows shown, top 0 and row 3 become 17 and 20. If that passes the end, the last
        // full page shows and the cursor drops to the last row.
        w.top += rows + 1;
        w.row += rows + 1;
        w.bottom = w.top + rows;
        if (w.bottom > last_row) {
          w.bottom = last_row;
          w.top = std::max(0, last_row - rows);
          w.row = last_row;
        }
      }
      return true;
    case 0x49:  // PgUp
      if (w.top == 0) {
        if (w.sheet > 0) set_view(w.sheet - 1, std::max(0, last_row - rows), w.col), w.row = last_row;
        else w.row = 0;
      } else {
        // Near the top the step is shorter, and the cursor keeps its line on the screen: top 5 and
        // row 12 become 0 and 7.
        int step = std::min(w.top, rows + 1);
        w.top -= step;
        w.row = std::max(0, w.row - step);
        w.bottom = std::min(w.top + rows, last_row);
      }
      return true;
    case 0x76:  // Ctrl+PgDn, Ctrl+PgUp: the next or previous sheet, the window as it is
      if (!last_sheet) return move(0x5100);
      w.sheet = std::min(w.sheet + 1, last_sheet);
      return true;
    case 0x84:
      if (!last_sheet) return move(0x4900);
      w.sheet = std::max(w.sheet - 1, 0);
      return true;
    case 0x47: set_view(0, 0, 0); return true;        // Home
    case 0x77: set_view(w.sheet, 0, 0); return true;  // Ctrl+Home
    case 0x4F:                                         // End
    case 0x75: {                                       // Ctrl+End
      int sheet = scan == 0x4F ? last_sheet : w.sheet;
      int left = last_col;
      while (left > 0 && right_for(left - 1) == last_col) --left;
      // set_view leaves the cursor on the top row of the last page, so the two lines after it take
      // it down to the last cell.
      set_view(sheet, std::max(0, last_row - rows), left);
      w.row = w.bottom;
      w.col = right_for(w.left);
      return true;
    }
    default: return false;
  }
}

// A read that failed since the last look: a length error shows its box once
// and the view goes on; a read error ends the viewer.
bool Worksheet::faulted() {
  OpenResult f = model_.fault();
  if (f == OpenResult::CANNOT_READ) return true;
  if (f == OpenResult::INVALID_DATA && !data_fault_shown_) {
    data_fault_shown_ = true;
    s_.error_box("Error: Invalid data in file");
  }
  return false;
}

int Worksheet::command_loop() {
  for (;;) {
    // Looked at before each key, since the paint or search of the last round may have met a failed
    // read.
    if (faulted()) return ViewerShell::RESULT_QUIT;
    draw_indicator();
    s_.menu_allowed = s_.mark == Mark::NONE;
    int key = pending_ ? std::exchange(pending_, 0)
                       : s_.read_command_key([this](const MousePoint& m) { return grid_mouse(m); });
    s_.menu_allowed = false;
    if (key < 0) return ViewerShell::RESULT_QUIT;
    uint16_t k = uint16_t(key);
    const bool marking = s_.mark != Mark::NONE;
    if (!s_.embedded && std::toupper(uint8_t(k)) == 'G') {
      if (!marking) gather_step(k);
      continue;
    }
    if (move(k)) {
      paint_page();
      continue;
    }
    uint8_t scan = uint8_t(k >> 8);
    if (scan == 0x01 || scan == 0x1C) {
      if (s_.embedded) continue;
      if (marking) {
        gather_step(k);
        continue;
      }
      return ViewerShell::RESULT_QUIT;
    }
    // F2, F9, the space bar and F10: go to a cell, a new search, the next match and the menu.
    if (scan == 0x3C || scan == 0x43 || scan == 0x39 || scan == 0x44) {
      if (s_.embedded || marking) continue;
      if (scan == 0x3C) go_to_cell();
      else if (scan == 0x44) {
        uint16_t chosen = s_.run_command_menu(false);
        if ((chosen >> 8) == 0x3B) s_.help("D2");
        else pending_ = chosen;  // dispatched as if typed
      } else {
        search_cells(scan == 0x43);
      }
      continue;
    }
    switch (std::toupper(uint8_t(k))) {
      // These numbers become the shell's result in run. Unlike Q, the letters also work in the
      // embedded view and while marking.
      case 'A': return 0;
      case 'W': return 1;
      case 'D': return 2;
      case 'H': return 3;
      case 'J': return 4;
      case 'Q':
        if (!s_.embedded && !marking) return ViewerShell::RESULT_QUIT;
        break;
      default: break;
    }
  }
}

// Parses "[sheet:]column row" ("c12", "AZ3", "B:A1" in a file of sheets).
bool parse_cell(const std::string& answer, bool sheets, GridPlace& at) {
  size_t i = 0;
  // Reads letters as base 26 with A as 1, then takes 1 off: AZ is 26 + 26 - 1 = 51. It stops once
  // the value reaches 1000, which prevents an overflow, and a letter left over makes the parse
  // fail.
  auto letters = [&](int& value) {
    size_t start = i;
    value = 0;
    while (i < answer.size() && std::isalpha(uint8_t(answer[i])) && value < 1000)
      value = value * 26 + (std::toupper(uint8_t(answer[i++])) - 'A' + 1);
    value -= 1;
    return i > start;
  };
  at = {};
  int first;
  if (!letters(first)) return false;
  // The letters read so far were the sheet: B:A1 gives sheet 1, column 0, row 0. In a file of one
  // sheet the colon is left unread and the answer is refused below.
  if (sheets && i < answer.size() && answer[i] == ':') {
    ++i;
    at.sheet = first;
    if (!letters(first)) return false;
  }
  at.column = first;
  size_t digits = i;
  long row = 0;
  while (i < answer.size() && std::isdigit(uint8_t(answer[i])) && row < 100000) row = row * 10 + (answer[i++] - '0');
  if (i == digits || i != answer.size() || row < 1) return false;
  at.row = int(row - 1);
  return true;
}

void Worksheet::go_to_cell() {
  char answer[8];
  uint16_t end = s_.line_input("goto_cell", answer, "wks", 7);
  GridPlace at;
  if (end == bios::KW_ENTER && parse_cell(answer, model_.last_sheet() > 0, at) && at.row <= model_.last_row() &&
      at.column <= model_.last_column() && at.sheet <= model_.last_sheet()) {
    set_view(at.sheet, at.row, at.column);
    paint_page();
  }
  s_.show_command_bar();
}

void Worksheet::search_cells(bool from_start) {
  GridPlace start{};
  if (from_start) {
    if (!s_.ask_search()) return s_.show_command_bar();
  } else {
    if (s_.search_text().empty()) {
      s_.message("End of search", "D5");
      return s_.show_command_bar();
    }
    // A repeated search starts one cell past the cursor, or it would find the same cell again.
    // After the last column it goes on in the next row, and after the last row in the next sheet.
    if (w_.col < model_.last_column()) start = {w_.sheet, w_.row, w_.col + 1};
    else if (w_.row < model_.last_row()) start = {w_.sheet, w_.row + 1, 0};
    else if (w_.sheet < model_.last_sheet()) start = {w_.sheet + 1, 0, 0};
    else return;
  }
  const std::string pattern = s_.search_text();
  s_.show_searching("Row:");
  int shown_row = -1;
  for (int n = model_.seek(start); n > 0; n = model_.next()) {
    if (h_.host_key_waiting()) break;  // the key stays for the command loop
    GridPlace p = model_.place();
    if (p.row != shown_row) {
      shown_row = p.row;
      s_.show_search_place(uint32_t(p.row) + 1);
    }
    if (search_matches(pattern, model_.text())) {
      set_view(p.sheet, p.row, p.column);
      paint_page();
      return s_.show_command_bar();
    }
  }
  // No message here: command_loop finds the same fault on its next round and ends, and run shows
  // the box.
  if (model_.fault() == OpenResult::CANNOT_READ) return;
  s_.message("End of search", "D5");
  s_.show_command_bar();
}

// The mark goes from NONE to ARMED to ACTIVE and back to NONE. G keeps the window, the first Enter
// sets the anchor, the second appends the block, and Esc drops out at either stage.
void Worksheet::gather_step(uint16_t key) {
  const uint8_t scan = uint8_t(key >> 8);
  if (s_.mark == Mark::NONE) {  // G
    kept_ = w_;
    s_.gather_box("begin");
    s_.mark = Mark::ARMED;
    return;
  }
  if (scan == 0x1C && s_.mark == Mark::ARMED) {
    anchor_ = {w_.sheet, w_.row, w_.col};
    s_.mark = Mark::ACTIVE;
    s_.gather_box("finish");
    paint_page();
    return;
  }
  if (scan == 0x1C) {
    int width = 0;
    for (int c = std::min(anchor_.column, w_.col); c <= std::max(anchor_.column, w_.col); ++c) width += model_.width(c);
    if (width > GATHER_WIDTH) s_.error_box("Error: Marked block cannot be wider than 511 characters");
    else append_block();
  } else if (scan != 0x01) {
    return;  // other keys do nothing while marking
  }
  // Reached after an append, after a block that is too wide and after Esc alike; the window from
  // before the G comes back, whatever moves the marking took.
  s_.mark = Mark::NONE;
  w_ = kept_;
  paint_page();
  s_.show_command_bar();
}

void Worksheet::append_block() {
  const int c0 = std::min(anchor_.column, w_.col), c1 = std::max(anchor_.column, w_.col);
  // The cursor may stand before the anchor, so the two are put in row order here; the columns were
  // ordered above on their own.
  const bool anchor_first = linear(anchor_.sheet, anchor_.row) <= linear(w_.sheet, w_.row);
  const GridPlace from = anchor_first ? anchor_ : GridPlace{w_.sheet, w_.row, 0};
  const GridPlace to = anchor_first ? GridPlace{w_.sheet, w_.row, 0} : anchor_;
  std::vector<int> offset;  // each block column's place in the line
  int width = 0;
  for (int c = c0; c <= c1; ++c) offset.push_back(width), width += model_.width(c);
  const long first = linear(from.sheet, from.row), last = linear(to.sheet, to.row);
  s_.append_block(uint64_t(width) * uint64_t(last - first + 1), [&](const ViewerShell::RowWriter& write) {
    std::string line;
    // The next row to write. Rows without cells are caught up as blank lines when a later cell
    // comes or at the end, so the output has one line for each row of the block.
    long row = first;
    auto flush = [&]() {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      bool ok = write(line + "\r\n");
      line.clear();
      return ok;
    };
    int n = model_.seek({from.sheet, from.row, c0});
    while (n > 0) {
      GridPlace p = model_.place();
      long here = linear(p.sheet, p.row);
      if (here > last) break;
      if (p.column > c1) {
        n = p.row < model_.last_row() ? model_.seek({p.sheet, p.row + 1, c0}) : model_.seek({p.sheet + 1, 0, c0});
        continue;
      }
      if (p.column < c0) {
        n = model_.next();
        continue;
      }
      for (; row < here; ++row)
        if (!flush()) return false;
      std::string text = model_.text();
      // A text may start lead() places left of its cell. What would fall before the block is cut,
      // and so is what passes its right edge.
      int at = offset[size_t(p.column - c0)] - model_.lead();
      if (at < 0) text = text.size() > size_t(-at) ? text.substr(size_t(-at)) : std::string(), at = 0;
      text = text.substr(0, size_t(std::max(0, width - at)));
      // A cell of blanks does not cut a label's spill.
      if (text.find_first_not_of(' ') != std::string::npos || int(line.size()) <= at) {
        // resize either pads up to the cell or cuts off an earlier text that spilled into it.
        line.resize(size_t(at), ' ');
        line += text;
      }
      n = model_.next();
    }
    // A failed read stops the block with false. An n of 0 is the plain end of the cells, and then
    // the line in hand and the remaining rows are still written.
    if (n < 0) return false;
    for (; row <= last; ++row)
      if (!flush()) return false;
    return true;
  });
}

// The cell under a screen place, when the grid shows one there.
bool Worksheet::cell_at(int row, int column, int& cell_row, int& cell_col) const {
  if (row < g_.first_grid || row > g_.last_grid || w_.top + row - g_.first_grid > w_.bottom) return false;
  int x = column - g_.left;
  if (x < g_.first_cell - g_.left) return false;
  for (int c = w_.left; c <= w_.right; ++c)
    if (x < cell_x(c + 1)) {
      cell_row = w_.top + row - g_.first_grid;
      cell_col = c;
      return true;
    }
  return false;
}

// A left press on the grid: the cursor goes to the cell and follows the
// pointer while the button is held, scrolling when it leaves the grid; in
// a gather the press starts the block and the release ends the marking.
uint16_t Worksheet::grid_mouse(const MousePoint& m) {
  int r, c;
  if (!cell_at(m.row, m.column, r, c)) return 0;
  if (s_.mark != Mark::NONE) {
    s_.gather_box("release");
    // In a gather a press sets a new anchor, even when Enter had already set one.
    anchor_ = {w_.sheet, r, c};
    s_.mark = Mark::ACTIVE;
  }
  w_.row = r;
  w_.col = c;
  paint_page();
  for (int ticks = 0;;) {
    if (h_.host_key_waiting()) break;
    MousePoint now = s_.mouse();
    if (!(now.buttons & 1)) break;
    if (cell_at(now.row, now.column, r, c)) {
      if (r != w_.row || c != w_.col) {
        w_.row = r;
        w_.col = c;
        paint_page();
      }
      ticks = 0;
    } else if (h_.host_tick_elapsed() && ++ticks >= 2) {
      // A step takes two ticks, so a pointer held outside the grid scrolls at a steady pace, and
      // its key goes through move like a typed one.
      ticks = 0;
      uint16_t key = now.row < g_.first_grid ? bios::KW_UP
                     : now.row > g_.last_grid ? bios::KW_DOWN
                     : now.column < g_.first_cell ? bios::KW_LEFT
                                                  : bios::KW_RIGHT;
      move(key);
      paint_page();
    } else {
      h_.host_idle();
    }
  }
  if (s_.mark == Mark::ACTIVE) s_.gather_box("finish");
  return 0;
}

uint16_t Worksheet::run() {
  s_.begin();
  set_geometry();
  if (s_.embedded && h_.host_key_waiting()) return s_.end();

  auto opened = h_.host_open_file(s_.path());
  std::unique_ptr<HostFile> file;
  // Stays INVALID when the host cannot open the file, so that case ends in the same box as a bad
  // worksheet.
  OpenResult o = OpenResult::INVALID;
  if (opened.ok()) {
    file = std::make_unique<HostFile>(h_, opened.value);
    if (file->size() > 10240) s_.show_wait_box({"Please wait. File buffers", "are being initialized."});
    // The reader's own boxes stay quiet until the pre-scan is over.
    s_.quiet = true;
    o = model_.open(*file);
  }
  s_.quiet = false;
  if (o != OpenResult::OK) {
    if (o == OpenResult::PASSWORD) s_.error_box("Error: Can't view password protected file");
    else s_.error_box("Error: Invalid worksheet file", s_.file_name());
    if (opened.ok()) h_.host_close_file(opened.value);
    s_.result = ViewerShell::RESULT_REFUSED;
    return s_.end();
  }
  if (!s_.embedded) {
    draw_title();
    s_.show_command_bar();
  }
  set_view(0, 0, 0);
  paint_page();
  if (s_.embedded) {
    h_.host_goto(1, 60);
    h_.host_use_frame_color();
    h_.host_clear_to_line_end();
  }
  int r = command_loop();
  // A read that fails after the start goes back to the viewer in the mode it had.
  if (model_.fault() == OpenResult::CANNOT_READ) s_.error_box("Error: Cannot read file");
  else s_.result = r;
  h_.host_close_file(opened.value);
  return s_.end();
}

}  // namespace

// The window, the mark's anchor and the fault flag live in this object, so each call starts
// afresh.
uint16_t run_data_viewer(lib::ModuleLink& link, SheetModel& model) { return Worksheet(link, model).run(); }

}  // namespace vxr::dataview
