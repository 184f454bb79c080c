// The command line of the host program `vxr`.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxr::host {

// Harness exit statuses (a module's own DOS exit code passes through).
inline constexpr int VXR_EXIT_USAGE = 70;      // bad command line or unknown word
inline constexpr int VXR_EXIT_NOT_FOUND = 71;  // a program of the chain cannot be found or started
inline constexpr int VXR_EXIT_SETUP = 72;      // the run could not be set up (arena, files, drives)
inline constexpr int VXR_EXIT_OUTPUT = 73;     // the report or screen file could not be written
inline constexpr int VXR_EXIT_HOPS = 74;       // the chain went on past the hop limit
inline constexpr int VXR_EXIT_NO_TERMINAL = 75; // a program waited for a key with no terminal and no key script
inline constexpr int VXR_EXIT_NOT_RUN = 76;    // a module ended without taking its block: it did not run
inline constexpr int VXR_EXIT_SCRIPT = 77;     // a program waited on an exhausted key script
inline constexpr int VXR_EXIT_CRASH = 78;      // a program was killed by a signal
inline constexpr int VXR_EXIT_TIME = 79;       // a headless run went on past its time limit

struct VxrOptions {
  bool help = false;                         // --help or -h: the usage on standard output
  bool headless = false;
  std::optional<std::string> keys_file, keys_text;
  std::optional<std::string> screen_out, snap_dir, report;
  int rows = 0;                              // 0: as the terminal allows
  bool mono = false;
  std::optional<std::string> adapter;        // the display adapters, a profile name (VXR_ADAPTER)
  bool no_mouse = false;
  std::vector<std::string> drives;           // "C=/path", as VXR_DRIVES entries
  std::optional<std::string> prog_dir;       // Linux directory of the programs
  std::optional<std::string> work_dir;       // Linux directory; "none" for no host work directory
  std::optional<std::string> cfg, hst;       // Linux paths of VEXRUM.CFG and VEXRUM.HST
  std::vector<std::string> tags;             // paths of tagged files
  std::optional<std::string> edit_text;
  std::optional<std::string> t1, t2;
  std::optional<std::array<uint8_t, 16>> t3; // from up to 32 hex digits
  std::optional<std::string> prn;
  unsigned max_hops = 10000;
  // A headless run still going after this many seconds is stopped (0: never):
  // with no one to type, a program that neither ends nor reads keys would hang.
  unsigned time_limit_s = 600;

  std::string program;                       // a program file or a convenience word
  std::vector<std::string> args;
};

// Parses argv (without argv[0]). Returns an error text, empty on success.
std::string parse_vxr_options(const std::vector<std::string>& argv, VxrOptions& out);
std::string vxr_usage();

}  // namespace vxr::host
