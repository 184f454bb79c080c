// The compare screen: two panes scrolled together over the comparison's
// rows, the name frames, tab expansion and the differential colouring.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "compare/compare_screen.h"
#include "compare/comparison.h"
#include "compare/navigation.h"
#include "compare/settings.h"

namespace vxr::compare {

inline constexpr int EXPAND_BUFFER = 254;
inline constexpr int MAX_HORIZONTAL_OFFSET = 80;
inline constexpr int PANE_TOP = 4;

struct DisplayState {
  int top_row = 0;
  int last_row = 0;
  int horizontal_offset = 0;
  int pane1_first = PANE_TOP, pane2_first = PANE_TOP;
  int pane1_height = 22, pane2_height = 22;
  int screen_rows = 25;
  bool mode_change_pending = true;
  int horizontal_rows = 0;   // screen rows the horizontal split was laid out for; 0 = not yet
  ColourSet colours{0x1F, 0x07, 0x4F};
};

// What the panes show: both files' lines and the row table.
struct PaneSource {
  const LineIndex* files[2];
  const DiffLineTables* tables;
  bool truncated;
};

ViewPosition view_position(const DisplayState& d);
void apply_view_position(DisplayState& d, const ViewPosition& v);

// Lays the panes out; a move of -1 or +1 shifts the horizontal divider.
// False when the move is refused.
bool set_pane_geometry(DisplayState& d, const CompareSettings& s, int move);

// Tabs to blanks up to the next multiple of the width (0: tabs kept); the
// rest of the buffer is blanks. Returns the expanded length.
int expand_tabs(std::string_view line, char* buffer, int size, int tab_width);

// A name shortened to width: its first part, "\...", then the trailing
// components that fit.
std::string print_short_path(const std::string& name, int width);

// The line of a file shown in a row, or NO_LINE (also for rows past a
// file's end).
uint16_t row_line(const PaneSource& p, int file, int row);

void draw_frames(CompareScreen& scr, const DisplayState& d, const CompareSettings& s, const std::string& name1,
                 const std::string& name2, bool truncated);
void draw_panes(CompareScreen& scr, const DisplayState& d, const CompareSettings& s, const PaneSource& p);

}  // namespace vxr::compare
