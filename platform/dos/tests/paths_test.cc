// The resolver over temporary drives: truename, errors, case, aliases,
// devices, current directories and the drive root as a wall.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos::test {
namespace {

class Paths : public DosTest {};

TEST_F(Paths, Truename) {
  c.mkdir("A/Sub Dir");
  c.put("B.TXT", "b");
  c.put("A/x.txt", "x");
  dos->chdir("C:\\A");
  struct Case { const char* in; const char* out; } cases[] = {
      {"C:\\A\\..\\..\\B.TXT", "C:\\B.TXT"},  // ".." never climbs above the root
      {"c:/a/./X.TXT", "C:\\A\\X.TXT"},
      {"x.txt", "C:\\A\\X.TXT"},
      {"..\\b.txt", "C:\\B.TXT"},
      {"\\", "C:\\"},
      {"C:", "C:\\A"},
      {"new.txt", "C:\\A\\NEW.TXT"},
      {"longfilename.text", "C:\\A\\longfilename.text"},  // not there: kept whole
      {"C:\\A\\Report.Final", "C:\\A\\Report.Final"},
      {"C:\\A\\Sub Dir\\..\\*.TXT", "C:\\A\\????????.TXT"},
      {"C:\\A\\sub dir", "C:\\A\\SUBDIR~1"},
      {"NUL", "C:/NUL"},
      {"C:\\A\\con.txt", "C:/CON"},
  };
  for (const auto& k : cases) {
    auto t = dos->truename(k.in);
    EXPECT_EQ(t.error, 0) << k.in;
    EXPECT_EQ(t.value, k.out) << k.in;
  }
}

TEST_F(Paths, OpenErrors) {
  c.put("RO.TXT", "r");
  chmod(c.at("RO.TXT").c_str(), 0444);
  c.mkdir("DIR");
  c.put("FILE", "f");
  struct Case { const char* path; uint8_t mode; uint16_t error; } cases[] = {
      {"C:\\MISSING.TXT", OPEN_READ, ERR_FILE_NOT_FOUND},
      {"C:\\NODIR\\X.TXT", OPEN_READ, ERR_PATH_NOT_FOUND},
      {"C:\\FILE\\X.TXT", OPEN_READ, ERR_PATH_NOT_FOUND},  // a file is no directory
      {"C:\\RO.TXT", OPEN_WRITE, ERR_ACCESS_DENIED},
      {"C:\\RO.TXT", OPEN_READ_WRITE, ERR_ACCESS_DENIED},
      {"C:\\RO.TXT", OPEN_READ, ERR_NONE},
      {"C:\\DIR", OPEN_READ, ERR_ACCESS_DENIED},
      {"C:\\", OPEN_READ, ERR_ACCESS_DENIED},
      {"Q:\\X.TXT", OPEN_READ, ERR_INVALID_DRIVE},
      {"1:\\X.TXT", OPEN_READ, ERR_INVALID_DRIVE},
      {"C:\\RO.TXT", 3, ERR_INVALID_ACCESS},
      {"", OPEN_READ, ERR_PATH_NOT_FOUND},
      {"C:\\*.TXT", OPEN_READ, ERR_FILE_NOT_FOUND},
      {"C:\\D?R\\X", OPEN_READ, ERR_PATH_NOT_FOUND},
      {"C:\\...", OPEN_READ, ERR_FILE_NOT_FOUND},
      {"C:\\NODIR\\NUL", OPEN_READ, ERR_PATH_NOT_FOUND},  // "IF EXIST DIR\NUL" tests the directory
  };
  for (const auto& k : cases) {
    EXPECT_EQ(open_error(k.path, k.mode), k.error) << k.path << " mode " << int(k.mode);
    if (k.error) {
      EXPECT_EQ(dos->extended_error().code, k.error) << k.path;
    }
  }
  auto e = dos->extended_error();
  dos->open("C:\\NODIR\\X", OPEN_READ);
  e = dos->extended_error();
  EXPECT_EQ(e.code, ERR_PATH_NOT_FOUND);
  EXPECT_EQ(e.error_class, 8);  // not found
  EXPECT_EQ(e.locus, 2);        // block device
}

TEST_F(Paths, CaseIsIgnoredExactCaseFirst) {
  c.put("ReadMe.Txt", "mixed");
  c.put("Deep/Er/Data.Bin", "deep");
  c.put("twin.txt", "lower");
  c.put("TWIN.TXT", "upper");
  EXPECT_EQ(slurp("C:\\README.TXT"), "mixed");
  EXPECT_EQ(slurp("c:\\readme.txt"), "mixed");
  EXPECT_EQ(slurp("C:\\DEEP\\ER\\DATA.BIN"), "deep");
  EXPECT_EQ(slurp("C:\\twin.txt"), "lower");  // the exact name wins
  EXPECT_EQ(slurp("C:\\TWIN.TXT"), "upper");
  EXPECT_EQ(slurp("C:\\Twin.Txt"), "upper");  // else the first in order
  // The other twin is reachable under its alias.
  EXPECT_EQ(slurp("C:\\TWIN~1.TXT"), "lower");
}

TEST_F(Paths, LongNamesByAliasAndByTheirOwnName) {
  c.put("My Long Report.wp5", "report");
  c.mkdir("Project Files");
  c.put("Project Files/notes.text", "notes");
  uint8_t dta[DTA_SIZE];
  dos->set_dta(dta);
  ASSERT_TRUE(dos->find_first("C:\\MY*.*", 0).ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), "MYLONG~1.WP5");
  EXPECT_EQ(slurp("C:\\MYLONG~1.WP5"), "report");
  EXPECT_EQ(slurp("C:\\mylong~1.wp5"), "report");
  EXPECT_EQ(slurp("C:\\My Long Report.wp5"), "report");
  EXPECT_EQ(slurp("C:\\my long report.WP5"), "report");
  EXPECT_EQ(slurp("C:\\PROJEC~1\\NOTES~1.TEX"), "notes");
  EXPECT_EQ(slurp(c.path + "/Project Files/notes.text"), "<error 3>");  // C: is the drive, not /
  ASSERT_TRUE(dos->chdir("C:\\Project Files").ok());
  EXPECT_EQ(dos->getcwd(3).value, "PROJEC~1");
}

