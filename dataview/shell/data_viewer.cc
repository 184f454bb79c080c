#include "dataview/shell/data_viewer.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstring>
#include <vector>

#include "dataview/shell/sheet_text.h"
#include "lib/help_viewer.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"

namespace vxr::dataview {

namespace {

constexpr uint8_t RULE = 0xC4, MARK = 0xCD;
constexpr uint8_t BAR1 = 0xFD, BAR2 = 0xFE, BAR3 = 0xFF;  // the last three screen lines
constexpr int RESULT_QUIT = -1, RESULT_REFUSED = -3, NO_FILE = -2;
constexpr size_t SEARCH_TEXT = 130;
constexpr uint8_t T3_FLAGS = 0, T3_MODE = 1, T3_EMBEDDED = 0x02;

// The command bar and the error box, drawn by the host.
lib::ScriptImage shell_scripts() {
  lib::ScriptBuilder b;
  b.label("bar");
  b.go(1, BAR1).label_color().text("VIEW").blanks(6);
  for (const char* word : {"ASCII", "Dump", "Gather", "Hex", "Wordwrap"}) {
    b.hot(word[0]).label_color().text(word + 1);
    if (std::strcmp(word, "Wordwrap")) b.blanks(2);
  }
  b.go(68, BAR1).label_color().text("version 3.01 ");
  b.go(1, BAR2).label_color().text("COMMANDS  ").key_color().text("F2").label_color().text(" go to cell  ");
  b.key_color().text("F9").label_color().text(" search  ").key_color().text("SPACE").label_color().text(" search again");
  b.go(1, BAR3).key_color().text("\x18\x19").label_color().text(" scroll");
  b.go(46, BAR3).key_color().text("F10").label_color().text(" commands  ").key_color().text("F1");
  b.label_color().text(" help  ").key_color().text("ESC").label_color().text(" cancel ").end();
  b.label("bar_zones").zones({{BAR1, 10, 16, 0x1E41}, {BAR1, 17, 22, 0x2044}, {BAR1, 23, 30, 0x2247},
                              {BAR1, 31, 35, 0x2348}, {BAR1, 36, 45, 0x1157}, {BAR2, 10, 24, 0x3C30},
                              {BAR2, 25, 35, 0x4300}, {BAR2, 36, 55, 0x3920}, {BAR3, 46, 59, 0x4400},
                              {BAR3, 60, 68, 0x3B00}, {BAR3, 69, 80, 0x011B}});
  b.label("error");
  b.go(1, BAR1).label_color().text("VIEW").end();
  b.label("ok");
  b.go(70, BAR2).key_color().text(" ok \x11\xD9 ").end();
  b.label("ok_zone").zones({{BAR2, 70, 77, bios::KW_ENTER}});
  b.label("goto").go(1, BAR1).label_color().text("Go to cell:");
  b.go(1, BAR2).label_color().text("Enter cell column and row");
  b.go(38, BAR2).key_color().text(" history ").text(" ok ").text(" help ").text(" cancel ").end();
  b.label("goto_field").go(13, BAR1).end();
  b.label("search").go(1, BAR1).label_color().text("Search for text:").end();
  b.label("search_buttons").go(1, BAR2).label_color().text("Enter search string");
  b.go(38, BAR2).key_color().text(" history ").text(" ok ").text(" help ").text(" cancel ");
  b.go(18, BAR1).end();
  b.label("searching").go(1, BAR1).label_color().text("Searching for:").go(1, BAR2).text("Row:").end();
  return b.build();
}

const lib::ScriptImage& scripts() {
  static const lib::ScriptImage image = shell_scripts();
  return image;
}

struct Geometry {
  int lines = 25;
  int label_row = 4, first_grid = 5, last_grid = 21, indicator_row = 22;
  int left = 1, width = 80, first_cell = 5;
};

class Shell {
 public:
  Shell(lib::ModuleLink& link, SheetModel& model) : link_(link), h_(link.host()), model_(model) {}

  uint16_t run();

 private:
  // ---- the frame and the page
  void set_geometry();
  void draw_frame();
  void draw_title();
  int draw_column_labels();
  void show_command_bar();
  void clear_bar();  // the last three lines blank, for the bar or a prompt
  void paint_page();
  void draw_indicator();
  int cell_x(int column) const;  // screen offset within the text width, from the left column
  int right_for(int left) const;

