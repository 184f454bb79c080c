#include "host/recording_host.h"

#include <cstdio>
#include <type_traits>

namespace vxr::host {

namespace {

// Short argument texts: numbers in hex, texts quoted, buffers by size.
std::string one(std::string_view s) {
  std::string t = "\"";
  for (char c : s.substr(0, s.find('\0'))) t += (unsigned char)c < 0x20 ? '.' : c;
  return t + "\"";
}
template <class T>
requires std::is_integral_v<T> std::string one(T v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", unsigned(v));
  return b;
}
template <class T, size_t N>
std::string one(std::span<T, N> s) {
  return "[" + std::to_string(s.size()) + "]";
}
std::string one(const TagBuffer&) { return "[288]"; }
std::string one(const ScriptRef& r) { return "@" + one(r.offset); }
std::string one(const BoxArgument& a) { return "@" + one(a.data.offset) + "/" + one(a.field); }
std::string one(const LineInputParams& p) { return one(p.history_list) + "/" + one(p.max_length); }
std::string one(const ProgressRecord& p) { return one(p.done) + "/" + one(p.total); }
std::string one(const InterruptHookRecord& r) { return one(r.interrupt_number); }
std::string one(const CursorState& c) { return one(c.ax) + "," + one(c.cx) + "," + one(c.dx); }
std::string one(const HostDateTime& t) { return one(t.year) + "-" + one(t.month) + "-" + one(t.day); }

template <class... A>
std::string describe(const A&... a) {
  std::string s;
  ((s += (s.empty() ? "" : " ") + one(a)), ...);
  return s;
}

}  // namespace

std::vector<std::string> RecordingHost::names() const {
  std::vector<std::string> v;
  for (const auto& c : calls_) v.push_back(c.name);
  return v;
}

size_t RecordingHost::count_command(uint16_t command) const {
  size_t n = 0;
  for (const auto& c : calls_) n += c.service == SVC_HOST_COMMAND && c.command == command;
  return n;
}

void RecordingHost::host_draw_box(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t style,
                                  uint8_t fill_char, uint8_t frame_color, uint8_t fill_color) {
  log({0x00, 0, 0, "host_draw_box",
       describe(top, left, bottom, right, style, fill_char, frame_color, fill_color)});
  if (inner_) inner_->host_draw_box(top, left, bottom, right, style, fill_char, frame_color, fill_color);
}

void RecordingHost::host_draw_divider(uint8_t row, uint8_t left, uint8_t right, uint8_t style, uint8_t ends,
                                      uint8_t color) {
  log({0x02, 0, 0, "host_draw_divider", describe(row, left, right, style, ends, color)});
  if (inner_) inner_->host_draw_divider(row, left, right, style, ends, color);
}

uint8_t RecordingHost::host_to_lower(uint8_t c) {
  log({0x04, 0, 0, "host_to_lower", describe(c)});
  if (inner_) return inner_->host_to_lower(c);
  return {};
}

uint8_t RecordingHost::host_to_upper(uint8_t c) {
  log({0x06, 0, 0, "host_to_upper", describe(c)});
  if (inner_) return inner_->host_to_upper(c);
  return {};
}

void RecordingHost::host_clear_to_line_end() {
  log({0x0A, 0, 0, "host_clear_to_line_end", ""});
  if (inner_) inner_->host_clear_to_line_end();
}

void RecordingHost::host_clear_to_screen_end() {
  log({0x0C, 0, 0, "host_clear_to_screen_end", ""});
  if (inner_) inner_->host_clear_to_screen_end();
}

void RecordingHost::host_clear_screen() {
  log({0x0E, 0, 0, "host_clear_screen", ""});
  if (inner_) inner_->host_clear_screen();
}

uint8_t RecordingHost::host_set_attribute(uint8_t color_index) {
  log({0x10, 0, 0, "host_set_attribute", describe(color_index)});
  if (inner_) return inner_->host_set_attribute(color_index);
  return {};
}

void RecordingHost::host_use_text_color() {
  log({0x12, 0, 0, "host_use_text_color", ""});
  if (inner_) inner_->host_use_text_color();
}

void RecordingHost::host_use_frame_color() {
  log({0x14, 0, 0, "host_use_frame_color", ""});
  if (inner_) inner_->host_use_frame_color();
}

void RecordingHost::host_use_highlight_color() {
  log({0x16, 0, 0, "host_use_highlight_color", ""});
  if (inner_) inner_->host_use_highlight_color();
}

uint8_t RecordingHost::host_set_output_mode(uint8_t color_set) {
  log({0x18, 0, 0, "host_set_output_mode", describe(color_set)});
  if (inner_) return inner_->host_set_output_mode(color_set);
  return {};
}

void RecordingHost::host_cursor_insert_shape() {
  log({0x1A, 0, 0, "host_cursor_insert_shape", ""});
  if (inner_) inner_->host_cursor_insert_shape();
}

uint8_t RecordingHost::host_set_cursor_visible(uint8_t visible) {
  log({0x1C, 0, 0, "host_set_cursor_visible", describe(visible)});
  if (inner_) return inner_->host_set_cursor_visible(visible);
  return {};
}

CursorState RecordingHost::host_get_cursor() {
  log({0x1E, 0, 0, "host_get_cursor", ""});
  if (inner_) return inner_->host_get_cursor();
  return {};
}

void RecordingHost::host_goto(uint8_t row, uint8_t col) {
  log({0x20, 0, 0, "host_goto", describe(row, col)});
  if (inner_) inner_->host_goto(row, col);
}

uint16_t RecordingHost::host_read_cursor() {
  log({0x24, 0, 0, "host_read_cursor", ""});
  if (inner_) return inner_->host_read_cursor();
  return {};
}

void RecordingHost::host_hide_cursor() {
  log({0x26, 0, 0, "host_hide_cursor", ""});
  if (inner_) inner_->host_hide_cursor();
}

void RecordingHost::host_show_cursor() {
  log({0x28, 0, 0, "host_show_cursor", ""});
  if (inner_) inner_->host_show_cursor();
}

void RecordingHost::host_set_cursor(const CursorState& state) {
  log({0x2A, 0, 0, "host_set_cursor", describe(state)});
  if (inner_) inner_->host_set_cursor(state);
}

void RecordingHost::host_cursor_overtype_shape() {
  log({0x2C, 0, 0, "host_cursor_overtype_shape", ""});
  if (inner_) inner_->host_cursor_overtype_shape();
}

void RecordingHost::host_write_char(uint8_t c) {
  log({0x2E, 0, 0, "host_write_char", describe(c)});
  if (inner_) inner_->host_write_char(c);
}

void RecordingHost::host_write_char_repeat(uint8_t c, uint16_t count) {
  log({0x30, 0, 0, "host_write_char_repeat", describe(c, count)});
  if (inner_) inner_->host_write_char_repeat(c, count);
}

void RecordingHost::host_draw_text_script(ScriptRef script) {
  log({0x32, 0, 0, "host_draw_text_script", describe(script)});
  if (inner_) inner_->host_draw_text_script(script);
}

uint16_t RecordingHost::host_write_blanks(uint16_t count) {
  log({0x34, 0, 0, "host_write_blanks", describe(count)});
  if (inner_) return inner_->host_write_blanks(count);
  return {};
}

size_t RecordingHost::host_write_string(std::string_view text) {
  log({0x36, 0, 0, "host_write_string", describe(text)});
  if (inner_) return inner_->host_write_string(text);
  return {};
}

void RecordingHost::host_write_string_n(std::string_view text, uint16_t width) {
  log({0x38, 0, 0, "host_write_string_n", describe(text, width)});
  if (inner_) inner_->host_write_string_n(text, width);
}

void RecordingHost::host_write_chars(std::string_view chars) {
  log({0x3A, 0, 0, "host_write_chars", describe(chars)});
  if (inner_) inner_->host_write_chars(chars);
}

void RecordingHost::host_write_chars_at(std::string_view chars, uint8_t row, uint8_t col) {
  log({0x3C, 0, 0, "host_write_chars_at", describe(chars, row, col)});
  if (inner_) inner_->host_write_chars_at(chars, row, col);
}

ScreenSize RecordingHost::host_get_screen_size() {
  log({0x40, 0, 0, "host_get_screen_size", ""});
  if (inner_) return inner_->host_get_screen_size();
  return {};
}

void RecordingHost::host_set_shadow_attribute(uint8_t attr) {
  log({0x44, 0, 0, "host_set_shadow_attribute", describe(attr)});
  if (inner_) inner_->host_set_shadow_attribute(attr);
}

void RecordingHost::host_write_cells(std::span<const uint8_t> cells, uint16_t screen_offset) {
  log({0x46, 0, 0, "host_write_cells", describe(cells, screen_offset)});
  if (inner_) inner_->host_write_cells(cells, screen_offset);
}

void RecordingHost::host_read_cells(uint16_t screen_offset, std::span<uint8_t> cells) {
  log({0x48, 0, 0, "host_read_cells", describe(screen_offset, cells)});
  if (inner_) inner_->host_read_cells(screen_offset, cells);
}

Cell RecordingHost::host_read_cell() {
  log({0x4A, 0, 0, "host_read_cell", ""});
  if (inner_) return inner_->host_read_cell();
  return {};
}

void RecordingHost::host_shade_cells(uint8_t count) {
  log({0xAE, 0, 0, "host_shade_cells", describe(count)});
  if (inner_) inner_->host_shade_cells(count);
}

HostDateTime RecordingHost::host_get_date_time() {
  log({0x58, 0, 0, "host_get_date_time", ""});
  if (inner_) return inner_->host_get_date_time();
  return {};
}

std::string RecordingHost::host_format_date(const HostDateTime& when) {
  log({0x94, 0, 0, "host_format_date", describe(when)});
  if (inner_) return inner_->host_format_date(when);
  return {};
}

std::string RecordingHost::host_format_time(const HostDateTime& when) {
  log({0x9A, 0, 0, "host_format_time", describe(when)});
  if (inner_) return inner_->host_format_time(when);
  return {};
}

HostResult<bool> RecordingHost::host_close_file(uint16_t handle) {
  log({0x5C, 0, 0, "host_close_file", describe(handle)});
  if (inner_) return inner_->host_close_file(handle);
  return {};
}

HostResult<uint16_t> RecordingHost::host_create_file(std::string_view path) {
  log({0x5E, 0, 0, "host_create_file", describe(path)});
  if (inner_) return inner_->host_create_file(path);
  return {};
}

HostResult<bool> RecordingHost::host_delete_file(std::string_view path) {
  log({0x60, 0, 0, "host_delete_file", describe(path)});
  if (inner_) return inner_->host_delete_file(path);
  return {};
}

bool RecordingHost::host_file_exists(std::string_view path) {
  log({0x62, 0, 0, "host_file_exists", describe(path)});
  if (inner_) return inner_->host_file_exists(path);
  return {};
}

void RecordingHost::host_prepare_overwrite(std::string_view path) {
  log({0x64, 0, 0, "host_prepare_overwrite", describe(path)});
  if (inner_) inner_->host_prepare_overwrite(path);
}

HostResult<uint16_t> RecordingHost::host_open_file_rw(std::string_view path) {
  log({0x66, 0, 0, "host_open_file_rw", describe(path)});
  if (inner_) return inner_->host_open_file_rw(path);
  return {};
}

HostResult<uint16_t> RecordingHost::host_open_file(std::string_view path) {
  log({0x68, 0, 0, "host_open_file", describe(path)});
  if (inner_) return inner_->host_open_file(path);
  return {};
}

HostResult<uint16_t> RecordingHost::host_read_file(uint16_t handle, std::span<uint8_t> buffer) {
  log({0x6C, 0, 0, "host_read_file", describe(handle, buffer)});
  if (inner_) return inner_->host_read_file(handle, buffer);
  return {};
}

HostResult<uint32_t> RecordingHost::host_seek_file(uint16_t handle, uint32_t position) {
  log({0x70, 0, 0, "host_seek_file", describe(handle, position)});
  if (inner_) return inner_->host_seek_file(handle, position);
  return {};
}

HostResult<uint32_t> RecordingHost::host_file_size(uint16_t handle) {
  log({0x72, 0, 0, "host_file_size", describe(handle)});
  if (inner_) return inner_->host_file_size(handle);
  return {};
}

HostResult<uint16_t> RecordingHost::host_write_file(uint16_t handle, std::span<const uint8_t> data) {
  log({0x74, 0, 0, "host_write_file", describe(handle, data)});
  if (inner_) return inner_->host_write_file(handle, data);
  return {};
}

std::string RecordingHost::host_get_current_dir() {
  log({0x76, 0, 0, "host_get_current_dir", ""});
  if (inner_) return inner_->host_get_current_dir();
  return {};
}

bool RecordingHost::host_is_directory(std::string_view path) {
  log({0x78, 0, 0, "host_is_directory", describe(path)});
  if (inner_) return inner_->host_is_directory(path);
  return {};
}

void RecordingHost::host_hook_interrupt(InterruptHookRecord& record) {
  log({0x7C, 0, 0, "host_hook_interrupt", describe(record)});
  if (inner_) inner_->host_hook_interrupt(record);
}

void RecordingHost::host_unhook_interrupt(InterruptHookRecord& record) {
  log({0x7E, 0, 0, "host_unhook_interrupt", describe(record)});
  if (inner_) inner_->host_unhook_interrupt(record);
}

void RecordingHost::host_set_hook_segment(uint16_t code_segment) {
  log({0x80, 0, 0, "host_set_hook_segment", describe(code_segment)});
  if (inner_) inner_->host_set_hook_segment(code_segment);
}

uint16_t RecordingHost::host_wait_key() {
  log({0x82, 0, 0, "host_wait_key", ""});
  if (inner_) return inner_->host_wait_key();
  return {};
}

bool RecordingHost::host_key_available() {
  log({0x84, 0, 0, "host_key_available", ""});
  if (inner_) return inner_->host_key_available();
  return {};
}

uint8_t RecordingHost::host_get_shift_state() {
  log({0x88, 0, 0, "host_get_shift_state", ""});
  if (inner_) return inner_->host_get_shift_state();
  return {};
}

bool RecordingHost::host_compare_names(std::string_view a, std::string_view b) {
  log({0x8A, 0, 0, "host_compare_names", describe(a, b)});
  if (inner_) return inner_->host_compare_names(a, b);
  return {};
}

int RecordingHost::host_compare_strings(std::string_view a, std::string_view b) {
  log({0x8C, 0, 0, "host_compare_strings", describe(a, b)});
  if (inner_) return inner_->host_compare_strings(a, b);
  return {};
}

size_t RecordingHost::host_copy_string(std::string_view from, std::span<char> to) {
  log({0x8E, 0, 0, "host_copy_string", describe(from, to)});
  if (inner_) return inner_->host_copy_string(from, to);
  return {};
}

std::array<char, 11> RecordingHost::host_name_to_fixed(std::string_view name) {
  log({0x90, 0, 0, "host_name_to_fixed", describe(name)});
  if (inner_) return inner_->host_name_to_fixed(name);
  return {};
}

std::string RecordingHost::host_fixed_to_name(std::span<const char, 11> fixed) {
  log({0x96, 0, 0, "host_fixed_to_name", describe(fixed)});
  if (inner_) return inner_->host_fixed_to_name(fixed);
  return {};
}

void RecordingHost::host_string_lower(std::span<char> text) {
  log({0x98, 0, 0, "host_string_lower", describe(text)});
  if (inner_) inner_->host_string_lower(text);
}

void RecordingHost::host_string_upper(std::span<char> text) {
  log({0x9E, 0, 0, "host_string_upper", describe(text)});
  if (inner_) inner_->host_string_upper(text);
}

uint16_t RecordingHost::host_string_length(std::string_view text) {
  log({0xA0, 0, 0, "host_string_length", describe(text)});
  if (inner_) return inner_->host_string_length(text);
  return {};
}

int RecordingHost::host_order_names(std::string_view a, std::string_view b) {
  log({0xA2, 0, 0, "host_order_names", describe(a, b)});
  if (inner_) return inner_->host_order_names(a, b);
  return {};
}

bool RecordingHost::host_match_prefix(std::string_view prefix, std::string_view text) {
  log({0xA4, 0, 0, "host_match_prefix", describe(prefix, text)});
  if (inner_) return inner_->host_match_prefix(prefix, text);
  return {};
}

size_t RecordingHost::host_string_end(std::string_view text) {
  log({0xA6, 0, 0, "host_string_end", describe(text)});
  if (inner_) return inner_->host_string_end(text);
  return {};
}

CommandRegs RecordingHost::host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) {
  log({SVC_HOST_COMMAND, command, uint16_t(command == CMD_QUERY ? cx : 0), "host_command",
       describe(command, bx, cx, dx)});
  if (inner_) return inner_->host_command(command, bx, cx, dx);
  return {};
}

