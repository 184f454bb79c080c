// Handles and file functions: create, read, write, seek, sizes, quotas,
// times, attributes, names, labels.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos::test {
namespace {

// Drives the layer's handle and path calls and checks both sides of them: the value or DOS error a
// call returns, and what the Linux folder behind the drive holds afterwards. The tests share the
// fixture's dos object and the folder c, which stands behind drive C:. They plant files through c,
// act through dos, then look through c again, so a wrong answer and a wrong effect on disk show up
// apart. A test that needs another drive calls start with a new configuration before it uses that
// drive. Tables of cases run from top to bottom on one disk state, so a row may depend on the rows
// above it.
class Files : public DosTest {};

// One handle carries its position and the file its size through the steps, so they can't be
// reordered. Ten bytes go in, the cut at 4 leaves 4, growing to 8 leaves 8, and the reads near the
// end fetch those 8.
TEST_F(Files, WriteSeekReadAndZeroByteWrites) {
  auto h = dos->create("C:\\DATA.BIN", 0);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos->write(h.value, "0123456789", 10).value, 10u);
  EXPECT_EQ(dos->seek(h.value, 4, SEEK_FROM_START).value, 4u);
  // A write of 0 bytes cuts the file at the position...
  EXPECT_EQ(dos->write(h.value, nullptr, 0).value, 0u);
  EXPECT_EQ(c.get("DATA.BIN"), "0123");
  // ...and lengthens it past the end.
  EXPECT_EQ(dos->seek(h.value, 8, SEEK_FROM_START).value, 8u);
  EXPECT_EQ(dos->write(h.value, nullptr, 0).value, 0u);
  EXPECT_EQ(c.get("DATA.BIN").size(), 8u);
  // The size is 8 by now: 2 back from the end is 6, and 1 on from there is 7.
  EXPECT_EQ(dos->seek(h.value, -2, SEEK_FROM_END).value, 6u);
  EXPECT_EQ(dos->seek(h.value, 1, SEEK_FROM_CURRENT).value, 7u);
  // From 7, a step of -8 would land at -1. The move by 0 on the next line reads the position back
  // and must still find 7.
  EXPECT_EQ(dos->seek(h.value, -8, SEEK_FROM_CURRENT).error, ERR_SEEK);  // before the start: refused, kept
  EXPECT_EQ(dos->seek(h.value, 0, SEEK_FROM_CURRENT).value, 7u);
  EXPECT_EQ(dos->seek(h.value, 0, 3).error, ERR_INVALID_FUNCTION);
  dos->seek(h.value, 0, SEEK_FROM_START);
  char buf[16];
  // The call asks for 16 and gets the 8 there are. The next read starts at the end and returns 0,
  // which is how a DOS program learns that the file is over.
  EXPECT_EQ(dos->read(h.value, buf, 16).value, 8u);
  EXPECT_EQ(dos->read(h.value, buf, 16).value, 0u);
  EXPECT_TRUE(dos->close(h.value).ok());
  EXPECT_EQ(dos->close(h.value).error, ERR_INVALID_HANDLE);
  EXPECT_EQ(dos->read(77, buf, 1).error, ERR_INVALID_HANDLE);
  // Access modes hold.
  auto r = dos->open("C:\\DATA.BIN", OPEN_READ);
  EXPECT_EQ(dos->write(r.value, "x", 1).error, ERR_ACCESS_DENIED);
  // The handle r is still open, so this open also needs two handles with different access modes to
  // live side by side on one file.
  auto w = dos->open("C:\\DATA.BIN", OPEN_WRITE);
  EXPECT_EQ(dos->read(w.value, buf, 1).error, ERR_ACCESS_DENIED);
}

TEST_F(Files, TwentyHandlesAtMost) {
  c.put("F.TXT", "f");
  std::vector<uint16_t> got;
  // The loop ends through the first refused open. The handles are kept open in got on purpose, as
  // closing them would let it run for ever.
  for (;;) {
    auto h = dos->open("C:\\F.TXT", OPEN_READ);
    if (!h.ok()) {
      EXPECT_EQ(h.error, ERR_TOO_MANY_OPEN);
      break;
    }
    got.push_back(h.value);
  }
  ASSERT_EQ(got.size(), 15u);  // 0-4 are the standard handles
  EXPECT_EQ(got.front(), 5);
  EXPECT_EQ(got.back(), 19);
  // With the table full, 12 becomes the one free number, so the next open has to return it.
  dos->close(12);
  EXPECT_EQ(dos->open("C:\\F.TXT", OPEN_READ).value, 12);  // the lowest free one
  // Closing a standard handle frees its number too.
  dos->close(1);
  EXPECT_EQ(dos->open("C:\\F.TXT", OPEN_READ).value, 1);
}

