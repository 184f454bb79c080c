// The run context: the one record that owns a process's share of the run,
// the arena, the BIOS machine over it, the graphics display, the program's
// arguments and the DOS state, and starts them in one fixed order. Every
// other layer takes its parts by reference; nothing below keeps one of its
// own.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/bios/machine.h"
#include "platform/display/framebuffer.h"
#include "platform/dos/dos.h"
#include "platform/memory/arena.h"

namespace vxr::dos {

// The parts in the order a program's start makes them. The arena comes
// first (joined from VXR_ARENA_FD or VXR_ARENA, else private); the machine
// joins the run it holds or starts one of the program's own, which makes the
// arena shareable; the display is the run's shared screen or a private one;
// the arguments are put in code page 437; the DOS state lives in the arena
// the machine settled on and is linked to that machine.
enum class RunPart : uint8_t { ARENA, MACHINE, DISPLAY, ARGUMENTS, DOS };
inline constexpr size_t RUN_PART_COUNT = 5;
const char* run_part_name(RunPart part);

class RunContext {
 public:
  RunContext() = default;
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // A program's start, the first thing its main does: takes the arguments
  // and starts every part in order. A program started from a Linux shell has
  // UTF-8 arguments: each is put in code page 437 in place, and one with
  // characters 437 lacks that names an existing file becomes that file's DOS
  // path (its alias), so argv and the tail hold what DOS programs read.
  // False, with nothing changed, when the arguments were taken already (a
  // second start, or a part that needs them was used before the start).
  bool start(int argc, char** argv);

  // Each part, started on first use together with the parts it stands on
  // (the DOS needs the arena, the machine and the arguments; the machine the
  // arena). A bad key script ends the program with bios::EXIT_SCRIPT_BAD, a
  // bad drive list with EXIT_BAD_DRIVES, as a message on stderr.
  mem::Arena& arena();
  bios::Machine& machine();
  display::DisplayState& display();
  Dos& dos();

  // The parts started so far, in the order they were.
  std::span<const RunPart> started() const { return {order_.data(), count_}; }
  bool has(RunPart part) const;

 private:
  void need(RunPart part);
  void make(RunPart part);
  void take_arguments();
  void name_arguments_by_alias();

  mem::Arena arena_;
  std::unique_ptr<bios::Machine> machine_;
  display::DisplayState* display_ = nullptr;  // mapped for the process's life
  int argc_ = 0;
  char** argv_ = nullptr;
  std::deque<std::string> args_;  // rewritten arguments argv points into
  std::vector<int> by_alias_;     // arguments 437 cannot say, named by alias once the DOS stands
  std::unique_ptr<Dos> dos_;
  std::array<RunPart, RUN_PART_COUNT> order_{};
  size_t count_ = 0;
};

// The process's one run context. It is never destroyed: exit hooks of the
// terminal and the machine reach its parts to the very end.
RunContext& run_context();

// A program's start, for a main that wants its parts at hand: the process's
// run context started on argc and argv.
struct ProcessParts {
  mem::Arena& arena;
  bios::Machine& machine;
  display::DisplayState& display;
  Dos& dos;
};
ProcessParts start_process(int argc, char** argv);

}  // namespace vxr::dos
