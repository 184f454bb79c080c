/*
 * Shows the records of a table as a scrolling grid and lets the user move, search, jump to a
 * record, see the field structure and append marked records to a text file. run() opens and checks
 * the file, has the TableModel read it, lays out the columns and enters command_loop(), where keys
 * change the position and paint() redraws from it. The model has one current record, so read()
 * must come before its fields are asked for. A failed read in the grid, a search or an append sets
 * failed_, which ends the loop and makes run() show the error.
 */
#include "dataview/table/table_viewer.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "dataview/shell/host_file.h"
#include "dataview/shell/viewer_shell.h"
#include "platform/bios/keys.h"

namespace vxr::dataview {

namespace {

constexpr uint8_t RULE = 0xC4, MARK = 0xCD;
// Least size in bytes of a file that run() goes on to open as a table when the kind refuses small
// files.
constexpr uint32_t SMALLEST_DBASE = 64;

// The view is a position in two directions. Down, top_ is the record on the first row and cursor_
// the highlighted one, both from 0, with the cursor kept inside the window. Across, first_field_
// and offset_ tell which field, and how far into it, the left edge stands. s_ must stay declared
// before h_, which is initialised from it.
class TableView {
 public:
  TableView(lib::ModuleLink& link, TableModel& table, const TableKind& kind)
      : s_(link, table_look()), h_(s_.host()), t_(table), kind_(kind) {}

  uint16_t run();

 private:
  bool extension_fits() const;
  void layout();
  int rows() const { return last_row_ - first_row_ + 1; }
  void draw_title();
  void draw_heading();
  std::string record_line(size_t first_field, int offset, size_t width);
  void draw_record_row(uint32_t record, int row);
  void paint();
  void draw_indicator();
  bool move(uint16_t key);
  int command_loop();
  void go_to_record();
  void search(bool from_start);
  void structure_view();
  void gather_step(uint16_t key);
  void append_records();
  uint16_t grid_mouse(const MousePoint& m);
  void show_at(uint32_t record);
  bool marked(uint32_t record) const;
  long horizontal() const { return long(start_[first_field_]) + offset_; }
  void set_horizontal(long at);

