// Code names unpacked for printing or comparing: 16 slots taken in turn, so
// that up to 16 unpacked names stay valid at once.
#pragma once
#include <cstdint>

#include "convert/engine/code_registry.h"

namespace vxr::conv {

struct CodeNameSlots {
  static constexpr unsigned SLOTS = 16;

  // The three characters and a NUL of a code number, in the next slot.
  const char* unpackCodeName(uint16_t number) {
    char* slot = slots[next++ % SLOTS];
    const auto letters = codeLetters(number);
    slot[0] = letters[0];
    slot[1] = letters[1];
    slot[2] = letters[2];
    slot[3] = '\0';
    return slot;
  }

  char slots[SLOTS][4] = {};
  unsigned next = 0;
};

}  // namespace vxr::conv
