// Gather: the user marks a run of display lines with the cursor and the
// viewer appends them, as shown, to a text file.
#include <algorithm>

#include "lib/help_viewer.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

// Only where the cursor is shown; marking goes by whole lines, so the column has no effect on what
// is gathered.
constexpr uint8_t CURSOR_COLUMN = 40;
constexpr uint16_t NAME_FIELD = 63;

// bar draws one of begin, release and finish, followed by commands; ask_name uses prompt and field
// for its input line.
const lib::ScriptImage& gather_scripts() {
  static const lib::ScriptImage image = [] {
    lib::ScriptBuilder b;
    b.label("begin").go(1, 0xFD).label_color().text("GATHER    Press ").key_color().text("Enter");
    b.label_color().text(" to begin marking text").end();
    b.label("release").go(1, 0xFD).label_color().text("GATHER    Release the mouse button to finish marking text").end();
    b.label("finish").go(1, 0xFD).label_color().text("GATHER    Press ").key_color().text("Enter");
    b.label_color().text(" to finish marking text").end();
    b.label("commands").go(1, 0xFE).key_color().text("\x18\x19").label_color().text(" position cursor  ");
    b.key_color().text("Enter").label_color().text(" ok  ").key_color().text("F1").label_color().text(" help  ");
    b.key_color().text("ESC").label_color().text(" cancel").end();
    b.label("prompt").go(1, 0xFD).label_color().text("Append marked text to file:");
    b.go(1, 0xFE).label_color().text("Enter file name");
    b.go(38, 0xFE).key_color().text(" history ").text(" ok ").text(" help ").text(" cancel ").end();
    b.label("field").go(29, 0xFD).end();
    return b.build();
  }();
  return image;
}

// The state of one gathering. The start is kept as a file offset because a scroll may reload the
// window and renumber the table's lines, while the cursor is a screen row whose line follows from
// the view's top.
struct Gather {
  Viewer& v;
  int row;               // the cursor's screen row
  bool marking = false;
  uint64_t start = 0;    // file offset of the line where marking began
};

int cursor_line(const Gather& g) { return g.v.view->top + g.row - g.v.first_row; }
uint64_t cursor_offset(const Gather& g) { return line_position(*g.v.view, cursor_line(g)); }

void bar(Gather& g, const char* first) {
  Viewer& v = g.v;
  for (int r : {v.screen_rows - 2, v.screen_rows - 1}) {
    v.host.host_goto(uint8_t(r), 1);
    v.host.host_write_char_repeat(' ', 80);
  }
  v.host.host_box(host::BOX_DRAW_SCRIPT, {gather_scripts().at(first), 0});
  v.host.host_box(host::BOX_DRAW_SCRIPT, {gather_scripts().at("commands"), 0});
}

// Sets or clears the mark of every line in the table, so it must run again after each move or
// reload. Both ends are included and the cursor may be above the start: with start 300 and the
// cursor at 120, lines at offsets 120 to 300 are marked.
void mark_lines(Gather& g) {
  LineTable& t = g.v.view->table;
  const uint64_t here = cursor_offset(g);
  const uint64_t low = std::min(g.start, here), high = std::max(g.start, here);
  for (int i = 0; i < t.count; ++i) {
    const uint64_t at = line_position(*g.v.view, i);
    const bool in = g.marking && at >= low && at <= high;
    t.lines[i].mark_start = in ? 0 : -1;
    t.lines[i].mark_end = in ? int(std::strlen(t.line_text(i))) : -1;
  }
}

void cursor_down(Gather& g) {
  FileView& fv = *g.v.view;
  if (g.row < g.v.last_row) {
    // The row moves only if the table has a line for it. On the last row the text scrolls instead
    // and the cursor stays, which puts it on the next line all the same.
    if (cursor_line(g) + 1 < fv.table.count) ++g.row;
  } else {
    line_down(fv);
  }
}

void cursor_up(Gather& g) {
  if (g.row > g.v.first_row) --g.row;
  else line_up(*g.v.view);
}

// The cursor onto a text row, or onto the last line when the row is past it.
void cursor_to_row(Gather& g, int row) {
  const FileView& fv = *g.v.view;
  // With first_row 2, top 0 and 5 lines, the last usable row is 6. The max keeps the bound from
  // falling below first_row when the table is empty.
  const int last_line_row = g.v.first_row + std::max(0, fv.table.count - 1 - fv.top);
  g.row = std::clamp(row, g.v.first_row, std::min(g.v.last_row, last_line_row));
}

void start_marking(Gather& g, const char* bar_script);

