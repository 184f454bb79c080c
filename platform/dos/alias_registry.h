// Aliases once shown to a program keep their number for the rest of the run,
// whatever names come and go beside them, as a VFAT disk keeps the short
// names it once gave. A small table in the arena, so a chain of programs
// agrees; when it is full, new aliases are numbered by name order alone.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/memory/arena.h"

namespace vxr::dos {

class AliasRegistry {
 public:
  static constexpr uint32_t SLOTS = (mem::DOS_ALIASES_END - mem::DOS_ALIASES) / 8;

  explicit AliasRegistry(mem::Arena& arena) : arena_(arena) {}

  // The number BASIS~N was shown with, 0 when none.
  unsigned lookup(uint8_t drive, std::string_view dir, std::string_view name) const;
  void record(uint8_t drive, std::string_view dir, std::string_view name, unsigned n);
  void clear();

 private:
  static uint32_t key_of(uint8_t drive, std::string_view dir, std::string_view name);
  mem::Arena& arena_;
};

}  // namespace vxr::dos
