// vxr_menu under vxr, headless: the outline a menu file shows, the keys and
// commands, the menu file as it is saved, and an item run through the batch
// file and the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/configuration_record.h"
#include "menu/menu_file.h"
#include "menu/tests/menu_config.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

using namespace vxr;

namespace {

using menu::test::dos_path;

// One record as menu_bytes writes it. An empty script line has to be given as "\xFE", since a bare
// empty string would end the line list early.
struct Rec {
  uint8_t level, flags;
  std::string description;
  std::vector<std::string> lines;
};

// Builds a complete menu file in the current format, checksum included, so that tests can compare
// a saved file with it in full. The cursor and row arguments state where the highlight is expected
// to have been saved.
std::string menu_bytes(const std::vector<Rec>& recs, uint16_t cursor = 0, uint16_t row = 1) {
  menu::MenuFileHeader h = menu::make_menu_header(cursor, row, 0, 0);
  uint16_t sum = 0;
  for (const Rec& r : recs) {
    // Add, then rotate left by one within 16 bits, so the order of the records matters: flags 20h
    // and then 0 give 80h, while 0 and then 20h give 40h. SAMPLE, with all flags 0, sums to 0.
    sum = uint16_t(sum + r.flags);
    sum = uint16_t((sum << 1) | (sum >> 15));
  }
  h.set_word(menu::MH_CHECKSUM, sum);
  std::string out(h.bytes.begin(), h.bytes.end());
  for (const Rec& r : recs) {
    out += '\xFF';
    out += char(r.level);
    out += char(r.flags);
    // Adding the character appends a real NUL byte; a "\0" string literal would append nothing.
    out += r.description + '\0';
    for (const std::string& l : r.lines) out += l + '\0';
    // The empty string that closes the record's lines, written even when there are none.
    out += '\0';
  }
  return out;
}

// Drives the built vxr program with scripted keys and judges it by its snapshots, its report and
// the files it leaves. gtest makes a new fixture object for every test, so a test has its own
// TempDir, while several vxr() calls within one test share it: a later run reads the menu file an
// earlier one saved. config() must come first, because the command line names VEXRUM.CFG.
class MenuRun : public ::testing::Test {
 protected:
  test_support::TempDir tmp;

  // The record with the menu's folder as second directory.
  void config(bool may_edit, uint8_t fixed_bar = 0) { menu::test::write_menu_config(tmp, may_edit, fixed_bar); }

