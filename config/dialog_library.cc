/*
 * Looks up dialogs by name in a library image, draws them and runs them on keyboard and mouse
 * input; it also holds a one-line field editor and an interpreter for byte-coded screen drawings.
 * run_dialog gets a key, dialog_handle_key moves the current item and notes the outcome in the
 * record's change byte, and run_dialog then redraws or returns according to those bits. Esc and
 * the exit key both return 0, so a caller needs exit_flag to tell them apart. When key_hook is
 * set, it replaces the keyboard and mouse for dialogs and the field editor alike.
 */
#include "config/dialog_library.h"

#include <algorithm>
#include <cstdlib>

#include "platform/bios/keys.h"

namespace vxr::config {

using lib::WindowRecord;

namespace {

constexpr int DISTANCE_CAP = 0x7F;
// F1 to F10 have consecutive scan codes in the high byte: 3B00h + 900h = 4400h.
constexpr uint16_t KW_F10 = bios::KW_F1 + 9 * 0x100;
constexpr uint16_t KW_CTRL_S = 0x1F13, KW_CTRL_D = 0x2004;
constexpr int SCRIPT_DEPTH = 8;

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

bool selectable(const lib::WindowItem& it) { return it.flags & (lib::WI_SELECTABLE | lib::WI_KEYS_ONLY); }

}  // namespace

// ---- The library --------------------------------------------------------------------

bool check_dialog_library(std::span<const uint8_t> f) {
  // The size test comes first, so a file shorter than the header is refused before any of its
  // bytes are read.
  if (f.size() < lib::RECORD_FILE_HEADER || f[0x3F] != 0x1A || f[0x40] != 2 || f[0x44] != 2) return false;
  // Both words are stored low byte first. An empty library is refused, since no first can be at
  // least 1 and at most 0.
  uint16_t count = uint16_t(f[0x45] | (f[0x46] << 8)), first = uint16_t(f[0x47] | (f[0x48] << 8));
  return first >= 1 && first <= count;
}

std::optional<WindowRecord> dialog_by_number(std::span<uint8_t> library, uint16_t n) {
  if (!check_dialog_library(library)) return std::nullopt;
  return lib::window_record_at(library, n);
}

std::optional<WindowRecord> find_dialog(std::span<uint8_t> library, std::string_view name) {
  if (!check_dialog_library(library)) return std::nullopt;
  uint16_t count = uint16_t(library[0x45] | (library[0x46] << 8));
  // The counter is wider than count on purpose: at 65535 records a 16-bit one would wrap to 0 and
  // never pass the end.
  for (uint32_t i = 1; i <= count; ++i) {
    std::optional<WindowRecord> r = lib::window_record_at(library, i);
    // An unreadable record ends the search, even if the name stands in a later one.
    if (!r) return std::nullopt;
    std::string_view n = r->name();
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return lower(uint8_t(a)) == lower(uint8_t(b)); }))
      return r;
  }
  return std::nullopt;
}

// Gives the part of the label to highlight: one character for a plain letter, two for a key such
// as F2, three for F10. hot_key_matches also uses a length above 1 as the sign of a function key.
std::optional<HotKey> find_hot_key(const WindowRecord& d, uint8_t item) {
  std::optional<size_t> at = lib::item_hot_letter(d, item);
  if (!at) return std::nullopt;
  uint16_t f = lib::item_function_key(d, item);
  size_t len = !f ? 1 : f == KW_F10 ? 3 : 2;
  return HotKey{*at, len};
}

// ---- Drawing ------------------------------------------------------------------------

void DialogEngine::draw_label(std::string_view label, int width) { s_.write_padded(label.substr(0, size_t(width)), width); }

