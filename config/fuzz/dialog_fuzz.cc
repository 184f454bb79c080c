// A dialog library and a screen script of any bytes: finding, drawing and
// driving a dialog, and painting the script, stay inside their bytes and
// the screen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/dialog_library.h"
#include "platform/bios/keys.h"

using namespace vxr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mem::Arena arena;
  static std::unique_ptr<bios::Machine> machine;
  if (!machine) {
    if (arena.create(mem::ArenaMode::HEADLESS) != 0) return 0;
    machine = std::make_unique<bios::Machine>(arena);
    std::string err;
    if (!machine->start_run(bios::RunOptions{}, &err)) return 0;
  }
  std::vector<uint8_t> lib(data, data + size);
  config::ScreenLibrary s(*machine);
  s.save_video_state();
  s.open_text_screen();
  config::DialogEngine e(s);
  if (config::check_dialog_library(lib)) {
    for (uint16_t n = 1; n <= 4; ++n) {
      auto d = config::dialog_by_number(lib, n);
      if (!d) break;
      e.draw_dialog(*d);
      for (uint16_t k : {bios::KW_DOWN, bios::KW_LEFT, bios::KW_END, bios::KW_TAB, uint16_t('a'), bios::KW_HOME})
        e.dialog_handle_key(*d, k);
      e.draw_dialog_item(*d, d->current());
    }
  }
  e.draw_screen_script(lib);
  return 0;
}