  // report holds the raw text of r.json; the tests search it for fragments such as "result": 2
  // instead of parsing it.
  struct Run {
    int status;
    std::string out, err, report;
  };
  // Runs the menu once with the given key script and waits for it to end. Snapshots taken by "snap
  // name" land in the test's folder as name.txt, where rows() finds them.
  Run vxr(const std::string& keys, std::vector<std::string> extra = {}) {
    test_support::Spawn s;
    s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--work-dir", tmp.path(),     "--snap-dir", tmp.path(),
              "--cfg",                            tmp.file("VEXRUM.CFG"), "--report", tmp.file("r.json"),
              "--keys-text",                      keys};
    // Extra options have to go in ahead of the word menu, which stays last.
    s.argv.insert(s.argv.end(), extra.begin(), extra.end());
    s.argv.push_back("menu");
    s.cwd = tmp.path();
    s.err = test_support::Stream::CAPTURE;
    s.time_limit_s = 60;
    test_support::SpawnRun r = test_support::spawn_program(s);
    return {r.status, r.out, r.err, tmp.read("r.json")};
  }
  // Rows of a snapshot (1-based), without the header line.
  std::vector<std::string> rows(const std::string& name) {
    std::string text = tmp.read(name + ".txt");
    // The filler at index 0 makes rows(name)[1] the top row of the screen.
    std::vector<std::string> out{""};
    // Skips the header line. With an empty text, find gives npos, the sum wraps to 0 and the loop
    // does not run, leaving just the filler.
    size_t pos = text.find('\n') + 1;
    for (int r = 0; r < 25 && pos < text.size(); ++r) {
      size_t end = text.find('\n', pos);
      out.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    return out;
  }
  // The outline's rows as text (the window's columns, trailing blanks cut).
  std::vector<std::string> outline(const std::string& name) {
    // Blank rows at the end are dropped but those at the top are kept, which the fixed bar test
    // depends on. Rows without a vertical line, such as the menu bar, are left out.
    std::vector<std::string> out;
    for (const std::string& r : rows(name)) {
      if (r.find("│") == std::string::npos) continue;
      // The first vertical line is the window's left border, three bytes in UTF-8; any later ones
      // belong to the tree.
      size_t a = r.find("│") + 3;
      std::string inner = r.substr(a);
      // These two bytes begin the UTF-8 block characters. The tree lines begin with E2 94, so they
      // do not match, and a row without a scroll bar is kept whole because find then gives npos.
      size_t b = inner.find("\xE2\x96");  // the scroll bar
      inner = inner.substr(0, b);
      while (!inner.empty() && inner.back() == ' ') inner.pop_back();
      out.push_back(inner);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
};

// The rows, from the top, are Main menu, Tools, Compare, Empty and Games, so the number of Down
// keys from the root picks the item. Compare is the one with a usable script; Empty has two lines,
// both blank, and Games has none.
const std::vector<Rec> SAMPLE = {{0, 0, "Main menu", {}},
                                 {1, 0, "Tools", {}},
                                 {2, 0, "Compare", {"C:", "CD \\", "qdx a.txt b.txt"}},
                                 {2, 0, "Empty", {"\xFE", "\xFE"}},
                                 {1, 0, "Games", {}}};

TEST_F(MenuRun, TheOutlineOfAMenuFile) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  Run r = vxr("snap start; key Esc");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outline("start"), (std::vector<std::string>{" Main menu", " ├──Tools", " │  ├──Compare", " │  └──Empty",
                                                        " └──Games"}));
  std::vector<std::string> s = rows("start");
  EXPECT_EQ(s[1].substr(0, 30), " Vexar  Edit  Options         ");
  EXPECT_NE(s[1].find(" VexarMenu"), std::string::npos);
  // Nothing changed: the file is as it was.
  EXPECT_EQ(tmp.read("VXR_MENU.DAT"), menu_bytes(SAMPLE));
}

TEST_F(MenuRun, AddAnItemWithAScriptAndRunIt) {
  config(true);
  tmp.write("a.txt", "same\n");
  tmp.write("b.txt", "same\n");
  std::string dir = dos_path(tmp.path()), typed;
  // The key script takes a doubled backslash inside typed text as a single one, so the path is
  // doubled here; the batch file below shows it single again.
  for (char c : dir) typed += c == '\\' ? std::string("\\\\") : std::string(1, c);
  // No menu file exists yet, so the outline starts as a nameless root. The key script carries on
  // after the program run: "snap back" is taken once the menu has returned.
  Run r = vxr("key a; type \"Compare\"; key Enter; key e; key Enter; type \"C:\"; key Down; type \"CD " + typed +
              "\"; key Down; type \"qdx a.txt b.txt!!qdx b.txt a.txt\"; key Enter; key Esc; key Enter; snap back; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  // The batch file, the host's run of it, and the menu again.
  EXPECT_EQ(tmp.read("VXR_MENU.BAT"), "@echo off\r\nC:\r\nCD " + dir + "\r\nqdx a.txt b.txt\r\nqdx b.txt a.txt\r\n");
  // Result 2 is how the menu ends when it hands a batch file to the host. The !! in the third line
  // gave two commands, and each is reported with its own exit code.
  EXPECT_NE(r.report.find("\"result\": 2"), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("qdx a.txt b.txt (exit 0)"), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("qdx b.txt a.txt (exit 0)"), std::string::npos) << r.report;
  EXPECT_NE(r.out.find("okay"), std::string::npos) << r.out;
  EXPECT_EQ(outline("back"), (std::vector<std::string>{"", " └──Compare"}));
  // The item is in the menu file, saved before the hand-over.
  std::string dat = tmp.read("VXR_MENU.DAT");
  // The length is needed because of the NULs inside: 8 bytes for Compare, 3 for C: and 3 for the
  // start of the CD line make 14. Without it the string would end after Compare.
  EXPECT_NE(dat.find(std::string("Compare\0C:\0CD ", 14)), std::string::npos);
  EXPECT_EQ(std::filesystem::status(tmp.file("VXR_MENU.BAT")).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST_F(MenuRun, WithoutPermissionTheEditKeysDoNothing) {
  config(false);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  // The edit keys come first and the outline is then compared with the unchanged sample, so a key
  // that opened a prompt or altered an item would show up in the snapshot.
  Run r = vxr("key Down; key a; key d; key e; key m; key r; key u; snap keys; key g; snap plain; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outline("keys"), (std::vector<std::string>{" Main menu", " ├──Tools", " │  ├──Compare", " │  └──Empty",
                                                       " └──Games"}));
  EXPECT_EQ(rows("keys")[1].substr(0, 17), " Vexar  Options  ");
  // g still works: blank tree lines, saved in the options byte.
  EXPECT_EQ(outline("plain")[2], "       Compare");
  EXPECT_EQ(uint8_t(tmp.read("VXR_MENU.DAT")[menu::MH_OPTIONS]), 1);
}

TEST_F(MenuRun, MovingTheHighlightRewritesOnlyTheHeader) {
  config(true);
  // The added record claims level 9 right after Games on level 1, a jump the loader refuses.
  std::string file = menu_bytes(SAMPLE) + std::string("\xFF\x09\x00tail after a bad level\0\0", 26);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  Run r = vxr("key Down; key Down; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string after = tmp.read("VXR_MENU.DAT");
  std::string want = menu_bytes(SAMPLE, 2, 3);
  EXPECT_EQ(after, want);
  // Folding changes the checksum: the whole file, with the fold flag.
  r = vxr("key Up; key F6; key Esc");
  after = tmp.read("VXR_MENU.DAT");
  ASSERT_GT(after.size(), 40u);
  // Past the 32 header bytes, the root's record takes 3 lead bytes, 10 for "Main menu" with its
  // NUL and 1 closing NUL. Tools starts at 46, and its flags are two bytes on, at 48.
  EXPECT_EQ(uint8_t(after[32 + 3 + 10 + 1 + 2]), 0x20);  // Tools' flags
  // A file with a bad record loads in part, says so, and is not written over.
  tmp.write("VXR_MENU.DAT", file);
  // Enter closes the message. The Down key then moves the highlight, which for a sound file would
  // rewrite the header; here not even that is written.
  r = vxr("snap partial; key Enter; key Down; key Esc");
  bool said = false;
  for (const std::string& row : rows("partial")) said |= row.find("Menu file contains invalid data") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(tmp.read("VXR_MENU.DAT"), file);
}

TEST_F(MenuRun, CommandsOnTheOutline) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  // One run does all the steps, so every snapshot builds on the one before: moving Tools takes New
  // along with it, and the item renamed after Home and Down is Games, which the move made the
  // first child. Ctrl+Backspace clears the old name so that Apps replaces it.
  Run r = vxr(
      "key Down; key a; type \"New\"; key Enter; snap added;"        // under Tools
      "key Up; key m; key Down; key Down; key Enter; snap moved;"    // Tools down past Games
      "key Home; key d; snap root; key Enter;"                         // the root cannot go
      "key End; key d; key y; snap deleted;"                           // Empty
      "key Home; key Down; key r; key Ctrl+Backspace; type \"Apps\"; key Enter; snap renamed; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outline("added"), (std::vector<std::string>{" Main menu", " ├──Tools", " │  ├──New", " │  ├──Compare",
                                                        " │  └──Empty", " └──Games"}));
  EXPECT_EQ(outline("moved"), (std::vector<std::string>{" Main menu", " ├──Games", " └──Tools", "    ├──New",
                                                        "    ├──Compare", "    └──Empty"}));
  bool said = false;
  for (const std::string& row : rows("root")) said |= row.find("Can't delete the first item") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(outline("deleted"),
            (std::vector<std::string>{" Main menu", " ├──Games", " └──Tools", "    ├──New", "    └──Compare"}));
  EXPECT_EQ(outline("renamed"),
            (std::vector<std::string>{" Main menu", " ├──Apps", " └──Tools", "    ├──New", "    └──Compare"}));
}