void RecordingHost::host_module_begin() {
  log({SVC_HOST_COMMAND, 0x01, 0, "host_module_begin", ""});
  if (inner_) inner_->host_module_begin();
}

void RecordingHost::host_module_end() {
  log({SVC_HOST_COMMAND, 0x02, 0, "host_module_end", ""});
  if (inner_) inner_->host_module_end();
}

bool RecordingHost::host_first_tagged(TagBuffer& buffer) {
  log({SVC_HOST_COMMAND, 0x03, 0, "host_first_tagged", describe(buffer)});
  if (inner_) return inner_->host_first_tagged(buffer);
  return {};
}

bool RecordingHost::host_next_tagged(TagBuffer& buffer) {
  log({SVC_HOST_COMMAND, 0x04, 0, "host_next_tagged", describe(buffer)});
  if (inner_) return inner_->host_next_tagged(buffer);
  return {};
}

void RecordingHost::host_untag_current() {
  log({SVC_HOST_COMMAND, 0x05, 0, "host_untag_current", ""});
  if (inner_) inner_->host_untag_current();
}

void RecordingHost::host_idle() {
  log({SVC_HOST_COMMAND, 0x07, 0, "host_idle", ""});
  if (inner_) inner_->host_idle();
}

void RecordingHost::host_work_end() {
  log({SVC_HOST_COMMAND, 0x08, 0, "host_work_end", ""});
  if (inner_) inner_->host_work_end();
}

