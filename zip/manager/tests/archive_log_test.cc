/*
 * Tests logging an archive into the tree, from the ZIP file on an emulated DOS drive to the
 * records in the node pool. LogRig wires the parts together and records the message numbers; most
 * tests write a small archive, log it and compare the tree, the logger's state and the messages.
 * Others log sample archives against what zipinfo lists, and a spanned set from floppy images. The
 * tests that need outside tools or samples skip when these are missing.
 */
#include "zip/manager/archive_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"
#include "zip/engine/tests/test_support.h"
#include "zip/engine/zip_io_dos.h"
#include "zip/manager/tests/tree_fixture.h"
#include "zip/manager/tree_text.h"

using namespace vxr;
using namespace vxr::zip;
using vxr::test_support::TempDir;

namespace {

// A DOS with drive C on a folder, an engine on it, a tree and a logger
// whose messages are recorded.
struct LogRig {
  // The order matters: members are destroyed from the last to the first, so the logger, engine and
  // tree go before the DOS and arena they refer to, and the folder goes last.
  TempDir dir;
  mem::Arena arena;
  std::unique_ptr<dos::Dos> dos;
  std::unique_ptr<ArchiveTree> tree;
  std::unique_ptr<DosZipIo> io;
  std::unique_ptr<ZipEngine> engine;
  lib::TrapFrames frames;
  std::vector<uint16_t> messages;
  std::unique_ptr<ArchiveLogger> logger;

  // Without a drive_root, C is the rig's own temporary folder. The default 8000h paragraphs are
  // 512 KiB.
  explicit LogRig(const std::string& drive_root = "", uint16_t memory_paras = 0x8000) {
    arena.create(mem::ArenaMode::HEADLESS);
    dos::DosConfig cfg;
    cfg.drives = "C=" + (drive_root.empty() ? dir.path() : drive_root) + ",ro;A=,removable";
    cfg.linux_cwd = drive_root.empty() ? dir.path() : drive_root;
    cfg.memory_paras = memory_paras;
    dos = std::make_unique<dos::Dos>(arena, cfg);
    // Cuts the program's own block to 400h paragraphs (16 KiB), which leaves the memory behind it
    // for the node pool.
    dos->resize_block(dos->psp(), 0x400);
    tree = std::make_unique<ArchiveTree>(*dos);
    io = std::make_unique<DosZipIo>(*dos, nullptr);
    engine = std::make_unique<ZipEngine>(*io);
    LogHooks hooks;
    // The hook holds this, so a rig must stay where it was built.
    hooks.show_message = [this](uint16_t n) { messages.push_back(n); };
    logger = std::make_unique<ArchiveLogger>(*tree, *engine, *io, *dos, frames, hooks);
  }
  // EEEEh reports that the tree could not be set up, apart from what log_archive returns. Before a
  // second call on the same rig the pool must be released, because set-up wants the block back at
  // its first place and size.
  uint16_t log(const std::string& dos_path) {
    if (!set_up_archive_tree(*tree)) return 0xEEEE;
    logger->state.archive_path = dos_path;
    return logger->log_archive();
  }
  // Follows the member chain, not the directories, so the lines come out in the order of that
  // chain.
  std::string member_paths() {
    std::string out;
    for (uint16_t m = tree->member_head; m; m = tree->word(m, MR_NEXT)) {
      uint16_t r = tree->word(m, MR_FILE);
      std::string d = *file_directory_path_text(*tree, r);
      // A root path such as "A:\" has three characters and already ends in a backslash; "A:\DOCS"
      // needs one before the name.
      out += d + (d.size() > 3 ? "\\" : "") + dotted_name(*tree, r) + " " + std::to_string(tree->record_size(r)) + "\n";
    }
    return out;
  }
};

std::string write_archive(const TempDir& dir, const std::string& name, const std::vector<test::FixtureMember>& m) {
  test::FixtureArchive a;
  a.members = m;
  test::Bytes b = a.build();
  return dir.write(name, std::string(b.begin(), b.end()));
}

}  // namespace

