/*
 * Interprets a menu window held as one block of bytes: a fixed header, a table of fixed-size
 * items, then zero-terminated strings. Drawing, key handling and mouse lookup go through the
 * readers, which check item indexes and text offsets against the block's size. Items are numbered
 * from 1, and 0 means none. window_key does not draw: it updates the current item in the record
 * and leaves its result in WIN_CHANGE. File lookup steps over records laid end to end by their
 * length words, and build_window_record writes the same layout from a spec.
 */
#include "lib/window_record.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/bios/keys.h"

namespace vxr::lib {

namespace {

uint8_t ascii_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

}  // namespace

// ---- Reading the record -----------------------------------------------------------

bool WindowRecord::valid() const {
  return b_.size() >= WIN_ITEMS && b_.size() >= WIN_ITEMS + size_t(byte(WIN_COUNT)) * WIN_ITEM_SIZE;
}

std::string_view WindowRecord::text_at(size_t off) const {
  if (off >= b_.size()) return {};
  const char* p = reinterpret_cast<const char*>(b_.data()) + off;
  std::string_view rest(p, b_.size() - off);
  return rest.substr(0, rest.find('\0'));
}

std::string_view WindowRecord::name() const {
  std::string_view n = text_at(WIN_NAME);
  return n.substr(0, std::min(n.size(), WIN_NAME_SIZE - 1));
}

uint8_t WindowRecord::item_count() const {
  if (b_.size() < WIN_ITEMS) return 0;
  // Only items that fit whole are counted, so a record cut short can still be read: room for 3
  // items and a stored count of 5 give 3.
  size_t fit = (b_.size() - WIN_ITEMS) / WIN_ITEM_SIZE;
  return uint8_t(std::min<size_t>(byte(WIN_COUNT), fit));
}

WindowItem WindowRecord::item(uint8_t index) const {
  if (index == 0 || index > item_count()) return {};
  size_t p = WIN_ITEMS + size_t(index - 1) * WIN_ITEM_SIZE;
  return {byte(p), byte(p + 1), byte(p + 2), byte(p + 3), word(p + 4), word(p + 6)};
}

std::string_view WindowRecord::raw_item_text(uint8_t index) const {
  WindowItem it = item(index);
  return it.text_offset ? text_at(it.text_offset) : std::string_view();
}

std::string_view WindowRecord::item_text(uint8_t index) const {
  std::string_view t = raw_item_text(index);
  if (!(flags() & WF_LITERAL) && !t.empty() && t[0] == '%') t.remove_prefix(1);
  return t;
}

std::string_view WindowRecord::item_status(uint8_t index) const {
  WindowItem it = item(index);
  if (!it.text_offset) return {};
  // The status follows the text's zero byte. The raw length is used because item_text may have
  // dropped a leading %, which would put the start one byte early.
  return text_at(it.text_offset + raw_item_text(index).size() + 1);
}

std::string_view WindowRecord::item_commands(uint8_t index) const {
  WindowItem it = item(index);
  if (!it.text_offset) return {};
  return text_at(it.text_offset + raw_item_text(index).size() + 1 + item_status(index).size() + 1);
}

std::string_view WindowRecord::title() const {
  return text_at(WIN_ITEMS + size_t(item_count()) * WIN_ITEM_SIZE);
}

void WindowRecord::set_current(uint8_t index) {
  // The value word mirrors the current item's value, so writing WIN_CURRENT alone would leave the
  // two out of step.
  set_byte(WIN_CURRENT, index);
  set_word(WIN_VALUE, item(index).value);
}

std::optional<size_t> item_hot_letter(const WindowRecord& w, uint8_t index) {
  WindowItem it = w.item(index);
  std::string_view raw = w.raw_item_text(index), shown = w.item_text(index);
  // Bits 2 to 5 hold a position in the shown text, counted from 1: flags of 0Dh give 3, so the
  // result is index 2. Zero means the letter is found by the scan below.
  unsigned pos = (it.flags >> 2) & 15;
  if (pos) {
    if (pos - 1 < shown.size()) return pos - 1;
    return std::nullopt;
  }
  size_t skipped = raw.size() - shown.size();
  // Takes the first character that is not a blank, a square bracket or a lower-case letter, so "[
  // ] Save" gives 4, the S. The raw text is scanned, so a leading % ends the search at once and
  // the item has no hot letter.
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') return std::nullopt;
    if (c == ' ' || c == '[' || c == ']' || (c >= 'a' && c <= 'z')) continue;
    return i - skipped;
  }
  return std::nullopt;
}

