// The host's numbered services and host commands, one typed method each.
// On DOS a module loads a service number into BP and calls the far entry the
// interface block names; here the module holds a HostServices and calls the
// method of the same name. Registers become arguments and results; a carry
// flag becomes a DOS error code in HostResult. Rows and columns are 1-based
// unless a method says otherwise.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/host_service_table.h"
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
// The 11-byte fixed form of a name (services 90h and 96h).
using FixedName = std::array<char, 11>;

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
  bool secret = false;            // a password: typed masked, never in a history list
  // The characters the field takes (empty: all); others are passed over as
  // they are typed. Keys without a character (arrows, F-keys) always pass.
  std::function<bool(uint8_t)> accepts;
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
  dos::CritHandler old_handler;  // kept by the host with old_vector, put back by the unhook
  bool hooked = false;
};

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Service ACh with plain-number arguments; the typed forms take buffers.
  virtual CommandRegs host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) = 0;

#define VXR_DECLARE_HOST_SERVICE(kind, number, ret, name, params, args) virtual ret name params = 0;
  VXR_HOST_SERVICES(VXR_DECLARE_HOST_SERVICE)
#undef VXR_DECLARE_HOST_SERVICE
};

}  // namespace vxr::host
