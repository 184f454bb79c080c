// Test module A: draws a box and a line of text through host services, waits
// for a key and hands over to test module B through table 2 (result 3). With
// table 3 byte 0 bit 0 set it starts B itself on the same block instead, and
// ends with what B left in the tables.
#include "lib/module_child.h"
#include "host/block_setup.h"
#include "host/module_main.h"

using namespace vxr;

static uint16_t testmod_a(lib::ModuleLink& link) {
  host::HostServices& h = link.host();
  if (link.tables().table3[0] & 1) {
    host::set_table_text(link.tables().table1, "from testmod_a");
    int rc = lib::run_child_on_block(link, "testmod_b.vxp", false);
    if (rc != 0) return uint16_t(0x100 + rc);
    return lib::RESULT_RETURN;
  }
  h.host_set_output_mode(0);
  h.host_draw_box(6, 20, 12, 60, 2, ' ', 0, 1);
  h.host_use_text_color();
  h.host_goto(8, 24);
  h.host_write_string("Test module A");
  h.host_goto(10, 24);
  h.host_write_string("Press a key to go on to B");
  uint16_t key = h.host_wait_key();
  link.tables().table3[2] = uint8_t(key);
  link.tables().table3[3] = uint8_t(key >> 8);
  host::set_table_text(link.tables().table2, "testmod_b.vxp");
  return lib::RESULT_CHAIN;
}

int main(int argc, char** argv) {
  return host::module_main(argc, argv, {lib::StartupForm::OWN, true}, testmod_a);
}
