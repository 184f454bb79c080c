// Members into a Linux directory: nothing outside it, no device names, no
// symbolic link followed, and a replaced file either whole or untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "zip/engine/safe_extract.h"
#include "zip/engine/tests/test_support.h"
#include "zip/engine/zip_layout.h"

using namespace vxr::zip;
using namespace vxr::zip::test;
namespace fs = std::filesystem;

namespace {

Bytes slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

size_t files_below(const fs::path& p) {
  size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(p)) n += e.is_regular_file() || e.is_symlink();
  return n;
}

// Walks the archive and extracts every entry as it is read, with its
// Unicode path; the statuses by stored name.
std::vector<std::pair<std::string, uint16_t>> extract_archive(const TempDir& dir, const FixtureArchive& fa,
                                                              const std::string& destination) {
  EngineRun run;
  std::vector<std::pair<std::string, uint16_t>> st;
  if (run.open(dir.write("a.zip", fa.build())) != 0) return st;
  SafeExtractor x(run.engine);
  if (x.open_destination(destination.c_str()) != 0) return st;
  Bytes buffer(0xFFFF);
  for (uint16_t cmd = ZIP_CMD_FIRST_ENTRY;; cmd = ZIP_CMD_NEXT_ENTRY) {
    ZipArgs a;
    a.pointer = buffer.data();
    a.length = 0xFFFF;
    if (run.command(cmd, a) != 0) break;
    const std::string unicode = run.engine.unicode_name;
    st.emplace_back(std::string(buffer.begin() + CEN_FIXED_SIZE,
                                buffer.begin() + CEN_FIXED_SIZE + get16(&buffer[CEN_NAME_LENGTH])),
                    x.extract(buffer.data(), unicode));
  }
  return st;
}

}  // namespace

TEST(SafeExtract, RefusedNamesWriteNothing) {
  struct Case {
    const char* name;
    bool refused;
  } cases[] = {
      {"../x", true},        {"/etc/x", true},        {"\\x", true},         {"C:x", true},
      {"a/../../x", true},   {"a\\..\\..\\x", true},  {"CON", true},         {"sub/aux.txt", true},
      {"LPT1.DOC/x", true},  {"nul", true},           {"ok/fine.txt", false}, {"com5", false},
      {"console.txt", false}, {"..x/y", false},
  };
  FixtureArchive fa;
  for (const auto& c : cases) fa.members.push_back(stored(c.name, to_bytes("payload")));
  TempDir dir;
  const std::string target = dir.path() + "/out/target";
  fs::create_directories(target);
  auto st = extract_archive(dir, fa, target);
  ASSERT_EQ(st.size(), std::size(cases));
  size_t kept = 0;
  for (size_t i = 0; i < st.size(); ++i) {
    EXPECT_EQ(st[i].second, cases[i].refused ? ZIP_MSG_BAD_DIRECTORY_SIZE : 0) << cases[i].name;
    kept += !cases[i].refused;
  }
  EXPECT_EQ(files_below(dir.path() + "/out"), kept);
  EXPECT_TRUE(fs::exists(target + "/ok/fine.txt"));
}

// A symbolic link in the destination is never followed, whether it stands
// for a directory of the member's path or for the member itself.
TEST(SafeExtract, SymbolicLinksAreNotFollowed) {
  TempDir dir;
  const std::string target = dir.path() + "/target", outside = dir.path() + "/outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  std::ofstream(outside + "/file") << "outside";
  fs::create_directory_symlink(outside, target + "/link");
  fs::create_symlink(outside + "/file", target + "/file");
  FixtureArchive fa;
  fa.members.push_back(stored("link/planted", to_bytes("payload")));
  fa.members.push_back(stored("file", to_bytes("member")));
  auto st = extract_archive(dir, fa, target);
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].second, 4);  // "Unable to make directory"
  EXPECT_EQ(st[1].second, 0);
  EXPECT_FALSE(fs::exists(outside + "/planted"));
  EXPECT_EQ(slurp(outside + "/file"), to_bytes("outside"));
  EXPECT_FALSE(fs::is_symlink(target + "/file"));
  EXPECT_EQ(slurp(target + "/file"), to_bytes("member"));
}

