/*
 * Works the text screen directly on video memory in the Machine's arena, at the base that the mode
 * byte picks. Mode, page and cursor live in the BIOS data area, while rows, scan lines and blink
 * live in the machine's VideoState; sync_bda copies the geometry across, so code that changes rows
 * or scan lines must call it afterwards. The methods that write cells or move the cursor finish
 * with bump, which steps the generation so that a reader can tell that the screen changed.
 * teletype is built on put_char, scroll and set_cursor.
 */
#include "platform/bios/text_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/bios/machine.h"

namespace vxr::bios {

using namespace vxr::mem;

namespace {
// Expects bit 7 to be dropped already: 83h would not count as text.
bool text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }
// Scan lines of a text mode: 350 on a monochrome adapter and on an EGA.
int text_scan_lines(const VideoState& v, uint8_t mode) {
  if (mode == 7 || v.ega_only) return 350;
  // These give whole character heights: 400 / 25 = 16, 400 / 50 = 8, 480 / 60 = 8, and 350 / 43
  // rounds down to 8.
  return v.rows == 60 ? 480 : v.rows == 43 ? 350 : 400;
}
}  // namespace

int TextScreen::rows() const { return m_.state().video.rows; }
uint8_t TextScreen::mode() const { return m_.arena().rd8(BDA_VIDEO_MODE) & 0x7F; }
bool TextScreen::is_text() const { return text_mode(mode()); }
uint16_t TextScreen::segment() const { return mode() == 7 ? MONO_TEXT_SEG : COLOR_TEXT_SEG; }
uint32_t TextScreen::base() const { return mode() == 7 ? MONO_TEXT : COLOR_TEXT; }
bool TextScreen::blink() const { return m_.state().video.blink != 0; }

uint8_t* TextScreen::cells() { return m_.arena().at(base()); }
const uint8_t* TextScreen::cells() const { return const_cast<Machine&>(m_).arena().at(base()); }

void TextScreen::bump() { bump_shared(m_.state().video.generation); }
void TextScreen::touch() { bump(); }
uint32_t TextScreen::generation() const { return load_shared(m_.state().video.generation); }

uint8_t TextScreen::char_at(int row, int col) const {
  if (row < 0 || row >= rows() || col < 0 || col >= COLUMNS) return 0;
  return cells()[(row * COLUMNS + col) * 2];
}

uint8_t TextScreen::attr_at(int row, int col) const {
  if (row < 0 || row >= rows() || col < 0 || col >= COLUMNS) return 0;
  return cells()[(row * COLUMNS + col) * 2 + 1];
}

void TextScreen::put(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= rows() || col < 0 || col >= COLUMNS) return;
  uint8_t* p = cells() + (row * COLUMNS + col) * 2;
  p[0] = ch;
  p[1] = attr;
  bump();
}

void TextScreen::put_char(int row, int col, uint8_t ch) {
  if (row < 0 || row >= rows() || col < 0 || col >= COLUMNS) return;
  cells()[(row * COLUMNS + col) * 2] = ch;
  bump();
}

int TextScreen::put_text(int row, int col, const char* text, uint8_t attr) {
  if (row < 0 || col < 0 || col >= COLUMNS) return 0;
  // Positions are linear, so text that passes column 79 goes on in the next row. A row below the
  // screen needs no check of its own: pos then starts at or past end, and 0 is returned.
  int pos = row * COLUMNS + col, end = rows() * COLUMNS, n = 0;
  uint8_t* c = cells();
  for (; text[n] && pos < end; ++n, ++pos) {
    c[pos * 2] = uint8_t(text[n]);
    c[pos * 2 + 1] = attr;
  }
  bump();
  return n;
}

void TextScreen::fill(int row, int col, int count, uint8_t ch, uint8_t attr) {
  if (row < 0 || col < 0 || col >= COLUMNS || count <= 0) return;
  // As in put_text, the run may cover several rows and stops at the screen end.
  int pos = row * COLUMNS + col, end = std::min(rows() * COLUMNS, pos + count);
  uint8_t* c = cells();
  for (; pos < end; ++pos) {
    c[pos * 2] = ch;
    c[pos * 2 + 1] = attr;
  }
  bump();
}

size_t TextScreen::save(size_t offset, uint8_t* out, size_t n) const {
  // The limit is the whole text buffer, not the visible rows. This test must come before the
  // subtraction, which is unsigned and would wrap for a larger offset.
  if (offset >= TEXT_BUFFER_SIZE) return 0;
  n = std::min(n, size_t(TEXT_BUFFER_SIZE) - offset);
  std::memcpy(out, cells() + offset, n);
  return n;
}

