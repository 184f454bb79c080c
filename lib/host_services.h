// The host's numbered services and host commands, one typed method each.
// On DOS a module loads a service number into BP and calls the far entry the
// interface block names; here the module holds a HostServices and calls the
// method of the same name. Registers become arguments and results; a carry
// flag becomes a DOS error code in HostResult. Rows and columns are 1-based
// unless a method says otherwise.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_types.h"

namespace vxr::host {

// Service numbers (the BP value of each stub).
enum Service : uint8_t {
  SVC_DRAW_BOX = 0x00, SVC_DRAW_DIVIDER = 0x02, SVC_TO_LOWER = 0x04, SVC_TO_UPPER = 0x06,
  SVC_CLEAR_TO_LINE_END = 0x0A, SVC_CLEAR_TO_SCREEN_END = 0x0C, SVC_CLEAR_SCREEN = 0x0E,
  SVC_SET_ATTRIBUTE = 0x10, SVC_USE_TEXT_COLOR = 0x12, SVC_USE_FRAME_COLOR = 0x14,
  SVC_USE_HIGHLIGHT_COLOR = 0x16, SVC_SET_OUTPUT_MODE = 0x18, SVC_CURSOR_INSERT_SHAPE = 0x1A,
  SVC_SET_CURSOR_VISIBLE = 0x1C, SVC_GET_CURSOR = 0x1E, SVC_GOTO = 0x20, SVC_READ_CURSOR = 0x24,
  SVC_HIDE_CURSOR = 0x26, SVC_SHOW_CURSOR = 0x28, SVC_SET_CURSOR = 0x2A,
  SVC_CURSOR_OVERTYPE_SHAPE = 0x2C, SVC_WRITE_CHAR = 0x2E, SVC_WRITE_CHAR_REPEAT = 0x30,
  SVC_DRAW_TEXT_SCRIPT = 0x32, SVC_WRITE_BLANKS = 0x34, SVC_WRITE_STRING = 0x36,
  SVC_WRITE_STRING_N = 0x38, SVC_WRITE_CHARS = 0x3A, SVC_WRITE_CHARS_AT = 0x3C,
  SVC_GET_SCREEN_SIZE = 0x40, SVC_SET_SHADOW_ATTRIBUTE = 0x44, SVC_WRITE_CELLS = 0x46,
  SVC_READ_CELLS = 0x48, SVC_READ_CELL = 0x4A, SVC_GET_DATE_TIME = 0x58, SVC_CLOSE_FILE = 0x5C,
  SVC_CREATE_FILE = 0x5E, SVC_DELETE_FILE = 0x60, SVC_FILE_EXISTS = 0x62,
  SVC_PREPARE_OVERWRITE = 0x64, SVC_OPEN_FILE_RW = 0x66, SVC_OPEN_FILE = 0x68,
  SVC_READ_FILE = 0x6C, SVC_SEEK_FILE = 0x70, SVC_FILE_SIZE = 0x72, SVC_WRITE_FILE = 0x74,
  SVC_GET_CURRENT_DIR = 0x76, SVC_IS_DIRECTORY = 0x78, SVC_HOOK_INTERRUPT = 0x7C,
  SVC_UNHOOK_INTERRUPT = 0x7E, SVC_SET_HOOK_SEGMENT = 0x80, SVC_WAIT_KEY = 0x82,
  SVC_KEY_AVAILABLE = 0x84, SVC_GET_SHIFT_STATE = 0x88, SVC_COMPARE_NAMES = 0x8A,
  SVC_COMPARE_STRINGS = 0x8C, SVC_COPY_STRING = 0x8E, SVC_NAME_TO_FIXED = 0x90,
  SVC_FORMAT_DATE = 0x94, SVC_FIXED_TO_NAME = 0x96, SVC_STRING_LOWER = 0x98,
  SVC_FORMAT_TIME = 0x9A, SVC_STRING_UPPER = 0x9E, SVC_STRING_LENGTH = 0xA0,
  SVC_ORDER_NAMES = 0xA2, SVC_MATCH_PREFIX = 0xA4, SVC_STRING_END = 0xA6,
  SVC_HOST_COMMAND = 0xAC, SVC_SHADE_CELLS = 0xAE,
};

// Host commands (AX of service ACh).
enum Command : uint16_t {
  CMD_MODULE_BEGIN = 0x01, CMD_MODULE_END = 0x02, CMD_FIRST_TAGGED = 0x03, CMD_NEXT_TAGGED = 0x04,
  CMD_UNTAG_CURRENT = 0x05, CMD_IDLE = 0x07, CMD_WORK_END = 0x08, CMD_WORK_BEGIN = 0x09,
  CMD_REFRESH_FILES = 0x0A, CMD_KEY_WAITING = 0x0C, CMD_READ_KEY = 0x0D, CMD_GET_EDIT_TEXT = 0x0E,
  CMD_SET_EDIT_TEXT = 0x0F, CMD_MOUSE_STATE = 0x10, CMD_POINTER_HIDE = 0x11,
  CMD_TICK_ELAPSED = 0x12, CMD_MOUSE_POSITION = 0x16, CMD_MOUSE_STATE_OTHER = 0x17,
  CMD_WAIT_BUTTON_RELEASE = 0x18, CMD_POLL_COMMAND = 0x19, CMD_BOX = 0x1A,
  CMD_INPUT_DIALOG = 0x1B, CMD_LINE_INPUT = 0x1C, CMD_FILE_CHANGED = 0x1D, CMD_BOX_DONE = 0x1E,
  CMD_RESUME_DIALOG = 0x1F, CMD_MOUSE_INFO = 0x20, CMD_SCREEN_BEGIN = 0x21,
  CMD_SCREEN_END = 0x22, CMD_POINTER_SHOW = 0x23, CMD_MOUSE_EVENT_DONE = 0x24,
  CMD_HISTORY_SEGMENT = 0x25, CMD_QUERY = 0x26,
};

// host_query items (CX of command 26h).
inline constexpr uint16_t QUERY_SHOW_PROGRESS = 0;
inline constexpr uint16_t QUERY_PICK_DIRECTORY = 1;
inline constexpr uint16_t QUERY_CHILD_RUN = 2;
inline constexpr uint16_t QUERY_MENU_HELP_SETTING = 3;
inline constexpr uint16_t QUERY_HELP_LINE = 4;
inline constexpr uint16_t QUERY_MENU_FLASH = 5;
inline constexpr uint16_t QUERY_WORK_DIRECTORY = 6;
inline constexpr uint16_t QUERY_FILE_DESCRIPTION = 7;
inline constexpr uint16_t QUERY_PRINT_BEGIN = 8;
inline constexpr uint16_t QUERY_PRINT_END = 9;

// The tagged-file buffer of commands 03h/04h: full path, NUL, then a file
// record whose offsets count from the byte after that NUL.
inline constexpr size_t TAG_RECORD_SIZE = 288;
inline constexpr size_t TAG_NAME = 0x09;       // 8 bytes, blank-padded
inline constexpr size_t TAG_EXTENSION = 0x11;  // 3 bytes, blank-padded
inline constexpr size_t TAG_DATE = 0x14;       // DOS date word
inline constexpr size_t TAG_TIME = 0x16;       // DOS time word
inline constexpr size_t TAG_SIZE = 0x18;       // 32-bit, high word first
inline constexpr size_t TAG_ATTRIBUTE = 0x1E;  // byte
inline constexpr size_t TAG_FILE_RECORD_SIZE = 0x20;
using TagBuffer = std::array<uint8_t, TAG_RECORD_SIZE>;

// Command-line box functions of host command 1Ah.
inline constexpr uint16_t BOX_SET_ZONES = 0xFF00;
inline constexpr uint16_t BOX_DRAW_SCRIPT = 0xFF01;
inline constexpr uint16_t BOX_POLL = 0xFF02;
inline constexpr uint16_t BOX_SET_FIELDS = 0xFF03;
inline constexpr uint16_t BOX_CURSOR_TO_FIELD = 0xFF04;
inline constexpr uint16_t BOX_FIELD_SCRIPT = 0xFF05;
inline constexpr uint16_t BOX_FIELD_TEXT = 0xFF06;

// The four registers a host command returns.
struct CommandRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool operator==(const CommandRegs&) const = default;
};