uint16_t item_function_key(const WindowRecord& w, uint8_t index) {
  std::optional<size_t> at = item_hot_letter(w, index);
  std::string_view t = w.item_text(index);
  // The label counts only when the hot letter itself is the F: "F3 View" gives the F1 key word
  // plus 200h. F10 needs its own test, since its first digit alone would read as F1.
  if (!at || t[*at] != 'F' || *at + 1 >= t.size()) return 0;
  char d = t[*at + 1];
  if (d < '1' || d > '9') return 0;
  if (d == '1' && *at + 2 < t.size() && t[*at + 2] == '0') return uint16_t(bios::KW_F1 + 9 * 0x100);
  return uint16_t(bios::KW_F1 + (d - '1') * 0x100);
}

// ---- Drawing ------------------------------------------------------------------------

namespace {

struct Box {
  uint8_t top, left, bottom, right;
};
Box box_of(const WindowRecord& w) {
  // Edges are inclusive: top 5 and height 3 give rows 5 to 7. A zero size counts as 1, so the
  // bottom does not fall before the top.
  return {w.top(), w.left(), uint8_t(w.top() + std::max(w.height(), uint8_t(1)) - 1),
          uint8_t(w.left() + std::max(w.width(), uint8_t(1)) - 1)};
}

// The text padded with blanks (or cut) to exactly n cells.
void write_exactly(host::HostServices& h, std::string_view text, size_t n) {
  std::string cells(n, ' ');
  std::copy_n(text.begin(), std::min(text.size(), n), cells.begin());
  h.host_write_chars(cells);
}

}  // namespace

void window_draw_item(host::HostServices& h, const WindowRecord& w, uint8_t index) {
  WindowItem it = w.item(index);
  if (index == 0 || index > w.item_count()) return;
  bool current = index == w.current();
  bool brackets = w.window_flags() & WW_BRACKETS;
  WindowColor c = !(it.flags & WI_SELECTABLE) ? WCOL_DISABLED : current ? WCOL_CURRENT : WCOL_ITEM;
  uint8_t row = uint8_t(w.top() + it.row), col = uint8_t(w.left() + it.column);
  h.host_set_attribute(w.color(c));
  h.host_goto(row, uint8_t(col - 1));
  h.host_write_char(brackets ? 0xAE : ' ');
  // The text takes width + 1 cells from col, with one cell on each side for brackets or markers:
  // at col 10 with width 5 it fills 10 to 15, and the sides are 9 and 16.
  write_exactly(h, w.item_text(index), size_t(it.width) + 1);
  if (brackets) h.host_write_char(0xAF);
  if (current) {
    if (!(w.flags() & WF_NO_STATUS) && w.height() >= 2 && w.width() >= 3) {
      Box b = box_of(w);
      h.host_set_attribute(w.color(WCOL_STATUS));
      // The status line lies just above the bottom edge: with left 1 and width 20 it fills the 17
      // cells from 3 to 19, so a short status also blanks a longer one before it.
      h.host_goto(uint8_t(b.bottom - 1), uint8_t(b.left + 2));
      write_exactly(h, w.item_status(index), size_t(w.width() - 3));
    }
    if ((w.flags() & WF_MARKERS) || brackets) {
      h.host_set_attribute(w.color(WCOL_MARKER));
      h.host_goto(row, uint8_t(col - 1));
      h.host_write_char(0x10);
      h.host_goto(row, uint8_t(col + it.width + 1));
      h.host_write_char(0x11);
    }
  } else if ((it.flags & WI_SELECTABLE) && (w.flags() & WF_HOT_LETTERS)) {
    std::optional<size_t> at = item_hot_letter(w, index);
    // A letter cut off with the text is skipped, as it would land outside the item's cells.
    if (at && *at <= it.width) {
      h.host_set_attribute(w.color(WCOL_HOT));
      h.host_goto(row, uint8_t(col + *at));
      h.host_write_char(uint8_t(w.item_text(index)[*at]));
    }
  }
}

