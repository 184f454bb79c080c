// VEXRUM.CFG read and written through the DOS layer: results 0-3, the
// record untouched on failure, bytes past the record kept, a write that
// fails leaving the old file.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/bios/machine.h"
#include "tests/support/temp_dir.h"

using namespace vxr;
using namespace vxr::config;

namespace {

// Gives each test its own temporary directory mounted as drive C: and also used as the current
// directory. `options` is appended to the drive entry, so ",quota=100" yields "C=<dir>,quota=100".
// Members are destroyed in reverse order, so the DOS layer goes before the machine and arena it
// was built on, and the directory goes last.
struct DosRig {
  test_support::TempDir dir;
  mem::Arena arena;
  std::unique_ptr<bios::Machine> machine;
  std::unique_ptr<dos::Dos> dos;
  explicit DosRig(const std::string& options = "") {
    EXPECT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    machine = std::make_unique<bios::Machine>(arena);
    std::string err;
    EXPECT_TRUE(machine->start_run(bios::RunOptions{}, &err)) << err;
    dos::DosConfig cfg;
    cfg.drives = "C=" + dir.path() + options;
    cfg.linux_cwd = dir.path();
    dos = std::make_unique<dos::Dos>(arena, cfg);
  }
};

// Built from the iterator range, so zero bytes inside the record are kept and the string has the
// record's full length.
std::string factory_bytes() {
  const lib::ConfigurationRecord& f = lib::factory_configuration_record();
  return std::string(f.bytes.begin(), f.bytes.end());
}

}  // namespace

TEST(ConfigFile, ReadResults) {
  DosRig r;
  std::string good = factory_bytes();
  std::string bad = good;
  // The two version bytes in swapped order: read low byte first, ABh CDh is the word CDABh.
  bad[0x40] = '\xAB', bad[0x41] = '\xCD';  // CDABh
  std::string longer = good + std::string(29, 'x');
  longer[0x44] = 'Q';
  struct Case {
    const char* name;
    std::string content;
    int result;
  } cases[] = {{"GOOD.CFG", longer, READ_OK}, {"BAD.CFG", bad, READ_BAD_VERSION},
               {"SHORT.CFG", good.substr(0, 270), READ_FAILED}, {"NONE.CFG", "", READ_NO_FILE}};
  for (const Case& c : cases) {
    if (c.result != READ_NO_FILE) r.dir.write(c.name, c.content);
    lib::ConfigurationRecord rec;
    // 55h is a filler that differs from the 'Q' at 44h, so a record touched by a failed read shows
    // up.
    rec.bytes.fill(0x55);
    EXPECT_EQ(read_config_file(*r.dos, std::string("C:\\") + c.name, &rec), c.result) << c.name;
    if (c.result == READ_OK) {
      EXPECT_EQ(rec.byte(0x44), 'Q');
    } else {
      EXPECT_EQ(rec.byte(0x44), 0x55) << "the record is changed only on success";
    }
  }
  // A backslash is inserted only when the directory is not empty and does not already end in one.
  EXPECT_EQ(config_file_path("C:\\"), "C:\\VEXRUM.CFG");
  EXPECT_EQ(config_file_path("C:\\VEXRUM"), "C:\\VEXRUM\\VEXRUM.CFG");
  EXPECT_EQ(config_file_path(""), "VEXRUM.CFG");
}

TEST(ConfigFile, WriteKeepsTheBytesPastTheRecord) {
  DosRig r;
  std::string old = factory_bytes() + "twenty-nine bytes of the host";
  r.dir.write("VEXRUM.CFG", old);
  lib::ConfigurationRecord rec = lib::factory_configuration_record();
  rec.set_byte(0xF4, 3);
  EXPECT_EQ(write_config_file(*r.dos, "C:\\", rec), WRITE_OK);
  std::string now = test_support::read_file(r.dir.file("VEXRUM.CFG"));
  // 271 record bytes plus the 29 that followed them in the old file.
  ASSERT_EQ(now.size(), 300u);
  EXPECT_EQ(now[0xF4], 3);
  EXPECT_EQ(now.substr(271), "twenty-nine bytes of the host");
  EXPECT_FALSE(std::filesystem::exists(r.dir.file("VEXRUM.$$$")));
  // A new file in a directory that has none.
  std::filesystem::create_directory(r.dir.file("NEW"));
  EXPECT_EQ(write_config_file(*r.dos, "C:\\NEW", rec), WRITE_OK);
  EXPECT_EQ(test_support::read_file(r.dir.file("NEW/VEXRUM.CFG")).size(), 271u);
  // C:\MISSING was never created, unlike C:\NEW, so no file can be opened there.
  EXPECT_EQ(write_config_file(*r.dos, "C:\\MISSING", rec), WRITE_NO_FILE);
}

// A disk with room for less than the record: the write fails with 2 and
// the old file is what it was.
TEST(ConfigFile, AFailedWriteLeavesTheOldFile) {
  DosRig r(",quota=100");
  std::string old = factory_bytes();
  r.dir.write("VEXRUM.CFG", old);
  lib::ConfigurationRecord rec = lib::factory_configuration_record();
  rec.set_byte(0xF4, 3);
  EXPECT_EQ(write_config_file(*r.dos, "C:\\", rec), WRITE_FAILED);
  EXPECT_EQ(test_support::read_file(r.dir.file("VEXRUM.CFG")), old);
  EXPECT_FALSE(std::filesystem::exists(r.dir.file("VEXRUM.$$$")));
}

TEST(ConfigFile, FindAlongASearchList) {
  DosRig r;
  std::filesystem::create_directories(r.dir.file("B"));
  r.dir.write("B/VEXRUM.CFG", factory_bytes());
  std::string dir;
  uint16_t h = 0;
  // C:\A does not exist and is passed over. On success the handle comes back open, and the caller
  // closes it.
  EXPECT_EQ(find_config_file(*r.dos, "C:\\A;C:\\B", "VEXRUM.CFG", &dir, &h), 0);
  EXPECT_EQ(dir, "C:\\B");
  r.dos->close(h);
  // A name with a path is not looked for along the list; nothing found is the DOS error.
  EXPECT_EQ(find_config_file(*r.dos, "C:\\B", "C:\\VEXRUM.CFG", &dir, &h), dos::ERR_FILE_NOT_FOUND);
  // An empty list means the current directory, which holds no such file until the write below; the
  // order of these steps matters.
  EXPECT_EQ(find_config_file(*r.dos, "", "VEXRUM.CFG", &dir, &h), dos::ERR_FILE_NOT_FOUND);
  r.dir.write("VEXRUM.CFG", factory_bytes());
  EXPECT_EQ(find_config_file(*r.dos, "", "VEXRUM.CFG", &dir, &h), 0);
  EXPECT_EQ(dir, "");
  r.dos->close(h);
}
