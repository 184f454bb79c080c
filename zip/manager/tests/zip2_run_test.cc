// vxr_zip2 under vxr, headless: the screens a fixed archive shows and the
// result words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"
#include "zip/engine/tests/test_support.h"

using namespace vxr;
namespace fs = std::filesystem;

namespace {

struct VxrResult {
  int status;
  std::string err;
};

class Zip2Run : public ::testing::Test {
 protected:
  test_support::TempDir tmp;
  VxrResult vxr(std::vector<std::string> args, std::vector<std::string> env = {}) {
    test_support::Spawn s;
    s.env = std::move(env);
    s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--work-dir", tmp.path(), "--snap-dir", tmp.path()};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.err = test_support::Stream::CAPTURE;
    s.time_limit_s = 60;
    test_support::SpawnRun r = test_support::spawn_program(s);
    return {r.status, r.err};
  }
  // The rows of a snapshot's text (1-based), without the header line.
  std::vector<std::string> rows(const std::string& name) {
    std::string text = test_support::read_file(tmp.file(name + ".txt"));
    std::vector<std::string> out;
    size_t pos = text.find('\n') + 1;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    out.insert(out.begin(), "");
    return out;
  }
  std::string archive() {
    zip::test::FixtureArchive a;
    a.members = {zip::test::stored("docs/a.txt", zip::test::to_bytes("hello")),
                 zip::test::stored("docs/sub/b.txt", zip::test::to_bytes("abc")),
                 zip::test::stored("top.txt", zip::test::to_bytes("xyz")),
                 zip::test::stored("lib/c.dat", zip::test::to_bytes("1234567"))};
    zip::test::Bytes b = a.build();
    return tmp.write("X.ZIP", std::string(b.begin(), b.end()));
  }
};

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

TEST_F(Zip2Run, TheTreeAndTheFileWindowsOfAnArchive) {
  std::string zip = archive();
  VxrResult r = vxr({"--keys-text", "snap tree; key Down; snap docs; key Enter; snap small; key Enter; snap large; key q",
               "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> tree = rows("tree");
  ASSERT_GE(tree.size(), 26u);
  EXPECT_TRUE(has(tree[1], "  Path: X.ZIP: \\")) << tree[1];
  EXPECT_TRUE(has(tree[3], "· \\")) << tree[3];
  EXPECT_TRUE(has(tree[4], "├──DOCS")) << tree[4];
  EXPECT_TRUE(has(tree[6], "└──LIB")) << tree[6];
  EXPECT_TRUE(has(tree[9], "ZIP Statistics")) << tree[9];
  EXPECT_TRUE(has(tree[11], "  Files           4 ")) << tree[11];
  EXPECT_TRUE(has(tree[18], "TOP     .TXT")) << tree[18];
  EXPECT_EQ(tree[23], "ZIP DIR   Branch  Filespec  Print  Showall  Tag  Untag" + std::string(26, ' '));
  std::vector<std::string> docs = rows("docs");
  EXPECT_TRUE(has(docs[1], "X.ZIP: \\DOCS")) << docs[1];
  EXPECT_TRUE(has(docs[5], "└──SUB")) << docs[5];
  EXPECT_TRUE(has(docs[18], "A       .TXT")) << docs[18];
  std::vector<std::string> small = rows("small");
  EXPECT_TRUE(has(small[23], "ZIP FILE  Delete")) << small[23];
  EXPECT_TRUE(has(small[25], "more ")) << small[25];
  EXPECT_TRUE(has(small[9], "ZIP Directory Stats")) << small[9];
  std::vector<std::string> large = rows("large");
  EXPECT_TRUE(has(large[3], "A       .TXT")) << large[3];
  EXPECT_TRUE(has(large[19], " Current File")) << large[19];
}

TEST_F(Zip2Run, SiblingsBranchesAndTags) {
  std::string zip = archive();
  VxrResult r = vxr({"--keys-text",
                     "key Down; key Tab; snap tab; key Shift+Tab; key b; snap branch; key Backspace; "
                     "key t; snap tagged; key Ctrl+S; snap alltagged; key Esc; key Esc",
                     "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(rows("tab")[1], "X.ZIP: \\LIB")) << rows("tab")[1];
  std::vector<std::string> branch = rows("branch");
  EXPECT_TRUE(has(branch[1], "X.ZIP: \\docs")) << branch[1];
  EXPECT_TRUE(has(branch[9], "ZIP Branch Stats")) << branch[9];
  EXPECT_TRUE(has(branch[11], "  Files           2 ")) << branch[11];
  // t tags the files of DOCS (one) and moves down to SUB.
  std::vector<std::string> tagged = rows("tagged");
  EXPECT_TRUE(has(tagged[17], "  Files           1 ")) << tagged[17];
  EXPECT_TRUE(has(tagged[1], "X.ZIP: \\DOCS\\SUB")) << tagged[1];
  std::vector<std::string> all = rows("alltagged");
  EXPECT_TRUE(has(all[9], "ZIP Showall Stats")) << all[9];
  EXPECT_TRUE(has(all[3], "A       .TXT♦")) << all[3];
}

TEST_F(Zip2Run, APartialLogIsContinuedByLogMore) {
  zip::test::FixtureArchive a;
  for (int i = 0; i < 1200; ++i) a.members.push_back(zip::test::stored("d" + std::to_string(i / 100) + "/f" + std::to_string(i), {}));
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("BIG.ZIP", std::string(b.begin(), b.end()));
  // Little DOS memory: the pool takes some hundreds of members at a time;
  // each stop shows message 46, which a key dismisses.
  VxrResult r = vxr({"--keys-text",
                     "wait 5; key Enter; key F4; key F4; snap partial; key F4; "
                     "key Alt+L; wait 5; key Enter; key Alt+L; key F4; key F4; snap more; key F4; key q",
                     "zip", zip},
                    {"VXR_DOSMEM_PARAS=8192", "VXR_EXEC_PARAS=1024"});
  EXPECT_TRUE(r.status == 0 || r.status == 77) << r.err;
  std::vector<std::string> partial = rows("partial");
  ASSERT_GE(partial.size(), 24u);
  EXPECT_TRUE(has(partial[23], "Log more")) << partial[23];
  std::vector<std::string> more = rows("more");
  ASSERT_GE(more.size(), 24u);
  EXPECT_TRUE(has(more[23], "Log again")) << more[23];
  // How many members the pool holds a time depends on the DOS memory left
  // (the program's path is in its environment), so read it off the screen;
  // the third log takes the rest, less the entry read when the pool ran out,
  // which is not read again (one a stop; the second log's room differs a
  // little after compaction).
  auto files = [](const std::string& row) {
    size_t at = row.find("Files");
    return at == std::string::npos ? -1 : std::atoi(row.c_str() + at + 5);
  };
  int held = files(partial[11]);
  EXPECT_GT(held, 400) << partial[11];
  EXPECT_LT(held, 600) << partial[11];
  EXPECT_NEAR(files(more[11]), 1200 - 2 * held - 2, 2) << more[11];
}

TEST_F(Zip2Run, FortyThreeLines) {
  std::string zip = archive();
  VxrResult r = vxr({"--rows", "43", "--keys-text", "snap tall; key q", "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> tall = rows("tall");
  ASSERT_GE(tall.size(), 44u);
  EXPECT_TRUE(has(tall[31], "├─────")) << tall[31];        // the divider above the small window
  EXPECT_TRUE(has(tall[32], "TOP     .TXT")) << tall[32];  // the small window, rows 32 to 39
  EXPECT_TRUE(has(tall[40], "└─────")) << tall[40];        // the frame's last row, L - 3
  EXPECT_TRUE(has(tall[41], "ZIP DIR")) << tall[41];
  EXPECT_TRUE(has(tall[43], "ESC exit")) << tall[43];
}

TEST_F(Zip2Run, TheMouseMovesTheCursorsAndClicksTheHintLines) {
  std::string zip = archive();
  VxrResult r = vxr({"--keys-text",
                     "click 4 10; wait 2; snap tree; click 18 5; wait 2; snap small; key Backspace; "
                     "click 23 12; wait 2; snap branch; key Esc; click 24 70; wait 2; snap ctrl; key F4; key F4; key q",
                     "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(rows("tree")[1], "X.ZIP: \\DOCS")) << rows("tree")[1];
  std::vector<std::string> small = rows("small");
  EXPECT_TRUE(has(small[9], "ZIP Directory Stats")) << small[9];
  EXPECT_TRUE(has(rows("branch")[9], "ZIP Branch Stats")) << rows("branch")[9];
  // A click on the command lines outside every zone cycles the hints as F4.
  EXPECT_TRUE(has(rows("ctrl")[23], "CTRL DIR")) << rows("ctrl")[23];
}

// Two presses on the tree cursor's name in quick succession open the
// directory's files, as Enter does; two far apart only move the cursor.
TEST_F(Zip2Run, ADoublePressOnTheTreeOpensTheDirectory) {
  std::string zip = archive();
  VxrResult r = vxr({"--keys-text", "click 4 10; click 4 10; wait 2; snap quick; key Esc; "
                                    "click 6 10; wait 12; click 6 10; wait 2; snap slow; key q",
                     "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(rows("quick")[9], "ZIP Directory Stats")) << rows("quick")[9];
  EXPECT_TRUE(has(rows("slow")[1], "X.ZIP: \\LIB")) << rows("slow")[1];
  EXPECT_FALSE(has(rows("slow")[9], "ZIP Directory Stats")) << rows("slow")[9];
}

// The whole screens, characters and attributes, against the reviewed dumps
// in tests/data (regenerate with VXR_UPDATE_GOLDEN=1 after a deliberate change).
TEST_F(Zip2Run, GoldenScreensAt25And43Lines) {
  std::string zip = archive();
  std::string data = std::string(VXR_SOURCE_DIR) + "/zip/manager/tests/data/";
  for (const char* lines : {"25", "43"}) {
    VxrResult r = vxr({"--rows", lines, "--keys-text", "snap tree; key Down; key Enter; key Enter; snap large; key q", "zip", zip});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* screen : {"tree", "large"}) {
      std::string name = std::string(screen) + lines + ".txt";
      std::string got = test_support::read_file(tmp.file(std::string(screen) + ".txt"));
      if (getenv("VXR_UPDATE_GOLDEN")) {
        std::ofstream(data + name) << got;
        continue;
      }
      EXPECT_EQ(got, test_support::read_file(data + name)) << name;
    }
  }
}

TEST_F(Zip2Run, ACommandOnTaggedFilesWithNoneTagged) {
  std::string zip = archive();
  VxrResult r = vxr({"--keys-text", "key Down; key Enter; key Ctrl+D; snap none; key Enter; snap after; key q", "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> none = rows("none");
  EXPECT_EQ(none[25], "Error:  There are no tagged files to operate with." + std::string(22, ' ') + "◄─┘ ok  ") << none[25];
  EXPECT_TRUE(has(rows("after")[23], "ZIP FILE")) << rows("after")[23];
}

TEST_F(Zip2Run, TheRightButtonTagsWhatTheCursorPasses) {
  zip::test::FixtureArchive a;
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) a.members.push_back(zip::test::stored(n, zip::test::to_bytes("12")));
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("FLAT.ZIP", std::string(b.begin(), b.end()));
  // No paths: the large file window only; rows 3 to 5 hold A, B, C.
  VxrResult r = vxr({"--keys-text", "mouse 3 5; down right; mouse 4 5; mouse 5 5; up right; wait 2; snap dragged; key q",
                     "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> d = rows("dragged");
  EXPECT_TRUE(has(d[3], "A       .TXT♦")) << d[3];
  EXPECT_TRUE(has(d[4], "B       .TXT♦")) << d[4];
  EXPECT_TRUE(has(d[5], "C       .TXT♦")) << d[5];
  EXPECT_TRUE(has(d[6], "D       .TXT ")) << d[6];
  EXPECT_TRUE(has(d[17], "  Files           3 ")) << d[17];
}

TEST_F(Zip2Run, AScrollBarPressPositionsInProportion) {
  zip::test::FixtureArchive a;
  for (int i = 0; i < 40; ++i) {
    char n[16];
    snprintf(n, sizeof n, "f%02d", i);
    a.members.push_back(zip::test::stored(n, {}));
  }
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("MANY.ZIP", std::string(b.begin(), b.end()));
  // The large window, rows 3 to 21; its bar in column 1.
  VxrResult r = vxr({"--keys-text", "click 21 1; wait 2; snap end; click 12 1; wait 2; snap middle; click 3 1; wait 2; "
                                    "snap home; key q",
                     "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(rows("end")[20], "F39")) << rows("end")[20];
  EXPECT_TRUE(has(rows("middle")[20], "F18")) << rows("middle")[20];  // 9 rows down, 2 entries a row
  EXPECT_TRUE(has(rows("home")[20], "F00")) << rows("home")[20];
}

TEST_F(Zip2Run, TheClockGoesOnWhileAPromptWaits) {
  std::string zip = archive();
  VxrResult r = vxr({"--keys-text", "snap before; key f; wait 40; snap prompt; key Esc; key q", "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(rows("before")[1], "12:00:00 am")) << rows("before")[1];
  std::vector<std::string> p = rows("prompt");
  EXPECT_TRUE(has(p[23], "File specification: ")) << p[23];
  EXPECT_FALSE(has(p[1], "12:00:00 am")) << p[1];
  EXPECT_TRUE(has(p[1], " 1-01-94 12:00:0")) << p[1];
}

TEST_F(Zip2Run, TheMenuBarPushesTheChosenKey) {
  std::string zip = archive();
  // F10 opens the tree bar; "Quit to Vexar  Q" pushes q, which ends the module.
  VxrResult r = vxr({"--keys-text", "key F10; snap bar; type \"q\"", "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> bar = rows("bar");
  EXPECT_TRUE(has(bar[1], "Vexar   Volume   Tag   Window ")) << bar[1];
  EXPECT_TRUE(has(bar[3] + bar[4] + bar[5], "Help")) << bar[3];
  // In a file window the file bar.
  r = vxr({"--keys-text", "key Down; key Enter; key F10; snap filebar; key Esc; key q", "zip", zip});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(rows("filebar")[1], "Vexar   File   Tagged   Tag   Window ")) << rows("filebar")[1];
}

TEST_F(Zip2Run, ResultWordsOfAnArchiveThatCannotBeLogged) {
  tmp.write("BAD.ZIP", std::string(64, 'x'));
  std::string report = tmp.file("r.json");
  VxrResult r = vxr({"--keys-text", "wait 5; key Enter", "--report", report, "zip", tmp.file("BAD.ZIP")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(test_support::read_file(report), "\"result\": 10")) << test_support::read_file(report);
}
