// A headless machine with the host's block and record in place and the
// process's host over it, for tests that draw or call through host services.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/block_setup.h"
#include "host/local_host.h"
#include "platform/bios/machine.h"
#include "platform/dos/dos.h"

namespace vxr::host::testing {

struct HostRig {
  mem::Arena arena;
  std::unique_ptr<bios::Machine> m;
  std::unique_ptr<LocalHost> host;
  std::unique_ptr<dos::Dos> dos;

  explicit HostRig(int rows = 25, std::string script = "", const dos::DosConfig* dos_config = nullptr) {
    EXPECT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    m = std::make_unique<bios::Machine>(arena);
    bios::RunOptions o;
    o.rows = rows;
    o.script = std::move(script);
    std::string err;
    EXPECT_TRUE(m->start_run(o, &err)) << err;
    place_interface_block(arena, {}, lib::factory_configuration_record());
    if (dos_config) dos = std::make_unique<dos::Dos>(arena, *dos_config);
    host = std::make_unique<LocalHost>(*m, dos.get());
    host->state().reset();
  }
  bios::TextScreen& screen() { return m->screen(); }
  std::string row_text(int row) {  // 1-based
    std::string s;
    for (int c = 0; c < screen().columns(); ++c) s += char(screen().char_at(row - 1, c));
    return s;
  }
  std::string row_attrs(int row) {  // two hex digits a cell
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (int c = 0; c < screen().columns(); ++c) {
      uint8_t a = screen().attr_at(row - 1, c);
      s += hex[a >> 4];
      s += hex[a & 15];
    }
    return s;
  }
  std::string cells() {  // the whole screen, characters and attributes
    std::string s;
    for (int r = 1; r <= screen().rows(); ++r) s += row_text(r) + row_attrs(r);
    return s;
  }
};

}  // namespace vxr::host::testing
