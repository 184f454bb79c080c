// vxr_scan: the application scanner, run from the DOS prompt:
//   vxr_scan LIST MENUFILE
// reads the (scrambled) application list, searches the local disks for the
// programs it names and writes a new menu file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "menu/app_scanner.h"
#include "platform/bios/cp437.h"
#include "platform/dos/run_context.h"
#include "platform/tools/tool_usage.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_scan <input filename> <output filename>\n"
    "  reads the application list (scrambled; build/tools/vxr_scanlist makes one), searches the\n"
    "  local drives for the programs it names and writes a new menu file (VXR_MENU.DAT)\n"
    "  exit codes: 0 written or nothing found, 1 usage or DOS version, 2 list unusable,\n"
    "  4 the menu file cannot be created\n";

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  vxr::dos::run_context().start(argc, argv);
  vxr::dos::Dos& dos = vxr::dos::run_context().dos();
  vxr::menu::ScannerIo io;
  // A terminal gets the code page's characters in its own encoding.
  const bool terminal = ::isatty(1) && !std::getenv("VXR_ARENA_FD") && !std::getenv("VXR_ARENA");
  io.out = [&dos, terminal](std::string_view s) {
    if (!terminal) {
      dos.write(1, s.data(), uint32_t(s.size()));
      return;
    }
    std::string u;
    for (char c : s) {
      if (uint8_t(c) < 0x80) u += c;
      else vxr::bios::append_cp437(u, uint8_t(c));
    }
    std::fwrite(u.data(), 1, u.size(), stdout);
    std::fflush(stdout);
  };
  io.in = [&dos]() -> int {
    uint8_t c = 0;
    auto n = dos.read(0, &c, 1);
    return n.ok() && n.value == 1 ? c : -1;
  };
  if (argc != 3) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "\nUsage: %s <input filename> <output filename>\n\n", "vxr_scan");
    io.out(buf);
    return vxr::menu::SCAN_USAGE;
  }
  return vxr::menu::run_scanner(dos, argv[1], argv[2], io);
}