  // ---- keys and commands
  int read_command_key();
  int command_loop();
  bool move(uint16_t key);
  void go_to_cell();
  void search_cells(bool from_start);
  void message(const std::string& text, const char* topic);
  void set_view(int sheet, int row, int column);
  void error_box(const std::string& message, const std::string& field = {});
  uint16_t viewer_exit(int code);

  lib::ModuleLink& link_;
  host::HostServices& h_;
  SheetModel& model_;
  Geometry g_;
  bool embedded_ = false;
  int result_ = 0;
  std::array<char, SEARCH_TEXT> search_{};
  std::string path_;
  int sheet_ = 0, top_ = 0, bottom_ = 0, left_ = 0, right_ = 0, row_ = 0, col_ = 0;
  std::vector<std::string> screen_;  // the grid rows as drawn
};

void Shell::set_geometry() {
  g_.lines = h_.host_get_screen_size().rows;
  if (g_.lines < 12) g_.lines = 25;
  if (embedded_) {
    g_.label_row = 3;
    g_.first_grid = 4;
    g_.left = 18;
    g_.width = 62;
    g_.first_cell = 22;
  }
  g_.last_grid = g_.lines - 4;
  g_.indicator_row = g_.lines - 3;
}

int Shell::cell_x(int column) const {
  int x = g_.first_cell - g_.left;
  for (int c = left_; c < column; ++c) x += model_.width(c);
  return x;
}

int Shell::right_for(int left) const {
  int x = g_.first_cell - g_.left, right = left;
  for (int c = left; c <= model_.last_column(); ++c) {
    x += model_.width(c);
    if (x > g_.width) break;
    right = c;
  }
  return right;
}

void Shell::draw_title() {
  std::string title = "File: ";
  std::string shown = path_;
  int room = g_.width - 6;
  if (int(shown.size()) > room) {
    size_t from = shown.size() - size_t(room - 3);
    size_t slash = shown.find('\\', from);
    shown = "..." + (slash == std::string::npos ? shown.substr(from) : shown.substr(slash));
  }
  title += shown;
  title.resize(size_t(g_.width), ' ');
  h_.host_use_frame_color();
  h_.host_write_chars_at(title, 1, uint8_t(g_.left));
}

int Shell::draw_column_labels() {
  std::string row(4, ' ');
  int last = left_;
  for (int c = left_; c <= model_.last_column(); ++c) {
    int w = model_.width(c);
    if (c != left_ && int(row.size()) + w > g_.width) break;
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

void Shell::clear_bar() {
  h_.host_use_frame_color();
  for (int line = g_.lines - 2; line <= g_.lines; ++line) {
    h_.host_goto(uint8_t(line), 1);
    h_.host_write_char_repeat(' ', 80);
  }
}

void Shell::show_command_bar() {
  if (embedded_) return;
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("bar"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts().at("bar_zones"), 0});
}

void Shell::draw_frame() {
  if (embedded_) return;
  draw_title();
  h_.host_use_frame_color();
  h_.host_write_chars_at(std::string(size_t(g_.width), char(RULE)), 3, uint8_t(g_.left));
  show_command_bar();
}

void Shell::draw_indicator() {
  if (embedded_) return;
  uint64_t total = uint64_t(model_.last_row()) * uint64_t(model_.last_column());
  if (total == 0) return;
  uint64_t position = uint64_t(row_) * uint64_t(model_.last_column()) + uint64_t(col_);
  // In 64 bits, so a small sheet never divides by zero.
  int x = int(position * 80 / total);
  x = std::clamp(x, 1, 78);
  std::string line(80, char(RULE));
  for (int i = 0; i < 3; ++i) line[size_t(x - 1 + i)] = char(MARK);
  h_.host_use_frame_color();
  h_.host_write_chars_at(line, uint8_t(g_.indicator_row), 1);
}

void Shell::paint_page() {
  right_ = right_for(left_);
  draw_column_labels();
  int rows = g_.last_grid - g_.first_grid + 1;
  screen_.assign(size_t(rows), std::string(size_t(g_.width), ' '));
  for (int i = 0; i < rows; ++i) {
    int r = top_ + i;
    if (r > bottom_) break;
    std::string number = std::to_string(r + 1);
    for (size_t k = 0; k < 4 && k < number.size(); ++k) screen_[size_t(i)][k] = number[k];
  }
  std::string cursor_status;
  bool cursor_found = false;
  int n = model_.seek({sheet_, top_, 0});
  while (n > 0) {
    GridPlace p = model_.place();
    if (p.sheet != sheet_ || p.row > bottom_) break;
    if (p.column > right_) {
      n = model_.seek({sheet_, p.row + 1, 0});
      continue;
    }
    std::string text = model_.text();
    if (p.row == row_ && p.column == col_) cursor_found = true;
    int x;
    if (p.column < left_) {
      // A label that reaches into the window shows the part that does.
      int start = g_.first_cell - g_.left;
      for (int c = p.column; c < left_; ++c) start -= model_.width(c);
      int skip = (g_.first_cell - g_.left) - start;
      if (int(text.size()) <= skip) {
        n = model_.next();
        continue;
      }
      text = text.substr(size_t(skip));
      x = g_.first_cell - g_.left;
    } else {
      x = cell_x(p.column);
    }
    std::string& line = screen_[size_t(p.row - top_)];
    for (size_t i = 0; i < text.size() && x + int(i) < g_.width; ++i) line[size_t(x) + i] = text[i];
    n = model_.next();
  }
  h_.host_screen_begin();
  h_.host_use_text_color();
  for (int i = 0; i < rows; ++i) h_.host_write_chars_at(screen_[size_t(i)], uint8_t(g_.first_grid + i), uint8_t(g_.left));
  // The cursor cell in the highlight colour, from the screen copy.
  int x = cell_x(col_), w = model_.width(col_);
  if (row_ >= top_ && row_ <= bottom_ && x < g_.width) {
    std::string cell = screen_[size_t(row_ - top_)].substr(size_t(x), size_t(std::min(w, g_.width - x)));
    h_.host_use_highlight_color();
    h_.host_write_chars_at(cell, uint8_t(g_.first_grid + row_ - top_), uint8_t(g_.left + x));
  }
  if (!embedded_) {
    if (model_.seek({sheet_, row_, col_}) > 0) {
      GridPlace p = model_.place();
      cursor_found = p.sheet == sheet_ && p.row == row_ && p.column == col_;
    }
    cursor_status = model_.status({sheet_, row_, col_}, cursor_found);
    cursor_status.resize(size_t(g_.width), ' ');
    h_.host_use_frame_color();
    h_.host_write_chars_at(cursor_status, 2, uint8_t(g_.left));
  }
  h_.host_screen_end();
}

void Shell::set_view(int sheet, int row, int column) {
  int rows = g_.last_grid - g_.first_grid;
  sheet_ = sheet;
  top_ = std::min(row, std::max(0, model_.last_row() - rows));
  if (top_ < 0) top_ = 0;
  left_ = column;
  // The window does not pass the last column.
  while (left_ > 0 && right_for(left_ - 1) == model_.last_column() && right_for(left_) == model_.last_column() &&
         right_for(left_ - 1) >= column)
    --left_;
  left_ = std::min(left_, column);
  bottom_ = std::min(top_ + rows, model_.last_row());
  row_ = row;
  col_ = column;
}

// ---- Keys

int Shell::read_command_key() {
  for (;;) {
    if (embedded_) {
      uint16_t c = h_.host_poll_command();
      if (c == 0xFFFF) return -1;
      if (c) return c;
    }
    if (h_.host_key_waiting()) {
      if (embedded_) {
        uint8_t shift = h_.host_get_shift_state();
        if (!(shift & 3) || (shift & 0x0C)) return -1;  // the key stays for the host
      }
      uint16_t key = h_.host_read_key();
      if ((key >> 8) == 0x3B) {
        lib::show_help(h_, link_.config().program_directory(), "vxr_help.x", "D2");
        continue;
      }
      return key;
    }
    if (!embedded_) {
      uint16_t zone = h_.host_box(host::BOX_POLL, {});
      if (zone) return zone;
    }
    h_.host_idle();
  }
}

bool Shell::move(uint16_t key) {
  int rows = g_.last_grid - g_.first_grid;  // r: r + 1 rows show
  int last_row = model_.last_row(), last_col = model_.last_column(), last_sheet = model_.last_sheet();
  uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
  switch (scan) {
    case 0x48:  // Up
      if (row_ > top_) --row_;
      else if (top_ > 0) --top_, --bottom_, --row_;
      else if (sheet_ > 0) set_view(sheet_ - 1, last_row, col_);
      return true;
    case 0x50:  // Down
      if (row_ < bottom_) ++row_;
      else if (bottom_ < last_row) ++top_, ++bottom_, ++row_;
      else if (sheet_ < last_sheet) set_view(sheet_ + 1, 0, col_);
      return true;
    case 0x4B:  // Left
      if (col_ > left_) --col_;
      else if (left_ > 0) --left_, --col_;
      return true;
    case 0x4D:  // Right
      if (col_ < right_ && col_ < last_col) ++col_;
      else if (right_ < last_col && right_ <= 254) ++left_, ++col_;
      return true;
    case 0x0F:  // Tab, Shift+Tab
      if (ch != 0) {
        if (right_ < last_col) {
          int distance = col_ - left_;
          left_ = right_ + 1;
          if (right_for(left_) == last_col) {
            while (left_ > 0 && right_for(left_ - 1) == last_col) --left_;
          }
          col_ = std::min(left_ + distance, right_for(left_));
        } else {
          return move(0x4D00);
        }
      } else {
        if (left_ > 0) {
          int distance = col_ - left_;
          int new_right = left_ - 1, new_left = new_right;
          while (new_left > 0 && right_for(new_left - 1) >= new_right) --new_left;
          left_ = new_left;
          col_ = std::min(left_ + distance, right_for(left_));
        } else {
          return move(0x4B00);
        }
      }
      return true;
    case 0x51:  // PgDn
      if (bottom_ >= last_row) {
        if (sheet_ < last_sheet) set_view(sheet_ + 1, 0, col_);
        else row_ = last_row;
      } else {
        top_ += rows + 1;
        row_ += rows + 1;
        bottom_ = top_ + rows;
        if (bottom_ > last_row) {
          bottom_ = last_row;
          top_ = std::max(0, last_row - rows);
          row_ = last_row;
        }
      }
      return true;
    case 0x49:  // PgUp
      if (top_ == 0) {
        if (sheet_ > 0) set_view(sheet_ - 1, std::max(0, last_row - rows), col_), row_ = last_row;
        else row_ = 0;
      } else {
        int step = top_ < rows + 1 ? top_ : rows + 1;
        top_ -= step;
        row_ = std::max(0, row_ - step);
        bottom_ = std::min(top_ + rows, last_row);
      }
      return true;
    case 0x76: return last_sheet ? (set_view(std::min(sheet_ + 1, last_sheet), top_, left_), true) : move(0x5100);
    case 0x84: return last_sheet ? (set_view(std::max(sheet_ - 1, 0), top_, left_), true) : move(0x4900);
    case 0x47: set_view(0, 0, 0); return true;         // Home
    case 0x77: set_view(sheet_, 0, 0); return true;    // Ctrl+Home
    case 0x4F:                                          // End
    case 0x75: {                                        // Ctrl+End
      int s = scan == 0x4F ? last_sheet : sheet_;
      int left = last_col;
      while (left > 0 && right_for(left - 1) == last_col) --left;
      set_view(s, std::max(0, last_row - rows), left);
      row_ = bottom_;
      col_ = right_for(left_);
      return true;
    }
    default: return false;
  }
}

int Shell::command_loop() {
  for (;;) {
    if (!embedded_) draw_indicator();
    int key = read_command_key();
    if (key < 0) return RESULT_QUIT;
    uint16_t k = uint16_t(key);
    if (move(k)) {
      paint_page();
      continue;
    }
    uint8_t scan = uint8_t(k >> 8);
    if (scan == 0x01 || scan == 0x1C) {
      if (embedded_) continue;
      return RESULT_QUIT;
    }
    if (scan == 0x3C) {
      if (!embedded_) go_to_cell();
      continue;
    }
    if (scan == 0x43 || scan == 0x39) {
      if (!embedded_) search_cells(scan == 0x43);
      continue;
    }
    if (scan == 0x44) continue;  // the menu: not here yet
    char c = char(std::toupper(uint8_t(k)));
    switch (c) {
      case 'A': return 0;
      case 'W': return 1;
      case 'D': return 2;
      case 'H': return 3;
      case 'J': return 4;
      case 'Q':
        if (!embedded_) return RESULT_QUIT;
        break;
      default: break;
    }
  }
}

// Parses "[sheet:]column row" ("c12", "AZ3", "B:A1" in a file of sheets).
bool parse_cell(const std::string& answer, bool sheets, GridPlace& at) {
  size_t i = 0;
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

void Shell::go_to_cell() {
  for (;;) {
    clear_bar();
    char answer[8] = {};
    host::LineInputParams p;
    p.answer = {answer, sizeof answer};
    p.history_list = "wks";
    p.prompt = scripts().at("goto");
    p.field = scripts().at("goto_field");
    p.max_length = 7;
    uint16_t end = h_.host_line_input(p);
    h_.host_hide_cursor();
    if ((end >> 8) == 0x3B) {
      lib::show_help(h_, link_.config().program_directory(), "vxr_help.x", "D2");
      continue;
    }
    GridPlace at;
    if (end == bios::KW_ENTER && parse_cell(answer, model_.last_sheet() > 0, at) && at.row <= model_.last_row() &&
        at.column <= model_.last_column() && at.sheet <= model_.last_sheet()) {
      set_view(at.sheet, at.row, at.column);
      paint_page();
    }
    break;
  }
  show_command_bar();
}

// The search text against a cell's text from one place on: "*" matches any
// run; the cell's a-z compare as capitals.
bool matches_at(const char* pattern, const char* text) {
  for (; *pattern; ++pattern, ++text) {
    if (*pattern == '*') {
      for (const char* t = text;; ++t) {
        if (matches_at(pattern + 1, t)) return true;
        if (!*t) return false;
      }
    }
    if (!*text) return false;
    char c = *text >= 'a' && *text <= 'z' ? char(*text - 32) : *text;
    if (c != *pattern) return false;
  }
  return true;
}

bool cell_matches(const std::string& pattern, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (matches_at(pattern.c_str(), text.c_str() + i)) return true;
  return false;
}

void Shell::message(const std::string& text, const char* topic) {
  clear_bar();
  h_.host_use_frame_color();
  h_.host_write_chars_at(text, uint8_t(g_.lines - 2), 2);
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("ok"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts().at("ok_zone"), 0});
  h_.host_box_done();
  for (;;) {
    if (h_.host_key_waiting()) {
      uint16_t key = h_.host_read_key();
      if ((key >> 8) == 0x3B) {
        lib::show_help(h_, link_.config().program_directory(), "vxr_help.x", topic);
        continue;
      }
      break;
    }
    if (h_.host_box(host::BOX_POLL, {})) break;
    h_.host_idle();
  }
}

void Shell::search_cells(bool from_start) {
  GridPlace start{};
  if (from_start) {
    clear_bar();
    uint16_t end = h_.host_input_dialog(scripts().at("search"), scripts().at("search_buttons"));
    while ((end >> 8) == 0x3B) {
      lib::show_help(h_, link_.config().program_directory(), "vxr_help.x", "D5");
      end = h_.host_resume_dialog();
    }
    h_.host_hide_cursor();
    if (end != bios::KW_ENTER) return show_command_bar();
    search_.fill(0);
    h_.host_get_edit_text({search_.data(), search_.size()});
    h_.host_string_upper({search_.data(), strnlen(search_.data(), search_.size())});
    if (!search_[0]) return show_command_bar();
  } else {
    if (!search_[0]) {
      message("End of search", "D5");
      return show_command_bar();
    }
    if (col_ < model_.last_column()) start = {sheet_, row_, col_ + 1};
    else if (row_ < model_.last_row()) start = {sheet_, row_ + 1, 0};
    else if (sheet_ < model_.last_sheet()) start = {sheet_ + 1, 0, 0};
    else return;
  }
  std::string pattern(search_.data(), strnlen(search_.data(), search_.size()));
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("searching"), 0});
  h_.host_use_frame_color();
  h_.host_write_chars_at(pattern.substr(0, 60), uint8_t(g_.lines - 2), 16);
  int shown_row = -1;
  for (int n = model_.seek(start); n > 0; n = model_.next()) {
    if (h_.host_key_waiting()) break;  // the key stays for the command loop
    GridPlace p = model_.place();
    if (p.row != shown_row) {
      shown_row = p.row;
      h_.host_write_chars_at(std::to_string(p.row + 1) + "     ", uint8_t(g_.lines - 1), 6);
    }
    if (cell_matches(pattern, model_.text())) {
      set_view(p.sheet, p.row, p.column);
      paint_page();
      return show_command_bar();
    }
  }
  message("End of search", "D5");
  show_command_bar();
}

void Shell::error_box(const std::string& message, const std::string& field) {
  if (embedded_) {
    h_.host_box_done();
    return;
  }
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("error"), 0});
  std::string text = message + (field.empty() ? "" : " " + field);
  h_.host_use_frame_color();
  h_.host_write_chars_at(text.substr(0, 68), uint8_t(g_.lines - 1), 2);
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("ok"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts().at("ok_zone"), 0});
  h_.host_box_done();
  for (;;) {
    if (h_.host_key_waiting()) {
      uint16_t key = h_.host_read_key();
      if ((key >> 8) == 0x3B) {
        lib::show_help(h_, link_.config().program_directory(), "vxr_help.x", "D1");
        continue;
      }
      break;
    }
    if (h_.host_box(host::BOX_POLL, {})) break;
    h_.host_idle();
  }
  show_command_bar();
}

