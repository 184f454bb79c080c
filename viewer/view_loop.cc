// The viewer's command loop: the first screen (with the recognise-first
// start), then one key at a time through the key table.
#include <algorithm>

#include "lib/help_viewer.h"
#include "lib/interface_block.h"
#include "platform/bios/keys.h"
#include "viewer/converter_table.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

// Runs the viewer on the shown file until a key, the host or a failed read ends it, and tells the
// caller by the return value what comes next. view_loop reads the first window, directly or
// through recognise_first, then repeats one pass: draw if v.redraw is set, take a key, look it up
// with find_key and carry it out with run_key. GO_ON means another pass; other values leave
// view_loop unchanged as its result. The state lives in Viewer and its FileView, while data for a
// program that follows goes into the link tables.
enum class Command : uint8_t {
  QUIT, HELP, TOP, END, PAGE_UP, PAGE_DOWN, LINE_UP, LINE_DOWN, LEFT, RIGHT,
  MODE, MASK, TAB, HEX_EDIT, FORMATTED, SEARCH, SEARCH_AGAIN, GOTO_MARK, SET_MARK, NEXT_TAGGED, GATHER, MENU, SPEED,
};

// A key is found by its character (upper-cased) or, for keys without one,
// by its scan code.
struct KeyRow {
  uint8_t character;
  uint8_t scan;
  Command command;
  int value;  // the mode of Command::MODE, the mark of the bookmark keys
};

// Each row fills either character or scan and leaves the other 0. Letters stand in upper case
// because find_key raises the key first. For Command::SPEED the value is the number of ticks
// between two lines, 0 meaning no wait; rows of commands that take no value hold a filler.
constexpr KeyRow KEY_TABLE[] = {
    {0x1B, 0, Command::QUIT, VIEW_ASCII},     {0x0D, 0, Command::QUIT, VIEW_ASCII},
    {'Q', 0, Command::QUIT, VIEW_ASCII},      {0, 0x3B, Command::HELP, VIEW_ASCII},
    {0, 0x54, Command::HELP, VIEW_ASCII},     {0, 0x68, Command::HELP, VIEW_ASCII},
    {0, 0x47, Command::TOP, VIEW_ASCII},      {0, 0x4F, Command::END, VIEW_ASCII},
    {0, 0x49, Command::PAGE_UP, VIEW_ASCII},  {0, 0x51, Command::PAGE_DOWN, VIEW_ASCII},
    {0, 0x48, Command::LINE_UP, VIEW_ASCII},  {0, 0x50, Command::LINE_DOWN, VIEW_ASCII},
    {0, 0x4B, Command::LEFT, VIEW_ASCII},     {0, 0x4D, Command::RIGHT, VIEW_ASCII},
    {'A', 0, Command::MODE, VIEW_ASCII},      {'W', 0, Command::MODE, VIEW_WRAP},
    {'D', 0, Command::MODE, VIEW_DUMP},       {'H', 0, Command::MODE, VIEW_HEX},
    {'J', 0, Command::MODE, VIEW_PACK},       {'M', 0, Command::MASK, VIEW_ASCII},
    {'T', 0, Command::TAB, VIEW_ASCII},       {'E', 0, Command::HEX_EDIT, VIEW_ASCII},
    {'F', 0, Command::FORMATTED, VIEW_ASCII},
    {0, 0x43, Command::SEARCH, 0},            {'S', 0, Command::SEARCH, 0},
    {0x13, 0, Command::SEARCH, 0},            {' ', 0, Command::SEARCH_AGAIN, 0},
    {0, 0x3C, Command::GOTO_MARK, 1},         {0, 0x3D, Command::GOTO_MARK, 2},
    {0, 0x3E, Command::GOTO_MARK, 3},         {0, 0x3F, Command::GOTO_MARK, 4},
    {0, 0x40, Command::GOTO_MARK, 5},         {0, 0x69, Command::SET_MARK, 1},
    {0, 0x6A, Command::SET_MARK, 2},          {0, 0x6B, Command::SET_MARK, 3},
    {0, 0x6C, Command::SET_MARK, 4},          {0, 0x6D, Command::SET_MARK, 5},
    {'N', 0, Command::NEXT_TAGGED, 0},       {'G', 0, Command::GATHER, 0},
    {0, 0x44, Command::MENU, 0},              {0, 0x55, Command::SPEED, 0},
    {0, 0x56, Command::SPEED, 1},             {0, 0x57, Command::SPEED, 4},
    {0, 0x58, Command::SPEED, 16},            {0, 0x59, Command::SPEED, 32},
};

