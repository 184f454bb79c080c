// The script editor: an item's lines with their numbers, edited one line at
// a time in the field editor; lines inserted, deleted, copied, moved, taken
// to and from the scrap; Tab and Shift+Tab go on to the next item.
#include <algorithm>
#include <sstream>

#include "menu/menu_editor.h"
#include "platform/bios/keys.h"

namespace vxr::menu {

namespace {

// The number and its blank fill columns 2 to 5, so the text starts at 6.
constexpr uint8_t TEXT_COL = 6, NUMBER_COL = 2;
// From column 6 this reaches column 79.
constexpr uint16_t LINE_WINDOW = 74;

// A table-2 word that would break the batch line it lands in.
bool unsafe_path_text(std::string_view s) {
  return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos ||
         s.find("!!") != std::string_view::npos;
}

}  // namespace

// Edits a copy of one item's lines; the tree sees them when store() runs on leaving. Cursor and
// top are indexes from 0, and follow() must bring them into range before draw() turns them into
// screen rows. The scrap, the keys and the save state belong to the MenuEditor and outlast a
// single item.
class ScriptEditor {
 public:
  explicit ScriptEditor(MenuEditor& m) : m_(m), h_(m.host) {}

  // Returns the key that ended it: Esc (leave), Tab or Shift+Tab (go on).
  uint16_t run(uint16_t item);

 private:
  uint8_t first_row() const { return 3; }
  // On a 25-row screen this is 20, rows 3 to 22, which keeps clear of the command lines on rows 24
  // and 25.
  uint8_t height() const { return uint8_t(m_.rows_ - 5); }
  // Also serves as undo: the edited copy is replaced by what the tree holds.
  void load() {
    lines_ = m_.tree_.item_text(item_).lines;
    changed_ = false;
  }
  bool store();
  void draw();
  void draw_line(size_t i);
  void follow();
  void edit_lines();
  void move_line();
  bool insert_at(size_t at, const std::string& text = {});
  void table2_lines();

