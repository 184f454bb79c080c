/*
 * Runs the compare screen from the first comparison pass to the exit code. run_comparison loads
 * and compares, sets up the screen and enters key_loop, where next_input waits for a key or a
 * click, bind_key maps a key to an Act, and act changes the shared Ui state. The Step that act
 * returns decides whether the panes or the frames are redrawn, the files are loaded again or the
 * program ends. The files' storage is released before an editor or a shell starts, so a return
 * from one leads to a new pass.
 */
#include "compare/interactive.h"

#include <termios.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "compare/compare_program.h"
#include "compare/compare_screen.h"
#include "compare/console.h"
#include "compare/display.h"
#include "compare/file_access.h"
#include "compare/format_output.h"
#include "compare/launch.h"
#include "compare/messages.h"
#include "compare/navigation.h"
#include "platform/bios/machine.h"
#include "platform/dos/run_context.h"
#ifdef VXR_HAVE_TERMINAL
#include "platform/terminal/front_end.h"
#endif

namespace vxr::compare {

namespace {

using bios::KeyWord;

constexpr char PRESS_ANY_KEY[] = "Press any key to continue . . . ";
constexpr char STRIKE_ANY_KEY[] = "Strike any key...";
// Clock ticks a mouse button must be held before pane_click starts to repeat.
constexpr int REPEAT_FIRST_TICKS = 4;

enum class Act : uint8_t {
  NONE, ESC, ENTER, SPACE, NEXT, PREV, UP, DOWN, PGUP, PGDN, HOME, END, LEFT, RIGHT, TABS,
  CASE, SPLIT, NUMBERS, POLARITY, WINDOW, TALL, WHITE, HELP, EDIT_BOTH, EDIT_1, EDIT_2,
  POS_BOTH, POS_1, POS_2, SHELL, MAP,
};

// Special keys by scan code (their character byte is 0 or E0h).
struct ScanBinding {
  uint8_t scan;
  Act act;
};
const ScanBinding SCAN_KEYS[] = {
    {0x3B, Act::HELP}, {0x3C, Act::EDIT_BOTH}, {0x3D, Act::EDIT_1}, {0x3E, Act::EDIT_2},
    {0x3F, Act::SHELL}, {0x44, Act::MAP}, {0x69, Act::POS_BOTH}, {0x6A, Act::POS_1},
    {0x6B, Act::POS_2}, {0x47, Act::HOME}, {0x4F, Act::END}, {0x49, Act::PGUP},
    {0x51, Act::PGDN}, {0x48, Act::UP}, {0x50, Act::DOWN}, {0x4B, Act::LEFT}, {0x4D, Act::RIGHT},
};

// Keys by character; letters in either case.
struct CharBinding {
  char ch;
  Act act;
};
// Letters stand here in lower case because bind_key folds the key before it searches.
const CharBinding CHAR_KEYS[] = {
    {0x1B, Act::ESC}, {0x0D, Act::ENTER}, {' ', Act::SPACE}, {'+', Act::NEXT}, {'-', Act::PREV},
    {'c', Act::CASE}, {'h', Act::SPLIT}, {'n', Act::NUMBERS}, {'p', Act::POLARITY},
    {'s', Act::WINDOW}, {'t', Act::TALL}, {'w', Act::WHITE},
};

struct Binding {
  Act act = Act::NONE;
  int value = 0;
};

// Keys whose character byte is 0 or E0h are decided by scan code alone and never reach the
// character table. Anything unmatched becomes Act::NONE, which act ignores.
Binding bind_key(KeyWord k) {
  if (k == 0) return {Act::ESC};
  uint8_t ch = bios::key_char(k), scan = bios::key_scan(k);
  if (ch == 0 || ch == 0xE0) {
    for (const ScanBinding& b : SCAN_KEYS)
      if (b.scan == scan) return {b.act};
    return {};
  }
  // Tab widths come from the top row of digits only.
  if (ch >= '1' && ch <= '8' && scan == ch - '1' + 2) return {Act::TABS, ch - '0'};
  // The digits 1 to 8 have scan codes 2 to 9 on the top row, so '3' must arrive with code 4. The
  // same digit from the keypad has another code and ends as Act::NONE.
  if (ch == '0' && scan == 0x0B) return {Act::TABS, 0};
  if (ch >= 'A' && ch <= 'Z') ch = uint8_t(ch - 'A' + 'a');
  for (const CharBinding& b : CHAR_KEYS)
    if (uint8_t(b.ch) == ch) return {b.act};
  return {};
}

// The key is filled in for KEY only, the cell for LEFT only; a right click carries no position.
struct Input {
  enum Kind { KEY, LEFT, RIGHT } kind = KEY;
  KeyWord key = 0;
  int row = 0, col = 0;  // 1-based cell of a click
};

// STAY has only the panes drawn again, REDRAW rebuilds the frames first, and RELOAD and EXIT leave
// key_loop for run_comparison to handle.
enum class Step { STAY, REDRAW, RELOAD, EXIT };

// The state of one run, passed to every helper. The session is borrowed and must outlive it; the
// settings changed by keys live in that session, so they carry over into the next pass.
struct Ui {
  explicit Ui(CompareSession& session) : s(session) {}
  CompareSession& s;
  bios::Machine* m = nullptr;
  std::optional<CompareScreen> scr;
  DisplayState d;
#ifdef VXR_HAVE_TERMINAL
  std::unique_ptr<terminal::FrontEnd> fe;
#endif
  // Set once by set_up_screen. Until then wait_any_key reads the terminal directly and messages
  // are not repeated at the end.
  bool screen_up = false;
  bool mouse = false;
  bool pointer_drawn = false;
  int pointer_row = 0, pointer_col = 0;
  // The cell as it was before the pointer was drawn; meaningful only while pointer_drawn is true.
  uint16_t pointer_saved = 0;
  int exit_code = 0;
  std::string last_message;   // repeated on the terminal once it is given back
};

// Looked up on first use and kept, so making a Ui does not touch the run context.
bios::Machine& machine(Ui& u) {
  if (!u.m) u.m = &dos::run_context().machine();
  return *u.m;
}

CompareSettings& settings(Ui& u) { return u.s.request.settings; }

PaneSource source(const Ui& u) {
  return {{&u.s.index[0], &u.s.index[1]}, u.s.tables.get(), u.s.outcome.truncated};
}

// ---- the pointer, drawn by changing the attribute of the cell under it ----

void pointer_hide(Ui& u) {
  if (!u.pointer_drawn) return;
  // Code that draws on the screen must hide the pointer first, or this would later put an old cell
  // back over the new content.
  u.scr->set_cell(u.pointer_row, u.pointer_col, u.pointer_saved);
  u.pointer_drawn = false;
}

void pointer_show(Ui& u) {
  if (!u.mouse || u.pointer_drawn) return;
  bios::Mouse& mouse = machine(u).mouse();
  u.pointer_row = mouse.row() + 1;
  u.pointer_col = mouse.col() + 1;
  // A pointer below the last row is not drawn; pointer_drawn stays false, so pointer_hide restores
  // nothing.
  if (u.pointer_row > u.scr->rows()) return;
  u.pointer_saved = u.scr->cell(u.pointer_row, u.pointer_col);
  // Flips the attribute's low seven bits and keeps the character and the top bit: attribute 1Fh
  // becomes 60h.
  u.scr->set_cell(u.pointer_row, u.pointer_col, uint16_t(u.pointer_saved ^ 0x7F00));
  u.pointer_drawn = true;
  u.scr->flush();
}

void pointer_follow(Ui& u) {
  if (!u.mouse) return;
  bios::Mouse& mouse = machine(u).mouse();
  // next_input calls this on every turn of its wait, so an unmoved pointer returns early instead
  // of being rewritten and flushed each time.
  if (u.pointer_drawn && mouse.row() + 1 == u.pointer_row && mouse.col() + 1 == u.pointer_col) return;
  pointer_hide(u);
  pointer_show(u);
}

// ---- input ----

Input next_input(Ui& u) {
  bios::Machine& m = machine(u);
  for (;;) {
    KeyWord k;
    // Waiting keys go ahead of clicks. The test only looks at the key; the read takes it from the
    // queue.
    if (m.keyboard().ready(&k)) return {Input::KEY, m.keyboard().read()};
    if (u.mouse) {
      pointer_follow(u);
      if (m.mouse().presses(bios::MOUSE_RIGHT).count) return {Input::RIGHT};
      bios::MousePresses p = m.mouse().presses(bios::MOUSE_LEFT);
      // The mouse counts 8 units to a cell: y = 32 is row 5 and x = 632 is column 80.
      if (p.count) return {Input::LEFT, 0, p.y / 8 + 1, p.x / 8 + 1};
    }
    m.idle_wait();
  }
}

// A key, or a click: left counts as F1, right as Esc.
KeyWord key_or_click(Ui& u) {
  Input in = next_input(u);
  if (in.kind == Input::LEFT) return bios::KW_F1;
  if (in.kind == Input::RIGHT) return bios::KW_ESC;
  return in.key;
}

// Before the screen is up an interactive run has no front end: the key
// comes straight from the terminal.
void wait_any_key(Ui& u) {
  bios::Machine& m = machine(u);
  if (u.screen_up || m.headless()) {
    m.keyboard().read();
    return;
  }
  termios old;
  // When standard input is not a terminal there is nobody to wait for, and the pause is skipped.
  if (tcgetattr(0, &old) != 0) return;
  termios raw = old;
  // Without ICANON a key arrives without Enter, and without ECHO it is not shown. VMIN 1 and VTIME
  // 0 make the read block until one byte is there.
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &raw);
  char c;
  (void)!read(0, &c, 1);
  tcsetattr(0, TCSANOW, &old);
}

// ---- ending the program ----

void give_back_terminal(Ui& u) {
#ifdef VXR_HAVE_TERMINAL
  if (u.fe) {
    u.fe->stop();
    u.fe.reset();
  }
#endif
  // The console is detached from the screen before the repeat below, which is meant for the
  // terminal.
  u.s.console.screen = nullptr;
  if (!u.last_message.empty() && u.screen_up && !machine(u).headless())
    write_console(u.s.console, u.last_message);
}

int exit_program(Ui& u, int code) {
  if (u.screen_up) {
    pointer_hide(u);
    u.scr->clear(0x07);
  }
  give_back_terminal(u);
  return code;
}

// Messages that end the program: the text, the pause of option p, the exit.
int report_error(Ui& u, const std::string& text, int code) {
  write_console(u.s.console, text);
  // Kept because text written to the screen is lost with it; give_back_terminal repeats it only if
  // the screen was up.
  u.last_message = text;
  if (settings(u).pause) {
    write_console(u.s.console, PRESS_ANY_KEY);
    wait_any_key(u);
  }
  give_back_terminal(u);
  return code;
}

int fail(Ui& u, Failure f) { return report_error(u, failure_message(f), failure_text(f).exit_code); }

// ---- screen set-up and drawing ----

void set_colours(Ui& u) {
  // A monochrome screen takes precedence over the black-and-white option. redraw_frames clears
  // with the chosen frame colour, so the colours must be set before it runs.
  if (u.scr->mono())
    u.d.colours = MONOCHROME_COLOURS;
  else if (settings(u).black_white)
    u.d.colours = BLACK_WHITE_COLOURS;
  else
    u.d.colours = patch_colours();
}

void set_up_mouse(Ui& u) {
  bios::Mouse& mouse = machine(u).mouse();
  bios::MouseVector v = mouse.vector_state();
  // The vector is checked first, so the reset is called only where a handler exists. A reset that
  // answers 21h counts as no mouse.
  u.mouse = v != bios::MouseVector::NONE && v != bios::MouseVector::IRET && mouse.software_reset() != 0x21;
  u.pointer_drawn = false;
  if (!u.mouse) return;
  // The range follows the current row count: 25 rows give 0 to 192, and 192 / 8 + 1 is row 25.
  // That is why redraw_frames repeats this set-up after a font change.
  mouse.set_y_range(0, uint16_t((u.scr->rows() - 1) * 8));
  mouse.set_threshold(32);
  mouse.set_ratio(5, 8);
}

void redraw_frames(Ui& u) {
  // The order matters: set_up_mouse forgets the pointer without restoring its cell, so it is
  // hidden first, and the row count is refreshed before the panes are laid out. The panes'
  // contents are left to the next draw.
  pointer_hide(u);
  set_up_mouse(u);
  u.d.screen_rows = u.scr->rows();
  u.scr->clear(u.d.colours.frame);
  set_pane_geometry(u.d, settings(u), 0);
  draw_frames(*u.scr, u.d, settings(u), u.s.files[0].path, u.s.files[1].path, u.s.outcome.truncated);
}

void draw(Ui& u) {
  pointer_hide(u);
  draw_panes(*u.scr, u.d, settings(u), source(u));
  pointer_show(u);
}

void show_help_pages(Ui& u) {
  pointer_hide(u);
  for (const std::vector<std::string>& page : help_pages()) {
    // A page with no lines or an empty first line ends the help, and an empty line ends a page.
    if (page.empty() || page[0].empty()) break;
    u.scr->clear(0x07);
    u.scr->set_attribute(0x07);
    for (size_t i = 0; i < page.size() && !page[i].empty(); ++i) {
      u.scr->go_to(int(i) + 1, 1);
      u.scr->write(page[i]);
    }
    u.scr->flush();
    pointer_show(u);
    KeyWord k = key_or_click(u);
    pointer_hide(u);
    // F1, or a left click which key_or_click reports as F1, turns the page; any other input closes
    // the help.
    if (k != bios::KW_F1) break;
  }
}

void show_block_map(Ui& u) {
  pointer_hide(u);
  u.scr->clear(0x07);
  u.scr->set_attribute(0x07);
  for (int i = 1; i <= MAX_AZ_BLOCKS; ++i) {
    for (int f = 0; f < 2; ++f) {
      const CompareFile& file = u.s.files[f];
      // Screen row i belongs to block i of both files, file 1 on the left and file 2 from column
      // 41. The file with fewer blocks leaves its half of the row empty.
      if (i > file.block_count) continue;
      const BlockEntry& e = file.blocks[i - 1];
      // Both ends are included: first_line 10 and last_line 59 make 50 lines. Two bytes a line
      // come off the free space, so size 1000 with a free offset of 300 shows 1000 - 300 - 100 =
      // 600.
      int lines = e.last_line - e.first_line + 1;
      int free_bytes = e.memory ? e.size - az_word(e.memory, AZ_FREE_OFF) - 2 * lines : 0;
      u.scr->go_to(i, f == 0 ? 1 : 41);
      u.scr->write(format_output("%2d:%04x %5d %5d..%-5d (%d)",
                                 {i - 1, e.segment, free_bytes, e.first_line + 1, e.last_line + 1, lines}));
    }
  }
  u.scr->flush();
  pointer_show(u);
  key_or_click(u);
  pointer_hide(u);
}

// ---- editor and shell ----

std::string env_value(const char* name) {
  // An unset variable and an empty one look alike to the callers, which treat both as missing.
  const char* v = std::getenv(name);
  return v ? v : "";
}

void strike_any_key(Ui& u, const std::string& text) {
  write_console(u.s.console, text);
  write_console(u.s.console, STRIKE_ANY_KEY);
  wait_any_key(u);
}

// The child gets the real terminal while it runs.
void run_child(Ui& u, const std::string& message, const std::vector<std::string>& argv) {
#ifdef VXR_HAVE_TERMINAL
  if (u.fe) {
    // The front end lets go of the terminal before the message is written, and the console is
    // attached to the screen again only after it has resumed.
    u.fe->suspend();
    u.s.console.screen = nullptr;
    write_console(u.s.console, message);
    spawn_program(argv);
    files_changed_outside();
    u.fe->resume();
    u.s.console.screen = &machine(u).screen();
    return;
  }
#endif
  bios::Machine& m = machine(u);
  if (m.console_on_screen()) {
    // Under a host that owns the terminal: borrowed from it meanwhile.
    m.borrow_terminal();
    std::fwrite(message.data(), 1, message.size(), stdout);
    // Flushed before the child starts, or the child's output could appear ahead of the message.
    std::fflush(stdout);
    spawn_program(argv);
    m.give_back_terminal();
  } else {
    write_console(u.s.console, message);
    spawn_program(argv);
  }
  // Without this the reload could work from directory data cached before the child changed the
  // files.
  files_changed_outside();
}

// Returns false when the blocks could not be given back.
bool release_for_child(Ui& u) { return release_files(u.s) == Failure::NONE; }

void clear_for_child(Ui& u) {
  pointer_hide(u);
  u.scr->clear(0x07);
}

// The same arguments come in two forms: one text for the DOS command line, whose length is
// checked, and separate words for the actual start, so a path with a blank stays one word. False
// means the storage could not be released, and act then ends the program.
bool run_editor(Ui& u, const std::string& arguments, const std::vector<std::string>& words) {
  clear_for_child(u);
  std::string interpreter = env_value("COMSPEC");
  std::string editor = find_editor(u.s.program_dir);
  if (interpreter.empty() || editor.empty()) {
    strike_any_key(u, "Both COMSPEC= and EDITOR= must be in the environment. \n");
    return true;
  }
  std::string text, tail;
  if (!build_editor_tail(editor, arguments, text, tail)) {
    strike_any_key(u, "Command line is too long for DOS: \n" + text + "\n");
    return true;
  }
  // Done only once the command is known to be usable. The reload that follows releases again in
  // run_comparison, so release_files has to accept a session already released.
  if (!release_for_child(u)) return false;
  // The interpreter would run the editor with these words: run it directly.
  std::vector<std::string> argv = split_words(editor);
  // Words that belong to the editor setting itself stay in front of the option and file names.
  argv.insert(argv.end(), words.begin(), words.end());
  run_child(u, "", argv);
  return true;
}

bool edit_files(Ui& u, bool want1, bool want2) {
  const std::string& a = u.s.files[0].path;
  const std::string& b = u.s.files[1].path;
  if (want1 && want2) return run_editor(u, a + " " + b, {a, b});
  return want1 ? run_editor(u, a, {a}) : run_editor(u, b, {b});
}

bool write_editor_positions(Ui& u, bool want1, bool want2) {
  // The positions come from the loaded lines, so they are worked out and written before run_editor
  // releases the files.
  EditorPositions at = editor_positions(source(u), u.d.top_row);
  std::string path = editor_temp_name(u.s.program_dir);
  if (!write_response_file(path, at, want1, want2, u.s.files[0].path, u.s.files[1].path))
    return edit_files(u, true, true);
  char split = settings(u).vertical_split ? 'v' : 'h';
  std::string option = format_output("/%c", {int(split)});
  // The editor receives "/v" or "/h" for the split and "+" with the path of the response file.
  return run_editor(u, option + " +" + path, {option, "+" + path});
}

bool run_command_shell(Ui& u) {
  clear_for_child(u);
  std::string shell_path = env_value("COMSPEC");
  if (shell_path.empty()) {
    strike_any_key(u, "COMSPEC= must be in the environment. \n");
    return true;
  }
  if (!release_for_child(u)) return false;
  // The free memory is measured after the release, so the figure includes what the files had
  // occupied.
  run_child(u, format_output("Type EXIT to return to QDX\n\n%dk RAM Available", {largest_free_kb()}), {shell_path});
  return true;
}

// ---- keys ----

void move_to(Ui& u, int a) {
  // Callers may pass rows outside the table: PGUP can go below 0, END passes ROW_LIMIT and NEXT
  // may pass NOT_FOUND. clamp_top_row is what keeps top_row valid.
  ViewPosition v = view_position(u.d);
  u.d.top_row = clamp_top_row(v, a);
  apply_view_position(u.d, v);
}

// A click in the pane area: up in the upper half of pane 1, down below it;
// on the first column a page at a time.
void pane_click(Ui& u, const Input& in) {
  bios::Machine& m = machine(u);
  // With pane 1 at row 4 and 22 rows high, rows 4 to 14 scroll up and rows from 15 on scroll down,
  // including those of a pane below. A page is one row less than the height, so one row stays in
  // view.
  const int dir = in.row < u.d.pane1_first + u.d.pane1_height / 2 ? -1 : 1;
  const int step = in.col == 1 ? dir * (u.d.pane1_height - 1) : dir;
  move_to(u, u.d.top_row + step);
  draw(u);
  uint32_t last = m.clock().ticks();
  uint32_t delay = REPEAT_FIRST_TICKS;
  while (m.mouse().status().buttons & 1) {
    uint32_t now = m.clock().ticks();
    if (now - last < delay) continue;
    move_to(u, u.d.top_row + step);
    draw(u);
    last = now;
    // The first repeat waits REPEAT_FIRST_TICKS so that a short click moves once; after it the
    // view moves on every tick while the button is held.
    delay = 1;
  }
}

// For settings that affect how lines are stored or matched: the loaded data no longer fits them,
// so a redraw would not be enough.
Step toggle_and_reload(bool& flag) {
  flag = !flag;
  return Step::RELOAD;
}

Step act(Ui& u, KeyWord key) {
  CompareSettings& s = settings(u);
  const DiffLineTables& t = *u.s.tables;
  Binding b = bind_key(key);
  switch (b.act) {
    case Act::NONE: return Step::STAY;
    case Act::ESC: u.exit_code = EXIT_ESCAPE; return Step::EXIT;
    case Act::ENTER: u.exit_code = EXIT_NO_DIFFERENCES; return Step::EXIT;
    case Act::SPACE: {
      int next = next_difference(t, u.d.last_row, u.d.top_row);
      ViewPosition v = view_position(u.d);
      int top = clamp_top_row(v, next);
      // Space walks through the differences and then ends the program: it leaves when none follows
      // or when the clamped view cannot move any further. NEXT uses the same search but stays.
      if (next == NOT_FOUND || top == u.d.top_row) {
        u.exit_code = EXIT_NO_DIFFERENCES;
        return Step::EXIT;
      }
      apply_view_position(u.d, v);
      u.d.top_row = top;
      return Step::STAY;
    }
    case Act::NEXT: move_to(u, next_difference(t, u.d.last_row, u.d.top_row)); return Step::STAY;
    case Act::PREV: move_to(u, previous_difference(t, u.d.top_row)); return Step::STAY;
    case Act::UP:
    case Act::DOWN: {
      const int dir = b.act == Act::UP ? -1 : 1;
      if (machine(u).keyboard().shift_state() & (bios::SHIFT_LEFT | bios::SHIFT_RIGHT)) {
        // Shift with an arrow moves the divider, which exists only in the horizontal split; a
        // refused move changes nothing on the screen.
        if (s.vertical_split || !set_pane_geometry(u.d, s, dir)) return Step::STAY;
        return Step::REDRAW;
      }
      move_to(u, u.d.top_row + dir);
      return Step::STAY;
    }
    case Act::PGUP: move_to(u, u.d.top_row - (u.d.pane1_height - 1)); return Step::STAY;
    case Act::PGDN: move_to(u, u.d.top_row + (u.d.pane1_height - 1)); return Step::STAY;
    case Act::HOME: move_to(u, 0); return Step::STAY;
    case Act::END: move_to(u, ROW_LIMIT); return Step::STAY;
    case Act::LEFT:
    case Act::RIGHT: {
      int h = u.d.horizontal_offset + (b.act == Act::LEFT ? -2 : 2);
      // The view shifts two columns at a time and stops at the limits: RIGHT at 80 gives 82 and is
      // held at 80.
      u.d.horizontal_offset = std::clamp(h, 0, MAX_HORIZONTAL_OFFSET);
      return Step::STAY;
    }
    // STAY is enough for settings that only change how the panes are drawn, because key_loop draws
    // them again before it waits.
    case Act::TABS: s.tab_width = uint16_t(b.value); return Step::STAY;
    case Act::CASE: return toggle_and_reload(s.case_sensitive);
    case Act::POLARITY: return toggle_and_reload(s.sync_polarity);
    case Act::WHITE: return toggle_and_reload(s.compress_white);
    case Act::WINDOW:
      // Any value other than WINDOW_SHORT switches to WINDOW_SHORT, so a window set to something
      // else lands there first.
      s.resync_window = s.resync_window == WINDOW_SHORT ? WINDOW_LONG : WINDOW_SHORT;
      return Step::RELOAD;
    case Act::SPLIT: s.vertical_split = !s.vertical_split; return Step::REDRAW;
    case Act::NUMBERS: s.line_numbers = !s.line_numbers; return Step::STAY;
    case Act::TALL:
      // The pointer's cell is restored while the old row count still holds; the redraw then takes
      // up the new one.
      pointer_hide(u);
      s.tall = !s.tall;
      if (s.tall)
        u.scr->set_tall_font();
      else
        u.scr->set_normal_font();
      return Step::REDRAW;
    case Act::HELP: show_help_pages(u); return Step::REDRAW;
    case Act::MAP: show_block_map(u); return Step::REDRAW;
    case Act::EDIT_BOTH: return edit_files(u, true, true) ? Step::RELOAD : Step::EXIT;
    case Act::EDIT_1: return edit_files(u, true, false) ? Step::RELOAD : Step::EXIT;
    case Act::EDIT_2: return edit_files(u, false, true) ? Step::RELOAD : Step::EXIT;
    case Act::POS_BOTH: return write_editor_positions(u, true, true) ? Step::RELOAD : Step::EXIT;
    case Act::POS_1: return write_editor_positions(u, true, false) ? Step::RELOAD : Step::EXIT;
    case Act::POS_2: return write_editor_positions(u, false, true) ? Step::RELOAD : Step::EXIT;
    case Act::SHELL: return run_command_shell(u) ? Step::RELOAD : Step::EXIT;
  }
  return Step::STAY;
}

// Runs keys until the program ends or a reload is due.
Step key_loop(Ui& u) {
  for (;;) {
    // Drawing is skipped while keys are waiting, so a held key does not pile up redraws and the
    // panes catch up once the queue is empty.
    if (!machine(u).keyboard().ready()) draw(u);
    Input in = next_input(u);
    KeyWord key = in.key;
    if (in.kind == Input::RIGHT) {
      u.exit_code = EXIT_NO_DIFFERENCES;
      return Step::EXIT;
    }
    if (in.kind == Input::LEFT) {
      if (in.row >= u.d.pane1_first) {
        pane_click(u, in);
        continue;
      }
      // Above the panes a click stands for a key: columns 1 to 40 go to the next difference, the
      // rest to the previous one, except columns 71 and up on row 1, which open the help.
      key = in.col <= 40 ? bios::key_for_char('+') : (in.row == 1 && in.col >= 71) ? bios::KW_F1
                                                                                   : bios::key_for_char('-');
    }
    Step st = act(u, key);
    if (st == Step::REDRAW) redraw_frames(u);
    if (st == Step::RELOAD || st == Step::EXIT) return st;
  }
}

void set_up_screen(Ui& u) {
  bios::Machine& m = machine(u);
  // Called on each pass, but the screen object and the front end are made only once and kept
  // across reloads.
  if (!u.scr) u.scr.emplace(m);
  if (u.d.mode_change_pending) {
    u.scr->set_up_normal();
    if (settings(u).tall) u.scr->set_tall_font();
    u.d.mode_change_pending = false;
  } else {
    u.scr->set_up_normal();
  }
  if (!u.screen_up) {
#ifdef VXR_HAVE_TERMINAL
    u.fe = terminal::start_front_end(m, dos::run_context().display());
#endif
    // From here on console messages go to the screen, and wait_any_key uses the machine's
    // keyboard.
    u.s.console.screen = &m.screen();
    u.screen_up = true;
  }
  set_colours(u);
}

}  // namespace