// The low byte of a key is its character, the high byte its scan code; a character of 0 or E0 hex
// marks a key without one. So 4800 and 48E0 hex both find LINE_UP. Null means the key has no
// command, and callers pass over it.
const KeyRow* find_key(Viewer& v, uint16_t key) {
  uint8_t character = uint8_t(key), scan = uint8_t(key >> 8);
  const bool has_character = character != 0 && character != 0xE0;
  if (has_character) character = v.host.host_to_upper(character);
  for (const KeyRow& row : KEY_TABLE) {
    // Asking for row.character == 0 matters for a key whose scan code is 0 as well: without it,
    // that key would match the first letter row, since those have scan 0.
    if (has_character ? row.character == character : row.character == 0 && row.scan == scan) return &row;
  }
  return nullptr;
}

// Keeps going: the loop's next pass.
constexpr int GO_ON = -2;

bool table3_flag(const Viewer& v, uint8_t flag) { return v.link.tables().table3[T3_FLAGS] & flag; }

// Choosing the mode already shown goes back to the one before: H in ASCII shows Hex, and H again
// returns to ASCII. The new mode has to be stored before reposition, which gets nothing but the
// FileView to work from.
void set_mode(Viewer& v, ViewMode chosen) {
  FileView& fv = *v.view;
  if (chosen != fv.mode) {
    v.previous_mode = fv.mode;
    fv.mode = chosen;
  } else {
    std::swap(fv.mode, v.previous_mode);
  }
  fv.horizontal = 0;
  reposition(fv);
  v.redraw = true;
  draw_title_row(v);
  draw_command_bar(v);
}

void after_settings_change(Viewer& v) {
  reposition(*v.view);
  v.redraw = true;
  draw_title_row(v);
}

// The recognise-first start: a data viewer, else the automatic mode.
int recognise_first(Viewer& v) {
  // Cleared before anything else, so a later start with the same tables takes the plain path in
  // view_loop.
  v.link.tables().table3[T3_FLAGS] &= uint8_t(~T3_RECOGNISE);
  if (run_formatted_view(v, FORMATTED_AUTOMATIC) == -1) return lib::RESULT_CHAIN;
  FileView& fv = *v.view;
  fv.mode = VIEW_HEX;
  fv.settings.mask = MASK_NONE;
  // The window has to be filled before picture_handoff, and its buffer is also what
  // choose_view_mode examines below.
  read_window(v);
  if (int picture = picture_handoff(v)) {
    if (v.embedded) {
      picture_panel(v);
      // The panel takes the place of the text; with redraw left on, the first pass of the loop
      // would draw over it.
      v.redraw = false;
      return GO_ON;
    }
    // A result of 0 ends the loop with the picture's code for the caller. Otherwise the file stays
    // here and is shown as a dump.
    if (show_picture_error(v) == 0) {
      show_loading_box(v);
      return picture;
    }
    fv.mode = v.previous_mode = VIEW_DUMP;
    read_window(v);
    draw_frame(v);
    return GO_ON;
  }
  // ASCII becomes the current choice before the automatic one, so it is what remains when there
  // are no bytes to judge by, as with an empty file.
  fv.mode = v.previous_mode = VIEW_ASCII;
  const bool whole = fv.window.start == 0 && fv.window.at_end;
  ModeChoice choice = choose_view_mode(file_extension(v.path), fv.window.buffer, fv.window.length, whole,
                                       {fv.mode, fv.settings.mask});
  fv.mode = v.previous_mode = choice.mode;
  fv.settings.mask = choice.mask;
  // Read again, because the window was last read in Hex without a mask and the choice may differ.
  read_window(v);
  return GO_ON;
}

// A formatted pair: the first file (table 1) is the formatted text of the
// second (the title); A shows the second, F the first again.
void switch_pair(Viewer& v, int state) {
  // When the file can't be opened, pair_state keeps its value and nothing is redrawn.
  if (!open_shown_file(v, state == 2 ? v.second_path : v.path)) return;
  v.pair_state = state;
  read_window(v);
  draw_frame(v);
}