// An existing file is replaced by a new one only when the member extracted
// whole; a failed member leaves it as it was; no temporary file stays.
TEST(SafeExtract, ReplacementIsWholeOrNothing) {
  TempDir dir;
  const std::string target = dir.path() + "/target";
  fs::create_directories(target + "/d");
  std::ofstream(target + "/d/good.txt") << "old good";
  std::ofstream(target + "/d/bad.txt") << "old bad";
  fs::create_hard_link(target + "/d/good.txt", dir.path() + "/other-name");
  FixtureArchive fa;
  fa.members.push_back(deflated("d/good.txt", sample_data(4000, 0)));
  fa.members.push_back(deflated("d/bad.txt", sample_data(4000, 0)));
  fa.members[1].crc ^= 1;
  fa.members[1].local_crc = fa.members[1].crc;
  auto st = extract_archive(dir, fa, target);
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].second, 0);
  EXPECT_EQ(st[1].second, ZIP_MSG_WRONG_CRC);
  EXPECT_EQ(slurp(target + "/d/good.txt"), sample_data(4000, 0));
  EXPECT_EQ(slurp(target + "/d/bad.txt"), to_bytes("old bad"));
  // The old file was replaced, not written over: its other name keeps it.
  EXPECT_EQ(slurp(dir.path() + "/other-name"), to_bytes("old good"));
  EXPECT_EQ(files_below(target), 2u);
}

// A directory target is never exchanged for a file.
TEST(SafeExtract, DirectoryInTheWayIsAFailure) {
  TempDir dir;
  const std::string target = dir.path() + "/target";
  fs::create_directories(target + "/name/inside");
  FixtureArchive fa;
  fa.members.push_back(stored("name", to_bytes("file")));
  auto st = extract_archive(dir, fa, target);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].second, 8);  // "Unable to rename file"
  EXPECT_TRUE(fs::is_directory(target + "/name/inside"));
  EXPECT_EQ(files_below(target), 0u);
}

// A Unicode path extra field record for a stored name.
Bytes unicode_path_record(const std::string& stored, const std::string& utf8, uint32_t crc_change = 0) {
  Bytes r = {0x75, 0x70, 0, 0, 1};
  put16(&r[2], uint16_t(5 + utf8.size()));
  Bytes crc(4);
  put32(crc.data(), zlib_crc(to_bytes(stored)) ^ crc_change);
  r.insert(r.end(), crc.begin(), crc.end());
  r.insert(r.end(), utf8.begin(), utf8.end());
  return r;
}

// Names reach Linux as UTF-8: a Unicode path or a name flagged UTF-8 as it
// is, a code page 437 name translated; a Unicode path made for another name
// is passed by, and one that would leave the destination is refused.
TEST(SafeExtract, MemberNamesBecomeUtf8) {
  struct Case {
    std::string stored;
    uint16_t flags;
    Bytes extra;
    std::string linux_name;  // empty: refused
  } cases[] = {
      {"caf\x82.txt", 0, {}, "caf\xC3\xA9.txt"},
      {"\xA5" "and\xA3\\se\xA4" "al.txt", 0, {}, "\xC3\x91" "and\xC3\xBA/se\xC3\xB1" "al.txt"},
      {"\xC3\xBCn\xC3\xAF-\xE6\x97\xA5.txt", FLAG_UTF8_NAME, {}, "\xC3\xBCn\xC3\xAF-\xE6\x97\xA5.txt"},
      {"CAFE.TXT", 0, unicode_path_record("CAFE.TXT", "Caf\xC3\xA9.txt"), "Caf\xC3\xA9.txt"},
      {"OTHER.TXT", 0, unicode_path_record("RENAMED.TXT", "Wrong.txt"), "OTHER.TXT"},
      {"FINE.TXT", 0, unicode_path_record("FINE.TXT", "../escape.txt"), ""},
      {"NULL.TXT", 0, unicode_path_record("NULL.TXT", std::string("a\0b", 3)), ""},
  };
  FixtureArchive fa;
  for (const auto& c : cases) {
    FixtureMember m = stored(c.stored, to_bytes("payload"));
    m.flags = c.flags;
    m.central_extra = c.extra;
    fa.members.push_back(m);
  }
  TempDir dir;
  const std::string target = dir.path() + "/target";
  auto st = extract_archive(dir, fa, target);
  ASSERT_EQ(st.size(), std::size(cases));
  size_t kept = 0;
  for (size_t i = 0; i < st.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(st[i].second, c.linux_name.empty() ? ZIP_MSG_BAD_DIRECTORY_SIZE : 0) << c.stored;
    if (c.linux_name.empty()) continue;
    ++kept;
    EXPECT_EQ(slurp(target + "/" + c.linux_name), to_bytes("payload")) << c.linux_name;
  }
  EXPECT_EQ(files_below(dir.path()), kept + 1);  // and the archive
}
