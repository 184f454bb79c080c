/*
 * Draws the bottom three screen lines of the data viewers, reads their commands, and runs the
 * prompts and the append of marked text. The constructor lays out the boxes once as named scripts
 * with zone tables, and the members look them up by name. Zones and menu items carry key codes, so
 * a click, a menu choice and a typed key reach the caller in one form. begin() must run first,
 * since it fills the path, search text, mode and screen height that the rest uses; end() hands the
 * search text and the result back.
 */
#include "dataview/shell/viewer_shell.h"

#include <algorithm>
#include <cstring>

#include "lib/help_lines.h"
#include "lib/help_viewer.h"
#include "lib/pull_down_menu.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace vxr::dataview {

namespace {

constexpr uint8_t BAR1 = 0xFD, BAR2 = 0xFE, BAR3 = 0xFF;  // the last three screen lines in a script
constexpr uint8_t ZONE1 = 0, ZONE2 = 1, ZONE3 = 2;      // the same lines in a zone table
// Places in interface table 3: the flags byte, whose bit 1 means embedded, and the mode byte that
// begin() reads and end() writes.
constexpr uint8_t T3_FLAGS = 0, T3_MODE = 1, T3_EMBEDDED = 0x02;
constexpr uint16_t MENU_HELP_LINES = 6;  // the data viewers' section of "vxr_help.pd0"
constexpr size_t HELP_BUFFER = 16000;
constexpr uint64_t LARGE_GATHER = 262144;
// Characters of a file name without the ending zero; ask_gather_name() reserves one byte more.
constexpr uint16_t NAME_ROOM = 63;

// The bar of a look: the words and their zones are laid out from the texts,
// so the worksheet's and the table's bars come from the same code.
void build_bar(lib::ScriptBuilder& b, const ShellLook& look) {
  std::vector<lib::HotZoneSpec> zones;
  b.label("bar");
  b.go(1, BAR1).label_color().text("VIEW").blanks(6);
  // High byte the scan code, low byte the capital letter. A bar word takes the key whose low byte
  // equals its first letter, so a new word needs an entry here: without one its zone carries key
  // 0, which the readers take as no zone.
  static const uint16_t word_keys[] = {0x1E41, 0x2044, 0x2247, 0x2348, 0x1F53, 0x1157};
  // "VIEW" and six blanks fill columns 1 to 10, so the first word starts at 11. The count must
  // follow any change of that text.
  int column = 11;
  for (size_t i = 0; i < look.words.size(); ++i) {
    const char* word = look.words[i];
    const int len = int(std::strlen(word));
    b.hot(word[0]).label_color().text(word + 1);
    const bool last = i + 1 == look.words.size();
    if (!last) b.blanks(2);
    uint16_t key = 0;
    for (uint16_t k : word_keys)
      if (char(k) == word[0]) key = k;
    // The zone takes in one blank on each side of the word, so neighbours touch without
    // overlapping: "ASCII" at column 11 gives 10 to 16, and "Dump" at 18 starts its zone at 17.
    zones.push_back({ZONE1, uint8_t(column - 1), uint8_t(column + len), key});
    column += len + 2;
  }
  if (look.version) b.go(68, BAR1).label_color().text("version 3.01 ");
  // "F2" and the go-to text together; the zones after it shift with this length. The worksheet's
  // text has 13 characters, so go_len is 15 and the zones are 10 to 24 for F2, 25 to 35 for F9 and
  // 36 to 55 for Space.
  const int go_len = 2 + int(std::strlen(look.go_to));
  b.go(1, BAR2).label_color().text("COMMANDS  ").key_color().text("F2").label_color().text(look.go_to);
  b.key_color().text("F9").label_color().text(" search  ").key_color().text("SPACE").label_color().text(" search again");
  zones.push_back({ZONE2, 10, uint8_t(9 + go_len), 0x3C30});
  zones.push_back({ZONE2, uint8_t(10 + go_len), uint8_t(20 + go_len), 0x4300});
  zones.push_back({ZONE2, uint8_t(21 + go_len), uint8_t(40 + go_len), 0x3920});
  b.go(1, BAR3).key_color().text("\x18\x19").label_color().text(" scroll");
  b.go(46, BAR3).key_color().text("F10").label_color().text(" commands  ").key_color().text("F1");
  b.label_color().text(" help  ").key_color().text("ESC").label_color().text(" cancel ").end();
  zones.push_back({ZONE3, 46, 59, 0x4400});
  zones.push_back({ZONE3, 60, 68, 0x3B00});
  zones.push_back({ZONE3, 69, 80, 0x011B});
  b.label("bar_zones").zones(zones);
}

// Builds every script and zone table of a shell into one image. The labels are the names the
// members pass to scripts_.at(), so a label and its uses must change together.
lib::ScriptImage shell_scripts(const ShellLook& look) {
  lib::ScriptBuilder b;
  build_bar(b, look);
  b.label("error").go(1, BAR1).label_color().text("VIEW").end();
  b.label("ok").go(70, BAR2).key_color().text(" ok \x11\xD9 ").end();
  b.label("ok_zone").zones({{ZONE2, 70, 77, bios::KW_ENTER}});
  // Makes two scripts for each line prompt: the box itself and, under the name with "_field"
  // added, a bare cursor position where the answer begins. line_input() forms the second name the
  // same way.
  auto prompt = [&](const char* name, const char* first, const char* second, uint8_t field) {
    b.label(name).go(1, BAR1).label_color().text(first);
    b.go(1, BAR2).label_color().text(second);
    b.go(38, BAR2).key_color().text(" history ").text(" ok ").text(" help ").text(" cancel ").end();
    b.label(std::string(name) + "_field").go(field, BAR1).end();
  };
  // The last number is the answer's column: the prompt's length, one blank, then the next place.
  // "Go to cell:" has 11 characters, so its field starts at 13.
  prompt("goto_cell", "Go to cell:", "Enter cell column and row", 13);
  prompt("goto_record", "Go to record:", "Enter record number", 15);
  prompt("gather_name", "Append marked text to file:", "Enter file name", 29);
  b.label("search").go(1, BAR1).label_color().text("Search for text:").end();
  b.label("search_buttons").go(1, BAR2).label_color().text("Enter search string");
  b.go(38, BAR2).key_color().text(" history ").text(" ok ").text(" help ").text(" cancel ");
  // Ends with the position behind "Search for text:", 16 characters and a blank, so the answer
  // starts at column 18.
  b.go(18, BAR1).end();
  b.label("searching").go(1, BAR1).label_color().text("Searching for:").end();
  b.label("begin").go(1, BAR1).label_color().text("GATHER    Press ").key_color().text("\x11\xD9");
  b.label_color().text(" to begin marking text").end();
  b.label("finish").go(1, BAR1).label_color().text("GATHER    Press ").key_color().text("\x11\xD9");
  b.label_color().text(" to finish marking text").end();
  b.label("release").go(1, BAR1).label_color().text("GATHER    Release the mouse button to finish marking text").end();
  b.label("commands").go(1, BAR2).label_color().text("COMMANDS  ").key_color().text("\x18\x19\x1A\x1B");
  b.label_color().text(" position cursor");
  b.go(55, BAR2).key_color().text(" ok ").text(" help ").text(" cancel ").end();
  // The zones follow the button widths drawn from column 55: " ok " is 55 to 58, " help " 59 to
  // 64, " cancel " 65 to 72.
  b.label("commands_zones").zones({{ZONE2, 55, 58, bios::KW_ENTER}, {ZONE2, 59, 64, bios::KW_F1},
                                   {ZONE2, 65, 72, bios::KW_ESC}});
  b.label("structure_bar").go(1, BAR1).label_color().text("VIEW      Structure");
  b.go(1, BAR3).key_color().text("\x18\x19").label_color().text(" scroll");
  b.go(60, BAR3).key_color().text("F1").label_color().text(" help  ").key_color().text("ESC").label_color().text(" cancel ").end();
  b.label("structure_zones").zones({{ZONE3, 60, 68, 0x3B00}, {ZONE3, 69, 80, 0x011B}});
  b.label("large").go(1, BAR1).label_color().text("GATHER").end();
  b.label("large_buttons").go(50, BAR2).key_color().text(" Yes ").text(" No ").text(" Esc ").end();
  // A click on " Yes " or " No " gives the key code of Y or N, so append_block() tests clicks and
  // typed letters alike.
  b.label("large_zones").zones({{ZONE2, 50, 54, 0x1559}, {ZONE2, 55, 58, 0x314E}, {ZONE2, 59, 63, bios::KW_ESC}});
  return b.build();
}

}  // namespace