  MenuEditor& m_;
  host::HostServices& h_;
  uint16_t item_ = 0;
  std::vector<std::string> lines_;
  size_t cursor_ = 0, top_ = 0;
  // Covers the lines alone; a new description goes to the tree at once.
  bool changed_ = false;
  const char* mode_ = "EDIT";
};

bool ScriptEditor::store() {
  if (!changed_) return true;
  // Trimmed on a copy, so a failed store leaves the lines on screen untouched. Empty lines at the
  // end go, those between others stay.
  std::vector<std::string> kept = lines_;
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  // Read afresh, because the description may have been changed in the tree while the lines were
  // being edited.
  ItemText t = m_.tree_.item_text(item_);
  t.lines = kept;
  // On failure changed_ stays set, and run() keeps the editor open instead of losing the lines.
  if (!m_.tree_.set_item_text(item_, t)) {
    m_.show_message(MSG_OUT_OF_MEMORY);
    return false;
  }
  m_.save_.structure_changed = true;
  changed_ = false;
  return true;
}

void ScriptEditor::follow() {
  // An empty script counts as one line, which also keeps n - 1 from wrapping below zero.
  size_t n = std::max<size_t>(lines_.size(), 1);
  cursor_ = std::min(cursor_, n - 1);
  if (cursor_ < top_) top_ = cursor_;
  // Scrolls just far enough: with height 20 and top 0, cursor 20 makes the top 1.
  if (cursor_ >= top_ + height()) top_ = cursor_ - height() + 1;
}

void ScriptEditor::draw_line(size_t i) {
  uint8_t row = uint8_t(first_row() + (i - top_));
  char number[8];
  std::snprintf(number, sizeof number, "%03zu ", i + 1);
  std::string text = i < lines_.size() ? lines_[i] : std::string();
  if (text.size() > LINE_WINDOW) text.resize(LINE_WINDOW);
  text.resize(LINE_WINDOW, ' ');
  h_.host_use_frame_color();
  // Rows past the end get a blank number, but an empty script still shows 001.
  h_.host_write_chars_at(i < std::max<size_t>(lines_.size(), 1) ? number : "    ", row, NUMBER_COL);
  if (i == cursor_)
    h_.host_use_highlight_color();
  else
    h_.host_use_text_color();
  h_.host_write_chars_at(text, row, TEXT_COL);
}

void ScriptEditor::draw() {
  h_.host_screen_begin();
  h_.host_use_text_color();
  h_.host_clear_screen();
  m_.draw_frame();
  std::string title = std::string(" ") + mode_ + ": " + m_.tree_.item_text(item_).description + " ";
  // From column 3 the title then ends at column 78 at the latest. It is written after the frame,
  // which would otherwise cover it.
  if (title.size() > 76) title.resize(76);
  h_.host_use_frame_color();
  h_.host_write_chars_at(title, 2, 3);
  for (size_t r = 0; r < height(); ++r) draw_line(top_ + r);
  std::string a = "EDIT      Edit line  Insert  Delete  Copy  Move  cOpy to scrap  Paste  Undo  Rename";
  std::string b = "COMMANDS  TAB next item  F2 add file lines  F1 help  ESC exit";
  a.resize(80, ' ');
  b.resize(80, ' ');
  h_.host_write_chars_at(a, uint8_t(m_.rows_ - 1), 1);
  h_.host_write_chars_at(b, m_.rows_, 1);
  h_.host_screen_end();
}

bool ScriptEditor::insert_at(size_t at, const std::string& text) {
  if (lines_.size() >= SCRIPT_TABLE_LINES) {
    m_.keys().error_beep();
    return false;
  }
  // The line shown for an empty script is not in the list yet; adding it first makes the insert
  // end with two lines, as the user sees it.
  if (lines_.empty() && at == 0 && text.empty()) lines_.push_back({});  // the shown empty line
  lines_.insert(lines_.begin() + long(std::min(at, lines_.size())), text);
  changed_ = true;
  return true;
}

// Each pass edits one line in the field editor, takes over its text, then moves the cursor by the
// key that ended the field. Enter and Esc leave the loop; Esc drops the edit of the current line
// alone, as earlier lines are already taken over.
void ScriptEditor::edit_lines() {
  if (lines_.empty()) lines_.push_back({});
  for (;;) {
    follow();
    draw();
    h_.host_use_frame_color();
    std::string box = " EDIT the DOS batch file lines ";
    h_.host_write_chars_at(box, 2, 3);
    h_.host_use_highlight_color();
    h_.host_goto(uint8_t(first_row() + (cursor_ - top_)), TEXT_COL);
    std::vector<char> buffer(SCRIPT_LINE_KEPT + 1, '\0');
    std::copy_n(lines_[cursor_].begin(), std::min(lines_[cursor_].size(), SCRIPT_LINE_KEPT), buffer.begin());
    uint16_t page = 0;
    // A page key ends the field by returning no key; page remembers which one it was.
    lib::EditKeyHook hook = [&]() -> std::optional<uint16_t> {
      uint16_t k = m_.keys().get_key();
      if (k == bios::KW_PGUP || k == bios::KW_PGDN) {
        page = k;
        return std::nullopt;
      }
      if (k == bios::KW_TAB) return uint16_t(0x3920);  // Tab types a blank
      return k;
    };
    uint16_t r = m_.editor_->edit_field(buffer, uint16_t(SCRIPT_LINE_KEPT), LINE_WINDOW, true, hook, true);
    h_.host_hide_cursor();
    // After Enter the text is in the buffer; after other endings it is taken from the editor
    // itself.
    std::string text = r == lib::FIELD_ENTER ? std::string(buffer.data()) : std::string(m_.editor_->text());
    // A page key can end the field as Esc does, so page tells the two apart and its text is kept.
    if (r == lib::FIELD_ESC && page == 0) break;
    if (text != lines_[cursor_]) {
      lines_[cursor_] = text;
      changed_ = true;
    }
    if (r == lib::FIELD_ENTER) break;
    if (r == lib::FIELD_UP && cursor_ > 0) --cursor_;
    // Down on an empty last line opens nothing, so empty lines do not pile up.
    if (r == lib::FIELD_DOWN) {
      // Below the last line the table's next empty line opens.
      if (cursor_ + 1 == lines_.size() && !lines_[cursor_].empty() && lines_.size() < SCRIPT_TABLE_LINES)
        lines_.push_back({});
      if (cursor_ + 1 < lines_.size()) ++cursor_;
    }
    // With height 20, cursor 25 goes to 5, and 20 or less goes to 0.
    if (page == bios::KW_PGUP) cursor_ = cursor_ > height() ? cursor_ - height() : 0;
    if (page == bios::KW_PGDN) cursor_ = std::min(cursor_ + height(), lines_.size() - 1);
  }
}

// Each step swaps neighbours in the list itself, so Esc ends the move like Enter and does not take
// it back.
void ScriptEditor::move_line() {
  if (lines_.empty()) return;
  mode_ = "MOVE line";
  for (;;) {
    follow();
    draw();
    uint16_t k = m_.keys().get_key();
    if (k == bios::KW_ENTER || k == bios::KW_ESC) break;
    if ((k == bios::KW_UP || k == bios::KW_TAB) && cursor_ > 0) {
      std::swap(lines_[cursor_], lines_[cursor_ - 1]);
      --cursor_;
      changed_ = true;
    } else if ((k == bios::KW_DOWN || k == bios::KW_SHIFT_TAB) && cursor_ + 1 < lines_.size()) {
      std::swap(lines_[cursor_], lines_[cursor_ + 1]);
      ++cursor_;
      changed_ = true;
    } else if (k != 0) {
      m_.keys().error_beep();
    }
  }
  mode_ = "EDIT";
}

// F2: "X:", "CD <dir>" and "<name>[.<ext>]" from the words the host left in
// table 2 (second to fifth).
void ScriptEditor::table2_lines() {
  // The first word is skipped. From "x C: \DOS EDIT COM" come the lines "C:", "CD \DOS" and
  // "EDIT.COM"; without a fifth word the name has no dot.
  std::istringstream in(m_.start_table2_);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  if (w.size() < 4 || w[1].empty()) {
    m_.keys().error_beep();
    return;
  }
  std::string name = w[3] + (w.size() > 4 ? "." + w[4] : "");
  std::vector<std::string> add = {std::string(1, w[1][0]) + ":", "CD " + w[2], name};
  // The three lines are checked before the first goes in, so a refusal leaves the script as it
  // was.
  for (const std::string& l : add)
    if (unsafe_path_text(l) || l.size() > SCRIPT_LINE_KEPT) return m_.show_message(MSG_INVALID_PATH);
  if (lines_.size() + 3 > SCRIPT_TABLE_LINES) {
    m_.keys().error_beep();
    return;
  }
  // They go in above the cursor line, and the cursor ends on the first of them.
  size_t at = lines_.empty() ? 0 : cursor_;
  lines_.insert(lines_.begin() + long(at), add.begin(), add.end());
  changed_ = true;
}

uint16_t ScriptEditor::run(uint16_t item) {
  item_ = item;
  load();
  cursor_ = top_ = 0;
  // Kept so that leaving can restore the help context the caller had.
  uint16_t help = m_.keys().help_context;
  for (;;) {
    follow();
    draw();
    uint16_t k = m_.keys().get_key();
    if (k == 0x4400) {  // F10: the editor's menus choose a key
      std::optional<uint16_t> chosen = m_.script_pull_down();
      if (!chosen) continue;
      // The chosen key then runs through the same tests as a typed one.
      k = *chosen;
    }
    // The low byte is the character; keys compared as whole words are mostly special keys without
    // one.
    uint8_t c = uint8_t(k);
    uint8_t up = c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c;
    size_t count = std::max<size_t>(lines_.size(), 1);
    if (k == 0) continue;
    if (k == bios::KW_UP) {
      if (cursor_ > 0) --cursor_;
    } else if (k == bios::KW_DOWN) {
      if (cursor_ + 1 < count) ++cursor_;
    } else if (k == bios::KW_PGUP) {
      cursor_ = cursor_ > height() ? cursor_ - height() : 0;
    } else if (k == bios::KW_PGDN) {
      cursor_ = std::min(cursor_ + height(), count - 1);
    } else if (k == bios::KW_HOME) {
      cursor_ = 0;
    } else if (k == bios::KW_END) {
      cursor_ = count - 1;
    } else if (k == bios::KW_ENTER || up == 'E') {
      edit_lines();
    } else if (up == 'I') {
      // With the table full, insert_at has beeped and no line is opened.
      if (insert_at(cursor_)) edit_lines();
    } else if (k == bios::KW_INS) {
      insert_at(cursor_);
    } else if (up == 'D' || k == bios::KW_DEL) {
      if (!lines_.empty()) {
        // The cursor may now be past the end; follow() brings it back on the next pass.
        lines_.erase(lines_.begin() + long(cursor_));
        changed_ = true;
      }
    } else if (up == 'C') {
      if (!lines_.empty()) insert_at(cursor_, lines_[cursor_]);
    } else if (up == 'M') {
      move_line();
    } else if (up == 'O') {
      m_.scrap_ = lines_;
    } else if (up == 'P') {
      // Replaces the whole script, it does not insert; the scrap may come from another item.
      lines_ = m_.scrap_;
      changed_ = true;
    } else if (up == 'U') {
      load();
    } else if (up == 'R') {
      std::string text = m_.tree_.item_text(item_).description;
      if (m_.ask_line("", "Edit the item description", text, DESCRIPTION_KEPT, DESCRIPTION_FIELD, "md=") &&
          !text.empty()) {
        // The stored lines go back with the new description; edits still in lines_ wait for
        // store().
        ItemText t = m_.tree_.item_text(item_);
        t.description = text;
        if (m_.tree_.set_item_text(item_, t))
          m_.save_.structure_changed = true;
        else
          m_.show_message(MSG_OUT_OF_MEMORY);
      }
    } else if (k == 0x3C00) {  // F2
      table2_lines();
    } else if (k == bios::KW_TAB || k == bios::KW_SHIFT_TAB || up == 'Q' || k == bios::KW_ESC) {
      // If the text does not fit the pool, the editor stays open on the same item.
      if (!store()) continue;
      m_.keys().help_context = help;
      return k == bios::KW_TAB || k == bios::KW_SHIFT_TAB ? k : bios::KW_ESC;
    } else if (k == bios::KW_F1) {
      m_.context_help();
    } else {
      m_.keys().error_beep();
    }
  }
}

// Tab and Shift+Tab move the outline's own bar, so the outline comes back on the item edited last.
// The walk also ends at the edge of the outline or on an item whose script is too long for the
// table.
void MenuEditor::edit_script() {
  // The table holds 300 lines: a longer script is not cut by an edit.
  if (tree_.item_text(view_.current).lines.size() > SCRIPT_TABLE_LINES) return show_message(MSG_OUT_OF_MEMORY);
  ScriptEditor s(*this);
  for (;;) {
    uint16_t k = s.run(view_.current);
    if (k == bios::KW_ESC) break;
    bool moved = k == bios::KW_TAB ? view_down(tree_, view_) : view_up(tree_, view_);
    if (!moved || tree_.item_text(view_.current).lines.size() > SCRIPT_TABLE_LINES) break;
  }
  draw_screen();
}

}  // namespace vxr::menu
