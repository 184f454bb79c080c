// A headless machine with the host's block in place and the process's host
// over it, for tests that draw through host services.
#pragma once
#include <memory>
#include <string>

#include "host/block_setup.h"
#include "host/local_host.h"
#include "platform/bios/machine.h"

namespace vxr::lib::testing {

struct HostRig {
  mem::Arena arena;
  std::unique_ptr<bios::Machine> m;
  std::unique_ptr<host::LocalHost> host;

  explicit HostRig(int rows = 25) {
    arena.create(mem::ArenaMode::HEADLESS);
    m = std::make_unique<bios::Machine>(arena);
    bios::RunOptions o;
    o.rows = rows;
    std::string err;
    m->start_run(o, &err);
    host::place_interface_block(arena, {}, factory_configuration_record());
    host = std::make_unique<host::LocalHost>(*m, nullptr);
    host->state().reset();
  }
  bios::TextScreen& screen() { return m->screen(); }
  std::string row_text(int row) {  // 1-based
    std::string s;
    for (int c = 0; c < screen().columns(); ++c) s += char(screen().char_at(row - 1, c));
    return s;
  }
  std::string row_attrs(int row) {  // one hex pair a cell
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

}  // namespace vxr::lib::testing
