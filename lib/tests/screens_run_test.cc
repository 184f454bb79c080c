// The screen routines in a real module under the host, headless: the
// snapshots show the cells and attributes, and the host's script service and
// command 1Ah draw what the library's own calls drew.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Snapshot {
  std::string header;
  std::vector<std::string> rows, attrs;  // UTF-8 text rows, hex attribute rows
};

Snapshot read_snapshot(const fs::path& p) {
  std::istringstream in(vxr::test_support::read_file(p.string()));
  Snapshot s;
  std::getline(in, s.header);
  std::string line;
  for (int i = 0; i < 25 && std::getline(in, line); ++i) s.rows.push_back(line);
  for (int i = 0; i < 25 && std::getline(in, line); ++i) s.attrs.push_back(line);
  return s;
}

}  // namespace

TEST(LibScreens, OwnCallsAndHostCallsDrawTheSameCells) {
  vxr::test_support::TempDir tmp;
  fs::path dir = tmp.path();
  vxr::test_support::Spawn spawn;
  spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", (dir / "r.json").string(), "--snap-dir",
                dir.string(), "--keys-text",
                "mouse 25 73 wait 3 snap own key Enter mouse 25 74 wait 3 snap hosted down left",
                "testmod_screens.vxp"};
  spawn.err = vxr::test_support::Stream::CAPTURE;
  spawn.time_limit_s = 60;
  vxr::test_support::SpawnRun run = vxr::test_support::spawn_program(spawn);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string report = vxr::test_support::read_file((dir / "r.json").string());
  EXPECT_NE(report.find("\"table3\": \"00001B01"), std::string::npos) << report;  // the Esc zone clicked

  Snapshot own = read_snapshot(dir / "own.txt"), hosted = read_snapshot(dir / "hosted.txt");
  ASSERT_EQ(own.rows.size(), 25u);
  EXPECT_EQ(own.rows, hosted.rows);
  EXPECT_EQ(own.attrs, hosted.attrs);
  EXPECT_EQ(own.header, hosted.header);

  // The message box: a double frame, the text from a script and its sub-script.
  EXPECT_EQ(own.rows[6].find(" ╔══"), 0u) << own.rows[6];
  EXPECT_EQ(own.rows[8].find(" ║ There are no tagged files to operate with."), 0u) << own.rows[8];
  EXPECT_EQ(own.attrs[8].substr(2 * 3, 6), "1B1B1B");
  // The window: title, the current item between markers, its status line.
  EXPECT_NE(own.rows[3].find("Actions"), std::string::npos) << own.rows[3];
  EXPECT_NE(own.rows[5].find("│  View       ►Extract  ◄"), std::string::npos) << own.rows[5];
  EXPECT_EQ(own.attrs[5].substr(2 * 63, 2), "70");
  EXPECT_NE(own.rows[9].find("│ Copy it out"), std::string::npos) << own.rows[9];
  // The command line: labels, keys, the field's value, the lit Esc zone.
  EXPECT_EQ(own.rows[23].substr(0, 20), "SPEC   to: *.TXT    ");
  EXPECT_EQ(own.attrs[23].substr(0, 8), "1F1F1F1F");
  EXPECT_NE(own.rows[24].find("↑ history  Ok  F1 help  ESC cancel      "), std::string::npos) << own.rows[24];
  EXPECT_EQ(own.attrs[24].substr(2 * 51, 4), "701F");  // the hot letter
  std::string lit;
  for (int i = 0; i < 12; ++i) lit += "70";
  EXPECT_EQ(own.attrs[24].substr(2 * 68), lit);
}