void RecordingHost::host_work_begin() {
  log({SVC_HOST_COMMAND, 0x09, 0, "host_work_begin", ""});
  if (inner_) inner_->host_work_begin();
}

void RecordingHost::host_refresh_files() {
  log({SVC_HOST_COMMAND, 0x0A, 0, "host_refresh_files", ""});
  if (inner_) inner_->host_refresh_files();
}

bool RecordingHost::host_key_waiting() {
  log({SVC_HOST_COMMAND, 0x0C, 0, "host_key_waiting", ""});
  if (inner_) return inner_->host_key_waiting();
  return {};
}

uint16_t RecordingHost::host_read_key() {
  log({SVC_HOST_COMMAND, 0x0D, 0, "host_read_key", ""});
  if (inner_) return inner_->host_read_key();
  return {};
}

void RecordingHost::host_get_edit_text(std::span<char> buffer) {
  log({SVC_HOST_COMMAND, 0x0E, 0, "host_get_edit_text", describe(buffer)});
  if (inner_) inner_->host_get_edit_text(buffer);
}

void RecordingHost::host_set_edit_text(std::string_view text) {
  log({SVC_HOST_COMMAND, 0x0F, 0, "host_set_edit_text", describe(text)});
  if (inner_) inner_->host_set_edit_text(text);
}