// Steps up or down, one each scroll-speed ticks, until a key or the end.
void auto_scroll(Viewer& v) {
  FileView& fv = *v.view;
  for (;;) {
    const bool moved = v.scroll_down ? line_down(fv) : line_up(fv);
    if (!moved) break;
    draw_screen(v);
    // At speed 0 this inner loop does not run at all, which is why the key is checked once more
    // after it. A waiting key is left unread, so it stops the scrolling and then acts as the next
    // command.
    for (int ticks = 0; ticks < v.scroll_speed;) {
      if (v.keys->key_waiting()) return;
      if (v.host.host_tick_elapsed()) ++ticks;
      else v.host.host_idle();
    }
    if (v.keys->key_waiting()) return;
  }
}

bool shift_held(Viewer& v) { return v.host.host_get_shift_state() & 0x03; }

// F has three outcomes: back to the first file of a pair, nothing where no formatted view applies,
// or an attempt to show the file formatted. After the last, the viewer returns to the file's start
// unless a result code ends the loop.
int formatted_command(Viewer& v) {
  if (v.pair_state == 2) {
    v.view->mode = v.previous_mode = VIEW_ASCII;
    switch_pair(v, 1);
    return GO_ON;
  }
  if (v.pair_state == 1 || v.formatted_view || v.embedded || table3_flag(v, T3_TAGGED) ||
      table3_flag(v, T3_TITLED))
    return GO_ON;
  auto& tables = v.link.tables();
  // Extensions compare without case, as DOS names do.
  std::string extension(file_extension(v.path));
  for (char& c : extension) c = char(v.host.host_to_lower(uint8_t(c)));
  if (v.host.host_compare_strings(extension, "zip") == 0) {
    // A zip is not formatted here: the viewer ends with the first byte of table 1 set to 0.
    tables.table1[0] = 0;
    return lib::RESULT_RETURN;
  }
  // Reset because it is read after run_formatted_view; a value left from earlier would end the
  // viewer there.
  v.quit = false;
  FileView& fv = *v.view;
  if (fv.window.start != 0) {
    // Brings the window back to the start of the file, so picture_handoff sees the first bytes
    // even after scrolling.
    fv.window.start = 0;
    read_window(v);
  }
  if (int picture = picture_handoff(v)) {
    if (show_picture_error(v) == 0) {
      show_loading_box(v);
      return picture;
    }
  } else {
    // The file is closed while the formatted view runs and opened again afterwards. If that fails
    // there is nothing left to show, and the viewer ends.
    v.host.host_close_file(v.handle);
    v.handle = NO_HANDLE;
    if (run_formatted_view(v, FORMATTED_USER) == -1) return lib::RESULT_CHAIN;
    if (v.quit) return lib::RESULT_RETURN;
    if (!open_shown_file(v, v.path)) return lib::RESULT_RETURN;
  }
  fv.window.start = 0;
  fv.horizontal = 0;
  read_window(v);
  draw_frame(v);
  return GO_ON;
}

// Hands the file to the hex editor by leaving its name in table 2 and the position in table 3,
// then returning RESULT_CHAIN. In any mode but Hex, or for an empty file, the key does nothing.
int hex_edit_command(Viewer& v) {
  FileView& fv = *v.view;
  if (v.embedded || v.formatted_view || table3_flag(v, T3_TAGGED) || v.pair_state != 0 ||
      !v.config().hex_edit_allowed() || table3_flag(v, T3_TITLED) || fv.file_size == 0 || fv.mode != VIEW_HEX)
    return GO_ON;
  auto& tables = v.link.tables();
  // Zeroed in full first: the copy below adds no end mark, and bytes of a longer earlier name
  // would stay behind it.
  std::fill(tables.table2.begin(), tables.table2.end(), 0);
  constexpr std::string_view HEX_EDITOR = "vxr_hexx.vxp";
  std::copy(HEX_EDITOR.begin(), HEX_EDITOR.end(), tables.table2.begin());
  const uint64_t top = top_position(fv);
  // Stores the low 32 bits of the position, lowest byte first: 123456 hex becomes 56 34 12 00.
  for (int i = 0; i < 4; ++i) tables.table3[T3_OFFSET + i] = uint8_t(top >> (8 * i));
  return lib::RESULT_CHAIN;
}

