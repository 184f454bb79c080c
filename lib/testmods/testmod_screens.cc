// Test module: a message box from a text script, a command line with hot
// zones and a field, and a window, drawn first through the library's own
// calls and then, after a key, through host service 32h and host command
// 1Ah. Between keys it tracks the mouse over the zones; Esc ends it.
#include "host/module_main.h"
#include "lib/command_line.h"
#include "lib/script_image.h"
#include "lib/text_script.h"
#include "lib/window_record.h"
#include "platform/bios/keys.h"

using namespace vxr;

namespace {

lib::ScriptImage screen_data() {
  lib::ScriptBuilder b;
  b.label("file").text("file").end();
  b.label("message").go(4, 9).key_color().text("There are no tagged ").sub("file").text("s to operate with.").end();
  b.label("hint").go(1, 0xFE).label_color().text("SPEC").blanks(3).key_color().text("to: ");
  b.go(41, 0xFF).key_color().text("\x18").label_color().text(" history  ");
  b.key_color().hot('O').label_color().text("k  ").key_color().text("F1").label_color().text(" help  ");
  b.key_color().text("ESC").label_color().text(" cancel").end();
  b.label("zones").zones({{2, 41, 51, lib::ZONE_KEY_HISTORY},
                          {2, 52, 59, bios::KW_ENTER},
                          {2, 60, 68, bios::KW_F1},
                          {2, 69, 80, bios::KW_ESC}});
  b.label("fields").fields({{12, 0xFE, 30}});
  b.label("value").cstring("*.TXT");
  return b.build();
}

std::vector<uint8_t> window_bytes() {
  lib::WindowSpec s;
  s.left = 49, s.top = 3, s.width = 30, s.height = 9;
  s.frame_style = 1;
  s.flags = lib::WF_TITLE_DIVIDER | lib::WF_HOT_LETTERS | lib::WF_MARKERS;
  uint8_t colors[8] = {0, 1, 4, 1, 2, 3, 8, 4};
  std::copy_n(colors, 8, s.colors);
  s.items = {{lib::WI_SELECTABLE, 3, 3, 8, 1, "View", "Show the file"},
             {lib::WI_SELECTABLE, 15, 3, 8, 2, "Extract", "Copy it out"},
             {lib::WI_SELECTABLE, 3, 5, 8, 3, "F2 Sort", "Sort the list"}};
  s.current = 2;
  s.title = "Actions";
  return lib::build_window_record(s);
}

void draw_common(host::HostServices& h, const lib::ScriptImage& img, std::vector<uint8_t>& win,
                 bool through_host) {
  h.host_set_output_mode(0);
  h.host_use_text_color();
  h.host_clear_screen();
  h.host_draw_box(7, 2, 11, 47, 2, ' ', 0, 1);
  if (through_host)
    h.host_draw_text_script(img.at("message"));  // service 32h
  else
    lib::draw_text_script(h, img.at("message"));
  lib::window_draw(h, lib::WindowRecord(win));
}

// Waits for a key, keeping the zone under the mouse lit; a click gives the zone's key.
uint16_t wait_key(host::HostServices& h, const std::function<uint16_t()>& poll) {
  for (;;) {
    uint16_t zone = poll();
    if (h.host_key_waiting()) return h.host_read_key();
    host::CommandRegs m = h.host_mouse_position();
    if (zone && (m.bx & 1)) return zone;
    h.host_idle();
  }
}

uint16_t testmod_screens(lib::ModuleLink& link) {
  host::HostServices& h = link.host();
  lib::ScriptImage img = screen_data();
  std::vector<uint8_t> win = window_bytes();

  // The library's own calls.
  draw_common(h, img, win, false);
  lib::CommandLine cl(h);
  cl.show_command_line_zones(img.at("hint"), img.at("zones"));
  cl.set_field_table(img.at("fields"));
  cl.put_text_field1("*.TXT");
  uint16_t key = wait_key(h, [&] { return cl.click_command_line(); });
  cl.swap_hot_zones({});
  cl.click_command_line();  // removes the highlight
  if (key == bios::KW_ESC) return lib::RESULT_RETURN;

  // The same through the host.
  draw_common(h, img, win, true);
  h.host_box(host::BOX_SET_ZONES, {img.at("zones"), 0});
  h.host_box(host::BOX_DRAW_SCRIPT, {img.at("hint"), 0});
  h.host_box(host::BOX_SET_FIELDS, {img.at("fields"), 0});
  h.host_box(host::BOX_FIELD_TEXT, {img.at("value"), 1});
  key = wait_key(h, [&] { return h.host_box(host::BOX_POLL, {}); });
  link.tables().table3[2] = uint8_t(key);
  link.tables().table3[3] = uint8_t(key >> 8);
  return lib::RESULT_RETURN;
}

}  // namespace

int main(int argc, char** argv) {
  return host::module_main(argc, argv, {lib::StartupForm::OWN, true}, testmod_screens);
}