void window_draw(host::HostServices& h, const WindowRecord& w) {
  if (!w.valid()) return;
  uint8_t old_set = h.host_set_output_mode(w.byte(WIN_COLOR_SET));
  h.host_set_attribute(0);
  Box b = box_of(w);
  uint8_t style = w.byte(WIN_FRAME_STYLE), kind = w.byte(WIN_FRAME_KIND), fill = w.byte(WIN_FILL);
  uint8_t frame = w.color(WCOL_FRAME), fill_color = w.color(WCOL_FILL);
  if (kind == FRAME_NONE) {
    h.host_set_attribute(fill_color);
    for (int r = b.top; r <= b.bottom; ++r) {
      h.host_goto(uint8_t(r), b.left);
      h.host_write_blanks(w.width());
    }
  } else {
    h.host_draw_box(b.top, b.left, b.bottom, b.right, style, fill, frame, fill_color);
    if ((kind == FRAME_INSET || kind == FRAME_INSET2) && b.bottom - b.top >= 2 && b.right - b.left >= 2)
      h.host_draw_box(uint8_t(b.top + 1), uint8_t(b.left + 1), uint8_t(b.bottom - 1), uint8_t(b.right - 1), 4, 0,
                      frame, fill_color);
  }
  uint8_t ends = style == 1 || style == 2 ? style : 0;
  if (w.flags() & WF_TITLE_DIVIDER) h.host_draw_divider(uint8_t(b.top + 2), b.left, b.right, 1, ends, frame);
  if (w.flags() & WF_BOTTOM_DIVIDER) h.host_draw_divider(uint8_t(b.bottom - 2), b.left, b.right, 1, ends, frame);
  std::string_view title = w.title();
  int inner = w.width() - 2;
  // A title that does not fit is left out, not cut. With width 20 and 5 characters the offset from
  // the left edge is (18 - 5) / 2 + 1 = 7, and the odd blank falls on the right.
  if (!title.empty() && int(title.size()) <= inner) {
    h.host_set_attribute(w.color(WCOL_STATUS));
    h.host_goto(uint8_t(b.top + 1), uint8_t(b.left + (inner - int(title.size())) / 2 + 1));
    h.host_write_chars(title);
  }
  // The current item is drawn last so that no neighbour overwrites its markers and status line,
  // which lie outside its text. A current index of 0 or past the count draws nothing.
  for (int i = 1; i <= w.item_count(); ++i)
    if (i != w.current()) window_draw_item(h, w, i);
  window_draw_item(h, w, w.current());
  h.host_set_output_mode(old_set);
}

void window_clear(host::HostServices& h, const WindowRecord& w) {
  Box b = box_of(w);
  for (int r = b.top; r <= b.bottom; ++r) {
    h.host_goto(uint8_t(r), b.left);
    h.host_write_blanks(w.width());
  }
}

// ---- Keys and mouse -------------------------------------------------------------------

namespace {

enum class Dir { LEFT, RIGHT, UP, DOWN };

Dir opposite(Dir d) {
  switch (d) {
    case Dir::LEFT: return Dir::RIGHT;
    case Dir::RIGHT: return Dir::LEFT;
    case Dir::UP: return Dir::DOWN;
    default: return Dir::UP;
  }
}

// Among the selectable items beyond the current one in the direction, the
// nearest across it (rows for Left/Right, columns for Up/Down), ties by the
// nearest along it. 0 when there is none.
uint8_t nearest(const WindowRecord& w, uint8_t from, Dir d) {
  WindowItem cur = w.item(from);
  uint8_t best = 0;
  int best_across = 0, best_along = 0;
  for (int i = 1; i <= w.item_count(); ++i) {
    WindowItem it = w.item(i);
    if (i == from || !it.selectable()) continue;
    int dc = it.column - cur.column, dr = it.row - cur.row;
    bool beyond = d == Dir::LEFT ? dc < 0 : d == Dir::RIGHT ? dc > 0 : d == Dir::UP ? dr < 0 : dr > 0;
    if (!beyond) continue;
    bool sideways = d == Dir::LEFT || d == Dir::RIGHT;
    int across = std::abs(sideways ? dr : dc), along = std::abs(sideways ? dc : dr);
    // Moving right from row 3, an item 19 columns away in row 3 beats one 9 columns away in row 4.
    // On a full tie the lower index stays, because the comparison is strict.
    if (!best || across < best_across || (across == best_across && along < best_along)) {
      best = i;
      best_across = across;
      best_along = along;
    }
  }
  return best;
}

uint8_t step(const WindowRecord& w, uint8_t from, Dir d) {
  uint8_t to = nearest(w, from, d);
  if (to || !(w.window_flags() & WW_WRAP)) return to;
  // Wrap: to the far end in the opposite direction.
  uint8_t at = from;
  // Each hop moves strictly further the opposite way, so the loop ends. With three items in one
  // row and the rightmost current, Right hops left twice and lands on the first.
  for (uint8_t next; (next = nearest(w, at, opposite(d))) != 0;) at = next;
  return at == from ? 0 : at;
}

uint8_t first_selectable(const WindowRecord& w, bool last) {
  uint8_t found = 0;
  for (int i = 1; i <= w.item_count(); ++i)
    if (w.item(i).selectable()) {
      found = i;
      if (!last) break;
    }
  return found;
}

// The next (or previous) selectable item, wrapping; the start itself last.
uint8_t cycle(const WindowRecord& w, uint8_t from, bool back) {
  int n = w.item_count();
  // With no current item, the first step lands on item 1, or on item n going back. The start must
  // not exceed n, because the wrap tests for equality; window_key turns such an index into 0
  // beforehand.
  int i = from ? from : back ? 1 : n;
  for (int k = 0; k < n; ++k) {
    i = back ? (i == 1 ? n : i - 1) : (i == n ? 1 : i + 1);
    if (w.item(uint8_t(i)).selectable()) return uint8_t(i);
  }
  return 0;
}

bool answers(const WindowRecord& w, uint8_t i, uint16_t key) {
  if (!w.item(i).selectable()) return false;
  // An item labelled with a function key answers to that key alone, not to the letter F.
  if (uint16_t fk = item_function_key(w, i)) return fk == key;
  std::optional<size_t> at = item_hot_letter(w, i);
  uint8_t ch = bios::key_char(key);
  return at && ch != 0 && ascii_upper(ch) == ascii_upper(uint8_t(w.item_text(i)[*at]));
}

}  // namespace

