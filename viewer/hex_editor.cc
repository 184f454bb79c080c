// The hex editor module: the file from table 1 opened for reading and
// writing, the edit loop with its screen (title, window rows, position bar,
// command bar), keys and mouse, the save question and the messages, and the
// way back to the viewer by result 3 with the top line in table 3.
#include "viewer/hex_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lib/help_viewer.h"
#include "lib/interface_block.h"
#include "lib/key_ring.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "viewer/hex_edit.h"
#include "viewer/ok_box.h"
#include "viewer/search.h"

namespace vxr::viewer {

namespace {

// A path of 57 characters after "File: " ends in column 63, just before the "Byte:" field at 64.
constexpr int SCREEN_COLUMNS = 80, TITLE_MAX = 57, BYTE_COLUMN = 64;
// Bytes 8 to 11 of table 3 carry the top line's file offset, low byte first, both on the way in
// and on the way out.
constexpr size_t T3_OFFSET_AT = 8;
constexpr uint8_t RULE = 0xC4, BAR = 0xCD;
constexpr uint16_t KEY_F1 = 0x3B00, KEY_F8 = 0x4200, KEY_ALT_D = 0x2000;
constexpr const char* HELP_TOPIC = "D3";
constexpr int FIRST_STEP_TICKS = 7;

// The state of one run of the editor. The file callbacks and the idle hook hold references to it,
// so it has to stay in place until the module returns.
struct Editor {
  lib::ModuleLink& link;
  host::HostServices& host;
  // keys is built from this one, and members are initialised in the order declared.
  lib::HostKeySource key_source;
  lib::KeyInput keys;
  std::unique_ptr<HexEdit> edit = std::make_unique<HexEdit>();
  std::string path;
  std::string pattern;  // the viewer's search text, prepared
  uint16_t handle = 0;
  int lines = 25;       // screen lines
  // Screen rows counted from 1: title, rule, the window, then the position bar and three command
  // rows, so 25 lines leave rows 3 to 21.
  int first_row = 3, last_row = 21;
  bool debug_lines = false;
  bool done = false;

  explicit Editor(lib::ModuleLink& l)
      : link(l), host(l.host()), key_source(l.host()), keys(l.host(), key_source, nullptr, l.config()) {}
};

template <size_t N>
std::string table_string(const std::array<uint8_t, N>& table) {
  return std::string(table.begin(), std::find(table.begin(), table.end(), 0));
}

// The command bar (rows L-2 to L) and the save question's last line, with
// their click zones (row code 0 is L-2, 2 is L).
lib::ScriptImage editor_scripts() {
  lib::ScriptBuilder b;
  b.label("bar");
  b.go(1, 0xFD).label_color().text("HEX EDIT  ");
  b.key_color().text("\x11\xD9").label_color().text(" save and exit  ");
  b.key_color().text("F8").label_color().text(" undo  ");
  b.key_color().text("TAB").label_color().text(" hex/ascii");
  b.go(1, 0xFE).label_color().text("COMMANDS  ");
  b.key_color().text("\x18\x19\x1B\x1A").label_color().text(" position cursor");
  b.go(60, 0xFF).key_color().text("F1").label_color().text(" help  ");
  b.key_color().text("ESC").label_color().text(" cancel").end();
  // The zone columns are matched to the text by hand: F8 stands in 29 and 30 and its label runs to
  // 37, so its zone is 29 to 37. A label of another length shifts everything after it in the row.
  // 0x0F09 is Tab with its scan code.
  b.label("bar_zones").zones({{0, 10, 28, bios::KW_ENTER}, {0, 29, 37, KEY_F8}, {0, 38, 52, 0x0F09},
                              {2, 60, 68, KEY_F1}, {2, 69, 80, bios::KW_ESC}});
  b.label("save");
  b.go(51, 0xFF).hot('Y').label_color().text("es  ");
  b.hot('N').label_color().text("o  ");
  b.key_color().text("F1").label_color().text(" help  ");
  b.key_color().text("ESC").label_color().text(" cancel").end();
  b.label("save_zones").zones({{2, 51, 55, bios::key_for_char('Y')}, {2, 56, 59, bios::key_for_char('N')},
                               {2, 60, 68, KEY_F1}, {2, 69, 80, bios::KW_ESC}});
  return b.build();
}

const lib::ScriptImage& scripts() {
  static const lib::ScriptImage image = editor_scripts();
  return image;
}

void show_help(Editor& ed) {
  lib::show_help(ed.host, ed.link.config().program_directory(), "vxr_help.x", HELP_TOPIC);
}

void blank_row(host::HostServices& h, int row) {
  h.host_goto(uint8_t(row), 1);
  h.host_write_char_repeat(' ', SCREEN_COLUMNS);
}

void draw_command_bar(Editor& ed) {
  host::HostServices& h = ed.host;
  h.host_use_frame_color();
  // All three rows are blanked first, since the debug lines or the save question may stand there;
  // the bar's zones then replace the question's.
  for (int row = ed.lines - 2; row <= ed.lines; ++row) blank_row(h, row);
  h.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("bar"), 0});
  h.host_box(host::BOX_SET_ZONES, {scripts().at("bar_zones"), 0});
}

