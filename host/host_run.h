// One run of the host program: the machine, DOS and host state set up from
// the options, the interface block built, the chain of programs run hop by
// hop on their result words, and the report written at the end.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/run_report.h"
#include "host/vxr_options.h"

namespace vxr::bios {
class Machine;
}
namespace vxr::dos {
class Dos;
}
namespace vxr::mem {
class Arena;
}
namespace vxr::terminal {
class FrontEnd;
}

namespace vxr::host {

class LocalHost;

class HostRun {
 public:
  // self_dir: the Linux directory of the vxr program (the default program directory).
  HostRun(VxrOptions options, std::string self_dir);
  ~HostRun();

  // The whole run; returns vxr's exit status.
  int run();
  const RunReport& report() const { return report_; }

 private:
  int set_up();
  int resolve_program();
  int load_configuration();
  void load_history();
  bool save_history();
  int add_tags();
  int chain();
  std::string menu_batch_text();
  // The menu editor's batch file, run as the host would before the editor
  // starts again; what it did, for the report.
  std::string run_menu_batch(const std::string& path);
  std::string find_batch_program(const std::string& name);
  // Runs one program and waits for it; the DOS exit code, or a harness status.
  int run_hop(const std::string& program, const std::string& tail, bool module);
  void finish(int status);
  std::string dos_path(const std::string& path);  // a Linux or DOS path as DOS sees it
  int fail(int status, std::string message);
  // The headless run's watchdog: past the time limit it snapshots the screen
  // and ends every program the run started.
  void start_watchdog();
  void stop_watchdog();

  VxrOptions o_;
  std::string self_dir_;
  std::string prog_dir_linux_, prog_dir_dos_;
  std::string first_program_, first_tail_;
  bool first_is_module_ = false;
  std::string history_path_;
  std::string history_image_;
  mem::Arena* arena_ = nullptr;
  std::unique_ptr<bios::Machine> machine_;
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<LocalHost> host_;
  std::unique_ptr<terminal::FrontEnd> front_end_;  // interactive runs: the terminal
  RunReport report_;
  std::thread watchdog_;
  std::mutex watchdog_mutex_;
  std::condition_variable watchdog_wake_;
  bool run_over_ = false;
  std::atomic<bool> timed_out_{false};
};

}  // namespace vxr::host
