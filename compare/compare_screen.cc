#include "compare/compare_screen.h"

#include "platform/bios/machine.h"
#include "platform/memory/memory_map.h"

namespace vxr::compare {

namespace {

constexpr int COLUMNS = 80;
constexpr uint8_t FONT_TALL = 10;
constexpr uint16_t TALL_CURSOR = 0x0800;
constexpr uint8_t CURSOR_EMULATION_OFF = 0x01;   // bit 0 of 40:87h

// Wait for the end of a vertical retrace, then for the start of the next
// (port 3DAh bit 3), so plane access switches happen while nothing is drawn.
void wait_retrace(bios::TextScreen& s) {
  for (int i = 0; i < 1000 && (s.read_status_port() & 0x08); ++i) {}
  for (int i = 0; i < 1000 && !(s.read_status_port() & 0x08); ++i) {}
}

}  // namespace

uint8_t* CompareScreen::page() { return m_.screen().cells(); }

bool CompareScreen::ega_or_vga() const {
  bios::TextScreen& s = m_.screen();
  return s.mode() != 7 && s.ega_info().present;
}

void CompareScreen::set_up_normal() {
  bios::TextScreen& s = m_.screen();
  mode_ = s.mode();
  s.set_cursor_shape(mode_ == 7 ? bios::TextScreen::MONO_SHAPE : bios::TextScreen::NORMAL_SHAPE);
  rows_ = s.rows_minus_1() + 1;
  page_bytes_ = uint32_t(rows_) * COLUMNS * 2;
  pos_ %= page_bytes_;
}

bool CompareScreen::set_tall_font() {
  if (!ega_or_vga()) return false;
  bios::TextScreen& s = m_.screen();
  mem::Arena& a = m_.arena();
  s.load_font(FONT_TALL);
  // The cursor shape goes in as given, not through the BIOS emulation.
  uint8_t misc = a.rd8(mem::BDA_EGA_MISC);
  a.wr8(mem::BDA_EGA_MISC, misc | CURSOR_EMULATION_OFF);
  s.set_cursor_shape(TALL_CURSOR);
  a.wr8(mem::BDA_EGA_MISC, misc);
  // The underline row of a 10-line cell (CRTC 14h) has no effect here.
  s.set_blink(false);
  rows_ = s.rows_minus_1() + 1;
  page_bytes_ = uint32_t(rows_) * COLUMNS * 2;
  pos_ %= page_bytes_;
  return true;
}

bool CompareScreen::set_normal_font() {
  if (!ega_or_vga()) return false;
  bios::TextScreen& s = m_.screen();
  if (!(s.mode() == 3 && s.rows() == 25 && s.columns() == COLUMNS)) s.set_mode(3);
  s.set_blink(false);
  // The 8x16 set goes straight into character-generator plane 2; the
  // glyphs themselves have no effect on this screen, the retrace pacing does.
  wait_retrace(s);
  wait_retrace(s);
  set_up_normal();
  return true;
}

void CompareScreen::go_to(int row, int col) {
  pos_ = (uint32_t((row - 1) * COLUMNS + (col - 1)) * 2) % page_bytes_;
}

void CompareScreen::write(std::string_view text) {
  uint8_t* p = page();
  size_t n = text.size() < COLUMNS ? text.size() : COLUMNS;
  for (size_t i = 0; i < n; ++i) {
    p[pos_] = uint8_t(text[i]);
    p[pos_ + 1] = attr_;
    pos_ += 2;
    if (pos_ >= page_bytes_) pos_ = 0;
  }
}

void CompareScreen::write_repeated(char ch, int count) {
  uint8_t* p = page();
  for (int i = 0; i < count; ++i) {
    p[pos_] = uint8_t(ch);
    p[pos_ + 1] = attr_;
    pos_ += 2;
    if (pos_ >= page_bytes_) pos_ = 0;
  }
}

void CompareScreen::clear(uint8_t attr) {
  uint8_t* p = page();
  for (uint32_t i = 0; i < page_bytes_; i += 2) {
    p[i] = ' ';
    p[i + 1] = attr;
  }
  pos_ = 0;
  m_.screen().set_cursor(0, 0);
  flush();
}

void CompareScreen::box(int top, int left, int bottom, int right) {
  const int width = right - left - 1;
  go_to(top, left);
  write("\xDA");
  write_repeated('\xC4', width);
  write("\xBF");
  for (int r = top + 1; r < bottom; ++r) {
    go_to(r, left);
    write("\xB3");
    go_to(r, right);
    write("\xB3");
  }
  go_to(bottom, left);
  write("\xC0");
  write_repeated('\xC4', width);
  write("\xD9");
}

uint16_t CompareScreen::cell(int row, int col) const {
  const uint8_t* p = m_.screen().cells() + ((row - 1) * COLUMNS + (col - 1)) * 2;
  return uint16_t(p[0] | (p[1] << 8));
}

void CompareScreen::set_cell(int row, int col, uint16_t word) {
  if (row < 1 || row > rows_ || col < 1 || col > COLUMNS) return;
  uint8_t* p = page() + ((row - 1) * COLUMNS + (col - 1)) * 2;
  p[0] = uint8_t(word);
  p[1] = uint8_t(word >> 8);
}

void CompareScreen::flush() { m_.screen().touch(); }

}  // namespace vxr::compare