uint16_t Shell::viewer_exit(int code) {
  (void)code;
  h_.host_set_edit_text(std::string_view(search_.data(), strnlen(search_.data(), search_.size())));
  h_.host_module_end();
  auto& tables = link_.tables();
  if (result_ >= 0 || result_ == RESULT_REFUSED) {
    if (result_ != RESULT_REFUSED) tables.table3[T3_MODE] = uint8_t(result_);
    std::fill(tables.table2.begin(), tables.table2.end(), 0);
    constexpr std::string_view VIEWER = "vxr_view.vxp";
    std::copy(VIEWER.begin(), VIEWER.end(), tables.table2.begin());
    return lib::RESULT_CHAIN;
  }
  return lib::RESULT_RETURN;
}

class HostFile : public SheetFile {
 public:
  HostFile(host::HostServices& h, uint16_t handle) : h_(h), handle_(handle) {}
  uint32_t size() override {
    auto s = h_.host_file_size(handle_);
    return s.ok() ? s.value : 0;
  }
  bool seek(uint32_t position) override {
    auto r = h_.host_seek_file(handle_, position);
    return r.ok() && r.value == position;
  }
  long read(uint8_t* buffer, uint32_t count) override {
    auto r = h_.host_read_file(handle_, {buffer, count});
    return r.ok() ? long(r.value) : -1;
  }