// The empty session and its Ui serve only the console and the key wait; screen_up stays false, so
// no screen is started.
void pause_before_exit() {
  CompareSession none;
  Ui u(none);
  write_console(u.s.console, PRESS_ANY_KEY);
  wait_any_key(u);
}

int run_comparison(CompareSession& s) {
  Ui u(s);
  // move_to below works from this layout before redraw_frames has run for the first time.
  set_pane_geometry(u.d, s.request.settings, 0);
  for (;;) {
    if (Failure f = comparison_pass(s); f != Failure::NONE) return fail(u, f);
    // Equal files end the program without starting the screen, but only on the first pass. If a
    // later pass finds none, after an edit or a changed setting, the screen stays up.
    if (s.outcome.differences == 0 && !s.first_done) {
      if (settings(u).pause) {
        write_console(u.s.console, PRESS_ANY_KEY);
        wait_any_key(u);
      }
      return EXIT_NO_DIFFERENCES;
    }
    write_console(u.s.console, format_output("%d diffs\n", {s.outcome.differences}));
    u.d.last_row = s.outcome.last_row;
    // The first view opens on the first difference unless row 0 already differs. Later passes keep
    // the top row the user had.
    if (!s.first_done && !(s.tables->flags[0] & ROW_DIFFERS))
      move_to(u, next_difference(*s.tables, u.d.last_row, 0));
    s.first_done = true;
    set_up_screen(u);
    redraw_frames(u);
    Step st = key_loop(u);
    if (st == Step::EXIT) return exit_program(u, u.exit_code);
    // Reload: the screen cleared, the blocks given back, a new pass.
    pointer_hide(u);
    u.scr->clear(0x07);
    // The blocks must go back before the next pass, since loading overwrites the block entries
    // that refer to them.
    if (release_files(s) != Failure::NONE) return fail(u, Failure::FREE_FAILED);
  }
}

}  // namespace vxr::compare
