// The file layer, DOS and Linux names, and the block table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "convert/engine/dos_path.h"
#include "convert/engine/engine.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  // Writes through the layer and closes.
  void put(int handle, const std::string& bytes) {
    // A failed open arrives here as -1 and ends put before anything is written or closed.
    ASSERT_GE(handle, FileLayer::FIRST_HANDLE);
    EXPECT_EQ(eng.files.writeFile(handle, bytes.data(), static_cast<uint32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(eng.files.closeFile(handle), 0);
  }

  // Members are destroyed in reverse order, so the engine goes before the folder it has files in.
  test::TempDir dir;
  Engine eng{profile::CC59};
};

TEST_F(Files, OpenModes) {
  const std::string f = dir.file("a.txt");
  EXPECT_EQ(eng.files.openFile(f.c_str(), OPEN_READ), -1);  // read: only when it exists
  test::writeAll(f, "old contents");
  // The second name holds on to the old file. Had OPEN_CREATE emptied the file in place, the
  // contents under this name would have changed too.
  fs::create_hard_link(f, dir.file("other name"));

  put(eng.files.openFile(f.c_str(), OPEN_CREATE), "new");  // create empties: the old file goes first
  EXPECT_EQ(test::readAll(f), "new");
  EXPECT_EQ(test::readAll(dir.file("other name")), "old contents");

  // Update starts writing at the first byte and does not shorten the file, so one N turns "new"
  // into "New".
  put(eng.files.openFile(f.c_str(), OPEN_UPDATE), "N");  // update keeps what is there
  EXPECT_EQ(test::readAll(f), "New");
  put(eng.files.openFile(f.c_str(), OPEN_APPEND), "er");  // append continues at the end
  EXPECT_EQ(test::readAll(f), "Newer");

  const std::string g = dir.file("b.txt"), h = dir.file("c.txt");
  put(eng.files.openFile(g.c_str(), OPEN_APPEND), "made");  // 3 and 4 create what is missing
  put(eng.files.openFile(h.c_str(), OPEN_UPDATE), "made");
  EXPECT_EQ(test::readAll(g), "made");
  EXPECT_EQ(test::readAll(h), "made");

  // The file exists, so only the mode can be the cause of the refusal.
  for (int mode : {0, 5, -1}) EXPECT_EQ(eng.files.openFile(f.c_str(), mode), -1);
  EXPECT_EQ(eng.files.openFile(dir.path().c_str(), OPEN_READ), -1);  // a directory is no file
  EXPECT_EQ(eng.files.openFile("", OPEN_CREATE), -1);
}

TEST_F(Files, CreateReplacesALinkAndNotWhatItPointsTo) {
  const std::string victim = dir.file("victim.txt"), link = dir.file("link.tmp");
  test::writeAll(victim, "precious");
  fs::create_symlink(victim, link);
  // The link's own name is cleared and a new file made there. Opening through the link would have
  // overwritten the victim.
  put(eng.files.openFile(link.c_str(), OPEN_CREATE), "x");
  EXPECT_EQ(test::readAll(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(link));
}

TEST_F(Files, ReadWriteSeekAndSizes) {
  const std::string f = dir.file("data.bin");
  const int h = eng.files.openFile(f.c_str(), OPEN_CREATE);
  EXPECT_EQ(eng.files.writeFile(h, "abc", 0), 0);  // a count of 0 writes nothing
  EXPECT_EQ(eng.files.writeFile(h, "abcdef", 6), 6);
  // The last argument says where to count from: 0 the start, 1 the current position, 2 the end.
  // The result is the new position, or -1 when it would lie before the start or the origin is
  // unknown.
  EXPECT_EQ(eng.files.seekFile(h, 2, 0), 2);
  char buf[8] = {};
  // Four of the six bytes are left after position 2, so a read of 8 returns 4. The zeroed buffer
  // ends the text for the comparison below.
  EXPECT_EQ(eng.files.readFile(h, buf, 8), 4);
  EXPECT_STREQ(buf, "cdef");
  EXPECT_EQ(eng.files.readFile(h, buf, 8), 0);
  EXPECT_EQ(eng.files.seekFile(h, -1, 2), 5);
  EXPECT_EQ(eng.files.seekFile(h, -10, 1), -1);
  EXPECT_EQ(eng.files.seekFile(h, 0, 3), -1);
  EXPECT_EQ(eng.files.closeFile(h), 0);
  // Closing gives the handle up: a second close and a later read both fail with -1.
  EXPECT_EQ(eng.files.closeFile(h), -1);
  EXPECT_EQ(eng.files.readFile(h, buf, 1), -1);

  EXPECT_EQ(eng.files.getFileSize(f.c_str()), 6u);
  // A missing file and a directory both report size 0, so the size alone cannot tell them from an
  // empty file.
  EXPECT_EQ(eng.files.getFileSize(dir.file("none").c_str()), 0u);
  EXPECT_EQ(eng.files.getFileSize(dir.path().c_str()), 0u);
  // The result is not a truth value: 0 means the file is there, -1 that it is not.
  EXPECT_EQ(eng.files.fileExists(f.c_str()), 0);
  EXPECT_EQ(eng.files.fileExists(dir.file("none").c_str()), -1);

  const std::string g = dir.file("renamed.bin");
  EXPECT_EQ(eng.files.renameFile(f.c_str(), g.c_str()), 0);
  // The source is made again so that the existing target is the only reason left for the rename to
  // fail.
  test::writeAll(f, "x");
  EXPECT_EQ(eng.files.renameFile(f.c_str(), g.c_str()), -1);  // never over an existing file
  EXPECT_EQ(eng.files.deleteFile(g.c_str()), 0);
  EXPECT_EQ(eng.files.deleteFile(g.c_str()), -1);
  EXPECT_EQ(eng.files.deleteFile(dir.path().c_str()), -1);
}

TEST_F(Files, DosAndLinuxNamesReachTheSameFile) {
  fs::create_directories(dir.path() / "work");
  test::writeAll(dir.file("work/vxr_view.tmp"), "intermediate");
  // The DOS form of the path: drive, backslashes, upper case.
  std::string dos = "C:" + dir.file("WORK\\VXR_VIEW.TMP");
  std::replace(dos.begin(), dos.end(), '/', '\\');
  // The whole path is put in upper case, the temporary folder included, so each part of it must be
  // found without regard to case.
  std::transform(dos.begin(), dos.end(), dos.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(eng.files.getFileSize(dos.c_str()), 12u);
  const int h = eng.files.openFile(dos.c_str(), OPEN_READ);
  ASSERT_GE(h, 0);
  eng.files.closeFile(h);
  EXPECT_EQ(eng.files.getFileSize(dir.file("work/vxr_view.tmp").c_str()), 12u);

  // A file created under a DOS name keeps the name's case in the directory found.
  std::string created = "C:" + dir.file("WORK\\New.Asc");
  std::replace(created.begin(), created.end(), '/', '\\');
  put(eng.files.openFile(created.c_str(), OPEN_CREATE), "text");
  EXPECT_EQ(test::readAll(dir.file("work/New.Asc")), "text");
  // Creating an existing file under another case replaces that file, as on DOS.
  std::string upper = "C:" + dir.file("WORK\\VXR_VIEW.TMP");
  std::replace(upper.begin(), upper.end(), '/', '\\');
  // The old spelling disappears and the new file takes the name as given, so the folder never
  // holds two names that differ only in case.
  put(eng.files.openFile(upper.c_str(), OPEN_CREATE), "x");
  EXPECT_FALSE(fs::exists(dir.file("work/vxr_view.tmp")));
  EXPECT_EQ(test::readAll(dir.file("work/VXR_VIEW.TMP")), "x");
}

TEST(DosPath, Mapping) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"C:\\WORK\\A.TMP", "/WORK/A.TMP"}, {"c:\\", "/"}, {"C:", "/"}, {"C:A.TMP", "A.TMP"},
               {"dir\\sub/a", "dir/sub/a"}, {"/tmp/x", "/tmp/x"}, {"x", "x"}, {"", ""}};
  // The drive is dropped and backslashes are turned round. A bare "C:" means the root, while
  // "C:A.TMP", with no separator after the colon, stays a relative name.
  for (const auto& c : cases) EXPECT_EQ(mapDosPath(c.in), c.out) << c.in;
}