void draw_title_row(Editor& ed) {
  host::HostServices& h = ed.host;
  h.host_use_frame_color();
  h.host_goto(1, 1);
  h.host_write_string_n("File: " + ed.path.substr(0, TITLE_MAX), BYTE_COLUMN - 1);
}

std::string six_digits(uint64_t value) {
  char text[8];
  // Only the low 24 bits show, which keeps the text at six digits and inside the 8 bytes:
  // 0x1234567 reads 234567.
  std::snprintf(text, sizeof text, "%06X", unsigned(value & 0xFFFFFF));
  return text;
}

void draw_byte_status(Editor& ed) {
  ed.host.host_use_frame_color();
  ed.host.host_goto(1, BYTE_COLUMN);
  ed.host.host_write_string_n("Byte: " + six_digits(cursor_position(*ed.edit)), SCREEN_COLUMNS - BYTE_COLUMN + 1);
}

// A message box with " ok "; F1 shows the editor's help.
void show_message(Editor& ed, std::string_view text) {
  show_ok_box(ed.host, ed.keys, text, [&ed] { show_help(ed); });
  ed.edit->redraw = true;
}

// The position bar under the window; the stretch may reach column 81,
// which the screen cuts.
void draw_position_bar(Editor& ed) {
  const HexEdit& e = *ed.edit;
  host::HostServices& h = ed.host;
  h.host_use_frame_color();
  h.host_goto(uint8_t(ed.lines - 3), 1);
  if (e.file_size == 0) {
    h.host_write_char_repeat(RULE, SCREEN_COLUMNS);
    return;
  }
  const bool small = e.file_size <= SCREEN_COLUMNS;
  // The bytes one column stands for. With 8100 bytes s is 100; a top line at 1600 gives start
  // (1600 + 99) / 100 = 16, and 304 bytes shown give a width of 3, so the row is made of 15, 3 and
  // 62 characters.
  const uint64_t s = small ? e.file_size : e.file_size / 81;
  const uint64_t top = first_row_position(e);
  const int64_t start = std::clamp<int64_t>(int64_t((top + s - 1) / s), 1, SCREEN_COLUMNS);
  const int shown_lines = std::max(0, std::min(e.rows, e.line_count - e.first_line));
  const int shown = std::max(0, std::min(shown_lines * HEX_EDIT_LINE, e.window_length - e.first_line * HEX_EDIT_LINE));
  int64_t width = small ? SCREEN_COLUMNS : std::max<int64_t>(1, int64_t(uint64_t(shown) / s));
  width = std::min<int64_t>(width, 82 - start);
  const int on_screen = int(std::min<int64_t>(width, SCREEN_COLUMNS + 1 - start));
  h.host_write_char_repeat(RULE, uint16_t(start - 1));
  h.host_write_char_repeat(BAR, uint16_t(on_screen));
  h.host_write_char_repeat(RULE, uint16_t(SCREEN_COLUMNS - (start - 1) - on_screen));
}

