// Undelete end to end on FAT images made by mkfs.fat, files put there and
// erased by mtools (mdel leaves the entry with E5h and the data in place):
// the recovered bytes read back by mcopy, fsck.fat clean afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/tests/tool_run.h"

namespace fs = std::filesystem;
using vxr::test_support::read_file;

namespace {

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

bool have_tools() {
  return std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null && command -v fsck.fat >/dev/null") == 0;
}

class UndeleteRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tools()) GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing (packages dosfstools, mtools)";
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }
  int sh(const std::string& cmd) { return std::system(("cd " + tmp_.path() + " && " + cmd + " >/dev/null 2>&1").c_str()); }
  void make_image(const std::string& options = "-F 12", int kb = 1440) {
    ASSERT_EQ(sh("mkfs.fat -C " + options + " -n TESTVOL disk.img " + std::to_string(kb)), 0);
  }
  std::string put(const std::string& name, const std::string& bytes) {
    tmp_.write("in_" + name, bytes);
    EXPECT_EQ(sh("mcopy -i disk.img in_" + name + " ::" + name), 0);
    return bytes;
  }
  void erase(const std::string& name) { ASSERT_EQ(sh("mdel -i disk.img ::" + name), 0); }
  std::string get(const std::string& name) {
    fs::remove(tmp_.file("out"));
    if (sh("mcopy -n -i disk.img ::" + name + " out") != 0) return "<missing>";
    return tmp_.read("out");
  }
  bool fsck_clean() { return sh("fsck.fat -n disk.img") == 0; }
  std::vector<uint8_t> image() {
    std::string s = tmp_.read("disk.img");
    return {s.begin(), s.end()};
  }
  // The root directory entry whose 11 name bytes are given ("?" matches any
  // first byte); its offset in the image, or 0.
  size_t root_entry(const std::string& fixed) {
    std::vector<uint8_t> im = image();
    size_t root = (size_t(im[14] | im[15] << 8) + size_t(im[16]) * (im[22] | im[23] << 8)) * 512;
    for (size_t e = root; e + 32 <= root + size_t(im[17] | im[18] << 8) * 32; e += 32) {
      bool same = true;
      for (size_t k = 0; k < 11 && same; ++k) same = fixed[k] == '?' ? k == 0 : im[e + k] == uint8_t(fixed[k]);
      if (same) return e;
    }
    return 0;
  }
  using Run = vxr::tools::test::ToolRun;
  // Undelete on the image as drive C: (the current one: the test's folder
  // lies on no drive), the programs on D:.
  Run run(const std::string& keys, std::vector<std::string> extra = {}) {
    std::vector<std::string> options = {"--drive", "C=" + tmp_.file("disk.img"), "--drive", std::string("D=") + VXR_BIN_DIR};
    options.insert(options.end(), extra.begin(), extra.end());
    return vxr::tools::test::run_tool(tmp_, "undelete", keys, options, tmp_.path());
  }
  std::string snap(const std::string& name) { return vxr::tools::test::snapshot(tmp_, name); }
  static std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(g());
    return s;
  }

  vxr::test_support::TempDir tmp_;
};