 private:
  host::HostServices& h_;
  uint16_t handle_;
};

uint16_t Shell::run() {
  auto& tables = link_.tables();
  const uint8_t* t1 = tables.table1.data();
  path_.assign(reinterpret_cast<const char*>(t1), strnlen(reinterpret_cast<const char*>(t1), tables.table1.size()));
  h_.host_module_begin();
  h_.host_get_edit_text({search_.data(), search_.size()});
  embedded_ = tables.table3[T3_FLAGS] & T3_EMBEDDED;
  result_ = tables.table3[T3_MODE];
  set_geometry();
  h_.host_hide_cursor();
  if (embedded_ && h_.host_key_waiting()) return viewer_exit(NO_FILE);

  auto opened = h_.host_open_file(path_);
  OpenResult o = OpenResult::INVALID;
  std::unique_ptr<HostFile> file;
  if (opened.ok()) {
    file = std::make_unique<HostFile>(h_, opened.value);
    o = model_.open(*file);
  }
  if (o != OpenResult::OK) {
    std::string name = path_.substr(path_.find_last_of('\\') == std::string::npos ? 0 : path_.find_last_of('\\') + 1);
    if (o == OpenResult::PASSWORD) error_box("Error: Can't view password protected file");
    else if (o == OpenResult::INVALID_DATA) error_box("Error: Invalid data in file");
    else error_box("Error: Invalid worksheet file", name);
    if (opened.ok()) h_.host_close_file(opened.value);
    result_ = RESULT_REFUSED;
    return viewer_exit(NO_FILE);
  }
  draw_frame();
  set_view(0, 0, 0);
  paint_page();
  if (embedded_) {
    h_.host_goto(1, 60);
    h_.host_use_frame_color();
    h_.host_clear_to_line_end();
  }
  int r = command_loop();
  // A read that fails after the start goes back to the viewer in the mode it had.
  if (model_.fault() == OpenResult::CANNOT_READ) error_box("Error: Cannot read file");
  else result_ = r;
  h_.host_close_file(opened.value);
  return viewer_exit(r);
}

}  // namespace

uint16_t run_data_viewer(lib::ModuleLink& link, SheetModel& model) { return Shell(link, model).run(); }

}  // namespace vxr::dataview
