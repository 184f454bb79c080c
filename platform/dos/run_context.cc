#include "platform/dos/run_context.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos/machine_link.h"
#include "platform/dos/names.h"
#include "platform/dos/tail.h"

namespace vxr::dos {

namespace {

struct PartRow {
  RunPart part;
  const char* name;
  uint8_t needs;  // bits of the parts it stands on, by RunPart
};

constexpr uint8_t bit(RunPart p) { return uint8_t(1u << unsigned(p)); }

// In start order; each part's needs come before it.
constexpr PartRow RUN_PARTS[RUN_PART_COUNT] = {
    {RunPart::ARENA, "arena", 0},
    {RunPart::MACHINE, "machine", bit(RunPart::ARENA)},
    {RunPart::DISPLAY, "display", 0},
    {RunPart::ARGUMENTS, "arguments", 0},
    {RunPart::DOS, "dos", uint8_t(bit(RunPart::ARENA) | bit(RunPart::MACHINE) | bit(RunPart::ARGUMENTS))},
};

}  // namespace

const char* run_part_name(RunPart part) { return RUN_PARTS[size_t(part)].name; }

RunContext::~RunContext() {
  // The DOS and the machine point into the arena: they go first.
  dos_.reset();
  machine_.reset();
  display::close_display(display_);
}

bool RunContext::has(RunPart part) const {
  for (size_t i = 0; i < count_; ++i)
    if (order_[i] == part) return true;
  return false;
}

void RunContext::need(RunPart part) {
  if (has(part)) return;
  const PartRow& row = RUN_PARTS[size_t(part)];
  for (const PartRow& r : RUN_PARTS)
    if (row.needs & bit(r.part)) need(r.part);
  make(part);
  order_[count_++] = part;
}

void RunContext::make(RunPart part) {
  switch (part) {
    case RunPart::ARENA:
      arena_.open_from_environment();
      break;
    case RunPart::MACHINE: {
      std::string err;
      machine_ = bios::Machine::for_program(arena_, &err);
      if (!machine_) {
        std::fprintf(stderr, "key script: %s\n", err.c_str());
        std::exit(bios::EXIT_SCRIPT_BAD);
      }
      break;
    }
    case RunPart::DISPLAY:
      display_ = display::open_display();
      break;
    case RunPart::ARGUMENTS:
      take_arguments();
      break;
    case RunPart::DOS:
      dos_ = std::make_unique<Dos>(arena_, DosConfig::from_environment(argc_, argv_));
      if (!dos_->setup_error().empty()) {
        std::fprintf(stderr, "VXR_DRIVES: %s\n", dos_->setup_error().c_str());
        std::exit(EXIT_BAD_DRIVES);
      }
      connect_process_machine(*dos_, *machine_);
      break;
  }
}

void RunContext::take_arguments() {
  mem::end_with_parent();
  // Programs that start the command interpreter (qdx's shell and editor
  // keys) find it as DOS programs always do.
  if (!std::getenv("COMSPEC")) ::setenv("COMSPEC", user_shell().c_str(), 0);
  // Started by our EXEC: the arguments are DOS text already.
  if (!argv_ || std::getenv("VXR_TAIL")) return;
  for (int i = 1; i < argc_; ++i) {
    std::string dos;
    if (!linux_name_to_dos(argv_[i], dos)) by_alias_.push_back(i);
    else if (dos != argv_[i]) argv_[i] = args_.emplace_back(std::move(dos)).data();
  }
}

// Arguments 437 cannot say name their files by alias, which only the DOS
// state can give: done once it stands.
void RunContext::name_arguments_by_alias() {
  if (by_alias_.empty()) return;
  for (int i : by_alias_) argv_[i] = args_.emplace_back(dos_->argument_from_linux(argv_[i])).data();
  dos_->set_command_tail(tail_from_args(argc_, argv_));
}

bool RunContext::start(int argc, char** argv) {
  if (has(RunPart::ARGUMENTS)) return false;
  argc_ = argc;
  argv_ = argv;
  for (const PartRow& r : RUN_PARTS) need(r.part);
  name_arguments_by_alias();
  return true;
}

mem::Arena& RunContext::arena() {
  need(RunPart::ARENA);
  return arena_;
}

bios::Machine& RunContext::machine() {
  need(RunPart::MACHINE);
  return *machine_;
}

display::DisplayState& RunContext::display() {
  need(RunPart::DISPLAY);
  return *display_;
}

Dos& RunContext::dos() {
  need(RunPart::DOS);
  return *dos_;
}

RunContext& run_context() {
  static RunContext* const context = new RunContext;
  return *context;
}

Dos& process_dos() { return run_context().dos(); }

ProcessParts start_process(int argc, char** argv) {
  RunContext& c = run_context();
  c.start(argc, argv);
  return {c.arena(), c.machine(), c.display(), c.dos()};
}

}  // namespace vxr::dos