// A function-local static, because ViewerShell keeps a reference to the look and not a copy. In a
// menu item the third value is the hot letter's place in the text, counted from 0: 8 in " Search
// again  Space " is the "a" and 2 in " Go to cell..." the "o", which keeps the letters of one
// drop-down distinct. "Quit view" gives the Esc key code.
const ShellLook& worksheet_look() {
  static const ShellLook look{{"ASCII", "Dump", "Gather", "Hex", "Wordwrap"},
                              " go to cell  ",
                              true,
                              {{0, " Help       F1 ", 1, 0x3B00},
                               {0, " Quit view   Q ", 1, 0x011B},
                               {1, " Gather...         G ", 1, 0x2247},
                               {1, " Go to cell...    F2 ", 2, 0x3C30},
                               {1, " Search...        F9 ", 1, 0x4300},
                               {1, " Search again  Space ", 8, 0x3920},
                               {2, " Ascii      A ", 1, 0x1E41},
                               {2, " Dump       D ", 1, 0x2044},
                               {2, " Hex        H ", 1, 0x2348},
                               {2, " Word wrap  W ", 1, 0x1157}}};
  return look;
}

// Adds the structure view to the bar and the menu; build_bar() places the extra word and its zone
// from the list, so no columns change here.
const ShellLook& table_look() {
  static const ShellLook look{{"ASCII", "Dump", "Gather", "Hex", "Structure", "Wordwrap"},
                              " go to record  ",
                              false,
                              {{0, " Help       F1 ", 1, 0x3B00},
                               {0, " Quit view   Q ", 1, 0x011B},
                               {1, " Gather...         G ", 1, 0x2247},
                               {1, " Go to record...  F2 ", 2, 0x3C30},
                               {1, " Search...        F9 ", 1, 0x4300},
                               {1, " Search again  Space ", 8, 0x3920},
                               {2, " Ascii      A ", 1, 0x1E41},
                               {2, " Dump       D ", 1, 0x2044},
                               {2, " Hex        H ", 1, 0x2348},
                               {2, " Word wrap  W ", 1, 0x1157},
                               {2, " Structure  S ", 1, 0x1F53}}};
  return look;
}