// One window row: the line's text with the search hits (not in the offset
// column) in the highlight colour.
void draw_line(Editor& ed, int row, int line) {
  host::HostServices& h = ed.host;
  char text[HEX_LINE_TEXT + 1];
  const int length = hex_line_text(*ed.edit, line, text);
  h.host_goto(uint8_t(row), 1);
  h.host_use_text_color();
  std::vector<Match> hits = ed.pattern.empty() ? std::vector<Match>{} : all_matches(text, HEX_DIGITS_AT, ed.pattern);
  if (hits.empty()) {
    h.host_write_string_n(std::string_view(text, size_t(length)), SCREEN_COLUMNS);
    return;
  }
  // One index walks through the hits, so they need to come in ascending order. The end is
  // exclusive: a hit from 11 to 13 colours 11 and 12.
  size_t next = 0;
  for (int i = 0; i < length; ++i) {
    while (next < hits.size() && hits[next].end <= i) ++next;
    if (next < hits.size() && i >= hits[next].start) h.host_use_highlight_color();
    else h.host_use_text_color();
    h.host_write_char(uint8_t(text[i]));
  }
  h.host_use_text_color();
  h.host_write_char_repeat(' ', uint16_t(SCREEN_COLUMNS - length));
}

void draw_rows(Editor& ed) {
  HexEdit& e = *ed.edit;
  ed.host.host_screen_begin();
  for (int row = 0; row < e.rows; ++row) draw_line(ed, ed.first_row + row, e.first_line + row);
  draw_position_bar(ed);
  ed.host.host_screen_end();
  // Window moves and typing set this flag again; a cursor step inside the view leaves it clear,
  // and then only the status and the cursor are drawn.
  e.redraw = false;
}

void draw_debug_lines(Editor& ed) {
  const HexEdit& e = *ed.edit;
  char text[3][96];
  std::snprintf(text[0], sizeof text[0], "Window: %d bytes used, %d unused, %s", e.window_length,
                HEX_EDIT_WINDOW - e.window_length, e.at_end ? "at the end of the file" : "not at the end");
  std::snprintf(text[1], sizeof text[1], "Window offset: %08llX   File size: %08llX",
                static_cast<unsigned long long>(e.window_offset), static_cast<unsigned long long>(e.file_size));
  std::snprintf(text[2], sizeof text[2], "Display buffer: %d of %d bytes   Lines: %d", e.line_count * (HEX_LINE_TEXT + 1),
                HEX_EDIT_LINES * (HEX_LINE_TEXT + 1), e.line_count);
  ed.host.host_use_frame_color();
  for (int i = 0; i < 3; ++i) {
    ed.host.host_goto(uint8_t(ed.lines - 2 + i), 1);
    ed.host.host_write_string_n(text[i], SCREEN_COLUMNS);
  }
}

void draw_frame(Editor& ed) {
  host::HostServices& h = ed.host;
  h.host_screen_begin();
  h.host_use_text_color();
  h.host_clear_screen();
  draw_title_row(ed);
  h.host_use_frame_color();
  h.host_goto(2, 1);
  h.host_write_char_repeat(RULE, SCREEN_COLUMNS);
  draw_command_bar(ed);
  h.host_screen_end();
  // The screen was cleared, so the window rows have to be painted on the next pass of the loop.
  ed.edit->redraw = true;
}

void place_cursor(Editor& ed) {
  const HexEdit& e = *ed.edit;
  const int k = e.cursor_byte;
  // Columns count from 1, so the first digit is at 11; each byte takes three columns and each
  // group of four adds a gap. Byte 5 on its low digit is 11 + 15 + 1 + 1 = 28.
  const int col = e.ascii_pane ? BYTE_COLUMN + k : 11 + 3 * k + k / 4 + (e.low_nibble ? 1 : 0);
  ed.host.host_goto(uint8_t(ed.first_row + e.cursor_row), uint8_t(col));
  ed.host.host_show_cursor();
}

