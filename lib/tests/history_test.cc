/*
 * Checks the history block, a byte area in which entries of many lists lie one after another,
 * oldest first, and which is edited in place. A list is picked by its key without regard to case,
 * and an upper-case key marks a locked entry. The tests cover adding, eviction by list length and
 * by space, the repair of a damaged image, and a save and load through a file on a mounted drive.
 * Several compare raw bytes, so the layout itself is under test.
 */
#include "lib/history.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/tests/host_rig.h"
#include "tests/support/temp_dir.h"

using namespace vxr;
using namespace vxr::lib;

namespace {

struct Block {
  // The bytes are declared ahead of the History because members are built in this order and h
  // works directly on them.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(HISTORY_BLOCK_SIZE, 0);
  History h{bytes};
};

std::vector<std::string> texts(const History& h, std::string_view key) {
  std::vector<std::string> out;
  for (const HistoryEntry& e : h.list(key)) out.emplace_back(e.text);
  return out;
}

// The image the layout gives: key, text, NUL per entry, an empty string at
// the end, zeros to 4094 bytes.
std::vector<uint8_t> image_of(const std::vector<std::string>& entries) {
  std::vector<uint8_t> img;
  for (const std::string& e : entries) {
    img.insert(img.end(), e.begin(), e.end());
    img.push_back(0);
  }
  // The zero fill also supplies the empty string that ends the entries: it begins right after the
  // last entry's NUL.
  img.resize(HISTORY_FILE_SIZE, 0);
  return img;
}

}  // namespace

TEST(History, AddMovesDuplicatesAndKeepsTheirLock) {
  Block b;
  EXPECT_TRUE(b.h.history_add("*.TXT", "fs="));
  EXPECT_TRUE(b.h.history_add("C:\\OUT", "dp="));
  EXPECT_TRUE(b.h.history_add("*.DOC", "fs="));
  EXPECT_FALSE(b.h.history_add("", "fs="));
  EXPECT_FALSE(b.h.history_add("x", ""));
  // The offset is taken from a fresh list, since adding or moving an entry can shift the others in
  // the block.
  b.h.set_locked(b.h.list("fs=")[0].offset, true);
  EXPECT_TRUE(b.h.history_add("*.txt", "fs="));  // the same text: moves, keeps the lock
  auto l = b.h.list("fs=");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].text, "*.txt");
  EXPECT_TRUE(l[1].locked);
  EXPECT_EQ(l[1].key, "FS=");
  EXPECT_EQ(*b.h.history_newest("fs="), "*.txt");
  EXPECT_FALSE(b.h.history_newest("ws="));
  // The first entry was taken out and put back at the end, so dp= now leads. The new spelling
  // *.txt replaced *.TXT, and the lock shows as FS=.
  EXPECT_EQ(std::vector<uint8_t>(b.bytes.begin(), b.bytes.begin() + HISTORY_FILE_SIZE),
            image_of({"dp=C:\\OUT", "fs=*.DOC", "FS=*.txt"}));
}

TEST(History, SeventeenthEntryEvictsTheOldestUnlocked) {
  Block b;
  for (int i = 0; i < 16; ++i) b.h.history_add("e" + std::to_string(i), "fs=");
  b.h.set_locked(b.h.list("fs=")[0].offset, true);  // e0 is locked
  // A list holds sixteen entries. The search for one to drop starts at the oldest, passes over the
  // locked e0 and takes e1.
  b.h.history_add("e16", "fs=");
  std::vector<std::string> t = texts(b.h, "fs=");
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t[0], "e0");
  EXPECT_EQ(t[1], "e2");  // e1 went
  EXPECT_EQ(t.back(), "e16");
}