  ViewerShell s_;
  host::HostServices& h_;
  TableModel& t_;
  const TableKind& kind_;
  // Holds one entry more than there are columns, the place behind the last, so entry 0 exists even
  // without columns.
  std::vector<long> start_;  // each column's offset in the whole line
  long line_length_ = 0;
  int first_row_ = 4, last_row_ = 21, heading_row_ = 3, left_ = 1, width_ = 80;
  // The kept pair is the view from before a gather, put back when the gather ends or is cancelled.
  uint32_t top_ = 0, cursor_ = 0, anchor_ = 0, kept_top_ = 0, kept_cursor_ = 0;
  size_t first_field_ = 0;
  int offset_ = 0;
  // Set when a record cannot be read; painting stops and the command loop returns.
  bool failed_ = false;
  // A key chosen in the menu, taken by the next round of the command loop in place of a new one; 0
  // for none.
  uint16_t pending_ = 0;
};

bool TableView::extension_fits() const {
  const std::string& path = s_.path();
  for (std::string_view ext : kind_.extensions) {
    // The path must have something before the extension.
    if (ext.empty() || path.size() <= ext.size()) continue;
    bool same = true;
    // Only the path's letters are raised, so the kind's extensions must be given in capitals.
    for (size_t i = 0; i < ext.size(); ++i)
      same = same && std::toupper(uint8_t(path[path.size() - ext.size() + i])) == uint8_t(ext[i]);
    // If the reader refuses the rest of the path, the next extension is still tried.
    if (same && t_.accepts_path(std::string_view(path).substr(0, path.size() - ext.size()))) return true;
  }
  return false;
}

// Column offsets: the widths before each column and one blank between them.
void TableView::layout() {
  // Widths 10, 5 and 8 give the offsets 0, 11, 17 and 26 and a line of 25, since the blank behind
  // the last column does not count. The columns are known only once the table is open.
  start_.clear();
  long at = 0;
  for (const TableColumn& c : t_.columns()) {
    start_.push_back(at);
    at += c.width + 1;
  }
  start_.push_back(at);
  line_length_ = at > 0 ? at - 1 : 0;
  if (s_.embedded) {
    heading_row_ = 3;
    first_row_ = 4;
    left_ = 18;
    width_ = 62;
  }
  // Below the grid come the indicator line and the three bar lines: with 25 lines the last row is
  // 21, which makes 18 record rows.
  last_row_ = s_.lines() - 4;
}

void TableView::draw_title() {
  if (s_.embedded) return;
  // At 80 columns the name gets 33 characters; with "File: " that is 39, which leaves a blank
  // before "Record:" at column 41.
  std::string name = s_.file_name().substr(0, size_t(width_ - 47));
  std::string row = "File: " + name;
  row.resize(40, ' ');
  const uint32_t n = t_.record_count();
  row += "Record: " + (n ? std::to_string(cursor_ + 1) : "0") + "/" + std::to_string(n);
  row.resize(size_t(width_), ' ');
  if (t_.has_deleted_mark()) {
    // The cursor's record is read again because drawing the rows leaves another one current, and
    // deleted() speaks of the current one.
    const std::string mark = n && t_.read(cursor_) && t_.deleted() ? "DELETED " : "        ";
    row.replace(size_t(width_ - 8), 8, mark);
  }
  h_.host_use_frame_color();
  h_.host_write_chars_at(row, 1, uint8_t(left_));
  h_.host_write_chars_at(std::string(size_t(width_), char(RULE)), 2, uint8_t(left_));
}

// The fields from one on, each as wide as its column and a blank apart,
// with the first one entered at an offset; at most `width` characters.
std::string TableView::record_line(size_t first_field, int offset, size_t width) {
  // Formats the record last read. The resize both pads short texts and cuts long ones, which keeps
  // every field at its offset from layout(). With an offset of 4 into a column of 10, six
  // characters and the blank remain of the first field. Fields beyond the width are not formatted.
  std::string line;
  const auto& columns = t_.columns();
  for (size_t f = first_field; f < columns.size() && line.size() < width; ++f) {
    std::string text = t_.display(f);
    text.resize(size_t(columns[f].width), ' ');
    if (f == first_field) text.erase(0, std::min(text.size(), size_t(offset)));
    line += text;
    line += ' ';
  }
  line.resize(width, ' ');
  return line;
}

void TableView::draw_heading() {
  // Cuts and pads the names by the same steps as record_line(), so a change to one must be made in
  // the other or the headings leave their columns.
  std::string heading;
  const auto& columns = t_.columns();
  for (size_t f = first_field_; f < columns.size() && heading.size() < size_t(width_); ++f) {
    std::string name = columns[f].name;
    name.resize(size_t(columns[f].width), ' ');
    if (f == first_field_) name.erase(0, std::min(name.size(), size_t(offset_)));
    heading += name + ' ';
  }
  heading.resize(size_t(width_), ' ');
  h_.host_use_frame_color();
  h_.host_write_chars_at(heading, uint8_t(heading_row_), uint8_t(left_));
}

// Both ends count, and the cursor may stand above or below the anchor. While the gather is only
// armed nothing is marked.
bool TableView::marked(uint32_t record) const {
  return s_.mark == Mark::ACTIVE && record >= std::min(anchor_, cursor_) && record <= std::max(anchor_, cursor_);
}

void TableView::draw_record_row(uint32_t record, int row) {
  std::string line(size_t(width_), ' ');
  // Rows past the last record are drawn blank, which wipes what stood there.
  if (record < t_.record_count()) {
    if (!t_.read(record)) {
      failed_ = true;
      return;
    }
    line = record_line(first_field_, offset_, size_t(width_));
  }
  if (record < t_.record_count() && (record == cursor_ || marked(record))) h_.host_use_highlight_color();
  else h_.host_use_text_color();
  h_.host_write_chars_at(line, uint8_t(row), uint8_t(left_));
}

// Redraws heading, rows and title from the current position. Code that moves the view calls this
// afterwards; a failed read stops the rows.
void TableView::paint() {
  h_.host_screen_begin();
  draw_heading();
  for (int i = 0; i < rows() && !failed_; ++i) draw_record_row(top_ + uint32_t(i), first_row_ + i);
  draw_title();
  h_.host_screen_end();
}

void TableView::draw_indicator() {
  if (s_.embedded) return;
  const uint32_t n = t_.record_count();
  std::string line(80, char(RULE));
  if (n) {
    // The middle of a three-character mark. Record 50 of 100 has cursor_ 49, and 49 * 80 / 100 is
    // 39, so places 38 to 40 are marked. The limits 1 and 78 keep the mark within the line, and
    // the 64-bit product does not overflow for a large record number.
    int x = std::clamp(int(uint64_t(cursor_) * 80 / n), 1, 78);
    for (int i = 0; i < 3; ++i) line[size_t(x - 1 + i)] = char(MARK);
  }
  h_.host_use_frame_color();
  h_.host_write_chars_at(line, uint8_t(s_.lines() - 3), 1);
}

// The window's left edge in the whole line: at most where the last field
// starts, or where the end of the record shows at the right.
void TableView::set_horizontal(long at) {
  const size_t n = t_.columns().size();
  // With a line of 200, a width of 80 and the last field starting at 150, the limit is 150, not
  // 120: the last field can be brought to the left edge.
  const long last = std::max({0L, line_length_ - width_, n ? start_[n - 1] : 0L});
  at = std::clamp(at, 0L, last);
  // Finds the last field starting at or before the place. With starts 0, 11 and 17, place 13 is
  // field 1 at offset 2.
  first_field_ = 0;
  while (first_field_ + 1 < t_.columns().size() && start_[first_field_ + 1] <= at) ++first_field_;
  offset_ = int(at - start_[first_field_]);
}

// The record at the cursor, with the window moved only as far as it must.
void TableView::show_at(uint32_t record) {
  // The record must exist. With 18 rows and top_ 0, record 18 moves the window by one. The last
  // step keeps the window full at the end of the table; its test of n against page comes first
  // because the subtraction is unsigned.
  const uint32_t n = t_.record_count(), page = uint32_t(rows());
  cursor_ = record;
  if (record < top_) top_ = record;
  else if (record >= top_ + page) top_ = record - page + 1;
  if (n > page && top_ > n - page) top_ = n - page;
}

// Changes the position without drawing; the caller paints. Returns true for each movement key,
// even if the view was already at its limit, so that the key is not looked at further.
bool TableView::move(uint16_t key) {
  const uint32_t n = t_.record_count(), page = uint32_t(rows());
  const uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
  switch (scan) {
    case 0x48:  // Up
      if (cursor_ > 0) show_at(cursor_ - 1);
      return true;
    case 0x50:  // Down
      if (cursor_ + 1 < n) show_at(cursor_ + 1);
      return true;
    case 0x49: {  // PgUp: the cursor keeps its row
      // With top_ 5, cursor_ 9 and a page of 18 the step is 5, and the cursor goes to 4, still the
      // fifth row. Once the window is at the top, the cursor jumps to the first record.
      const uint32_t row = cursor_ - top_, step = std::min(top_, page);
      top_ -= step;
      cursor_ = step ? top_ + row : 0;
      return true;
    }
    case 0x51: {  // PgDn
      if (!n) return true;
      const uint32_t row = cursor_ - top_;
      const uint32_t last_top = n > page ? n - page : 0;
      // With 100 records and 18 rows the last top is 82, so from 70 the step is 12. At the last
      // top the step is 0 and the cursor goes to the last record. The inner minimum keeps the
      // unsigned difference from wrapping.
      const uint32_t step = std::min(page, last_top - std::min(top_, last_top));
      top_ += step;
      cursor_ = step ? std::min(top_ + row, n - 1) : n - 1;
      return true;
    }
    case 0x47:  // Home
      if (!n) return true;
      top_ = cursor_ = 0;
      set_horizontal(0);
      return true;
    case 0x4F:  // End: the last record with the end of the record at the right
      if (!n) return true;
      show_at(n - 1);
      set_horizontal(std::max(0L, line_length_ - width_));
      return true;
    case 0x4B: set_horizontal(horizontal() - 1); return true;  // Left
    case 0x4D: set_horizontal(horizontal() + 1); return true;  // Right
    case 0x0F:  // Tab, Shift+Tab: the next or previous field first
      // Both keys have scan code 0Fh; Shift+Tab comes with character 0. It goes first to the start
      // of a field entered partway, and to the previous field only from there.
      if (ch != 0) {
        if (first_field_ + 1 < t_.columns().size()) set_horizontal(start_[first_field_ + 1]);
      } else {
        set_horizontal(offset_ ? start_[first_field_] : first_field_ ? start_[first_field_ - 1] : 0);
      }
      return true;
    default: return false;
  }
}

// Returns the number of the view to change to, or RESULT_QUIT. G is dealt with first, then
// movement, then Enter and Esc, then the commands that are off while embedded or marking, and last
// the letters that leave for another view.
int TableView::command_loop() {
  for (;;) {
    if (failed_) return ViewerShell::RESULT_QUIT;
    draw_indicator();
    // The menu can open only from here and not during a gather, so its commands cannot break into
    // a marking.
    s_.menu_allowed = s_.mark == Mark::NONE;
    // The exchange empties pending_ as it is taken, so a menu choice is carried out once.
    int key = pending_ ? std::exchange(pending_, 0)
                       : s_.read_command_key([this](const MousePoint& m) { return grid_mouse(m); });
    s_.menu_allowed = false;
    if (key < 0) return ViewerShell::RESULT_QUIT;
    const uint16_t k = uint16_t(key);
    const bool marking = s_.mark != Mark::NONE;
    const uint8_t scan = uint8_t(k >> 8);
    const int ch = std::toupper(uint8_t(k));
    if (!s_.embedded && ch == 'G') {
      if (!marking) gather_step(k);
      continue;
    }
    if (move(k)) {
      paint();
      continue;
    }
    if (scan == 0x01 || scan == 0x1C) {
      if (s_.embedded) continue;
      if (marking) {
        gather_step(k);
        continue;
      }
      return ViewerShell::RESULT_QUIT;
    }
    if (scan == 0x3C || scan == 0x43 || scan == 0x39 || scan == 0x44 || ch == 'S') {
      if (s_.embedded || marking) continue;
      if (scan == 0x3C) go_to_record();
      else if (scan == 0x44) {
        uint16_t chosen = s_.run_command_menu(false);
        // F1 is normally answered inside read_command_key(). A pending key passes that by, so help
        // chosen in the menu is shown here.
        if ((chosen >> 8) == 0x3B) s_.help("D2");
        else pending_ = chosen;  // dispatched as if typed
      } else if (ch == 'S') {
        structure_view();
      } else {
        search(scan == 0x43);
      }
      continue;
    }
    switch (ch) {
      // These numbers become the shell's result, which end() writes as the mode for the view
      // module. They also work embedded and during a gather.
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

void TableView::go_to_record() {
  char answer[12];
  uint16_t end = s_.line_input("goto_record", answer, "dbf", 10);
  unsigned long long number = 0;
  bool digits = answer[0] != 0;
  for (const char* p = answer; *p && digits; ++p) {
    digits = std::isdigit(uint8_t(*p)) != 0;
    // Stops adding digits from 2 to the 40th on, so the number cannot overflow; by then it is
    // above any 32-bit record count and is refused below.
    if (number < 1ull << 40) number = number * 10 + unsigned(*p - '0');
  }
  if (end == bios::KW_ENTER && digits && number >= 1 && number <= t_.record_count()) {
    const uint32_t n = t_.record_count(), page = uint32_t(rows());
    cursor_ = uint32_t(number - 1);
    // The record goes to the first row if enough follow it. With 100 records and 18 rows, record
    // 50 gives top_ 49, while record 95 gives top_ 82 and a cursor lower down. An answer out of
    // range changes nothing.
    top_ = n > page ? std::min(cursor_, n - page) : 0;
    paint();
  }
  s_.show_command_bar();
}

// Looks through the records for the first with a matching field, from the first record after a new
// prompt or from behind the cursor when searching again. It does not wrap round to the start.
void TableView::search(bool from_start) {
  uint32_t start = 0;
  if (from_start) {
    if (!s_.ask_search()) return s_.show_command_bar();
  } else {
    if (s_.search_text().empty()) {
      s_.message("End of search", "D5");
      return s_.show_command_bar();
    }
    start = cursor_ + 1;
  }
  const std::string pattern = s_.search_text();
  s_.show_searching("Record:");
  for (uint32_t k = start; k < t_.record_count(); ++k) {
    if (h_.host_key_waiting()) break;  // the key stays for the command loop
    // The place is written for the first record and then at each multiple of 64, not for each
    // record.
    if ((k & 63) == 0 || k == start) s_.show_search_place(k + 1);
    if (!t_.read(k)) {
      // The bar is left as it is, since the error box in run() draws over it.
      failed_ = true;
      return;
    }
    for (size_t f = 0; f < t_.columns().size(); ++f)
      if (search_matches(pattern, t_.search_text(f))) {
        show_at(k);
        paint();
        return s_.show_command_bar();
      }
  }
  s_.message("End of search", "D5");
  s_.show_command_bar();
}

void TableView::structure_view() {
  const size_t n = t_.columns().size();
  const int column = t_.structure_column(), first = 12;
  // With 25 lines the field rows are 12 to 21, ten of them. On a short screen the difference can
  // fall below 1, and one row is still kept.
  const size_t fit = size_t(std::max(1, last_row_ - first + 1));
  size_t top = 0;
  s_.show_structure_bar();
  for (;;) {
    h_.host_screen_begin();
    h_.host_use_text_color();
    for (int r = heading_row_; r <= last_row_; ++r) h_.host_write_chars_at(std::string(size_t(width_), ' '), uint8_t(r), uint8_t(left_));
    h_.host_use_frame_color();
    h_.host_write_chars_at(t_.structure_title(), 10, uint8_t(column));
    h_.host_write_chars_at(t_.structure_heading(), 11, uint8_t(column));
    h_.host_use_text_color();
    for (size_t i = 0; i < fit; ++i) {
      std::string row = top + i < n ? t_.structure_row(top + i) : std::string(t_.structure_blank(), ' ');
      h_.host_write_chars_at(row, uint8_t(first + int(i)), uint8_t(column));
    }
    h_.host_screen_end();
    uint16_t key = 0;
    // Reads keys and mouse by itself and not through read_command_key(), because scrolling and
    // clicks mean something else here. With ten rows a press above row 17 scrolls up, one from
    // there on down.
    while (!key) {
      if (h_.host_key_waiting()) {
        key = h_.host_read_key();
      } else if (s_.mouse_present()) {
        MousePoint m = s_.mouse();
        uint16_t zone = h_.host_box(host::BOX_POLL, {});
        if (m.buttons & 2) key = bios::KW_ESC;
        else if ((m.buttons & 1) && zone) key = zone;
        else if (m.buttons & 1) key = m.row < first + int(fit) / 2 ? bios::KW_UP : bios::KW_DOWN;
        // Only Esc and zones wait for the button to come up; a press held on the field rows goes
        // on scrolling.
        if (key == bios::KW_ESC || zone) h_.host_wait_button_release();
        h_.host_mouse_event_done();
        if (!key) h_.host_idle();
      } else {
        h_.host_idle();
      }
    }
    const size_t last_top = n > fit ? n - fit : 0;
    if ((key >> 8) == 0x3B) s_.help("D2");
    else if (key == bios::KW_ESC) break;
    else if (key == bios::KW_UP && top > 0) --top;
    else if (key == bios::KW_DOWN && top < last_top) ++top;
    else if (key == bios::KW_PGUP) top -= std::min(top, fit);
    else if (key == bios::KW_PGDN) top = std::min(last_top, top + fit);
  }
  if (!s_.embedded) {
    h_.host_use_frame_color();
    h_.host_write_chars_at(std::string(size_t(width_), char(RULE)), 2, uint8_t(left_));
  }
  paint();
  s_.show_command_bar();
}

// Moves the gather through its states: G arms it, the first Enter sets the anchor at the cursor,
// the second appends the records between anchor and cursor. Esc leaves from either later state.
void TableView::gather_step(uint16_t key) {
  const uint8_t scan = uint8_t(key >> 8);
  if (s_.mark == Mark::NONE) {  // G
    if (!t_.record_count()) return;
    // Kept so that moving about to mark does not lose the user's place.
    kept_top_ = top_;
    kept_cursor_ = cursor_;
    s_.gather_box("begin");
    s_.mark = Mark::ARMED;
    return;
  }
  if (scan == 0x1C && s_.mark == Mark::ARMED) {
    anchor_ = cursor_;
    s_.mark = Mark::ACTIVE;
    s_.gather_box("finish");
    paint();
    return;
  }
  // Must come before the cursor is put back below, because the block is taken from anchor_ and
  // cursor_.
  if (scan == 0x1C) append_records();
  else if (scan != 0x01) return;
  // Cleared before the paint, so the marked rows lose their highlight.
  s_.mark = Mark::NONE;
  top_ = kept_top_;
  cursor_ = kept_cursor_;
  paint();
  s_.show_command_bar();
}

// Whole records, every field from the first, one line each.
void TableView::append_records() {
  const uint32_t from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  // The estimate counts full lines with their two line-end characters: a line of 25 and ten
  // records give 270. Trailing blanks are cut when writing, so the block can be smaller.
  s_.append_block(uint64_t(line_length_ + 2) * (to - from + 1), [&](const ViewerShell::RowWriter& write) {
    for (uint32_t k = from; k <= to; ++k) {
      if (!t_.read(k)) {
        // Returning false ends the append, and failed_ then ends the command loop as well.
        failed_ = true;
        return false;
      }
      // Starts at field 0 and offset 0 with the whole line length, so the text does not depend on
      // how far the grid is scrolled.
      std::string line = record_line(0, 0, size_t(line_length_));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!write(line + "\r\n")) return false;
    }
    return true;
  });
}

// A press on a record row: the cursor goes there and follows the held
// button, scrolling above and below the rows; in a gather it starts the marking.
uint16_t TableView::grid_mouse(const MousePoint& m) {
  const uint32_t n = t_.record_count();
  // Turns a screen row into a record; false outside the grid and on the blank rows past the last
  // record, where k must not be used.
  auto record_at = [&](int row, uint32_t& k) {
    if (row < first_row_ || row > last_row_) return false;
    k = top_ + uint32_t(row - first_row_);
    return k < n;
  };
  uint32_t k;
  if (!record_at(m.row, k)) return 0;
  if (s_.mark != Mark::NONE) {
    s_.gather_box("release");
    // A press starts the marking anew, replacing an anchor set earlier by Enter.
    anchor_ = k;
    s_.mark = Mark::ACTIVE;
  }
  cursor_ = k;
  paint();
  for (int ticks = 0;;) {
    // A waiting key ends the drag and stays unread.
    if (h_.host_key_waiting() || failed_) break;
    MousePoint now = s_.mouse();
    if (!(now.buttons & 1)) break;
    if (record_at(now.row, k)) {
      if (k != cursor_) cursor_ = k, paint();
      ticks = 0;
    } else if (h_.host_tick_elapsed() && ++ticks >= 2) {
      ticks = 0;
      move(now.row < first_row_ ? bios::KW_UP : bios::KW_DOWN);
      paint();
    } else {
      h_.host_idle();
    }
  }
  if (s_.mark == Mark::ACTIVE) s_.gather_box("finish");
  // The press has been dealt with here, so the key reader gets no key and goes on waiting.
  return 0;
}

// Each way out goes through end(), and once the file is open each closes it first. The result
// handed back is a view number, quit or refused.
uint16_t TableView::run() {
  s_.begin();
  // The host wants its key, so nothing is opened; the result is still the mode that begin() read.
  if (s_.embedded && h_.host_key_waiting()) return s_.end();
  // The common end of a refused file: the box, the refused result, the hand-back. The file must be
  // closed before this is called.
  auto refuse = [&](const char* message, bool with_name) {
    s_.error_box(message, with_name ? s_.file_name() : std::string());
    s_.result = ViewerShell::RESULT_REFUSED;
    return s_.end();
  };
  auto opened = h_.host_open_file(s_.path());
  if (kind_.small_file_refused) {
    // dBase: a file that cannot be opened, or is too small to be a table, goes back without a box.
    auto size = opened.ok() ? h_.host_file_size(opened.value) : host::HostResult<uint32_t>{1, 0};
    // A failed open arrives here as a failed size, so one test covers both cases.
    if (!size.ok() || size.value < SMALLEST_DBASE) {
      if (opened.ok()) h_.host_close_file(opened.value);
      s_.result = ViewerShell::RESULT_REFUSED;
      return s_.end();
    }
  }
  if (!opened.ok() || !extension_fits()) {
    if (opened.ok()) h_.host_close_file(opened.value);
    return refuse("Error: Invalid database file", true);
  }
  HostFile file(h_, opened.value);
  if (t_.slow_start(file.size())) s_.show_wait_box({"Please wait. File buffers", "are being initialized."});
  TableOpen o = t_.open(file);
  if (o != TableOpen::OK) {
    h_.host_close_file(opened.value);
    switch (o) {
      case TableOpen::PASSWORD: return refuse("Error: Can't view password protected file", false);
      case TableOpen::MEMORY: return refuse("Error: Out of memory", false);
      case TableOpen::CANNOT_READ: return refuse("Error: Cannot read file", false);
      default: return refuse("Error: Invalid database file", true);
    }
  }
  // Needs the columns of the opened table and must come before the first paint, which uses the
  // offsets and rows set here.
  layout();
  if (!s_.embedded) s_.show_command_bar();
  paint();
  if (s_.embedded) {
    h_.host_goto(1, 60);
    h_.host_use_frame_color();
    h_.host_clear_to_line_end();
  }
  // The loop's value is used only if no read failed.
  int r = command_loop();
  // A record that cannot be read goes back to the viewer in the mode it had.
  if (failed_) s_.error_box("Error: Cannot read file");
  else s_.result = r;
  h_.host_close_file(opened.value);
  return s_.end();
}

}  // namespace

uint16_t run_table_viewer(lib::ModuleLink& link, TableModel& table, const TableKind& kind) {
  return TableView(link, table, kind).run();
}

}  // namespace vxr::dataview