TEST_F(Paths, AnAliasOnceShownKeepsItsNumberForTheRun) {
  c.put("Report One Final.txt", "one");
  auto t = dos->truename("C:\\Report One Final.txt");
  ASSERT_EQ(t.value, "C:\\REPORT~1.TXT");
  // Another program of the run adds a name that sorts first, with the same basis.
  c.put("Report Another.txt", "another");
  dos->drop_caches();
  EXPECT_EQ(slurp("C:\\REPORT~1.TXT"), "one");
  EXPECT_EQ(dos->truename("C:\\Report Another.txt").value, "C:\\REPORT~2.TXT");
  Dos child(arena, config());  // the arena's table is the run's
  EXPECT_EQ(child.truename("C:\\Report One Final.txt").value, "C:\\REPORT~1.TXT");
  // A fresh run numbers by name order alone.
  start(config());
  EXPECT_EQ(dos->truename("C:\\Report Another.txt").value, "C:\\REPORT~1.TXT");
}

TEST_F(Paths, LinuxPathsWorkOnTheSlashDrive) {
  c.put("Some Dir/file.txt", "linux");
  DosConfig cfg = config();
  cfg.drives = "D=" + c.path;
  cfg.linux_cwd = c.path + "/Some Dir";
  start(cfg);
  // C: is "/": the Linux working directory became the current directory.
  EXPECT_EQ(dos->current_drive(), 3);  // D:, the longer root
  EXPECT_EQ(dos->getcwd(0).value, "SOMEDI~1");
  EXPECT_EQ(slurp("file.txt"), "linux");
  EXPECT_EQ(slurp("C:" + c.path + "/Some Dir/file.txt"), "linux");
}

