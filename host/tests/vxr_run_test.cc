// Whole runs of the host program: real processes, headless, checked through
// the exit status, the JSON report and the final screen.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status = -1;
  std::string out, err, report;
};

std::string slurp(const fs::path& p) { return vxr::test_support::read_file(p.string()); }

class VxrRun : public ::testing::Test {
 protected:
  // vxr with the given arguments, a report in the test's folder, a hard time limit.
  RunResult vxr(std::vector<std::string> args, std::vector<std::string> env = {}, bool only_env = false) {
    fs::path rep = dir_ / "r.json";
    vxr::test_support::Spawn spawn;
    spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", rep.string(), "--work-dir", dir_.string()};
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    spawn.err = vxr::test_support::Stream::CAPTURE;
    spawn.env = std::move(env);
    spawn.only_env = only_env;
    spawn.time_limit_s = 60;
    vxr::test_support::SpawnRun run = vxr::test_support::spawn_program(spawn);
    return {run.status, run.out, run.err, slurp(rep)};
  }
  // An 8.3 name of its own (the default): the modules see the folder as it is.
  vxr::test_support::TempDir tmp_;
  fs::path dir_ = tmp_.path();
};

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

// A, drawn and keyed, hands over to B through table 2; B ends the chain.
TEST_F(VxrRun, ChainOfTwoModules) {
  RunResult r = vxr({"--keys-text", "key Esc", "--screen", (dir_ / "s.txt").string(), "testmod_a.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.report, "\"program\": \"testmod_a.vxp\"")) << r.report;
  EXPECT_TRUE(has(r.report, "\"tail\": \" 4096:0\", \"module\": true, \"exit_code\": 0, \"result\": 3"));
  EXPECT_TRUE(has(r.report, "\"program\": \"testmod_b.vxp\""));
  EXPECT_TRUE(has(r.report, "\"exit_code\": 0, \"result\": 0"));
  EXPECT_TRUE(has(r.report, "\"table2\": \"testmod_b.vxp\""));
  EXPECT_TRUE(has(r.report, "\"table3\": \"00001B01"));  // A kept the key it got: Esc
  EXPECT_TRUE(has(r.report, "Test module A"));
  EXPECT_TRUE(has(r.report, "╔═══"));
  std::string screen = slurp(dir_ / "s.txt");
  EXPECT_TRUE(has(screen, "Test module B")) << screen;
  EXPECT_TRUE(has(screen, "vxr-screen rows=25 cols=80"));
}

// A starts B itself on the same block and, after copy_tables_in, has what B wrote.
TEST_F(VxrRun, ChildOnTheSameBlock) {
  RunResult r = vxr({"--keys-text", "", "--t3", "01", "testmod_a.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.report, "\"table1\": \"testmod_b saw: from testmod_a\"")) << r.report;
  EXPECT_FALSE(has(r.report, "\"program\": \"testmod_b.vxp\""));  // not a hop of the host's
  EXPECT_TRUE(has(r.report, "testmod_b.vxp\", \"tail\": \" 4096:0\", \"exit_code\": 0}]")) << r.report;
}

TEST_F(VxrRun, ExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* text;  // in stderr or stdout
  } cases[] = {
      {{"--keys-text", "", "testmod_a.vxp"}, 77, "key script exhausted"},
      // No terminal and no key script: one line, no screen dump.
      {{"testmod_a.vxp"}, 75, "testmod_a.vxp: needs a terminal, or a key script (VXR_KEYS, vxr --keys)\n"},
      {{"--keys-text", "", "--t3", "02", "testmod_b.vxp"}, 1, "\r\nError283CodeMangle"},
      {{"--keys-text", "", "frobnicate"}, 70, "unknown word 'frobnicate'"},
      {{"--keys-text", "", "nothere.vxp"}, 71, "no program nothere.vxp"},
      {{"--keys-text", "", "--t3", "1005", "--max-hops", "3", "testmod_b.vxp"}, 74, "past 3 hops"},
      {{"--keys-text", "", "--rows", "24", "testmod_b.vxp"}, 70, "--rows"},
      {{"--keys-text", "nonsense here", "testmod_b.vxp"}, 70, "bad key script"},
      {{"--keys-text", "", "--adapter", "ibm8514", "testmod_b.vxp"}, 70, "unknown adapter 'ibm8514'; adapters: vga,"},
      // A bad drive item or a missing root refuses the run: no fallback to the whole tree.
      {{"--keys-text", "", "--drive", "C=" + dir_.string() + ",ro,bogus", "testmod_b.vxp"}, 72,
       "bad drive list: cannot use \"bogus\""},
      {{"--keys-text", "", "--drive", "D=" + (dir_ / "nothere").string(), "testmod_b.vxp"}, 72,
       "nothere: No such file or directory"},
  };
  for (const auto& c : cases) {
    RunResult r = vxr(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_TRUE(has(r.err + r.out, c.text)) << c.args.back() << ": " << r.err << r.out;
    EXPECT_FALSE(c.status == 75 && has(r.err, "vxr-screen")) << r.err;
  }
}