CommandRegs RecordingHost::host_mouse_state() {
  log({SVC_HOST_COMMAND, 0x10, 0, "host_mouse_state", ""});
  if (inner_) return inner_->host_mouse_state();
  return {};
}

void RecordingHost::host_pointer_hide() {
  log({SVC_HOST_COMMAND, 0x11, 0, "host_pointer_hide", ""});
  if (inner_) inner_->host_pointer_hide();
}

bool RecordingHost::host_tick_elapsed() {
  log({SVC_HOST_COMMAND, 0x12, 0, "host_tick_elapsed", ""});
  if (inner_) return inner_->host_tick_elapsed();
  return {};
}

CommandRegs RecordingHost::host_mouse_position() {
  log({SVC_HOST_COMMAND, 0x16, 0, "host_mouse_position", ""});
  if (inner_) return inner_->host_mouse_position();
  return {};
}

CommandRegs RecordingHost::host_mouse_state_other() {
  log({SVC_HOST_COMMAND, 0x17, 0, "host_mouse_state_other", ""});
  if (inner_) return inner_->host_mouse_state_other();
  return {};
}

void RecordingHost::host_wait_button_release() {
  log({SVC_HOST_COMMAND, 0x18, 0, "host_wait_button_release", ""});
  if (inner_) inner_->host_wait_button_release();
}