// WIN_CHANGE is cleared first, so it describes this key only. Cursor keys move without choosing,
// and Enter chooses without moving. A hot letter or function key does both, but reports just the
// choice when its item is already current.
void window_key(WindowRecord& w, uint16_t key) {
  w.set_byte(WIN_CHANGE, 0);
  uint8_t cur = w.current(), to = 0;
  if (cur > w.item_count()) cur = 0;
  bool chosen = false;
  switch (key) {
    case bios::KW_ENTER:
      w.set_byte(WIN_CHANGE, WC_CHOSEN);
      return;
    case bios::KW_LEFT: to = step(w, cur, Dir::LEFT); break;
    case bios::KW_RIGHT: to = step(w, cur, Dir::RIGHT); break;
    case bios::KW_UP: to = step(w, cur, Dir::UP); break;
    case bios::KW_DOWN: to = step(w, cur, Dir::DOWN); break;
    case bios::KW_TAB: to = cycle(w, cur, false); break;
    case bios::KW_SHIFT_TAB: to = cycle(w, cur, true); break;
    case bios::KW_HOME:
    case bios::KW_PGUP: to = first_selectable(w, false); break;
    case bios::KW_END:
    case bios::KW_PGDN: to = first_selectable(w, true); break;
    default:
      if (bios::key_char(key) == ' ') {
        to = cycle(w, cur, false);
        break;
      }
      for (int k = 1, n = w.item_count(); k <= n && !to; ++k) {
        // The search starts after the current item and ends on it, so items sharing a letter are
        // reached in turn: with item 2 of 5 current, the order is 3, 4, 5, 1, 2.
        uint8_t i = uint8_t((cur + k - 1) % n + 1);
        if (answers(w, i, key)) to = i;
      }
      chosen = to != 0;
  }
  uint8_t bits = chosen ? WC_CHOSEN : 0;
  // cycle may come back to the item it started from, which is not a move.
  if (to && to != cur) {
    w.set_current(to);
    bits |= WC_MOVED;
  }
  w.set_byte(WIN_CHANGE, bits);
}

uint8_t window_item_at(const WindowRecord& w, uint8_t mouse_row, uint8_t mouse_col) {
  int row = mouse_row + 1, col = mouse_col + 1;
  for (int i = 1; i <= w.item_count(); ++i) {
    WindowItem it = w.item(i);
    int start = w.left() + it.column;
    // The range starts one cell before the text: left 10, column 2 and width 5 accept columns 11
    // to 16, which are mouse columns 10 to 15 because the mouse counts from 0.
    if (it.selectable() && row == w.top() + it.row && col >= start - 1 && col <= start - 1 + it.width) return i;
  }
  return 0;
}

void window_start(WindowRecord& w) {
  for (int i = 1; i <= w.item_count(); ++i)
    if (w.item(i).flags & WI_START) {
      w.set_current(i);
      return;
    }
}