// The mouse while gathering: the right button is Esc, a click on the bar
// its key; on the text the marking follows the held button (scrolling above
// and below the text: at once, after 7 ticks, then at the scroll speed) and
// the release appends.
uint16_t gather_mouse(Gather& g) {
  Viewer& v = g.v;
  host::CommandRegs m = v.host.host_mouse_position();
  if (m.bx == 0) return 0;
  // The high byte of dx holds the row counted from 0, so 0x0500 is screen row 6.
  const int row = (m.dx >> 8) + 1;
  // Waits until the button is up before handing on the key, so that one press does not count again
  // on the next poll.
  auto released = [&](uint16_t key) {
    v.host.host_wait_button_release();
    v.host.host_mouse_event_done();
    return key;
  };
  if (m.bx & 2) return released(bios::KW_ESC);
  // The poll is an argument and thus runs before released waits, while the button is still down on
  // the bar.
  if (row > v.last_row) return released(v.host.host_box(host::BOX_POLL, {}));
  if (row < v.first_row) return released(0);
  cursor_to_row(g, row);
  // A press during marking keeps the earlier start and only moves the other end.
  if (!g.marking) start_marking(g, "release");
  else bar(g, "release");
  int steps = 0, ticks = 0;
  for (;;) {
    // A key typed during the drag ends it without an append; the marking stays on and gather reads
    // the key next.
    if (v.keys->key_waiting()) return 0;
    host::CommandRegs now = v.host.host_mouse_position();
    if (now.bx != m.bx) break;
    const int at = (now.dx >> 8) + 1;
    const bool outside = at < v.first_row || at > v.last_row;
    if (!outside) {
      cursor_to_row(g, at);
      // Resets the scroll timing, so the next time the mouse leaves the text it scrolls at once
      // again.
      steps = ticks = 0;
    } else if (steps == 0 || (v.host.host_tick_elapsed() && ++ticks >= (steps == 1 ? 7 : v.scroll_speed))) {
      at < v.first_row ? cursor_up(g) : cursor_down(g);
      ++steps;
      ticks = 0;
    } else {
      v.host.host_idle();
    }
    mark_lines(g);
    draw_screen(v);
  }
  v.host.host_mouse_event_done();
  // Letting go acts as Enter. Marking is already on, so gather goes straight to the append.
  return v.keys->key_waiting() ? 0 : bios::KW_ENTER;
}

// Takes the start from the cursor, so the cursor must be on its line before this is called.
void start_marking(Gather& g, const char* bar_script) {
  g.marking = true;
  g.start = cursor_offset(g);
  bar(g, bar_script);
}

// The name for the append, or "" to leave without writing.
std::string ask_name(Viewer& v) {
  for (;;) {
    for (int r : {v.screen_rows - 2, v.screen_rows - 1}) {
      v.host.host_goto(uint8_t(r), 1);
      v.host.host_write_char_repeat(' ', 80);
    }
    // Made anew in each round, so after help or a bad name the input starts from an empty answer.
    // The extra byte is for the NUL.
    char answer[NAME_FIELD + 1] = {};
    host::LineInputParams p;
    p.answer = {answer, sizeof answer};
    p.history_list = "vg=";
    p.prompt = gather_scripts().at("prompt");
    p.field = gather_scripts().at("field");
    p.max_length = NAME_FIELD;
    const uint16_t end = v.host.host_line_input(p);
    v.host.host_hide_cursor();
    if (end == bios::KW_F1) {
      lib::show_help(v.host, v.config().program_directory(), "vxr_help.x", "D2");
      continue;
    }
    // Any other key that ends the input, or Enter on an empty field, leaves without writing.
    if (end != bios::KW_ENTER || answer[0] == 0) return "";
    std::string name(answer);
    dos::Dos* d = v.link.dos();
    if (d && !d->truename(name).ok()) {
      show_error_box(v, "Error: Invalid file name");
      continue;
    }
    return name;
  }
}

// The target opened for appending. A file that exists is never created
// anew (that would empty it): when it does not open, nothing is written.
bool open_target(Viewer& v, const std::string& name, uint16_t* handle) {
  host::HostResult<uint16_t> h = v.host.host_open_file_rw(name);
  if (!h.ok() && !v.host.host_file_exists(name)) h = v.host.host_create_file(name);
  if (!h.ok()) return false;
  *handle = h.value;
  return true;
}