void help_command(Viewer& v) {
  if (v.embedded) return;
  // The bar's topic: D2 for the Hex bar and for the Shift and Alt bars.
  const bool hex_bar = v.mode() == VIEW_HEX && v.config().hex_edit_allowed() &&
                       !table3_flag(v, T3_TITLED) && !table3_flag(v, T3_TAGGED) && v.pair_state == 0;
  lib::show_help(v.host, v.config().program_directory(), "vxr_help.x",
                 hex_bar || v.shift_bar == SHIFT_BAR_SHIFT || v.shift_bar == SHIFT_BAR_ALT ? "D2" : "D1");
  draw_frame(v);
  v.redraw = true;
}

// Carries out one command and returns GO_ON or the value that ends view_loop. Moves report whether
// the position changed, and only then is a redraw asked for, so a key pressed at the very end
// costs no drawing.
int run_key(Viewer& v, const KeyRow& row) {
  FileView& fv = *v.view;
  const bool nested = v.formatted_view;
  bool moved = false;
  switch (row.command) {
    case Command::QUIT:
      if (nested) {
        // Tells the outer viewer to end as well: formatted_command looks at quit when
        // run_formatted_view comes back.
        v.quit = true;
        return QUIT_VIEW;
      }
      return v.embedded ? GO_ON : lib::RESULT_RETURN;
    case Command::HELP: help_command(v); break;
    case Command::TOP: moved = go_top(fv); break;
    case Command::END: moved = go_end(fv); break;
    case Command::PAGE_UP: moved = page_up(fv); break;
    case Command::PAGE_DOWN: moved = page_down(fv); break;
    case Command::LINE_UP:
    case Command::LINE_DOWN:
      // Stored even for a single step, because the speed keys go on in the direction last used.
      v.scroll_down = row.command == Command::LINE_DOWN;
      // Embedded keys arrive with Shift held, so without the first test every arrow there would
      // start automatic scrolling.
      if (!v.embedded && shift_held(v)) {
        auto_scroll(v);
        break;
      }
      moved = v.scroll_down ? line_down(fv) : line_up(fv);
      break;
    case Command::LEFT: moved = scroll_left(fv, v.embedded); break;
    case Command::RIGHT: moved = scroll_right(fv, v.embedded); break;
    case Command::MODE:
      // In a formatted view the mode itself is the result: the view ends and the number tells its
      // caller which mode was asked for.
      if (nested) return row.value;
      if (row.value == VIEW_ASCII && v.pair_state == 1) {
        v.view->mode = v.previous_mode = VIEW_ASCII;
        switch_pair(v, 2);
        break;
      }
      // Without this, set_mode would take the repeated mode as a wish to swap back and leave the
      // one just picked.
      if (v.menu_choice && row.value == fv.mode) break;  // the menu only selects
      set_mode(v, ViewMode(row.value));
      break;
    case Command::MASK:
      if (nested) break;
      // Subtracting 128 in a byte flips bit 7 and nothing else, so the key works both ways: 255
      // gives 127, and 127 gives 255.
      fv.settings.mask = uint8_t(fv.settings.mask - 128);
      after_settings_change(v);
      break;
    case Command::TAB:
      if (v.embedded) break;
      if (fv.mode == VIEW_ASCII) fv.settings.ascii_tab = fv.settings.ascii_tab == 8 ? 4 : 8;
      else if (fv.mode == VIEW_WRAP) fv.settings.wrap_tab = fv.settings.wrap_tab == 4 ? 1 : 4;
      else break;
      after_settings_change(v);
      break;
    case Command::HEX_EDIT: return hex_edit_command(v);
    case Command::FORMATTED: return formatted_command(v);
    case Command::SEARCH: search_command(v); break;
    case Command::SEARCH_AGAIN: search_again(v); break;
    case Command::GOTO_MARK: goto_bookmark(v, row.value); break;
    case Command::SET_MARK: set_bookmark(v, row.value); break;
    case Command::GATHER: gather(v); break;
    case Command::MENU:
      if (uint16_t key = view_menu(v)) {
        if (const KeyRow* chosen = find_key(v, key)) {
          // Marks the key as a menu choice for this one command; view_loop clears the mark at its
          // next pass.
          v.menu_choice = true;
          return run_key(v, *chosen);
        }
      }
      break;
    case Command::SPEED:
      if (v.embedded) break;
      v.scroll_speed = row.value;
      auto_scroll(v);
      break;
    case Command::NEXT_TAGGED:
      if (!nested && table3_flag(v, T3_TAGGED)) {
        open_next_tagged_file(v);
        draw_frame(v);
        v.redraw = true;
      }
      break;
  }
  if (moved) v.redraw = true;
  return GO_ON;
}

