/*
 * Answers the int 33h mouse calls out of the MouseState record in the arena, so the processes of a
 * run share one pointer. Input comes in through move_to_cell and set_button, which end with
 * notify_input to wake a waiting program. Programs read it through status and presses, which poll
 * first so that script events now due are counted.
 */
#include "platform/bios/mouse.h"

#include <algorithm>

#include "platform/bios/machine.h"

namespace vxr::bios {

using namespace vxr::mem;

MouseVector Mouse::vector_state() const {
  const Arena& a = const_cast<Machine&>(m_).arena();
  // The slot holds the offset word first, the segment two bytes on. A handler that starts with
  // CFh, the IRET opcode, returns at once and so does not count as a driver.
  uint16_t off = a.rd16(ivt_slot(0x33)), seg = a.rd16(ivt_slot(0x33) + 2);
  if (off == 0 && seg == 0) return MouseVector::NONE;
  return a.rd8(linear(seg, off)) == 0xCF ? MouseVector::IRET : MouseVector::DRIVER;
}

bool Mouse::present() const { return m_.state().mouse.present != 0; }

uint16_t Mouse::reset(uint16_t* buttons) {
  MouseState& s = m_.state().mouse;
  if (!s.present) {
    if (buttons) *buttons = 0;
    return 0;
  }
  s.show_count = -1;
  s.min_x = 0;
  s.max_x = TextScreen::COLUMNS * 8 - 1;
  s.min_y = 0;
  s.max_y = uint16_t(m_.screen().rows() * 8 - 1);
  store_shared(s.x, uint16_t(TextScreen::COLUMNS * 8 / 2));
  // Halving the rows before multiplying lands on a cell's top edge: 25 rows give 12 * 8 = 96, not
  // 100 in mid-cell.
  store_shared(s.y, uint16_t(m_.screen().rows() / 2 * 8));
  for (int b = 0; b < 2; ++b) {
    store_shared(s.press_count[b], uint16_t(0));
    s.press_x[b] = s.press_y[b] = 0;
  }
  s.double_press = 0;
  s.left_press_tick = 0;
  s.ratio_x = 8;
  s.ratio_y = 16;
  s.threshold = 64;
  if (buttons) *buttons = 2;
  return 0xFFFF;
}

uint16_t Mouse::software_reset(uint16_t* buttons) {
  if (!present()) return 0x21;
  return reset(buttons);
}

void Mouse::show() {
  MouseState& s = m_.state().mouse;
  // The count stops at 0, so surplus shows are not saved up; after two hides it takes two shows.
  if (s.show_count < 0) ++s.show_count;
  m_.screen().touch();
}

void Mouse::hide() {
  --m_.state().mouse.show_count;
  m_.screen().touch();
}

bool Mouse::pointer_shown() const { return present() && m_.state().mouse.show_count == 0; }

MouseStatus Mouse::status() {
  m_.poll();
  MouseState& s = m_.state().mouse;
  return {load_shared(s.buttons), load_shared(s.x), load_shared(s.y)};
}

void Mouse::set_position(uint16_t x, uint16_t y) {
  MouseState& s = m_.state().mouse;
  store_shared(s.x, std::clamp(x, s.min_x, s.max_x));
  store_shared(s.y, std::clamp(y, s.min_y, s.max_y));
  m_.screen().touch();
}

MousePresses Mouse::presses(MouseButton button) {
  m_.poll();
  MouseState& s = m_.state().mouse;
  int b = button == MOUSE_RIGHT ? 1 : 0;
  // Read and clear are one atomic step; with a separate load and store, a press counted in between
  // would be lost.
  uint16_t n = __atomic_exchange_n(&s.press_count[b], uint16_t(0), __ATOMIC_ACQ_REL);
  return {load_shared(s.buttons), n, s.press_x[b], s.press_y[b]};
}

void Mouse::set_x_range(uint16_t lo, uint16_t hi) {
  MouseState& s = m_.state().mouse;
  // The clamp in set_position needs min <= max, so the bounds are sorted; the call then pulls the
  // pointer into the new range.
  s.min_x = std::min(lo, hi);
  s.max_x = std::max(lo, hi);
  set_position(s.x, s.y);
}

void Mouse::set_y_range(uint16_t lo, uint16_t hi) {
  MouseState& s = m_.state().mouse;
  s.min_y = std::min(lo, hi);
  s.max_y = std::max(lo, hi);
  set_position(s.x, s.y);
}

void Mouse::set_ratio(uint16_t x, uint16_t y) {
  m_.state().mouse.ratio_x = x;
  m_.state().mouse.ratio_y = y;
}

void Mouse::set_threshold(uint16_t t) { m_.state().mouse.threshold = t; }
uint16_t Mouse::ratio_x() const { return m_.state().mouse.ratio_x; }
uint16_t Mouse::ratio_y() const { return m_.state().mouse.ratio_y; }
uint16_t Mouse::threshold() const { return m_.state().mouse.threshold; }

void Mouse::move_to_cell(int row, int col) {
  row = std::clamp(row, 0, m_.screen().rows() - 1);
  col = std::clamp(col, 0, TextScreen::COLUMNS - 1);
  set_position(uint16_t(col * 8), uint16_t(row * 8));
  m_.notify_input();
}

// Only a change from up to down counts as a press; a repeated down leaves count and place alone.
void Mouse::set_button(MouseButton button, bool down) {
  MouseState& s = m_.state().mouse;
  uint16_t bit = uint16_t(1u << button), old = load_shared(s.buttons);
  uint16_t now = down ? uint16_t(old | bit) : uint16_t(old & ~bit);
  if (down && !(old & bit)) {
    const uint16_t x = load_shared(s.x), y = load_shared(s.y);
    if (button == MOUSE_LEFT) {
      // A second press on the same cell soon after the first; a third starts afresh.
      // The tick is kept plus one: 0 means no press yet.
      const uint32_t tick = m_.clock().peek_ticks() + 1;
      // Must run before press_x and press_y are overwritten below. Left presses on one spot at
      // ticks 100, 105 and 108: the second sets double_press, the third finds it set and clears
      // it, so a fourth can pair with the third.
      const bool again = s.left_press_tick != 0 && s.press_x[0] == x && s.press_y[0] == y && !s.double_press &&
                         tick - s.left_press_tick <= DOUBLE_PRESS_TICKS;
      s.double_press = again ? 1 : 0;
      s.left_press_tick = tick;
    }
    s.press_x[button] = x;
    s.press_y[button] = y;
    bump_shared(s.press_count[button]);
  }
  store_shared(s.buttons, now);
  m_.notify_input();
}

bool Mouse::double_press() const { return m_.state().mouse.double_press != 0; }

uint16_t Mouse::buttons() const { return load_shared(m_.state().mouse.buttons); }
int Mouse::row() const { return load_shared(m_.state().mouse.y) / 8; }
int Mouse::col() const { return load_shared(m_.state().mouse.x) / 8; }

}  // namespace vxr::bios