uint16_t RecordingHost::host_poll_command() {
  log({SVC_HOST_COMMAND, 0x19, 0, "host_poll_command", ""});
  if (inner_) return inner_->host_poll_command();
  return {};
}

uint16_t RecordingHost::host_box(uint16_t function, const BoxArgument& argument) {
  log({SVC_HOST_COMMAND, 0x1A, 0, "host_box", describe(function, argument)});
  if (inner_) return inner_->host_box(function, argument);
  return {};
}

uint16_t RecordingHost::host_input_dialog(ScriptRef first, ScriptRef second) {
  log({SVC_HOST_COMMAND, 0x1B, 0, "host_input_dialog", describe(first, second)});
  if (inner_) return inner_->host_input_dialog(first, second);
  return {};
}

uint16_t RecordingHost::host_line_input(const LineInputParams& params) {
  log({SVC_HOST_COMMAND, 0x1C, 0, "host_line_input", describe(params)});
  if (inner_) return inner_->host_line_input(params);
  return {};
}

void RecordingHost::host_file_changed(std::string_view full_path) {
  log({SVC_HOST_COMMAND, 0x1D, 0, "host_file_changed", describe(full_path)});
  if (inner_) inner_->host_file_changed(full_path);
}

void RecordingHost::host_box_done() {
  log({SVC_HOST_COMMAND, 0x1E, 0, "host_box_done", ""});
  if (inner_) inner_->host_box_done();
}