TEST_F(Paths, NothingEscapesTheRoot) {
  TempDir outside;
  outside.put("secret", "SECRET");
  outside.mkdir("sd");
  outside.put("sd/s2", "SECRET2");
  c.put("B.TXT", "inside");
  symlink((outside.path + "/secret").c_str(), c.at("ABS.TXT").c_str());
  std::string rel = "../" + outside.path.substr(outside.path.rfind('/') + 1) + "/secret";
  symlink(rel.c_str(), c.at("REL.TXT").c_str());
  symlink(outside.path.c_str(), c.at("LDIR").c_str());
  symlink("B.TXT", c.at("IN.TXT").c_str());
  symlink((outside.path + "/missing").c_str(), c.at("GONE.TXT").c_str());
  // Whether the file outside exists or not, the answer is that of a missing name.
  struct Case { const char* path; uint16_t error; } cases[] = {
      {"C:\\ABS.TXT", ERR_FILE_NOT_FOUND},       {"C:\\GONE.TXT", ERR_FILE_NOT_FOUND},
      {"C:\\REL.TXT", ERR_FILE_NOT_FOUND},       {"C:\\LDIR\\SECRET", ERR_PATH_NOT_FOUND},
      {"C:\\LDIR\\SD\\S2", ERR_PATH_NOT_FOUND}, {"C:\\LDIR\\NEW", ERR_PATH_NOT_FOUND},
      {"C:\\..\\secret", ERR_FILE_NOT_FOUND},  {"\\..\\..\\LDIR\\secret", ERR_PATH_NOT_FOUND},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(dos->open(k.path, OPEN_READ).error, k.error) << k.path;
    EXPECT_EQ(dos->open(k.path, OPEN_READ_WRITE).error, k.error) << k.path;
    EXPECT_EQ(dos->get_attributes(k.path).error, k.error) << k.path;
  }
  for (const char* p : {"C:\\ABS.TXT", "C:\\REL.TXT", "C:\\LDIR\\SECRET", "C:\\LDIR\\NEW"})
    EXPECT_FALSE(dos->create(p, 0).ok()) << p;
  EXPECT_FALSE(dos->mkdir("C:\\LDIR\\NEW").ok());
  EXPECT_FALSE(dos->remove("C:\\LDIR\\SECRET").ok());
  EXPECT_FALSE(dos->rename("C:\\B.TXT", "C:\\LDIR\\B.TXT").ok());
  EXPECT_FALSE(dos->set_attributes("C:\\ABS.TXT", ATTR_READ_ONLY).ok());
  EXPECT_EQ(outside.get("secret"), "SECRET");
  EXPECT_EQ(outside.get("sd/s2"), "SECRET2");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path), {}), 2);  // nothing made there
  struct stat st;
  ASSERT_EQ(stat(outside.at("secret").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0200, 0u);
  EXPECT_EQ(slurp("C:\\IN.TXT"), "inside");  // a link that stays inside works
  // Find shows no way out either.
  uint8_t dta[DTA_SIZE];
  dos->set_dta(dta);
  std::vector<std::string> names;
  for (Status s = dos->find_first("C:\\*.*", ATTR_DIRECTORY); s.ok(); s = dos->find_next())
    names.push_back(reinterpret_cast<char*>(dta + 0x1E));
  EXPECT_EQ(names, (std::vector<std::string>{"B.TXT", "IN.TXT"}));
}

TEST_F(Paths, SpecialFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo(c.at("PIPE").c_str(), 0644), 0);
  EXPECT_EQ(open_error("C:\\PIPE", OPEN_READ), ERR_ACCESS_DENIED);  // a reader would wait for a writer
  EXPECT_EQ(open_error("C:\\PIPE", OPEN_WRITE), ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->create("C:\\PIPE", 0).error, ERR_ACCESS_DENIED);
}

