// The key ring, the help hand-off, the yes/no beep and the critical-error box
// in a real gate-form module under the host, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/configuration_record.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using vxr::test_support::read_file;

namespace {

struct ModuleRun {
  vxr::test_support::TempDir tmp;
  vxr::test_support::SpawnRun result;
  std::string report;

  void go(const std::string& keys, std::vector<std::string> extra = {}) {
    vxr::test_support::Spawn spawn;
    spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp.file("r.json"), "--snap-dir", tmp.path(),
                  "--keys-text", keys};
    spawn.argv.insert(spawn.argv.end(), extra.begin(), extra.end());
    spawn.argv.push_back("testmod_keys.vxp");
    spawn.err = vxr::test_support::Stream::CAPTURE;
    spawn.time_limit_s = 60;
    result = vxr::test_support::spawn_program(spawn);
    report = read_file(tmp.file("r.json"));
  }
  // A snapshot's text rows (1-based), as UTF-8 lines.
  std::vector<std::string> rows(const std::string& snap) {
    std::istringstream in(read_file(tmp.file(snap + ".txt")));
    std::vector<std::string> out;
    std::string line;
    std::getline(in, line);  // header
    out.push_back(line);
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  std::string config_with_beep(bool on) {
    vxr::lib::ConfigurationRecord c = vxr::lib::factory_configuration_record();
    c.set_byte(vxr::lib::CFG_ERROR_BEEP, on ? 1 : 0);
    std::string path = tmp.file("VEXRUM.CFG");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    return path;
  }
};

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

}  // namespace

TEST(LibKeysRun, TypeAheadRingLimitAndHelp) {
  ModuleRun r;
  r.go("ahead \"A\" \"B\" Esc \"X\"; wait 2; type \"p\"; wait 2; key F1; type \"h\"; key F1; wait 3; "
       "key Esc; wait 3; snap keys; type \"q\"");
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  std::vector<std::string> s = r.rows("keys");
  ASSERT_GE(s.size(), 5u);
  EXPECT_EQ(s[1].substr(0, 8), "key 3B00");  // F1 without a help context
  EXPECT_EQ(s[2].substr(0, 8), "key 2368");
  EXPECT_EQ(s[3].substr(0, 8), "key 0000");  // F1 with one: help ran
  EXPECT_EQ(s[4].substr(0, 7), "ring 64");   // the 65th key was lost
  EXPECT_TRUE(has(r.report, "\\VXR_HELP.VXP\", \"tail\": \" 4096:0\"")) << r.report;
  EXPECT_TRUE(has(r.report, "\"table1\": \"D4")) << r.report;  // the topic, then the program directory
}

TEST(LibKeysRun, EscDropsTheKeysBeforeIt) {
  ModuleRun r;
  r.go("ahead \"A\" \"B\" Esc \"X\"; wait 2; snap keys; type \"q\"");
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  std::vector<std::string> s = r.rows("keys");
  EXPECT_EQ(s[1].substr(0, 8), "key 011B");
  EXPECT_EQ(s[2].substr(0, 8), "key 2D58");
}

TEST(LibKeysRun, WrongKeyAtYesNoBeepsOnlyWithTheOption) {
  for (bool on : {false, true}) {
    ModuleRun r;
    r.go("type \"y\"; type \"z\"; type \"y\"; wait 2; type \"q\"", {"--cfg", r.config_with_beep(on)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_TRUE(has(r.report, on ? "\"beeps\": 1," : "\"beeps\": 0,")) << r.report;
  }
}

TEST(LibKeysRun, CriticalErrorBoxRetriesAndRestores) {
  ModuleRun r;
  fs::create_directories(r.tmp.file("a"));
  r.tmp.write("a/X.TXT", "data");
  r.go("wait 2; snap before; type \"o\"; snap box; type \"r\"; wait 2; snap after; type \"q\"",
       {"--drive", "A=" + r.tmp.file("a") + ",notready=1"});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  std::vector<std::string> before = r.rows("before"), box = r.rows("box"), after = r.rows("after");
  ASSERT_GE(box.size(), 20u);
  EXPECT_TRUE(has(box[10], "Device:  Disk drive A:")) << box[10];
  EXPECT_TRUE(has(box[12], " Error:  Device not ready")) << box[12];
  EXPECT_TRUE(has(box[14], " Press:  Cancel or Retry")) << box[14];
  EXPECT_TRUE(has(after[20], "open ok")) << after[20];
  // Rows 6-18 (and their attributes, 25 rows further on) are as before.
  for (int row = 6; row <= 18; ++row) {
    EXPECT_EQ(after[row], before[row]) << row;
    EXPECT_EQ(after[row + 25], before[row + 25]) << row;
  }
}

TEST(LibKeysRun, CriticalErrorCancelReturnsCarry) {
  ModuleRun r;
  fs::create_directories(r.tmp.file("a"));
  r.go("type \"o\"; wait 2; type \"x\"; type \"C\"; wait 2; snap after; type \"q\"",
       {"--drive", "A=" + r.tmp.file("a") + ",notready"});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  EXPECT_TRUE(has(r.rows("after")[20], "open error 0053 cancelled")) << r.rows("after")[20];
}

TEST(LibKeysRun, HostLineInputAndDialogUseTheEditorAndTheSharedHistory) {
  ModuleRun r;
  std::string hst = r.tmp.file("VEXRUM.HST");
  std::string old = std::string("fs=*.OLD") + '\0' + "\x11" "gone" + '\0';
  r.tmp.write("VEXRUM.HST", old);
  r.go("type \"l\"; key End Ctrl+Backspace; type \"*.TXT\"; key Enter; "
       "type \"l\"; key Up Up Enter Enter; type \"d\"; type \"needle\"; key Enter; wait 2; snap done; type \"q\"",
       {"--hst", hst});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  std::vector<std::string> s = r.rows("done");
  EXPECT_TRUE(has(s[21], "line 1C0D *.OLD")) << s[21];  // the list window: Up from the newest
  EXPECT_TRUE(has(s[22], "dialog 1C0D needle")) << s[22];
  // The host wrote the history back: the key 11h entry dropped, the two
  // answers in order (the second moved to the newest place), then zeros.
  std::string want = std::string("fs=*.TXT") + '\0' + "fs=*.OLD" + '\0' + "ed=needle" + '\0';
  want.resize(4094, '\0');
  EXPECT_EQ(read_file(hst), want);
}

// F1 in the input dialog: the module shows help, then host command 1Fh goes
// on with the dialog and the text typed before F1.
TEST(LibKeysRun, InputDialogGoesOnAfterHelp) {
  ModuleRun r;
  r.go("type \"d\"; type \"nee\"; key F1; wait 3; snap help; key Esc; wait 3; type \"dle\"; key Enter; wait 2; "
       "snap done; type \"q\"");
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  std::vector<std::string> help = r.rows("help");
  bool page = false;
  for (const std::string& row : help) page = page || has(row, " Messages ");
  EXPECT_TRUE(page) << "the help page was not shown";
  std::vector<std::string> s = r.rows("done");
  EXPECT_TRUE(has(s[22], "dialog 1C0D needle")) << s[22];
  EXPECT_TRUE(has(s[23], "helps 1")) << s[23];
  EXPECT_TRUE(has(r.report, "\\VXR_HELP.VXP\"")) << r.report;
}