// Follows a name from what the caller typed to what Linux stores. A new file gets the caller's own
// spelling, while a name that matches an existing file under DOS rules leads to that file and its
// old spelling.
TEST_F(Files, CreateKeepsTheCaseGivenAndFindsTheExistingName) {
  auto h = dos->create("C:\\MixCase.Txt", 0);
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_TRUE(c.has("MixCase.Txt"));
  // A long name is named whole before it exists and created as given, never cut.
  EXPECT_EQ(dos->truename("report-final.asc").value, "C:\\report-final.asc");
  // The answer of truename goes straight back into create, so had it been cut to 8.3 form the new
  // file would have lost its long name for good.
  h = dos->create(dos->truename("report-final.asc").value, 0);
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_TRUE(c.has("report-final.asc"));
  EXPECT_FALSE(c.has("report-f.asc"));
  // The file exists now, so the same question gets its alias: six characters, ~1, and the
  // extension. A path asked for before the create and one asked for after it differ for the same
  // file.
  EXPECT_EQ(dos->truename("C:\\report-final.asc").value, "C:\\REPORT~1.ASC");
  c.put("OLD.TXT", "old content");
  h = dos->create("old.txt", 0);  // the same DOS name: cut to 0, no second file
  ASSERT_TRUE(h.ok());
  dos->write(h.value, "new", 3);
  dos->close(h.value);
  EXPECT_EQ(c.get("OLD.TXT"), "new");
  EXPECT_FALSE(c.has("old.txt"));
  // A blank, a plus sign and a second dot make create fail; the names are not bent into something
  // legal. Just the failure is checked here, not which error it is.
  for (const char* bad : {"C:\\A B.TXT", "C:\\A+B", "C:\\A.B.C"}) EXPECT_FALSE(dos->create(bad, 0).ok()) << bad;
  EXPECT_EQ(dos->create("C:\\NODIR\\X", 0).error, ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos->create("C:\\D", ATTR_DIRECTORY).error, ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->create_new("C:\\OLD.TXT", 0).error, ERR_FILE_EXISTS);
  EXPECT_TRUE(dos->create_new("C:\\FRESH.TXT", 0).ok());
}

// Linux names are UTF-8, DOS names code page 437: a name in 437 is reached by
// its 437 bytes, one outside it by its alias; new names become UTF-8.
TEST_F(Files, NamesTranslateBetweenUtf8AndCodePage437) {
  c.put("caf\u00e9.txt", "cafe");
  // The letter ï has a byte in code page 437, 8Bh, but the check mark has none and turns into an
  // underscore. NA, 8Bh, VE and the underscore make six characters, and ~1 fills the eight.
  c.put("na\u00efve\u2713.txt", "check");
  std::string got(8, '\0');
  // Gives a failed open back as text, so a mismatch prints the DOS error code instead of an empty
  // string. It reads at most 8 bytes, the size of got, which is enough for the two contents used
  // here.
  auto read_all = [&](const std::string& path) -> std::string {
    auto h = dos->open(path, 0);
    if (!h.ok()) return "<error " + std::to_string(h.error) + ">";
    auto n = dos->read(h.value, got.data(), uint32_t(got.size()));
    dos->close(h.value);
    return got.substr(0, n.value);
  };
  EXPECT_EQ(read_all("C:\\CAF\x82.TXT"), "cafe");
  // A hex escape in C++ swallows as many hex digits as follow it. It ends here because V is not
  // one; a letter from A to F in that place would need the string split.
  EXPECT_EQ(read_all("C:\\NA\x8BVE_~1.TXT"), "check");
  // The ASCII letters go to upper case, but 82h stays as it is, though code page 437 has a capital
  // É at 90h.
  EXPECT_EQ(dos->truename("C:\\caf\x82.txt").value, "C:\\CAF\x82.TXT");
  auto h = dos->create("C:\\r\x82sum\x82.doc", 0);
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_TRUE(c.has("r\u00e9sum\u00e9.doc"));
}