// Paints from back to front: frame and fill, dividers, title, items. bottom and right are the last
// row and column themselves, so a height of 5 at row 3 covers rows 3 to 8. The caller's colour
// bank is put back at the end.
void DialogEngine::draw_dialog(const WindowRecord& d) {
  uint8_t bank = s_.set_colour_bank(d.byte(lib::WIN_COLOR_SET));
  int top = d.top(), left = d.left(), bottom = top + d.height(), right = left + d.width();
  int style = d.byte(lib::WIN_FRAME_STYLE), kind = d.byte(lib::WIN_FRAME_KIND);
  uint8_t fill = d.byte(lib::WIN_FILL);
  uint8_t frame_colour = d.color(lib::WCOL_FRAME), fill_colour = d.color(lib::WCOL_FILL);
  switch (kind) {
    case lib::FRAME_INSET:
      // The first of the two nested boxes carries the fill. The second passes -1, as is done when
      // there is no fill, so it adds just its frame.
      s_.draw_box(4, top, left, bottom, right, frame_colour, fill ? fill_colour : -1);
      s_.draw_box(style, top, left + 1, bottom, right - 1, frame_colour, -1);
      break;
    case lib::FRAME_INSET2:
      s_.draw_box(style, top, left, bottom, right, frame_colour, fill ? fill_colour : -1);
      s_.draw_box(4, top + 1, left + 1, bottom - 1, right - 1, frame_colour, -1);
      break;
    case lib::FRAME_NONE:
      s_.use_colour(fill_colour);
      for (int r = top; r <= bottom; ++r) {
        s_.goto_row_col(r, left);
        s_.write_char_repeat(fill, right - left + 1);
      }
      break;
    default:
      s_.draw_box(style, top, left, bottom, right, frame_colour, fill ? fill_colour : -1);
      break;
  }
  uint8_t flags = d.flags();
  if (flags & lib::WF_TITLE_DIVIDER) {
    s_.use_colour(fill_colour);
    s_.goto_row_col(top + 1, left + 1);
    s_.write_char_repeat(' ', right - left - 1);
    s_.use_colour(frame_colour);
    s_.draw_divider(style, top + 2, left, right, DividerKind::TOP);
  }
  if (flags & lib::WF_BOTTOM_DIVIDER) {
    s_.use_colour(frame_colour);
    s_.draw_divider(style, bottom - 2, left, right, DividerKind::BOTTOM);
  }
  std::string_view title = d.title();
  int inner = right - left - 1;
  // A title wider than the inside is left out, not cut.
  if (!title.empty() && int(title.size()) <= inner) {
    s_.use_colour(frame_colour);
    // An odd spare column falls on the right: 7 characters in 10 columns start 1 column in and
    // leave 2 after them.
    s_.goto_row_col(top, left + 1 + (inner - int(title.size())) / 2);
    s_.write_string(title);
  }
  // The current item goes last, so that a neighbour's text or side cells cannot cover the markers
  // it draws just outside its own text.
  for (int i = 1; i <= d.item_count(); ++i)
    if (i != d.current()) draw_dialog_item(d, i);
  draw_dialog_item(d, d.current());
  s_.set_colour_bank(bank);
}

void DialogEngine::draw_dialog_item(const WindowRecord& d, uint8_t index) {
  if (index == 0 || index > d.item_count()) return;
  uint8_t bank = s_.set_colour_bank(d.byte(lib::WIN_COLOR_SET));
  lib::WindowItem it = d.item(index);
  bool current = index == d.current();
  bool sel = it.flags & lib::WI_SELECTABLE;
  lib::WindowColor c = !sel ? lib::WCOL_DISABLED : current ? lib::WCOL_CURRENT : lib::WCOL_ITEM;
  int row = d.top() + it.row, col = d.left() + it.column;
  bool brackets = d.window_flags() & lib::WW_BRACKETS, arrows = d.flags() & lib::WF_MARKERS;
  std::string_view label = d.item_text(index);
  // The cells on both sides of the label. On the current item arrows win over brackets; on the
  // others a blank is written when there are no brackets, which wipes the arrow left from when the
  // item was current.
  if (brackets || arrows) {
    s_.use_colour(d.color(current && arrows ? lib::WCOL_MARKER : c));
    s_.goto_row_col(row, col - 1);
    // In code page 437, 10h and 11h are the solid triangles, AEh and AFh the double angle marks.
    s_.write_char(current && arrows ? 0x10 : brackets ? 0xAE : ' ');
  }
  s_.use_colour(d.color(c));
  s_.goto_row_col(row, col);
  draw_label(label, it.width);
  if (brackets || arrows) {
    s_.use_colour(d.color(current && arrows ? lib::WCOL_MARKER : c));
    // There is no goto before this, so the right mark depends on write_padded leaving the output
    // position just past the item's width.
    s_.write_char(current && arrows ? 0x11 : brackets ? 0xAF : ' ');
  }
  if (sel && (d.flags() & lib::WF_HOT_LETTERS)) {
    // Written over the finished label, so it has to follow draw_label. A hot letter past the
    // item's width is skipped, as that part of the label was cut off.
    if (std::optional<HotKey> hk = find_hot_key(d, index); hk && int(hk->at) < it.width) {
      s_.use_colour(d.color(lib::WCOL_HOT));
      s_.goto_row_col(row, col + int(hk->at));
      s_.write_string(label.substr(hk->at, hk->length));
    }
  }
  // A width under 3 would make the count below negative, and the cast to size_t would turn it into
  // a huge length.
  if (current && !(d.flags() & lib::WF_NO_STATUS) && d.width() >= 3) {
    s_.use_colour(d.color(lib::WCOL_STATUS));
    s_.goto_row_col(d.top() + d.height() - 1, d.left() + 2);
    s_.write_padded(d.item_status(index).substr(0, size_t(d.width() - 3)), d.width() - 3);
  }
  // The hook runs after the item is complete and before the bank is restored, so what it draws
  // lies on top and uses the dialog's colours.
  if (after_item) after_item(d, index);
  s_.set_colour_bank(bank);
}

