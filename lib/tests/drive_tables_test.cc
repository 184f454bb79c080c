// The drive tables a scanner or undelete classifies drives by: C: a local
// tree, A: an empty floppy drive (the only one), D: a SUBST of a directory
// of C:, E: a network drive, LASTDRIVE=F.
#include "lib/drive_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace vxr::lib {
namespace {

class DriveTables : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  mem::Arena arena;
  std::unique_ptr<dos::Dos> dos;

  void start(uint8_t major, uint8_t minor) {
    std::filesystem::create_directories(dir.path() + "/c/TREE/SUB");
    std::filesystem::create_directories(dir.path() + "/net");
    dos::DosConfig cfg;
    std::filesystem::create_directories(dir.path() + "/c/JOIN");
    cfg.drives = "C=" + dir.path() + "/c;A=,removable;D=" + dir.path() + "/c/TREE,subst;E=" + dir.path() +
                 "/net,network;F=" + dir.path() + "/c/JOIN,joined";
    cfg.linux_cwd = dir.path() + "/c";
    cfg.dos_major = major;
    cfg.dos_minor = minor;
    cfg.last_drive = 6;
    dos.reset();
    ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    dos = std::make_unique<dos::Dos>(arena, cfg);
  }
  std::string path_of(dos::FarPointer e) { return reinterpret_cast<const char*>(arena.at(e.linear())); }
  uint16_t flags_of(dos::FarPointer e) { return arena.rd16(e.linear() + dos::CDS_FLAGS); }
};

TEST_F(DriveTables, EachDriveIsWhatTheTablesSay) {
  start(5, 0);
  struct Row {
    uint8_t drive;
    DriveKind kind;
    const char* path;
    int fixed;       // 4408h: 0 removable, 1 fixed
    uint16_t ioctl;  // 4409h
  };
  const Row rows[] = {
      {0, DriveKind::LOCAL, "A:\\", 0, 0},
      {2, DriveKind::LOCAL, "C:\\", 1, 0},
      {3, DriveKind::SUBSTITUTED, "C:\\TREE", 1, dos::IOCTL_SUBST},
      {4, DriveKind::NETWORK, "E:\\", 1, dos::IOCTL_REMOTE},
      {5, DriveKind::JOINED, "C:\\JOIN", 1, 0},
  };
  for (const Row& r : rows) {
    auto e = drive_cds_entry(*dos, r.drive);
    ASSERT_TRUE(e) << int(r.drive);
    EXPECT_EQ(drive_kind_of(flags_of(*e)), r.kind) << int(r.drive);
    EXPECT_EQ(path_of(*e), r.path);
    EXPECT_EQ(dos->is_fixed(uint8_t(r.drive + 1)).value, r.fixed) << int(r.drive);
    EXPECT_EQ(dos->remote_info(uint8_t(r.drive + 1)).value, r.ioctl) << int(r.drive);
  }
  // B: is no drive: the entry is there, with no kind; G: lies past LASTDRIVE.
  EXPECT_EQ(drive_kind_of(flags_of(*drive_cds_entry(*dos, 1))), DriveKind::UNKNOWN);
  EXPECT_EQ(dos->remote_info(2).error, dos::ERR_INVALID_DRIVE);
  EXPECT_FALSE(drive_cds_entry(*dos, 6));
  dos::FarPointer lol = dos->list_of_lists();
  EXPECT_EQ(arena.rd8(lol.linear() + dos::LOL_LASTDRIVE), 6);
  // One diskette drive: bit 0 set, a count of one in bits 6-7.
  EXPECT_EQ(arena.rd16(mem::BDA_EQUIPMENT) & 0x00C1, 0x0001);
  // The current directory follows a change of directory.
  ASSERT_TRUE(dos->chdir("D:\\SUB").ok());
  EXPECT_EQ(path_of(*drive_cds_entry(*dos, 3)), "C:\\TREE\\SUB");
  // An empty floppy drive has no parameter block to give.
  EXPECT_EQ(dos->drive_parameters(1).error, dos::ERR_FAIL_I24);
}

TEST_F(DriveTables, EntrySizeFollowsTheDosVersion) {
  start(3, 30);
  auto a = drive_cds_entry(*dos, 0), d = drive_cds_entry(*dos, 3);
  ASSERT_TRUE(a && d);
  EXPECT_EQ(d->linear() - a->linear(), 3u * dos::CDS_ENTRY_DOS3);
  EXPECT_EQ(path_of(*d), "C:\\TREE");
  EXPECT_EQ(drive_kind_of(flags_of(*d)), DriveKind::SUBSTITUTED);
  start(3, 0);
  EXPECT_FALSE(drive_cds_entry(*dos, 2));  // no drive tables before DOS 3.10
}

TEST(DriveKinds, FlagsWords) {
  const std::pair<uint16_t, DriveKind> rows[] = {
      {0x4000, DriveKind::LOCAL},   {0x5000, DriveKind::SUBSTITUTED}, {0x6000, DriveKind::JOINED},
      {0x8000, DriveKind::NETWORK}, {0xC000, DriveKind::NETWORK},     {0x0000, DriveKind::UNKNOWN},
      {0x4080, DriveKind::UNKNOWN},
  };
  for (auto [flags, kind] : rows) EXPECT_EQ(drive_kind_of(flags), kind) << std::hex << flags;
}

}  // namespace
}  // namespace vxr::lib