// An existing Linux file named like a device is the file; the device only
// where no such file exists.
TEST_F(Files, AnExistingFileBeatsADeviceName) {
  c.put("aux.c", "int x;");
  c.put("con.txt", "text");
  std::string got(16, '\0');
  auto h = dos->open("C:\\AUX.C", 0);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos->read(h.value, got.data(), 16).value, 6u);
  EXPECT_EQ(got.substr(0, 6), "int x;");
  // Bit 7 of the device information word is set for a character device and clear for a file on a
  // disk.
  EXPECT_EQ(dos->device_info(h.value).value & 0x80, 0);  // a file, not a device
  dos->close(h.value);
  h = dos->create("con.txt", 0);  // cut to 0 like any file
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_EQ(c.get("con.txt"), "");
  // AUX.C lies in the folder and AUX.X does not. The extension counts when a file is looked for,
  // but not when the name is matched against a device.
  h = dos->open("C:\\AUX.X", 0);  // no such file: the device
  ASSERT_TRUE(h.ok());
  EXPECT_NE(dos->device_info(h.value).value & 0x80, 0);
  dos->close(h.value);
  EXPECT_FALSE(c.has("AUX.X"));
}

// The rows share one disk. The first two need HAVE.TXT with its old content and the third empties
// it; NEW.TXT must be missing for the fourth, is made by the fifth, and must survive the bad
// action code of the sixth.
TEST_F(Files, ExtendedOpenActions) {
  c.put("HAVE.TXT", "have");
  struct Case { const char* path; uint16_t action; uint16_t error; uint16_t did; const char* after; } cases[] = {
      {"C:\\HAVE.TXT", EXT_IF_EXISTS_OPEN, ERR_NONE, EXT_OPENED, "have"},
      {"C:\\HAVE.TXT", EXT_IF_EXISTS_FAIL | EXT_IF_MISSING_CREATE, ERR_FILE_EXISTS, 0, "have"},
      {"C:\\HAVE.TXT", EXT_IF_EXISTS_REPLACE, ERR_NONE, EXT_REPLACED, ""},
      {"C:\\NEW.TXT", EXT_IF_EXISTS_OPEN, ERR_FILE_NOT_FOUND, 0, nullptr},
      {"C:\\NEW.TXT", EXT_IF_EXISTS_OPEN | EXT_IF_MISSING_CREATE, ERR_NONE, EXT_CREATED, ""},
      {"C:\\NEW.TXT", 0x03, ERR_INVALID_FUNCTION, 0, ""},
  };
  for (const auto& k : cases) {
    auto r = dos->extended_open(k.path, OPEN_READ_WRITE | EXT_NO_CRITICAL, 0, k.action);
    EXPECT_EQ(r.error, k.error) << k.path << " " << k.action;
    if (r.ok()) {
      // The action taken is compared after a success, so the 0 in the failing rows is just a
      // filler.
      EXPECT_EQ(r.value.action, k.did) << k.path;
      dos->close(r.value.handle);
    }
    std::string name = std::string(k.path).substr(3);
    // A null in the table means the file must not be there at all, while an empty string means it
    // is expected with no content.
    if (k.after) EXPECT_EQ(c.get(name), k.after) << k.path;
    else EXPECT_FALSE(c.has(name)) << k.path;
  }
}

