/*
 * Forwards calls to the host services and turns their results into plain C-style values. Numbers
 * are first made into text by the caller's NumberFormatter, then written at the cursor or copied
 * into a buffer. No state is kept here: what a save function returns or fills must be handed back
 * to its restore partner by the caller.
 */
#include "lib/screen_wrappers.h"

#include <algorithm>
#include <string>

namespace vxr::lib {

// The old colour set and index are obtained as the results of setting new ones, which is why
// saving changes them.
CursorStateRecord save_cursor_state(host::HostServices& h) {
  CursorStateRecord r;
  r.cursor = h.host_get_cursor();
  r.color_set = h.host_set_output_mode(0);
  r.color_index = h.host_set_attribute(0);
  return r;
}

// Undoes save_cursor_state, including the zeros it selected, so each save needs its restore.
void restore_cursor_state(host::HostServices& h, const CursorStateRecord& r) {
  h.host_set_cursor(r.cursor);
  h.host_set_output_mode(r.color_set);
  h.host_set_attribute(r.color_index);
}

host::CursorState save_cursor(host::HostServices& h) { return h.host_get_cursor(); }
void restore_cursor(host::HostServices& h, const host::CursorState& c) { h.host_set_cursor(c); }

namespace {
// Byte offset of a cell on a screen 80 columns wide, two bytes a cell: row 24, column 79 gives
// (1920 + 79) * 2 = 3998.
uint16_t rect_offset(unsigned row, unsigned col) { return uint16_t((row * 80 + col) * 2); }
}  // namespace

// A row that fits only in part is left out whole, which keeps subspan in bounds: 3 rows of 10
// cells need 60 bytes, and a 50-byte buffer gets 2 rows.
void c_save_rect(host::HostServices& h, std::span<uint8_t> buffer, uint8_t row, uint8_t col, uint8_t rows,
                 uint8_t cols) {
  size_t line = size_t(cols) * 2;
  for (unsigned r = 0; r < rows && (r + 1) * line <= buffer.size(); ++r)
    h.host_read_cells(rect_offset(row + r, col), buffer.subspan(r * line, line));
}

// Give the same position and size as for the save, since the buffer does not record them. With a
// short buffer the same leading rows are put back.
void c_restore_rect(host::HostServices& h, std::span<const uint8_t> buffer, uint8_t row, uint8_t col,
                    uint8_t rows, uint8_t cols) {
  size_t line = size_t(cols) * 2;
  for (unsigned r = 0; r < rows && (r + 1) * line <= buffer.size(); ++r)
    h.host_write_cells(buffer.subspan(r * line, line), rect_offset(row + r, col));
}

uint8_t c_get_screen_lines(host::HostServices& h) { return h.host_get_screen_size().rows; }

void write_number(host::HostServices& h, const NumberFormatter& f, uint16_t value) {
  h.host_write_string(f.format_word(value));
}
void write_long(host::HostServices& h, const NumberFormatter& f, uint32_t value) {
  h.host_write_string(f.format_long(value));
}
void write_long_grouped(host::HostServices& h, const NumberFormatter& f, uint32_t value) {
  h.host_write_string(f.format_long_grouped(value));
}
void write_number_width(host::HostServices& h, const NumberFormatter& f, uint16_t value, uint8_t width) {
  h.host_write_string(f.format_width(value, width));
}

// The empty test comes first because size() - 1 would wrap. 12345 in a 4-byte buffer becomes 123
// and a NUL, and 3 is returned.
static size_t into(std::span<char> buffer, const std::string& text) {
  if (buffer.empty()) return 0;
  size_t n = std::min(text.size(), buffer.size() - 1);
  std::copy_n(text.begin(), n, buffer.begin());
  buffer[n] = '\0';
  return n;
}
size_t c_format_long(const NumberFormatter& f, uint32_t value, std::span<char> buffer) {
  return into(buffer, f.format_long(value));
}
size_t c_format_word(const NumberFormatter& f, uint16_t value, std::span<char> buffer) {
  return into(buffer, f.format_word(value));
}

uint16_t c_open_file(host::HostServices& h, uint16_t* handle, std::string_view name) {
  host::HostResult<uint16_t> r = h.host_open_file(name);
  // handle may be null; on failure *handle keeps its old value.
  if (r.ok() && handle) *handle = r.value;
  return r.ok() ? 0 : r.error;
}

int32_t c_read_file(host::HostServices& h, uint16_t handle, std::span<uint8_t> buffer) {
  // One call reads at most 65535 bytes, the most the 16-bit result can report; the wider return
  // type keeps that count apart from -1.
  host::HostResult<uint16_t> r = h.host_read_file(handle, buffer.first(std::min<size_t>(buffer.size(), 0xFFFF)));
  return r.ok() ? int32_t(r.value) : -1;
}

uint32_t c_seek_file(host::HostServices& h, uint16_t handle, uint32_t position) {
  host::HostResult<uint32_t> r = h.host_seek_file(handle, position);
  return r.ok() ? r.value : 0xFFFFFFFFu;
}

uint32_t c_file_size(host::HostServices& h, uint16_t handle) {
  host::HostResult<uint32_t> r = h.host_file_size(handle);
  return r.ok() ? r.value : 0xFFFFFFFFu;
}

int c_strings_equal(host::HostServices& h, std::string_view a, std::string_view b) {
  // The host service decides what counts as equal; its 0 for a match becomes -1, which C code
  // tests as true.
  return h.host_compare_strings(a, b) == 0 ? -1 : 0;
}

int c_key_waiting(host::HostServices& h) { return h.host_key_waiting() ? -1 : 0; }

}  // namespace vxr::lib