// The same choice as in draw_dialog_item; keep the two in step.
uint8_t DialogEngine::item_colour(const WindowRecord& d, uint8_t index) {
  lib::WindowItem it = d.item(index);
  return d.color(!(it.flags & lib::WI_SELECTABLE) ? lib::WCOL_DISABLED
                 : index == d.current()          ? lib::WCOL_CURRENT
                                                 : lib::WCOL_ITEM);
}

// ---- Keys ---------------------------------------------------------------------------

namespace {

// The nearest item strictly to one side: Left/Right weigh the row distance
// first, Up/Down the column distance; farther than 7Fh is never chosen.
uint8_t nearest(const WindowRecord& d, uint16_t key) {
  lib::WindowItem cur = d.item(d.current());
  bool horizontal = key == bios::KW_LEFT || key == bios::KW_RIGHT;
  bool arrows_only = key == bios::KW_LEFT || key == bios::KW_RIGHT;  // Left/Right take keys-only items too
  int best_a = DISTANCE_CAP, best_b = DISTANCE_CAP;
  uint8_t best = 0;
  for (int i = 1; i <= d.item_count(); ++i) {
    if (i == d.current()) continue;
    lib::WindowItem it = d.item(i);
    if (arrows_only ? !selectable(it) : !(it.flags & lib::WI_SELECTABLE)) continue;
    int dc = int(it.column) - int(cur.column), dr = int(it.row) - int(cur.row);
    bool side = key == bios::KW_LEFT ? dc < 0 : key == bios::KW_RIGHT ? dc > 0 : key == bios::KW_UP ? dr < 0 : dr > 0;
    if (!side) continue;
    int a = horizontal ? std::abs(dr) : std::abs(dc), b = horizontal ? std::abs(dc) : std::abs(dr);
    // Going Down from row 5, column 10, an item at row 9, column 11 (a = 1, b = 4) beats one at
    // row 6, column 14 (a = 4, b = 1). On a full tie the lower-numbered item stays.
    if (a < best_a || (a == best_a && b < best_b)) {
      best_a = a, best_b = b, best = i;
    }
  }
  return best;
}

uint16_t opposite(uint16_t key) {
  switch (key) {
    case bios::KW_LEFT: return bios::KW_RIGHT;
    case bios::KW_RIGHT: return bios::KW_LEFT;
    case bios::KW_UP: return bios::KW_DOWN;
    default: return bios::KW_UP;
  }
}

// False, with the current item unchanged, when nothing lies on that side.
bool move(WindowRecord& d, uint16_t key) {
  uint8_t to = nearest(d, key);
  if (!to) return false;
  d.set_current(to);
  return true;
}

// Each move goes strictly to one side, so the run ends by itself; the guard is just a backstop.
void move_until_stops(WindowRecord& d, uint16_t key) {
  for (int guard = 0; guard < 256 && move(d, key); ++guard) {
  }
}

void step(WindowRecord& d, int dir) {
  int n = d.item_count();
  for (int k = 1; k <= n; ++k) {
    // Adding n * 2 keeps the dividend from going negative: with 5 items, going back from item 1
    // gives (0 - 1 + 10) % 5 + 1 = 5. The last try, k = n, is the current item again, so a lone
    // selectable item stays put. With no items the loop never runs and nothing is divided by 0.
    int i = (int(d.current()) - 1 + dir * k + n * 2) % n + 1;
    if (selectable(d.item(uint8_t(i)))) {
      d.set_current(uint8_t(i));
      return;
    }
  }
}

bool hot_key_matches(const WindowRecord& d, uint8_t i, uint16_t key) {
  std::optional<HotKey> hk = find_hot_key(d, i);
  if (!hk) return false;
  // A function key is compared as a whole key word, a letter by its low byte alone and without
  // regard to case. A low byte of 0 means the key has no character and matches no letter.
  if (hk->length > 1) return lib::item_function_key(d, i) == key;
  uint8_t ch = uint8_t(key);
  return ch && lower(ch) == lower(uint8_t(d.item_text(i)[hk->at]));
}

}  // namespace

