// The application scanner vxr_scan: reads the application list, searches
// the local disks for the programs it names, and writes a new menu file
// with a group item per application group and an item per program found.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/app_list.h"
#include "platform/dos/dos.h"

namespace vxr::menu {

inline constexpr char SCANNER_VERSION[] = "1.05";
inline constexpr size_t FOUND_MAX = 250;
inline constexpr size_t LIST_TABLE_MAX_BYTES = 20000, LIST_TABLE_MIN_BYTES = 10000;
inline constexpr size_t LIST_BUFFER_BYTES = 2048, LIST_BUFFER_MIN_BYTES = 256;
inline constexpr uint32_t LARGE_REMOVABLE = 5000000;
inline constexpr size_t MENU_SIZE_LIMIT = 50000;
inline constexpr size_t COMMAND_MAX = 71;

// Exit codes.
inline constexpr int SCAN_OK = 0, SCAN_USAGE = 1, SCAN_BAD_LIST = 2, SCAN_CANNOT_CREATE = 4;

struct FoundApp {
  std::string name, title, group, directory, before, after;
  char drive = 'C';
};

// The item's command: the program alone, or with the texts around it.
std::string found_command(const FoundApp& a);

// The menu file of the programs found (in their order), as the scanner
// writes it; say gets the size-limit line when it cuts the menu short.
std::vector<uint8_t> scanner_menu_bytes(const std::vector<FoundApp>& found,
                                        const std::function<void(std::string_view)>& say);

// The found list keeps group order, then title order without regard to case.
void insert_found(std::vector<FoundApp>& found, FoundApp app);

struct ScannerIo {
  std::function<void(std::string_view)> out;  // standard output
  std::function<int()> in;                    // a key of standard input, -1 at its end
};

// The whole run: the exit code.
int run_scanner(dos::Dos& dos, const std::string& list_path, const std::string& menu_path, const ScannerIo& io);

}  // namespace vxr::menu