TEST_F(MenuRun, AltQLeavesToDosAndAltXRunsACommand) {
  config(true);
  tmp.write("a.txt", "same\n");
  tmp.write("b.txt", "same\n");
  Run r = vxr("key Alt+Q; key y");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.report.find("the file manager ends"), std::string::npos) << r.report;
  // Esc at the first prompt and Enter on an empty second one run nothing; the third prompt's
  // command goes to the host.
  r = vxr("key Alt+X; key Esc; key Alt+X; key Enter; snap nothing; key Alt+X; type \"qdx a.txt b.txt\"; key Enter; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  // A typed command gets no drive or CD lines, just the echo line ahead of it.
  EXPECT_EQ(tmp.read("VXR_MENU.BAT"), "@echo off\r\nqdx a.txt b.txt\r\n");
  EXPECT_NE(r.report.find("qdx a.txt b.txt (exit 0)"), std::string::npos) << r.report;
}

TEST_F(MenuRun, AnItemWithoutAScriptDoesNotRun) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  // Four Down keys reach Games, which has no script lines at all.
  Run r = vxr("key Down; key Down; key Down; key Down; key Enter; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  // The folder belongs to this test alone, so no earlier run can have left a batch file there.
  EXPECT_FALSE(std::filesystem::exists(tmp.file("VXR_MENU.BAT")));
  EXPECT_EQ(r.report.find("\"result\": 2"), std::string::npos);
}

}  // namespace

