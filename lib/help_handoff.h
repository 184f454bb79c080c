// F1 in a gate module: the help module runs on the module's own block with
// the topic word and the program directory in table 1, over a saved screen.
#pragma once
#include <cstdint>
#include <string_view>

#include "lib/module_link.h"

namespace vxr::lib {

// A topic word holds its two characters in memory order: "D1" is 3144h.
constexpr uint16_t help_topic(char first, char second) {
  return uint16_t(uint8_t(first) | (uint8_t(second) << 8));
}

inline constexpr std::string_view HELP_MODULE = "VXR_HELP.VXP";

// Returns 0, the EXEC's DOS error (8: not enough memory) for the module to
// report, or EXIT_BAD_BLOCK when the block was mangled.
int help_handoff(ModuleLink& link, uint16_t topic);

}  // namespace vxr::lib
