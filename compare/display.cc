/*
 * Draws the two file names and the two panes, side by side or one above the other.
 * set_pane_geometry has to run first, since the drawing takes its rows and heights from the
 * display state. draw_panes turns each screen row into a table row, looks up a line per file with
 * row_line, expands its tabs and writes a slice starting at the horizontal offset. Both drawing
 * functions flush once, at their end.
 */
#include "compare/display.h"

#include <algorithm>
#include <cstring>

#include "compare/format_output.h"

namespace vxr::compare {

namespace {

constexpr int PANE2_COLUMN = 42;

// Line numbers take five columns, so 34 + 5 fills the same 39 columns as a pane without them, and
// 75 + 5 the same 80.
int text_width(const CompareSettings& s) {
  if (s.vertical_split) return s.line_numbers ? 34 : 39;
  return s.line_numbers ? 75 : 80;
}

// The text is padded with blanks up to EXPAND_BUFFER, so a slice may reach past length, but offset
// plus width must stay inside the buffer.
struct ExpandedLine {
  char text[EXPAND_BUFFER];
  int length = 0;
};

void expand(const PaneSource& p, int file, uint16_t line, int tab_width, ExpandedLine& out) {
  out.length = expand_tabs(p.files[file]->line(line), out.text, EXPAND_BUFFER, tab_width);
}

// Characters [offset, offset + width) of a line in one attribute.
void write_text(CompareScreen& scr, const ExpandedLine& e, int offset, int width, uint8_t attr) {
  scr.set_attribute(attr);
  scr.write(std::string_view(e.text + offset, size_t(width)));
}

// Differential colouring: a character differs when the other line has
// ended or holds another character there; past both ends it is padding.
void write_differential(CompareScreen& scr, const ExpandedLine& mine, const ExpandedLine& other, int offset,
                        int width, const ColourSet& c) {
  // Comparing "abc" with "ab", position 2 differs on both sides, so the shorter line shows a blank
  // in the different colour there. From position 3 on both have ended and the equal colour is
  // used.
  for (int i = offset; i < offset + width; ++i) {
    bool beyond = i >= mine.length && i >= other.length;
    bool differs = !beyond && (i >= other.length || mine.text[i] != other.text[i]);
    scr.set_attribute(differs ? c.different : c.equal);
    scr.write(std::string_view(mine.text + i, 1));
  }
}

void write_number(CompareScreen& scr, const CompareSettings& s, uint16_t line, uint8_t attr) {
  if (!s.line_numbers) return;
  scr.set_attribute(attr);
  scr.write(format_output("%4d ", {line + 1}));
}

}  // namespace

ViewPosition view_position(const DisplayState& d) { return {d.last_row, d.pane1_height, d.horizontal_offset}; }

// Only the horizontal offset is taken back; changes to the other fields of v do not reach the
// display state.
void apply_view_position(DisplayState& d, const ViewPosition& v) { d.horizontal_offset = v.horizontal_offset; }

bool set_pane_geometry(DisplayState& d, const CompareSettings& s, int move) {
  d.pane1_first = PANE_TOP;
  if (s.vertical_split) {
    d.pane2_first = PANE_TOP;
    d.pane1_height = d.pane2_height = d.screen_rows - 3;
    // Side by side there is no split to move, so a move is refused.
    return move == 0;
  }
  // The even split is worked out only when the screen height has changed, so a split the user
  // moved survives later calls. For 25 rows, c is 9: pane 2 starts at row 16 with 10 rows and ends
  // at row 25, the other 6 rows going to the two boxes.
  if (d.horizontal_rows != d.screen_rows) {
    int c = (d.screen_rows - 6) / 2;
    d.pane1_height = c;
    d.pane2_first = c + 7;
    d.pane2_height = d.screen_rows - c - 6;
    d.horizontal_rows = d.screen_rows;
  }
  if (move == 0) return true;
  // Both panes keep at least two rows. A refused move changes nothing; from heights 9 and 10 a
  // move of 8 still works, 9 does not.
  if (d.pane1_height + move < 2 || d.pane2_height - move < 2) return false;
  d.pane1_height += move;
  d.pane2_first += move;
  d.pane2_height -= move;
  return true;
}

int expand_tabs(std::string_view line, char* buffer, int size, int tab_width) {
  int n = 0;
  for (char c : line) {
    if (c == '\t' && tab_width != 0) {
      // Moves to the next tab stop, at least one column on: with width 8, column 3 goes to 8 and
      // column 8 to 16. A stop beyond the buffer ends the line.
      int next = (n / tab_width + 1) * tab_width;
      if (next > size) break;
      while (n < next) buffer[n++] = ' ';
      continue;
    }
    if (n >= size) break;
    buffer[n++] = c;
  }
  std::memset(buffer + n, ' ', size_t(size - n));
  return n;
}

std::string print_short_path(const std::string& name, int width) {
  if (int(name.size()) <= width) return name;
  size_t first = name.find_first_of("\\/");
  if (first == std::string::npos) return name.substr(name.size() - size_t(width));
  std::string head = name.substr(0, first);
  const char sep = name[first];
  // The 4 stands for one separator and "...". For "C:\work\project\src\main.c" and width 20 the
  // budget is 14: "\src\main.c" takes 11 and fits, "\project" would make it 19, so the result is
  // "C:\...\src\main.c".
  int budget = width - 4 - int(head.size());
  size_t cut = name.size();
  for (;;) {
    size_t p = name.find_last_of("\\/", cut - 1);
    if (p == std::string::npos || p <= first || int(name.size() - p) > budget) break;
    cut = p;
  }
  if (cut == name.size()) {
    // Not even the last component fits: keep its end.
    std::string tail = name.substr(name.find_last_of("\\/"));
    return head + sep + "..." + tail.substr(tail.size() - size_t(std::max(budget, 0)));
  }
  return head + sep + "..." + name.substr(cut);
}

uint16_t row_line(const PaneSource& p, int file, int row) {
  if (row < 0 || row >= TABLE_ENTRIES) return NO_LINE;
  uint16_t n = file == 0 ? p.tables->file1_line[row] : p.tables->file2_line[row];
  // Also turns a line number at or past the file's end into NO_LINE, so callers need only one
  // test.
  return n < p.files[file]->count() ? n : NO_LINE;
}

void draw_frames(CompareScreen& scr, const DisplayState& d, const CompareSettings& s, const std::string& name1,
                 const std::string& name2, bool truncated) {
  scr.set_attribute(d.colours.frame);
  scr.box(1, 1, 3, 80);
  if (s.vertical_split) {
    scr.go_to(2, 3);
    scr.write(print_short_path(name1, 37));
    scr.go_to(2, PANE2_COLUMN);
    scr.write(print_short_path(name2, 37));
  } else {
    scr.go_to(2, 3);
    scr.write(print_short_path(name1, 76));
    scr.box(d.pane2_first - 3, 1, d.pane2_first - 1, 80);
    scr.go_to(d.pane2_first - 2, 3);
    scr.write(print_short_path(name2, 76));
  }
  // Written after the box, because it overwrites part of the top border.
  scr.go_to(1, 71);
  scr.write("F1=Help");
  if (truncated) {
    // The row table is full: what follows was not compared.
    scr.set_attribute(d.colours.different);
    scr.go_to(3, 3);
    scr.write(" Only the first 12345 rows are compared ");
  }
  scr.flush();
}

void draw_panes(CompareScreen& scr, const DisplayState& d, const CompareSettings& s, const PaneSource& p) {
  const int width = text_width(s);
  const int offset = d.horizontal_offset;
  const int rows = std::max(d.pane1_height, d.pane2_height);
  const ColourSet& c = d.colours;
  ExpandedLine lines[2];
  for (int n = 0; n < rows; ++n) {
    const int a = d.top_row + n;
    const bool flagged = a < TABLE_ENTRIES && (p.tables->flags[a] & ROW_DIFFERS);
    const uint16_t line1 = row_line(p, 0, a), line2 = row_line(p, 1, a);
    bool pane2_done = false;
    for (int pane = 0; pane < 2; ++pane) {
      const int height = pane == 0 ? d.pane1_height : d.pane2_height;
      if (n >= height || (pane == 1 && pane2_done)) continue;
      const int row = pane == 0 ? d.pane1_first + n : (s.vertical_split ? d.pane1_first + n : d.pane2_first + n);
      const int col = (pane == 1 && s.vertical_split) ? PANE2_COLUMN : 1;
      const uint16_t line = pane == 0 ? line1 : line2;
      scr.go_to(row, col);
      // The blanks have to be written, or text from an earlier drawing would stay in the row. The
      // dash field is five columns wide, like a line number.
      if (line == NO_LINE) {
        scr.set_attribute(c.frame);
        if (s.line_numbers) scr.write("   - ");
        scr.write_repeated(' ', width);
        continue;
      }
      // Colouring by character needs both lines, so both sides are drawn in one go and pane 2 is
      // then skipped for this row. Where pane 2 is too short to show the row, or has no line in
      // it, pane 1 falls back to one colour for the whole line.
      if (pane == 0 && s.differential && flagged && n < d.pane2_height && line2 != NO_LINE) {
        expand(p, 0, line1, s.tab_width, lines[0]);
        expand(p, 1, line2, s.tab_width, lines[1]);
        for (int side = 0; side < 2; ++side) {
          const int r = side == 0 ? row : (s.vertical_split ? row : d.pane2_first + n);
          scr.go_to(r, side == 1 && s.vertical_split ? PANE2_COLUMN : 1);
          if (s.line_numbers) {
            scr.set_attribute(c.different);
            scr.write(format_output("%4d", {(side == 0 ? line1 : line2) + 1}));
            scr.set_attribute(c.frame);
            scr.write(" ");
          }
          write_differential(scr, lines[side], lines[1 - side], offset, width, c);
        }
        pane2_done = true;
        continue;
      }
      write_number(scr, s, line, c.frame);
      expand(p, pane, line, s.tab_width, lines[pane]);
      write_text(scr, lines[pane], offset, width, flagged ? c.different : c.equal);
    }
  }
  scr.flush();
}

}  // namespace vxr::compare