TEST(ArchiveLog, EntriesAreFiledAndDirectoryEntriesCountForNothing) {
  LogRig r;
  // Four entries but two files: "docs/" and "x/." name directories and must leave neither a record
  // nor a message.
  write_archive(r.dir, "X.ZIP",
                {test::stored("docs/", {}), test::stored("docs/a.txt", test::to_bytes("hello")),
                 test::stored("top.txt", test::to_bytes("abc")), test::stored("x/.", {})});
  EXPECT_EQ(r.log("C:\\X.ZIP"), LOG_OK);
  // The stored names come back in upper case, with backslashes, under the tree's drive A.
  EXPECT_EQ(r.member_paths(), "A:\\DOCS\\A.TXT 5\nA:\\TOP.TXT 3\n");
  EXPECT_EQ(r.logger->state.logged_count, 2);
  EXPECT_TRUE(r.logger->state.has_paths);
  EXPECT_TRUE(r.logger->state.complete);
  EXPECT_TRUE(r.logger->state.complete_in_one_pass);
  EXPECT_EQ(r.logger->state.display_name, "X       .ZIP");
  // Once the whole archive is logged the pool has been cut down to the blocks in use, so none is
  // free.
  EXPECT_EQ(r.tree->pool.state, PoolState::SHRUNK);
  EXPECT_EQ(r.tree->pool.free_count, 0);
  EXPECT_EQ(check_node_pool(*r.tree), "");
  EXPECT_TRUE(r.messages.empty());
  // The entry rebuilt from the tree.
  uint16_t rec = r.tree->word(r.tree->member_head, MR_FILE);
  std::optional<std::vector<uint8_t>> e = r.logger->build_directory_entry(rec);
  ASSERT_TRUE(e);
  // A central directory entry has 46 fixed bytes before the name, with the uncompressed size from
  // byte 24. The name is in the tree's upper case but has the ZIP slash again.
  EXPECT_EQ(std::string(e->begin() + 46, e->end()), "DOCS/A.TXT");
  EXPECT_EQ((*e)[24], 5);
}

TEST(ArchiveLog, RootOnlyArchivesAndFailures) {
  LogRig r;
  write_archive(r.dir, "FLAT.ZIP", {test::stored("a.txt", test::to_bytes("1"))});
  EXPECT_EQ(r.log("C:\\FLAT.ZIP"), LOG_OK);
  EXPECT_FALSE(r.logger->state.has_paths);
  // Only directory entries: nothing filed, message 53.
  write_archive(r.dir, "DIRS.ZIP", {test::stored("a/", {}), test::stored("a/b/", {})});
  // The next set-up asks DOS for the same block, which it cannot get while the pool still holds
  // it.
  release_node_pool(r.tree->pool);
  EXPECT_EQ(r.log("C:\\DIRS.ZIP"), LOG_FAILED);
  EXPECT_EQ(r.messages, std::vector<uint16_t>{ZIP_MSG_NOT_VALID_ZIP});
  r.messages.clear();
  release_node_pool(r.tree->pool);
  EXPECT_EQ(r.log("C:\\NONE.ZIP"), LOG_FAILED);
  EXPECT_EQ(r.messages, std::vector<uint16_t>{MSG_CANNOT_FIND_ZIP});
  r.messages.clear();
  // A hundred x's contain no ZIP signature. Which message comes is left open, as long as there is
  // just one and its number is not 0.
  r.dir.write("JUNK.ZIP", std::string(100, 'x'));
  release_node_pool(r.tree->pool);
  EXPECT_EQ(r.log("C:\\JUNK.ZIP"), LOG_FAILED);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0], 0);
}

