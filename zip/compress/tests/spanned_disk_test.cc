/*
 * Checks how the disks of a spanned set are labelled, and how a floppy is wiped before it takes a
 * part of the set. The wipe test marks a bad cluster directly in the image, runs
 * prepare_spanned_volume through the DOS layer, and then inspects the image with host tools and
 * its own FAT reader. The DOS object has to be gone before that inspection, so it lives in an
 * inner scope.
 */
#include "zip/compress/spanned_disk.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/temp_dir.h"
#include "tests/support/shell.h"

using namespace vxr;
using namespace vxr::zip;
using vxr::test_support::shell_status;

namespace {

// The 12-bit FAT entry of a cluster in both FATs of a 360 KB image
// (one reserved sector, two FATs of two sectors).
uint16_t fat12_entry(const std::string& img, unsigned fat, unsigned cluster) {
  std::string b = test_support::read_file(img);
  // Two entries share three bytes. Cluster 300 lies 450 bytes into a FAT, at 962 in the first and
  // 1986 in the second.
  size_t at = 512 + fat * 2 * 512 + cluster * 3 / 2;
  uint16_t v = uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
  return cluster & 1 ? uint16_t(v >> 4) : uint16_t(v & 0x0FFF);
}

void set_fat12_entry(const std::string& img, unsigned cluster, uint16_t value) {
  std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
  for (unsigned fat = 0; fat < 2; ++fat) {
    size_t at = 512 + fat * 2 * 512 + cluster * 3 / 2;
    char b[2];
    f.seekg(long(at));
    f.read(b, 2);
    uint16_t v = uint16_t(uint8_t(b[0]) | (uint8_t(b[1]) << 8));
    // The shared middle byte also holds half of the neighbouring entry, so those 4 bits are kept.
    v = cluster & 1 ? uint16_t((v & 0x000F) | (value << 4)) : uint16_t((v & 0xF000) | value);
    b[0] = char(v), b[1] = char(v >> 8);
    f.seekp(long(at));
    f.write(b, 2);
  }
}

}  // namespace

TEST(SpannedDisk, Labels) {
  // Volumes count from 0 and labels from 1, so 255 is the last one.
  EXPECT_EQ(spanned_label(0), "PKBACK#.001");
  EXPECT_EQ(spanned_label(9), "PKBACK#.010");  // the tenth disk
  EXPECT_EQ(spanned_label(255), "PKBACK#.256");
}

TEST(SpannedDisk, WipeKeepsBadClustersAndLeavesACleanDisk) {
  if (shell_status("command -v mkfs.fat >/dev/null && command -v fsck.fat >/dev/null && command -v mcopy >/dev/null") != 0)
    GTEST_SKIP() << "mkfs.fat, fsck.fat or mcopy missing (Debian packages dosfstools, mtools)";
  test_support::TempDir dir;
  std::string img = dir.file("a.img");
  std::string out;
  ASSERT_EQ(shell_status("mkfs.fat -C -F 12 -n OLDDISK " + img + " 360", &out), 0) << out;
  dir.write("BIG.DAT", std::string(50000, 'b'));
  ASSERT_EQ(shell_status("mcopy -i " + img + " " + dir.file("BIG.DAT") + " ::BIG.DAT && mmd -i " + img + " ::SUB", &out), 0)
      << out;
  set_fat12_entry(img, 300, 0x0FF7);  // a bad cluster past the files
  dos::DosConfig cfg;
  cfg.drives = "C=" + dir.path() + ";A=" + img + ",removable";
  cfg.linux_cwd = dir.path();
  mem::Arena arena;
  ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
  {
    dos::Dos d(arena, cfg);
    // Drive 1 is A: and drive 3 is C:, the host folder.
    ASSERT_EQ(prepare_spanned_volume(d, 1, 0), 0);
    // The disk is empty now, and takes a new file.
    EXPECT_FALSE(d.get_attributes("A:\\BIG.DAT").ok());
    auto h = d.create("A:\\SPAN.ZIP", 0);
    ASSERT_TRUE(h.ok());
    d.write(h.value, "PK\7\x08", 4);
    d.close(h.value);
    EXPECT_NE(prepare_spanned_volume(d, 3, 0), 0);  // a folder: no FAT to wipe
    EXPECT_NE(prepare_spanned_volume(d, 1, 256), 0);  // past the 256th volume
  }
  EXPECT_EQ(shell_status("fsck.fat -n " + img, &out), 0) << out;
  for (unsigned fat = 0; fat < 2; ++fat) EXPECT_EQ(fat12_entry(img, fat, 300), 0x0FF7) << fat;
  // 50000 bytes fill 49 clusters of 1024, numbers 2 to 50 on a fresh disk, so this looks at the
  // file's last cluster.
  EXPECT_EQ(fat12_entry(img, 0, 2 + 50000 / 1024), 0u);  // the old file's clusters are free
  shell_status("mlabel -s -i " + img + " ::", &out);
  EXPECT_NE(out.find("PKBACK# 001"), std::string::npos) << out;
  shell_status("mdir -i " + img + " ::", &out);
  EXPECT_EQ(out.find("BIG"), std::string::npos) << out;
  EXPECT_NE(out.find("SPAN"), std::string::npos) << out;
}