// The save question: Y saves (a failed write shows its message and keeps
// the changes), N drops the changes, Esc keeps them and cancels what asked.
SaveAnswer ask_save(Editor& ed, HexEdit& e) {
  host::HostServices& h = ed.host;
  h.host_hide_cursor();
  h.host_draw_box(10, 24, 12, 56, 1, ' ', 0, 0);
  h.host_use_frame_color();
  h.host_write_chars_at(" Save modifications to disk? ", 11, 26);
  blank_row(h, ed.lines);
  h.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("save"), 0});
  h.host_box(host::BOX_SET_ZONES, {scripts().at("save_zones"), 0});
  h.host_box_done();
  SaveAnswer answer = SaveAnswer::CANCEL;
  for (;;) {
    const uint16_t key = ed.keys.get_key();
    // Setting bit 0x20 folds capitals: 'Y' 0x59 becomes 0x79, so either case answers.
    const uint8_t c = uint8_t(key) | 0x20;
    if (key == KEY_F1) {
      show_help(ed);
    } else if (lib::KeyInput::is_escape_key(key)) {
      break;
    } else if (c == 'n') {
      answer = SaveAnswer::NO;
      break;
    } else if (c == 'y') {
      answer = SaveAnswer::YES;
      break;
    }
  }
  if (answer == SaveAnswer::YES) {
    h.host_draw_box(10, 24, 12, 56, 1, ' ', 0, 0);
    h.host_use_frame_color();
    h.host_write_chars_at(" Saving modifications to disk...", 11, 25);
    const SaveResult saved = save_changes(e);
    // A failed save counts as CANCEL, so the caller marks the window modified again and the bytes
    // not written stay in it.
    if (saved != SaveResult::SAVED) {
      show_message(ed, saved == SaveResult::DISK_FULL ? "Disk full" : "Write failure");
      answer = SaveAnswer::CANCEL;
    }
  }
  // Every answer ends here: the box is wiped and the command bar gets its zones back.
  draw_frame(ed);
  return answer;
}

void bind_file(Editor& ed) {
  HexEdit& e = *ed.edit;
  e.read = [&ed](uint64_t offset, uint8_t* buffer, int count) -> int {
    ed.host.host_use_frame_color();
    // "Wait" stands over "File" during the read, and drawing the title again takes it away.
    ed.host.host_write_chars_at("Wait", 1, 1);
    // The host seeks with 32 bits, so a larger offset is refused rather than cut down to a wrong
    // place.
    if (offset > UINT32_MAX || !ed.host.host_seek_file(ed.handle, uint32_t(offset)).ok()) return -1;
    host::HostResult<uint16_t> r = ed.host.host_read_file(ed.handle, {buffer, size_t(count)});
    draw_title_row(ed);
    return r.ok() ? int(r.value) : -1;
  };
  e.write = [&ed](uint64_t offset, const uint8_t* bytes, int count) -> int {
    if (offset > UINT32_MAX || !ed.host.host_seek_file(ed.handle, uint32_t(offset)).ok()) return -1;
    host::HostResult<uint16_t> r = ed.host.host_write_file(ed.handle, {bytes, size_t(count)});
    // A count below the one asked for goes back as it is; save_changes takes that as a full disk
    // and -1 as a failed write.
    return r.ok() ? int(r.value) : -1;
  };
  e.ask_save = [&ed](HexEdit& edit) { return ask_save(ed, edit); };
}

