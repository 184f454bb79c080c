// Settings and limits of the file compare program, and the patch area that
// carries its colours inside the executable.
#pragma once
#include <cstdint>

namespace vxr::compare {

// Rows and lines are counted from 0; 12345 of them (0..12344) at most.
inline constexpr uint16_t ROW_LIMIT = 12345;
inline constexpr uint16_t NO_LINE = 12345;      // "no line in this row"
inline constexpr int TABLE_ENTRIES = 12346;

// Exit codes a batch file sees.
inline constexpr int EXIT_NO_DIFFERENCES = 0;   // also Enter, Space at the end, right click
inline constexpr int EXIT_HELP_OR_SYNTAX = 1;
inline constexpr int EXIT_NO_FILE = 2;
inline constexpr int EXIT_ESCAPE = 3;
inline constexpr int EXIT_NO_MEMORY = 4;

struct CompareSettings {
  uint16_t matching_count = 4;    // K: lines that must agree to end a difference
  uint16_t resync_window = 100;   // N: lines searched in each file
  bool case_sensitive = true;
  bool compress_white = false;
  bool compress_blank = false;
  bool vertical_split = true;
  bool progress_dots = true;
  bool sync_polarity = false;
  bool differential = false;
  bool line_numbers = true;
  bool black_white = false;
  bool tall = false;
  bool oldest_backup_first = false;
  bool pause = false;
  uint16_t tab_width = 8;
};

inline constexpr uint16_t WINDOW_SHORT = 100;
inline constexpr uint16_t WINDOW_LONG = 500;

// The patch area: three colour bytes, the marker text an outside tool looks
// for, then the first-comparison flag word and the default K and N words.
inline constexpr char PATCH_MARKER[] = "CONFIG: Previous three bytes are color patch points.";
inline constexpr int PATCH_MARKER_SIZE = sizeof PATCH_MARKER;  // with its NUL
inline constexpr int PATCH_AREA_SIZE = 3 + PATCH_MARKER_SIZE + 6;

struct ColourSet {
  uint8_t equal;        // index 0: equal lines, equal characters
  uint8_t frame;        // index 1: numbers, name boxes, "F1=Help", empty rows
  uint8_t different;    // index 2: differing lines and characters
};
inline constexpr ColourSet BLACK_WHITE_COLOURS = {0x0F, 0x07, 0x70};
inline constexpr ColourSet MONOCHROME_COLOURS = {0x0F, 0x07, 0x70};

// The bytes as they stand in the executable (patched or not).
const uint8_t* patch_area();
ColourSet patch_colours();

// Defaults: the table's values with K and N taken from the patch area.
CompareSettings default_settings();

// One option character; true when it is one. Upper case folds to lower case.
// "?" is not handled here: the caller shows the help for it.
bool parse_compare_options(CompareSettings& s, char c);

}  // namespace vxr::compare
