/*
 * Draws prompt lines through the host, maps mouse positions to the key words of hot zones, and
 * moves to or writes numbered fields. A click goes through the hit test into track, which keeps at
 * most one zone lit and remembers the cells beneath it so they can be put back. Fields are looked
 * up in the table set beforehand, so that table must be in place before a field call can succeed.
 * box_function exposes these operations by function code, and RememberedCommandLine sends such
 * codes to the host while noting what it last set.
 */
#include "lib/command_line.h"

#include <algorithm>

#include "lib/text_script.h"

namespace vxr::lib {

using host::BoxArgument;

// With 25 lines, mouse row 24 gives 24 + 1 - 23 = 2, the bottom line. A mouse higher up, say row
// 10, gives -12; code stays a signed int so that no row byte can match it. Only a zero row code
// together with a zero first column ends the scan, so a zone with row code 0 and a real column
// still counts. An entry cut off by the end of the image is ignored.
std::optional<ZoneHit> find_hot_zone(ScriptRef zones, uint8_t lines, uint8_t mouse_row, uint8_t mouse_col) {
  if (is_none(zones)) return std::nullopt;
  int code = mouse_row + 1 - (lines - 2);
  int col = mouse_col + 1;
  std::span<const uint8_t> img = zones.image;
  for (size_t p = zones.offset; p + 2 <= img.size(); p += HOT_ZONE_SIZE) {
    if (img[p] == 0 && img[p + 1] == 0) break;  // the zero word ends the table
    if (p + HOT_ZONE_SIZE > img.size()) break;
    uint8_t row_code = img[p], first = img[p + 1], last = img[p + 2];
    if (row_code == code && first <= col && col <= last) {
      // The key word is stored low byte first. Columns are inclusive, so a zone from 5 to 12 is 8
      // cells wide.
      uint16_t key = uint16_t(img[p + 3] | (img[p + 4] << 8));
      return ZoneHit{key, uint8_t(lines - 2 + row_code), first, uint8_t(last - first + 1)};
    }
  }
  return std::nullopt;
}

std::optional<Field> field_of(ScriptRef table, uint8_t n) {
  if (is_none(table) || table.offset >= table.image.size()) return std::nullopt;
  uint8_t count = table.image[table.offset];
  // Entries are three bytes after the count byte, so field 2 starts at offset + 4. For n = 0 this
  // wraps to a meaningless position, which is why the next line rejects n before p is used to
  // read.
  size_t p = table.offset + 1 + size_t(n - 1) * 3;
  if (n == 0 || n > count || p + 3 > table.image.size()) return std::nullopt;
  return Field{table.image[p], table.image[p + 1], table.image[p + 2]};
}

void CommandLine::show_command_line(ScriptRef script) {
  host_.host_screen_begin();
  host_.host_use_frame_color();
  host_.host_draw_text_script(script);
  host_.host_use_text_color();
  host_.host_screen_end();
}

// Any none reference is stored as an empty one. The changed flag makes the next track call redraw
// even if the new table has a zone at the same place as the lit one.
ScriptRef CommandLine::swap_hot_zones(ScriptRef zones) {
  ScriptRef old = zones_;
  zones_ = is_none(zones) ? ScriptRef{} : zones;
  zones_changed_ = true;
  return old;
}

void CommandLine::show_command_line_zones(ScriptRef script, ScriptRef zones) {
  swap_hot_zones(zones);
  show_command_line(script);
}

bool CommandLine::mouse_present() { return uint8_t(host_.host_mouse_info().ax) != 0xFF; }

// DX carries the mouse row in its high byte and the column in its low byte, both 0-based: 1804h is
// row 24, column 4. An empty hit is still passed to track, because that is what clears an old
// highlight.
uint16_t CommandLine::click_command_line() {
  host_.host_screen_begin();
  std::optional<ZoneHit> hit;
  if (!is_none(zones_) && mouse_present()) {
    host::CommandRegs m = host_.host_mouse_position();
    hit = find_hot_zone(zones_, host_.host_get_screen_size().rows, uint8_t(m.dx >> 8), uint8_t(m.dx));
  }
  track(hit);
  host_.host_screen_end();
  return hit ? hit->key : 0;
}

void CommandLine::track_command_line_mouse(ScriptRef zones, uint8_t mouse_row, uint8_t mouse_col) {
  track(find_hot_zone(zones, host_.host_get_screen_size().rows, mouse_row, mouse_col));
}

// Staying on the lit zone returns early, which avoids repainting on each poll. The width is capped
// because under_ and drawn_ hold 80 cells of two bytes.
void CommandLine::track(const std::optional<ZoneHit>& hit) {
  uint8_t width = hit ? std::min(hit->width, HIGHLIGHT_MAX) : 0;
  if (hit && lit_width_ && hit->row == lit_row_ && hit->first == lit_col_ && width == lit_width_ &&
      !zones_changed_)
    return;
  zones_changed_ = false;
  // The old highlight must go before the new cells are read: both share under_ and drawn_, and an
  // overlapping zone would otherwise save highlighted cells as the original ones.
  remove_highlight();
  if (!hit || width == 0) return;
  std::span<uint8_t> under(under_.data(), width * 2u), drawn(drawn_.data(), width * 2u);
  uint16_t at = cell_offset(hit->row, hit->first);
  host_.host_pointer_hide();
  host_.host_read_cells(at, under);
  // Cursor, attribute and visibility are collected here and put back after shading, so a highlight
  // does not disturb the module's own output state.
  host::CursorState cursor = host_.host_get_cursor();
  uint8_t color = host_.host_set_attribute(0);
  uint8_t visible = host_.host_set_cursor_visible(0);
  host_.host_use_highlight_color();
  host_.host_goto(hit->row, hit->first);
  host_.host_shade_cells(width);
  host_.host_set_cursor(cursor);
  host_.host_set_cursor_visible(visible);
  host_.host_set_attribute(color);
  // Reading the result back gives remove_highlight something exact to compare with later. It
  // happens before the pointer is shown again.
  host_.host_read_cells(at, drawn);
  host_.host_pointer_show();
  lit_row_ = hit->row;
  lit_col_ = hit->first;
  lit_width_ = width;
}

// The cells from before go back only where the highlight is still what was
// drawn: a command line redrawn meanwhile stays as it is.
void CommandLine::remove_highlight() {
  if (lit_width_ == 0) return;
  uint8_t width = lit_width_;
  uint16_t at = cell_offset(lit_row_, lit_col_);
  // The position is cleared whether or not the cells are written back, so a highlight that was
  // overdrawn is simply forgotten.
  lit_row_ = lit_col_ = lit_width_ = 0;
  bool mouse = mouse_present();
  if (mouse) host_.host_pointer_hide();
  std::array<uint8_t, HIGHLIGHT_MAX * 2> now{};
  std::span<uint8_t> cells(now.data(), width * 2u);
  host_.host_read_cells(at, cells);
  if (std::equal(cells.begin(), cells.end(), drawn_.begin()))
    host_.host_write_cells(std::span<const uint8_t>(under_.data(), width * 2u), at);
  if (mouse) host_.host_pointer_show();
}

// Moves the cursor as a side effect and leaves it at the field's start, where the put methods then
// write. A missing field leaves the cursor where it was.
std::optional<uint8_t> CommandLine::goto_field_width(uint8_t n) {
  std::optional<Field> f = field_of(fields_, n);
  if (!f) return std::nullopt;
  host_.host_goto(f->row, f->column);
  return f->width;
}

bool CommandLine::put_script_field(uint8_t n, ScriptRef script) {
  if (!goto_field_width(n)) return false;
  host_.host_draw_text_script(script);
  return true;
}

bool CommandLine::put_text_field(uint8_t n, std::string_view text) {
  std::optional<uint8_t> width = goto_field_width(n);
  if (!width) return false;
  // The text ends at its NUL; what the field has left shows blank.
  text = text.substr(0, text.find('\0'));
  // Filling with NULs first erases a longer earlier value: "AB" in a field of width 5 becomes A, B
  // and three NULs. Text beyond the width is dropped and the call still returns true.
  std::string cells(*width, '\0');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), *width), cells.begin());
  host_.host_write_chars(cells);
  return true;
}

