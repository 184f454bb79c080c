// vxr_menu under vxr, headless: the outline a menu file shows, the keys and
// commands, the menu file as it is saved, and an item run through the batch
// file and the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/configuration_record.h"
#include "menu/menu_file.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

using namespace vxr;

namespace {

std::string dos_path(const std::string& linux_path) {
  std::string p = "C:";
  for (char c : linux_path) p += c == '/' ? '\\' : char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return p;
}

struct Rec {
  uint8_t level, flags;
  std::string description;
  std::vector<std::string> lines;
};

std::string menu_bytes(const std::vector<Rec>& recs, uint16_t cursor = 0, uint16_t row = 1) {
  menu::MenuFileHeader h = menu::make_menu_header(cursor, row, 0, 0);
  uint16_t sum = 0;
  for (const Rec& r : recs) {
    sum = uint16_t(sum + r.flags);
    sum = uint16_t((sum << 1) | (sum >> 15));
  }
  h.set_word(menu::MH_CHECKSUM, sum);
  std::string out(h.bytes.begin(), h.bytes.end());
  for (const Rec& r : recs) {
    out += '\xFF';
    out += char(r.level);
    out += char(r.flags);
    out += r.description + '\0';
    for (const std::string& l : r.lines) out += l + '\0';
    out += '\0';
  }
  return out;
}

class MenuRun : public ::testing::Test {
 protected:
  test_support::TempDir tmp;

  // The record with the menu's folder as second directory.
  void config(bool may_edit, uint8_t fixed_bar = 0) {
    lib::ConfigurationRecord c = lib::factory_configuration_record();
    std::string d = dos_path(tmp.path());
    for (size_t i = 0; i < lib::CFG_WORK_DIR_SIZE; ++i) c.set_byte(lib::CFG_WORK_DIR + i, i < d.size() ? uint8_t(d[i]) : 0);
    c.set_byte(lib::CFG_PERMISSIONS, uint8_t(may_edit ? c.byte(lib::CFG_PERMISSIONS) | 2 : c.byte(lib::CFG_PERMISSIONS) & ~2));
    c.set_byte(0xEF, fixed_bar);
    tmp.write("VEXRUM.CFG", std::string(c.bytes.begin(), c.bytes.end()));
  }

  struct Run {
    int status;
    std::string out, err, report;
  };
  Run vxr(const std::string& keys, std::vector<std::string> extra = {}) {
    test_support::Spawn s;
    s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--work-dir", tmp.path(),     "--snap-dir", tmp.path(),
              "--cfg",                            tmp.file("VEXRUM.CFG"), "--report", tmp.file("r.json"),
              "--keys-text",                      keys};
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
    std::vector<std::string> out{""};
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
    std::vector<std::string> out;
    for (const std::string& r : rows(name)) {
      if (r.find("│") == std::string::npos) continue;
      size_t a = r.find("│") + 3;
      std::string inner = r.substr(a);
      size_t b = inner.find("\xE2\x96");  // the scroll bar
      inner = inner.substr(0, b);
      while (!inner.empty() && inner.back() == ' ') inner.pop_back();
      out.push_back(inner);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
};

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
  for (char c : dir) typed += c == '\\' ? std::string("\\\\") : std::string(1, c);
  Run r = vxr("key a; type \"Compare\"; key Enter; key e; key Enter; type \"C:\"; key Down; type \"CD " + typed +
              "\"; key Down; type \"qdx a.txt b.txt!!qdx b.txt a.txt\"; key Enter; key Esc; key Enter; snap back; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  // The batch file, the host's run of it, and the menu again.
  EXPECT_EQ(tmp.read("VXR_MENU.BAT"), "@echo off\r\nC:\r\nCD " + dir + "\r\nqdx a.txt b.txt\r\nqdx b.txt a.txt\r\n");
  EXPECT_NE(r.report.find("\"result\": 2"), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("qdx a.txt b.txt (exit 0)"), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("qdx b.txt a.txt (exit 0)"), std::string::npos) << r.report;
  EXPECT_NE(r.out.find("okay"), std::string::npos) << r.out;
  EXPECT_EQ(outline("back"), (std::vector<std::string>{"", " └──Compare"}));
  // The item is in the menu file, saved before the hand-over.
  std::string dat = tmp.read("VXR_MENU.DAT");
  EXPECT_NE(dat.find(std::string("Compare\0C:\0CD ", 14)), std::string::npos);
  EXPECT_EQ(std::filesystem::status(tmp.file("VXR_MENU.BAT")).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST_F(MenuRun, WithoutPermissionTheEditKeysDoNothing) {
  config(false);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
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
  EXPECT_EQ(uint8_t(after[32 + 3 + 10 + 1 + 2]), 0x20);  // Tools' flags
  // A file with a bad record loads in part, says so, and is not written over.
  tmp.write("VXR_MENU.DAT", file);
  r = vxr("snap partial; key Enter; key Down; key Esc");
  bool said = false;
  for (const std::string& row : rows("partial")) said |= row.find("Menu file contains invalid data") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(tmp.read("VXR_MENU.DAT"), file);
}

TEST_F(MenuRun, CommandsOnTheOutline) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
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
  r = vxr("key Alt+X; key Esc; key Alt+X; key Enter; snap nothing; key Alt+X; type \"qdx a.txt b.txt\"; key Enter; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tmp.read("VXR_MENU.BAT"), "@echo off\r\nqdx a.txt b.txt\r\n");
  EXPECT_NE(r.report.find("qdx a.txt b.txt (exit 0)"), std::string::npos) << r.report;
}

TEST_F(MenuRun, AnItemWithoutAScriptDoesNotRun) {
  config(true);
  tmp.write("VXR_MENU.DAT", menu_bytes(SAMPLE));
  Run r = vxr("key Down; key Down; key Down; key Down; key Enter; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.file("VXR_MENU.BAT")));
  EXPECT_EQ(r.report.find("\"result\": 2"), std::string::npos);
}

}  // namespace
