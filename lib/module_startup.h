// Module start-up and end: finds the block address in the command line,
// attaches, runs the module's work and detaches with its result. One start-up
// with options stands for the three forms the modules use; every exit path
// returns the DOS exit code, so a test runs a whole module life in-process.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/module_link.h"

namespace vxr::lib {

enum class StartupForm : uint8_t {
  GATE = 1,      // argument from the tail, ended below blank; sets up history and directory
  OWN = 2,       // argument from the tail, ended at CR or blank
  STANDARD = 3,  // the last element of the argument vector; fewer than two: no block
};

struct StartupOptions {
  StartupForm form = StartupForm::OWN;
  bool announce = true;  // host_module_begin after attach, host_module_end before detach
};

// Paragraphs a module keeps of its start-up block (the rest is freed for its
// own memory requests).
inline constexpr uint16_t MODULE_IMAGE_PARAS = 0x0400;

// What the process was started with: the DOS tail and the argument vector.
struct ModuleArgs {
  CommandTail tail;
  std::vector<std::string> argv;
};

// The module's work: returns its result word. Deep code that must end the
// program at once calls end_module.
using ModuleMain = std::function<uint16_t(ModuleLink&)>;

// Thrown by end_module and caught only by run_module, the one place a
// module's life ends.
struct ModuleExit {
  int code;
};
[[noreturn]] void end_module(int code);

inline constexpr std::string_view NOT_ENOUGH_MEMORY_MESSAGE = "Not enough memory\r\n";
// The shared stop routine of a failed memory request: message, exit code 1.
[[noreturn]] void stop_not_enough_memory(const ModuleLink& link);

// The whole life: address, attach, begin, configuration copy, work, end,
// detach. Returns the DOS exit code (0, or 1 for no or a bad block).
int run_module(ModuleLink& link, const StartupOptions& options, const ModuleArgs& args,
               const ModuleMain& work);

}  // namespace vxr::lib