TEST(ArchiveLog, NamesThatLeaveTheTreeAreRefusedWithMessage58) {
  LogRig r;
  // "../evil.txt" climbs out at once, and "a/../../b.txt" goes down one level and up two. With the
  // 297-character name that makes three refusals, and ok.txt is still filed.
  write_archive(r.dir, "SLIP.ZIP",
                {test::stored("../evil.txt", test::to_bytes("x")), test::stored("ok.txt", test::to_bytes("y")),
                 test::stored("a/../../b.txt", test::to_bytes("z")), test::stored(std::string(297, 'n'), {})});
  EXPECT_EQ(r.log("C:\\SLIP.ZIP"), LOG_OK);
  EXPECT_EQ(r.member_paths(), "A:\\OK.TXT 1\n");
  EXPECT_EQ(r.logger->state.refused_count, 3);
  // One message stands for the three refused names, and the log as a whole still succeeds.
  EXPECT_EQ(r.messages, std::vector<uint16_t>{ZIP_MSG_BAD_DIRECTORY_SIZE});
}

TEST(ArchiveLog, OutOfMemoryStopsAndLogMoreGoesOnBehindIt) {
  // Little memory: the pool holds some hundreds of members.
  LogRig r("", 0x1000);
  std::vector<test::FixtureMember> members;
  // Less the program's 400h paragraphs and the 400h kept out of the pool, 1000h leaves at most
  // 800h, or 1024 blocks. A member takes two, a file record and a member record, so at most 512 of
  // the 600 fit even before the seven directories.
  for (int i = 0; i < 600; ++i) members.push_back(test::stored("d" + std::to_string(i % 7) + "/f" + std::to_string(i), {}));
  write_archive(r.dir, "BIG.ZIP", members);
  EXPECT_EQ(r.log("C:\\BIG.ZIP"), LOG_OK);
  // Running out of memory is not a failure: what was filed stays usable, and complete tells that
  // entries are left.
  EXPECT_EQ(r.messages, std::vector<uint16_t>{MSG_OUT_OF_MEMORY_LOG});
  EXPECT_FALSE(r.logger->state.complete);
  uint16_t first = r.logger->state.logged_count;
  ASSERT_GT(first, 0);
  ASSERT_LT(first, 600);
  EXPECT_EQ(check_node_pool(*r.tree), "");
  // Log more: the pool comes back at the same place and the log goes on
  // from the entry behind the last one read (the refused one is not read again).
  size_t total = first;
  // The limit of ten rounds makes a log that gets no further fail the test instead of hanging it.
  for (int round = 0; round < 10 && !r.logger->state.complete; ++round) {
    release_node_pool(r.tree->pool);
    ASSERT_TRUE(set_up_archive_tree(*r.tree));
    r.messages.clear();
    ASSERT_TRUE(r.logger->resume_log());
    // logged_count covers the current round alone, so the rounds are added up.
    total += r.logger->state.logged_count;
    EXPECT_EQ(check_node_pool(*r.tree), "");
  }
  EXPECT_TRUE(r.logger->state.complete);
  EXPECT_FALSE(r.logger->state.complete_in_one_pass);
  EXPECT_LT(total, 600u);  // one entry a stop was read and not filed
  // Each stop loses one entry. The first log and at most nine unfinished rounds make ten stops, so
  // at least 600 - 10 = 590 are filed.
  EXPECT_GE(total, 590u);
}

