// The host's numbered services, host commands and host_query items as one
// table: kind, number (BP of a service, AX of a command, CX of a query item),
// return, name, parameters and the names passed on. HostServices declares its
// methods from it, and the hosts take their declarations, the recording
// host its logging and the local host its numeric dispatch (host_command)
// from it, so a service is added in one place.
// Register conventions: a service's registers in are its parameters, its
// registers out its result (a carry flag becomes the error of HostResult).
#pragma once
#include <cstdint>
#include <string_view>

namespace vxr::host {

// Keeps one list of host entry points, VXR_HOST_SERVICES, which hands each of its rows to a macro
// X, so that every expansion builds its code from the same rows. HostServices expands it into pure
// virtual methods; here it fills HOST_SERVICE_TABLE, a constant array that find_host_service
// searches by kind and number. The three kinds are separate number spaces: 2 is host_draw_divider
// as a SERVICE, host_module_end as a COMMAND and host_query_child_run as a QUERY. Types such as
// CursorState and ScriptRef are not declared here, so an expansion that uses return types or
// parameters must come after their declarations.
enum class ServiceKind : uint8_t { SERVICE, COMMAND, QUERY };

// X(kind, number, return, name, (parameters), (arguments))
#define VXR_HOST_SERVICES(X) \
  /* Screen */ \
  X(SERVICE, 0x00, void, host_draw_box, (uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t style, uint8_t fill_char, uint8_t frame_color, uint8_t fill_color), (top, left, bottom, right, style, fill_char, frame_color, fill_color)) \
  X(SERVICE, 0x02, void, host_draw_divider, (uint8_t row, uint8_t left, uint8_t right, uint8_t style, uint8_t ends, uint8_t color), (row, left, right, style, ends, color)) \
  X(SERVICE, 0x04, uint8_t, host_to_lower, (uint8_t c), (c)) \
  X(SERVICE, 0x06, uint8_t, host_to_upper, (uint8_t c), (c)) \
  X(SERVICE, 0x0A, void, host_clear_to_line_end, (), ()) \
  X(SERVICE, 0x0C, void, host_clear_to_screen_end, (), ()) \
  X(SERVICE, 0x0E, void, host_clear_screen, (), ()) \
  X(SERVICE, 0x10, uint8_t, host_set_attribute, (uint8_t color_index), (color_index)) \
  X(SERVICE, 0x12, void, host_use_text_color, (), ()) \
  X(SERVICE, 0x14, void, host_use_frame_color, (), ()) \
  X(SERVICE, 0x16, void, host_use_highlight_color, (), ()) \
  X(SERVICE, 0x18, uint8_t, host_set_output_mode, (uint8_t color_set), (color_set)) \
  X(SERVICE, 0x1A, void, host_cursor_insert_shape, (), ()) \
  X(SERVICE, 0x1C, uint8_t, host_set_cursor_visible, (uint8_t visible), (visible)) \
  X(SERVICE, 0x1E, CursorState, host_get_cursor, (), ()) \
  X(SERVICE, 0x20, void, host_goto, (uint8_t row, uint8_t col), (row, col)) \
  X(SERVICE, 0x24, uint16_t, host_read_cursor, (), ()) \
  X(SERVICE, 0x26, void, host_hide_cursor, (), ()) \
  X(SERVICE, 0x28, void, host_show_cursor, (), ()) \
  X(SERVICE, 0x2A, void, host_set_cursor, (const CursorState& state), (state)) \
  X(SERVICE, 0x2C, void, host_cursor_overtype_shape, (), ()) \
  X(SERVICE, 0x2E, void, host_write_char, (uint8_t c), (c)) \
  X(SERVICE, 0x30, void, host_write_char_repeat, (uint8_t c, uint16_t count), (c, count)) \
  X(SERVICE, 0x32, void, host_draw_text_script, (ScriptRef script), (script)) \
  X(SERVICE, 0x34, uint16_t, host_write_blanks, (uint16_t count), (count)) \
  /* Writes up to the NUL (or the view's end); returns the offset one past the NUL. */ \
  X(SERVICE, 0x36, size_t, host_write_string, (std::string_view text), (text)) \
  X(SERVICE, 0x38, void, host_write_string_n, (std::string_view text, uint16_t width), (text, width)) \
  X(SERVICE, 0x3A, void, host_write_chars, (std::string_view chars), (chars)) \
  X(SERVICE, 0x3C, void, host_write_chars_at, (std::string_view chars, uint8_t row, uint8_t col), (chars, row, col)) \
  X(SERVICE, 0x40, ScreenSize, host_get_screen_size, (), ()) \
  X(SERVICE, 0x44, void, host_set_shadow_attribute, (uint8_t attr), (attr)) \
  /* Cells are (character, attribute) byte pairs; offsets count bytes in 160-byte rows. */ \
  X(SERVICE, 0x46, void, host_write_cells, (std::span<const uint8_t> cells, uint16_t screen_offset), (cells, screen_offset)) \
  X(SERVICE, 0x48, void, host_read_cells, (uint16_t screen_offset, std::span<uint8_t> cells), (screen_offset, cells)) \
  X(SERVICE, 0x4A, Cell, host_read_cell, (), ()) \
  X(SERVICE, 0xAE, void, host_shade_cells, (uint8_t count), (count)) \
  /* Date and time */ \
  X(SERVICE, 0x58, HostDateTime, host_get_date_time, (), ()) \
  X(SERVICE, 0x94, std::string, host_format_date, (const HostDateTime& when), (when)) \
  X(SERVICE, 0x9A, std::string, host_format_time, (const HostDateTime& when), (when)) \
  /* Files, through the process's DOS handles */ \
  X(SERVICE, 0x5C, HostResult<bool>, host_close_file, (uint16_t handle), (handle)) \
  X(SERVICE, 0x5E, HostResult<uint16_t>, host_create_file, (std::string_view path), (path)) \
  X(SERVICE, 0x60, HostResult<bool>, host_delete_file, (std::string_view path), (path)) \
  X(SERVICE, 0x62, bool, host_file_exists, (std::string_view path), (path)) \
  X(SERVICE, 0x64, void, host_prepare_overwrite, (std::string_view path), (path)) \
  X(SERVICE, 0x66, HostResult<uint16_t>, host_open_file_rw, (std::string_view path), (path)) \
  X(SERVICE, 0x68, HostResult<uint16_t>, host_open_file, (std::string_view path), (path)) \
  X(SERVICE, 0x6C, HostResult<uint16_t>, host_read_file, (uint16_t handle, std::span<uint8_t> buffer), (handle, buffer)) \
  X(SERVICE, 0x70, HostResult<uint32_t>, host_seek_file, (uint16_t handle, uint32_t position), (handle, position)) \
  X(SERVICE, 0x72, HostResult<uint32_t>, host_file_size, (uint16_t handle), (handle)) \
  X(SERVICE, 0x74, HostResult<uint16_t>, host_write_file, (uint16_t handle, std::span<const uint8_t> data), (handle, data)) \
  X(SERVICE, 0x76, std::string, host_get_current_dir, (), ()) \
  X(SERVICE, 0x78, bool, host_is_directory, (std::string_view path), (path)) \
  /* Interrupt hook (the module's critical-error handler) */ \
  X(SERVICE, 0x7C, void, host_hook_interrupt, (InterruptHookRecord& record), (record)) \
  X(SERVICE, 0x7E, void, host_unhook_interrupt, (InterruptHookRecord& record), (record)) \
  X(SERVICE, 0x80, void, host_set_hook_segment, (uint16_t code_segment), (code_segment)) \
  /* Keyboard */ \
  X(SERVICE, 0x82, uint16_t, host_wait_key, (), ()) \
  X(SERVICE, 0x84, bool, host_key_available, (), ()) \
  X(SERVICE, 0x88, uint8_t, host_get_shift_state, (), ()) \
  /* Strings (NUL-terminated texts; a view's end counts as the NUL) */ \
  X(SERVICE, 0x8A, bool, host_compare_names, (std::string_view a, std::string_view b), (a, b)) \
  X(SERVICE, 0x8C, int, host_compare_strings, (std::string_view a, std::string_view b), (a, b)) \
  X(SERVICE, 0x8E, size_t, host_copy_string, (std::string_view from, std::span<char> to), (from, to)) \
  X(SERVICE, 0x90, FixedName, host_name_to_fixed, (std::string_view name), (name)) \
  X(SERVICE, 0x96, std::string, host_fixed_to_name, (std::span<const char, 11> fixed), (fixed)) \
  X(SERVICE, 0x98, void, host_string_lower, (std::span<char> text), (text)) \
  X(SERVICE, 0x9E, void, host_string_upper, (std::span<char> text), (text)) \
  X(SERVICE, 0xA0, uint16_t, host_string_length, (std::string_view text), (text)) \
  X(SERVICE, 0xA2, int, host_order_names, (std::string_view a, std::string_view b), (a, b)) \
  X(SERVICE, 0xA4, bool, host_match_prefix, (std::string_view prefix, std::string_view text), (prefix, text)) \
  X(SERVICE, 0xA6, size_t, host_string_end, (std::string_view text), (text)) \
  X(COMMAND, 0x01, void, host_module_begin, (), ()) \
  X(COMMAND, 0x02, void, host_module_end, (), ()) \
  X(COMMAND, 0x03, bool, host_first_tagged, (TagBuffer& buffer), (buffer)) \
  X(COMMAND, 0x04, bool, host_next_tagged, (TagBuffer& buffer), (buffer)) \
  X(COMMAND, 0x05, void, host_untag_current, (), ()) \
  X(COMMAND, 0x07, void, host_idle, (), ()) \
  X(COMMAND, 0x08, void, host_work_end, (), ()) \
  X(COMMAND, 0x09, void, host_work_begin, (), ()) \
  X(COMMAND, 0x0A, void, host_refresh_files, (), ()) \
  X(COMMAND, 0x0C, bool, host_key_waiting, (), ()) \
  X(COMMAND, 0x0D, uint16_t, host_read_key, (), ()) \
  X(COMMAND, 0x0E, void, host_get_edit_text, (std::span<char> buffer), (buffer)) \
  X(COMMAND, 0x0F, void, host_set_edit_text, (std::string_view text), (text)) \
  X(COMMAND, 0x10, CommandRegs, host_mouse_state, (), ()) \
  X(COMMAND, 0x11, void, host_pointer_hide, (), ()) \
  X(COMMAND, 0x12, bool, host_tick_elapsed, (), ()) \
  X(COMMAND, 0x16, CommandRegs, host_mouse_position, (), ()) \
  X(COMMAND, 0x17, CommandRegs, host_mouse_state_other, (), ()) \
  X(COMMAND, 0x18, void, host_wait_button_release, (), ()) \
  X(COMMAND, 0x19, uint16_t, host_poll_command, (), ()) \
  X(COMMAND, 0x1A, uint16_t, host_box, (uint16_t function, const BoxArgument& argument), (function, argument)) \
  X(COMMAND, 0x1B, uint16_t, host_input_dialog, (ScriptRef first, ScriptRef second), (first, second)) \
  X(COMMAND, 0x1C, uint16_t, host_line_input, (const LineInputParams& params), (params)) \
  X(COMMAND, 0x1D, void, host_file_changed, (std::string_view full_path), (full_path)) \
  X(COMMAND, 0x1E, void, host_box_done, (), ()) \
  X(COMMAND, 0x1F, uint16_t, host_resume_dialog, (), ()) \
  X(COMMAND, 0x20, CommandRegs, host_mouse_info, (), ()) \
  X(COMMAND, 0x21, void, host_screen_begin, (), ()) \
  X(COMMAND, 0x22, void, host_screen_end, (), ()) \
  X(COMMAND, 0x23, void, host_pointer_show, (), ()) \
  X(COMMAND, 0x24, void, host_mouse_event_done, (), ()) \
  X(COMMAND, 0x25, uint16_t, host_history_segment, (), ()) \
  X(QUERY, 0, void, host_query_show_progress, (const ProgressRecord& progress), (progress)) \
  X(QUERY, 1, bool, host_query_pick_directory, (std::span<char> path), (path)) \
  X(QUERY, 2, void, host_query_child_run, (uint8_t dl), (dl)) \
  X(QUERY, 3, uint16_t, host_query_menu_help_setting, (), ()) \
  X(QUERY, 4, void, host_query_help_line, (uint16_t bx), (bx)) \
  X(QUERY, 5, uint16_t, host_query_menu_flash, (), ()) \
  /* The host's work directory, or none (AX = FFFFh). */ \
  X(QUERY, 6, std::optional<std::string>, host_query_work_directory, (), ()) \
  X(QUERY, 7, std::string, host_query_file_description, (std::string_view name), (name)) \
  X(QUERY, 8, PrintJob, host_query_print_begin, (std::string_view title), (title)) \
  X(QUERY, 9, void, host_query_print_end, (), ()) \
  /* end */

struct HostServiceInfo {
  // Half of the lookup key. Rows write the bare word SERVICE, COMMAND or QUERY and the expansion
  // puts ServiceKind:: in front, so a word that is no enumerator fails to compile. The table is
  // filled by position, so the field order here must match the initializer; as a scoped enum this
  // field takes no plain integer, and swapping it with number breaks the build.
  ServiceKind kind;
  // Unique only within its kind, and 0 can't mark a missing row: host_draw_box is service 0 and
  // host_query_show_progress is query 0. Service ACh and command 26h have no row, since they carry
  // the commands and queries, which are listed under their own kinds.
  uint16_t number;
  // Made from the row's method name, so a rename there changes this text and the HostServices
  // method together. It views a string literal, which lives as long as the program, so the view
  // may be kept.
  std::string_view name;
};

// Picks three of a row's six columns: the host_goto row becomes {ServiceKind::SERVICE, 0x20,
// "host_goto"} plus a separating comma. Return type, parameters and arguments are dropped, so the
// table compiles before their types exist. The parentheses make each parameter list one macro
// argument despite its commas; a return type with a comma outside parentheses would split in two
// and break the expansions.
#define VXR_HOST_SERVICE_INFO(kind, number, ret, name, params, args) {ServiceKind::kind, number, #name},
// The array's length follows from the rows, and the entries keep the order of the list, which goes
// by topic and not by number: service AEh stands between 4Ah and 58h. A binary search would
// therefore miss rows. Being inline, the table is one object for the whole program, so a row has
// the same address in each source file that includes this header. The comma after the last row is
// allowed in a braced list.
inline constexpr HostServiceInfo HOST_SERVICE_TABLE[] = {VXR_HOST_SERVICES(VXR_HOST_SERVICE_INFO)};
#undef VXR_HOST_SERVICE_INFO

// The row of a service, command or query item; null when there is none.
constexpr const HostServiceInfo* find_host_service(ServiceKind kind, uint16_t number) {
  // Goes through the rows in list order and stops at the first match on both fields, so a new row
  // must use a number still free within its kind or it would never be found. Query 6, for example,
  // passes over service 06h, host_to_upper, and yields host_query_work_directory. The pointer
  // leads into the constant table: it stays valid for the whole run and the caller must not free
  // it.
  for (const HostServiceInfo& s : HOST_SERVICE_TABLE)
    if (s.kind == kind && s.number == number) return &s;
  // Reached for numbers in the gaps, such as service 08h or command 06h, and for a number that
  // exists only under another kind, such as query 0Ah. Callers must test for null before they read
  // the row.
  return nullptr;
}

}  // namespace vxr::host