// A module that cannot start for want of DOS memory ends as it must, and the
// run says the hop failed instead of a normal end.
TEST_F(VxrRun, AModuleThatCouldNotStartIsAFailedHop) {
  RunResult r = vxr({"--keys-text", "", "testmod_b.vxp"}, 
                    // vxr's own image takes 1000h; the module gets what is left, less than it needs.
                    {"VXR_DOSMEM_PARAS=0x1200", "VXR_EXEC_PARAS=0x10"}, true);
  EXPECT_EQ(r.status, 76) << r.err;
  EXPECT_TRUE(has(r.err, "testmod_b.vxp ended without taking the interface block")) << r.err;
  EXPECT_TRUE(has(r.report, "\"exit_code\": 0, \"result\": null")) << r.report;
  EXPECT_TRUE(has(r.report, "\"exit_status\": 76")) << r.report;
}

// A headless module that neither ends nor reads keys is stopped by the
// watchdog, with a snapshot and an exit code of its own.
TEST_F(VxrRun, TheWatchdogStopsAHungRun) {
  RunResult r = vxr({"--keys-text", "", "--time-limit", "1", "--snap-dir", dir_.string(), "--t3", "0000000008",
                     "testmod_b.vxp"});
  EXPECT_EQ(r.status, 79) << r.err;
  EXPECT_TRUE(has(r.err, "no end after 1 s: the run was stopped")) << r.err;
  EXPECT_TRUE(has(slurp(dir_ / "timeout.txt"), "vxr-screen rows=25"));
  EXPECT_TRUE(has(r.report, "\"exit_status\": 79")) << r.report;
  EXPECT_EQ(vxr({"--time-limit", "soon", "testmod_b.vxp"}).status, 70);
}

// The host's list holds so many tags: one more refuses the run, never cut silently.
TEST_F(VxrRun, TagsPastTheListsCapacityAreRefused) {
  std::vector<std::string> args{"--keys-text", ""};
  for (int i = 0; i < 342; ++i) {
    std::string name = "F" + std::to_string(i);
    std::ofstream(dir_ / name) << "x";
    args.insert(args.end(), {"--tag", (dir_ / name).string()});
  }
  args.push_back("testmod_b.vxp");
  RunResult r = vxr(args);
  EXPECT_EQ(r.status, 72);
  EXPECT_TRUE(has(r.err, "too many tagged files: the host's list holds 341")) << r.err;
  args.erase(args.begin() + 2, args.begin() + 4);  // 341 fit
  EXPECT_EQ(vxr(args).status, 0);
}