TEST(ArchiveLog, SampleArchivesLogWhatZipinfoLists) {
  if (!std::filesystem::exists("/usr/bin/zipinfo")) GTEST_SKIP() << "zipinfo missing (Debian package unzip)";
  std::string corpus = VXR_CORPUS_DIR;
  int archives = 0;
  for (const char* folder : {"zip", "zip-encrypted"}) {
    std::string root = corpus + "/" + folder;
    if (!std::filesystem::is_directory(root)) continue;
    for (auto& e : std::filesystem::directory_iterator(root)) {
      if (e.path().extension() != ".zip") continue;
      SCOPED_TRACE(e.path().string());
      test_support::Spawn s;
      s.argv = {"/usr/bin/zipinfo", "-l", e.path().string()};
      test_support::SpawnRun z = test_support::spawn_program(s);
      ASSERT_EQ(z.status, 0);
      // "-rw-a--     2.0 fat     1234 b- 1234 defN 94-Jan-01 10:00 name": size is field 4.
      size_t count = 0;
      uint64_t bytes = 0;
      std::stringstream lines(z.out);
      for (std::string line; std::getline(lines, line);) {
        std::stringstream w(line);
        std::vector<std::string> f;
        for (std::string x; w >> x;) f.push_back(x);
        // Drops zipinfo's heading and summary lines, which lack the ten fields or a version such
        // as "2.0" in the second, and directories, whose names end in a slash. Blanks in a name
        // only add fields at the end and do not move the size.
        if (f.size() < 10 || f[1].find('.') == std::string::npos || f.back().back() == '/') continue;
        ++count;
        bytes += std::stoull(f[3]);
      }
      // A new rig for each archive, so that no tree or pool state carries over. Its drive C is the
      // sample folder, opened read-only.
      LogRig r(root);
      // A long name reaches DOS under its alias, as the host hands it over.
      ASSERT_EQ(r.log(r.dos->dos_path_of_linux(std::filesystem::canonical(e.path()).string())), LOG_OK) << (r.messages.empty() ? 0 : r.messages[0]);
      EXPECT_EQ(r.logger->state.logged_count, count);
      EXPECT_EQ(r.tree->totals.files, count);
      EXPECT_EQ(r.tree->totals.bytes, bytes);
      ++archives;
    }
  }
  // Without this a run that found no archive would pass with nothing tested.
  if (!archives) GTEST_SKIP() << "no sample archives";
}

namespace {

// A floppy image holding one volume of a spanned set under its label.
bool make_floppy(const std::string& image, const std::string& label, const std::string& volume,
                 const std::string& name) {
  auto run = [](std::vector<std::string> argv) {
    test_support::Spawn s;
    s.argv = std::move(argv);
    s.out = test_support::Stream::DISCARD;
    s.err = test_support::Stream::DISCARD;
    return test_support::spawn_program(s).status == 0;
  };
  // mkfs.fat creates the image with 1440 blocks of 1 KiB, a 1.44 MB floppy, and mcopy runs only if
  // that worked. "::" is the root directory of the image.
  return run({"/usr/sbin/mkfs.fat", "-C", "-n", label, image, "1440"}) &&
         run({"/usr/bin/mcopy", "-i", image, volume, "::" + name});
}

}  // namespace