// The look is held by reference and must outlive the shell; worksheet_look() and table_look()
// return statics that do.
ViewerShell::ViewerShell(lib::ModuleLink& link, const ShellLook& look)
    : link_(link), h_(link.host()), look_(look), scripts_(shell_scripts(look)) {}

void ViewerShell::begin() {
  auto& tables = link_.tables();
  const char* t1 = reinterpret_cast<const char*>(tables.table1.data());
  // The path ends at the first zero byte, or at the end of the table when there is none.
  path_.assign(t1, strnlen(t1, tables.table1.size()));
  h_.host_module_begin();
  // Takes over the host's edit text as the search text, which lets "search again" work before any
  // search was asked for here. end() stores it back.
  h_.host_get_edit_text({search_.data(), search_.size()});
  embedded = tables.table3[T3_FLAGS] & T3_EMBEDDED;
  // The mode received is the default result: a viewer that ends without choosing another hands the
  // same mode back.
  result = tables.table3[T3_MODE];
  lines_ = h_.host_get_screen_size().rows;
  // A row count below 12 is not used; 25 takes its place, since the bar and the grid are placed by
  // subtracting from lines_.
  if (lines_ < 12) lines_ = 25;
  h_.host_hide_cursor();
}

// A result of 0 or more is the next mode: it goes into table 3 and the view module is named in
// table 2 for chaining. RESULT_REFUSED chains too but leaves the mode byte as it came. The other
// negative results return to the host.
uint16_t ViewerShell::end() {
  h_.host_set_edit_text(std::string_view(search_.data(), strnlen(search_.data(), search_.size())));
  h_.host_module_end();
  auto& tables = link_.tables();
  if (result >= 0 || result == RESULT_REFUSED) {
    if (result != RESULT_REFUSED) tables.table3[T3_MODE] = uint8_t(result);
    // Zeroed first, so that the name ends with a zero and nothing of a longer earlier name stays
    // behind it.
    std::fill(tables.table2.begin(), tables.table2.end(), 0);
    constexpr std::string_view VIEWER = "vxr_view.vxp";
    std::copy(VIEWER.begin(), VIEWER.end(), tables.table2.begin());
    return lib::RESULT_CHAIN;
  }
  return lib::RESULT_RETURN;
}

