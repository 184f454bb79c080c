/*
 * Builds small help files in memory, writes them to a temporary directory mounted as drive C, and
 * drives the viewer on a headless host with scripted keys. The pages are found by topic name, and
 * the commands after a link's text lead from one page to the next. Other tests check the command
 * parser, the topic history and the file loader on their own. Snapshots land in the same
 * directory, where the tests read them back as text.
 */
#include "lib/help_viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/tests/host_rig.h"
#include "tests/support/temp_dir.h"

using namespace vxr;
using namespace vxr::lib;

namespace {

// A help file: the header's marks, then one page a topic; each page's one
// link carries its commands after its two texts.
std::string help_file(const std::vector<std::pair<std::string, std::string>>& pages) {
  std::vector<uint8_t> f(HELP_HEADER_SIZE, 0);
  f[0x3F] = 0x1A;
  f[0x40] = 2;
  f[0x44] = 2;
  // The page count takes one byte here, so a test file must stay below 256 pages.
  f[0x45] = uint8_t(pages.size());
  f[0x47] = 1;
  for (const auto& [topic, commands] : pages) {
    WindowSpec s;
    s.name = topic;
    s.left = 5, s.top = 3, s.width = 40, s.height = 6;
    // The explicit length 5 keeps the NUL after "link"; built from the bare literal, the string
    // would stop before it and the commands would run into the link's text.
    s.items = {{WI_SELECTABLE, 2, 2, 20, 1, "Page " + topic, std::string("link\0", 5) + commands}};
    std::vector<uint8_t> r = build_window_record(s);
    f.insert(f.end(), r.begin(), r.end());
  }
  return std::string(f.begin(), f.end());
}

struct HelpRig {
  test_support::TempDir dir;
  dos::DosConfig cfg;
  std::unique_ptr<host::testing::HostRig> rig;
  explicit HelpRig(const std::string& script) {
    ::setenv("VXR_SNAP_DIR", dir.path().c_str(), 1);
    cfg.drives = "C=" + dir.path();
    cfg.linux_cwd = dir.path();
    cfg.program = dir.path() + "/TEST.EXE";
    // The rig is made last, once the snapshot directory is in the environment and the drive, the
    // working directory and the program path are in cfg.
    rig = std::make_unique<host::testing::HostRig>(25, script, &cfg);
  }
};

bool has(const std::string& s, const std::string& n) { return s.find(n) != std::string::npos; }

}  // namespace

TEST(HelpViewer, LinkCommands) {
  auto c = help_link_commands("[jump]D2[REM]note[file]E[setvar]X1[nope]zz[jump]D3");
  ASSERT_EQ(c.size(), 4u);  // the unknown command ends the list
  EXPECT_EQ(c[0].kind, HelpCommandKind::JUMP);
  EXPECT_EQ(c[0].argument, "D2");
  EXPECT_EQ(c[1].kind, HelpCommandKind::REM);
  EXPECT_EQ(c[2].argument, "E");
  EXPECT_EQ(c[3].kind, HelpCommandKind::SETVAR);
  EXPECT_TRUE(help_link_commands("jump]D2").empty());
}

TEST(HelpViewer, HistoryKeepsFiftyAndNoRepeat) {
  HelpTopicHistory h;
  for (int i = 0; i < 51; ++i) h.push("T" + std::to_string(i));
  h.push("T50");
  EXPECT_EQ(h.topics.size(), 50u);
  // The newest topic is at the front, so the vector's last element is the oldest: 51 pushes leave
  // T50 to T1, and the second T50 changes nothing.
  EXPECT_EQ(h.topics.back(), "T1");  // T0 was pushed out
  EXPECT_EQ(*h.back(), "T49");
}

TEST(HelpViewer, JumpsBetweenPagesAndRestoresTheScreen) {
  HelpRig r("key Enter; snap a; key Enter; key Esc");
  // The file's name is the base, the topic's letter and a 0, so D1 is looked up in vxr_help.xD0.
  r.dir.write("vxr_help.xD0", help_file({{"D1", "[jump]D2"}, {"D2", "[jump]FF"}}));
  host::HostServices& h = *r.rig->host;
  h.host_goto(10, 10);
  h.host_write_string("under the help");
  std::string before = r.rig->cells();
  show_help(h, "C:\\", "vxr_help.x", "D1");
  EXPECT_EQ(r.rig->cells(), before);
  // The snapshot taken on page D2, reached through the link of D1.
  std::string a = r.dir.read("a.txt");
  EXPECT_TRUE(has(a, "Page D2")) << a;
}

TEST(HelpViewer, AMissingFileSaysSo) {
  HelpRig r("snap a; key Esc");
  show_help(*r.rig->host, "C:\\", "vxr_help.x", "Q1");
  std::string a = r.dir.read("a.txt");
  EXPECT_TRUE(has(a, " Can't load file: C:\\vxr_help.xQ0")) << a;
  EXPECT_TRUE(has(a, "  Press any key...")) << a;
}

TEST(HelpViewer, HeaderAndLoadCodes) {
  HelpRig r("");
  std::vector<uint8_t> f;
  EXPECT_EQ(load_help_file(*r.rig->host, "C:\\NONE.HLP", &f), 1);
  r.dir.write("SHORT.HLP", "abc");
  // Three bytes cannot hold the header, which gives a code other than the 1 of a file that is not
  // there.
  EXPECT_EQ(load_help_file(*r.rig->host, "C:\\SHORT.HLP", &f), 4);
  r.dir.write("GOOD.HLP", help_file({{"D1", ""}}));
  EXPECT_EQ(load_help_file(*r.rig->host, "C:\\GOOD.HLP", &f), 0);
  EXPECT_TRUE(find_window_record(f, "D1"));
  f[0x47] = 5;  // the first page beyond the count
  EXPECT_EQ(check_help_header(f), -1);
}
