#include "lib/module_startup.h"

#include "lib/critical_error.h"
#include "platform/dos/dos.h"
#include "platform/memory/memory_map.h"

namespace vxr::lib {

void end_module(int code) { throw ModuleExit{code}; }

void stop_not_enough_memory(const ModuleLink& link) {
  link.print(NOT_ENOUGH_MEMORY_MESSAGE);
  end_module(1);
}

namespace {

// The address text, or none when a standard start has no argument to give.
std::optional<std::string> address_text(StartupForm form, const ModuleArgs& args) {
  if (form == StartupForm::STANDARD) {
    if (args.argv.size() < 2) return std::nullopt;
    return args.argv.back();
  }
  auto rule = form == StartupForm::GATE ? ArgumentRule::BELOW_BLANK : ArgumentRule::BLANK_OR_CR;
  // An empty tail reads as 0:0, which fails the signature like any bad address.
  return take_first_argument(args.tail, rule).value_or(std::string());
}

}  // namespace

int run_module(ModuleLink& link, const StartupOptions& options, const ModuleArgs& args,
               const ModuleMain& work) {
  link.command_tail() = args.tail;
  auto text = address_text(options.form, args);
  if (!text) return EXIT_BAD_BLOCK;
  if (dos::Dos* d = link.dos()) {
    // The program keeps only its own image; the rest is for its blocks.
    if (!d->resize_block(d->psp(), MODULE_IMAGE_PARAS).ok())
      return options.form == StartupForm::GATE ? EXIT_BAD_BLOCK : 0;
    // Ctrl-Break checking off: Ctrl-C and Ctrl-Break do nothing in a module.
    d->set_break_flag(0);
  }
  try {
    if (int rc = link.attach_interface_block(*text)) return rc;
    if (options.announce) link.host().host_module_begin();
    link.get_configuration_record(link.config().bytes);
    CriticalErrorHandler critical(link.host());
    if (options.form == StartupForm::GATE) {
      // Ctrl-C does nothing: its vector points at an IRET byte and runs no handler.
      if (dos::Dos* d = link.dos())
        d->set_vector(0x23, dos::IntVector{uint32_t(mem::MOUSE_ENTRY_SEG) << 16 | mem::MOUSE_ENTRY_OFF, {}});
      link.history_segment = link.call_host(host::CMD_HISTORY_SEGMENT);
      critical.install_critical_error_handler();
      link.critical_errors = &critical;
      link.host_directory = link.host().host_get_current_dir();
    }
    uint16_t result = work(link);
    critical.remove_critical_error_handler();
    link.critical_errors = nullptr;
    if (options.announce) link.host().host_module_end();
    return link.detach_interface_block(result);
  } catch (const ModuleExit& e) {
    return e.code;
  }
}

}  // namespace vxr::lib