std::string ViewerShell::file_name() const {
  size_t slash = path_.find_last_of('\\');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

void ViewerShell::help(const char* topic) {
  lib::show_help(h_, link_.config().program_directory(), "vxr_help.x", topic);
}

void ViewerShell::clear_bar() {
  h_.host_use_frame_color();
  // Rows count from 1 and the last is included: with 25 lines these are 23, 24 and 25, the rows
  // the scripts call BAR1 to BAR3.
  for (int line = lines_ - 2; line <= lines_; ++line) {
    h_.host_goto(uint8_t(line), 1);
    h_.host_write_char_repeat(' ', 80);
  }
}

void ViewerShell::show_command_bar() {
  if (embedded) return;
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("bar"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts_.at("bar_zones"), 0});
}

// The wait of a box: a key or a click on its zone ends it; F1 shows the topic.
bool ViewerShell::wait_ok(const char* topic) {
  for (;;) {
    if (h_.host_key_waiting()) {
      uint16_t key = h_.host_read_key();
      // The high byte of a key is its scan code and 3Bh is F1, whatever the low byte holds.
      if ((key >> 8) == 0x3B) {
        help(topic);
        continue;
      }
      return true;
    }
    uint16_t zone = h_.host_box(host::BOX_POLL, {});
    // A zone counts only with the left button down; the pointer resting on it does not end the
    // wait.
    if (zone && (mouse().buttons & 1)) {
      // Called for the wait, not the value: without it the same press would still be down for
      // whatever reads the mouse next.
      released(zone);
      if (zone != bios::KW_F1) return true;
      help(topic);
    }
    h_.host_idle();
  }
}

// Puts the text on the middle bar line, waits for "ok" and restores the command bar. When embedded
// no box is drawn and there is no wait, but the host still gets its box-done call.
void ViewerShell::error_box(const std::string& text, const std::string& field) {
  if (quiet) return;
  if (embedded) {
    h_.host_box_done();
    return;
  }
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("error"), 0});
  std::string shown = text + (field.empty() ? "" : " " + field);
  h_.host_use_frame_color();
  // From column 2, 68 characters end at column 69, just before the "ok" button at 70.
  h_.host_write_chars_at(shown.substr(0, 68), uint8_t(lines_ - 1), 2);
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("ok"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts_.at("ok_zone"), 0});
  h_.host_box_done();
  wait_ok("D1");
  show_command_bar();
}

// Unlike error_box(), this writes on the first bar line and leaves the box standing; the caller
// redraws the command bar.
void ViewerShell::message(const std::string& text, const char* topic) {
  if (quiet || embedded) return;
  clear_bar();
  h_.host_use_frame_color();
  h_.host_write_chars_at(text, uint8_t(lines_ - 2), 2);
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("ok"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts_.at("ok_zone"), 0});
  h_.host_box_done();
  wait_ok(topic);
}

bool ViewerShell::mouse_present() { return (h_.host_mouse_info().ax & 0xFF) != 0xFF; }

// Waits until the button is up, then closes the mouse event and passes the key through, so one
// press gives one command.
uint16_t ViewerShell::released(uint16_t key) {
  h_.host_wait_button_release();
  h_.host_mouse_event_done();
  return key;
}

MousePoint ViewerShell::mouse() {
  // The position has the row in the high byte of dx and the column in the low byte, both from 0:
  // 0A05h becomes row 11, column 6.
  host::CommandRegs m = h_.host_mouse_position();
  return {(m.dx >> 8) + 1, (m.dx & 0xFF) + 1, m.bx};
}