bool CommandLine::clear_field(uint8_t n) { return put_text_field(n, {}); }

// The cursor moves last, after the script is drawn, so it ends in the field. False means only that
// field 1 is missing; the script and zones are set regardless.
bool CommandLine::show_prompt_goto_field1(ScriptRef script, ScriptRef zones) {
  show_command_line_zones(script, zones);
  return goto_field1();
}

std::optional<uint8_t> CommandLine::show_prompt_field1_width(ScriptRef script, ScriptRef zones) {
  show_command_line_zones(script, zones);
  return goto_field_width(1);
}

uint16_t CommandLine::box_function(uint16_t function, const BoxArgument& arg) {
  constexpr uint16_t FAILED = 0xFFFF;
  // FF05h and FF06h take DX as an offset in the field table's segment.
  ScriptRef in_fields{fields_.image, arg.data.offset};
  switch (function) {
    case host::BOX_SET_ZONES:
      swap_hot_zones(arg.data);
      return 0;
    case host::BOX_DRAW_SCRIPT:
      show_command_line(arg.data);
      return 0;
    case host::BOX_POLL:
      return click_command_line();
    case host::BOX_SET_FIELDS:
      set_field_table(arg.data);
      return 0;
    case host::BOX_CURSOR_TO_FIELD:
      return goto_field_width(arg.field) ? 0 : FAILED;
    case host::BOX_FIELD_SCRIPT:
      return put_script_field(arg.field, in_fields) ? 0 : FAILED;
    case host::BOX_FIELD_TEXT: {
      std::span<const uint8_t> img = fields_.image;
      // Clamping the offset turns one past the image into an empty text, which blanks the field.
      // Without a NUL the view stops at the image's end.
      size_t at = std::min<size_t>(arg.data.offset, img.size());
      std::string_view rest(reinterpret_cast<const char*>(img.data()) + at, img.size() - at);
      return put_text_field(arg.field, rest) ? 0 : FAILED;
    }
    default:
      return FAILED;
  }
}

// The reference is noted before the host call and kept whatever the host returns; the other two
// setters do the same.
uint16_t RememberedCommandLine::set_zones(ScriptRef zones) {
  last_.zones = zones;
  return host_.host_box(host::BOX_SET_ZONES, {zones, 0});
}

uint16_t RememberedCommandLine::draw_script(ScriptRef script) {
  last_.script = script;
  return host_.host_box(host::BOX_DRAW_SCRIPT, {script, 0});
}

uint16_t RememberedCommandLine::set_fields(ScriptRef fields) {
  last_.fields = fields;
  return host_.host_box(host::BOX_SET_FIELDS, {fields, 0});
}

uint16_t RememberedCommandLine::poll() { return host_.host_box(host::BOX_POLL, {}); }

void RememberedCommandLine::restore(const Triple& t, bool redraw) {
  if (redraw) draw_script(t.script);
  // Without a redraw the script must still be recorded, or a later save would return the dialog's
  // script instead of the restored one.
  last_.script = t.script;
  set_zones(t.zones);
  set_fields(t.fields);
}

}  // namespace vxr::lib
