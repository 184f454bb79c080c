// A child for the EXEC tests. It writes what it was given into REPORT.TXT
// in the current DOS directory and ends with 7, or does what its first
// argument asks: "exit=N", "signal", "abort" (on a write-protected A:), or
// "machine": ask for the run's BIOS machine after the DOS, as a program
// started on its own may, and report as usual; "wait": make KEEP.TXT (3Ch) and
// WORK.TMP (5Bh), keep both open and wait for a key.
#include <signal.h>

#include <cstdlib>
#include <string>

#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/run_context.h"
#include "platform/dos/tail.h"

using namespace vxr::dos;

int main(int argc, char** argv) {
  Dos& dos = start_process(argc, argv).dos;
  std::string first = argc > 1 ? argv[1] : "";
  if (first == "signal") raise(SIGKILL);
  if (first == "abort") {
    dos.set_vector(0x24, {0, [](Dos&, const CritInfo&) { return CritAnswer::ABORT; }});
    dos.create("A:\\X.TXT", 0);
    return 1;  // not reached: Abort ends the program
  }
  if (first.rfind("exit=", 0) == 0) return std::stoi(first.substr(5));
  if (first == "machine") run_context().machine();
  if (first == "wait") {
    auto keep = dos.create("KEEP.TXT", 0);
    auto work = dos.create_new("WORK.TMP", 0);
    if (!keep.ok() || !work.ok()) return 98;
    run_context().machine().keyboard().read();
    return 97;  // not reached: the script is used up
  }
  std::string report = "argc=" + std::to_string(argc) + "\n";
  for (int i = 1; i < argc; ++i) report += "arg=" + std::string(argv[i]) + "\n";
  report += "tail=[" + dos.command_tail() + "]\n";
  std::string block(reinterpret_cast<char*>(dos.arena().far(dos.environment_segment(), 0)), 1024);
  for (const auto& e : environment_strings(block)) report += "env=" + e + "\n";
  report += "mem=" + std::to_string(dos.memory().end() - dos.memory().first()) + "\n";
  report += "cwd=" + dos.getcwd(0).value + "\n";
  if (const char* c = std::getenv("COMSPEC")) report += std::string("linux COMSPEC=") + c + "\n";
  auto h = dos.create("REPORT.TXT", 0);
  if (!h.ok()) return 99;
  dos.write(h.value, report.data(), uint32_t(report.size()));
  dos.close(h.value);
  return 7;
}
