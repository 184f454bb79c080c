/*
 * Draws a small message box in steps that must keep their order: the frame, the text, then the
 * button and the key wait. A caller with text of its own can open the box, write, and then close
 * it.
 */
#include "viewer/ok_box.h"

#include "lib/script_image.h"
#include "platform/bios/keys.h"

namespace vxr::viewer {

namespace {

const lib::ScriptImage& button() {
  static const lib::ScriptImage image = [] {
    lib::ScriptBuilder b;
    b.label("ok");
    b.go(37, 13).key_color().text(" ok ").end();
    // Columns 37 to 40 are the four cells of " ok " as go places it; go takes the column first,
    // the zone the row.
    b.label("ok_zone").zones({{13, 37, 40, bios::KW_ENTER}});
    return b.build();
  }();
  return image;
}

}  // namespace

void open_ok_box(host::HostServices& h) { h.host_draw_box(10, 12, 14, 68, 1, ' ', 0, 0); }

void close_ok_box(host::HostServices& h, lib::KeyInput& keys, const std::function<void()>& help) {
  h.host_box(host::BOX_SET_ZONES, {button().at("ok_zone"), 0});
  h.host_box(host::BOX_DRAW_SCRIPT, {button().at("ok"), 0});
  h.host_box_done();
  while (keys.get_key() == bios::KW_F1) help();
  h.host_box(host::BOX_SET_ZONES, {});
}

void show_ok_box(host::HostServices& h, lib::KeyInput& keys, std::string_view text, const std::function<void()>& help) {
  open_ok_box(h);
  h.host_use_frame_color();
  h.host_write_chars_at(text, 11, 14);
  close_ok_box(h, keys, help);
}

}  // namespace vxr::viewer
