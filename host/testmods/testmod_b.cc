// Test module B: attaches to the block A used, writes a line and table 1,
// and ends with result 0. Table 3 byte 0 asks it for probes of the host:
//   02h  corrupt the block before detach (the mangle exit)
//   04h  report the tagged files in table 1, untag the second, tell the host a file changed
//   08h  report the host's work directory in table 1
//   10h  chain to itself while table 3 byte 1 counts down
//   40h  report the host's edit text in table 1
//   20h  write VXR_MENU.BAT in the work directory and end with result 2; when
//        restarted with the file there, delete it and end with 0
//   80h  end with result 4, leaving table 1 (a picture viewer's command line)
//        and table 2 (the viewer) as they came
// Table 3 byte 4 (byte 0 bit 0 is A's; bytes 1-3 are taken too):
//   01h  ask the host for a directory, poll its commands 40000 times (two
//        seconds); report the directory and the stops in table 1
//   02h  EXEC straight through DOS: testmod_a with a tail that names no block
//        (it ends with 1), then a program that is not there
//   04h  change the history image, as the line editor does
//   08h  hang: neither end nor read a key
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "host/block_setup.h"
#include "host/host_state.h"
#include "host/module_main.h"

using namespace vxr;

static std::string tag_summary(host::HostServices& h) {
  std::string s;
  host::TagBuffer buf;
  for (bool more = h.host_first_tagged(buf); more; more = h.host_next_tagged(buf)) {
    host::TagFile f = host::parse_tag_record(buf);
    char line[320];
    std::snprintf(line, sizeof line, "%s|%s.%s|%u|%04X|%02X;", f.full_path.c_str(), f.name.c_str(),
                  f.ext.c_str(), f.size, f.date, f.attribute);
    s += line;
  }
  return s;
}

static uint16_t testmod_b(lib::ModuleLink& link) {
  host::HostServices& h = link.host();
  auto& t = link.tables();
  const uint8_t probes = t.table3[0];
  if (probes & 0x80) return lib::RESULT_PICTURE;
  if (probes & 0x10) {
    if (t.table3[1] == 0) return lib::RESULT_RETURN;
    --t.table3[1];
    host::set_table_text(t.table2, "testmod_b.vxp");
    return lib::RESULT_CHAIN;
  }
  if (probes & 0x20) {
    std::string bat = h.host_query_work_directory().value_or("C:\\") + "\\VXR_MENU.BAT";
    if (h.host_file_exists(bat)) {
      h.host_delete_file(bat);
      return lib::RESULT_RETURN;
    }
    auto f = h.host_create_file(bat);
    if (!f.ok()) return 0x100 + f.error;
    static const char LINES[] = "@echo off\r\ncd \\apps\r\n";
    h.host_write_file(f.value, std::span(reinterpret_cast<const uint8_t*>(LINES), sizeof LINES - 1));
    h.host_close_file(f.value);
    return lib::RESULT_MENU_BATCH;
  }
  std::string seen(host::table_text(t.table1));
  h.host_use_text_color();
  h.host_goto(14, 24);
  h.host_write_string("Test module B");
  host::set_table_text(t.table1, "testmod_b saw: " + seen);
  if (probes & 0x04) {
    std::string tags = tag_summary(h);
    host::TagBuffer buf;
    if (h.host_first_tagged(buf) && h.host_next_tagged(buf)) h.host_untag_current();
    h.host_file_changed("C:\\CHANGED.TXT");
    host::set_table_text(t.table1, tags);
  }
  if (probes & 0x08) host::set_table_text(t.table1, h.host_query_work_directory().value_or("none"));
  if (probes & 0x40) {
    char text[256];
    h.host_get_edit_text(text);
    host::set_table_text(t.table1, text);
  }
  if (t.table3[4] & 0x01) {
    char dir[80] = {};
    bool picked = h.host_query_pick_directory(dir);
    int stops = 0;
    for (int i = 0; i < 40000; ++i) stops += h.host_poll_command() == 0xFFFF;
    host::set_table_text(t.table1, std::string("pick=") + (picked ? dir : "none") + " stops=" + std::to_string(stops));
  }
  if (t.table3[4] & 0x02) {
    std::string dir = link.config().program_directory_prefix();
    link.dos()->exec(dir + "testmod_a.vxp", " 1:0");
    link.dos()->exec(dir + "NOTHERE.VXP", " x");
  }
  while (t.table3[4] & 0x08) ::usleep(50000);
  if (t.table3[4] & 0x04) link.arena().wr8(mem::linear(mem::HISTORY_SEG, 0), 'H');
  if (probes & 0x02) {
    // The block's signature, as a stray write would leave it.
    link.arena().wr8(mem::linear(link.block().segment, uint16_t(link.block().offset + 1)), 0);
  }
  return lib::RESULT_RETURN;
}

int main(int argc, char** argv) {
  return host::module_main(argc, argv, {lib::StartupForm::STANDARD, true}, testmod_b);
}