// Waits for one command and returns its key code, or -1 when the viewer must give way to the host.
// F1 is answered here and does not reach the caller. Embedded, host commands come first and the
// mouse is not read.
int ViewerShell::read_command_key(const GridMouse& grid_mouse) {
  for (;;) {
    if (embedded) {
      uint16_t c = h_.host_poll_command();
      if (c == 0xFFFF) return -1;
      if (c) return c;
    }
    if (h_.host_key_waiting()) {
      if (embedded) {
        uint8_t shift = h_.host_get_shift_state();
        // The low two bits are the Shift keys, the next two Ctrl and Alt. Only a key pressed with
        // Shift alone is read here while embedded.
        if (!(shift & 3) || (shift & 0x0C)) return -1;  // the key stays for the host
      }
      uint16_t key = h_.host_read_key();
      if ((key >> 8) == 0x3B) {
        help(key_help);
        continue;
      }
      return key;
    }
    if (!embedded && mouse_present()) {
      MousePoint m = mouse();
      uint16_t zone = h_.host_box(host::BOX_POLL, {});  // also lights the zone under the pointer
      uint16_t key = 0;
      if (m.buttons & 2) {
        key = released(0x0100);  // the right button: Esc
      } else if (m.buttons & 1) {
        // The order decides a left press: the top row opens the menu if allowed, then a zone wins,
        // and what is left goes to the grid's hook.
        if (m.row == 1 && menu_allowed) key = run_command_menu(true);
        else if (zone) key = released(zone);
        else if (grid_mouse) key = grid_mouse(m);
        h_.host_mouse_event_done();
      }
      if ((key >> 8) == 0x3B) {
        help(key_help);
        continue;
      }
      // Key 0 means a menu left without a choice, or a press the grid dealt with itself, so the
      // wait goes on.
      if (key) return key;
    }
    h_.host_idle();
  }
}

// Runs the pull-down menu and returns the chosen item's key, or 0 for no choice. The key is not
// carried out here; the caller acts on it as on a typed one. If the help lines cannot be loaded,
// the menu runs without them.
uint16_t ViewerShell::run_command_menu(bool by_mouse) {
  if (embedded) return 0;
  lib::HelpLines lines(h_, link_.config(), MENU_HELP_LINES, HELP_BUFFER);
  const bool have_lines = lines.load_help_lines();
  h_.host_pointer_hide();
  h_.host_goto(uint8_t(lines_ - 2), 1);
  h_.host_use_frame_color();
  h_.host_clear_to_screen_end();
  // 80 cells of a character and an attribute byte each. The menu bar covers the top row, which is
  // put back from this copy afterwards.
  std::vector<uint8_t> top(160);
  h_.host_read_cells(0, top);
  lib::PullDownMenu drops[3];
  // The menu number indexes drops directly, so entries must use 0, 1 or 2.
  for (const MenuEntry& e : look_.menu) drops[e.menu].items.push_back({e.hot, e.text, e.key});
  lib::PullDownMenu bar;
  bar.items = {{1, " Vexar ", 0, &drops[0]}, {1, " Edit ", 0, &drops[1]}, {1, " View ", 0, &drops[2]}};
  lib::PullDownMenus pd(h_, have_lines ? &lines : nullptr);
  const int32_t chosen = pd.pd_run(bar, by_mouse);
  h_.host_write_cells(top, 0);
  show_command_bar();
  return chosen > 0 ? uint16_t(chosen) : 0;
}

// F1 shows help and then resumes the same dialog. Leaving with another key than Enter keeps the
// old search text; Enter on an empty answer clears it, and both return false.
bool ViewerShell::ask_search() {
  clear_bar();
  uint16_t end = h_.host_input_dialog(scripts_.at("search"), scripts_.at("search_buttons"));
  while ((end >> 8) == 0x3B) {
    help("D5");
    end = h_.host_resume_dialog();
  }
  h_.host_hide_cursor();
  if (end != bios::KW_ENTER) return false;
  search_.fill(0);
  // One byte less than the buffer, which was just zeroed, so the text keeps an ending zero.
  h_.host_get_edit_text({search_.data(), search_.size() - 1});
  // search_matches() raises only the letters of the text it searches, so the pattern has to be in
  // capitals already.
  h_.host_string_upper({search_.data(), strnlen(search_.data(), search_.size())});
  return search_[0] != 0;
}

std::string ViewerShell::search_text() const { return std::string(search_.data(), strnlen(search_.data(), search_.size())); }

