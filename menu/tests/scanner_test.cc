/*
 * Checks the application scanner from its parts up to the finished program. The first tests call
 * the list parser, the condition evaluator, the text search, the scrambling and the menu writer
 * directly. The later ones run vxr_scan as a separate process over directories, or a disk image,
 * that stand for DOS drives, and judge it by exit status, screen output and the menu file. The
 * list given to the program must be scrambled first, as it reads it in that form.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "menu/app_list.h"
#include "menu/app_scanner.h"
#include "menu/menu_file.h"
#include "tests/support/shell.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::menu {
namespace {

TEST(AppList, Lines) {
  struct Case {
    const char* line;
    LineKind kind;
    const char *name, *title, *group, *before, *after, *condition;
  };
  // Name and group come back in upper case, and a subtitle is added to the title in brackets. A
  // subtitle that would make the title too long is dropped whole, not cut. The first b@ field wins
  // over a second, leading blanks are removed, and a field with an unknown letter is ignored. For
  // a line that is not a program the text fields stay empty.
  const Case cases[] = {
      {"# \"WP.EXE\",\"x\"", LineKind::SKIPPED, "", "", "", "", "", ""},
      {"X", LineKind::SKIPPED, "", "", "", "", "", ""},
      {"X\r", LineKind::NO_FIELD, "", "", "", "", "", ""},
      {"no fields here", LineKind::NO_FIELD, "", "", "", "", "", ""},
      {"\"WP\",\"Word\"", LineKind::SHORT_NAME, "", "", "", "", "", ""},
      {"\"wp.exe\",\"WordPerfect\",\"5.1\",\"Word processing\"\r", LineKind::PROGRAM, "WP.EXE", "WordPerfect (5.1)",
       "WORD PROCESSING", "", "", ""},
      {"\"LONGPROGRAM.EXE\",\"T\",\"\",\"g\"", LineKind::PROGRAM, "LONGPROGRAM", "T", "G", "", "", ""},
      {"\"ABCD.EXE\",\"tttttttttttttttttttttttttttttttttttttttt\",\"subtitle is long\",\"g\"",
       LineKind::PROGRAM, "ABCD.EXE", "tttttttttttttttttttttttttttttttttttttttt", "G", "", "", ""},
      {"\"Q.EXE!\",\"Q\",\"\",\"g\",\"b@   CALL\",\"a@/X /Y\",\"b@second\",\"s?12.5 & !f?Q.INI\"", LineKind::PROGRAM,
       "Q.EXE!", "Q", "G", "CALL", "/X /Y", "s?12.5 & !f?Q.INI"},
      {"\"R.COM\",\"R\",\"\",\"g\",\"x@not an extra\"", LineKind::PROGRAM, "R.COM", "R", "G", "", "", ""},
  };
  for (const Case& c : cases) {
    ListLine l = parse_list_line(c.line);
    EXPECT_EQ(l.kind, c.kind) << c.line;
    EXPECT_EQ(l.name, c.name) << c.line;
    EXPECT_EQ(l.title, c.title) << c.line;
    EXPECT_EQ(l.group, c.group) << c.line;
    EXPECT_EQ(l.before, c.before) << c.line;
    EXPECT_EQ(l.after, c.after) << c.line;
    EXPECT_EQ(l.condition, c.condition) << c.line;
  }
}

TEST(AppList, Conditions) {
  // Both callbacks log what they were asked, with c for contents and f for a file, so a case can
  // check which tests ran as well as the result.
  std::vector<std::string> asked;
  ConditionTests t;
  // This size splits the s? cases: 12.0 lies below it and fails, 12.5 and 13.1 lie above it and
  // hold.
  t.size = 12400;
  t.contains = [&](std::string_view s) {
    asked.push_back("c" + std::string(s));
    return s == "yes" || s == "two words";
  };
  t.exists = [&](std::string_view s) {
    asked.push_back("f" + std::string(s));
    return s == "HERE.INI";
  };
  struct Case {
    const char* condition;
    bool result;
    const char* asked;  // the tests run, in order
  };
  // The form of the whole condition is checked before anything is asked. That is why "c?yes &
  // f?A*.INI" and "c?yes &" log nothing, though their first test is sound. For "c?yes | c?no &
  // c?no" the first answer settles the "or", the second test is passed over, and the third makes
  // the result false; had "and" bound tighter, it would be true.
  const Case cases[] = {
      {"c?yes", true, "cyes"},
      {"c?  two words  ", true, "ctwo words"},
      {"!c?yes", false, "cyes"},
      {"c?yes & !f?NOPE.INI", true, "cyes fNOPE.INI"},
      {"c?no & f?HERE.INI", false, "cno"},           // not run: cannot change the result
      {"c?yes | f?HERE.INI", true, "cyes"},
      {"c?yes | c?no & c?no", false, "cyes cno"},   // left to right, equal precedence
      {"c?no & (c?yes | c?no)", false, "cno"},
      {"(c?no | c?yes) & f?HERE.INI", true, "cno cyes fHERE.INI"},
      {"((c?yes))", false, ""},                     // one level only
      {"(c?yes", false, ""},
      {"c?yes)", false, ""},
      {"c?yes c?no", false, "cyes c?no"},           // the argument runs to an operator
      {"c?yes & f?A*.INI", false, ""},
      {"f?A:B", false, ""},
      {"s?12", false, ""},
      {"s?12.5", true, ""},
      {"s?12.0", false, ""},
      {"s?1x", false, ""},
      {"s?1.2.3", false, ""},
      {"s?13.1", true, ""},
      {"&c?yes", false, ""},
      {"c?yes &", false, ""},
      {"x?yes", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // The callbacks append to one shared log, so it has to be emptied before each case.
    asked.clear();
    EXPECT_EQ(evaluate_condition(c.condition, t), c.result) << c.condition;
    std::string got;
    for (const std::string& a : asked) got += (got.empty() ? "" : " ") + a;
    EXPECT_EQ(got, c.asked) << c.condition;
  }
  std::string many = "c?yes";
  // Each term holds, so the result can be false only because the condition is too long.
  for (int i = 0; i < 25; ++i) many += " | c?yes";  // 51 tokens
  EXPECT_FALSE(evaluate_condition(many, t));
}

TEST(AppList, TextAcrossBlocks) {
  std::string data(1500, 'x');
  // The word covers bytes 509 to 514 and so lies across the 512 boundary. A search that looked at
  // 512-byte blocks one by one would miss it.
  data.replace(509, 6, "needle");
  size_t at = 0;
  // Hands out at most n bytes from the current position and returns 0 at the end of the data.
  auto reader = [&](uint8_t* buf, size_t n) {
    size_t k = std::min(n, data.size() - at);
    std::copy_n(data.begin() + long(at), k, buf);
    at += k;
    return k;
  };
  EXPECT_TRUE(stream_contains(reader, "needle"));
  // The reader keeps its position between searches, so it is set back to the start.
  at = 0;
  EXPECT_FALSE(stream_contains(reader, "needles"));
}

TEST(AppList, ScrambleRepeatsEvery97Bytes) {
  std::vector<uint8_t> b(300, 'a'), c = b;
  scramble(b, 0);
  EXPECT_NE(b, c);
  EXPECT_EQ(b[3], b[100]);
  EXPECT_EQ(scramble_byte('a', 92), scramble_byte('a', 92 + 97));
  // Scrambling twice from the same offset gives the original bytes back, so one function serves
  // both ways.
  scramble(b, 0);
  EXPECT_EQ(b, c);
}

TEST(AppScanner, FoundOrderAndTheMenuLimits) {
  // The list is kept in order of group, then title, whatever the order of insertion: GAMES comes
  // before TOOLS although it went in last.
  std::vector<FoundApp> f;
  insert_found(f, {"B.EXE", "beta", "TOOLS", "\\B", "", "", 'C'});
  insert_found(f, {"A.EXE", "Alpha", "TOOLS", "\\A", "", "", 'C'});
  insert_found(f, {"G.EXE", "Game", "GAMES", "\\G", "", "", 'D'});
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].title, "Game");
  EXPECT_EQ(f[1].title, "Alpha");
  EXPECT_EQ(f[2].title, "beta");
  // The parts are joined by single blanks, and an empty part leaves no blank behind.
  EXPECT_EQ(found_command({"X.EXE", "", "", "", "CALL", "/P", 'C'}), "CALL X.EXE /P");
  EXPECT_EQ(found_command({"X.EXE", "", "", "", "", "", 'C'}), "X.EXE");
  // 144 + each group (name + 5) + each item (title, directory, command + 13):
  // items of 258 in groups of their own pass 49999 after 194 of them.
  std::vector<FoundApp> many;
  for (int i = 0; i < 260; ++i) {
    char group[64];
    std::snprintf(group, sizeof group, "G%053d", i);
    // An item here costs 51 + 64 + 71 + 13 = 199 and its group 54 + 5 = 59, together 258. After
    // 193 items the size is 49938, still within the limit; the 194th brings it to 50196 and is the
    // last one written.
    many.push_back({"P.EXE", std::string(51, 't'), group, "\\" + std::string(63, 'd'), std::string(30, 'b'),
                    std::string(34, 'a'), 'C'});
  }
  EXPECT_EQ(found_command(many[0]).size(), COMMAND_MAX);
  std::string said;
  std::vector<uint8_t> bytes = scanner_menu_bytes(many, [&](std::string_view s) { said += s; });
  EXPECT_EQ(said, "Menu file size reduced to 50000 character limit.\n");
  size_t items = 0;
  // The byte pair FF 02 occurs once for each program entry, so counting it counts the items.
  for (size_t i = 32; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 2) ++items;
  EXPECT_EQ(items, 194u);
  said.clear();
  // With short titles and directories an item and its group cost 146, and all 260 would come to
  // 38104. The size limit is not reached, so the cut comes from FOUND_MAX, and without a message.
  for (auto& a : many) a.title = "t", a.directory = "\\D";
  bytes = scanner_menu_bytes(many, [&](std::string_view s) { said += s; });
  items = 0;
  for (size_t i = 32; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 2) ++items;
  EXPECT_EQ(items, FOUND_MAX);
  EXPECT_EQ(said, "");
}

// ---- vxr_scan over a drive table

class ScanRun : public ::testing::Test {
 protected:
  test_support::TempDir tmp;
  // C: is the one plain local drive. D: and E: hold programs with listed names too, so a scan that
  // strayed onto them would show in the output. The file contents are chosen for the conditions in
  // LIST: 2000 bytes for CHESS.EXE, the searched words in the others, and PKZIP.CFG beside
  // PKZIP.EXE.
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const char* d : {"c/APPS/WP51", "c/GAMES/DEEP", "c/UTIL", "d/OTHER", "e/NET"}) fs::create_directories(tmp.file(d));
    tmp.write("c/APPS/WP51/WP.EXE", "MZ..WordPerfect..");
    tmp.write("c/GAMES/TETRIS.COM", "tetris");
    tmp.write("c/GAMES/DEEP/CHESS.EXE", std::string(2000, 'c'));
    tmp.write("c/UTIL/TWIN.EXE", "twin");
    tmp.write("c/UTIL/PKZIP.EXE", "pkzip");
    tmp.write("c/UTIL/PKZIP.CFG", "");
    tmp.write("c/README.TXT", "");
    tmp.write("d/OTHER/TETRIS.COM", "tetris on a substituted drive");
    tmp.write("e/NET/WP.EXE", "WordPerfect on the network");
    // Links that lead back up the tree are not followed round.
    fs::create_directory_symlink("..", tmp.file("c/GAMES/DEEP/UP"));
    // A link to its own directory; following it would never end.
    fs::create_directory_symlink(".", tmp.file("c/UTIL/SELF"));
  }
  // Scrambles the text from offset 0 and writes it where the scanner will look, by default in the
  // root of C:.
  void list(const std::string& text, const std::string& name = "c/LIST.DAT") {
    std::vector<uint8_t> b(text.begin(), text.end());
    scramble(b, 0);
    tmp.write(name, std::string(b.begin(), b.end()));
  }
  test_support::SpawnRun scan(std::vector<std::string> args, std::string version = "5.0") {
    test_support::Spawn s;
    s.argv = {std::string(VXR_BIN_DIR) + "/vxr_scan"};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    // The drive table has entries split by semicolons, each a letter, a path and, after a comma,
    // the kind of drive. A: has no path and stands for an empty drive.
    s.env = {"VXR_DRIVES=A=,removable;C=" + tmp.file("c") + ";D=" + tmp.file("d") + ",subst;E=" + tmp.file("e") +
                 ",network",
             "VXR_DOS_VERSION=" + version};
    // The scanner starts in the root of C:, so plain file names in the arguments refer to that
    // directory.
    s.cwd = tmp.file("c");
    s.time_limit_s = 30;
    return test_support::spawn_program(s);
  }
};

// The lines are sorted by program name, which the lookup depends on. Both TWIN.EXE lines have
// conditions that hold for the same file.
const char* LIST =
    "# Vexar application list\r\n"
    "\"CHESS.EXE\",\"Chess\",\"\",\"games\",\"s?2\"\r\n"
    "\"PKZIP.EXE\",\"PKZIP\",\"archiver\",\"utilities\",\"b@\",\"a@-h\",\"c?pkzip & f?PKZIP.CFG\"\r\n"
    "\"TETRIS.COM\",\"Tetris\",\"\",\"games\"\r\n"
    "\"TWIN.EXE\",\"Twin one\",\"\",\"utilities\",\"c?twin\"\r\n"
    "\"TWIN.EXE\",\"Twin two\",\"\",\"utilities\",\"c?tw\"\r\n"
    "\"WP.EXE\",\"WordPerfect\",\"5.1\",\"word processing\",\"a@/NE\",\"c?WordPerfect\"\r\n";

TEST_F(ScanRun, AMenuOfTheLocalDriveEqualsTheGoldenFile) {
  list(LIST);
  test_support::SpawnRun r = scan({"LIST.DAT", "VXR_MENU.DAT"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string golden = test_support::read_file(std::string(VXR_SOURCE_DIR) + "/menu/tests/data/scanner_golden.dat");
  // Without this check a golden file that could not be read might pass as equal to an empty menu.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(tmp.read("c/VXR_MENU.DAT"), golden);
  // The banner, the count, each directory, each program found, the end.
  std::string out = r.out;
  EXPECT_EQ(out.substr(0, 3), "\xC9\xCD\xCD");
  EXPECT_NE(out.find("\xBA                          Vexar Application Scanner                          \xBA\n"),
            std::string::npos);
  EXPECT_NE(out.find("Version  1.05"), std::string::npos);
  EXPECT_NE(out.find("Reading Vexar Application List...\n    Scanning for 6 applications.\n\n"), std::string::npos);
  std::string scanning = "    Scanning: C:\\GAMES\\DEEP\\";
  // The progress line is filled with blanks to 78 columns and ends in a carriage return, so a
  // shorter path fully covers a longer one before it.
  scanning.resize(78, ' ');
  EXPECT_NE(out.find(scanning + "\r"), std::string::npos);
  for (const char* t : {"Chess", "PKZIP (archiver)", "Tetris", "WordPerfect (5.1)"})
    EXPECT_NE(out.find(std::string("\n       Found: ") + t + "\n"), std::string::npos) << t;
  EXPECT_EQ(out.find("Twin"), std::string::npos);  // two lines match: neither
  EXPECT_EQ(out.find("D:\\"), std::string::npos);
  EXPECT_EQ(out.find("E:\\"), std::string::npos);
  EXPECT_EQ(out.find("A:\\"), std::string::npos);
  EXPECT_NE(out.find("\nCreating Vexar Menu File with 4 entries...\n\n"), std::string::npos);
}

TEST_F(ScanRun, CommandLineVersionsAndFailures) {
  list(LIST);
  EXPECT_EQ(scan({"LIST.DAT"}).status, 1);
  EXPECT_NE(scan({"LIST.DAT"}).out.find("\nUsage: vxr_scan <input filename> <output filename>\n\n"), std::string::npos);
  // Versions 3.10 and 6.00 are accepted, 3.00 and 6.20 are refused. A refusal shares exit status 1
  // with a wrong command line; a bad list gives 2 and an output file that cannot be made gives 4.
  for (auto [version, status] : {std::pair<const char*, int>{"6.00", 0}, {"6.20", 1}, {"3.00", 1}, {"3.10", 0}}) {
    test_support::SpawnRun r = scan({"LIST.DAT", "OUT.DAT"}, version);
    EXPECT_EQ(r.status, status) << version;
    if (status == 1) {
      EXPECT_NE(r.out.find("Incorrect DOS version for Vexar Application Scanner!\n"), std::string::npos);
    }
  }
  test_support::SpawnRun r = scan({"MISSING.DAT", "OUT.DAT"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Cannot create Vexar Menu File.\nMISSING.DAT not found. \n \nError reading"), std::string::npos);
  // A comment and a name that is too short leave no program to look for, which counts as a failure
  // of the list just as a missing file does.
  list("# nothing usable\r\n\"AB\",\"short\"\r\n");
  EXPECT_EQ(scan({"LIST.DAT", "OUT.DAT"}).status, 2);
  list(LIST);
  r = scan({"LIST.DAT", "NODIR\\OUT.DAT"});
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.out.find("Cannot create NODIR\\OUT.DAT.\nNODIR\\OUT.DAT not found.\n"), std::string::npos);
  // Nothing found: no file, exit 0.
  list("\"NOTHERE.EXE\",\"x\",\"\",\"g\"\r\n");
  r = scan({"LIST.DAT", "NONE.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nDid not create Vexar Menu File.\nNo applications found.\n\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmp.file("c/NONE.DAT")));
}

TEST_F(ScanRun, AnUnsortedListFindsWhatTheSearchReaches) {
  // The result is that of a search by halves. TETRIS.COM is in the middle and is hit at once.
  // WP.EXE sorts after it, so the search goes on to the part holding AAA.EXE and misses the entry
  // at the front.
  list("\"WP.EXE\",\"WordPerfect\",\"\",\"w\"\r\n\"TETRIS.COM\",\"Tetris\",\"\",\"g\"\r\n\"AAA.EXE\",\"a\",\"\",\"g\"\r\n");
  test_support::SpawnRun r = scan({"LIST.DAT", "OUT.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Found: Tetris"), std::string::npos);
  EXPECT_EQ(r.out.find("Found: WordPerfect"), std::string::npos);
}

TEST_F(ScanRun, TheFoundListHoldsTwoHundredAndFifty) {
  std::string text;
  for (int i = 0; i < 251; ++i) {
    char name[16];
    // The zero-padded numbers keep the list in sorted order, as the lookup needs.
    std::snprintf(name, sizeof name, "P%03d.COM", i);
    tmp.write(std::string("c/UTIL/") + name, "x");
    text += std::string("\"") + name + "\",\"Program " + std::to_string(1000 + i) + "\",\"\",\"many\"\r\n";
  }
  list(text);
  test_support::SpawnRun r = scan({"LIST.DAT", "OUT.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Creating Vexar Menu File with 250 entries"), std::string::npos);
  // Titles run from 1000 to 1250, so the one left out is the 251st program.
  EXPECT_EQ(r.out.find("Found: Program 1250"), std::string::npos);
}

}  // namespace
}  // namespace vxr::menu

namespace vxr::menu {
namespace {

// A removable drive of 5,000,000 bytes or more is scanned only when the
// user says so; no answer at all (no input) is no.
TEST(ScanRemovable, ALargeRemovableDriveIsScannedOnlyAfterAYes) {
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  test_support::TempDir tmp;
  std::string img = tmp.file("big.img");
  // mkfs.fat counts in units of 1024 bytes: 6000 of them make 6,144,000 bytes, above the bound for
  // asking.
  ASSERT_EQ(test_support::shell_status("mkfs.fat -C " + img + " 6000 >/dev/null"), 0);
  tmp.write("GAME.EXE", "game");
  ASSERT_EQ(test_support::shell_status("mcopy -i " + img + " " + tmp.file("GAME.EXE") + " ::GAME.EXE"), 0);
  // The same directory serves as C:, so a copy left here would be found there and hide whether B:
  // was scanned.
  std::filesystem::remove(tmp.file("GAME.EXE"));
  std::string text = "\"GAME.EXE\",\"Game\",\"\",\"games\"\r\n";
  std::vector<uint8_t> b(text.begin(), text.end());
  scramble(b, 0);
  tmp.write("LIST.DAT", std::string(b.begin(), b.end()));
  // The single quotes keep the shell from taking the semicolons of the drive table as ends of
  // commands.
  std::string run = "cd " + tmp.path() + " && VXR_DRIVES='A=,removable;B=" + img + ",removable;C=" + tmp.path() +
                    "' " + std::string(VXR_BIN_DIR) + "/vxr_scan LIST.DAT OUT.DAT";
  const std::string question = "\n\aShould large removable drive \"B:\" be scanned for applications? (y/n): ";
  std::string out;
  EXPECT_EQ(test_support::shell_status(run + " </dev/null", &out), 0);
  EXPECT_NE(out.find(question), std::string::npos) << out;
  EXPECT_NE(out.find("No applications found"), std::string::npos) << out;
  // Anything but Y or N asks again.
  EXPECT_EQ(test_support::shell_status("printf 'xy' | (" + run + ")", &out), 0);
  size_t first = out.find(question);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(question, first + 1), std::string::npos) << out;
  EXPECT_NE(out.find("Found: Game"), std::string::npos) << out;
  std::string dat = tmp.read("OUT.DAT");
  // The entry holds title, drive, directory command and program name, each closed by a NUL: 5 + 3
  // + 5 + 9 = 22 bytes. The length is given because the literal would otherwise end at its first
  // NUL.
  EXPECT_NE(dat.find(std::string("Game\0B:\0CD \\\0GAME.EXE\0", 22)), std::string::npos);
  // The empty drive A: is never asked about.
  EXPECT_EQ(out.find("\"A:\""), std::string::npos);
}

}  // namespace
}  // namespace vxr::menu
