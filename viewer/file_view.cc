/*
 * Keeps a bounded window of a file in memory, together with the table of lines made from it and
 * the index of the line at the screen's top. A line move first tries to change only that index;
 * when the table gives out, it shifts the window, reads and formats again, and finds the top line
 * anew, because indexes do not survive a reload while file offsets do. Page moves and the move to
 * the end repeat the single-line moves, so they inherit their limits.
 */
#include "viewer/file_view.h"

#include <algorithm>

#include "viewer/search.h"

namespace vxr::viewer {

namespace {

constexpr int HEX_BACK_STEP = 1024, TEXT_BACK_STEP = 3072, FORWARD_STEP = 1024, END_TAIL = 2048;
constexpr int HORIZONTAL_LIMIT = 258, HORIZONTAL_STEP = 2, BAR_COLUMNS = 80;
constexpr int64_t NO_VISIBLE_SPAN = 10000;

bool read_and_format(FileView& v) {
  FileWindow& w = v.window;
  int want = window_bytes_for(v.mode);
  // This test comes first because the subtraction below is unsigned and would wrap for a start
  // past the file's end.
  if (w.start >= v.file_size) want = 0;
  else want = int(std::min<uint64_t>(uint64_t(want), v.file_size - w.start));
  int got = want > 0 && v.read ? v.read(w.start, w.buffer, want) : 0;
  if (got < 0) {
    v.read_failed = true;
    got = 0;
  }
  w.length = std::min(got, WINDOW_BYTES);
  // The NUL goes one past the data, so the buffer needs room for WINDOW_BYTES + 1 bytes.
  w.buffer[w.length] = 0;
  w.at_end = w.start + uint64_t(w.length) >= v.file_size;
  format_lines(v.mode, v.settings, w, v.table);
  if (!v.search_pattern.empty()) mark_search_hits(v.mode, v.search_pattern, v.table);
  v.top = 0;
  return !v.read_failed;
}

}  // namespace

bool load_window(FileView& view) { return read_and_format(view); }

uint64_t line_position(const FileView& view, int line) {
  if (line < 0 || line >= view.table.count) return view.window.start + uint64_t(view.window.length);
  return view.window.start + uint64_t(view.table.lines[line].offset);
}

uint64_t top_position(const FileView& view) {
  return view.table.count ? line_position(view, view.top) : view.window.start;
}

bool line_up(FileView& v) {
  // Past a window start inside the file, line 0 may be the tail of a line
  // cut by the window: the window moves back instead of showing it.
  const int first_whole = v.window.start != 0 ? 1 : 0;
  if (v.top > first_whole) {
    --v.top;
    return true;
  }
  if (v.window.start == 0) return false;
  uint64_t old_top = top_position(v);
  uint64_t back = v.mode == VIEW_HEX ? HEX_BACK_STEP : TEXT_BACK_STEP;
  // In a text mode a start of 5000 goes back to 1928, and one of 2000 stops at 0 instead of
  // wrapping.
  v.window.start = v.window.start > back ? v.window.start - back : 0;
  read_and_format(v);
  // The line before the first one at or after the old top comes to the top.
  int found = -1;
  for (int i = 1; i < v.table.count && found < 0; ++i)
    if (line_position(v, i) >= old_top) found = i;
  v.top = found > 0 ? found - 1 : std::max(v.table.count - 1, 0);
  return top_position(v) != old_top;
}

bool line_down(FileView& v) {
  const bool end_shown = v.window.end_shown;
  // The table's last line may be cut by the window, so it is scrolled in only when end_shown is
  // set. With 20 rows and top 0, a table of 22 lines scrolls in place, while one of 21 needs a
  // reload first.
  if (end_shown || v.top + v.rows + 1 < v.table.count) {
    if (v.top + v.rows < v.table.count) {
      ++v.top;
      return true;
    }
    return false;
  }
  uint64_t old_top = top_position(v);
  if (v.table.count > 0 && v.table.lines[v.top].offset != 0) {
    v.window.start = old_top;
  } else {
    v.window.start = std::min(v.window.start + FORWARD_STEP, v.file_size);
  }
  read_and_format(v);
  v.top = std::min(1, std::max(v.table.count - 1, 0));
  return top_position(v) != old_top;
}

bool page_up(FileView& v) {
  bool moved = false;
  for (int i = 0; i < v.rows - 1; ++i) {
    if (!line_up(v)) break;
    moved = true;
  }
  return moved;
}

bool page_down(FileView& v) {
  bool moved = false;
  for (int i = 0; i < v.rows - 1; ++i) {
    if (!line_down(v)) break;
    moved = true;
  }
  return moved;
}

bool go_top(FileView& v) {
  uint64_t before = top_position(v);
  v.horizontal = 0;
  if (v.window.start != 0) {
    v.window.start = 0;
    read_and_format(v);
  } else {
    v.top = 0;
  }
  return top_position(v) != before;
}

bool go_end(FileView& v) {
  uint64_t before = top_position(v);
  int before_top = v.top;
  v.horizontal = 0;
  if (!v.window.at_end) {
    v.window.start = v.file_size > END_TAIL ? v.file_size - END_TAIL : 0;
    read_and_format(v);
  }
  while (line_down(v)) {
  }
  return top_position(v) != before || v.top != before_top;
}

bool scroll_right(FileView& v, bool embedded) {
  if (v.mode != VIEW_ASCII && !embedded) return false;
  // With 80 columns the bound is 178, so the last offset reached is 176.
  if (v.horizontal + HORIZONTAL_STEP >= HORIZONTAL_LIMIT - v.columns) return false;
  v.horizontal += HORIZONTAL_STEP;
  return true;
}

bool scroll_left(FileView& v, bool embedded) {
  if (v.mode != VIEW_ASCII && !embedded) return false;
  if (v.horizontal <= 0) return false;
  v.horizontal -= HORIZONTAL_STEP;
  return true;
}

bool reposition(FileView& v) {
  // The table still holds the offsets of the old format here, so the position must be taken before
  // formatting again.
  v.window.start = top_position(v);
  return read_and_format(v);
}

PositionBar position_bar(const FileView& v) {
  if (v.file_size == 0) return {1, 0};
  if (v.file_size <= BAR_COLUMNS) return {1, BAR_COLUMNS};
  int64_t visible;
  if (v.top + v.rows < v.table.count) visible = int64_t(line_position(v, v.top + v.rows) - top_position(v));
  else visible = v.table.count ? int64_t(line_position(v, v.table.count - 1)) - int64_t(top_position(v)) : 0;
  if (visible <= 0) visible = NO_VISIBLE_SPAN;
  // More than 80 bytes are certain at this point, so the quotient is at least 1 and the divisions
  // below are defined.
  uint64_t per_column = v.file_size / 81;
  uint64_t top = top_position(v);
  // Rounds up: with 8100 bytes a column stands for 100, so a top at 4050 gives column 41, and 1000
  // visible bytes give a width of 10.
  int64_t first = int64_t((top + per_column - 1) / per_column);
  first = std::clamp<int64_t>(first, 1, BAR_COLUMNS);
  int64_t width = std::max<int64_t>(1, visible / int64_t(per_column));
  width = std::min<int64_t>(width, BAR_COLUMNS + 1 - first);
  return {int(first), int(width)};
}

}  // namespace vxr::viewer
