// Find first / find next: patterns, attribute masks, ".", "..", the end.
#include <sys/xattr.h>

#include <cstdio>
#include <filesystem>

#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos::test {
namespace {

// Runs directory searches through find_first and find_next and reads the results from the disk
// transfer area, or DTA, as a DOS program would. The helper all walks a search to its end and
// returns the names in the order found, so a test can compare a whole listing at once. It points
// the layer at the fixture's own dta buffer; tests about where the DTA lies, or about several at
// once, make the calls themselves.
class Find : public DosTest {
 protected:
  uint8_t dta[DTA_SIZE] = {};
  std::vector<std::string> all(const std::string& pattern, uint16_t attr, uint16_t* end_error = nullptr) {
    dos->set_dta(dta);
    std::vector<std::string> names;
    Status s = dos->find_first(pattern, attr);
    // A match overwrites the one before it in the same buffer, so the name at 1Eh is copied out
    // before the next call.
    for (; s.ok(); s = dos->find_next()) names.push_back(reinterpret_cast<char*>(dta + 0x1E));
    if (end_error) *end_error = s.error;
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(Find, PatternsAndAttributes) {
  c.put("A.TXT", "aaa");
  c.put("B.DAT", "b");
  c.put("NOEXT", "");
  c.put("My Document.txt", "m");
  c.mkdir("SUB");
  c.put("SUB/IN.TXT", "in");
  struct Case { const char* pattern; uint16_t attr; Names names; } cases[] = {
      {"C:\\*.*", 0, {"A.TXT", "B.DAT", "MYDOCU~1.TXT", "NOEXT"}},
      {"C:\\*.*", ATTR_DIRECTORY, {"A.TXT", "B.DAT", "MYDOCU~1.TXT", "NOEXT", "SUB"}},
      {"*.TXT", 0, {"A.TXT", "MYDOCU~1.TXT"}},
      {"C:\\*", 0, {"NOEXT"}},
      {"?.*", 0, {"A.TXT", "B.DAT"}},
      {"C:\\b.dat", 0, {"B.DAT"}},
      {"C:\\SUB", ATTR_DIRECTORY, {"SUB"}},
      {"C:\\SUB", 0, {}},
      {"C:\\SUB\\*.*", ATTR_DIRECTORY, {".", "..", "IN.TXT"}},
      {"C:\\SUB\\*.*", 0, {"IN.TXT"}},
      {"C:\\sub\\*.txt", 0x3F, {"IN.TXT"}},
      {"C:\\*.XYZ", 0, {}},
  };
  // The expected names are sorted, not in the order of creation. A bare * finds just names without
  // an extension, and the dot entries appear in SUB but not in the root.
  for (const auto& k : cases) {
    uint16_t end = 0;
    EXPECT_EQ(all(k.pattern, k.attr, &end), k.names) << k.pattern << " attr " << k.attr;
    EXPECT_EQ(end, ERR_NO_MORE_FILES) << k.pattern;
  }
  uint16_t end = 0;
  EXPECT_TRUE(all("C:\\NODIR\\*.*", 0, &end).empty());
  EXPECT_EQ(end, ERR_PATH_NOT_FOUND);
  EXPECT_TRUE(all("Q:\\*.*", 0, &end).empty());
  EXPECT_EQ(end, ERR_INVALID_DRIVE);
  // The record: attribute, size, name.
  all("C:\\A.TXT", 0);
  // The search above ran to its end, so a new one is started to have the first match's record in
  // the buffer.
  ASSERT_TRUE(dos->find_first("C:\\A.TXT", 0).ok());
  EXPECT_EQ(dta[0x15], ATTR_ARCHIVE);
  // The size is stored low byte first from 1Ah on; its lower half is enough for the 3 bytes of
  // aaa.
  EXPECT_EQ(dta[0x1A] | dta[0x1B] << 8, 3);
  EXPECT_EQ(dos->find_next().error, ERR_NO_MORE_FILES);
}

TEST_F(Find, HiddenAndSystemNeedTheirBits) {
  c.put("SHOWN.TXT", "s");
  c.put("SECRET.TXT", "h");
  if (setxattr(c.at("SHOWN.TXT").c_str(), "user.probe", "", 0, 0) != 0) GTEST_SKIP() << "no user xattrs on /tmp";
  ASSERT_TRUE(dos->set_attributes("C:\\SECRET.TXT", ATTR_HIDDEN).ok());
  EXPECT_EQ(all("*.*", 0), Names{"SHOWN.TXT"});
  // The hidden bit adds hidden files to the ordinary ones; it does not ask for hidden files alone.
  EXPECT_EQ(all("*.*", ATTR_HIDDEN), (Names{"SECRET.TXT", "SHOWN.TXT"}));
  EXPECT_EQ(all("*.*", ATTR_READ_ONLY | ATTR_ARCHIVE), Names{"SHOWN.TXT"});  // those two always match
}

TEST_F(Find, SearchesInTwoDirectoriesInterleave) {
  c.put("X/1.TXT", "");
  c.put("X/2.TXT", "");
  c.put("Y/3.TXT", "");
  c.put("Y/4.TXT", "");
  uint8_t d1[DTA_SIZE], d2[DTA_SIZE];
  dos->set_dta(d1);
  ASSERT_TRUE(dos->find_first("C:\\X\\*.TXT", 0).ok());
  dos->set_dta(d2);
  ASSERT_TRUE(dos->find_first("C:\\Y\\*.TXT", 0).ok());
  // The state of a search goes with its DTA. Switching back to d1 must carry on in X after 1.TXT,
  // although a search in Y was started in between.
  dos->set_dta(d1);
  ASSERT_TRUE(dos->find_next().ok());
  EXPECT_STREQ(reinterpret_cast<char*>(d1 + 0x1E), "2.TXT");
  dos->set_dta(d2);
  ASSERT_TRUE(dos->find_next().ok());
  EXPECT_STREQ(reinterpret_cast<char*>(d2 + 0x1E), "4.TXT");
  // A DTA that never held a search ends at once.
  uint8_t blank[DTA_SIZE] = {};
  dos->set_dta(blank);
  EXPECT_EQ(dos->find_next().error, ERR_NO_MORE_FILES);
}

TEST_F(Find, DefaultDtaIsInThePsp) {
  c.put("Z.TXT", "");
  // The default DTA is at 80h in the PSP, so the name lies at 80h + 1Eh = 9Eh. The helper all is
  // not used here, as it would set another DTA.
  ASSERT_EQ(dos->dta(), arena.far(dos->psp(), 0x80));
  ASSERT_TRUE(dos->find_first("Z.TXT", 0).ok());
  EXPECT_STREQ(reinterpret_cast<char*>(arena.far(dos->psp(), 0x80 + 0x1E)), "Z.TXT");
}

TEST_F(Find, ChangesThroughTheLayerAreSeenAtOnce) {
  c.put("OLD.TXT", "");
  // This first listing is part of the test: if the layer keeps it, the create and the remove below
  // must bring it up to date.
  EXPECT_EQ(all("*.*", 0), Names{"OLD.TXT"});
  auto h = dos->create("NEW.TXT", 0);
  dos->close(h.value);
  EXPECT_EQ(all("*.*", 0), (Names{"NEW.TXT", "OLD.TXT"}));
  dos->remove("OLD.TXT");
  EXPECT_EQ(all("*.*", 0), Names{"NEW.TXT"});
  // And changes from outside, once the directory's time moves on.
  c.put("OUTSIDE.TXT", "");
  // c.put writes to the folder behind the layer's back, so the disk is reset before the next
  // listing.
  dos->disk_reset();
  EXPECT_EQ(all("*.*", 0), (Names{"NEW.TXT", "OUTSIDE.TXT"}));
}

TEST_F(Find, ALargeDirectoryFilledAndEmptiedThroughTheLayer) {
  c.mkdir("MANY");
  for (int i = 0; i < 3000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "C:\\MANY\\F%04d.DAT", i);
    auto h = dos->create(name, 0);
    ASSERT_TRUE(h.ok()) << name;
    dos->close(h.value);
  }
  for (int i = 0; i < 3000; i += 2) {
    char name[32];
    // The names were created in upper case and are removed in lower case, so each removal has to
    // match without regard to case.
    std::snprintf(name, sizeof name, "C:\\MANY\\f%04d.dat", i);
    ASSERT_TRUE(dos->remove(name).ok()) << name;
  }
  Names names = all("C:\\MANY\\*.*", 0);
  // Removing the even numbers from 0 to 2998 takes 1500 of 3000 files, which leaves F0001 to
  // F2999.
  ASSERT_EQ(names.size(), 1500u);
  EXPECT_EQ(names.front(), "F0001.DAT");
  EXPECT_EQ(names.back(), "F2999.DAT");
  // Counts the entries in the Linux folder itself, to show that the removals reached the disk and
  // not just the layer's listing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.at("MANY")), {}), 1500);
}

}  // namespace
}  // namespace vxr::dos::test
