// The compare screen, headless: key scripts drive qdx and the snapshots
// show characters and attributes.
#include <gtest/gtest.h>

#include "compare/messages.h"
#include "compare/tests/screen_snap.h"
#include "compare/tests/test_files.h"

namespace vxr::compare {
namespace {

using testing::read_snap;
using testing::run_program;
using testing::Snap;
using testing::TempDir;

const std::string QDX = std::string(VXR_BIN_DIR) + "/qdx";

struct QdxRun {
  int exit_code;
  std::string output;
  std::string snaps;
  Snap snap(const std::string& name) const { return read_snap(snaps + "/" + name + ".txt"); }
};

// A fixture folder: a.txt and b.txt with a few differences.
struct Pair {
  TempDir dir;
  std::string a, b;
  Pair(const std::vector<std::string>& la, const std::vector<std::string>& lb) {
    a = dir.write("a.txt", testing::lines_text(la));
    b = dir.write("b.txt", testing::lines_text(lb));
    mkdir(dir.file("snaps").c_str(), 0755);
  }
  QdxRun run(const std::string& script, std::vector<std::string> args = {}, std::vector<std::string> env = {}) const {
    std::vector<std::string> argv{QDX};
    argv.insert(argv.end(), args.begin(), args.end());
    if (std::find(args.begin(), args.end(), "--no-files") == args.end()) {
      argv.push_back("a.txt");
      argv.push_back("b.txt");
    } else {
      argv.erase(std::find(argv.begin(), argv.end(), "--no-files"));
    }
    env.push_back("VXR_KEYS=" + script);
    env.push_back("VXR_SNAP_DIR=" + dir.file("snaps"));
    env.push_back("QDX=");
    auto r = run_program(argv, env, dir.path());
    return {r.exit_code, r.output, dir.file("snaps")};
  }
};

std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i < to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// 100 lines; file 2 changes line 41, drops 61-69 and adds two at the end.
Pair standard_pair() {
  auto a = numbered("line ", 1, 101);
  auto b = a;
  b[40] = "changed";
  b.erase(b.begin() + 60, b.begin() + 69);
  b.push_back("extra 1");
  b.push_back("extra 2");
  return Pair(a, b);
}

TEST(CompareScreen, FirstScreenLayoutAndColours) {
  Pair p = standard_pair();
  QdxRun r = p.run("snap first; key Esc");
  EXPECT_EQ(r.exit_code, 3);
  // Two dots: the extra lines at the end are a difference found without a search.
  EXPECT_EQ(r.output, "a.txt  b.txt  ..3 diffs\r\n");
  Snap s = r.snap("first");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.rows, 25);
  EXPECT_EQ(s.at(1, 1, 1), "\xDA");
  EXPECT_EQ(s.at(1, 80, 1), "\xBF");
  EXPECT_EQ(s.at(3, 1, 1), "\xC0");
  EXPECT_EQ(s.at(1, 71, 7), "F1=Help");
  EXPECT_EQ(s.at(2, 3, 5), "a.txt");
  EXPECT_EQ(s.at(2, 42, 5), "b.txt");
  EXPECT_TRUE(s.all_attr(1, 1, 80, 0x07));
  // The first difference is the top row: line 41 in both panes.
  EXPECT_EQ(s.at(4, 1, 39), "  41 line 41" + std::string(27, ' '));
  EXPECT_EQ(s.at(4, 42, 39), "  41 changed" + std::string(27, ' '));
  EXPECT_TRUE(s.all_attr(4, 1, 5, 0x07));     // number in index 1
  EXPECT_TRUE(s.all_attr(4, 6, 34, 0x4F));    // differing text in index 2
  EXPECT_TRUE(s.all_attr(5, 6, 34, 0x1F));    // equal text in index 0
  EXPECT_EQ(s.at(5, 1, 8), "  42 lin");
  // Deleted lines: the file 2 side shows no line.
  EXPECT_EQ(s.at(24, 1, 12), "  61 line 61");
  EXPECT_EQ(s.at(24, 42, 5), "   - ");
  EXPECT_TRUE(s.all_attr(24, 42, 39, 0x07));
  EXPECT_TRUE(s.all_attr(24, 6, 34, 0x4F));
}

TEST(CompareScreen, ExitKeysAndStepping) {
  Pair p = standard_pair();
  struct Case {
    const char* script;
    int code;
  } cases[] = {
      {"key Esc", 3},
      {"key Enter", 0},
      {"key 0x0000", 3},
      {"key Space Space Space", 0},  // the third Space finds no further difference
      {"click 10 10 right", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(p.run(c.script).exit_code, c.code);
  }
  // Two Spaces leave it running: the script runs out (77) at the last one.
  QdxRun r = p.run("key Space; snap second; key Space; snap third");
  EXPECT_EQ(r.exit_code, 77);
  EXPECT_EQ(r.snap("second").at(4, 1, 12), "  61 line 61");
  // The last page: the extra lines at the bottom.
  Snap third = r.snap("third");
  EXPECT_EQ(third.at(25, 42, 12), "  93 extra 2");
  EXPECT_EQ(third.at(25, 1, 5), "   - ");
}

TEST(CompareScreen, Navigation) {
  Pair p = standard_pair();
  QdxRun r = p.run(
      "key Home; snap home; key PgDn; snap pgdn; key End; snap end; key Up; snap up; key -; snap prev; "
      "key Right Right Right; snap right; key Home; snap reset");
  EXPECT_EQ(r.snap("home").at(4, 1, 12), "   1 line 1 ");
  EXPECT_EQ(r.snap("pgdn").at(4, 1, 12), "  22 line 22");
  // 102 rows, 22 a page: the last page starts at row 81.
  EXPECT_EQ(r.snap("end").at(4, 1, 12), "  81 line 81");
  EXPECT_EQ(r.snap("up").at(4, 1, 12), "  80 line 80");
  EXPECT_EQ(r.snap("prev").at(4, 1, 12), "  61 line 61");
  EXPECT_EQ(r.snap("right").at(4, 1, 12), "  61 1      ");
  EXPECT_EQ(r.snap("reset").at(4, 1, 12), "   1 line 1 ");
}

TEST(CompareScreen, HelpPagesAndBlockMap) {
  Pair p = standard_pair();
  QdxRun r = p.run("key F1; snap p1; key F1; snap p2; key F1; snap p3; key F1; snap back; key F10; snap map; "
                   "key x; key F1; click 5 5 left; snap clicked; click 5 5 right; snap after; key Esc");
  EXPECT_EQ(r.exit_code, 3);
  const auto& pages = help_pages();
  for (int n = 0; n < 3; ++n) {
    Snap s = r.snap("p" + std::to_string(n + 1));
    ASSERT_TRUE(s.ok);
    for (size_t i = 0; i < pages[size_t(n)].size(); ++i) {
      std::string line = pages[size_t(n)][i];
      EXPECT_EQ(s.at(int(i) + 1, 1, int(line.size())), line) << "page " << n + 1 << " line " << i + 1;
    }
    EXPECT_TRUE(s.all_attr(1, 1, 80, 0x07));
  }
  EXPECT_EQ(r.snap("p1").at(4, 1, 28), "         KEY    DESCRIPTION ");
  EXPECT_EQ(r.snap("p2").at(25, 1, 33), "         ESC cancel  F1 more help");
  Snap p3 = r.snap("p3");
  EXPECT_EQ(p3.at(5, 11, 1), "\xC9");   // the double frame, columns 11-64, 15 rows
  EXPECT_EQ(p3.at(19, 64, 1), "\xBC");
  EXPECT_EQ(p3.at(20, 1, 50), "                        right-click to exit to dos");
  EXPECT_EQ(p3.at(24, 1, 19), "         ESC cancel");
  // F1 on the last page ends the help; the comparison screen is back.
  EXPECT_EQ(r.snap("back").at(1, 71, 7), "F1=Help");
  // Block map: one block each, segments from the store's pool.
  Snap map = r.snap("map");
  // 100 lines of 6 to 8 characters: 992 bytes of entries behind the 11 of
  // the header; free = 16384 - 1003 - 2 * 100.
  EXPECT_EQ(map.at(1, 1, 32), " 0:0400 15181     1..100   (100)");
  EXPECT_EQ(map.at(1, 41, 8), " 0:0800 ");
  EXPECT_EQ(map.at(2, 1, 10), std::string(10, ' '));
  // A left click on a help page turns the page, a right click ends the help.
  EXPECT_EQ(r.snap("clicked").at(6, 1, 40), help_pages()[1][5].substr(0, 40));
  EXPECT_EQ(r.snap("after").at(1, 71, 7), "F1=Help");
}

}  // namespace
}  // namespace vxr::compare