TEST_F(UndeleteRun, RecoversAnErasedFileWithItsBytesAndTime) {
  make_image();
  std::string a = put("A.BIN", random_bytes(5000, 1));
  std::string b = put("B.TXT", "hello\n");
  erase("A.BIN");
  size_t entry = root_entry("?       BIN");
  ASSERT_NE(entry, 0u);
  std::vector<uint8_t> before = image();
  Run r = run("snap list; key U; snap prompt; type \"a\"; key Enter; snap filled; key Enter; snap done; key Enter");
  ASSERT_EQ(r.status, 0) << r.err << r.report;
  std::string list = snap("list");
  EXPECT_TRUE(has(list, "?       .BIN    5,000 \xC2\xB7**\xC2\xB7")) << list;  // the first erased slot
  EXPECT_TRUE(has(list, "Vexarium Undelete (tm) Version 3.01"));
  EXPECT_TRUE(has(list, "UNDELETE Stats"));
  EXPECT_TRUE(has(snap("prompt"), "UNDELETE file: ?.BIN")) << snap("prompt");
  EXPECT_TRUE(has(snap("filled"), "as: A.BIN")) << snap("filled");
  EXPECT_TRUE(has(snap("done"), "No more files to undelete in this directory")) << snap("done");
  EXPECT_EQ(get("A.BIN"), a);
  EXPECT_EQ(get("B.TXT"), b);
  EXPECT_TRUE(fsck_clean());
  std::vector<uint8_t> after = image();
  size_t now = root_entry("A       BIN");
  ASSERT_EQ(now, entry);  // the erased slot, taken again
  for (size_t k = 0x16; k < 0x1A; ++k) EXPECT_EQ(after[now + k], before[entry + k]) << "time and date";
  EXPECT_EQ(after[now + 0x1A], 2);  // the old start cluster
}