// Changes the record but draws nothing; the caller redraws from the change byte. WC_MOVED compares
// the items before and after, so Home on an item that is already the end of the run reports no
// move.
uint16_t DialogEngine::dialog_handle_key(WindowRecord& d, uint16_t key) {
  uint8_t before = d.current();
  d.set_byte(lib::WIN_CHANGE, 0);
  uint8_t done = 0;
  switch (key) {
    case bios::KW_ENTER:
      done = lib::WC_CHOSEN;
      break;
    case bios::KW_LEFT:
    case bios::KW_RIGHT:
    case bios::KW_UP:
    case bios::KW_DOWN:
      // With wrap on, a key that finds nothing runs to the far end instead: Down from the lowest
      // item goes up as far as moves lead.
      if (!move(d, key) && (d.window_flags() & lib::WW_WRAP)) move_until_stops(d, opposite(key));
      break;
    case bios::KW_TAB:
    case 0x3920:  // Space
      step(d, 1);
      break;
    case bios::KW_SHIFT_TAB:
      step(d, -1);
      break;
    case bios::KW_HOME:
      move_until_stops(d, bios::KW_UP);
      move_until_stops(d, bios::KW_LEFT);
      break;
    case bios::KW_PGUP:
      move_until_stops(d, bios::KW_UP);
      break;
    case bios::KW_END:
      move_until_stops(d, bios::KW_DOWN);
      move_until_stops(d, bios::KW_RIGHT);
      break;
    case bios::KW_PGDN:
      move_until_stops(d, bios::KW_DOWN);
      break;
    default: {
      int n = d.item_count();
      for (int k = 0; k < n; ++k) {
        // The search starts at the current item and wraps, so a letter shared by several items
        // picks the current one if it has that letter, otherwise the next one after it.
        uint8_t i = uint8_t((int(d.current()) - 1 + k) % n + 1);
        if ((d.item(i).flags & lib::WI_SELECTABLE) && hot_key_matches(d, i, key)) {
          d.set_current(i);
          done = lib::WC_CHOSEN;
          break;
        }
      }
    }
  }
  d.set_byte(lib::WIN_CHANGE, uint8_t(done | (d.current() != before ? lib::WC_MOVED : 0)));
  return key;
}

uint16_t DialogEngine::next_key() {
  // A hook that has run out of keys reads as Esc, so a dialog ends instead of waiting.
  if (key_hook) return key_hook().value_or(bios::KW_ESC);
  return 0;
}

// A left press over a selectable item makes it current and chooses it.
bool DialogEngine::mouse_choice(WindowRecord& d) {
  uint8_t ev = s_.poll_mouse();
  if (!(ev & MOUSE_LEFT_PRESS)) return false;
  // The press is used up even when it hits no item.
  s_.clear_mouse_events();
  // The mouse cell counts from 0, the dialog's rows and columns from 1.
  int row = s_.mouse_row() + 1, col = s_.mouse_col() + 1;
  for (int i = 1; i <= d.item_count(); ++i) {
    lib::WindowItem it = d.item(i);
    int r = d.top() + it.row, c = d.left() + it.column;
    // An item of width 0 can still be hit on its first cell.
    if ((it.flags & lib::WI_SELECTABLE) && row == r && col >= c && col < c + std::max<int>(it.width, 1)) {
      uint8_t before = d.current();
      d.set_current(i);
      draw_dialog_item(d, before);
      draw_dialog_item(d, i);
      return true;
    }
  }
  return false;
}