TEST(Blocks, The351stBlockIsHandedOutButNotRecorded) {
  StringConsole console;
  RunEnvironment env;
  env.console = &console;
  Engine eng(profile::CC57_DIAG, env);
  std::vector<void*> blocks;
  // This fills the table to its last entry, so the next block finds no place in it.
  for (size_t i = 0; i < MemoryLayer::MAX_RECORDED_BLOCKS; ++i) blocks.push_back(eng.memory.allocMemory(8));
  EXPECT_EQ(eng.memory.recordedBlocks(), 350u);
  void* extra = eng.memory.allocMemory(8);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(eng.memory.recordedBlocks(), 350u);
  EXPECT_EQ(eng.memory.liveBlocks(), 351u);
  // The block is missing from the table, hence -1 and the message, yet its memory is released: the
  // live count falls from 351 to 350.
  EXPECT_EQ(eng.memory.freeMemory(extra), -1);  // reported as 20 and freed
  EXPECT_EQ(eng.memory.liveBlocks(), 350u);
  EXPECT_EQ(console.text, "\r\nFreeing unitialized Memory, or over/under ran memory\r\n");
  EXPECT_EQ(eng.memory.freeMemory(blocks[0]), 0);
  EXPECT_EQ(eng.memory.recordedBlocks(), 349u);
}

TEST(Blocks, NoRoomForTheTableEndsWithEight) {
  RunEnvironment env;
  env.memoryLimit = 100;
  Engine eng(profile::CC59, env);
  try {
    // The table is made with the first block, not by the constructor, which stands outside the
    // try. 100 bytes cannot hold it, so the run ends by exception.
    eng.memory.allocMemory(10);
    FAIL() << "the run went on without a block table";
  } catch (const ConversionExit& e) {
    EXPECT_EQ(e.code, ERR_NO_MEMORY);
  }
}

TEST(Blocks, OldBuildsKeepNoTable) {
  Engine eng(profile::CC42);
  void* b = eng.memory.allocMemory(10);
  EXPECT_EQ(eng.memory.recordedBlocks(), 0u);
  EXPECT_EQ(eng.memory.freeMemory(b), 0);
  int local;
  // Even without a table the layer knows its own blocks, so a foreign address is refused and not
  // released.
  EXPECT_EQ(eng.memory.freeMemory(&local), -1);  // not ours: left alone
}

}  // namespace
}  // namespace vxr::conv