size_t TextScreen::restore(size_t offset, const uint8_t* in, size_t n) {
  if (offset >= TEXT_BUFFER_SIZE) return 0;
  n = std::min(n, size_t(TEXT_BUFFER_SIZE) - offset);
  std::memcpy(cells() + offset, in, n);
  bump();
  return n;
}

CursorState TextScreen::cursor() const {
  const Arena& a = const_cast<Machine&>(m_).arena();
  uint16_t pos = a.rd16(BDA_CURSOR_POS), shape = a.rd16(BDA_CURSOR_SHAPE);
  return {uint8_t(pos >> 8), uint8_t(pos), shape, (shape & 0x2000) == 0};
}

void TextScreen::set_cursor(int row, int col) {
  // The casts hold each coordinate to its byte; a negative column would otherwise spill its sign
  // bits over the row. Nothing is clipped to the screen here.
  m_.arena().wr16(BDA_CURSOR_POS, uint16_t(uint8_t(row) << 8 | uint8_t(col)));
  bump();
}

void TextScreen::set_cursor_shape(uint16_t shape) {
  m_.arena().wr16(BDA_CURSOR_SHAPE, shape);
  bump();
}

void TextScreen::sync_bda() {
  Arena& a = m_.arena();
  VideoState& v = m_.state().video;
  a.wr16(BDA_COLUMNS, COLUMNS);
  a.wr8(BDA_ROWS_MINUS_1, uint8_t(v.rows - 1));
  a.wr16(BDA_CHAR_HEIGHT, char_height());
  uint16_t page = uint16_t(v.rows * COLUMNS * 2);
  // Rounds up to a multiple of 256: 25 rows take 4000 bytes (FA0h) and are stored as 1000h.
  a.wr16(BDA_PAGE_SIZE, uint16_t((page + 0xFF) & ~0xFF));
}

void TextScreen::set_mode(uint8_t mode) {
  Arena& a = m_.arena();
  VideoState& v = m_.state().video;
  uint8_t m = mode & 0x7F;
  // Must precede the clearing below, because base() reads this byte to choose between colour and
  // monochrome memory.
  a.wr8(BDA_VIDEO_MODE, m);
  a.wr8(BDA_ACTIVE_PAGE, 0);
  a.wr16(BDA_PAGE_START, 0);
  a.wr16(BDA_CURSOR_POS, 0);
  // Other modes skip this block, so rows, scan lines, blink and cells keep their last values.
  if (text_mode(m)) {
    v.rows = v.run_rows;
    v.scan_lines = text_scan_lines(v, m);
    v.blink = 1;
    a.wr16(BDA_CRTC_PORT, m == 7 ? 0x3B4 : 0x3D4);
    a.wr16(BDA_CURSOR_SHAPE, m == 7 ? MONO_SHAPE : NORMAL_SHAPE);
    // 29h has bit 5 set, the bit set_blink changes, and so agrees with v.blink above.
    a.wr8(BDA_VIDEO_CTL, 0x29);
    if (!(mode & 0x80)) {
      uint8_t* c = a.at(base());
      // Clears the whole buffer, not just the visible rows, so rows that a smaller font reveals
      // later start out blank.
      for (uint32_t i = 0; i < TEXT_BUFFER_SIZE; i += 2) {
        c[i] = ' ';
        c[i + 1] = 0x07;
      }
    }
    sync_bda();
  }
  bump();
}

void TextScreen::select_page(uint8_t page) {
  (void)page;  // one page only: the modules draw on page 0
  m_.arena().wr8(BDA_ACTIVE_PAGE, 0);
}