uint16_t DialogEngine::run_dialog(WindowRecord& d) {
  for (;;) {
    uint16_t key;
    if (key_hook) {
      key = next_key();
    } else {
      int k;
      // Polls instead of waiting for a key, so that the mouse is looked at between tries.
      while ((k = s_.read_key_if_ready()) < 0) {
        if (mouse_choice(d)) return d.value();
        s_.count_tick();
      }
      key = uint16_t(k);
    }
    // Tested ahead of the other keys, so that no item's hot key can take it. An exit_hot_key of 0
    // means there is none.
    if (exit_hot_key && key == exit_hot_key) {
      exit_flag = true;
      return 0;
    }
    if (key == bios::KW_F1) return DLG_HELP;
    if (key == bios::KW_ESC) return 0;
    uint8_t before = d.current();
    dialog_handle_key(d, key);
    // The move is drawn before a choice returns, so an item picked by its hot key is seen as
    // current.
    if (d.change_bits() & lib::WC_MOVED) {
      draw_dialog_item(d, before);
      draw_dialog_item(d, d.current());
    }
    if (d.change_bits() & lib::WC_CHOSEN) return d.value();
  }
}

std::optional<uint16_t> DialogEngine::show_dialog(std::span<uint8_t> library, std::string_view name) {
  std::optional<WindowRecord> d = find_dialog(library, name);
  if (!d) return std::nullopt;
  draw_dialog(*d);
  return run_dialog(*d);
}

// ---- The field editor ---------------------------------------------------------------

int DialogEngine::edit_field(std::string& text, size_t room, int width, int mode) {
  // The field begins at the current output position, so callers place that first. Enter gives 0
  // and Esc 1; from mode 1 on Tab gives 2 and Shift+Tab 3, and mode 2 also returns the vertical
  // keys as themselves. The text is edited in place, even when the result is 1.
  int row = s_.output_row(), col = s_.output_col();
  width = std::max(width, 1);
  if (text.size() > room) text.resize(room);
  size_t pos = text.size(), first = 0;
  for (;;) {
    if (pos < first) first = pos;
    // Scrolls just far enough to keep the cursor in the last column: with width 10, moving to pos
    // 10 makes first 1 and puts the cursor at offset 9.
    if (pos >= first + size_t(width)) first = pos - size_t(width) + 1;
    s_.goto_row_col(row, col);
    std::string shown = first < text.size() ? text.substr(first, size_t(width)) : std::string();
    s_.write_padded(shown, width);
    s_.goto_row_col(row, col + int(pos - first));
    if (insert) s_.show_cursor_insert();
    else s_.show_cursor_normal();
    uint16_t k;
    if (key_hook) {
      std::optional<uint16_t> hk = key_hook();
      if (!hk) return 1;
      k = *hk;
    } else {
      k = s_.wait_key();
    }
    uint8_t c = uint8_t(k);
    if (k == bios::KW_ENTER) return 0;
    if (k == bios::KW_ESC) return 1;
    if (mode >= 1 && k == bios::KW_TAB) return 2;
    if (mode >= 1 && k == bios::KW_SHIFT_TAB) return 3;
    if (mode == 2 && (k == bios::KW_UP || k == bios::KW_DOWN || k == bios::KW_PGUP || k == bios::KW_PGDN)) return k;
    if (k == bios::KW_LEFT || k == KW_CTRL_S) {
      if (pos) --pos;
    } else if (k == bios::KW_RIGHT || k == KW_CTRL_D) {
      if (pos < text.size()) ++pos;
    } else if (k == bios::KW_HOME) {
      pos = 0;
    } else if (k == bios::KW_END) {
      pos = text.size();
    } else if (k == bios::KW_INS) {
      // The toggle is not local, so the next field edited starts in the same state.
      insert = !insert;
    } else if (k == bios::KW_DEL) {
      if (pos < text.size()) text.erase(pos, 1);
    } else if (k == bios::KW_BACKSPACE) {
      // At the left edge the first press brings the hidden character into view, and the next one
      // erases it.
      if (first > 0 && pos == first) {
        --first;  // a scrolled text moves its window instead
      } else if (pos) {
        text.erase(--pos, 1);
      }
    } else if (k == bios::KW_CTRL_BACKSPACE) {
      text.clear();
      pos = first = 0;
    } else if (c >= 0x20 && c <= 0xFE && pos < room) {
      if (insert) {
        text.insert(pos, 1, char(c));
        // Inserting into a full text pushes its last character out: x at position 1 of "abc" with
        // room 3 gives "axb".
        if (text.size() > room) text.resize(room);
      } else if (pos < text.size()) {
        text[pos] = char(c);
      } else {
        text += char(c);
      }
      ++pos;
    }
  }
}