// The quota is 4096 bytes and a cluster is one sector of 512, so the drive has 4096 / 512 = 8
// clusters. Space is reported in whole clusters but handed out by the byte, and the numbers below
// are picked to show the difference.
TEST_F(Files, QuotaDriveWritesWhatFitsWithCarryClear) {
  TempDir a;
  start(config("A=" + a.path + ",quota=4096,geom=1:512"));
  auto f = dos->disk_free(1);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value.free_clusters, 8);
  EXPECT_EQ(f.value.bytes_per_sector, 512);
  auto h = dos->create("A:\\BIG.DAT", 0);
  ASSERT_TRUE(h.ok());
  std::string data(3000, 'x');
  EXPECT_EQ(dos->write(h.value, data.data(), 1000).value, 1000u);
  // 1000 bytes need two clusters, 1024 bytes with the unused tail, so 8 - 2 = 6 stay free.
  EXPECT_EQ(dos->disk_free(1).value.free_clusters, 6);
  auto w = dos->write(h.value, data.data(), 3000);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.value, 3000u);
  // 1000 + 3000 = 4000 bytes are stored, which leaves 4096 - 4000 = 96 for this write. They fit in
  // the tail of the eighth cluster.
  w = dos->write(h.value, data.data(), 3000);
  EXPECT_TRUE(w.ok());  // the disk is full: a short count, no error
  EXPECT_EQ(w.value, 96u);
  EXPECT_EQ(dos->write(h.value, data.data(), 10).value, 0u);
  EXPECT_EQ(dos->disk_free(1).value.free_clusters, 0);
  // A 0-byte write past the end cannot grow a full disk's file.
  dos->seek(h.value, 9000, SEEK_FROM_START);
  // Position 9000 lies past the quota. The call reports 0 either way, so the proof is the size of
  // 4096 checked after the close.
  EXPECT_EQ(dos->write(h.value, nullptr, 0).value, 0u);
  dos->close(h.value);
  EXPECT_EQ(a.get("BIG.DAT").size(), 4096u);
  ASSERT_TRUE(dos->remove("A:\\BIG.DAT").ok());
  EXPECT_EQ(dos->disk_free(1).value.free_clusters, 8);
}

TEST_F(Files, DiskFreeOfALinuxDriveStaysWithinSixteenBits) {
  auto f = dos->disk_free(0);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value.bytes_per_sector, 512);
  // The host's real disk space is not known, so just the relation between the two numbers can be
  // tested.
  EXPECT_GE(f.value.total_clusters, f.value.free_clusters);
  // Drive numbers count from 1 here, with 0 for the current drive, so 9 is I:, which is not set
  // up. DOS programs look for FFFFh in this field, so the value must be filled in even though the
  // call fails.
  EXPECT_EQ(dos->disk_free(9).value.sectors_per_cluster, 0xFFFF);
  EXPECT_EQ(dos->disk_free(9).error, ERR_INVALID_DRIVE);
}

TEST_F(Files, FileTimesRoundTripInTwoSecondSteps) {
  // DOS times are local times, and the check of st_mtime below expects seconds for UTC. Without
  // the fixed zone it would depend on the machine; tzset makes the C library take up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  auto h = dos->create("C:\\T.TXT", 0);
  ASSERT_TRUE(h.ok());
  // Seven bits of years since 1980, four of month, five of day: 2005-07-14 is 25 << 9 | 7 << 5 |
  // 14 = 32EEh.
  auto word_date = [](int y, int m, int d) { return uint16_t((y - 1980) << 9 | m << 5 | d); };
  // Five bits of hours, six of minutes, five of half seconds: 13:05:02 is 13 << 11 | 5 << 5 | 1 =
  // 68A1h. An odd second can't be stored, so the cases use even ones.
  auto word_time = [](int h, int m, int s) { return uint16_t(h << 11 | m << 5 | s / 2); };
  FileTime cases[] = {
      {word_time(0, 0, 0), word_date(1980, 1, 1)},
      {word_time(12, 34, 58), word_date(1992, 2, 29)},
      {word_time(23, 59, 58), word_date(2099, 12, 31)},
      {word_time(13, 5, 2), word_date(2005, 7, 14)},
  };
  // The last row is the time left on the file, and the st_mtime check after the close relies on
  // it. A row added behind it changes the number expected there.
  for (const auto& t : cases) {
    ASSERT_TRUE(dos->set_file_time(h.value, t).ok());
    auto back = dos->get_file_time(h.value);
    EXPECT_EQ(back.value.time, t.time);
    EXPECT_EQ(back.value.date, t.date);
  }
  dos->close(h.value);
  struct stat st;
  stat(c.at("T.TXT").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1121346302);  // 2005-07-14 13:05:02 UTC, kept by the close
  EXPECT_EQ(file_time_from_unix(0).date, word_date(1980, 1, 1));  // before 1980: the first day
}

