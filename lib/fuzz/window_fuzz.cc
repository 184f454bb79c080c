// Window records and text scripts from bytes a file could hold (help pages
// are window records): walking, drawing, keys and the mouse must stay inside
// the bytes and the screen whatever the counts, offsets and lengths say.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/block_setup.h"
#include "host/local_host.h"
#include "lib/command_line.h"
#include "lib/text_script.h"
#include "lib/window_record.h"
#include "platform/bios/keys.h"
#include "platform/bios/machine.h"

using namespace vxr;

namespace {
struct Rig {
  mem::Arena arena;
  std::unique_ptr<bios::Machine> m;
  std::unique_ptr<host::LocalHost> host;
  Rig() {
    arena.create(mem::ArenaMode::HEADLESS);
    m = std::make_unique<bios::Machine>(arena);
    bios::RunOptions o;
    std::string err;
    m->start_run(o, &err);
    host::place_interface_block(arena, {}, lib::factory_configuration_record());
    host = std::make_unique<host::LocalHost>(*m, nullptr);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  host::HostServices& h = *rig.host;
  rig.host->state().reset();
  std::vector<uint8_t> file(data, data + size);

  // As a file of records.
  for (uint16_t i = 1; i <= 16; ++i) {
    std::optional<lib::WindowRecord> w = lib::window_record_at(file, i);
    if (!w) break;
    lib::window_start(*w);
    lib::window_draw(h, *w);
    static constexpr uint16_t KEYS[] = {bios::KW_RIGHT, bios::KW_DOWN, bios::KW_TAB, bios::KW_SHIFT_TAB,
                                        bios::KW_LEFT,  bios::KW_UP,   bios::KW_END, 0x3C00,
                                        0x1E61,         bios::KW_HOME, bios::KW_ENTER};
    for (uint16_t k : KEYS) {
      lib::window_key(*w, k);
      lib::window_draw_item(h, *w, w->current());
    }
    lib::window_item_at(*w, data[0], size > 1 ? data[1] : 0);
    (void)w->item_commands(w->current());
    lib::window_clear(h, *w);
  }
  // As one record.
  lib::WindowRecord one(file);
  lib::window_draw(h, one);
  lib::window_key(one, bios::KW_DOWN);

  // As a script image: scripts, zones and fields at the offsets its first bytes name.
  if (size >= 4) {
    uint16_t script = uint16_t(data[0] | data[1] << 8), table = uint16_t(data[2] | data[3] << 8);
    lib::draw_text_script(h, {file, script});
    lib::script_cell_count({file, script});
    lib::CommandLine cl(h);
    cl.swap_hot_zones({file, table});
    cl.set_field_table({file, table});
    cl.click_command_line();
    for (uint8_t n = 0; n < 4; ++n) {
      cl.put_text_field(n, "text");
      cl.box_function(host::BOX_FIELD_TEXT, {{file, script}, n});
      cl.box_function(host::BOX_FIELD_SCRIPT, {{file, script}, n});
    }
    lib::find_hot_zone({file, table}, uint8_t(25 + data[0] % 40), data[1], data[2]);
  }
  return 0;
}
