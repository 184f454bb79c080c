// The compare screen, headless: key scripts drive qdx and the snapshots
// show characters and attributes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "compare/messages.h"
#include "compare/settings.h"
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

namespace vxr::compare {
namespace {

TEST(CompareScreen, TallScreenByAdapter) {
  Pair p = standard_pair();
  struct Case {
    const char* ega;
    const char* mono;
    int rows;
    uint8_t equal;
  } cases[] = {
      {"1", "0", 40, 0x1F},     // VGA: 400 scan lines / 10
      {"ega", "0", 35, 0x1F},   // EGA: 350 / 10
      {"0", "0", 25, 0x1F},     // neither: no tall screen
      {"1", "1", 25, 0x0F},     // monochrome: no tall screen, its own colours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ega) + c.mono);
    QdxRun r = p.run("snap tall; key T; snap normal; key T; snap again; key Esc", {"-t"},
                     {std::string("VXR_EGA=") + c.ega, std::string("VXR_MONO=") + c.mono});
    EXPECT_EQ(r.exit_code, 3);
    Snap tall = r.snap("tall");
    ASSERT_TRUE(tall.ok);
    EXPECT_EQ(tall.rows, c.rows);
    EXPECT_EQ(tall.attr_at(5, 6), c.equal);
    // The last pane row is the screen's last row.
    EXPECT_NE(tall.at(c.rows, 1, 5), "     ");
    EXPECT_EQ(r.snap("normal").rows, 25);
    EXPECT_EQ(r.snap("again").rows, c.rows);
  }
}

TEST(CompareScreen, ColourSets) {
  Pair p = standard_pair();
  Snap bw = p.run("snap s; key Esc", {"-b"}).snap("s");
  EXPECT_EQ(bw.attr_at(4, 6), 0x70);
  EXPECT_EQ(bw.attr_at(5, 6), 0x0F);
  EXPECT_EQ(bw.attr_at(4, 1), 0x07);
  Snap mono = p.run("snap s; key Esc", {}, {"VXR_MONO=1"}).snap("s");
  EXPECT_EQ(mono.attr_at(4, 6), 0x70);
  EXPECT_EQ(mono.header.find("mode=07") != std::string::npos, true);
}

TEST(CompareScreen, PatchedColours) {
  // A copy of the program with its three colour bytes patched, found by
  // the marker text as an outside tool would.
  TempDir d;
  std::ifstream in(QDX, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = image.find(PATCH_MARKER);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(image.find(PATCH_MARKER, at + 1), std::string::npos);
  EXPECT_EQ(image.substr(at - 3, 3), "\x1F\x07\x4F");
  EXPECT_EQ(image.substr(at + PATCH_MARKER_SIZE, 6), std::string("\0\0\x04\0\x64\0", 6));
  image[at - 3] = '\x2E';
  image[at - 2] = '\x03';
  image[at - 1] = '\x5C';
  std::string patched = d.file("qdx");
  std::ofstream(patched, std::ios::binary) << image;
  chmod(patched.c_str(), 0755);
  Pair p = standard_pair();
  auto run = run_program({patched, "a.txt", "b.txt"},
                         {"VXR_KEYS=snap s; key Esc", "VXR_SNAP_DIR=" + p.dir.file("snaps"), "QDX="}, p.dir.path());
  EXPECT_EQ(run.exit_code, 3);
  Snap s = read_snap(p.dir.file("snaps/s.txt"));
  EXPECT_EQ(s.attr_at(5, 6), 0x2E);
  EXPECT_EQ(s.attr_at(4, 1), 0x03);
  EXPECT_EQ(s.attr_at(4, 6), 0x5C);
}

TEST(CompareScreen, DifferentialDisplay) {
  Pair p({"same 1", "abcdef", "short", "same 2", "same 3", "same 4", "same 5"},
         {"same 1", "abXdef", "short and longer", "same 2", "same 3", "same 4", "same 5"});
  Snap s = p.run("snap s; key Esc", {"-d"}).snap("s");
  ASSERT_TRUE(s.ok);
  // Short files keep row 0 on top: row 5 is "abcdef" against "abXdef".
  EXPECT_EQ(s.at(5, 1, 11), "   2 abcdef");
  EXPECT_TRUE(s.all_attr(5, 1, 4, 0x4F));     // the number in index 2
  EXPECT_EQ(s.attr_at(5, 5), 0x07);           // the blank after it in index 1
  for (int col : {6, 7, 9, 10, 11}) EXPECT_EQ(s.attr_at(5, col), 0x1F) << col;
  EXPECT_EQ(s.attr_at(5, 8), 0x4F);
  EXPECT_EQ(s.attr_at(5, 49), 0x4F);          // the X in pane 2
  EXPECT_EQ(s.attr_at(5, 48), 0x1F);
  EXPECT_EQ(s.attr_at(5, 30), 0x1F);          // padding past both ends
  EXPECT_TRUE(s.all_attr(4, 6, 34, 0x1F));    // an equal row as usual
  // A longer line: its extra characters differ, in both panes.
  EXPECT_EQ(s.at(6, 42, 21), "   3 short and longer");
  for (int col = 52; col < 63; ++col) EXPECT_EQ(s.attr_at(6, col), 0x4F) << col;
  for (int col = 47; col < 52; ++col) EXPECT_EQ(s.attr_at(6, col), 0x1F) << col;
  // Pane 1's padding against " and longer": the blanks agree, the letters do not.
  for (int col = 11; col < 22; ++col) EXPECT_EQ(s.attr_at(6, col), col == 11 || col == 15 ? 0x1F : 0x4F) << col;
  EXPECT_EQ(s.attr_at(6, 30), 0x1F);
}

TEST(CompareScreen, HorizontalSplitAndDivider) {
  Pair p = standard_pair();
  std::string script = "snap h";
  for (int i = 1; i <= 8; ++i) script += "; shift shift; key Up; shift; snap up" + std::to_string(i);
  script += "; key Esc";
  QdxRun r = p.run(script, {"-h"});
  Snap h = r.snap("h");
  ASSERT_TRUE(h.ok);
  // Pane 1 rows 4-12, the box of file 2 rows 13-15, pane 2 rows 16-25.
  EXPECT_EQ(h.at(2, 3, 5), "a.txt");
  EXPECT_EQ(h.at(13, 1, 1), "\xDA");
  EXPECT_EQ(h.at(14, 3, 5), "b.txt");
  EXPECT_EQ(h.at(15, 1, 1), "\xC0");
  EXPECT_EQ(h.at(12, 1, 12), "  49 line 49");
  EXPECT_EQ(h.at(16, 1, 12), "  41 changed");
  EXPECT_EQ(h.at(25, 1, 12), "  50 line 50");
  EXPECT_EQ(h.at(4, 6, 75), "line 41" + std::string(68, ' '));   // 75 columns of text
  // Seven moves leave pane 1 two rows; the eighth is refused.
  Snap s7 = r.snap("up7");
  EXPECT_EQ(s7.at(6, 1, 1), "\xDA");
  EXPECT_EQ(s7.at(9, 1, 12), "  41 changed");
  EXPECT_EQ(s7.at(5, 1, 12), "  42 line 42");
  Snap s8 = r.snap("up8");
  EXPECT_EQ(s8.text, s7.text);
}

TEST(CompareScreen, TabsNumbersAndToggles) {
  Pair p({"a\tb", "x", "y", "z", "w"}, {"a\tc", "x", "y", "z", "w"});
  QdxRun r = p.run("snap t8; key 4; snap t4; key 0; snap t0; key N; snap n; key Esc");
  EXPECT_EQ(r.snap("t8").at(4, 1, 15), "   1 a       b ");
  EXPECT_EQ(r.snap("t4").at(4, 1, 11), "   1 a   b ");
  EXPECT_EQ(r.snap("t0").at(4, 1, 9), "   1 a\tb ");
  Snap n = r.snap("n");
  EXPECT_EQ(n.at(4, 1, 4), "a\tb ");
  EXPECT_EQ(n.at(4, 42, 4), "a\tc ");
  EXPECT_TRUE(n.all_attr(4, 1, 39, 0x4F));
}

TEST(CompareScreen, ReloadKeepsTheTopRow) {
  // Case folding makes line 41 equal: after C only the deletion is left.
  auto a = numbered("Line ", 1, 101);
  auto b = numbered("line ", 1, 101);
  b[70] = "other";
  Pair p(a, b);
  QdxRun r = p.run("key Down Down; snap before; key C; snap after; key Space", {"-c"});
  // Stored lines carry the folding; after C the reload shows them as they are.
  EXPECT_EQ(r.snap("before").at(4, 1, 12), "  73 line 73");
  EXPECT_EQ(r.snap("after").at(4, 1, 12), "  73 Line 73");
  // Case-sensitive now every row differs: one run, so Space ends with 0.
  EXPECT_TRUE(r.snap("after").all_attr(4, 6, 34, 0x4F));
  EXPECT_EQ(r.exit_code, 0);
  // The reload's messages went to the screen, not to standard output.
  EXPECT_EQ(r.output, "a.txt  b.txt  .1 diffs\r\n");
}

TEST(CompareScreen, MouseZones) {
  Pair p = standard_pair();
  QdxRun r = p.run(
      "click 2 10; snap next; click 2 60; snap prev; click 1 72; snap help; key Esc; "
      "click 20 10; snap down; click 5 10; snap up; click 20 1; snap page; key Esc");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.snap("next").at(4, 1, 12), "  61 line 61");
  EXPECT_EQ(r.snap("prev").at(4, 1, 12), "  41 line 41");
  EXPECT_EQ(r.snap("help").at(4, 10, 15), "KEY    DESCRIPT");
  EXPECT_EQ(r.snap("down").at(4, 1, 12), "  42 line 42");
  EXPECT_EQ(r.snap("up").at(4, 1, 12), "  41 line 41");
  EXPECT_EQ(r.snap("page").at(4, 1, 12), "  62 line 62");
  // Held down, the step repeats: after 4 ticks, then every tick.
  QdxRun held = p.run("mouse 20 10; down left; wait 10; up left; snap held; key Esc");
  Snap h = held.snap("held");
  std::string top = h.at(4, 1, 4);
  int line = std::stoi(top);
  EXPECT_GE(line, 46);
  EXPECT_LE(line, 50);
}

TEST(CompareScreen, RowLimitIsShown) {
  auto a = numbered("l", 0, 12345);
  auto b = numbered("new", 0, 5);
  auto rest = numbered("l", 0, 12340);
  b.insert(b.end(), rest.begin(), rest.end());
  Pair p(a, b);
  QdxRun r = p.run("snap s; key End; snap end; key Esc");
  EXPECT_EQ(r.exit_code, 3);
  Snap s = r.snap("s");
  EXPECT_EQ(s.at(3, 3, 40), " Only the first 12345 rows are compared ");
  EXPECT_EQ(s.attr_at(3, 3), 0x4F);
  // The last row holds line 12340 of file 1 against line 12345 of file 2.
  EXPECT_EQ(r.snap("end").at(25, 1, 11), "12340 l1233");
  EXPECT_EQ(r.snap("end").at(25, 42, 11), "12345 l1233");
}

}  // namespace
}  // namespace vxr::compare