// A carry-flag result: error 0 = success with value, else the DOS error code.
template <class T>
struct HostResult {
  uint16_t error = 0;
  T value{};
  bool ok() const { return error == 0; }
};

// The whole cursor state as 1Eh returns it and 2Ah restores it.
struct CursorState {
  uint16_t ax = 0;  // visible flag
  uint16_t cx = 0;  // shape: start line high, end line low
  uint16_t dx = 0;  // row high, column low (1-based)
  bool operator==(const CursorState&) const = default;
};

struct ScreenSize {
  uint8_t rows = 25, cols = 80;
};

struct Cell {
  uint8_t ch = ' ', attr = 0;
};

struct HostDateTime {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0, hundredths = 0;
  uint8_t weekday = 0;
};

// A script or table in a module's data image: sub-scripts and fields are
// named by 16-bit offsets within the image, as in the module's data segment.
struct ScriptRef {
  std::span<const uint8_t> image;
  uint16_t offset = 0;
};

// Command 1Ah's DX:BX argument: a script or table, and the field number in BL.
struct BoxArgument {
  ScriptRef data;
  uint8_t field = 0;
};

// Command 1Ch's parameter record: the answer, the history list, the prompt.
struct LineInputParams {
  std::span<char> answer;         // in: initial text; out: NUL-terminated answer
  std::string_view history_list;  // history list key, "" for none
  ScriptRef prompt;               // prompt text script
  ScriptRef zones;                // hot zones of the prompt line (empty image: none)
  ScriptRef field;                // field script
  uint16_t flags = 1;
  uint16_t max_length = 255;
};