TEST_F(Files, AttributesReadOnlyAndHidden) {
  c.put("A.TXT", "a");
  c.mkdir("D");
  EXPECT_EQ(dos->get_attributes("C:\\D").value & ATTR_DIRECTORY, ATTR_DIRECTORY);
  EXPECT_EQ(dos->get_attributes("C:\\NONE").error, ERR_FILE_NOT_FOUND);
  ASSERT_TRUE(dos->set_attributes("C:\\A.TXT", ATTR_READ_ONLY).ok());
  EXPECT_EQ(dos->get_attributes("C:\\A.TXT").value & ATTR_READ_ONLY, ATTR_READ_ONLY);
  EXPECT_EQ(open_error("C:\\A.TXT", OPEN_WRITE), ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->remove("C:\\A.TXT").error, ERR_ACCESS_DENIED);
  // The refusal has to come before the file is cut to 0; the content check on the next line would
  // catch the wrong order.
  EXPECT_EQ(dos->create("C:\\A.TXT", 0).error, ERR_ACCESS_DENIED);
  EXPECT_EQ(c.get("A.TXT"), "a");
  ASSERT_TRUE(dos->set_attributes("C:\\A.TXT", 0).ok());
  EXPECT_EQ(open_error("C:\\A.TXT", OPEN_WRITE), 0);
  EXPECT_EQ(dos->set_attributes("C:\\A.TXT", ATTR_DIRECTORY).error, ERR_ACCESS_DENIED);
  // Hidden, system and archive need user xattrs on the file system.
  if (setxattr(c.at("A.TXT").c_str(), "user.probe", "", 0, 0) != 0) GTEST_SKIP() << "no user xattrs on /tmp";
  ASSERT_TRUE(dos->set_attributes("C:\\A.TXT", ATTR_HIDDEN | ATTR_SYSTEM).ok());
  // The whole value is compared, with no mask. Setting attributes replaces the old set, so the
  // archive bit is absent until the write below brings it back.
  EXPECT_EQ(dos->get_attributes("C:\\A.TXT").value, ATTR_HIDDEN | ATTR_SYSTEM);
  auto h = dos->open("C:\\A.TXT", OPEN_WRITE);
  dos->write(h.value, "b", 1);
  dos->close(h.value);  // a written file is marked for backup
  EXPECT_EQ(dos->get_attributes("C:\\A.TXT").value, ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE);
}

TEST_F(Files, ReplaceTakesTheOldNameInOneStep) {
  c.put("NEW.TMP", "new");
  c.put("Old.zip", "old");
  c.mkdir("D");
  c.put("SECOND.TMP", "second");
  start(config());
  // Over an existing file, under that file's own Linux name.
  EXPECT_EQ(dos->replace("C:\\NEW.TMP", "C:\\OLD.ZIP").error, ERR_NONE);
  EXPECT_EQ(c.get("Old.zip"), "new");
  EXPECT_FALSE(std::filesystem::exists(c.at("NEW.TMP")));
  // A new name when there is none; a folder is never replaced.
  EXPECT_EQ(dos->replace("C:\\SECOND.TMP", "C:\\FRESH.ZIP").error, ERR_NONE);
  EXPECT_EQ(c.get("FRESH.ZIP"), "second");
  // This call and the next are refused and must leave the source untouched, so FRESH.ZIP is read
  // once more after them.
  EXPECT_EQ(dos->replace("C:\\FRESH.ZIP", "C:\\D").error, ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->replace("C:\\NONE", "C:\\X").error, ERR_FILE_NOT_FOUND);
  EXPECT_EQ(c.get("FRESH.ZIP"), "second");
}

