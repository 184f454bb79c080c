// The mouse in the viewer's loop: the right button is Esc, the title row
// opens the menu, the status text changes the mode or the mask, the text
// borders jump through the file and the text rows scroll while held.
#include <algorithm>

#include "platform/bios/keys.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

constexpr uint16_t KEY_F10 = 0x4400, KEY_W = 0x1157, KEY_D = 0x2044, KEY_H = 0x2348, KEY_A = 0x1E41,
                   KEY_M = 0x324D;

struct Mouse {
  uint16_t buttons;
  int row, col;  // 1-based
};

Mouse read_mouse(Viewer& v) {
  host::CommandRegs m = v.host.host_mouse_position();
  return {m.bx, (m.dx >> 8) + 1, (m.dx & 0xFF) + 1};
}

uint16_t released(Viewer& v, uint16_t key) {
  v.host.host_wait_button_release();
  v.host.host_mouse_event_done();
  return key;
}

// Held on a border column: the view goes where the mouse is in the file.
void jump(Viewer& v, int row) {
  FileView& fv = *v.view;
  if (row == v.first_row) {
    go_top(fv);
  } else if (row == v.last_row) {
    go_end(fv);
  } else {
    fv.window.start = uint64_t(row - v.first_row) * fv.file_size / uint64_t(v.rows() + 1);
    read_window(v);
    line_down(fv);
  }
  draw_screen(v);
}

}  // namespace

uint16_t take_mouse_command(Viewer& v) {
  Mouse m = read_mouse(v);
  if (m.buttons == 0) return 0;
  if (v.embedded && m.row == 1) return 0;
  if (m.buttons & 2) return released(v, bios::KW_ESC);
  if (!v.embedded) {
    if (uint16_t zone = v.host.host_box(host::BOX_POLL, {})) return released(v, zone);
  }
  if (!v.embedded && m.row == 1) {
    if (m.col < 64) return released(v, KEY_F10);
    if (m.col <= 70) {
      const ViewMode mode = v.mode();
      return released(v, mode == VIEW_ASCII ? KEY_W : mode == VIEW_WRAP ? KEY_D : mode == VIEW_DUMP ? KEY_H : KEY_A);
    }
    return released(v, KEY_M);
  }
  if (m.row < v.first_row || m.row > v.last_row) return released(v, 0);
  const bool border = m.col == v.left_column || m.col == v.right_column;
  const uint16_t held = m.buttons;
  int ticks = 0;
  while (!v.keys->key_waiting()) {
    Mouse now = read_mouse(v);
    if (now.buttons != held) break;
    if (border) {
      jump(v, std::clamp(now.row, v.first_row, v.last_row));
    } else if (v.host.host_tick_elapsed() && ++ticks >= v.scroll_speed) {
      ticks = 0;
      const bool upper = now.row < v.first_row + v.rows() / 2;
      if (upper ? line_up(*v.view) : line_down(*v.view)) draw_screen(v);
    } else {
      v.host.host_idle();
    }
  }
  v.host.host_mouse_event_done();
  return 0;
}

}  // namespace vxr::viewer