void TextScreen::scroll(bool up, int lines, int top, int left, int bottom, int right, uint8_t attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, COLUMNS - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1, width = right - left + 1;
  // Compared with the clipped height. When lines equals the height no row is left to copy, and the
  // fill loop blanks the whole window.
  if (lines <= 0 || lines > height) lines = height;
  uint8_t* c = cells();
  auto row_at = [&](int r) { return c + (r * COLUMNS + left) * 2; };
  if (up) {
    // Copies from the top down so that each source row is read before it is overwritten; scrolling
    // down needs the opposite order.
    for (int r = top; r + lines <= bottom; ++r) std::memmove(row_at(r), row_at(r + lines), size_t(width) * 2);
    for (int r = bottom - lines + 1; r <= bottom; ++r)
      for (int k = 0; k < width; ++k) row_at(r)[k * 2] = ' ', row_at(r)[k * 2 + 1] = attr;
  } else {
    for (int r = bottom; r - lines >= top; --r) std::memmove(row_at(r), row_at(r - lines), size_t(width) * 2);
    for (int r = top; r < top + lines; ++r)
      for (int k = 0; k < width; ++k) row_at(r)[k * 2] = ' ', row_at(r)[k * 2 + 1] = attr;
  }
  bump();
}

void TextScreen::teletype(uint8_t ch) {
  CursorState cur = cursor();
  // The stored cursor may lie off the screen, for example on row 40 after a larger font cut 50
  // rows to 25.
  int row = std::min<int>(cur.row, rows() - 1), col = std::min<int>(cur.col, COLUMNS - 1);
  switch (ch) {
    case 0x07:
      m_.speaker().beep();
      return;
    case 0x08:
      // BS stops at column 0 instead of going back a row, and leaves the character in place.
      if (col > 0) --col;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      col = 0;
      break;
    default:
      put_char(row, col, ch);
      if (++col == COLUMNS) col = 0, ++row;
  }
  // Equality is enough: row was clamped to the last row and has grown by one at most. After a wrap
  // col is 0, so the fill attribute comes from column 0; after LF it comes from the current
  // column.
  if (row == rows()) {
    // The new line takes the attribute of the cell the cursor is on.
    scroll(true, 1, 0, 0, rows() - 1, COLUMNS - 1, attr_at(rows() - 1, col));
    row = rows() - 1;
  }
  set_cursor(row, col);
}

TextScreen::ModeInfo TextScreen::mode_info() const {
  const Arena& a = const_cast<Machine&>(m_).arena();
  return {a.rd8(BDA_VIDEO_MODE), uint8_t(a.rd16(BDA_COLUMNS)), a.rd8(BDA_ACTIVE_PAGE)};
}

void TextScreen::set_blink(bool on) {
  m_.state().video.blink = on ? 1 : 0;
  Arena& a = m_.arena();
  a.wr8(BDA_VIDEO_CTL, uint8_t(on ? a.rd8(BDA_VIDEO_CTL) | 0x20 : a.rd8(BDA_VIDEO_CTL) & ~0x20));
  bump();
}

uint16_t TextScreen::char_height() const {
  const VideoState& v = m_.state().video;
  // The fallback avoids a division by zero while no rows are set.
  return uint16_t(v.rows ? v.scan_lines / v.rows : 16);
}

void TextScreen::load_font(uint8_t height) {
  VideoState& v = m_.state().video;
  if (height == 0 || !is_text()) return;
  // Clamped to 1-60: 400 lines with a height of 4 would give 100 rows. run_rows stays as it is, so
  // the next text mode set undoes the font.
  v.rows = uint8_t(std::clamp(v.scan_lines / height, 1, MAX_ROWS));
  sync_bda();
  bump();
}

EgaInfo TextScreen::ega_info() const {
  const VideoState& v = m_.state().video;
  if (!v.ega) return {false, 0, 0x10, 0, 0};
  return {true, uint8_t(v.mono ? 1 : 0), 3, 0, uint8_t(v.mono ? 0x0B : 0x09)};
}

TextScreen::DisplayCombination TextScreen::display_combination() const {
  const VideoState& v = m_.state().video;
  // An EGA is refused here although ega_info reports it, which lets a program tell EGA from VGA.
  if (!v.ega || v.ega_only) return {false, 0, 0};
  return {true, uint8_t(v.mono ? 0x07 : 0x08), 0};
}

void TextScreen::set_run_rows(int rows) {
  VideoState& v = m_.state().video;
  // Any other count falls back to 25. The cells are not cleared.
  v.run_rows = uint8_t(rows == 43 || rows == 50 || rows == 60 ? rows : 25);
  v.rows = v.run_rows;
  v.scan_lines = text_scan_lines(v, mode());
  sync_bda();
  bump();
}

uint8_t TextScreen::read_status_port() {
  VideoState& v = m_.state().video;
  // Both bits flip together, so a loop waiting for either level ends within two reads.
  v.status_3da ^= 0x09;
  return uint8_t(v.status_3da);
}

}  // namespace vxr::bios
