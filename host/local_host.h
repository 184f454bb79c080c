// The host services as this system's host gives them: over the run's machine
// (text screen, keys, mouse, clock) and the process's DOS layer, with the
// host's own state kept in the arena. Every process of a run makes its own
// LocalHost; they share the state, as modules share the one real host.
#pragma once
#include <cstdint>
#include <string>

#include "lib/configuration_record.h"
#include "platform/dos/dos_types.h"
#include "lib/host_services.h"
#include "host/host_state.h"

namespace vxr::bios {
class Machine;
}

namespace vxr::host {

class LocalHost : public HostServices {
 public:
  // dos: the process's DOS for the file services (none: they fail with error 1).
  LocalHost(bios::Machine& machine, dos::Dos* dos);

  HostState& state() { return state_; }
  // The host's configuration record (the one the interface block points at).
  lib::ConfigurationRecord config() const;

  void host_draw_box(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t style, uint8_t fill_char,
                     uint8_t frame_color, uint8_t fill_color) override;
  void host_draw_divider(uint8_t row, uint8_t left, uint8_t right, uint8_t style, uint8_t ends,
                         uint8_t color) override;
  uint8_t host_to_lower(uint8_t c) override;
  uint8_t host_to_upper(uint8_t c) override;
  void host_clear_to_line_end() override;
  void host_clear_to_screen_end() override;
  void host_clear_screen() override;
  uint8_t host_set_attribute(uint8_t color_index) override;
  void host_use_text_color() override;
  void host_use_frame_color() override;
  void host_use_highlight_color() override;
  uint8_t host_set_output_mode(uint8_t color_set) override;
  void host_cursor_insert_shape() override;
  uint8_t host_set_cursor_visible(uint8_t visible) override;
  CursorState host_get_cursor() override;
  void host_goto(uint8_t row, uint8_t col) override;
  uint16_t host_read_cursor() override;
  void host_hide_cursor() override;
  void host_show_cursor() override;
  void host_set_cursor(const CursorState& state) override;
  void host_cursor_overtype_shape() override;
  void host_write_char(uint8_t c) override;
  void host_write_char_repeat(uint8_t c, uint16_t count) override;
  void host_draw_text_script(ScriptRef script) override;
  uint16_t host_write_blanks(uint16_t count) override;
  size_t host_write_string(std::string_view text) override;
  void host_write_string_n(std::string_view text, uint16_t width) override;
  void host_write_chars(std::string_view chars) override;
  void host_write_chars_at(std::string_view chars, uint8_t row, uint8_t col) override;
  ScreenSize host_get_screen_size() override;
  void host_set_shadow_attribute(uint8_t attr) override;
  void host_write_cells(std::span<const uint8_t> cells, uint16_t screen_offset) override;
  void host_read_cells(uint16_t screen_offset, std::span<uint8_t> cells) override;
  Cell host_read_cell() override;
  void host_shade_cells(uint8_t count) override;
  HostDateTime host_get_date_time() override;
  std::string host_format_date(const HostDateTime& when) override;
  std::string host_format_time(const HostDateTime& when) override;
  HostResult<bool> host_close_file(uint16_t handle) override;
  HostResult<uint16_t> host_create_file(std::string_view path) override;
  HostResult<bool> host_delete_file(std::string_view path) override;
  bool host_file_exists(std::string_view path) override;
  void host_prepare_overwrite(std::string_view path) override;
  HostResult<uint16_t> host_open_file_rw(std::string_view path) override;
  HostResult<uint16_t> host_open_file(std::string_view path) override;
  HostResult<uint16_t> host_read_file(uint16_t handle, std::span<uint8_t> buffer) override;
  HostResult<uint32_t> host_seek_file(uint16_t handle, uint32_t position) override;
  HostResult<uint32_t> host_file_size(uint16_t handle) override;
  HostResult<uint16_t> host_write_file(uint16_t handle, std::span<const uint8_t> data) override;
  std::string host_get_current_dir() override;
  bool host_is_directory(std::string_view path) override;
  void host_hook_interrupt(InterruptHookRecord& record) override;
  void host_unhook_interrupt(InterruptHookRecord& record) override;
  void host_set_hook_segment(uint16_t code_segment) override;
  uint16_t host_wait_key() override;
  bool host_key_available() override;
  uint8_t host_get_shift_state() override;
  bool host_compare_names(std::string_view a, std::string_view b) override;
  int host_compare_strings(std::string_view a, std::string_view b) override;
  size_t host_copy_string(std::string_view from, std::span<char> to) override;
  std::array<char, 11> host_name_to_fixed(std::string_view name) override;
  std::string host_fixed_to_name(std::span<const char, 11> fixed) override;
  void host_string_lower(std::span<char> text) override;
  void host_string_upper(std::span<char> text) override;
  uint16_t host_string_length(std::string_view text) override;
  int host_order_names(std::string_view a, std::string_view b) override;
  bool host_match_prefix(std::string_view prefix, std::string_view text) override;
  size_t host_string_end(std::string_view text) override;
  CommandRegs host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) override;
  void host_module_begin() override;
  void host_module_end() override;
  bool host_first_tagged(TagBuffer& buffer) override;
  bool host_next_tagged(TagBuffer& buffer) override;
  void host_untag_current() override;
  void host_idle() override;
  void host_work_end() override;
  void host_work_begin() override;
  void host_refresh_files() override;
  bool host_key_waiting() override;
  uint16_t host_read_key() override;
  void host_get_edit_text(std::span<char> buffer) override;
  void host_set_edit_text(std::string_view text) override;
  CommandRegs host_mouse_state() override;
  void host_pointer_hide() override;
  bool host_tick_elapsed() override;
  CommandRegs host_mouse_position() override;
  CommandRegs host_mouse_state_other() override;
  void host_wait_button_release() override;
  uint16_t host_poll_command() override;
  uint16_t host_box(uint16_t function, const BoxArgument& argument) override;
  uint16_t host_input_dialog(ScriptRef first, ScriptRef second) override;
  uint16_t host_line_input(const LineInputParams& params) override;
  void host_file_changed(std::string_view full_path) override;
  void host_box_done() override;
  void host_resume_dialog() override;
  CommandRegs host_mouse_info() override;
  void host_screen_begin() override;
  void host_screen_end() override;
  void host_pointer_show() override;
  void host_mouse_event_done() override;
  uint16_t host_history_segment() override;
  void host_query_show_progress(const ProgressRecord& progress) override;
  bool host_query_pick_directory(std::span<char> path) override;
  void host_query_child_run(uint8_t dl) override;
  uint16_t host_query_menu_help_setting() override;
  void host_query_help_line(uint16_t bx) override;
  uint16_t host_query_menu_flash() override;
  std::optional<std::string> host_query_work_directory() override;
  std::string host_query_file_description(std::string_view name) override;
  PrintJob host_query_print_begin(std::string_view title) override;
  void host_query_print_end() override;

 private:
  uint8_t config_byte(size_t off) const;
  uint8_t attribute_of(uint8_t color_index) const;
  // Writes one cell at the cursor in the current attribute and advances;
  // past the last cell the cursor stays there and nothing more is written.
  void put_at_cursor(uint8_t c);
  void clear_from_cursor(int cells);

  bios::Machine& machine_;
  dos::Dos* dos_;
  HostState state_;
  uint16_t print_handle_ = 0xFFFF;
  // The vector a hook replaced, put back by the unhook.
  dos::IntVector hooked_old_;
  bool hooked_ = false;
};

}  // namespace vxr::host
