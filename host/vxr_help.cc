// The stand-in for the host's help module: table 1 holds the two-character
// topic and the program directory; it shows the topic until Esc and ends
// with result 0.
#include <string>

#include "platform/bios/keys.h"
#include "host/block_setup.h"
#include "host/module_main.h"

using namespace vxr;

static uint16_t vxr_help(lib::ModuleLink& link) {
  host::HostServices& h = link.host();
  const auto& t1 = link.tables().table1;
  std::string topic = {char(t1[0] ? t1[0] : ' '), char(t1[1] ? t1[1] : ' ')};
  host::ScreenSize size = h.host_get_screen_size();
  uint8_t top = uint8_t(size.rows / 2 - 2);
  h.host_set_output_mode(0);
  h.host_draw_box(top, 25, uint8_t(top + 4), 55, 2, ' ', 0, 1);
  h.host_use_text_color();
  h.host_goto(uint8_t(top + 2), 33);
  h.host_write_string("Help topic " + topic);
  h.host_hide_cursor();
  while (h.host_wait_key() != bios::KW_ESC) {
  }
  return lib::RESULT_RETURN;
}

int main(int argc, char** argv) {
  return host::module_main(argc, argv, {lib::StartupForm::OWN, true}, vxr_help);
}
