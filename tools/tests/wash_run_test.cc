// The disk wash end to end on a FAT image: every free cluster holds the
// last pass's byte afterwards, every file is as it was, fsck.fat finds the
// disk clean and no temporary file is left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/tests/tool_run.h"

namespace fs = std::filesystem;
using vxr::test_support::read_file;

namespace {

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

class WashRun : public ::testing::Test {
 protected:
  // The shell command gives a nonzero status as soon as one of the three programs is missing, and
  // the test is then skipped rather than failed.
  void SetUp() override {
    if (std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null && command -v fsck.fat >/dev/null"))
      GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing (packages dosfstools, mtools)";
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }
  // Runs in the temporary folder with all output dropped. The result is the raw status of
  // std::system, good only for comparing with 0.
  int sh(const std::string& cmd) { return std::system(("cd " + tmp_.path() + " && " + cmd + " >/dev/null 2>&1").c_str()); }
  using Run = vxr::tools::test::ToolRun;
  // The drive under test is given whole, options such as a quota included, while D: holds the
  // programs. The extra options go after both drives.
  Run run(const std::string& keys, const std::string& drive, const std::string& cwd, std::vector<std::string> extra = {}) {
    std::vector<std::string> options = {"--drive", drive, "--drive", std::string("D=") + VXR_BIN_DIR};
    options.insert(options.end(), extra.begin(), extra.end());
    return vxr::tools::test::run_tool(tmp_, "wash", keys, options, cwd);
  }
  std::string snap(const std::string& name) { return vxr::tools::test::snapshot(tmp_, name); }

  // The image with a kept file and the data of an erased one still there.
  void make_image() {
    ASSERT_EQ(sh("mkfs.fat -C -F 12 -n WASH disk.img 360"), 0);
    tmp_.write("keep.txt", std::string(3000, 'K'));
    tmp_.write("gone.txt", std::string(20000, 'G'));
    // mdel frees the file's clusters in the FAT but leaves their contents, so the G bytes are
    // still in the image for the wash to overwrite.
    ASSERT_EQ(sh("mcopy -i disk.img keep.txt ::KEEP.TXT && mcopy -i disk.img gone.txt ::GONE.TXT && "
                 "mdel -i disk.img ::GONE.TXT"),
              0);
  }
  // Each free cluster's bytes, by the image's own FAT (FAT12, 512-byte sectors).
  std::vector<std::string> free_clusters() {
    std::string im = tmp_.read("disk.img");
    auto u8 = [&](size_t at) { return size_t(uint8_t(im[at])); };
    // Layout values come from the boot sector, low byte first. The 16-bit total sector count is
    // enough for the 360 and 1440 KB images used here.
    size_t spc = u8(13), reserved = u8(14) | u8(15) << 8, fats = u8(16), roots = u8(17) | u8(18) << 8;
    size_t spf = u8(22) | u8(23) << 8, total = u8(19) | u8(20) << 8;
    size_t fat = reserved * 512, data = (reserved + fats * spf) * 512 + roots * 32;
    // data / 512 is the number of sectors before the first cluster; what remains, divided by the
    // sectors per cluster, is the cluster count.
    size_t clusters = (total - data / 512) / spc;
    std::vector<std::string> out;
    for (size_t c = 2; c < clusters + 2; ++c) {
      // A FAT12 entry takes a byte and a half. Cluster 2 starts at byte 3 of the FAT and uses the
      // low 12 bits of the word there; cluster 3 starts at byte 4 and uses the high 12 bits.
      size_t at = fat + c + c / 2;
      size_t v = (u8(at) | u8(at + 1) << 8);
      v = c & 1 ? v >> 4 : v & 0xFFF;
      // An entry of 0 marks a free cluster. Numbering starts at 2, so cluster 2 lies at the very
      // start of the data area.
      if (v == 0) out.push_back(im.substr(data + (c - 2) * spc * 512, spc * 512));
    }
    return out;
  }

  vxr::test_support::TempDir tmp_;
};

TEST_F(WashRun, OnePassFillsEveryFreeCluster) {
  make_image();
  Run r = run("snap dialog; key Enter", "C=" + tmp_.file("disk.img"), tmp_.path());
  ASSERT_EQ(r.status, 0) << r.err << r.report;
  EXPECT_TRUE(has(snap("dialog"), "WASH DISK Drive C:")) << snap("dialog");
  EXPECT_TRUE(has(snap("dialog"), "F2 passes (DoD overwrite)"));
  std::vector<std::string> free = free_clusters();
  // Makes sure the loop below has clusters to look at; with an empty list it would pass without
  // checking anything.
  ASSERT_GT(free.size(), 300u);
  for (const std::string& c : free) ASSERT_EQ(c, std::string(c.size(), '\xFF'));
  EXPECT_EQ(sh("mcopy -n -i disk.img ::KEEP.TXT out.txt"), 0);
  EXPECT_EQ(tmp_.read("out.txt"), std::string(3000, 'K'));
  // Searches the whole image, not just the free clusters, for a sector's worth of the erased
  // file's bytes.
  EXPECT_EQ(tmp_.read("disk.img").find(std::string(512, 'G')), std::string::npos);
  EXPECT_EQ(sh("fsck.fat -n disk.img"), 0);
  // mdir must fail, which shows that the temporary file is gone. The single quotes keep the shell
  // from expanding $TEMP and $$ in the name.
  EXPECT_NE(sh("mdir -i disk.img '::X$TEMP$X.$$$'"), 0);
}

TEST_F(WashRun, SixPassesEndOnFFAndTheSwitchIsKept) {
  make_image();
  Run r = run("key F2; snap six; key Enter", "C=" + tmp_.file("disk.img"), tmp_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("six"), "(six passes   )")) << snap("six");
  for (const std::string& c : free_clusters()) ASSERT_EQ(c, std::string(c.size(), '\xFF'));
  // The switch comes back in the run's report as table3, and the second run is handed the same
  // value through --t3. F2 is not pressed there, so six passes can only come from that option.
  EXPECT_TRUE(has(r.report, "\"table3\": \"01")) << r.report;
  EXPECT_EQ(sh("fsck.fat -n disk.img"), 0);
  // The next run starts with six passes on.
  r = run("snap again; key Esc", "C=" + tmp_.file("disk.img"), tmp_.path(), {"--t3", "01"});
  EXPECT_TRUE(has(snap("again"), "(six passes   )")) << snap("again");
}

TEST_F(WashRun, LessThanABlockFreeIsFilledToo) {
  make_image();
  // All but some 10 KB of the disk taken.
  size_t free_bytes = free_clusters().size() * 1024;
  // With 1024-byte clusters, leaving 10000 bytes unfilled keeps 9 whole clusters free, since BIG's
  // last partial cluster is rounded up. That is 9216 bytes, below the 16384 checked further down.
  tmp_.write("big", std::string(free_bytes - 10000, 'B'));
  ASSERT_EQ(sh("mcopy -i disk.img big ::BIG"), 0);
  size_t left = free_clusters().size();
  ASSERT_GT(left, 2u);
  ASSERT_LT(left * 1024, 16384u);
  Run r = run("key Enter", "C=" + tmp_.file("disk.img"), tmp_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> free = free_clusters();
  // The same number of clusters is free as before the run, so the space taken for the wash was
  // given back.
  EXPECT_EQ(free.size(), left);
  for (const std::string& c : free) ASSERT_EQ(c, std::string(c.size(), '\xFF'));
  EXPECT_EQ(sh("fsck.fat -n disk.img"), 0);
}

// A key stops the six passes: the pass going on ends, its file is
// deleted, and no pass comes after it.
TEST_F(WashRun, AKeyStopsTheWash) {
  ASSERT_EQ(sh("mkfs.fat -C -F 12 -n WASH disk.img 1440"), 0);
  // The x is the key that interrupts the wash. The final screen is saved to end.txt, since a
  // snapshot command would have to be timed against the running passes.
  Run r = run("key F2; key Enter; key x", "C=" + tmp_.file("disk.img"), tmp_.path(), {"--screen", tmp_.file("end.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string end = read_file(tmp_.file("end.txt"));
  EXPECT_TRUE(has(end, "kbytes, pass ")) << end;
  // The pass counter must have been shown, yet never have reached the last pass on the screen that
  // was left.
  EXPECT_FALSE(has(end, "pass 6 of 6")) << end;
  std::vector<std::string> free = free_clusters();
  const char byte = free.at(0).at(0);
  // Which pass the key falls into is not fixed, so either fill byte is accepted.
  EXPECT_TRUE(byte == '\0' || byte == '\xFF');
  EXPECT_NE(sh("mdir -i disk.img '::X$TEMP$X.$$$'"), 0);
  EXPECT_EQ(sh("fsck.fat -n disk.img"), 0);
}

// Creating the temporary file must fail when the name is taken, instead of truncating or deleting
// what is there. The contents are read back afterwards to prove it.
TEST_F(WashRun, AUsersFileOfTheTemporaryNameIsLeftAlone) {
  make_image();
  tmp_.write("mine", "my own bytes");
  ASSERT_EQ(sh("mcopy -i disk.img mine '::X$TEMP$X.$$$'"), 0);
  Run r = run("key Enter; snap refused; key Enter", "C=" + tmp_.file("disk.img"), tmp_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("refused"), "Error: Unable to create file")) << snap("refused");
  EXPECT_EQ(sh("mcopy -n -i disk.img '::X$TEMP$X.$$$' back"), 0);
  EXPECT_EQ(tmp_.read("back"), "my own bytes");
}

TEST_F(WashRun, OnlyImagesAndCappedDrives) {
  fs::create_directories(tmp_.file("plain"));
  // A plain host folder as C: has no image and no quota, and the wash refuses it with a message.
  Run r = run("snap refused; key Enter", "C=" + tmp_.file("plain"), tmp_.file("plain"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("refused"), "Disk wash works only on disk images and capped drives")) << snap("refused");

  fs::create_directories(tmp_.file("capped"));
  tmp_.write("capped/old.txt", "old");
  // The quota caps the folder at 200000 bytes, and the wash then runs without a refusal to
  // dismiss.
  r = run("key Enter", "C=" + tmp_.file("capped") + ",quota=200000", tmp_.file("capped"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp_.file("capped"))) left.push_back(e.path().filename());
  // The listing must hold the old file alone, so a temporary file left in the host folder would
  // fail the comparison.
  EXPECT_EQ(left, std::vector<std::string>{"old.txt"});
}

}  // namespace