TEST(ArchiveLog, ASpannedSetIsLoggedFromItsLastDiskAskingForTheOthers) {
  if (!std::filesystem::exists("/usr/sbin/mkfs.fat") || !std::filesystem::exists("/usr/bin/mcopy"))
    GTEST_SKIP() << "mkfs.fat or mcopy missing (Debian packages dosfstools, mtools)";
  std::string set = std::string(VXR_CORPUS_DIR) + "/zip-spanned/split_zip_created_by_zip";
  if (!std::filesystem::exists(set + ".zip")) GTEST_SKIP() << "no spanned sample";
  TempDir dir;
  std::vector<std::string> disks;
  const char* parts[] = {".z01", ".z02", ".zip"};
  for (int i = 0; i < 3; ++i) {
    disks.push_back(dir.path() + "/disk" + std::to_string(i + 1) + ".img");
    // The three volumes have the same file name, so the label is what tells the disks apart.
    // Labels count from 001, while the logger's disk numbers count from 0.
    ASSERT_TRUE(make_floppy(disks.back(), "PKBACK# 00" + std::to_string(i + 1), set + parts[i], "SPLIT.ZIP"));
  }
  LogRig r(dir.path());
  // The last disk goes in first because a ZIP archive's directory ends on the last volume.
  ASSERT_TRUE(r.dos->change_disk(0, disks[2]));
  std::vector<uint16_t> asked;
  LogHooks hooks;
  hooks.show_message = [&](uint16_t n) { r.messages.push_back(n); };
  // Stands in for the user: puts the disk asked for into drive A, or refuses a number past the
  // set.
  hooks.insert_disk = [&](uint16_t disk) {
    asked.push_back(disk);
    return disk < 3 && r.dos->change_disk(0, disks[disk]);
  };
  r.logger = std::make_unique<ArchiveLogger>(*r.tree, *r.engine, *r.io, *r.dos, r.frames, hooks);
  // The lambda looks up r.logger when it is called, so it still works after the logger is replaced
  // further down.
  r.io->volume_request = [&](uint16_t disk, uint16_t* h) { return r.logger->request_volume_disk(disk, h); };
  EXPECT_EQ(r.logger->spanned_disk_number(), std::nullopt);  // no archive path yet
  r.logger->state.archive_path = "A:\\SPLIT.ZIP";
  // Disk 2 is the third one, labelled "PKBACK# 003".
  EXPECT_EQ(r.logger->spanned_disk_number(), 2);
  ASSERT_TRUE(set_up_archive_tree(*r.tree));
  EXPECT_EQ(r.logger->log_archive(), LOG_OK) << (r.messages.empty() ? 0 : r.messages[0]);
  EXPECT_TRUE(r.logger->state.spanned);
  EXPECT_EQ(r.logger->state.last_disk, 2);
  EXPECT_TRUE(r.logger->state.complete);
  test_support::Spawn s;
  s.argv = {"/usr/bin/zipinfo", "-1", set + ".zip"};
  test_support::SpawnRun z = test_support::spawn_program(s);
  size_t files = 0;
  std::stringstream lines(z.out);
  for (std::string line; std::getline(lines, line);) files += !line.empty() && line.back() != '/';
  if (z.status == 0) {
    EXPECT_EQ(r.logger->state.logged_count, files);
  }
  EXPECT_EQ(check_node_pool(*r.tree), "");
  // A disk asked for: the wrong one is refused, the right one opened.
  int wrong = 0;
  hooks.insert_disk = [&](uint16_t disk) {
    // The first request is answered with disk 1 whatever was asked, later ones correctly. The
    // choice rests on the length of asked, which is why it is cleared before the new logger runs.
    asked.push_back(disk);
    return r.dos->change_disk(0, disks[asked.size() == 1 ? 1 : disk]);
  };
  // Agrees to one retry and would refuse a second.
  hooks.retry_wrong_disk = [&] { return ++wrong < 2; };
  asked.clear();
  r.logger = std::make_unique<ArchiveLogger>(*r.tree, *r.engine, *r.io, *r.dos, r.frames, hooks);
  r.logger->state.archive_path = "A:\\SPLIT.ZIP";
  // Set by hand, as this new logger has not logged anything that would tell it the disk.
  r.logger->state.current_disk = 2;
  uint16_t handle = 0;
  EXPECT_EQ(r.logger->request_volume_disk(0, &handle), 0);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(wrong, 1);
  // Disk 0 is asked for twice, once answered wrongly and once rightly.
  EXPECT_EQ(asked, (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(r.logger->state.current_disk, 0);
  r.logger->close_archive();

  // Started from a disk that is not the last: the last disk is asked for.
  LogRig w(dir.path());
  ASSERT_TRUE(w.dos->change_disk(0, disks[0]));
  int retries = 0;
  LogHooks h2;
  h2.show_message = [&](uint16_t n) { w.messages.push_back(n); };
  // Declines at the first question, so the log must give up after asking once.
  h2.retry_last_disk = [&] {
    ++retries;
    return false;
  };
  w.logger = std::make_unique<ArchiveLogger>(*w.tree, *w.engine, *w.io, *w.dos, w.frames, h2);
  ASSERT_TRUE(set_up_archive_tree(*w.tree));
  w.logger->state.archive_path = "A:\\SPLIT.ZIP";
  EXPECT_EQ(w.logger->log_archive(), LOG_FAILED);
  EXPECT_EQ(retries, 1);
}