// ---- Files of records ---------------------------------------------------------------

std::optional<WindowRecord> window_record_at(std::span<uint8_t> file, uint16_t index) {
  if (file.size() < RECORD_FILE_HEADER || index == 0) return std::nullopt;
  uint16_t count = uint16_t(file[RECORD_FILE_COUNT] | (file[RECORD_FILE_COUNT + 1] << 8));
  if (index > count) return std::nullopt;
  size_t at = RECORD_FILE_HEADER;
  // Records vary in length, so the wanted one is reached by stepping over those before it, and a
  // damaged record makes the later ones unreachable.
  for (uint16_t i = 1;; ++i) {
    if (at + WIN_ITEMS > file.size()) return std::nullopt;
    size_t len = size_t(file[at + WIN_LENGTH] | (file[at + WIN_LENGTH + 1] << 8));
    // A length that covers the header and item table keeps the walk advancing and ensures that the
    // returned record passes valid().
    if (len < WIN_ITEMS + size_t(file[at + WIN_COUNT]) * WIN_ITEM_SIZE || len > file.size() - at)
      return std::nullopt;
    if (i == index) return WindowRecord(file.subspan(at, len));
    at += len;
  }
}

std::optional<WindowRecord> find_window_record(std::span<uint8_t> file, std::string_view name) {
  if (file.size() < RECORD_FILE_HEADER) return std::nullopt;
  uint16_t count = uint16_t(file[RECORD_FILE_COUNT] | (file[RECORD_FILE_COUNT + 1] << 8));
  // The 32-bit counter lets the loop end at a count of FFFFh, where a 16-bit one would wrap to 0.
  for (uint32_t i = 1; i <= count; ++i) {
    std::optional<WindowRecord> r = window_record_at(file, i);
    if (!r) return std::nullopt;
    if (r->name() == name) return r;
  }
  return std::nullopt;
}

// ---- Building -----------------------------------------------------------------------

std::vector<uint8_t> build_window_record(const WindowSpec& s) {
  // The count is stored in one byte, so items after the 255th are dropped.
  size_t n = std::min<size_t>(s.items.size(), 255);
  std::vector<uint8_t> b(WIN_ITEMS + n * WIN_ITEM_SIZE, 0);
  std::copy_n(s.name.begin(), std::min(s.name.size(), WIN_NAME_SIZE - 1), b.begin());
  b[WIN_POSITION] = s.left;
  b[WIN_POSITION + 1] = s.top;
  b[WIN_SIZE] = s.width;
  b[WIN_SIZE + 1] = s.height;
  b[WIN_FRAME_STYLE] = s.frame_style;
  b[WIN_FRAME_KIND] = s.frame_kind;
  b[WIN_FILL] = s.fill;
  b[WIN_FLAGS] = s.flags;
  std::copy_n(s.colors, 8, b.begin() + WIN_COLORS);
  b[WIN_COUNT] = uint8_t(n);
  b[WIN_CURRENT] = s.current;
  b[WIN_COLOR_SET] = s.color_set;
  b[WIN_WINDOW_FLAGS] = s.window_flags;
  // The title has no stored offset: title() expects it directly after the item table, so it is
  // appended before the item texts.
  b.insert(b.end(), s.title.begin(), s.title.end());
  b.push_back(0);
  for (size_t i = 0; i < n; ++i) {
    const WindowItemSpec& it = s.items[i];
    // Both are offsets, not pointers, because appending may move the vector's storage; text is
    // also the value stored in the item.
    size_t p = WIN_ITEMS + i * WIN_ITEM_SIZE, text = b.size();
    b[p] = it.flags;
    b[p + 1] = it.column;
    b[p + 2] = it.row;
    b[p + 3] = it.width;
    b[p + 4] = uint8_t(it.value);
    b[p + 5] = uint8_t(it.value >> 8);
    b[p + 6] = uint8_t(text);
    b[p + 7] = uint8_t(text >> 8);
    b.insert(b.end(), it.text.begin(), it.text.end());
    b.push_back(0);
    b.insert(b.end(), it.status.begin(), it.status.end());
    b.push_back(0);
  }
  b[WIN_LENGTH] = uint8_t(b.size());
  b[WIN_LENGTH + 1] = uint8_t(b.size() >> 8);
  WindowRecord w(b);
  // Done last because the value is looked up in the finished item table.
  w.set_current(s.current);
  return b;
}

}  // namespace vxr::lib