// Output files go through a private temporary: a link at the name is replaced,
// never written through, and a file that cannot be written fails the run.
TEST_F(VxrRun, OutputFilesAreWrittenWholeOrNotAtAll) {
  std::ofstream(dir_ / "elsewhere") << "keep";
  fs::create_symlink(dir_ / "elsewhere", dir_ / "s.txt");
  RunResult r = vxr({"--keys-text", "", "--t3", "0000000004", "--hst", (dir_ / "h.hst").string(), "--screen",
                     (dir_ / "s.txt").string(), "testmod_b.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "elsewhere"), "keep");
  EXPECT_FALSE(fs::is_symlink(dir_ / "s.txt"));
  EXPECT_TRUE(has(slurp(dir_ / "s.txt"), "Test module B"));
  EXPECT_EQ(slurp(dir_ / "h.hst").substr(0, 1), "H");
  EXPECT_EQ(fs::file_size(dir_ / "h.hst"), 4094u);
  for (const auto& e : fs::directory_iterator(dir_)) {  // no temporary left behind
    std::string n = e.path().filename().string();
    EXPECT_TRUE(n.find(".txt.") == std::string::npos && n.find(".hst.") == std::string::npos) << n;
  }

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* text;
  } cases[] = {
      {{"--t3", "0000000004", "--hst", (dir_ / "no" / "h.hst").string()}, 73, "cannot write"},
      {{"--screen", (dir_ / "no" / "s.txt").string()}, 73, "cannot write"},
      {{"--snap-dir", (dir_ / "no").string()}, 72, "no snapshot directory"},
  };
  for (auto& c : cases) {
    c.args.insert(c.args.begin(), {"--keys-text", ""});
    c.args.push_back("testmod_b.vxp");
    RunResult f = vxr(c.args);
    EXPECT_EQ(f.status, c.status) << c.args[3] << f.err;
    EXPECT_TRUE(has(f.err, c.text)) << f.err;
  }
}

// A module that waits on a used-up script ends with 77 and leaves the screen it showed.
TEST_F(VxrRun, ScriptExhaustedLeavesASnapshot) {
  std::ofstream(dir_ / "keys.txt") << "snap first\n";
  RunResult r = vxr({"--keys", (dir_ / "keys.txt").string(), "--snap-dir", dir_.string(), "testmod_a.vxp"});
  EXPECT_EQ(r.status, 77) << r.err;
  EXPECT_TRUE(has(slurp(dir_ / "exhausted.txt"), "Press a key to go on to B"));
  EXPECT_TRUE(fs::exists(dir_ / "first.txt"));
  EXPECT_TRUE(has(r.report, "\"exit_code\": 77"));
  EXPECT_TRUE(has(r.report, "\"exit_status\": 77"));
}

// Tags come from --tag in the host's record layout; an untag and a changed
// file reach the report.
TEST_F(VxrRun, TaggedFiles) {
  std::ofstream(dir_ / "ONE.TXT") << "12345";
  std::ofstream(dir_ / "two.doc") << std::string(70000, 'x');
  RunResult r = vxr({"--keys-text", "", "--t3", "04", "--tag", (dir_ / "ONE.TXT").string(), "--tag",
               (dir_ / "two.doc").string(), "testmod_b.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.report, "ONE.TXT|ONE.TXT|5|")) << r.report;
  EXPECT_TRUE(has(r.report, "TWO.DOC|TWO.DOC|70000|")) << r.report;
  EXPECT_TRUE(has(r.report, "\"untagged\": [\"C:")) << r.report;
  EXPECT_TRUE(has(r.report, "TWO.DOC\"]"));
  EXPECT_TRUE(has(r.report, "\"files_changed\": [\"C:\\\\CHANGED.TXT\"]"));
}

TEST_F(VxrRun, WorkDirectory) {
  RunResult none = vxr({"--keys-text", "", "--t3", "08", "--work-dir", "none", "testmod_b.vxp"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_TRUE(has(none.report, "\"table1\": \"none\"")) << none.report;
  RunResult some = vxr({"--keys-text", "", "--t3", "08", "testmod_b.vxp"});
  EXPECT_TRUE(has(some.report, "\"table1\": \"C:\\\\")) << some.report;
}

// Screen, record and edit text options reach the modules.
TEST_F(VxrRun, OptionsReachTheModules) {
  RunResult tall = vxr({"--keys-text", "key x", "--rows", "50", "--screen", (dir_ / "s.txt").string(), "testmod_a.vxp"});
  ASSERT_EQ(tall.status, 0) << tall.err;
  EXPECT_TRUE(has(slurp(dir_ / "s.txt"), "rows=50 cols=80"));
  RunResult mono = vxr({"--keys-text", "key x", "--mono", "--screen", (dir_ / "s.txt").string(), "testmod_a.vxp"});
  ASSERT_EQ(mono.status, 0) << mono.err;
  EXPECT_TRUE(has(slurp(dir_ / "s.txt"), "mode=07"));

  // A record for a monochrome monitor: the box frame takes index 0 of the first set (0Fh, not 1Fh).
  std::string cfg(271, '\0');
  cfg[0x00] = '\x0F';
  cfg[0x01] = '\x07';
  cfg[0x20] = '\x1F';
  cfg[0x40] = '\xCD';
  cfg[0x41] = '\xAB';
  cfg[0x42] = '\x01';
  cfg[0x43] = '\x02';
  std::ofstream(dir_ / "VEXRUM.CFG", std::ios::binary) << cfg;
  RunResult r = vxr({"--keys-text", "key x", "--cfg", (dir_ / "VEXRUM.CFG").string(), "testmod_a.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.report, "\"07070707070707070707070707070707070707" "0F0F0F")) << r.report;
  cfg[0x40] = '\xAB';
  cfg[0x41] = '\xCD';
  std::ofstream(dir_ / "BAD.CFG", std::ios::binary) << cfg;
  EXPECT_EQ(vxr({"--keys-text", "", "--cfg", (dir_ / "BAD.CFG").string(), "testmod_b.vxp"}).status, 72);

  RunResult e = vxr({"--keys-text", "", "--edit-text", "needle", "--t3", "40", "testmod_b.vxp"});
  EXPECT_TRUE(has(e.report, "\"table1\": \"needle\"")) << e.report;
}

// The help module shows the topic's page from the program directory's help
// files, or the load error when the directory has none.
TEST_F(VxrRun, HelpModule) {
  RunResult r = vxr({"--keys-text", "snap missing; key a", "--t1", "11C:\\VEXRUM", "--snap-dir", dir_.string(),
                     "vxr_help.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(slurp(dir_ / "missing.txt"), " Can't load file: C:\\VEXRUM\\vxr_help.x10"));
  EXPECT_TRUE(has(r.report, "\"result\": 0"));

  std::string bin = "C:" + std::string(VXR_BIN_DIR);
  std::replace(bin.begin(), bin.end(), '/', '\\');
  RunResult d = vxr({"--keys-text", "snap page; key Esc", "--t1", "D4" + bin, "--snap-dir", dir_.string(),
                     "vxr_help.vxp"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_TRUE(has(slurp(dir_ / "page.txt"), " Messages ")) << slurp(dir_ / "page.txt");
}

// Result 2: the batch file is reported and the module started again.
TEST_F(VxrRun, MenuBatchRestartsTheModule) {
  RunResult r = vxr({"--keys-text", "", "--t3", "20", "testmod_b.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.report, "\"result\": 2, \"note\": \"menu batch file VXR_MENU.BAT written: C:")) << r.report;
  EXPECT_TRUE(has(r.report, "@echo off\\r\\ncd \\\\apps"));
  EXPECT_TRUE(has(r.report, "\"result\": 0}"));
  EXPECT_FALSE(fs::exists(dir_ / "VXR_MENU.BAT"));
}

TEST_F(VxrRun, ChainOnItself) {
  RunResult r = vxr({"--keys-text", "", "--t3", "1004", "testmod_b.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  size_t hops = 0;
  for (size_t p = 0; (p = r.report.find("\"program\": \"testmod_b.vxp\"", p)) != std::string::npos; ++p) ++hops;
  EXPECT_EQ(hops, 5u);
}

// The host answers a module's pick-directory question and command poll from
// the script's pickdir and hostcmd words; without a pickdir the user types
// the directory on the bottom line, or cancels with Esc.
TEST_F(VxrRun, PickdirAndHostcmdReachTheModule) {
  struct Case {
    const char* script;
    const char* table1;
  } cases[] = {
      {"pickdir C:\\OUT; hostcmd stop", "pick=C:\\\\OUT stops=1"},
      {"pickdir \"C:\\\\MY DIR\"", "pick=C:\\\\MY DIR stops=0"},
      {"key Esc", "pick=none stops=0"},
      {"type \"C:\\\\TYPED\" key Enter", "pick=C:\\\\TYPED stops=0"},
  };
  for (const auto& c : cases) {
    RunResult r = vxr({"--keys-text", c.script, "--t3", "0000000001", "testmod_b.vxp"});
    ASSERT_EQ(r.status, 0) << c.script << "\n" << r.err;
    EXPECT_TRUE(has(r.report, std::string("\"table1\": \"") + c.table1 + "\"")) << c.script << "\n" << r.report;
  }
}

// Programs a module starts straight through DOS are in the report's EXEC
// list too, each once, a failed start with -1.
TEST_F(VxrRun, ReportListsExecsMadeThroughDos) {
  RunResult r = vxr({"--keys-text", "", "--t3", "0000000002", "testmod_b.vxp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.report, "testmod_a.vxp\", \"tail\": \" 1:0\", \"exit_code\": 1}, {\"program\": \"")) << r.report;
  EXPECT_TRUE(has(r.report, "NOTHERE.VXP\", \"tail\": \" x\", \"exit_code\": -1}]")) << r.report;
}