TEST_F(UndeleteRun, ConflictsAreMarkedAndAskedAbout) {
  make_image();
  put("A.BIN", random_bytes(1500, 2));  // clusters 2-4
  put("B.BIN", random_bytes(1000, 3));  // 5-6
  put("K.TXT", "kept");                 // 7
  put("C.BIN", random_bytes(600, 4));   // 8-9
  erase("A.BIN");
  erase("B.BIN");
  erase("C.BIN");
  // A made larger: its run of free clusters from 2 on now reaches B's.
  std::vector<uint8_t> im = image();
  size_t a = root_entry("?       BIN");
  im[a + 0x1C] = 0x00, im[a + 0x1D] = 0x0A;  // 2560 bytes: clusters 2-6
  std::ofstream(tmp_.file("disk.img"), std::ios::binary).write(reinterpret_cast<const char*>(im.data()), std::streamsize(im.size()));
  Run r = run("snap list; key Down; key U; type \"b\"; key Enter; key Enter; snap warn; key Esc; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string list = snap("list");
  EXPECT_TRUE(has(list, "?**?")) << list;         // A: the first erased slot, conflicting
  EXPECT_TRUE(has(list, "????")) << list;         // B
  EXPECT_TRUE(has(list, "Conflicting")) << list;
  EXPECT_TRUE(has(snap("warn"), "Clusters shared with another erased file")) << snap("warn");
  EXPECT_EQ(get("B.BIN"), "<missing>");  // not recovered: Esc at the warning
  EXPECT_TRUE(fsck_clean());
}

// Yes at both warnings: the conflicting file that is not the first
// erased one comes back, and the disk stays consistent.
TEST_F(UndeleteRun, ARecoveryOverAConflictWhenConfirmed) {
  make_image();
  put("A.BIN", random_bytes(1500, 2));
  std::string b = put("B.BIN", random_bytes(1000, 3));
  erase("A.BIN");
  erase("B.BIN");
  std::vector<uint8_t> im = image();
  size_t a = root_entry("?       BIN");
  im[a + 0x1C] = 0x00, im[a + 0x1D] = 0x0A;
  std::ofstream(tmp_.file("disk.img"), std::ios::binary).write(reinterpret_cast<const char*>(im.data()), std::streamsize(im.size()));
  Run r = run("key S; snap sort; key S; key Enter; key U; type \"b\"; key Enter; key Enter; key Enter; snap slot; key Enter; snap after; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("sort"), "SORT FILE DISPLAY BY:")) << snap("sort");  // by size: B first
  EXPECT_TRUE(has(snap("slot"), "This takes the entry of the file marked **")) << snap("slot");
  EXPECT_TRUE(has(snap("after"), "File has been recovered . . .")) << snap("after");
  EXPECT_EQ(get("B.BIN"), b);
  EXPECT_TRUE(fsck_clean());
}

TEST_F(UndeleteRun, SortedByDateDescendingFromTheConfiguration) {
  make_image();
  put("OLD.TXT", "old");
  ASSERT_EQ(sh("touch -d 2001-01-01 in_NEW.TXT && echo new > in_NEW.TXT && touch -d '2020-06-01 12:00' in_NEW.TXT && "
               "mcopy -m -i disk.img in_NEW.TXT ::NEW.TXT"), 0);
  ASSERT_EQ(sh("touch -d '1999-03-03 08:00' in_OLD.TXT && mcopy -o -m -i disk.img in_OLD.TXT ::OLD.TXT"), 0);
  erase("OLD.TXT");
  erase("NEW.TXT");
  // The factory record with the sort bytes set: F4h = 2 (date and time), F5h = 0 (descending).
  ASSERT_EQ(sh(std::string(VXR_BIN_DIR) + "/vxr_cfg /H" + tmp_.path()), 0);
  std::string cfg = tmp_.read("VEXRUM.CFG");
  ASSERT_GE(cfg.size(), 0x100u);
  cfg[0xF4] = 2;
  cfg[0xF5] = 0;
  tmp_.write("VEXRUM.CFG", cfg);
  Run r = run("snap list; key Esc", {"--cfg", tmp_.file("VEXRUM.CFG")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string list = snap("list");
  size_t n = list.find("?EW     .TXT"), o = list.find("?LD     .TXT");
  ASSERT_NE(n, std::string::npos) << list;
  ASSERT_NE(o, std::string::npos) << list;
  EXPECT_LT(n, o) << list;
}

TEST_F(UndeleteRun, AltHeldShowsTheBannerAndStopsTheCommands) {
  make_image();
  put("A.BIN", random_bytes(100, 9));
  erase("A.BIN");
  Run r = run("snap plain; shift alt; type \"u\"; snap held; shift none; key Down; snap released; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  auto last_rows = [](const std::string& s) { return s.substr(s.find("Path:")); };
  EXPECT_TRUE(has(last_rows(snap("plain")), "Sort criteria")) << snap("plain");
  EXPECT_TRUE(has(last_rows(snap("held")), "Vexarium Undelete (tm) Version 3.01")) << snap("held");
  EXPECT_FALSE(has(snap("held"), "UNDELETE file:"));  // U did nothing
  EXPECT_TRUE(has(last_rows(snap("released")), "Sort criteria")) << snap("released");
}

// A 1-byte file takes exactly its old cluster again; a file larger than
// the free space is not offered.
TEST_F(UndeleteRun, OneClusterFileAndOneTooLarge) {
  make_image();
  put("BIG.BIN", random_bytes(2000, 10));
  put("T.TXT", "t");
  erase("BIG.BIN");
  erase("T.TXT");
  std::vector<uint8_t> im = image();
  size_t big = root_entry("?IG     BIN");
  im[big + 0x1C] = 0x80, im[big + 0x1D] = 0x84, im[big + 0x1E] = 0x1E, im[big + 0x1F] = 0x00;  // 2 MB
  std::ofstream(tmp_.file("disk.img"), std::ios::binary).write(reinterpret_cast<const char*>(im.data()), std::streamsize(im.size()));
  size_t t = root_entry("?       TXT");
  const uint8_t start = image()[t + 0x1A];
  Run r = run("snap list; key U; type \"t\"; key Enter; key Enter; key Enter; key Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has(snap("list"), "?IG")) << snap("list");
  EXPECT_EQ(get("T.TXT"), "t");
  EXPECT_EQ(image()[root_entry("T       TXT") + 0x1A], start);
  EXPECT_TRUE(fsck_clean());
}

// A press on a line of the list makes it the highlight; the scroll bar
// stands beside the list.
TEST_F(UndeleteRun, TheMouseMovesTheHighlight) {
  make_image();
  put("A.BIN", random_bytes(100, 11));
  put("B.BIN", random_bytes(2000, 12));
  erase("A.BIN");
  erase("B.BIN");
  Run r = run("snap list; click 7 10; key U; snap prompt; key Esc; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string list = snap("list");
  EXPECT_TRUE(has(list, "\xE2\x96\x93") || has(list, "\xE2\x96\x92")) << list;  // the bar's thumb or track
  // The second line (row 7) is B, the larger: its size shows in the prompt's candidate.
  EXPECT_TRUE(has(snap("prompt"), "UNDELETE file: ?.BIN")) << snap("prompt");
  EXPECT_TRUE(has(snap("prompt"), "2,000")) << snap("prompt");
}

TEST_F(UndeleteRun, WhatIsNeverACandidate) {
  make_image();
  put("A.BIN", random_bytes(700, 5));
  put("EMPTY.TXT", "");
  put("lower.txt", "long names");  // mtools writes a long-name entry too
  ASSERT_EQ(sh("mmd -i disk.img ::SUB && mrd -i disk.img ::SUB"), 0);
  erase("A.BIN");
  erase("EMPTY.TXT");
  erase("lower.txt");
  put("C.BIN", random_bytes(300, 6));  // into A's first cluster
  Run r = run("snap none; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string s = snap("none");
  // lower.txt is the one candidate left: A's start cluster is C's now.
  EXPECT_FALSE(has(s, "?       .BIN")) << s;
  EXPECT_TRUE(has(s, "?OWER   .TXT")) << s;
  EXPECT_FALSE(has(s, "?MPTY")) << s;
  EXPECT_FALSE(has(s, "?UB")) << s;
}

TEST_F(UndeleteRun, NamesThatAreRefused) {
  make_image();
  put("A.BIN", random_bytes(100, 7));
  put("B.TXT", "b");
  erase("A.BIN");
  Run r = run("key U; type \"a b+=;\"; snap typed; key Esc; key Esc");
  EXPECT_TRUE(has(snap("typed"), "as: ab\n") || has(snap("typed"), "as: ab ")) << snap("typed");  // blank, +, =, ; not taken
  r = run("key U; type \"?X.BIN\"; key Enter; snap wild; key Enter; type \"B.TXT\"; key Enter; snap exists; "
              "key Enter; type \"A*.BIN\"; key Enter; snap spec; key Enter; key Esc; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("wild"), "First letter cannot be a wildcard")) << snap("wild");
  EXPECT_TRUE(has(snap("exists"), "Name exists")) << snap("exists");
  EXPECT_TRUE(has(snap("spec"), "Invalid file specification")) << snap("spec");
  EXPECT_EQ(get("B.TXT"), "b");
  EXPECT_TRUE(fsck_clean());
  EXPECT_EQ(root_entry("A       BIN"), 0u);
}

TEST_F(UndeleteRun, Fat16BeyondTheFirst64KOfTheFat) {
  make_image("-F 16 -s 1", 20480);
  put("BIG.DAT", std::string(17 * 1024 * 1024, 'b'));  // past cluster 8000h
  std::string x = put("X.BIN", random_bytes(3000, 8));
  erase("X.BIN");
  Run r = run("key U; type \"x\"; key Enter; key Enter; key Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("X.BIN"), x);
  EXPECT_TRUE(fsck_clean());
}

TEST_F(UndeleteRun, DirectoryDrivesAreRefused) {
  vxr::test_support::Spawn spawn;
  spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--snap-dir", tmp_.path(), "--keys-text", "snap refused; key Enter",
                "undelete"};
  spawn.cwd = tmp_.path();
  spawn.err = vxr::test_support::Stream::CAPTURE;
  spawn.time_limit_s = 60;
  vxr::test_support::SpawnRun r = vxr::test_support::spawn_program(spawn);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("refused"), "Cannot undelete on Network, SUBST or JOINED volumes")) << snap("refused");
}

}  // namespace
