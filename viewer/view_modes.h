// The window of the file the viewer holds, its line table, and the five
// formatters that turn the window into display lines; the status text and
// the automatic choice of a mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vxr::viewer {

enum ViewMode : int { VIEW_ASCII = 0, VIEW_WRAP = 1, VIEW_DUMP = 2, VIEW_HEX = 3, VIEW_PACK = 4 };

constexpr int WINDOW_BYTES = 12288;
constexpr int HEX_WINDOW_BYTES = 4096;
constexpr int LINE_TABLE_SIZE = 1024;
constexpr int LINE_TEXT_BYTES = 12288;
constexpr int ASCII_LINE_MAX = 254;
constexpr uint8_t MASK_NONE = 0xFF;
constexpr uint8_t MASK_7BIT = 0x7F;

// One window of the file; positions are 64-bit so files of 4 GiB and more
// keep their arithmetic.
struct FileWindow {
  uint8_t buffer[WINDOW_BYTES + 1];  // NUL after the bytes read
  uint64_t start = 0;
  int length = 0;
  bool at_end = false;      // the window holds the end of the file
  bool end_shown = false;   // the formatter reached the window's end, and it is the file's
};

struct LineEntry {
  int text = -1;        // index of the line's text in the text area; -1: no line
  int offset = 0;       // window offset of the line's first byte
  int mark_start = -1;  // index into the line's text of a hit or gather mark; -1: none
  int mark_end = -1;
};

struct LineTable {
  LineEntry lines[LINE_TABLE_SIZE];
  char text[LINE_TEXT_BYTES];
  int count = 0;

  const char* line_text(int i) const {
    return i >= 0 && i < count && lines[i].text >= 0 ? text + lines[i].text : nullptr;
  }
};

struct FormatSettings {
  uint8_t mask = MASK_NONE;
  int ascii_tab = 8;  // 8 or 4
  int wrap_tab = 4;   // 4 or 1
  int width = 80;     // 80, or 62 embedded
};

// Clears the table and fills it from the window in the given mode; sets
// window.end_shown when the whole window was formatted and it ends the file.
void format_lines(ViewMode mode, const FormatSettings& settings, FileWindow& window, LineTable& table);

// One hex line into out (NUL-ended): a blank, the low 24 bits of position
// as six digits, three blanks, 16 bytes as two digits and a blank each (one
// more blank after every fourth; blanks past count), a blank, the bytes as
// characters (NUL, and under the 7-bit mask a byte that is no character,
// as FAh). Returns its length (79 for 16 bytes).
inline constexpr int HEX_LINE_TEXT = 79;
int format_hex_line(const uint8_t* bytes, int count, uint64_t position, uint8_t mask, char* out);

// The window length a mode reads: 4096 bytes in VIEW_HEX, else 12288.
int window_bytes_for(ViewMode mode);

// Row 1's status text from column 63.
const char* mode_status_text(ViewMode mode);
std::string status_text(ViewMode mode, uint8_t mask, bool formatted_view);

struct ModeChoice {
  ViewMode mode;
  uint8_t mask;
};

// The automatic choice from the file's extension and its first bytes
// (at most 4096, read from offset 0); whole_file: those bytes are the file.
ModeChoice choose_view_mode(std::string_view extension, const uint8_t* bytes, int count, bool whole_file,
                            ModeChoice current);

}  // namespace vxr::viewer