TEST_F(Files, DeleteRenameAndDirectories) {
  c.put("A.TXT", "a");
  c.put("B.TXT", "b");
  c.mkdir("D");
  TempDir other;
  start(config("E=" + other.path));
  struct Case { const char* from; const char* to; uint16_t error; } renames[] = {
      {"C:\\A.TXT", "C:\\B.TXT", ERR_ACCESS_DENIED},
      {"C:\\A.TXT", "b.txt", ERR_ACCESS_DENIED},  // the same DOS name
      {"C:\\A.TXT", "E:\\A.TXT", ERR_NOT_SAME_DEVICE},
      {"C:\\NONE", "C:\\X", ERR_FILE_NOT_FOUND},
      {"C:\\A.TXT", "C:\\NODIR\\X", ERR_PATH_NOT_FOUND},
      {"C:\\A.TXT", "C:\\D\\Moved.txt", ERR_NONE},
      {"C:\\D", "C:\\Dir2", ERR_NONE},
  };
  // The refused renames come first because they need A.TXT in its place. The sixth moves it into
  // D, and the seventh renames D with the file inside, so it turns up as Dir2/Moved.txt.
  for (const auto& r : renames) EXPECT_EQ(dos->rename(r.from, r.to).error, r.error) << r.from << " -> " << r.to;
  EXPECT_EQ(c.get("Dir2/Moved.txt"), "a");
  EXPECT_EQ(dos->remove("C:\\B.TXT").error, ERR_NONE);
  EXPECT_EQ(dos->remove("C:\\B.TXT").error, ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos->remove("C:\\DIR2").error, ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->mkdir("C:\\DIR2").error, ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->mkdir("C:\\NODIR\\X").error, ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos->rmdir("C:\\DIR2").error, ERR_ACCESS_DENIED);  // not empty
  // A missing directory is reported as a path not found, whereas remove calls a missing file a
  // file not found.
  EXPECT_EQ(dos->rmdir("C:\\NODIR").error, ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos->rmdir("C:\\").error, ERR_ACCESS_DENIED);
  EXPECT_TRUE(dos->mkdir("C:\\NewDir").ok());
  EXPECT_TRUE(c.has("NewDir"));
  EXPECT_TRUE(dos->rmdir("C:\\NEWDIR").ok());
  EXPECT_FALSE(c.has("NewDir"));
}

TEST_F(Files, ReadOnlyDriveRefusesWrites) {
  TempDir r;
  r.put("X.TXT", "x");
  start(config("R=" + r.path + ",ro"));
  EXPECT_EQ(dos->create("R:\\N.TXT", 0).error, ERR_ACCESS_DENIED);
  // Opening for writing is refused at once, not at the first write; reading the same file still
  // works.
  EXPECT_EQ(open_error("R:\\X.TXT", OPEN_READ_WRITE), ERR_ACCESS_DENIED);
  EXPECT_EQ(open_error("R:\\X.TXT", OPEN_READ), 0);
  EXPECT_EQ(dos->remove("R:\\X.TXT").error, ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->mkdir("R:\\D").error, ERR_ACCESS_DENIED);
}

// Two ways of counting drives meet here. is_fixed and delete_volume_label take 1 for A:, while
// drives().drive and change_disk take 0 for it.
TEST_F(Files, VolumeLabels) {
  TempDir a;
  start(config("A=" + a.path + ",removable"));
  EXPECT_EQ(dos->is_fixed(1).value, 0);
  EXPECT_EQ(dos->is_fixed(3).value, 1);
  EXPECT_EQ(dos->is_fixed(5).error, ERR_INVALID_DRIVE);
  uint8_t dta[DTA_SIZE];
  // The searches write their results into this buffer: the attribute at 15h and the name, ended by
  // a zero, at 1Eh. It must stay in scope as long as they use it.
  dos->set_dta(dta);
  EXPECT_EQ(dos->find_first("A:*.*", ATTR_VOLUME).error, ERR_NO_MORE_FILES);
  auto h = dos->create("A:PKBACK#.001", ATTR_VOLUME);
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_EQ(dos->create("A:OTHER", ATTR_VOLUME).error, ERR_ACCESS_DENIED);  // one label a disk
  ASSERT_TRUE(dos->find_first("A:\\*.*", ATTR_VOLUME).ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), "PKBACK#.001");
  EXPECT_EQ(dta[0x15], ATTR_VOLUME);
  // The drive keeps the label as 11 characters without a dot, the first part padded to eight:
  // PKBACK#, one blank, 001. The length is given because a full field need not have a zero behind
  // it.
  EXPECT_EQ(std::string(dos->drives().drive(0).label, 11), "PKBACK# 001");
  EXPECT_TRUE(a.get("PKBACK#.001").empty());  // a label is no file
  ASSERT_TRUE(dos->delete_volume_label(1).ok());
  EXPECT_EQ(dos->find_first("A:*.*", ATTR_VOLUME).error, ERR_NO_MORE_FILES);
  // Another disk in the drive brings its own label.
  TempDir disk2;
  ASSERT_TRUE(dos->change_disk(0, disk2.path, "PKBACK# 002"));
  ASSERT_TRUE(dos->find_first("A:*.*", ATTR_VOLUME).ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), "PKBACK#.002");
}

