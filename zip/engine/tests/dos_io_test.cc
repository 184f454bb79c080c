// The engine on the DOS layer: DOS paths and handles, DOS memory, the Esc
// key from the BIOS key ring, a full disk.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/bios/keys.h"
#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "zip/engine/tests/test_support.h"
#include "zip/engine/zip_io_dos.h"
#include "zip/engine/zip_layout.h"

using namespace vxr;
using namespace vxr::zip;
using namespace vxr::zip::test;

namespace {

// Runs the ZIP engine against an emulated DOS machine whose drive C is a temporary host directory.
// A test calls start() first, because io is null until then, and puts its archive into dir from
// the host side. It then builds a ZipEngine on *io, and open() brings that engine to the point
// where the directory walk can begin. After that, commands fetch an entry into the test's buffer
// and extract it to a DOS handle. Memory size, drive options and pushed keys are the knobs that
// provoke failures.
class DosEngine : public ::testing::Test {
 protected:
  TempDir dir;
  mem::Arena arena;
  std::unique_ptr<bios::Machine> machine;
  std::unique_ptr<dos::Dos> dos;
  // Declared last, so destroyed first: io is built on dos and the machine's keyboard, and those in
  // turn on arena.
  std::unique_ptr<DosZipIo> io;

  void start(const std::string& drive_options = "", uint16_t memory_paras = 0x8000) {
    ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    machine = std::make_unique<bios::Machine>(arena);
    std::string err;
    ASSERT_TRUE(machine->start_run(bios::RunOptions{}, &err)) << err;
    dos::DosConfig cfg;
    // The options are appended to the drive text, so ",quota=20480" gives "C=<dir>,quota=20480";
    // the caller supplies the leading comma.
    cfg.drives = "C=" + dir.path() + drive_options;
    cfg.linux_cwd = dir.path();
    cfg.memory_paras = memory_paras;
    dos = std::make_unique<dos::Dos>(arena, cfg);
    io = std::make_unique<DosZipIo>(*dos, &machine->keyboard());
  }

  // Commands 0, 1, 5 and 2 on C:\NAME; the status of the first that fails.
  uint16_t open(ZipEngine& e, const char* path) {
    int32_t h = io->open_read(path);
    // EEEEh marks a DOS open that failed before any engine command ran; it equals no status the
    // tests expect.
    if (h < 0) return 0xEEEE;
    ZipArgs a;
    a.handle = uint16_t(h);
    zip_interface(e, ZIP_CMD_SET_HANDLE, a);
    a.number = uint32_t(io->file_length(uint16_t(h)));
    zip_interface(e, ZIP_CMD_SET_LENGTH, a);
    if (uint16_t st = zip_interface(e, ZIP_CMD_ALLOC, a)) return st;
    uint8_t end[END_RECORD_RESULT];
    a.pointer = end;
    return zip_interface(e, ZIP_CMD_READ_END_RECORD, a);
  }
};

FixtureArchive sample() {
  FixtureArchive fa;
  fa.members.push_back(deflated("DOCS/README.TXT", sample_data(50000, 0)));
  fa.members.push_back(stored("DATA.BIN", sample_data(30000, 1)));
  return fa;
}

}  // namespace

TEST_F(DosEngine, ExtractsThroughDosHandles) {
  start();
  dir.write("TEST.ZIP", sample().build());
  ZipEngine e(*io);
  ASSERT_EQ(open(e, "C:\\TEST.ZIP"), 0);
  Bytes entry(347);
  ZipArgs a;
  a.pointer = entry.data();
  a.length = 347;
  ASSERT_EQ(zip_interface(e, ZIP_CMD_FIRST_ENTRY, a), 0);
  int32_t out = io->create("C:\\README.TXT");
  // DOS reserves handles 0 to 4 for its standard devices, so a newly created file gets 5 or
  // higher.
  ASSERT_GE(out, 5);
  ZipArgs x;
  x.pointer = entry.data();
  x.handle = uint16_t(out);
  EXPECT_EQ(zip_interface(e, ZIP_CMD_EXTRACT, x), 0);
  io->close(uint16_t(out));
  // Reads the result from the host directory, bypassing DOS, after the handle is closed.
  std::ifstream f(dir.path() + "/README.TXT", std::ios::binary);
  EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(f), {}) == sample_data(50000, 0));
  zip_interface(e, ZIP_CMD_FREE, a);
}

// Esc in the key ring cancels the scan and is taken out; another key stays.
TEST_F(DosEngine, EscFromTheKeyRing) {
  start();
  FixtureArchive fa = sample();
  // The scan polls every 32 bytes, so 100 bytes of garbage before the second entry guarantee a
  // poll during NEXT_ENTRY.
  fa.between_entries.assign(100, 'g');
  dir.write("TEST.ZIP", fa.build());
  ZipEngine e(*io);
  ASSERT_EQ(open(e, "C:\\TEST.ZIP"), 0);
  Bytes entry(347);
  ZipArgs a;
  a.pointer = entry.data();
  a.length = 347;
  machine->keyboard().push(bios::KW_ENTER);
  ASSERT_EQ(zip_interface(e, ZIP_CMD_FIRST_ENTRY, a), 0);
  EXPECT_EQ(zip_interface(e, ZIP_CMD_NEXT_ENTRY, a), 0);
  EXPECT_EQ(machine->keyboard().count(), 1);
  // Enter must go first, so that Esc is the only key and a count of 0 proves it was removed.
  machine->keyboard().clear();
  machine->keyboard().push(bios::KW_ESC);
  ASSERT_EQ(zip_interface(e, ZIP_CMD_FIRST_ENTRY, a), 0);
  EXPECT_EQ(zip_interface(e, ZIP_CMD_NEXT_ENTRY, a), ZIP_MSG_USER_CANCEL);
  EXPECT_EQ(machine->keyboard().count(), 0);
}

// DOS memory too small for the smallest work block: 51.
TEST_F(DosEngine, WorkBlockFromDosMemory) {
  // The smallest block needs 100h paragraphs plus one for its header, so status 51 means no
  // 101h-paragraph piece of these 1080h was free.
  start("", 0x1000 + 0x80);
  dir.write("TEST.ZIP", sample().build());
  ZipEngine e(*io);
  EXPECT_EQ(open(e, "C:\\TEST.ZIP"), ZIP_MSG_NO_MEMORY_EXTRACT);
}

// A drive that fills up: the short write is 9 "Disk full".
TEST_F(DosEngine, FullDriveIsDiskFull) {
  // The first member expands to 50000 bytes, more than the quota; creating the file still
  // succeeds, and extraction reports the failure.
  start(",quota=20480");
  dir.write("TEST.ZIP", sample().build());
  ZipEngine e(*io);
  ASSERT_EQ(open(e, "C:\\TEST.ZIP"), 0);
  Bytes entry(347);
  ZipArgs a;
  a.pointer = entry.data();
  a.length = 347;
  ASSERT_EQ(zip_interface(e, ZIP_CMD_FIRST_ENTRY, a), 0);
  int32_t out = io->create("C:\\README.TXT");
  ASSERT_GE(out, 5);
  ZipArgs x;
  x.pointer = entry.data();
  x.handle = uint16_t(out);
  EXPECT_EQ(zip_interface(e, ZIP_CMD_EXTRACT, x), ZIP_MSG_DISK_FULL);
  io->close(uint16_t(out));
}
