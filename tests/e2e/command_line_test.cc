// Every tool answers --help and -h with its usage on standard output and
// status 0, and a wrong command line with the usage on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/spawn.h"

namespace {

using vxr::test_support::Spawn;
using vxr::test_support::spawn_program;
using vxr::test_support::Stream;

struct Tool {
  const char* path;  // under the build folder
  const char* bad;   // an argument it refuses
  int bad_status;
};

const Tool TOOLS[] = {
    {"bin/vxr", "--bogus", 70},          {"tools/zipeng", "--bogus", 2},   {"tools/zipdeflate", "--bogus", 2},
    {"bin/idfdump", "--bogus", 2},       {"bin/idfbuild", "--bogus", 2},   {"tools/vxr_mkdrv", "--bogus", 2},
    {"tools/wp5fixtures", "--bogus", 2}, {"tools/wp6fixtures", "--bogus", 2},
    {"tools/wpoldfixtures", "--bogus", 2}, {"bin/vxr_screen_demo", "x", 2}, {"tools/vxr_dlgc", "--bogus", 2},
    {"tools/wks_cells", "--bogus", 2}, {"tools/vxr_scanlist", "--bogus", 2}, {"tools/otherfixtures", "--bogus", 2},
};

vxr::test_support::SpawnRun run(const std::string& exe, const char* arg) {
  Spawn s;
  s.argv = {exe, arg};
  s.err = Stream::CAPTURE;
  s.time_limit_s = 10;
  return spawn_program(s);
}

TEST(CommandLine, EveryToolAnswersHelpAndRefusesAWrongArgument) {
  const std::filesystem::path build = std::filesystem::path(VXR_BIN_DIR).parent_path();
  for (const Tool& t : TOOLS) {
    const std::string exe = (build / t.path).string();
    if (!std::filesystem::exists(exe)) continue;  // not built in this configuration
    for (const char* help : {"--help", "-h"}) {
      auto r = run(exe, help);
      EXPECT_EQ(r.status, 0) << exe << " " << help;
      EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << exe << " " << help << ": " << r.out;
      EXPECT_EQ(r.err, "") << exe;
    }
    auto r = run(exe, t.bad);
    EXPECT_EQ(r.status, t.bad_status) << exe;
    EXPECT_EQ(r.out, "") << exe;
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << exe << ": " << r.err;
  }
}

// Programs whose wrong command line has a meaning of their own (a
// converter's exit code, a viewer's message) still answer --help.
TEST(CommandLine, ConvertersAndViewersAnswerHelp) {
  for (const char* name : {"vxr_vwp5.vxp", "vxr_vwp6.vxp", "vxr_vwp4.vxp", "vxr_vwp1.vxp", "vxr_vwwr.vxp", "vxr_v_to.vxp", "vxr_ggif.vxp", "vxr_gbmp.vxp",
                           "vxr_zipf.vxp", "testmod_keys.vxp", "vxr_vwks.vxp", "vxr_cfg", "vxr_vwke.vxp",
                           "vxr_batf.vxp", "vxr_srch.vxp", "vxr_undel.vxp", "vxr_wash.vxp", "vxr_menu.vxp",
                           "vxr_scan", "vxr_v_en.vxp", "vxr_vrap.vxp"}) {
    const std::string exe = std::string(VXR_BIN_DIR) + "/" + name;
    if (!std::filesystem::exists(exe)) continue;
    auto r = run(exe, "--help");
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << name << ": " << r.out;
  }
}

}  // namespace