TEST_F(Paths, CurrentDirectoriesAreSystemWide) {
  c.mkdir("ONE/TWO");
  TempDir d;
  d.mkdir("DD");
  start(config("D=" + d.path));
  ASSERT_TRUE(dos->chdir("ONE\\TWO").ok());
  ASSERT_TRUE(dos->chdir("D:\\DD").ok());  // another drive's directory, current drive unchanged
  EXPECT_EQ(dos->current_drive(), 2);
  EXPECT_EQ(dos->getcwd(0).value, "ONE\\TWO");
  EXPECT_EQ(dos->getcwd(4).value, "DD");
  EXPECT_EQ(dos->chdir("NOWHERE").error, ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos->chdir("Q:\\").error, ERR_INVALID_DRIVE);
  EXPECT_EQ(dos->getcwd(17).error, ERR_INVALID_DRIVE);
  EXPECT_EQ(dos->select_drive(3), 26);
  EXPECT_EQ(dos->current_drive(), 3);
  dos->select_drive(20);  // no such drive: nothing changes
  EXPECT_EQ(dos->current_drive(), 3);
  // A second process on the same arena sees the same state.
  Dos other(arena, config());
  EXPECT_EQ(other.current_drive(), 3);
  EXPECT_EQ(other.getcwd(3).value, "ONE\\TWO");
  EXPECT_EQ(other.rmdir("C:\\ONE\\TWO").error, ERR_CURRENT_DIRECTORY);
  // A directory path DOS cannot hold in 64 bytes is refused.
  std::string deep = "C:\\ONE\\TWO";
  for (int i = 0; i < 8; ++i) {
    deep += "\\ABCDEFGH";
    ASSERT_TRUE(dos->mkdir(deep).ok()) << deep;
  }
  EXPECT_EQ(dos->chdir(deep).error, ERR_PATH_NOT_FOUND);
}

TEST_F(Paths, DevicesInAnyDirectory) {
  c.mkdir("SUB");
  for (const char* p : {"NUL", "C:\\SUB\\NUL.TXT", "nul.dat", "COM2"}) {
    auto h = dos->open(p, OPEN_READ_WRITE);
    ASSERT_TRUE(h.ok()) << p;
    EXPECT_EQ(dos->write(h.value, "abc", 3).value, 3u);
    EXPECT_EQ(dos->read(h.value, nullptr, 10).value, 0u);
    EXPECT_EQ(dos->device_info(h.value).value & 0x80, 0x80);
    dos->close(h.value);
  }
  EXPECT_FALSE(c.has("SUB/NUL.TXT"));
  EXPECT_EQ(dos->create("C:\\SUB\\nul", 0).error, 0);
  EXPECT_FALSE(c.has("SUB/nul"));
  EXPECT_EQ(dos->remove("C:\\NUL").error, ERR_ACCESS_DENIED);
}

// A working directory too deep for DOS's 64 bytes gets a drive of its own:
// relative names still mean it, never the drive root.
TEST_F(Paths, DeepWorkingDirectoryKeepsRelativeNames) {
  std::string deep = "one-long/two-long/three-long/four-long/five-long/six-long/seven-long/eight-long";
  c.put(deep + "/doc.txt", "deep");
  DosConfig cfg = config();
  cfg.drives = "D=" + c.path;
  cfg.linux_cwd = c.path + "/" + deep;
  start(cfg);
  EXPECT_GT(dos->current_drive(), 3);
  EXPECT_EQ(slurp("doc.txt"), "deep");
  auto h = dos->create("NEW.TXT", 0);
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_TRUE(std::filesystem::exists(c.path + "/" + deep + "/NEW.TXT"));
}

// Only files are erased: a FIFO or device node under a drive root stays.
TEST_F(Paths, RemoveRefusesSpecialFiles) {
  ASSERT_EQ(mkfifo((c.path + "/PIPE").c_str(), 0600), 0);
  EXPECT_EQ(dos->remove("C:\\PIPE").error, ERR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::exists(c.path + "/PIPE"));
}

}  // namespace
}  // namespace vxr::dos::test
