/*
 * Keeps a 4096-byte window of the file in memory, moves a view and a cursor over it, and edits its
 * bytes. The first row shown is window_offset plus first_line lines, and the cursor adds its own
 * row and byte. The moves change those fields and go through read_hex_window when the view has to
 * leave the window. That read replaces both buffer and original and can be refused, so callers
 * look at its result or compare positions before going on. Typing changes buffer alone, and
 * save_changes writes where it differs from original.
 */
#include "viewer/hex_edit.h"

#include <algorithm>
#include <cstring>

namespace vxr::viewer {

namespace {

constexpr int BACK_STEP = 1024, FORWARD_STEP = 1024, END_TAIL = 1024;

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int cursor_line(const HexEdit& e) { return e.first_line + e.cursor_row; }
int cursor_index(const HexEdit& e) { return cursor_line(e) * HEX_EDIT_LINE + e.cursor_byte; }
bool past_end(const HexEdit& e) { return cursor_position(e) >= e.file_size; }
bool on_last_byte(const HexEdit& e) { return cursor_position(e) + 1 >= e.file_size; }
bool on_first_byte(const HexEdit& e) { return cursor_position(e) == 0; }

// The last row that holds a line.
int last_used_row(const HexEdit& e) { return std::min(e.rows, e.line_count - e.first_line) - 1; }

}  // namespace

bool read_hex_window(HexEdit& e, uint64_t offset) {
  // A refusal puts the flag back and returns before the buffer is touched; after NO the new read
  // overwrites the changes.
  if (e.modified && e.ask_save) {
    e.modified = false;
    if (e.ask_save(e) == SaveAnswer::CANCEL) {
      e.modified = true;  // nothing moves and nothing is lost
      return false;
    }
  }
  e.modified = false;
  const uint64_t left = offset < e.file_size ? e.file_size - offset : 0;
  const int want = int(std::min<uint64_t>(HEX_EDIT_WINDOW, left));
  const int got = want > 0 && e.read ? e.read(offset, e.buffer, want) : 0;
  // Fewer bytes than the file holds there is a failed read too (a bad
  // sector, a file cut short): going on would put the cursor past the end.
  if (got != want) {
    e.read_failed = true;
    return false;
  }
  e.window_offset = offset;
  e.window_length = got;
  std::memcpy(e.original, e.buffer, size_t(got));
  e.at_end = offset + uint64_t(got) >= e.file_size;
  // Rounds up so that a short last line counts: 17 bytes give (17 + 15) / 16 = 2 lines.
  e.line_count = (got + HEX_EDIT_LINE - 1) / HEX_EDIT_LINE;
  e.first_line = std::min(e.first_line, std::max(e.line_count - 1, 0));
  e.redraw = true;
  return true;
}

int hex_line_text(const HexEdit& e, int line, char* out) {
  if (line < 0 || line >= e.line_count) {
    out[0] = 0;
    return 0;
  }
  const int at = line * HEX_EDIT_LINE;
  const int count = std::min(HEX_EDIT_LINE, e.window_length - at);
  return format_hex_line(e.buffer + at, count, e.window_offset + uint64_t(at), MASK_NONE, out);
}

uint64_t first_row_position(const HexEdit& e) { return e.window_offset + uint64_t(e.first_line) * HEX_EDIT_LINE; }
uint64_t cursor_position(const HexEdit& e) { return e.window_offset + uint64_t(cursor_index(e)); }

bool hex_line_up(HexEdit& e) {
  if (e.first_line > 0) {
    --e.first_line;
    e.redraw = true;
    return true;
  }
  if (e.window_offset == 0) return false;
  const uint64_t shown = first_row_position(e);
  // With the window at 2048 the read goes to 1024, and (2048 - 1024) / 16 - 1 = 63 is the line at
  // 2032, just above the old one.
  const uint64_t back = e.window_offset > BACK_STEP ? e.window_offset - BACK_STEP : 0;
  if (!read_hex_window(e, back)) return false;
  // The line before the one that holds the byte shown first before.
  e.first_line = std::max(0, int((shown - back) / HEX_EDIT_LINE) - 1);
  return true;
}

bool hex_line_down(HexEdit& e) {
  if (e.first_line + e.rows < e.line_count) {
    ++e.first_line;
    e.redraw = true;
    return true;
  }
  if (e.at_end) return false;
  // The new window starts at the first row shown. When that row is already the window's start,
  // this would read the same bytes again, so it steps 1024 on instead.
  const uint64_t next = e.first_line != 0 ? first_row_position(e)
                                          : std::min(e.window_offset + FORWARD_STEP, e.file_size);
  const uint64_t shown = first_row_position(e);
  if (!read_hex_window(e, next)) return false;
  if (next > shown) {  // a short window: the view has moved on by the step
    e.first_line = 0;
    return true;
  }
  e.first_line = int((shown - next) / HEX_EDIT_LINE);
  if (e.first_line + e.rows < e.line_count) ++e.first_line;
  return first_row_position(e) != shown;
}

// Moves rows - 1 lines, so one line stays in view; a refused read ends the loop early, and lines
// already moved still count.
bool hex_page_up(HexEdit& e) {
  bool moved = false;
  for (int i = 0; i < e.rows - 1 && hex_line_up(e); ++i) moved = true;
  return moved;
}

bool hex_page_down(HexEdit& e) {
  bool moved = false;
  for (int i = 0; i < e.rows - 1 && hex_line_down(e); ++i) moved = true;
  return moved;
}

bool hex_go_start(HexEdit& e) {
  const uint64_t before = first_row_position(e);
  if (e.window_offset != 0) {
    const int kept = e.first_line;
    e.first_line = 0;
    if (!read_hex_window(e, 0)) {
      e.first_line = kept;
      return false;
    }
  }
  e.first_line = 0;
  e.redraw = true;
  return first_row_position(e) != before;
}

bool hex_go_end(HexEdit& e) {
  const uint64_t before = first_row_position(e);
  if (!e.at_end) {
    // Masked down to a multiple of 16: a file of 5000 bytes gives 3976, then 3968, and the 1032
    // bytes left make 65 lines.
    const uint64_t tail = e.file_size > END_TAIL ? (e.file_size - END_TAIL) & ~uint64_t(HEX_EDIT_LINE - 1) : 0;
    const int kept = e.first_line;
    e.first_line = 0;
    if (!read_hex_window(e, tail)) {
      e.first_line = kept;
      return false;
    }
  }
  while (hex_line_down(e)) {
  }
  return first_row_position(e) != before;
}

void cursor_up(HexEdit& e) {
  if (e.cursor_row == 0) hex_line_up(e);
  else --e.cursor_row;
}

// A short last line can leave the cursor past the file, so it is walked back: with 20 bytes, down
// from byte 10 gives 26 and ends on 19.
void cursor_down(HexEdit& e) {
  const int line = cursor_line(e);
  if (e.at_end && line + 1 >= e.line_count) return;
  if (e.cursor_row >= last_used_row(e)) {
    hex_line_down(e);
    // A window read again may have moved the first row on by more or less.
    e.cursor_row = std::clamp(line + 1 - e.first_line, 0, std::max(last_used_row(e), 0));
  } else {
    ++e.cursor_row;
  }
  while (past_end(e) && !on_first_byte(e)) cursor_left(e);
}

void cursor_left(HexEdit& e) {
  if (!e.ascii_pane && e.low_nibble) {
    e.low_nibble = false;
    return;
  }
  if (on_first_byte(e)) return;
  const bool low = !e.ascii_pane;
  if (e.cursor_byte > 0) {
    --e.cursor_byte;
  } else {
    const uint64_t before = cursor_position(e);
    cursor_up(e);
    if (cursor_position(e) == before) return;  // nothing above could be shown
    e.cursor_byte = HEX_EDIT_LINE - 1;
  }
  e.low_nibble = low;
}

void cursor_right(HexEdit& e) {
  if (!e.ascii_pane && !e.low_nibble) {
    e.low_nibble = true;
    return;
  }
  if (on_last_byte(e)) return;
  if (e.cursor_byte < HEX_EDIT_LINE - 1) {
    ++e.cursor_byte;
  } else {
    const uint64_t before = cursor_position(e);
    const int byte = e.cursor_byte;
    // Set before the move so the cursor lands on the next line's first byte. In a file of 17
    // bytes, column 15 one line down would be 31, past the end.
    e.cursor_byte = 0;
    cursor_down(e);
    if (cursor_position(e) < before) e.cursor_byte = byte;  // no line below
  }
  e.low_nibble = false;
}

void cursor_page_up(HexEdit& e) { hex_page_up(e); }

void cursor_page_down(HexEdit& e) {
  hex_page_down(e);
  e.cursor_row = std::min(e.cursor_row, std::max(last_used_row(e), 0));
  while (past_end(e) && !on_first_byte(e)) cursor_left(e);
}

void cursor_home(HexEdit& e) {
  hex_go_start(e);
  if (e.window_offset != 0) return;  // the move was cancelled
  e.cursor_row = e.cursor_byte = 0;
  e.low_nibble = false;
}

void cursor_end(HexEdit& e) {
  hex_go_end(e);
  if (!e.at_end || e.line_count == 0) return;  // the move was cancelled
  // The file's last byte: it is in the window now, on a row shown.
  const int last = int(e.file_size - 1 - e.window_offset);
  e.cursor_row = std::clamp(last / HEX_EDIT_LINE - e.first_line, 0, e.rows - 1);
  e.cursor_byte = last % HEX_EDIT_LINE;
  e.low_nibble = false;
}

void switch_pane(HexEdit& e) {
  e.ascii_pane = !e.ascii_pane;
  e.low_nibble = false;
}

bool type_character(HexEdit& e, uint8_t c) {
  const int at = cursor_index(e);
  if (at < 0 || at >= e.window_length) return false;
  if (e.ascii_pane) {
    e.buffer[at] = c;
  } else {
    const int digit = hex_value(c);
    if (digit < 0) return false;
    // Replaces one half of the byte: 'A' typed on 3F gives AF on the high digit and 3A on the low
    // one.
    e.buffer[at] = e.low_nibble ? uint8_t((e.buffer[at] & 0xF0) | digit) : uint8_t((digit << 4) | (e.buffer[at] & 0x0F));
  }
  e.modified = true;
  e.redraw = true;
  cursor_right(e);
  return true;
}

void undo_changes(HexEdit& e) {
  // Cleared first so that read_hex_window drops the changes without asking.
  e.modified = false;
  read_hex_window(e, e.window_offset);
}

// Each run of differing bytes goes out in one write, in file order, and bytes typed back to their
// old value are skipped: with 3, 4 and 9 changed there are two writes. What was written is copied
// into original, so a second try sends only the rest.
SaveResult save_changes(HexEdit& e) {
  for (int at = 0; at < e.window_length;) {
    if (e.buffer[at] == e.original[at]) {
      ++at;
      continue;
    }
    int end = at + 1;
    while (end < e.window_length && e.buffer[end] != e.original[end]) ++end;
    const int wrote = e.write ? e.write(e.window_offset + uint64_t(at), e.buffer + at, end - at) : -1;
    if (wrote < 0) {
      e.modified = true;
      return SaveResult::WRITE_FAILURE;
    }
    // What went out is on disk now, whatever follows.
    std::memcpy(e.original + at, e.buffer + at, size_t(wrote));
    if (wrote < end - at) {
      e.modified = true;
      return SaveResult::DISK_FULL;
    }
    at = end;
  }
  e.modified = false;
  return SaveResult::SAVED;
}

}  // namespace vxr::viewer
