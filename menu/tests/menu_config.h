// What the menu's end-to-end tests share: a folder's DOS path and a
// configuration record that puts the menu file in it.
#pragma once
#include <string>

#include "lib/configuration_record.h"
#include "tests/support/temp_dir.h"

namespace vxr::menu::test {

inline std::string dos_path(const std::string& linux_path) {
  std::string p = "C:";
  for (char c : linux_path) p += c == '/' ? '\\' : char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return p;
}

// VEXRUM.CFG in the folder: the factory record with the folder as second
// directory, the menu edit permission on or off, byte EFh as given.
inline std::string write_menu_config(const test_support::TempDir& dir, bool may_edit, uint8_t fixed_bar = 0) {
  lib::ConfigurationRecord c = lib::factory_configuration_record();
  std::string d = dos_path(dir.path());
  for (size_t i = 0; i < lib::CFG_WORK_DIR_SIZE; ++i) c.set_byte(lib::CFG_WORK_DIR + i, i < d.size() ? uint8_t(d[i]) : 0);
  uint8_t p = c.byte(lib::CFG_PERMISSIONS);
  c.set_byte(lib::CFG_PERMISSIONS, uint8_t(may_edit ? p | 2 : p & ~2));
  c.set_byte(0xEF, fixed_bar);
  return dir.write("VEXRUM.CFG", std::string(c.bytes.begin(), c.bytes.end()));
}

}  // namespace vxr::menu::test