// While no key waits: the bar follows the shift keys, a click may give a key.
void idle(Viewer& v) {
  if (v.gather_mode) {  // gather reads its own mouse
    v.host.host_idle();
    return;
  }
  if (!v.embedded) {
    const uint8_t shift = v.host.host_get_shift_state();
    // Ctrl is tested first, then Alt, then Shift, so with several held the earliest in that order
    // decides the bar.
    const int bar = shift & 0x04 ? SHIFT_BAR_NONE : shift & 0x08 ? SHIFT_BAR_ALT : shift & 0x03 ? SHIFT_BAR_SHIFT
                                                                                                  : SHIFT_BAR_CONTEXT;
    // Drawn on a change alone, as this runs over and over while the viewer waits.
    if (bar != v.shift_bar) {
      v.shift_bar = bar;
      draw_command_bar(v);
    }
  }
  // The click goes into the key queue, so the waiting get_key returns it like a typed key.
  if (uint16_t key = take_mouse_command(v)) v.keys->push_key(key);
  v.host.host_idle();
}

// Embedded in a host screen: the host's commands, keys with Shift alone;
// any other key ends the loop and stays for the host. GO_ON, or the end.
int embedded_key(Viewer& v, uint16_t* key) {
  *key = 0;
  // The host's command comes before the keyboard: FFFF hex ends the loop, 0 means none, and
  // another value is looked up as if it were a key.
  const uint16_t command = v.host.host_poll_command();
  if (command == 0xFFFF) return lib::RESULT_RETURN;
  if (command != 0) {
    *key = command;
    return GO_ON;
  }
  if (!v.host.host_key_waiting()) {
    *key = take_mouse_command(v);
    if (*key == 0) v.host.host_idle();
    return GO_ON;
  }
  const uint8_t shift = v.host.host_get_shift_state();
  // The key has not been read yet, so returning here leaves it for the host. A shift state of 01
  // goes on; 00, or 05 with Ctrl added, ends the loop.
  if (!(shift & 0x03) || (shift & 0x0C)) return lib::RESULT_RETURN;
  *key = v.host.host_read_key();
  return GO_ON;
}

}  // namespace

// Sets up the first window, then handles one key a pass until something returns a value other than
// GO_ON. Bookmarks start empty on every call.
int view_loop(Viewer& v) {
  FileView& fv = *v.view;
  std::fill(std::begin(v.bookmarks), std::end(v.bookmarks), 0);
  if (v.start_offset == 0 || v.nesting > 0) draw_frame(v);
  fv.window.start = v.start_offset;
  // The start offset serves once; a later call begins at 0 unless it is set anew.
  v.start_offset = 0;
  // Recognition belongs to the outermost viewer: a nested one skips it and shows the text it was
  // given.
  const bool recognise = table3_flag(v, T3_RECOGNISE) && !v.config().manual_detection() && v.nesting == 0;
  if (recognise) {
    if (int r = recognise_first(v); r != GO_ON) return r;
  } else {
    read_window(v);
  }
  draw_title_row(v);
  draw_command_bar(v);
  // The hook holds v by reference, so v must live as long as the hook can be called.
  v.keys->set_idle_hook([&v] { idle(v); });
  for (;;) {
    v.menu_choice = false;
    if (fv.read_failed) {
      // quit is set along with the result, so a viewer around this one stops too.
      v.quit = true;
      return v.formatted_view ? QUIT_VIEW : lib::RESULT_RETURN;
    }
    // top may equal the line count but not pass it. If it does, the message waits for a key and
    // the view restarts at the table's first line.
    if (fv.top > fv.table.count) {
      v.host.host_use_frame_color();
      v.host.host_write_chars_at(" Error K.B.00241-S78  press any key ", 1, 1);
      v.keys->get_key();
      fv.top = 0;
      v.redraw = true;
    }
    if (v.redraw) draw_screen(v);
    uint16_t key = 0;
    if (v.embedded) {
      const int taken = embedded_key(v, &key);
      if (taken != GO_ON) return taken;
      // 0 means neither host, keyboard nor mouse had anything, so the pass starts over and the
      // checks above run again.
      if (key == 0) continue;
    } else {
      key = v.keys->get_key();
    }
    const KeyRow* row = find_key(v, key);
    if (!row) continue;
    int r = run_key(v, *row);
    if (r != GO_ON) return r;
  }
}

}  // namespace vxr::viewer
