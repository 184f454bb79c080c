// A headless machine over a fresh arena, for the tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/bios/machine.h"

namespace vxr::bios {

struct Rig {
  // Declared before m because members are destroyed in reverse order: the Machine built over this
  // arena goes first.
  mem::Arena arena;
  std::unique_ptr<Machine> m;

  explicit Rig(const std::string& script = "", int rows = 25, bool mono = false) {
    RunOptions o;
    o.script = script;
    o.rows = rows;
    o.mono = mono;
    start(o);
  }
  explicit Rig(const RunOptions& o) { start(o); }

  void start(const RunOptions& o) {
    EXPECT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    m = std::make_unique<Machine>(arena);
    std::string err;
    // EXPECT does not abort, so a failed start is reported with its message and the test body
    // still runs.
    EXPECT_TRUE(m->start_run(o, &err)) << err;
  }
  Machine& operator*() { return *m; }
  Machine* operator->() { return m.get(); }
};

}  // namespace vxr::bios
