// Build tool: writes the five display driver files, and the installed copy,
// into the program directory named on the command line.
#include <cstdio>
#include <string>

#include "platform/display/driver_file.h"
#include "platform/tools/tool_usage.h"

using namespace vxr::display;

static bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
  static constexpr char USAGE[] = "usage: vxr_mkdrv DIR\n  writes the display driver files, and the installed copy, into DIR\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  std::string dir = argv[1];
  for (const DriverSpec& s : DRIVER_SPECS) {
    auto img = build_driver_image(s);
    if (!write_file(dir + "/" + s.file_name, img) ||
        (s.number == INSTALLED_DRIVER_NUMBER && !write_file(dir + "/" + INSTALLED_DRIVER_NAME, img))) {
      std::perror(s.file_name);
      return 1;
    }
  }
  return 0;
}
