#include "host/module_main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/run_context.h"
#include "host/exec_log.h"
#include "host/local_host.h"

namespace vxr::host {

int module_main(int argc, char** argv, const lib::StartupOptions& options, const lib::ModuleMain& work) {
  // A module's argument is the block's address; asked for help, it says how it is run.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    const char* name = std::strrchr(argv[0], '/');
    std::printf("usage: vxr [options] %s\n  a host module: vxr starts it with the interface block "
                "(see vxr --help)\n", name ? name + 1 : argv[0]);
    return 0;
  }
  // Started by hand without an address, or with an option it does not know:
  // the usage on standard error, and the bad block's exit code as before.
  if (argc < 2 || argv[1][0] == '-') {
    const char* name = std::strrchr(argv[0], '/');
    std::fprintf(stderr, "usage: vxr [options] %s\n  a host module: vxr starts it with the interface block "
                 "(see vxr --help)\n", name ? name + 1 : argv[0]);
    return lib::EXIT_BAD_BLOCK;
  }
  dos::ProcessParts run = dos::start_process(argc, argv);
  dos::Dos& d = run.dos;
  bios::Machine& m = run.machine;
  LocalHost host(m, &d);
  // Every program the module starts, through the library or straight through
  // DOS, goes into the run's log for the host's report.
  d.hooks().exec_done = [&m](std::string_view program, std::string_view tail, uint16_t error, dos::ChildReturn child) {
    log_exec(m.arena(), program, tail, error ? 0xFFFF : child.word());
  };
  // DOS print-string ends at "$"; the messages carry none.
  lib::ModuleLink link(m.arena(), host, [&d](std::string_view s) { d.print_string(std::string(s) + "$"); });
  link.set_dos(&d);
  lib::ModuleArgs args{lib::CommandTail::from_text(d.command_tail()),
                       std::vector<std::string>(argv, argv + argc)};
  return lib::run_module(link, options, args, work);
}

}  // namespace vxr::host
