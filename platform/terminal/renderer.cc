#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/bios/cp437.h"
#include "platform/terminal/attributes.h"
#include "platform/terminal/curses.h"

namespace vxr::terminal {

using namespace vxr::bios;

namespace {

constexpr uint32_t NOTHING_SHOWN = 0xFFFFFFFF;

// Line drawing without UTF-8: the terminal's alternate characters, by the
// code point the CP437 table gives.
const cchar_t* acs_for(char32_t cp) {
  switch (cp) {
    case 0x2500: case 0x2550: return WACS_HLINE;
    case 0x2502: case 0x2551: return WACS_VLINE;
    case 0x250C: case 0x2554: case 0x2552: case 0x2553: return WACS_ULCORNER;
    case 0x2510: case 0x2557: case 0x2555: case 0x2556: return WACS_URCORNER;
    case 0x2514: case 0x255A: case 0x2558: case 0x2559: return WACS_LLCORNER;
    case 0x2518: case 0x255D: case 0x255B: case 0x255C: return WACS_LRCORNER;
    case 0x251C: case 0x2560: case 0x255E: case 0x255F: return WACS_LTEE;
    case 0x2524: case 0x2563: case 0x2561: case 0x2562: return WACS_RTEE;
    case 0x252C: case 0x2566: case 0x2564: case 0x2565: return WACS_TTEE;
    case 0x2534: case 0x2569: case 0x2567: case 0x2568: return WACS_BTEE;
    case 0x253C: case 0x256C: case 0x256A: case 0x256B: return WACS_PLUS;
    case 0x2588: case 0x2584: case 0x2580: case 0x258C: case 0x2590: return WACS_BLOCK;
    case 0x2591: case 0x2592: case 0x2593: return WACS_CKBOARD;
    case 0x2191: return WACS_UARROW;
    case 0x2193: return WACS_DARROW;
    case 0x2192: case 0x25BA: return WACS_RARROW;
    case 0x2190: case 0x25C4: return WACS_LARROW;
    case 0x25A0: case 0x2022: return WACS_BULLET;
    case 0x00B0: return WACS_DEGREE;
    case 0x00B1: return WACS_PLMINUS;
    default: return nullptr;
  }
}

// The cursor's form: 0 hidden, 1 underline, 2 block. A terminal that can set
// the cursor's style (DECSCUSR, terminfo Ss) gets a blinking block or
// underline, as the adapter's cursor blinks: the style to send after curses
// has sent its output (a copy: curses reuses tiparm's buffer). Others get
// their normal and "very visible" cursors.
std::string show_cursor_form(int mode) {
  const char* style = mode ? tigetstr("Ss") : nullptr;
  if (!style || style == reinterpret_cast<const char*>(-1)) {
    curs_set(mode);
    return {};
  }
  curs_set(1);
  const char* text = tiparm(style, mode == 2 ? 1 : 3);
  return text ? text : "";
}

// A terminal too small for the screen shows what fits, and says so on its
// last line, in reverse, every paint (cells written under it stay hidden).
void note_small_terminal(int rows) {
  char note[96];
  std::snprintf(note, sizeof note, " Terminal %dx%d is smaller than the %dx%d screen: enlarge the window ", COLS,
                LINES, TextScreen::COLUMNS, rows);
  attr_set(A_REVERSE, 0, nullptr);
  mvaddnstr(LINES - 1, 0, note, COLS);
  attr_set(A_NORMAL, 0, nullptr);
}

bool terminal_has_rgb() { return tigetflag("RGB") > 0 || tigetflag("Tc") > 0; }

}  // namespace

Renderer::Renderer(Machine& m, bool utf8, FILE* out, const display::DisplayState& graphics)
    : m_(m),
      utf8_(utf8),
      out_(out),
      graphics_(graphics),
      depth_(display::terminal_colour_depth(has_colors() ? COLORS : 0, terminal_has_rgb())),
      pair_ready_(257, 0) {}

void Renderer::invalidate() {
  rows_ = -1;
  graphics_lines_ = graphics_lines_ < 0 ? -1 : 0;
}

bool Renderer::showing_graphics() const {
  // A program that ended in a graphics mode without switching back leaves
  // the display active: the text mode set after it wins.
  return !m_.screen().is_text() && load_shared(graphics_.active) && graphics_.width && graphics_.height;
}

bool Renderer::stale() const {
  if (showing_graphics())
    return graphics_lines_ != LINES || graphics_cols_ != COLS ||
           load_shared(graphics_.generation) != graphics_generation_;
  return graphics_lines_ >= 0 || rows_ != m_.screen().rows() || LINES != lines_ || COLS != cols_;
}

// The picture is written past curses, after curses has sent what it had.
// Curses then believes the screen blank, so a new size clears it for real
// first, and text coming back is painted from a cleared screen.
int Renderer::paint_graphics() {
  uint32_t generation = load_shared(graphics_.generation);
  std::string text = display::render_half_blocks(graphics_, COLS, LINES, depth_);
  if (cursor_mode_ != 0) {
    curs_set(0);
    cursor_mode_ = 0;
  }
  if (graphics_lines_ != LINES || graphics_cols_ != COLS) {
    erase();  // cells outside the picture's 4:3 area stay blank
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
  }
  doupdate();
  // Curses still believes the cursor where it left it: put it back there, or
  // its next clear (blanks, where the terminal cannot erase in colour) starts
  // at the picture's end and leaves old cells behind after a shrink.
  int cy = 0, cx = 0;
  getyx(curscr, cy, cx);
  const char* cup = tigetstr("cup");
  if (cup && cup != reinterpret_cast<const char*>(-1))
    if (const char* home = tiparm(cup, cy, cx)) text += home;
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
  graphics_lines_ = LINES;
  graphics_cols_ = COLS;
  graphics_generation_ = generation;
  // Each cell is one U+2580 (E2 96 80); no escape holds the byte 80h.
  return int(std::count(text.begin(), text.end(), '\x80'));
}

int Renderer::paint() {
  if (showing_graphics()) return paint_graphics();
  if (graphics_lines_ >= 0) {
    graphics_lines_ = -1;
    clearok(curscr, TRUE);
    rows_ = -1;
  }
  TextScreen& s = m_.screen();
  int rows = s.rows();
  if (rows != rows_ || LINES != lines_ || COLS != cols_) {
    rows_ = rows;
    lines_ = LINES;
    cols_ = COLS;
    shown_.assign(size_t(rows) * TextScreen::COLUMNS, NOTHING_SHOWN);
    erase();
    cursor_mode_ = -1;
  }
  const bool mono = s.mode() == 7, blink = s.blink(), text = s.is_text();
  const int pairs = COLOR_PAIRS, colours = has_colors() ? COLORS : 0;
  const uint8_t* cells = s.cells();
  int prow = -1, pcol = -1;
  if (m_.mouse().pointer_shown()) prow = m_.mouse().row(), pcol = m_.mouse().col();
  int written = 0;
  const int vis_rows = std::min(rows, LINES), vis_cols = std::min<int>(TextScreen::COLUMNS, COLS);
  for (int r = 0; r < vis_rows; ++r) {
    for (int c = 0; c < vis_cols; ++c) {
      size_t i = size_t(r) * TextScreen::COLUMNS + size_t(c);
      uint8_t ch = text ? cells[i * 2] : ' ', attr = text ? cells[i * 2 + 1] : 0x07;
      if (r == prow && c == pcol) attr ^= 0x77;
      uint32_t key = ch | uint32_t(attr) << 8 | uint32_t(mono) << 16 | uint32_t(blink) << 17;
      if (shown_[i] == key) continue;
      shown_[i] = key;
      CellStyle st = style_for(attr, blink, mono, colours);
      attr_t a = A_NORMAL;
      if (st.bold) a |= A_BOLD;
      if (st.blink) a |= A_BLINK;
      if (st.underline) a |= A_UNDERLINE;
      if (st.reverse) a |= A_REVERSE;
      int pair = 0;
      if (colours >= 8 && !mono) {
        pair = pair_for(st.fg, st.bg, pairs);
        if (pair > 0 && pair < int(pair_ready_.size()) && !pair_ready_[size_t(pair)]) {
          init_extended_pair(pair, pairs >= 257 ? st.fg : st.fg & 7, pairs >= 257 ? st.bg : st.bg & 7);
          pair_ready_[size_t(pair)] = 1;
        }
      }
      char32_t cp = st.invisible ? U' ' : CP437_TO_UNICODE[ch];
      cchar_t cc;
      const cchar_t* acs = nullptr;
      if (!utf8_ && cp >= 0x80) acs = acs_for(cp);
      if (acs) {
        wchar_t wc[CCHARW_MAX + 1] = {};
        attr_t aa = 0;
        short pp = 0;
        getcchar(acs, wc, &aa, &pp, nullptr);
        setcchar(&cc, wc, aa | a, short(pair), &pair);
      } else {
        wchar_t w[2] = {wchar_t(!utf8_ && cp >= 0x80 ? U'?' : cp), 0};
        setcchar(&cc, w, a, short(pair), &pair);
      }
      mvadd_wch(r, c, &cc);
      ++written;
    }
  }
  if (LINES < rows || COLS < TextScreen::COLUMNS) note_small_terminal(rows);
  CursorState cur = s.cursor();
  int mode = !text || !cur.visible || cur.row >= vis_rows || cur.col >= vis_cols ? 0
             : ((cur.shape >> 8) & 0x1F) < 4                                     ? 2
                                                                                : 1;
  std::string style;
  if (mode != cursor_mode_) {
    style = show_cursor_form(mode);
    cursor_mode_ = mode;
  }
  if (mode) move(cur.row, cur.col);
  wnoutrefresh(stdscr);
  doupdate();
  if (!style.empty()) {
    std::fputs(style.c_str(), out_);
    std::fflush(out_);
  }
  return written;
}

}  // namespace vxr::terminal