void ViewerShell::show_searching(const char* label) {
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("searching"), 0});
  h_.host_use_frame_color();
  // At most 60 characters from column 16, ending at column 75.
  h_.host_write_chars_at(search_text().substr(0, 60), uint8_t(lines_ - 2), 16);
  h_.host_write_chars_at(label, uint8_t(lines_ - 1), 1);
}

void ViewerShell::show_search_place(uint32_t number) {
  h_.host_use_frame_color();
  // Column 9 leaves one blank after "Record:". The trailing blanks wipe digits of a longer number
  // shown there before.
  h_.host_write_chars_at(std::to_string(number) + "     ", uint8_t(lines_ - 1), 9);
}

// The prompt name must have both scripts made by the prompt helper in shell_scripts(). After F1
// the input starts over with an empty answer; another ending key is returned, and the caller tests
// for Enter.
uint16_t ViewerShell::line_input(const char* prompt, std::span<char> answer, const char* history, uint16_t max) {
  for (;;) {
    clear_bar();
    std::fill(answer.begin(), answer.end(), '\0');
    host::LineInputParams p;
    p.answer = answer;
    p.history_list = history;
    p.prompt = scripts_.at(prompt);
    p.field = scripts_.at(std::string(prompt) + "_field");
    p.max_length = max;
    uint16_t end = h_.host_line_input(p);
    h_.host_hide_cursor();
    if ((end >> 8) == 0x3B) {
      help("D2");
      continue;
    }
    return end;
  }
}

void ViewerShell::show_structure_bar() {
  if (embedded) return;
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("structure_bar"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts_.at("structure_zones"), 0});
}

void ViewerShell::show_wait_box(const std::vector<std::string>& lines) {
  if (embedded || quiet) return;
  size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  // Leaves a blank row and column between frame and text. Two lines of at most 25 characters stand
  // in rows 7 and 8 from column 22, so the frame ends at row 10, column 48.
  const uint8_t bottom = uint8_t(lines.size() + 8), right = uint8_t(std::min<size_t>(longest + 23, 80));
  h_.host_draw_box(5, 20, bottom, right, 1, ' ', 0, 0);
  h_.host_use_frame_color();
  for (size_t i = 0; i < lines.size(); ++i) h_.host_write_chars_at(lines[i], uint8_t(7 + i), 22);
}

// The first line tells the step of the gather; the second, with its keys and zones, is the same
// for each step.
void ViewerShell::gather_box(const char* which) {
  clear_bar();
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at(which), 0});
  h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("commands"), 0});
  h_.host_box(host::BOX_SET_ZONES, {scripts_.at("commands_zones"), 0});
}

// The name for the append, or "" to leave without writing.
std::string ViewerShell::ask_gather_name() {
  char answer[NAME_ROOM + 1];
  uint16_t end = line_input("gather_name", answer, "vg=", NAME_ROOM);
  if (end != bios::KW_ENTER || !answer[0]) return "";
  return answer;
}

