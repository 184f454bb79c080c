// VXR_CFG: the editor of the configuration record, stand-alone (from its
// command line and VEXRUM.CFG) or as a module under the host (the host's
// record, handed back after a save or Alt+F10). One ConfigProgram record
// holds the program's state; the item pages and the colour page work on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/dialog_library.h"
#include "config/screen_library.h"
#include "lib/configuration_record.h"
#include "platform/dos/dos.h"

namespace vxr::lib {
class ModuleLink;
}

namespace vxr::config {

inline constexpr int CFG_USAGE_ERROR = 255;
inline constexpr uint16_t KEY_ALT_F10 = 0x7100;

// Command-line options, read from VEXRUM and the arguments.
struct CfgOptions {
  bool u = false, h = false, i = false;
  std::string config_dir, h_dir;
};
// False on a bad command line. `vexrum` is the variable's text (none: "").
bool parse_cfg_options(const std::string& vexrum, const std::vector<std::string>& args, CfgOptions* out);
// Module mode: one argument of digits, ":" and digits (the second run may be empty).
bool is_module_argument(const std::vector<std::string>& args);

struct ConfigProgram {
  ConfigProgram(ScreenLibrary& s, dos::Dos& d);

  ScreenLibrary& screen;
  DialogEngine engine;
  dos::Dos& dos;
  std::vector<uint8_t> dialogs;  // the program's own copy: pages get their values written in
  lib::ConfigurationRecord factory, working, previous;
  bool module_mode = false;
  bool changed = false;
  std::string config_dir;
  lib::ModuleLink* link = nullptr;

  // Loads the record into the screen library (colours, snow, mouse ratios).
  void apply_record();
  // A dialog by name, drawn and run; 0 when it is missing.
  uint16_t show(std::string_view name);
  // Shown with a beep: a message that ends with a key.
  void message(std::string_view name);
  bool ask_yes(std::string_view name) { return show(name) == DLG_KEY_YES; }
  // Reads the configuration file into the working record, with its messages.
  bool read_settings();
  void main_menu();
};

// The item pages and the colour page; each returns after its own Esc.
void edit_item_pages(ConfigProgram& p);
bool colour_page(ConfigProgram& p);  // true when anything changed

// The 30 colour schemes: complete colour sets.
const std::array<uint8_t, 32>& colour_scheme(int n);

// The whole program: stand-alone or module. Returns the exit code.
int cfg_main(int argc, char** argv);

}  // namespace vxr::config