// ---- Screen scripts -----------------------------------------------------------------

bool DialogEngine::draw_screen_script(std::span<const uint8_t> image, size_t at) { return script_at(image, at, 0); }

bool DialogEngine::script_at(std::span<const uint8_t> b, size_t p, int depth) {
  // Stops a script that calls itself; levels 0 to 8 may run. Whatever was drawn before a failure
  // stays on the screen.
  if (depth > SCRIPT_DEPTH) return false;
  auto need = [&](size_t n) { return p + n <= b.size(); };
  auto word = [&](size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); };
  while (need(1)) {
    uint8_t op = b[p++];
    if (op == 0) return true;
    // From 20h up the operation byte carries a number itself: 8Ah repeats the next byte 10 times,
    // 45h goes to row 5 with the column in the next byte, and 23h selects colour 3.
    if (op >= 0x80) {
      if (!need(1)) return false;
      s_.write_char_repeat(b[p++], op - 0x80);
    } else if (op >= 0x40) {
      if (!need(1)) return false;
      s_.goto_row_col(op - 0x40, b[p++]);
    } else if (op >= 0x20) {
      s_.use_colour(uint8_t(op - 0x20));
    } else if (op == 1) {
      // The string runs up to a zero byte, and one without it fails before anything is written.
      size_t end = p;
      while (end < b.size() && b[end]) ++end;
      if (end >= b.size()) return false;
      s_.write_string(std::string_view(reinterpret_cast<const char*>(b.data() + p), end - p));
      p = end + 1;
    } else if (op == 2) {
      if (!need(1)) return false;
      s_.write_char(b[p++]);
    } else if (op == 3) {
      if (!need(8)) return false;
      uint16_t tl = word(p), br = word(p + 2);
      // Corners are words with the row in the high byte, stored low byte first: the bytes 14h 05h
      // mean row 5, column 20. A zero at p + 6 means no fill.
      s_.draw_box(b[p + 7], tl >> 8, tl & 0xFF, br >> 8, br & 0xFF, b[p + 4], b[p + 6] ? b[p + 5] : -1);
      p += 8;
    } else if (op == 4) {
      if (!need(5)) return false;
      uint16_t at = word(p);
      uint8_t old = s_.use_colour(b[p + 3]);
      s_.draw_divider(b[p + 4], at >> 8, at & 0xFF, b[p + 2], DividerKind::TOP);
      s_.use_colour(old);
      p += 5;
    } else if (op == 5) {
      if (!need(2)) return false;
      s_.write_char_repeat(b[p + 1], b[p]);
      // Op 5 itself moves the output position past the run, by a goto that the short form from 80h
      // up does not make.
      s_.goto_row_col(s_.output_row(), s_.output_col() + b[p]);
      p += 2;
    } else if (op == 6) {
      if (!need(2)) return false;
      uint16_t w = word(p);
      s_.goto_row_col(w >> 8, w & 0xFF);
      p += 2;
    } else if (op == 7) {
      if (!need(1)) return false;
      // Unlike op 4, this does not restore the earlier colour: whatever follows is in colour 1.
      s_.use_colour(0);
      s_.write_char(b[p++]);
      s_.use_colour(1);
    } else if (op == 8) {
      if (!need(2)) return false;
      // The word is an offset from the start of the image, not from here. A failure inside ends
      // the calling script too.
      if (!script_at(b, word(p), depth + 1)) return false;
      p += 2;
    } else {
      return false;
    }
  }
  return false;  // no end mark
}

}  // namespace vxr::config