TEST(History, RoomComesFromOtherListsButNotLockedOnes) {
  Block b;
  std::string long_text(200, 'x');
  // An entry takes 3 + 201 + 1 = 205 bytes, so the 24 added here would need 4920, more than the
  // 4094-byte image. Both lists stay under sixteen entries, so lack of space alone forces the
  // evictions.
  for (int i = 0; i < 14; ++i) b.h.history_add(long_text + char('a' + i), "dp=");
  b.h.set_locked(b.h.list("dp=")[0].offset, true);
  for (int i = 0; i < 10; ++i) b.h.history_add(long_text + char('a' + i), "ws=");
  // The oldest unlocked entries of any list made room; the locked one stays.
  EXPECT_LE(b.h.end(), HISTORY_AREA_SIZE - 1);
  auto dp = b.h.list("dp=");
  ASSERT_FALSE(dp.empty());
  EXPECT_TRUE(dp[0].locked);
  EXPECT_EQ(b.h.list("ws=").size(), 10u);
  // Everything locked: no room, nothing added.
  Block full;
  // The sixteen entries take 10 * 254 + 6 * 255 = 4070 bytes, so they fit, but another 254 do not.
  // Their keys differ, which keeps the limit per list out of it.
  for (int i = 0; i < 16; ++i) {
    full.h.history_add(std::string(250, char('a' + i)), "k" + std::to_string(i) + "=");
    full.h.set_locked(full.h.entries().back().offset, true);
  }
  EXPECT_FALSE(full.h.history_add(std::string(250, 'z'), "zz="));
}

TEST(History, ADamagedImageLoadsBounded) {
  Block b;
  std::vector<uint8_t> img;
  auto put = [&](std::string s) {
    img.insert(img.end(), s.begin(), s.end());
    img.push_back(0);
  };
  put("fs=A");
  // The literal is split because the d of "dropped" is a hex digit and would otherwise be read as
  // part of the escape.
  put("\x11" "dropped");
  put("no key here");
  for (int i = 0; i < 20; ++i) put("ws=" + std::to_string(i));
  // The bytes go straight into the block, past the checks of history_add, as a damaged file's
  // would.
  std::copy(img.begin(), img.end(), b.bytes.begin());
  // No terminator anywhere to the end of the area.
  std::fill(b.bytes.begin() + long(img.size()), b.bytes.begin() + HISTORY_AREA_SIZE, uint8_t('q'));
  b.h.sanitize_loaded();
  EXPECT_EQ(b.bytes[HISTORY_FILE_SIZE], 0);
  EXPECT_EQ(b.bytes[HISTORY_FILE_SIZE + 1], 0);
  EXPECT_EQ(texts(b.h, "fs="), std::vector<std::string>{"A"});
  std::vector<std::string> ws = texts(b.h, "ws=");
  ASSERT_EQ(ws.size(), 16u);  // the newest sixteen
  // Twenty entries less the sixteen kept leaves 0 to 3 dropped, so the list starts at 4.
  EXPECT_EQ(ws[0], "4");
  for (const HistoryEntry& e : b.h.entries()) EXPECT_NE(e.key.find('='), std::string_view::npos);
}

TEST(History, SaveIsTheImageByteForByte) {
  test_support::TempDir dir;
  dos::DosConfig cfg;
  cfg.drives = "C=" + dir.path();
  cfg.linux_cwd = dir.path();
  cfg.program = dir.path() + "/TEST.EXE";
  host::testing::HostRig rig(25, "", &cfg);
  ConfigurationRecord config = factory_configuration_record();
  config.set_text(CFG_WORK_DIR, CFG_WORK_DIR_SIZE, "C:\\");
  EXPECT_EQ(history_file_path(config), "C:\\VEXRUM.HST");
  Block b;
  b.h.history_add("*.TXT", "fs=");
  b.h.history_add("C:\\OUT", "dp=");
  b.h.set_locked(b.h.list("dp=")[0].offset, true);
  ASSERT_EQ(history_save(*rig.host, config, b.h), 0);
  std::string file = dir.read("VEXRUM.HST");
  // The lock has no field of its own in the file; the upper-case DP= carries it, and so it
  // survives the load below.
  std::vector<uint8_t> want = image_of({"fs=*.TXT", "DP=C:\\OUT"});
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), want);
  // Loaded back as it was.
  Block c;
  ASSERT_EQ(history_load(*rig.host, config, c.h), 0);
  EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + HISTORY_FILE_SIZE), want);
}
