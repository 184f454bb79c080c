// The hex editor's record and its operations on the file: one window of
// 4096 bytes with its lines of 16 bytes, the moves of the window and of the
// cursor, typing into the hex or the character pane, undo and the save in
// place. The screen, keys and boxes are the module's (hex_editor.cc); this
// part only reads and writes through the callbacks it is given.
#pragma once

#include <cstdint>
#include <functional>

#include "viewer/file_view.h"

namespace vxr::viewer {

inline constexpr int HEX_EDIT_WINDOW = 4096, HEX_EDIT_LINE = 16;
// Every line of a full window fits the line table (256 lines of 80 bytes),
// so the last byte of any file can be reached.
inline constexpr int HEX_EDIT_LINES = HEX_EDIT_WINDOW / HEX_EDIT_LINE;
// Text index of the first hex digit, and of the characters, in a line.
inline constexpr int HEX_DIGITS_AT = 10, HEX_CHARS_AT = 63;

// Writes count bytes at a file offset; the count written, or -1.
using WriteAt = std::function<int(uint64_t offset, const uint8_t* bytes, int count)>;

enum class SaveAnswer { YES, NO, CANCEL };
enum class SaveResult { SAVED, WRITE_FAILURE, DISK_FULL };

struct HexEdit {
  uint8_t buffer[HEX_EDIT_WINDOW] = {};
  uint8_t original[HEX_EDIT_WINDOW] = {};  // the window as read: what a save compares with
  uint64_t file_size = 0;
  uint64_t window_offset = 0;
  int window_length = 0;
  bool at_end = false;
  int line_count = 0;
  int first_line = 0;   // line shown on the window's first row
  int rows = 19;        // window rows
  int cursor_row = 0;   // 0 = the window's first row
  int cursor_byte = 0;  // 0 to 15
  bool low_nibble = false;
  bool ascii_pane = false;
  bool modified = false;
  bool redraw = true;
  bool read_failed = false;
  ReadAt read;
  WriteAt write;
  // The save question before a window move or the end. YES has saved (or
  // answers CANCEL when the save failed, the changes kept).
  std::function<SaveAnswer(HexEdit&)> ask_save;
};

// Reads the window at offset, asking first when the window is modified.
// False when the move was cancelled (the window stays as it is) or the read
// failed or came back short (read_failed is set).
bool read_hex_window(HexEdit& e, uint64_t offset);

// The line's text (79 characters at most, NUL-ended) as the screen shows it.
int hex_line_text(const HexEdit& e, int line, char* out);

uint64_t first_row_position(const HexEdit& e);
uint64_t cursor_position(const HexEdit& e);

// Window moves; each answers whether it moved.
bool hex_line_up(HexEdit& e);
bool hex_line_down(HexEdit& e);
bool hex_page_up(HexEdit& e);
bool hex_page_down(HexEdit& e);
bool hex_go_start(HexEdit& e);
bool hex_go_end(HexEdit& e);

// Cursor keys, as the keys of the same names.
void cursor_up(HexEdit& e);
void cursor_down(HexEdit& e);
void cursor_left(HexEdit& e);
void cursor_right(HexEdit& e);
void cursor_page_up(HexEdit& e);
void cursor_page_down(HexEdit& e);
void cursor_home(HexEdit& e);
void cursor_end(HexEdit& e);
void switch_pane(HexEdit& e);

// A typed character: false when the pane does not take it (a non-hex
// digit in the hex pane).
bool type_character(HexEdit& e, uint8_t c);

// F8: the window read again at its offset, the changes dropped, the first
// row kept.
void undo_changes(HexEdit& e);

// Writes the changed runs of the window in place; the length of the file
// never changes. Modified stays set when a write fails.
SaveResult save_changes(HexEdit& e);

}  // namespace vxr::viewer