// The mouse between keys: the right button is Esc, a click on a zone its
// key; held above or below the window it moves the cursor line by line.
void poll_mouse(Editor& ed) {
  // Runs as the idle hook while get_key waits; a click is turned into a key pushed for that wait
  // to pick up.
  host::CommandRegs m = ed.host.host_mouse_position();
  if (m.bx == 0) {
    ed.host.host_idle();
    return;
  }
  const int row = (m.dx >> 8) + 1;
  if (m.bx & 2) {
    ed.keys.push_key(bios::KW_ESC);
  } else if (uint16_t zone = ed.host.host_box(host::BOX_POLL, {})) {
    ed.keys.push_key(zone);
  } else if (row < ed.first_row || row > ed.last_row) {
    // The row is already known to be outside the window, so comparing with the middle is enough to
    // tell above from below.
    const bool up = row < ed.first_row + ed.edit->rows / 2;
    int ticks = 0;
    bool first = true;
    while (!ed.keys.key_waiting()) {
      host::CommandRegs now = ed.host.host_mouse_position();
      if (now.bx != m.bx) break;
      // The first step waits 7 ticks, so a short click moves nothing; after that each tick moves
      // one line.
      if (ed.host.host_tick_elapsed() && ++ticks >= (first ? FIRST_STEP_TICKS : 1)) {
        ticks = 0;
        first = false;
        ed.host.host_hide_cursor();
        up ? cursor_up(*ed.edit) : cursor_down(*ed.edit);
        if (ed.edit->read_failed) break;
        // The edit loop is still waiting for a key, so the screen has to be drawn from here.
        draw_rows(ed);
        draw_byte_status(ed);
        place_cursor(ed);
      } else {
        ed.host.host_idle();
      }
    }
  }
  // Without this wait a button held down would push its key again on the next idle call.
  ed.host.host_wait_button_release();
  ed.host.host_mouse_event_done();
}

bool is_character(uint16_t key) {
  const uint8_t c = uint8_t(key);
  return c != 0 && c != 0xE0;
}

// One key of the loop.
void run_key(Editor& ed, uint16_t key) {
  HexEdit& e = *ed.edit;
  const uint8_t c = uint8_t(key), scan = uint8_t(key >> 8);
  // Enter, Esc and Tab have characters of their own, so they are tested before is_character would
  // hand them to type_character.
  if (c == 0x0D) {
    if (!e.modified) {
      ed.done = true;
      return;
    }
    e.modified = false;
    // Both Y and N end the editor; a cancel or a failed save puts the flag back and stays.
    if (ask_save(ed, e) == SaveAnswer::CANCEL) e.modified = true;
    else ed.done = true;
    return;
  }
  // Esc leaves without the question, and changes still in the window are not written.
  if (c == 0x1B || scan == 0x01) {
    ed.done = true;
    return;
  }
  if (c == 0x09) return switch_pane(e);
  if (key == KEY_F1) {
    show_help(ed);
    e.redraw = true;
    return;
  }
  if (key == KEY_F8) {
    undo_changes(e);
    return;
  }
  if (key == KEY_ALT_D) {
    ed.debug_lines = !ed.debug_lines;
    if (!ed.debug_lines) draw_command_bar(ed);
    return;
  }
  // Comes before the move table: with Num Lock on, keypad 8 has the scan code of the Up key, 0x48,
  // but is a character to type.
  if (is_character(key)) {
    type_character(e, c);
    return;
  }
  struct Move {
    uint8_t scan;
    void (*run)(HexEdit&);
  };
  static constexpr Move MOVES[] = {
      {0x48, cursor_up},      {0x50, cursor_down},      {0x4B, cursor_left}, {0x4D, cursor_right},
      {0x49, cursor_page_up}, {0x51, cursor_page_down}, {0x47, cursor_home}, {0x4F, cursor_end},
  };
  for (const Move& m : MOVES)
    if (m.scan == scan) return m.run(e);
}

