// The viewer's position in a file: one window read from it, the line table
// made from the window, the top line on the screen, and the moves through
// the file that read and format the window again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/view_modes.h"

namespace vxr::viewer {

// Reads up to count bytes at a file offset; the count read, or -1.
using ReadAt = std::function<int(uint64_t offset, uint8_t* buffer, int count)>;

struct FileView {
  FileWindow window;
  LineTable table;
  ViewMode mode = VIEW_ASCII;
  FormatSettings settings;
  uint64_t file_size = 0;
  int top = 0;          // table index of the first line on the screen
  int rows = 20;        // text rows on the screen
  int columns = 80;
  int horizontal = 0;   // characters skipped at every line's left
  bool read_failed = false;
  ReadAt read;
  // When not empty, every format marks the first hit of this prepared
  // search pattern in each line.
  std::string search_pattern;
};

// Reads the window at window.start and formats it (top := 0). False when
// the read failed: the viewer then ends.
bool load_window(FileView& view);

uint64_t line_position(const FileView& view, int line);
uint64_t top_position(const FileView& view);

// Each move answers whether the view moved.
bool line_up(FileView& view);
bool line_down(FileView& view);
bool page_up(FileView& view);
bool page_down(FileView& view);
bool go_top(FileView& view);
bool go_end(FileView& view);
bool scroll_left(FileView& view, bool embedded = false);
bool scroll_right(FileView& view, bool embedded = false);
// After a change of mode, mask or tab: the top line stays the same file line.
bool reposition(FileView& view);

struct PositionBar {
  int first_column;  // 1-based
  int width;         // 0: no bar (empty file)
};
PositionBar position_bar(const FileView& view);

}  // namespace vxr::viewer