// Asks before a large write, gets a file that opens, finds the place to append, then lets rows
// produce the text through the write function given to it. The first failure stops the writing,
// and the file is closed before the error is shown.
void ViewerShell::append_block(uint64_t estimate, const std::function<bool(const RowWriter&)>& rows) {
  if (estimate > LARGE_GATHER) {
    std::string n = std::to_string(estimate);
    // The number has room for six digits, so 1000000 and above show as 999999.
    if (n.size() > 6) n = " 999999";
    clear_bar();
    h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("large"), 0});
    h_.host_use_frame_color();
    h_.host_write_chars_at("Gathered data exceeds " + n + " bytes.", uint8_t(lines_ - 2), 11);
    h_.host_write_chars_at("Perform file write?", uint8_t(lines_ - 1), 11);
    h_.host_box(host::BOX_DRAW_SCRIPT, {scripts_.at("large_buttons"), 0});
    h_.host_box(host::BOX_SET_ZONES, {scripts_.at("large_zones"), 0});
    uint16_t key = 0;
    while (!key) {
      if (h_.host_key_waiting()) {
        key = h_.host_read_key();
        // Key 0 keeps the loop waiting after the help.
        if ((key >> 8) == 0x3B) help("D2"), key = 0;
      } else if (uint16_t zone = h_.host_box(host::BOX_POLL, {}); zone && (mouse().buttons & 1)) {
        key = released(zone);
      } else {
        h_.host_idle();
      }
    }
    // The mask drops the scan code and the bit that sets small letters apart: "y" is 79h and
    // becomes 59h, "Y". Another key, Esc included, leaves without writing.
    if ((key & 0xDF) != 'Y') return;
  }
  std::string name;
  uint16_t handle = 0;
  for (;;) {
    name = ask_gather_name();
    if (name.empty()) return;
    // A file that exists is never created anew (that would empty it).
    host::HostResult<uint16_t> opened = h_.host_open_file_rw(name);
    // An existing file that will not open is not touched; the name is asked for again after the
    // error box.
    if (!opened.ok() && !h_.host_file_exists(name)) opened = h_.host_create_file(name);
    if (opened.ok()) {
      handle = opened.value;
      break;
    }
    error_box("Error: Invalid file name");
  }
  clear_bar();
  h_.host_use_frame_color();
  h_.host_write_chars_at("Appending text to file:", uint8_t(lines_ - 2), 2);
  // A long name shows its end: three dots and the last 37 characters make 40.
  std::string shown = name.size() > 40 ? "..." + name.substr(name.size() - 37) : name;
  h_.host_write_chars_at(shown, uint8_t(lines_ - 2), 26);

  auto write = [&](std::string_view bytes) {
    host::HostResult<uint16_t> w =
        h_.host_write_file(handle, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    // A short write, as on a full disk, counts as a failure too.
    return w.ok() && w.value == bytes.size();
  };
  const char* failure = nullptr;
  host::HostResult<uint32_t> size = h_.host_file_size(handle);
  uint32_t end = size.ok() ? size.value : 0;
  // The last byte is read to find a Ctrl-Z. In a file of 100 bytes ending with one, end becomes 99
  // and the new text starts over it; otherwise text behind the mark would be hidden from programs
  // that stop there.
  if (end) {
    uint8_t last = 0;
    host::HostResult<uint16_t> got{};
    if (h_.host_seek_file(handle, end - 1).ok()) got = h_.host_read_file(handle, {&last, 1});
    if (!got.ok() || got.value != 1) failure = "Error: Cannot read file";
    else if (last == 0x1A) --end;  // the end-of-file mark is written over
  }
  if (!failure && !h_.host_seek_file(handle, end).ok()) failure = "Error: Cannot write file";
  // Two line ends part the block from text already there; with 8 bytes or less before it none are
  // written.
  if (!failure && end > 8 && !write("\r\n\r\n")) failure = "Error: Cannot write file";
  if (!failure && (!rows(write) || !write("\r\n"))) failure = "Error: Cannot write file";
  h_.host_close_file(handle);
  if (failure) error_box(failure);
  dos::Dos* d = link_.dos();
  size_t slash = name.find_last_of("\\:");
  // The test uses the name behind the last backslash or colon. A device is not a file in a
  // directory, so no change is reported for it; for a file the report goes out even after a failed
  // write, since part of the block may be in it.
  if (dos::device_of(slash == std::string::npos ? name : name.substr(slash + 1)) == dos::Device::NONE) {
    auto full = d ? d->truename(name) : dos::Result<std::string>{};
    h_.host_file_changed(full.ok() ? full.value : name);
  }
}

}  // namespace vxr::dataview

namespace vxr::dataview {

bool search_matches(std::string_view pattern, std::string_view text) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
  // Each piece between stars is looked for from the end of the one before. "AB*CD" in "xabycd"
  // finds AB at 1, goes on from 3 and finds CD at 4. Taking the leftmost place leaves the most
  // text for later pieces, so no going back is needed. An empty pattern, or one of stars only,
  // matches any text.
  size_t from = 0;
  while (!pattern.empty()) {
    size_t star = pattern.find('*');
    std::string_view piece = pattern.substr(0, star);
    pattern = star == std::string_view::npos ? std::string_view() : pattern.substr(star + 1);
    if (piece.empty()) continue;
    size_t at = from;
    for (;; ++at) {
      // Also keeps the index below within the text.
      if (at + piece.size() > text.size()) return false;
      size_t i = 0;
      while (i < piece.size() && upper(text[at + i]) == piece[i]) ++i;
      if (i == piece.size()) break;
    }
    from = at + piece.size();
  }
  return true;
}

}  // namespace vxr::dataview
