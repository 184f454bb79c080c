// The stand-in for the host's help module: table 1 holds the two-character
// topic and the program directory; it shows the topic's page of the help
// files there (built from the modules' help sources) until Esc, or the
// load error when there is none, and ends with result 0.
#include <string>

#include "host/block_setup.h"
#include "host/module_main.h"
#include "lib/help_viewer.h"

using namespace vxr;

static uint16_t vxr_help(lib::ModuleLink& link) {
  const auto& t1 = link.tables().table1;
  std::string topic = {char(t1[0] ? t1[0] : ' '), char(t1[1] ? t1[1] : ' ')};
  std::string dir;
  for (size_t i = 2; i < t1.size() && t1[i]; ++i) dir += char(t1[i]);
  lib::show_help(link.host(), dir, "vxr_help.x", topic);
  return lib::RESULT_RETURN;
}

int main(int argc, char** argv) {
  return host::module_main(argc, argv, {lib::StartupForm::OWN, true}, vxr_help);
}