// The edit loop on the open file. False when a read failed.
bool edit_loop(Editor& ed, uint64_t start) {
  HexEdit& e = *ed.edit;
  e.rows = ed.last_row - ed.first_row + 1;
  draw_frame(ed);
  // The viewer's top line starts the window, so both show the same lines;
  // an offset past the end (a file that shrank) starts at the top.
  if (!read_hex_window(e, start < e.file_size ? start : 0)) return false;
  // Set after the first read, so a mouse move finds a window to work on.
  ed.keys.set_idle_hook([&ed] { poll_mouse(ed); });
  while (!ed.done) {
    if (e.read_failed) return false;
    // The top row must be one of the window's lines; otherwise the loop ends here, and the caller
    // treats it as a normal exit.
    if (e.first_line >= std::max(e.line_count, 1)) {
      ed.host.host_use_frame_color();
      ed.host.host_write_chars_at(" Error K.B.00241-S78 ", 1, 1);
      ed.keys.get_key();
      return true;
    }
    if (e.redraw) draw_rows(ed);
    if (ed.debug_lines) draw_debug_lines(ed);
    draw_byte_status(ed);
    // Drawing moves the host's cursor, so it is placed last, just before the wait.
    place_cursor(ed);
    const uint16_t key = ed.keys.get_key();
    ed.host.host_hide_cursor();
    run_key(ed, key);
  }
  // A mouse move during the last wait can fail its read before Esc sets done, so the flag is
  // checked once more.
  return !e.read_failed;
}

void set_top_line(Editor& ed, uint64_t offset) {
  auto& t3 = ed.link.tables().table3;
  // Low byte first: 0x1230 is stored as 30 12 00 00.
  for (int i = 0; i < 4; ++i) t3[T3_OFFSET_AT + i] = uint8_t(offset >> (8 * i));
}

}  // namespace

uint16_t hex_editor_main(lib::ModuleLink& link) {
  Editor ed(link);
  auto& tables = link.tables();
  ed.path = table_string(tables.table1);
  // Ten lines at least, which leaves four window rows, 3 to 6.
  ed.lines = std::max<int>(ed.host.host_get_screen_size().rows, 10);
  ed.last_row = ed.lines - 4;
  ed.host.host_module_begin();
  char text[128] = {};
  ed.host.host_get_edit_text({text, sizeof text - 1});
  ed.pattern = prepare_pattern(text);
  ed.host.host_hide_cursor();

  const auto& t3 = tables.table3;
  const uint64_t start = uint64_t(t3[T3_OFFSET_AT]) | uint64_t(t3[T3_OFFSET_AT + 1]) << 8 |
                         uint64_t(t3[T3_OFFSET_AT + 2]) << 16 | uint64_t(t3[T3_OFFSET_AT + 3]) << 24;
  host::HostResult<uint16_t> opened = ed.host.host_open_file_rw(ed.path);
  if (!opened.ok()) {
    draw_frame(ed);
    show_message(ed, "Unable to open file");
  } else {
    ed.handle = opened.value;
    host::HostResult<uint32_t> size = ed.host.host_file_size(ed.handle);
    // A size that cannot be had counts as 0, and an empty file goes straight back to the viewer
    // without the loop.
    ed.edit->file_size = size.ok() ? size.value : 0;
    bind_file(ed);
    if (ed.edit->file_size > 0) {
      if (edit_loop(ed, start)) {
        set_top_line(ed, first_row_position(*ed.edit));
      } else {
        // The viewer takes over again at the line it showed.
        show_message(ed, "Read failure");
      }
    }
    ed.host.host_close_file(ed.handle);
    dos::Dos* d = link.dos();
    // The file is reported as changed even when nothing was written, under its full name if DOS
    // gives one and otherwise under the path from table 1.
    auto full = d ? d->truename(ed.path) : dos::Result<std::string>{};
    ed.host.host_file_changed(full.ok() ? full.value : ed.path);
  }
  ed.host.host_box(host::BOX_SET_ZONES, {});
  ed.host.host_module_end();
  // Cleared first, so the rest of a longer name left there cannot follow the new one.
  std::fill(tables.table2.begin(), tables.table2.end(), 0);
  constexpr std::string_view VIEWER = "vxr_view.vxp";
  std::copy(VIEWER.begin(), VIEWER.end(), tables.table2.begin());
  return lib::RESULT_CHAIN;
}

}  // namespace vxr::viewer