void RecordingHost::host_resume_dialog() {
  log({SVC_HOST_COMMAND, 0x1F, 0, "host_resume_dialog", ""});
  if (inner_) inner_->host_resume_dialog();
}

CommandRegs RecordingHost::host_mouse_info() {
  log({SVC_HOST_COMMAND, 0x20, 0, "host_mouse_info", ""});
  if (inner_) return inner_->host_mouse_info();
  return {};
}

void RecordingHost::host_screen_begin() {
  log({SVC_HOST_COMMAND, 0x21, 0, "host_screen_begin", ""});
  if (inner_) inner_->host_screen_begin();
}

void RecordingHost::host_screen_end() {
  log({SVC_HOST_COMMAND, 0x22, 0, "host_screen_end", ""});
  if (inner_) inner_->host_screen_end();
}

void RecordingHost::host_pointer_show() {
  log({SVC_HOST_COMMAND, 0x23, 0, "host_pointer_show", ""});
  if (inner_) inner_->host_pointer_show();
}

void RecordingHost::host_mouse_event_done() {
  log({SVC_HOST_COMMAND, 0x24, 0, "host_mouse_event_done", ""});
  if (inner_) inner_->host_mouse_event_done();
}

uint16_t RecordingHost::host_history_segment() {
  log({SVC_HOST_COMMAND, 0x25, 0, "host_history_segment", ""});
  if (inner_) return inner_->host_history_segment();
  return {};
}

void RecordingHost::host_query_show_progress(const ProgressRecord& progress) {
  log({SVC_HOST_COMMAND, CMD_QUERY, 0, "host_query_show_progress", describe(progress)});
  if (inner_) inner_->host_query_show_progress(progress);
}

bool RecordingHost::host_query_pick_directory(std::span<char> path) {
  log({SVC_HOST_COMMAND, CMD_QUERY, 1, "host_query_pick_directory", describe(path)});
  if (inner_) return inner_->host_query_pick_directory(path);
  return {};
}

void RecordingHost::host_query_child_run(uint8_t dl) {
  log({SVC_HOST_COMMAND, CMD_QUERY, 2, "host_query_child_run", describe(dl)});
  if (inner_) inner_->host_query_child_run(dl);
}

uint16_t RecordingHost::host_query_menu_help_setting() {
  log({SVC_HOST_COMMAND, CMD_QUERY, 3, "host_query_menu_help_setting", ""});
  if (inner_) return inner_->host_query_menu_help_setting();
  return {};
}

void RecordingHost::host_query_help_line(uint16_t bx) {
  log({SVC_HOST_COMMAND, CMD_QUERY, 4, "host_query_help_line", describe(bx)});
  if (inner_) inner_->host_query_help_line(bx);
}

uint16_t RecordingHost::host_query_menu_flash() {
  log({SVC_HOST_COMMAND, CMD_QUERY, 5, "host_query_menu_flash", ""});
  if (inner_) return inner_->host_query_menu_flash();
  return {};
}

std::optional<std::string> RecordingHost::host_query_work_directory() {
  log({SVC_HOST_COMMAND, CMD_QUERY, 6, "host_query_work_directory", ""});
  if (inner_) return inner_->host_query_work_directory();
  return {};
}

std::string RecordingHost::host_query_file_description(std::string_view name) {
  log({SVC_HOST_COMMAND, CMD_QUERY, 7, "host_query_file_description", describe(name)});
  if (inner_) return inner_->host_query_file_description(name);
  return {};
}

PrintJob RecordingHost::host_query_print_begin(std::string_view title) {
  log({SVC_HOST_COMMAND, CMD_QUERY, 8, "host_query_print_begin", describe(title)});
  if (inner_) return inner_->host_query_print_begin(title);
  return {};
}

void RecordingHost::host_query_print_end() {
  log({SVC_HOST_COMMAND, CMD_QUERY, 9, "host_query_print_end", ""});
  if (inner_) inner_->host_query_print_end();
}
}  // namespace vxr::host