// Ordinary files get 0666 less the umask, as any program's; temporary ones
// (5Ah, and 5Bh unless an ordinary file is asked for) are the user's alone.
TEST_F(Files, TemporaryFilesArePrivateOrdinaryFilesFollowTheUmask) {
  // The mask belongs to the whole process, so the old one is kept and put back at the end. With
  // 022, an ordinary file gets 0666 & ~022 = 0644.
  mode_t old_mask = umask(022);
  struct Case { const char* name; uint16_t attr; char call; mode_t mode; } cases[] = {
      {"ORD.TXT", 0, 'c', 0644},   {"NEW.TMP", 0, 'n', 0600},    {"NEWRO.TMP", ATTR_READ_ONLY, 'n', 0400},
      {"NEWORD.TXT", 0, 'o', 0644}, {"EXT.TXT", 0, 'x', 0644},
  };
  for (const auto& k : cases) {
    std::string path = std::string("C:\\") + k.name;
    Result<uint16_t> r;
    if (k.call == 'c') r = dos->create(path, k.attr);
    if (k.call == 'n') r = dos->create_new(path, k.attr);
    if (k.call == 'o') r = dos->create_new(path, k.attr, NewFile::ORDINARY);
    if (k.call == 'x') {
      auto x = dos->extended_open(path, OPEN_READ_WRITE, k.attr, EXT_IF_MISSING_CREATE);
      // extended_open returns the action along with the handle. This keeps the error and the
      // handle, so the checks below serve the four kinds of call alike.
      r = {x.error, x.value.handle};
    }
    ASSERT_TRUE(r.ok()) << k.name;
    dos->close(r.value);
    struct stat st;
    ASSERT_EQ(lstat(c.at(k.name).c_str(), &st), 0) << k.name;
    EXPECT_EQ(st.st_mode & 0777, k.mode) << k.name;
  }
  auto t = dos->create_temporary("C:\\", 0);
  ASSERT_TRUE(t.ok());
  dos->close(t.value.handle);
  struct stat st;
  ASSERT_EQ(lstat(c.at(t.value.path.substr(3)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  umask(old_mask);
}

// A name that exists is never followed: a planted link (to a file, or to
// nothing) or the name in another case makes 5Bh fail with 50h.
TEST_F(Files, CreateNewNeverFollowsANameThatExists) {
  c.put("VICTIM.TXT", "keep");
  symlink(c.at("VICTIM.TXT").c_str(), c.at("LINK.TMP").c_str());
  symlink(c.at("NOWHERE").c_str(), c.at("DANGLE.TMP").c_str());
  c.put("lower.tmp", "");
  // LOWER.TMP is free for Linux but taken for DOS, since lower.tmp differs in case alone. NUL is
  // refused as well, as a device name counts as existing.
  for (const char* name : {"C:\\LINK.TMP", "C:\\DANGLE.TMP", "C:\\LOWER.TMP", "NUL"})
    EXPECT_EQ(dos->create_new(name, 0).error, ERR_FILE_EXISTS) << name;
  EXPECT_EQ(c.get("VICTIM.TXT"), "keep");
  // A create that followed the dangling link would have made its target, NOWHERE.
  EXPECT_FALSE(c.has("NOWHERE"));
  struct stat st;
  // lstat looks at the link itself, where stat would report on VICTIM.TXT behind it.
  ASSERT_EQ(lstat(c.at("LINK.TMP").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Files, CreateTemporaryNamesFromTheClockAndPassesOverNamesTaken) {
  // 1994-01-01 10:20:30: date word 1C21h, time word 528Fh.
  dos->hooks().clock = [] { return DosDateTime{{1994, 1, 1, 6}, {10, 20, 30, 0}}; };
  c.mkdir("WORK");
  c.put("VICTIM.TXT", "keep");
  symlink(c.at("VICTIM.TXT").c_str(), c.at("WORK/1C21528F").c_str());  // the first name: planted
  c.put("WORK/1c215290", "");                                          // the second, in another case
  auto t = dos->create_temporary("C:\\WORK\\", 0);
  ASSERT_TRUE(t.ok()) << t.error;
  // 1C21528F is taken by the link and 1C215290 by the lower-case file, so counting up reaches
  // 1C215291.
  EXPECT_EQ(t.value.path, "C:\\WORK\\1C215291");
  EXPECT_EQ(dos->write(t.value.handle, "tmp", 3).value, 3u);
  dos->close(t.value.handle);
  EXPECT_EQ(c.get("WORK/1C215291"), "tmp");
  EXPECT_EQ(c.get("VICTIM.TXT"), "keep");
  // Another call in the same second makes another name; the directory text
  // is kept as given, with a separator put behind it when it has none.
  ASSERT_TRUE(dos->chdir("WORK").ok());
  struct Case { const char* dir; const char* prefix; } dirs[] = {
      {"C:\\WORK", "C:\\WORK\\"}, {"", ""}, {"C:", "C:"}, {"c:/work/", "c:/work/"}};
  std::set<std::string> names{t.value.path.substr(8)};
  for (const auto& d : dirs) {
    auto u = dos->create_temporary(d.dir, ATTR_READ_ONLY);
    ASSERT_TRUE(u.ok()) << d.dir;
    dos->close(u.value.handle);
    EXPECT_EQ(u.value.path.rfind(d.prefix, 0), 0u) << u.value.path;
    std::string name = u.value.path.substr(std::strlen(d.prefix));
    EXPECT_EQ(name.size(), 8u) << u.value.path;
    // insert reports false for a name already in the set, which starts with the one made above.
    // With the clock standing still, just the counting up keeps the names apart.
    EXPECT_TRUE(names.insert(name).second) << u.value.path;
    EXPECT_TRUE(c.has("WORK/" + name)) << u.value.path;
    EXPECT_EQ(dos->get_attributes(u.value.path).value & ATTR_READ_ONLY, ATTR_READ_ONLY) << u.value.path;
  }
  TempDir r;
  start(config("R=" + r.path + ",ro"));
  c.put("FILE.TXT", "");
  struct Bad { const char* dir; uint16_t attr; uint16_t error; } bad[] = {
      {"C:\\NODIR\\", 0, ERR_PATH_NOT_FOUND}, {"C:\\FILE.TXT\\", 0, ERR_PATH_NOT_FOUND},
      {"C:\\", ATTR_DIRECTORY, ERR_ACCESS_DENIED}, {"C:\\", ATTR_VOLUME, ERR_ACCESS_DENIED},
      {"R:\\", 0, ERR_ACCESS_DENIED}, {"Q:\\", 0, ERR_INVALID_DRIVE}};
  // A file used as a directory gives the same error as a missing one, and a request for a
  // directory or a label is turned down as access denied.
  for (const auto& b : bad) EXPECT_EQ(dos->create_temporary(b.dir, b.attr).error, b.error) << b.dir;
}

TEST_F(Files, SameFileByHandles) {
  c.put("A.TXT", "a");
  c.put("B.TXT", "a");
  c.put("Long Name.txt", "l");
  ASSERT_EQ(link(c.at("A.TXT").c_str(), c.at("HARD.TXT").c_str()), 0);
  // Opens both names, asks, and closes both again, so the many calls below don't use up the handle
  // table.
  auto same = [&](const char* x, const char* y) {
    auto hx = dos->open(x, OPEN_READ), hy = dos->open(y, OPEN_READ);
    EXPECT_TRUE(hx.ok() && hy.ok()) << x << " " << y;
    auto r = dos->same_file(hx.value, hy.value);
    EXPECT_TRUE(r.ok());
    dos->close(hx.value);
    dos->close(hy.value);
    return r.value;
  };
  EXPECT_TRUE(same("C:\\A.TXT", "a.txt"));
  EXPECT_TRUE(same("C:\\A.TXT", "C:\\HARD.TXT"));
  EXPECT_TRUE(same("C:\\LONGNA~1.TXT", "Long Name.txt"));
  // B.TXT holds the same byte as A.TXT, so an answer based on content would be wrong here.
  EXPECT_FALSE(same("C:\\A.TXT", "C:\\B.TXT"));
  EXPECT_FALSE(same("C:\\A.TXT", "NUL"));
  // A device stays the same device whatever path and extension are put round its name.
  EXPECT_TRUE(same("NUL", "C:\\X\\..\\NUL.TXT"));
  // Handle 0 is a standard handle and open, 19 is not; one bad handle of the two is enough for the
  // error.
  EXPECT_EQ(dos->same_file(0, 19).error, ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace vxr::dos::test
