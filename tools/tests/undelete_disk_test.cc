// Undelete's disk layer and scan in-process, over a DOS whose drive A: is a
// FAT image made by mkfs.fat and filled and erased by mtools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/temp_dir.h"
#include "tools/undelete_scan.h"

namespace vxr::tools {
namespace {

class UndeleteDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null"))
      GTEST_SKIP() << "mkfs.fat or mtools missing (packages dosfstools, mtools)";
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }
  int sh(const std::string& cmd) { return std::system(("cd " + tmp_.path() + " && " + cmd + " >/dev/null 2>&1").c_str()); }
  dos::Dos& start(const std::string& drives, uint8_t major = 5, uint8_t minor = 0) {
    dos::DosConfig cfg;
    cfg.drives = "C=" + tmp_.path() + ";" + drives;
    cfg.linux_cwd = tmp_.path();
    cfg.dos_major = major;
    cfg.dos_minor = minor;
    // A new arena each time: a DOS joins the state an arena holds.
    dos_.reset();
    arena_.create(mem::ArenaMode::HEADLESS);
    dos_ = std::make_unique<dos::Dos>(arena_, cfg);
    return *dos_;
  }
  std::string img() { return tmp_.file("a.img"); }
  void patch16(size_t at, uint16_t v) {
    std::fstream f(img(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    char b[2] = {char(v & 0xFF), char(v >> 8)};
    f.write(b, 2);
  }

  vxr::test_support::TempDir tmp_;
  mem::Arena arena_;
  std::unique_ptr<dos::Dos> dos_;
};

// A subdirectory of more clusters than one, read by following its chain.
TEST_F(UndeleteDisk, SubdirectoryAcrossClusters) {
  ASSERT_EQ(sh("mkfs.fat -C -F 12 a.img 1440 && mmd -i a.img ::SUB"), 0);
  std::string cmds;
  for (int i = 0; i < 40; ++i) {
    tmp_.write("f" + std::to_string(i), std::string(600, char('a' + i % 26)));
    cmds += "mcopy -i a.img f" + std::to_string(i) + " ::SUB/FILE" + std::to_string(i) + ".TXT && ";
  }
  for (int i = 1; i < 40; i += 2) cmds += "mdel -i a.img ::SUB/FILE" + std::to_string(i) + ".TXT && ";
  ASSERT_EQ(sh(cmds + "true"), 0);
  dos::Dos& d = start("A=" + img());
  std::optional<DiskParameters> p = read_disk_parameters(d, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->highest_cluster, 2848);
  EXPECT_TRUE(p->fat12());
  std::optional<uint16_t> first = directory_first_cluster(d, "A:\\SUB");
  ASSERT_TRUE(first);
  EXPECT_GE(*first, 2);
  std::vector<uint8_t> buffer(64 * 1024);
  tools::UndeleteDisk disk(d, *p, buffer);
  ASSERT_EQ(disk.read_fat(), UNDEL_OK);
  ScanResult s = scan_for_erased(disk, *first, free_space_query(d, 0)->free_bytes, 100);
  ASSERT_EQ(s.message, UNDEL_OK);
  ASSERT_EQ(s.candidates.size(), 20u);
  EXPECT_EQ(std::string(s.candidates[0].name.data(), 11), "?ILE1   TXT");
  EXPECT_EQ(std::string(s.candidates[19].name.data(), 11), "?ILE39  TXT");
  EXPECT_EQ(s.conflicting(), 0);
  EXPECT_EQ(s.candidates[0].flags, CANDIDATE_FIRST_SLOT);
  // Too many for the pool.
  tools::UndeleteDisk again(d, *p, buffer);
  ASSERT_EQ(again.read_fat(), UNDEL_OK);
  EXPECT_EQ(scan_for_erased(again, *first, 1 << 30, 5).message, MSG_OUT_OF_MEMORY);
  EXPECT_FALSE(directory_first_cluster(d, "A:\\NONE"));
}

// Highest cluster FF6h is FAT12 and FF7h FAT16, for undelete as for the
// image layer: a chain the layer writes reads back the same.
TEST_F(UndeleteDisk, TwelveOrSixteenBitsByTheHighestCluster) {
  for (uint16_t highest : {0xFF6, 0xFF7}) {
    ASSERT_EQ(sh("rm -f a.img && mkfs.fat -C -F 16 -s 1 -r 512 a.img 2400"), 0);
    // Total sectors so that the clusters number highest - 1.
    std::ifstream f(img(), std::ios::binary);
    std::vector<uint8_t> boot(512);
    f.read(reinterpret_cast<char*>(boot.data()), 512);
    const uint32_t first_data = uint32_t(boot[14] | boot[15] << 8) + boot[16] * uint32_t(boot[22] | boot[23] << 8) +
                                uint32_t(boot[17] | boot[18] << 8) * 32 / 512;
    patch16(19, uint16_t(first_data + highest - 1));
    dos::Dos& d = start("A=" + img());
    std::optional<DiskParameters> p = read_disk_parameters(d, 0);
    ASSERT_TRUE(p) << highest;
    EXPECT_EQ(p->highest_cluster, highest);
    EXPECT_EQ(p->fat12(), highest == 0xFF6);
    dos::Result<uint16_t> h = d.create("A:\\CHAIN.BIN", 0);
    ASSERT_TRUE(h.ok());
    std::vector<uint8_t> bytes(1500, 'c');
    ASSERT_EQ(d.write(h.value, bytes.data(), uint32_t(bytes.size())).value, 1500u);
    ASSERT_TRUE(d.close(h.value).ok());
    std::vector<uint8_t> buffer(64 * 1024);
    tools::UndeleteDisk disk(d, *p, buffer);
    ASSERT_EQ(disk.read_fat(), UNDEL_OK);
    // The file's entry as the walk finds it, and its chain of three.
    disk.dir_open(0);
    RawEntry e{};
    uint16_t message = 0, start_cluster = 0;
    while (disk.dir_next(e, &message) != WALK_END && !message)
      if (std::string(reinterpret_cast<const char*>(e.data()), 11) == "CHAIN   BIN") start_cluster = entry_word(e, ENTRY_CLUSTER);
    ASSERT_TRUE(p->valid_cluster(start_cluster)) << highest;
    uint16_t c = start_cluster;
    for (int k = 0; k < 2; ++k) {
      c = disk.fat_entry(c);
      ASSERT_TRUE(p->valid_cluster(c)) << highest << " link " << k;
    }
    EXPECT_GE(disk.fat_entry(c), p->fat12() ? 0xFF8 : 0xFFF8) << highest;
  }
}

TEST_F(UndeleteDisk, ReadErrorsAndRefusals) {
  ASSERT_EQ(sh("mkfs.fat -C -F 12 a.img 360"), 0);
  // A bad sector in the root directory: the int 25h CRC error, message 53.
  dos::Dos& d = start("A=" + img() + ",bad=5");
  std::optional<DiskParameters> p = read_disk_parameters(d, 0);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->first_root_sector, 5);
  std::vector<uint8_t> buffer(64 * 1024);
  tools::UndeleteDisk disk(d, *p, buffer);
  ASSERT_EQ(disk.read_fat(), UNDEL_OK);
  EXPECT_EQ(scan_for_erased(disk, 0, 100000, 10).message, 53);
  EXPECT_EQ(undelete_message_text(53), "Data CRC error");
  EXPECT_EQ(read_error_message(2), 51);
  EXPECT_EQ(undelete_message_text(read_error_message(2)), "Drive not ready");
  EXPECT_EQ(undelete_message_text(read_error_message(15)), "General failure accessing drive");
  // A FAT that does not fit the buffer.
  tools::UndeleteDisk small(d, *p, std::span<uint8_t>(buffer).first(600));
  EXPECT_EQ(small.read_fat(), MSG_FAT_TOO_LARGE);
  // A directory drive has no parameter block.
  EXPECT_FALSE(read_disk_parameters(d, 2));

  // Write-protected: the recovery creates nothing.
  dos::Dos& wp = start("A=" + img() + ",wp");
  std::optional<DiskParameters> q = read_disk_parameters(wp, 0);
  ASSERT_TRUE(q);
  UndeleteCandidate c;
  c.start_cluster = 2, c.cluster_count = 1, c.size = 10;
  EXPECT_EQ(recover_candidate(wp, *q, c, "A:\\NEW.TXT"), MSG_CANNOT_CREATE);
  EXPECT_FALSE(wp.get_attributes("A:\\NEW.TXT").ok());
}

TEST_F(UndeleteDisk, DriveKinds) {
  std::filesystem::create_directories(tmp_.file("sub/deeper"));
  std::filesystem::create_directories(tmp_.file("joined"));
  std::filesystem::create_directories(tmp_.file("net"));
  dos::Dos& d = start("E=" + tmp_.file("sub") + ",subst;J=" + tmp_.file("joined") + ",joined;N=" +
                      tmp_.file("net") + ",network");
  CheckedDrive e = check_drive(d, "E:\\");
  EXPECT_EQ(e.message, MSG_CANNOT_UNDELETE_HERE);  // C: has a drive joined into it, so its substitute too
  EXPECT_EQ(check_drive(d, "J:\\").message, MSG_CANNOT_UNDELETE_HERE);
  EXPECT_EQ(check_drive(d, "N:\\").message, MSG_CANNOT_UNDELETE_HERE);
  EXPECT_EQ(check_drive(d, "C:\\").message, MSG_CANNOT_UNDELETE_HERE);

  dos::Dos& s = start("E=" + tmp_.file("sub") + ",subst");
  CheckedDrive followed = check_drive(s, "E:\\");
  EXPECT_EQ(followed.message, UNDEL_OK);
  EXPECT_EQ(followed.path.substr(0, 3), "C:\\");  // the directory of C: it maps to
  EXPECT_NE(followed.path.find("SUB"), std::string::npos) << followed.path;

  dos::Dos& old = start("", 3, 0);
  EXPECT_EQ(check_drive(old, "C:\\").message, MSG_OLD_DOS);
}

}  // namespace
}  // namespace vxr::tools