// The progress record of QUERY_SHOW_PROGRESS.
struct ProgressRecord {
  uint32_t done = 0, total = 0;
  uint8_t byte8 = 0, byte9 = 0;
};

// QUERY_PRINT_BEGIN's reply: AX FFFFh on failure; DX and BL kept for the job.
struct PrintJob {
  uint16_t ax = 0xFFFF, dx = 0;
  uint8_t bl = 0;
};

// The 8-byte record a module passes to 7Ch/7Eh to route an interrupt to its
// handler. The handler's code address becomes the function the DOS layer
// calls with a critical error.
struct InterruptHookRecord {
  uint32_t old_vector = 0;    // filled in by the host
  uint16_t handler_offset = 0;
  uint16_t interrupt_number = 0x24;
  dos::CritHandler handler;
};

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Screen.
  virtual void host_draw_box(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t style,
                             uint8_t fill_char, uint8_t frame_color, uint8_t fill_color) = 0;     // 00h
  virtual void host_draw_divider(uint8_t row, uint8_t left, uint8_t right, uint8_t style,
                                 uint8_t ends, uint8_t color) = 0;                                // 02h
  virtual uint8_t host_to_lower(uint8_t c) = 0;                                                   // 04h
  virtual uint8_t host_to_upper(uint8_t c) = 0;                                                   // 06h
  virtual void host_clear_to_line_end() = 0;                                                      // 0Ah
  virtual void host_clear_to_screen_end() = 0;                                                    // 0Ch
  virtual void host_clear_screen() = 0;                                                           // 0Eh
  virtual uint8_t host_set_attribute(uint8_t color_index) = 0;                                    // 10h
  virtual void host_use_text_color() = 0;                                                         // 12h
  virtual void host_use_frame_color() = 0;                                                        // 14h
  virtual void host_use_highlight_color() = 0;                                                    // 16h
  virtual uint8_t host_set_output_mode(uint8_t color_set) = 0;                                    // 18h
  virtual void host_cursor_insert_shape() = 0;                                                    // 1Ah
  virtual uint8_t host_set_cursor_visible(uint8_t visible) = 0;                                   // 1Ch
  virtual CursorState host_get_cursor() = 0;                                                      // 1Eh
  virtual void host_goto(uint8_t row, uint8_t col) = 0;                                           // 20h
  virtual uint16_t host_read_cursor() = 0;                                                        // 24h: row high
  virtual void host_hide_cursor() = 0;                                                            // 26h
  virtual void host_show_cursor() = 0;                                                            // 28h
  virtual void host_set_cursor(const CursorState& state) = 0;                                     // 2Ah
  virtual void host_cursor_overtype_shape() = 0;                                                  // 2Ch
  virtual void host_write_char(uint8_t c) = 0;                                                    // 2Eh
  virtual void host_write_char_repeat(uint8_t c, uint16_t count) = 0;                             // 30h
  virtual void host_draw_text_script(ScriptRef script) = 0;                                       // 32h
  virtual uint16_t host_write_blanks(uint16_t count) = 0;                                         // 34h
  // Writes up to the NUL (or the view's end); returns the offset one past the NUL.
  virtual size_t host_write_string(std::string_view text) = 0;                                    // 36h
  virtual void host_write_string_n(std::string_view text, uint16_t width) = 0;                    // 38h
  virtual void host_write_chars(std::string_view chars) = 0;                                      // 3Ah
  virtual void host_write_chars_at(std::string_view chars, uint8_t row, uint8_t col) = 0;         // 3Ch
  virtual ScreenSize host_get_screen_size() = 0;                                                  // 40h
  virtual void host_set_shadow_attribute(uint8_t attr) = 0;                                       // 44h
  // Cells are (character, attribute) byte pairs; offsets count bytes in 160-byte rows.
  virtual void host_write_cells(std::span<const uint8_t> cells, uint16_t screen_offset) = 0;      // 46h
  virtual void host_read_cells(uint16_t screen_offset, std::span<uint8_t> cells) = 0;             // 48h
  virtual Cell host_read_cell() = 0;                                                              // 4Ah
  virtual void host_shade_cells(uint8_t count) = 0;                                               // AEh

  // Date and time.
  virtual HostDateTime host_get_date_time() = 0;                                                  // 58h
  virtual std::string host_format_date(const HostDateTime& when) = 0;                             // 94h
  virtual std::string host_format_time(const HostDateTime& when) = 0;                             // 9Ah

  // Files, through the process's DOS handles.
  virtual HostResult<bool> host_close_file(uint16_t handle) = 0;                                  // 5Ch
  virtual HostResult<uint16_t> host_create_file(std::string_view path) = 0;                       // 5Eh
  virtual HostResult<bool> host_delete_file(std::string_view path) = 0;                           // 60h
  virtual bool host_file_exists(std::string_view path) = 0;                                       // 62h
  virtual void host_prepare_overwrite(std::string_view path) = 0;                                 // 64h
  virtual HostResult<uint16_t> host_open_file_rw(std::string_view path) = 0;                      // 66h
  virtual HostResult<uint16_t> host_open_file(std::string_view path) = 0;                         // 68h
  virtual HostResult<uint16_t> host_read_file(uint16_t handle, std::span<uint8_t> buffer) = 0;    // 6Ch
  virtual HostResult<uint32_t> host_seek_file(uint16_t handle, uint32_t position) = 0;            // 70h
  virtual HostResult<uint32_t> host_file_size(uint16_t handle) = 0;                               // 72h
  virtual HostResult<uint16_t> host_write_file(uint16_t handle, std::span<const uint8_t> data) = 0;  // 74h
  virtual std::string host_get_current_dir() = 0;                                                 // 76h
  virtual bool host_is_directory(std::string_view path) = 0;                                      // 78h

  // Interrupt hook (the module's critical-error handler).
  virtual void host_hook_interrupt(InterruptHookRecord& record) = 0;                              // 7Ch
  virtual void host_unhook_interrupt(InterruptHookRecord& record) = 0;                            // 7Eh
  virtual void host_set_hook_segment(uint16_t code_segment) = 0;                                  // 80h

  // Keyboard.
  virtual uint16_t host_wait_key() = 0;                                                           // 82h
  virtual bool host_key_available() = 0;                                                          // 84h
  virtual uint8_t host_get_shift_state() = 0;                                                     // 88h

  // Strings (NUL-terminated texts; a view's end counts as the NUL).
  virtual bool host_compare_names(std::string_view a, std::string_view b) = 0;                    // 8Ah
  virtual int host_compare_strings(std::string_view a, std::string_view b) = 0;                   // 8Ch
  virtual size_t host_copy_string(std::string_view from, std::span<char> to) = 0;                 // 8Eh
  virtual std::array<char, 11> host_name_to_fixed(std::string_view name) = 0;                     // 90h
  virtual std::string host_fixed_to_name(std::span<const char, 11> fixed) = 0;                    // 96h
  virtual void host_string_lower(std::span<char> text) = 0;                                       // 98h
  virtual void host_string_upper(std::span<char> text) = 0;                                       // 9Eh
  virtual uint16_t host_string_length(std::string_view text) = 0;                                 // A0h
  virtual int host_order_names(std::string_view a, std::string_view b) = 0;                       // A2h
  virtual bool host_match_prefix(std::string_view prefix, std::string_view text) = 0;             // A4h
  virtual size_t host_string_end(std::string_view text) = 0;                                      // A6h

  // Service ACh with plain-number arguments; the typed forms below take buffers.
  virtual CommandRegs host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) = 0;

  // Host commands.
  virtual void host_module_begin() = 0;                                                           // 01h
  virtual void host_module_end() = 0;                                                             // 02h
  virtual bool host_first_tagged(TagBuffer& buffer) = 0;                                          // 03h
  virtual bool host_next_tagged(TagBuffer& buffer) = 0;                                           // 04h
  virtual void host_untag_current() = 0;                                                          // 05h
  virtual void host_idle() = 0;                                                                   // 07h
  virtual void host_work_end() = 0;                                                               // 08h
  virtual void host_work_begin() = 0;                                                             // 09h
  virtual void host_refresh_files() = 0;                                                          // 0Ah
  virtual bool host_key_waiting() = 0;                                                            // 0Ch
  virtual uint16_t host_read_key() = 0;                                                           // 0Dh
  virtual void host_get_edit_text(std::span<char> buffer) = 0;                                    // 0Eh
  virtual void host_set_edit_text(std::string_view text) = 0;                                     // 0Fh
  virtual CommandRegs host_mouse_state() = 0;                                                     // 10h
  virtual void host_pointer_hide() = 0;                                                           // 11h
  virtual bool host_tick_elapsed() = 0;                                                           // 12h
  virtual CommandRegs host_mouse_position() = 0;                                                  // 16h
  virtual CommandRegs host_mouse_state_other() = 0;                                               // 17h
  virtual void host_wait_button_release() = 0;                                                    // 18h
  virtual uint16_t host_poll_command() = 0;                                                       // 19h
  virtual uint16_t host_box(uint16_t function, const BoxArgument& argument) = 0;                  // 1Ah
  virtual uint16_t host_input_dialog(ScriptRef first, ScriptRef second) = 0;                      // 1Bh
  virtual uint16_t host_line_input(const LineInputParams& params) = 0;                            // 1Ch
  virtual void host_file_changed(std::string_view full_path) = 0;                                 // 1Dh
  virtual void host_box_done() = 0;                                                               // 1Eh
  virtual void host_resume_dialog() = 0;                                                          // 1Fh
  virtual CommandRegs host_mouse_info() = 0;                                                      // 20h
  virtual void host_screen_begin() = 0;                                                           // 21h
  virtual void host_screen_end() = 0;                                                             // 22h
  virtual void host_pointer_show() = 0;                                                           // 23h
  virtual void host_mouse_event_done() = 0;                                                       // 24h
  virtual uint16_t host_history_segment() = 0;                                                    // 25h

  // host_query items (command 26h).
  virtual void host_query_show_progress(const ProgressRecord& progress) = 0;                      // 0
  virtual bool host_query_pick_directory(std::span<char> path) = 0;                               // 1
  virtual void host_query_child_run(uint8_t dl) = 0;                                              // 2
  virtual uint16_t host_query_menu_help_setting() = 0;                                            // 3
  virtual void host_query_help_line(uint16_t bx) = 0;                                             // 4
  virtual uint16_t host_query_menu_flash() = 0;                                                   // 5
  // The host's work directory, or none (AX = FFFFh).
  virtual std::optional<std::string> host_query_work_directory() = 0;                             // 6
  virtual std::string host_query_file_description(std::string_view name) = 0;                     // 7
  virtual PrintJob host_query_print_begin(std::string_view title) = 0;                            // 8
  virtual void host_query_print_end() = 0;                                                        // 9
};

}  // namespace vxr::host
