/*
 * Runs the menu's outline screen: draws it, turns keys and mouse presses into commands, and calls
 * for a save on the way out. run sets up the permission, screen size and view, loads the menu,
 * then loops: a waiting key goes through dispatch, find_key_row and run_command, and while none
 * waits handle_mouse is asked. Presses on command words or in the pull-down menu feed keys into
 * that same path. tree_ holds the items and view_ the current item with its window row; drawing
 * reads both, so commands change them first and redraw afterwards. A false from run_command, or a
 * changed result_ after a mouse press, ends the loop.
 */
#include "menu/menu_editor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/help_handoff.h"
#include "menu/batch_file.h"
#include "platform/bios/keys.h"
#include "platform/dos/run_context.h"
#include "zip/manager/module_services.h"

namespace vxr::menu {

namespace {

constexpr uint16_t TOPIC_OUTLINE = lib::help_topic('6', '1');
constexpr uint16_t TOPIC_EDIT = lib::help_topic('6', '3');
constexpr uint16_t TOPIC_QUIT = lib::help_topic('C', '3');
constexpr uint16_t TOPIC_NONE = 0;

constexpr size_t CFG_PERMISSION_BYTE = 0x107;
constexpr uint8_t PERMISSION_MENU_EDIT = 0x02;
// The first setting is on only when its whole byte is FFh; the second is the 80h bit of its byte,
// whatever the other bits hold.
constexpr size_t CFG_FIXED_BAR = 0xEF, CFG_SCROLL = 0xFA;

// Bits 0 and 1 of the BIOS shift state, right and left Shift. Caps Lock is not among them, so a
// capital typed with it still reaches the key table.
constexpr uint8_t SHIFT_MASK = 0x03;

}  // namespace

// The header declares this enum without its values, so the underlying type has to stay uint8_t in
// both places.
enum class MenuCommand : uint8_t {
  TAB, FOLD_CHILDREN, TOGGLE_BRANCH, UP, DOWN, PARENT, RIGHT, HOME, END, PAGE_UP, PAGE_DOWN, QUIT,
  DOS_COMMAND, HELP, MENUS, EXPAND_BRANCH, EXPAND_LEVEL, COLLAPSE, ADD, DELETE, EDIT, MOVE, RENAME, UNDO,
  GRAPHICS, EXECUTE, IMPORT, QUIT_TO_DOS, ALT_LATCH,
};

// One key: its character and the other case (or 0 and the scan code), the
// command and the help topic while it runs.
namespace {

struct KeyRow {
  uint8_t ch, second;
  MenuCommand command;
  uint16_t topic;
  bool edits;  // needs the edit permission
};

// The keys that are matched by scan code alone.
bool loses_character(uint16_t key) {
  uint8_t scan = uint8_t(key >> 8);
  switch (scan) {
    // These keys can arrive with a character in the low byte, and dropping it lets one scan code
    // row match either form. Enter is 1C0Dh: the 0Dh is cleared and the row for 1Ch is found. The
    // codes listed here without a row, such as 0Eh, end in the error beep.
    case 0x47: case 0x48: case 0x49: case 0x4B: case 0x4D: case 0x4F: case 0x50: case 0x51: case 0x52:
    case 0x39: case 0x0E: case 0x0F: case 0x1C: case 0x01:
      return true;
    default:
      return false;
  }
}


// The main key table, in search order.
#define ROW(ch, second, cmd, topic, edits) KeyRow{ch, second, MenuCommand::cmd, topic, edits}
// The first match wins. A row with ch 0 also needs the key's character to be 0, which keeps Alt
// keys apart from plain letters: q is 1071h and finds QUIT, Alt+Q is 1000h and finds QUIT_TO_DOS.
const KeyRow KEY_TABLE[] = {
    ROW(0, 0x0F, TAB, TOPIC_OUTLINE, false),
    ROW(0, 0x3F, FOLD_CHILDREN, TOPIC_OUTLINE, false),
    ROW(0, 0x40, TOGGLE_BRANCH, TOPIC_OUTLINE, false),
    ROW(0, 0x48, UP, TOPIC_OUTLINE, false),
    ROW(0, 0x50, DOWN, TOPIC_OUTLINE, false),
    ROW(0, 0x39, DOWN, TOPIC_OUTLINE, false),
    ROW(0, 0x4B, PARENT, TOPIC_OUTLINE, false),
    ROW(0, 0x4D, RIGHT, TOPIC_OUTLINE, false),
    ROW(0, 0x47, HOME, TOPIC_OUTLINE, false),
    ROW(0, 0x4F, END, TOPIC_OUTLINE, false),
    ROW(0, 0x49, PAGE_UP, TOPIC_OUTLINE, false),
    ROW(0, 0x51, PAGE_DOWN, TOPIC_OUTLINE, false),
    ROW('q', 'Q', QUIT, TOPIC_QUIT, false),
    ROW(0, 0x01, QUIT, TOPIC_QUIT, false),
    ROW(0, 0x2D, DOS_COMMAND, TOPIC_OUTLINE, false),
    ROW(0, 0x3B, HELP, TOPIC_OUTLINE, false),
    ROW(0, 0x44, MENUS, TOPIC_NONE, false),
    ROW('*', '*', EXPAND_BRANCH, TOPIC_NONE, false),
    ROW('+', '=', EXPAND_LEVEL, TOPIC_NONE, false),
    ROW('-', '_', COLLAPSE, TOPIC_NONE, false),
    ROW('a', 'A', ADD, TOPIC_EDIT, true),
    ROW('d', 'D', DELETE, TOPIC_EDIT, true),
    ROW('e', 'E', EDIT, TOPIC_EDIT, true),
    ROW('m', 'M', MOVE, TOPIC_EDIT, true),
    ROW('r', 'R', RENAME, TOPIC_EDIT, true),
    ROW('u', 'U', UNDO, TOPIC_EDIT, true),
    ROW('g', 'G', GRAPHICS, TOPIC_EDIT, false),
    ROW(0, 0x1C, EXECUTE, TOPIC_NONE, false),
    ROW(0, 0x17, IMPORT, TOPIC_NONE, false),
    ROW(0, 0x10, QUIT_TO_DOS, TOPIC_QUIT, false),
    ROW(0, 0x3E, ALT_LATCH, TOPIC_NONE, false),
};
#undef ROW

const KeyRow* find_key_row(uint16_t key) {
  uint8_t ch = uint8_t(key), scan = uint8_t(key >> 8);
  if (loses_character(key)) ch = 0;
  for (const KeyRow& r : KEY_TABLE) {
    if (r.ch != 0 ? (ch == r.ch || ch == r.second) : (ch == 0 && scan == r.second)) return &r;
  }
  return nullptr;
}

}  // namespace

MenuEditor::MenuEditor(lib::ModuleLink& link, dos::Dos& dos, bios::Machine& machine)
    : host(link.host()), link_(link), dos_(dos), machine_(machine), source_(machine.keyboard()),
      keys_(link.host(), source_, &machine.speaker(), link.config()),
      own_history_(lib::HISTORY_BLOCK_SIZE, 0), tree_(dos) {
  std::span<uint8_t> block(own_history_);
  // With a history segment the span covers that arena memory, which exists apart from this editor;
  // own_history_ serves only when there is none.
  if (link.history_segment)
    block = std::span<uint8_t>(link.arena().far(link.history_segment, 0), lib::HISTORY_BLOCK_SIZE);
  history_ = std::make_unique<lib::History>(block);
  editor_ = std::make_unique<lib::LineEditor>(keys_, history_.get());
  // Both hooks hold `this`, so they are tied to the address of this editor.
  keys_.set_help_handoff([this](uint16_t) { context_help(); });
  keys_.set_idle_hook([this] { draw_clock(false); });
}

MenuEditor::~MenuEditor() = default;

// ---- Screen

void MenuEditor::draw_frame() {
  host.host_use_text_color();
  host.host_goto(1, 1);
  host.host_clear_to_line_end();
  std::string titles = may_edit_ ? " Vexar  Edit  Options " : " Vexar  Options ";
  host.host_use_frame_color();
  host.host_write_chars_at(titles, 1, 1);
  host.host_write_chars_at(" VexarMenu", 1, 32);
  host.host_draw_box(2, 1, uint8_t(rows_ - 2), 80, 2, ' ', 0, 0);
  // With 25 rows this frame has its corners at row 3, column 11 and row 21, column 70. The outline
  // fills rows 4 to 20 and columns 12 to 69 inside it, and the scroll bar is drawn over the right
  // edge. Change these numbers together with the window_ methods.
  host.host_draw_box(3, 11, uint8_t(rows_ - 4), 70, 1, ' ', 0, 0);
  draw_clock(true);
}

void MenuEditor::draw_command_lines() {
  host.host_use_frame_color();
  std::string first, second;
  if (alt_latch_) {
    first = "ALT MENU  eXecute DOS command   Quit to DOS";
    second = "          F4 back";
  } else {
    // ZONES repeats the columns of these words for the mouse, so a change of wording or spacing
    // here needs one there.
    first = may_edit_ ? "MENU      Add item  Delete item  Edit script  Move item  Rename Item"
                      : "MENU";
    second = "COMMANDS  Graphics toggle  \x11\xC4\xD9 Execute highlighted item  F1 help  ESC exit";
  }
  first.resize(80, ' ');
  second.resize(80, ' ');
  host.host_write_chars_at(first, uint8_t(rows_ - 1), 1);
  host.host_write_chars_at(second, rows_, 1);
}

void MenuEditor::draw_clock(bool force) {
  host::HostDateTime now = host.host_get_date_time();
  std::string text = host.host_format_date(now) + "  " + host.host_format_time(now);
  // The idle hook comes through here again and again; comparing the text limits drawing to the
  // moments when it changes.
  if (!force && text == clock_text_) return;
  clock_text_ = text;
  // The clock can be drawn in the middle of other work, so cursor and attribute are put back as
  // they were.
  host::CursorState cursor = host.host_get_cursor();
  uint8_t old = host.host_set_attribute(9);
  std::string shown = text;
  // Padding to 21 fills columns 60 to 80, so a shorter text wipes out the end of a longer one.
  shown.resize(21, ' ');
  host.host_write_chars_at(shown, 1, 60);
  host.host_set_attribute(old);
  host.host_set_cursor(cursor);
}

std::vector<uint16_t> MenuEditor::shown_items() const {
  const uint8_t height = window_height();
  // The bar's row names which items sit above it.
  std::vector<uint16_t> shown(height, 0);
  uint16_t n = view_.current;
  // view_.row counts from 1 and the vector from 0: at row 3 the current item goes to index 2, its
  // visible predecessors to 1 and 0, and the second loop goes on from index 3. Rows with no item
  // keep 0.
  for (int r = int(view_.row) - 1; r >= 0 && n != 0; --r) {
    if (size_t(r) < shown.size()) shown[size_t(r)] = n;
    std::optional<uint16_t> p = tree_.nodes().node_prev_visible(n);
    n = p ? *p : 0;
  }
  n = view_.current;
  for (size_t r = view_.row; r < height; ++r) {
    std::optional<uint16_t> m = tree_.nodes().node_next_visible(n);
    if (!m) break;
    n = *m;
    shown[r] = n;
  }
  return shown;
}

void MenuEditor::draw_outline() {
  // draw_screen has its own begin and end around this pair, so the two nest.
  host.host_screen_begin();
  const uint8_t height = window_height();
  std::vector<uint16_t> shown = shown_items();
  for (uint8_t r = 0; r < height; ++r) {
    uint16_t item = shown[r];
    if (item == view_.current)
      host.host_use_highlight_color();
    else
      host.host_use_text_color();
    std::string text = item ? tree_.row_text(item, window_width(), blank_lines_) : std::string(window_width(), ' ');
    host.host_write_chars_at(text, uint8_t(window_top() + r), window_left());
  }
  draw_scroll_bar();
  host.host_screen_end();
}

void MenuEditor::draw_scroll_bar() {
  uint16_t visible = 0, at = 0;
  for (uint16_t n = tree_.root(); n != 0; n = tree_.next(n)) {
    if (!tree_.visible(n)) continue;
    if (n == view_.current) at = visible;
    ++visible;
  }
  uint8_t height = window_height();
  // Maps the first visible item to the top and the last to the bottom. With 17 rows and 33 visible
  // items, item 16 gives 16 * 16 / 32 = 8. A single item would divide by zero, hence the test.
  uint8_t thumb = visible > 1 ? uint8_t(uint32_t(at) * (height - 1) / (visible - 1)) : 0;
  host.host_use_frame_color();
  zip::draw_scroll_bar(host, window_top(), 70, height, zip::SCROLL_THUMB, thumb, plain_scroll_);
}

void MenuEditor::draw_screen() {
  host.host_screen_begin();
  host.host_use_text_color();
  host.host_clear_screen();
  draw_frame();
  draw_command_lines();
  draw_outline();
  host.host_screen_end();
}

// ---- The mouse

namespace {

// The command lines' words and the keys they stand for.
struct Zone {
  uint8_t row_from_bottom;  // 1: the last row
  uint8_t first, last;      // columns, 1-based
  uint16_t key;
};
// Each key is a scan code and a character, as the keyboard would deliver it. "Add item" starts in
// column 11 and is 8 wide, so its zone runs from 11 to 18 and sends 1E61h, the letter a. Edit
// words need no check here, because dispatch refuses them without the permission.
constexpr Zone ZONES[] = {
    {2, 11, 18, 0x1E61}, {2, 21, 31, 0x2064}, {2, 34, 44, 0x1265}, {2, 47, 55, 0x326D}, {2, 58, 68, 0x1372},
    {1, 11, 25, 0x2267}, {1, 28, 55, 0x1C0D}, {1, 58, 64, 0x3B00}, {1, 67, 74, 0x011B},
};

}  // namespace

bool MenuEditor::handle_mouse() {
  if (!mouse_present_) return false;
  host::CommandRegs m = host.host_mouse_state();
  if (!(m.bx & 3)) return false;
  bool right = m.bx & 2;
  // The mouse state counts rows (high byte) and columns (low byte) from 0, the screen from 1.
  uint8_t row = uint8_t((m.dx >> 8) + 1), col = uint8_t((m.dx & 0xFF) + 1);
  uint8_t top = window_top(), bottom = uint8_t(window_top() + window_height() - 1);
  auto done = [&] {
    host.host_wait_button_release();
    host.host_mouse_event_done();
    return true;
  };
  if (row == 1) {
    host.host_wait_button_release();
    host.host_mouse_event_done();
    // The key is queued rather than run here, so the screen is whole again before the command
    // starts.
    if (std::optional<uint16_t> k = pull_down()) keys_.push_key(*k);
    draw_screen();
    return true;
  }
  if (row >= rows_ - 1) {
    for (const Zone& z : ZONES)
      if (row == rows_ + 1 - z.row_from_bottom && col >= z.first && col <= z.last) {
        // The button is released before the key is queued; otherwise the same press could be seen
        // again.
        done();
        keys_.push_key(z.key);
        return true;
      }
    return done();
  }
  if (col == 70 && row >= top && row <= bottom) {
    // The scroll bar: a place in proportion.
    uint16_t visible = 0;
    for (uint16_t n = tree_.root(); n != 0; n = tree_.next(n)) visible += tree_.visible(n);
    // The reverse of the sum in draw_scroll_bar: on the ninth of 17 rows with 33 visible items, 8
    // * 32 / 16 = 16, so the bar goes home and then 16 items down. Stepping with view_down leaves
    // the row within the window to the view's own rules.
    uint32_t want = window_height() > 1 ? uint32_t(row - top) * (visible - 1u) / (window_height() - 1u) : 0;
    view_home(tree_, view_);
    for (uint32_t i = 0; i < want && view_down(tree_, view_); ++i) {
    }
    draw_outline();
    return done();
  }
  if (col < window_left() || col >= window_left() + window_width()) return done();
  if (row < top || row > bottom) {
    // Above or below the window: one item a press.
    row < top ? view_up(tree_, view_) : view_down(tree_, view_);
    draw_outline();
    return done();
  }
  std::vector<uint16_t> shown = shown_items();
  uint16_t item = shown[row - top];
  if (item == 0) return done();
  // The first press on an item only selects it; a press on the item already selected acts on it.
  if (item != view_.current) {
    view_.current = item;
    view_.row = uint16_t(row - top + 1);
    view_settle(tree_, view_);
    draw_outline();
    return done();
  }
  host.host_wait_button_release();
  host.host_mouse_event_done();
  if (right) {
    if (may_edit_) edit_script();
  } else if (col < window_left() + 1 + 3 * std::min<unsigned>(tree_.level(item), DRAWN_COLUMNS)) {
    tree_.nodes().tree_toggle_branch(item);
    view_settle(tree_, view_);
  } else if (run_item()) {
    // True here only means that the press was used. run leaves its loop because it then finds
    // result_ changed.
    return true;
  }
  draw_outline();
  return true;
}

// ---- Start and the key loop

uint16_t MenuEditor::run() {
  const lib::ConfigurationRecord& cfg = link_.config();
  may_edit_ = cfg.byte(CFG_PERMISSION_BYTE) & PERMISSION_MENU_EDIT;
  // Checked before the output mode is changed, so this early return has nothing to restore.
  if (!tree_.pool_open()) return lib::RESULT_NO_MEMORY;
  fixed_bar_ = cfg.byte(CFG_FIXED_BAR) == 0xFF;
  plain_scroll_ = cfg.byte(CFG_SCROLL) & 0x80;
  saved_mode_ = host.host_set_output_mode(0);
  host.host_hide_cursor();
  // At least 12 rows keep window_height at 4 or more; it is rows_ - 8 in a uint8_t and would wrap
  // round below 8.
  rows_ = std::max<uint8_t>(host.host_get_screen_size().rows, 12);
  view_.first_row = 1;
  view_.last_row = window_height();
  // Giving the first and last row the same value leaves the bar a single row, the fourth.
  if (fixed_bar_) view_.first_row = view_.last_row = std::min<uint16_t>(4, window_height());
  path_ = menu_file_path(cfg);
  // strnlen stops at the table's size, so a table without a NUL is not read past its end.
  start_table2_ = std::string(reinterpret_cast<const char*>(link_.tables().table2.data()),
                              strnlen(reinterpret_cast<const char*>(link_.tables().table2.data()),
                                      link_.tables().table2.size()));
  read_menu();
  draw_screen();
  mouse_present_ = zip::read_mouse_state(host).present();
  for (;;) {
    // dispatch leaves the last command's topic behind, so the outline's topic is set again on each
    // pass.
    keys_.help_context = TOPIC_OUTLINE;
    if (!keys_.key_waiting()) {
      if (!handle_mouse()) keys_.poll_idle();
      if (result_ != lib::RESULT_RETURN || pool_lost_) break;
      continue;
    }
    uint16_t key = next_key();
    if (!dispatch(key) || pool_lost_) break;
  }
  save_menu();
  host.host_set_output_mode(saved_mode_);
  return pool_lost_ ? lib::RESULT_NO_MEMORY : result_;
}

uint16_t MenuEditor::next_key() {
  for (;;) {
    uint16_t k = keys_.get_key();
    if (k != 0) return k;
  }
}

bool MenuEditor::dispatch(uint16_t key) {
  uint8_t ch = uint8_t(key);
  // F4 held: the next letter is Alt with that letter.
  if (alt_latch_ && key != 0x3E00) {
    alt_latch_ = false;
    draw_command_lines();
    if (ch == 'x' || ch == 'X') key = 0x2D00;
    else if (ch == 'q' || ch == 'Q') key = 0x1000;
    else if (ch == 'i' || ch == 'I') key = 0x1700;
  }
  // With Shift a letter searches the outline instead of giving a command: Shift+Q looks for Q and
  // does not quit. The test must let '_' (5Fh) pass to the table: with 20h set it is 7Fh, beyond
  // 'z', so it still collapses.
  if ((host.host_get_shift_state() & SHIFT_MASK) && ch >= 0x41 &&
      ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z')) {
    view_letter(tree_, view_, ch);
    draw_outline();
    return true;
  }
  if (ch >= 0x80) {
    view_letter(tree_, view_, ch);
    draw_outline();
    return true;
  }
  const KeyRow* row = find_key_row(key);
  if (!row || (row->edits && !may_edit_)) {
    // Only an unknown key beeps; an edit key without the permission is ignored in silence.
    if (!row) keys_.error_beep();
    return true;
  }
  keys_.help_context = row->topic;
  // The key goes along unchanged, since TAB still needs the character that the table search
  // dropped.
  return run_command(row->command, key);
}

bool MenuEditor::run_command(MenuCommand c, uint16_t key) {
  uint16_t cur = view_.current;
  switch (c) {
    case MenuCommand::TAB:
      view_tab(tree_, view_, uint8_t(key) == 0);  // Shift+Tab has no character
      break;
    case MenuCommand::FOLD_CHILDREN:
      tree_.nodes().tree_fold_children(cur);
      view_settle(tree_, view_);
      break;
    case MenuCommand::TOGGLE_BRANCH:
      tree_.nodes().tree_toggle_branch(cur);
      view_settle(tree_, view_);
      break;
    case MenuCommand::UP:
      if (!view_up(tree_, view_)) keys_.error_beep();
      break;
    case MenuCommand::DOWN:
      if (!view_down(tree_, view_)) keys_.error_beep();
      break;
    case MenuCommand::PARENT: view_parent(tree_, view_); break;
    case MenuCommand::RIGHT: view_right(tree_, view_); break;
    case MenuCommand::HOME: view_home(tree_, view_); break;
    case MenuCommand::END: view_end(tree_, view_); break;
    case MenuCommand::PAGE_UP: view_page_up(tree_, view_); break;
    case MenuCommand::PAGE_DOWN: view_page_down(tree_, view_); break;
    case MenuCommand::QUIT: return false;
    case MenuCommand::DOS_COMMAND:
      if (run_dos_command()) return false;
      break;
    case MenuCommand::HELP: context_help(); break;
    case MenuCommand::MENUS: {
      draw_outline();
      std::optional<uint16_t> chosen = pull_down();
      draw_screen();
      // A chosen item runs as if its key had been typed, permission check included, and its result
      // decides whether the loop goes on.
      if (chosen) return dispatch(*chosen);
      break;
    }
    case MenuCommand::EXPAND_BRANCH: expand_branch(); break;
    case MenuCommand::EXPAND_LEVEL: expand_level(); break;
    case MenuCommand::COLLAPSE: collapse_branch(); break;
    case MenuCommand::ADD: add_item(); break;
    case MenuCommand::DELETE: delete_item(); break;
    case MenuCommand::EDIT: edit_script(); break;
    case MenuCommand::MOVE: move_item(); break;
    case MenuCommand::RENAME: rename_item(); break;
    case MenuCommand::UNDO: undo_changes(); break;
    case MenuCommand::GRAPHICS:
      blank_lines_ = !blank_lines_;
      // The flag and the header bit are flipped separately and stay in step only if they agreed
      // before. The checksum does not cover the options byte, so structure_changed is what makes
      // the save notice.
      header_.bytes[MH_OPTIONS] ^= OPTION_BLANK_LINES;
      save_.structure_changed = true;
      break;
    case MenuCommand::EXECUTE:
      if (run_item()) return false;
      break;
    case MenuCommand::IMPORT: import_menu(); break;
    case MenuCommand::QUIT_TO_DOS:
      if (quit_to_dos()) return false;
      break;
    case MenuCommand::ALT_LATCH:
      alt_latch_ = !alt_latch_;
      draw_command_lines();
      return true;
  }
  draw_outline();
  return true;
}

}  // namespace vxr::menu

namespace vxr::menu {

// The editor keeps references to the link, DOS and the machine, so all three must outlive this
// call's run.
uint16_t menu_editor_main(lib::ModuleLink& link) {
  dos::Dos& dos = dos::run_context().dos();
  MenuEditor editor(link, dos, dos::run_context().machine());
  return editor.run();
}

}  // namespace vxr::menu