// A short write counts as a failure too: DOS reports a full disk by writing fewer bytes than
// asked, without an error.
bool write_all(Viewer& v, uint16_t handle, std::string_view bytes) {
  host::HostResult<uint16_t> w =
      v.host.host_write_file(handle, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  return w.ok() && w.value == bytes.size();
}

void append(Gather& g) {
  Viewer& v = g.v;
  FileView& fv = *v.view;
  const std::string name = ask_name(v);
  if (name.empty()) return;
  uint16_t handle = 0;
  if (!open_target(v, name, &handle)) {
    show_error_box(v, "Error: Cannot write file");
    return;
  }
  v.host.host_draw_box(10, 12, 12, 68, 1, ' ', 0, 0);
  v.host.host_use_frame_color();
  v.host.host_write_chars_at("Appending text to file: " + name.substr(0, 28), 11, 14);

  // Both ends are fixed before the window moves, since reloading it changes what cursor_offset
  // answers.
  uint64_t last = std::max(g.start, cursor_offset(g));
  const uint64_t first = std::min(g.start, cursor_offset(g));
  if (cursor_offset(g) != first) {  // write downwards from the earlier line
    fv.window.start = first;
    read_window(v);
    g.row = v.first_row;
  }
  bool ok = true;
  host::HostResult<uint32_t> size = v.host.host_file_size(handle);
  uint32_t end = size.ok() ? size.value : 0;
  if (end != 0) {
    uint8_t byte = 0;
    // A file of 100 bytes ending in 0x1A is continued at offset 99, so the new text overwrites the
    // mark and is not hidden behind it from programs that stop there.
    if (v.host.host_seek_file(handle, end - 1).ok() && v.host.host_read_file(handle, {&byte, 1}).ok() && byte == 0x1A)
      --end;  // the end-of-file mark goes
  }
  ok = v.host.host_seek_file(handle, end).ok();
  // Sets the new text off from what the file holds already. The test uses the size before the mark
  // was dropped, and a file of 8 bytes or less gets no separator.
  if (ok && size.ok() && size.value > 8) ok = write_all(v, handle, "\r\n\r\n");
  // Walks the cursor itself down the text, so lines beyond the window are loaded by the same
  // scrolling the user sees. The guard only bounds the loop; the breaks end it.
  for (int guard = 0; ok && guard < 1 << 30; ++guard) {
    const int line = cursor_line(g);
    const char* text = fv.table.line_text(line);
    if (!text) break;
    const uint64_t at = line_position(fv, line);
    if (at > last) break;
    ok = write_all(v, handle, std::string(text) + "\r\n");
    if (at == last) break;
    const uint64_t before = at;
    cursor_down(g);
    // At the file's end cursor_down changes nothing, and without this test the same line would be
    // written again and again.
    if (line_position(fv, cursor_line(g)) == before) break;  // the file's end
  }
  if (!ok) show_error_box(v, "Error: Cannot write file");
  host::HostResult<bool> closed = v.host.host_close_file(handle);
  if (closed.ok()) {
    dos::Dos* d = v.link.dos();
    auto full = d ? d->truename(name) : dos::Result<std::string>{};
    // The host gets the full path when DOS can resolve the name, else the name as typed.
    v.host.host_file_changed(full.ok() ? full.value : name);
  }
}

}  // namespace

void gather(Viewer& v) {
  FileView& fv = *v.view;
  if (v.embedded || fv.file_size == 0) return;
  const uint64_t kept_top = top_position(fv);
  const bool kept_highlight = v.highlight;
  const std::string kept_pattern = fv.search_pattern;
  Gather g{v, v.first_row};
  bar(g, "begin");
  fv.horizontal = 0;
  v.highlight = false;
  // Search hits and gathered lines use the same mark fields of a line, so the pattern is put aside
  // until the end.
  fv.search_pattern.clear();
  fv.window.start = kept_top;
  read_window(v);
  v.gather_mode = true;
  for (bool done = false; !done;) {
    if (fv.top > fv.table.count) {
      v.host.host_write_chars_at(" Error K.B.00242-G33  press any key ", 1, 1);
      v.keys->get_key();
      fv.top = 0;
    }
    // Done in every round because the last key may have reloaded the window, and fresh lines carry
    // no gather marks.
    mark_lines(g);
    draw_screen(v);
    v.host.host_goto(uint8_t(g.row), CURSOR_COLUMN);
    v.host.host_show_cursor();
    uint16_t key = 0;
    while (key == 0) {
      if (v.keys->key_waiting()) key = v.keys->get_key();
      else if ((key = gather_mouse(g)) == 0) v.host.host_idle();
    }
    v.host.host_hide_cursor();
    switch (key) {
      case bios::KW_F1:
        lib::show_help(v.host, v.config().program_directory(), "vxr_help.x", "D2");
        break;
      case bios::KW_ENTER:
        // The first Enter fixes the start and the second appends. Gathering then ends even if no
        // name was given or the write failed.
        if (!g.marking) {
          start_marking(g, "finish");
        } else {
          append(g);
          done = true;
        }
        break;
      case bios::KW_ESC: done = true; break;
      case bios::KW_UP: cursor_up(g); break;
      case bios::KW_DOWN: cursor_down(g); break;
      case bios::KW_PGUP: page_up(fv); break;
      case bios::KW_PGDN: page_down(fv); break;
      case bios::KW_HOME:
        go_top(fv);
        g.row = v.first_row;
        break;
      case bios::KW_END:
        go_end(fv);
        // go_end moves only the view; these steps bring the cursor to the last line, and those
        // left over have no effect.
        for (int i = 0; i < v.rows(); ++i) cursor_down(g);
        break;
      default: break;
    }
  }
  v.gather_mode = false;
  v.highlight = kept_highlight;
  // Put back before the window is read, so that formatting marks the search hits again.
  fv.search_pattern = kept_pattern;
  fv.window.start = kept_top;
  read_window(v);
  draw_frame(v);
}

}  // namespace vxr::viewer