namespace {

// The lines of an item's record in a menu file.
std::vector<std::string> script_of(const std::string& dat, const std::string& description) {
  // Finds the first place where the description is followed by a NUL, so a name used here must not
  // also be the end of an earlier string in the file. A missing item and an item without lines
  // both give an empty list.
  size_t at = dat.find(description + '\0');
  std::vector<std::string> lines;
  if (at == std::string::npos) return lines;
  size_t pos = at + description.size() + 1;
  for (;;) {
    size_t end = dat.find('\0', pos);
    // An empty string is the record's end mark. An empty script line does not stop the loop, being
    // stored as FEh and turned back below.
    if (end == std::string::npos || end == pos) break;
    std::string l = dat.substr(pos, end - pos);
    lines.push_back(l == "\xFE" ? "" : l);
    pos = end + 1;
  }
  return lines;
}

TEST_F(MenuRun, TheScriptEditorsKeys) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  Run r = vxr(
      "key Down; key Down; key e;"            // Compare: C:, CD \, qdx a.txt b.txt
      "key End; key c; key d;"                // copy line 3, delete the copy
      "key Home; key Ins; key o; key u; key p; snap pasted;"
      "key m; key Down; key Enter;"           // the empty line one down
      "key Tab;"                              // stored; on to Empty
      "key i; type \"echo hi\"; key Enter; key F2; snap f2; key Esc; key Esc",
      {"--t2", "1 C: \\APPS\\WP WP EXE"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dat = tmp.read("VXR_MENU.DAT");
  // The empty line between two others is kept; the ones at the end of a script are not.
  EXPECT_EQ(script_of(dat, "Compare"), (std::vector<std::string>{"C:", "", "CD \\", "qdx a.txt b.txt"}));
  // F2 put its three lines before the cursor's line; the empty lines at the end went.
  EXPECT_EQ(script_of(dat, "Empty"), (std::vector<std::string>{"C:", "CD \\APPS\\WP", "WP.EXE", "echo hi"}));
  std::vector<std::string> s = rows("pasted");
  EXPECT_NE(s[2].find("EDIT: Compare"), std::string::npos) << s[2];
  // Skips the three UTF-8 bytes of the window border to reach the line number.
  EXPECT_EQ(s[3].substr(3, 10), "001       ");
  EXPECT_NE(s[4].find("002 C:"), std::string::npos) << s[4];
}

TEST_F(MenuRun, TextFromTheHostThatWouldSplitABatchLineIsRefused) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  // Written into the batch file, the directory \A!!DEL would be split at its marks into "CD \A"
  // and a command DEL of its own. The text is therefore refused as a whole and none of its lines
  // enter the script.
  Run r = vxr("key Down; key Down; key Down; key e; key F2; snap refused; key Enter; key Esc; key Esc",
              {"--t2", "1 C: \\A!!DEL B EXE"});
  ASSERT_EQ(r.status, 0) << r.err;
  bool said = false;
  for (const std::string& row : rows("refused")) said |= row.find("Invalid path specification") != std::string::npos;
  EXPECT_TRUE(said);
  // Only the header changed (the highlight moved).
  EXPECT_EQ(tmp.read("VXR_MENU.DAT").substr(32), menu_bytes(SAMPLE).substr(32));
}

TEST_F(MenuRun, OutlineDepthAndTheKeypad) {
  config(true);
  std::vector<Rec> deep = {{0, 0, "Root", {}}};
  // Level 9 is the deepest an item may be: adding under it fails, while adding under Level 8
  // succeeds.
  for (uint8_t l = 1; l <= 9; ++l) deep.push_back({l, 0, "Level " + std::to_string(l), {}});
  tmp.write("VXR_MENU.DAT", menu_bytes(deep));
  // Code 4838h is the scan code of the up arrow with the character 8, as the keypad sends it with
  // Num Lock on. It has to move the highlight up to Level 8, not count as a typed 8.
  Run r = vxr("key End; key a; snap deep; key Enter; key 0x4838; key a; type \"Nine\"; key Enter; snap added; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  bool said = false;
  for (const std::string& row : rows("deep")) said |= row.find("Menu outline would be too deep") != std::string::npos;
  EXPECT_TRUE(said);
  std::vector<std::string> o = outline("added");
  // Ten records and the one added; the root is o[0], so o[9] is the row right after Level 8.
  ASSERT_EQ(o.size(), 11u);
  EXPECT_NE(o[9].find("Nine"), std::string::npos) << o[9];  // under Level 8, before Level 9
  EXPECT_NE(o[10].find("Level 9"), std::string::npos) << o[10];
}

TEST_F(MenuRun, AFixedBarStaysOnItsRow) {
  config(true, 0xFF);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  // The outline scrolls under the bar here: with three Down keys the root moves from the fourth
  // row to the first and the highlighted item takes its place.
  Run r = vxr("snap first; key Down; key Down; key Down; snap fixed; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  // Window row 4 holds the bar: the root with blank rows above it, then
  // Empty with the three items above it.
  std::vector<std::string> o = outline("first");
  ASSERT_GE(o.size(), 4u);
  EXPECT_EQ(o[0], "");
  EXPECT_EQ(o[3], " Main menu");
  o = outline("fixed");
  ASSERT_GE(o.size(), 4u);
  EXPECT_EQ(o[0], " Main menu");
  EXPECT_EQ(o[3], " │  └──Empty");
}

TEST_F(MenuRun, ImportReadsTheMenuFileUnderTheItem) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  Run r = vxr("key End; key Alt+I; snap imported; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> o = outline("imported");
  ASSERT_EQ(o.size(), 10u);
  EXPECT_EQ(o[4], " └──Games");
  EXPECT_EQ(o[5], "    └──Main menu");
  EXPECT_EQ(o[6], "       ├──Tools");
}

TEST_F(MenuRun, TooLittleMemoryForThePoolIsResultOne) {
  config(true);
  // vxr's own image takes 1000h paragraphs; the module's 400h, and less
  // than 400h is left for the pool.
  setenv("VXR_DOSMEM_PARAS", "0x1700", 1);
  setenv("VXR_EXEC_PARAS", "16", 1);
  Run r = vxr("key Esc");
  // Cleared again at once, since later tests in the same process would otherwise start vxr with
  // the small memory too.
  unsetenv("VXR_DOSMEM_PARAS");
  unsetenv("VXR_EXEC_PARAS");
  EXPECT_NE(r.report.find("\"result\": 1"), std::string::npos) << r.report.substr(0, 400);
}

}  // namespace

namespace {

TEST_F(MenuRun, TheMouseOnTheOutlineAndTheCommandLines) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  // A click gives the screen row and then the column: Tools is on row 5, and Sub appears on row 6.
  // The first two clicks leave Tools highlighted and folded, and the one on row 24 hits the add
  // command in the command lines.
  Run r = vxr("click 5 30; click 5 13; snap folded; click 24 13; type \"Sub\"; key Enter; snap added; click 6 40; click 6 40; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  // The + in the first column marks a folded item.
  EXPECT_EQ(outline("folded"), (std::vector<std::string>{" Main menu", "+├──Tools", " └──Games"}));
  // Adding under the folded Tools has opened it again, with the new item as its first child.
  EXPECT_EQ(outline("added"), (std::vector<std::string>{" Main menu", " ├──Tools", " │  ├──Sub", " │  ├──Compare",
                                                        " │  └──Empty", " └──Games"}));
  // The second click on Sub runs it: it has no script, so nothing is handed over.
  EXPECT_EQ(r.report.find("\"result\": 2"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(MenuRun, TheScriptEditorsMenus) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  // F10 and Right open the menu checked below, and the four Down keys pick a command by its place
  // in that menu, so the test depends on the order of the entries. The chosen command takes out
  // the cursor's line, C:, and leaving the editor with Esc keeps the change.
  Run r = vxr("key Down; key Down; key e; key F10; key Right; snap menu; key Down; key Down; key Down; key Down; key Enter; "
              "key Esc; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string shown;
  for (const std::string& row : rows("menu")) shown += row + "\n";
  EXPECT_NE(shown.find(" Paste from scrap "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" Item "), std::string::npos) << shown;
  EXPECT_EQ(script_of(tmp.read("VXR_MENU.DAT"), "Compare"), (std::vector<std::string>{"CD \\", "qdx a.txt b.txt"}));
}

}  // namespace
