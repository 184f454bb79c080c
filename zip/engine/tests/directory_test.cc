// The command entry, the work block, buffered output and the directory walk.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "zip/engine/tests/test_support.h"
#include "zip/engine/zip_layout.h"

using namespace vxr::zip;
using namespace vxr::zip::test;

namespace {

std::string entry_name(const Bytes& e) {
  return std::string(e.begin() + CEN_FIXED_SIZE, e.end());
}

Bytes end_record(uint16_t this_disk, uint16_t dir_disk, uint16_t entries, uint32_t size, uint32_t offset) {
  Bytes b(END_FIXED_SIZE, 0);
  std::memcpy(b.data(), SIG_END, 4);
  put16(&b[END_THIS_DISK], this_disk);
  put16(&b[END_DIRECTORY_DISK], dir_disk);
  put16(&b[END_DISK_ENTRIES], entries);
  put16(&b[END_TOTAL_ENTRIES], entries);
  put32(&b[END_DIRECTORY_SIZE], size);
  put32(&b[END_DIRECTORY_OFFSET], offset);
  return b;
}

FixtureArchive three_members() {
  FixtureArchive a;
  a.members.push_back(stored("one.txt", to_bytes("first member\n")));
  a.members.push_back(deflated("dir/two.txt", sample_data(5000, 0)));
  a.members.push_back(stored("three", {}));
  return a;
}

}  // namespace

TEST(ZipCommands, UnknownCommandIs45AndChangesNothing) {
  TestIo io;
  ZipEngine e(io);
  ZipArgs a;
  a.number = 1234;
  for (uint16_t cmd : {16, 17, 255, 0xFFFF}) EXPECT_EQ(zip_interface(e, cmd, a), 45) << cmd;
  EXPECT_EQ(e.archive_length, 0u);
  EXPECT_EQ(std::string(zip_message_text(45)), "Invalid ZIP interface command");
  EXPECT_EQ(std::string(zip_message_text(17)), "Missing overlay ");
  EXPECT_EQ(zip_message_text(74), nullptr);
}

// Command 5 asks for 1F00h paragraphs and 80h less at each refusal, down to
// 100h; each DOS block also costs its header paragraph.
TEST(ZipCommands, WorkBlockFollowsFreeMemory) {
  struct Case {
    uint32_t free_paragraphs;
    uint16_t status;
    uint32_t input, output;
    uint16_t deflated_status;  // its code tables need a little memory beside the block
  } cases[] = {
      {0x8000, 0, 63488, 63488, 0},
      {6400, 0, 0x1800 * 8, 0x1800 * 8 + 0x80 * 16, 0},  // 100 KB: 1880h paragraphs
      {0x101, 0, 2048, 2048, 51},
      {0x100, 51, 0, 0, 0},                              // under 4 KB and its header
      {0, 51, 0, 0, 0},
  };
  TempDir dir;
  FixtureArchive fa;
  fa.members.push_back(deflated("big", sample_data(300000, 1), 9));
  fa.members.push_back(stored("plain", sample_data(100000, 0)));
  std::string path = dir.write("a.zip", fa.build());
  for (const auto& c : cases) {
    EngineRun run;
    run.io.set_free_paragraphs(c.free_paragraphs);
    run.fd = run.io.open_read(path.c_str());
    ZipArgs a;
    EXPECT_EQ(run.command(ZIP_CMD_ALLOC, a), c.status) << c.free_paragraphs;
    EXPECT_EQ(run.engine.input_size, c.input);
    EXPECT_EQ(run.engine.output_size, c.output);
    if (c.status) continue;
    // Extraction works with whatever block was obtained.
    a.handle = uint16_t(run.fd);
    run.command(ZIP_CMD_SET_HANDLE, a);
    a.number = uint32_t(run.io.file_length(uint16_t(run.fd)));
    run.command(ZIP_CMD_SET_LENGTH, a);
    a.pointer = run.end_record;
    ASSERT_EQ(run.command(ZIP_CMD_READ_END_RECORD, a), 0);
    std::vector<Bytes> entries;
    ASSERT_EQ(run.walk(&entries), 0);
    Bytes out;
    EXPECT_EQ(run.extract(entries[0], &out), c.deflated_status) << c.free_paragraphs;
    if (c.deflated_status == 0) {
      EXPECT_EQ(out, sample_data(300000, 1));
    }
    EXPECT_EQ(run.extract(entries[1], &out), 0) << c.free_paragraphs;
    EXPECT_EQ(out, sample_data(100000, 0));
  }
}

TEST(ZipCommands, BufferedOutputCountsAndWritesWholeBuffers) {
  TestIo io;
  io.set_free_paragraphs(0x101);  // 2048-byte buffers
  ZipEngine e(io);
  ZipArgs a;
  ASSERT_EQ(zip_interface(e, ZIP_CMD_ALLOC, a), 0);
  int fd = memfd_create("out", 0);
  Bytes data = sample_data(5000, 1);
  zip_interface(e, ZIP_CMD_RESET_OUTPUT, a);
  a.handle = uint16_t(fd);
  for (size_t off = 0; off < data.size(); off += 1000) {
    a.pointer = data.data() + off;
    a.length = 1000;
    ASSERT_EQ(zip_interface(e, ZIP_CMD_WRITE, a), 0);
  }
  EXPECT_EQ(lseek(fd, 0, SEEK_END), 4096);  // two full buffers so far
  ASSERT_EQ(zip_interface(e, ZIP_CMD_FLUSH, a), 0);
  zip_interface(e, ZIP_CMD_OUTPUT_COUNT, a);
  EXPECT_EQ(a.result, 5000u);
  Bytes back(5000);
  ASSERT_EQ(pread(fd, back.data(), back.size(), 0), 5000);
  EXPECT_EQ(back, data);
  // The flush leaves the count alone; command 11 resets it.
  zip_interface(e, ZIP_CMD_OUTPUT_COUNT, a);
  EXPECT_EQ(a.result, 5000u);
  zip_interface(e, ZIP_CMD_RESET_OUTPUT, a);
  zip_interface(e, ZIP_CMD_OUTPUT_COUNT, a);
  EXPECT_EQ(a.result, 0u);
  close(fd);
}

// A write that DOS completes only in part is 9 "Disk full", from the
// buffered output, the member copy and the extraction alike.
TEST(ZipCommands, PartialWriteIsDiskFull) {
  TempDir dir;
  FixtureArchive fa;
  fa.members.push_back(stored("s", sample_data(100000, 1)));
  fa.members.push_back(deflated("d", sample_data(100000, 0)));
  Bytes archive = fa.build();
  std::string path = dir.write("a.zip", archive);
  auto full = full_central_entries(archive);
  for (int which = 0; which < 3; ++which) {
    EngineRun run;
    ASSERT_EQ(run.open(path), 0);
    run.io.write_budget = 1000;
    int fd = memfd_create("out", 0);
    ZipArgs a;
    a.handle = uint16_t(fd);
    uint16_t st;
    if (which == 0) {
      Bytes data(70000, 'x');
      run.command(ZIP_CMD_RESET_OUTPUT, a);
      a.pointer = data.data();
      a.length = 60000;
      st = run.command(ZIP_CMD_WRITE, a);
      if (st == 0) st = run.command(ZIP_CMD_FLUSH, a);
    } else if (which == 1) {
      run.command(ZIP_CMD_RESET_OUTPUT, a);
      Bytes entry = full[0];
      a.pointer = entry.data();
      st = run.command(ZIP_CMD_COPY_MEMBER, a);
      if (st == 0) st = run.command(ZIP_CMD_FLUSH, a);
    } else {
      Bytes entry = full[1];
      a.pointer = entry.data();
      st = run.command(ZIP_CMD_EXTRACT, a);
    }
    EXPECT_EQ(st, ZIP_MSG_DISK_FULL) << which;
    close(fd);
  }
}

// A password longer than 64 characters is used as its first 64.
TEST(ZipCommands, PasswordIsCutAt64Characters) {
  const std::string pw64(64, 'k');
  FixtureArchive fa;
  fa.members.push_back(stored("secret", to_bytes("encrypted text")));
  encrypt(fa.members[0], pw64);
  TempDir dir;
  std::string path = dir.write("a.zip", fa.build());
  EngineRun run;
  ASSERT_EQ(run.open(path), 0);
  std::vector<Bytes> entries;
  ASSERT_EQ(run.walk(&entries), 0);
  Bytes out;
  EXPECT_EQ(run.extract(entries[0], &out, pw64 + "z"), 0);
  EXPECT_EQ(out, to_bytes("encrypted text"));
  EXPECT_EQ(run.extract(entries[0], &out, pw64.substr(1)), ZIP_MSG_WRONG_PASSWORD);
  // Command 6 ends the run and wipes the password.
  ASSERT_EQ(run.extract(entries[0], &out, pw64), 0);
  ZipArgs a;
  run.command(ZIP_CMD_FREE, a);
  EXPECT_FALSE(run.engine.password_present);
  for (char c : run.engine.password) ASSERT_EQ(c, 0);
}

// The end-record search and the walk, case by case.
TEST(ZipDirectory, EdgeCases) {
  Bytes normal = three_members().build();
  FixtureArchive c8000 = three_members();
  c8000.comment.assign(8000, 'c');
  FixtureArchive c9000 = three_members();
  c9000.comment.assign(9000, 'c');
  FixtureArchive garbage = three_members();
  garbage.between_entries = to_bytes("PK\x01 garbage PKPK\x01\x01 between entries");
  // A fake end record in the comment: the last one in the tail wins.
  FixtureArchive fake = three_members();
  fake.comment = to_bytes("note: ");
  Bytes rec = end_record(0, 0, 0, 0, 0);
  fake.comment.insert(fake.comment.end(), rec.begin(), rec.end());
  // An entry cut off by the end of the file, behind a valid end record.
  Bytes cut = end_record(0, 0, 1, 30, 0);
  cut.insert(cut.end(), {'P', 'K', 1, 2});
  cut.resize(cut.size() + 20);
  put32(&cut[END_DIRECTORY_OFFSET], 22);
  Bytes cut_name = normal;
  {
    // Keep the fixed part of the last entry and half its name.
    auto entries = full_central_entries(normal);
    Bytes tail = entries.back();
    const uint32_t whole = uint32_t(tail.size());
    tail.resize(CEN_FIXED_SIZE + 2);
    cut_name = end_record(0, 0, 1, whole, 22);
    cut_name.insert(cut_name.end(), tail.begin(), tail.end());
  }
  Bytes no_dir = end_record(0, 0, 1, 0, 0);
  no_dir.insert(no_dir.begin(), 100, 'x');
  Bytes noise = sample_data(5000, 1);

  struct Case {
    const char* what;
    Bytes archive;
    uint16_t end_status;
    uint16_t walk_status;
    size_t entries;
  } cases[] = {
      {"21 bytes", Bytes(21, 0), 55, 0, 0},
      {"empty archive", end_record(0, 0, 0, 0, 0), 0, 0, 0},
      {"normal", normal, 0, 0, 3},
      {"8000-byte comment", c8000.build(), 0, 0, 3},
      {"9000-byte comment", c9000.build(), 56, 0, 0},
      {"end record in the comment", fake.build(), 0, 0, 0},
      {"garbage between entries", garbage.build(), 0, 0, 3},
      {"entry cut in its fixed part", cut, 0, 68, 0},
      {"entry cut in its name", cut_name, 0, 68, 0},
      {"no directory record", no_dir, 0, 57, 0},
      {"no end record", noise, 56, 0, 0},
  };
  TempDir dir;
  for (const auto& c : cases) {
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("a.zip", c.archive)), c.end_status) << c.what;
    if (c.end_status) continue;
    std::vector<Bytes> entries;
    EXPECT_EQ(run.walk(&entries), c.walk_status) << c.what;
    EXPECT_EQ(entries.size(), c.entries) << c.what;
  }
  // The walk of an empty archive ends at once with FFFFh, not with an entry.
  EngineRun empty;
  ASSERT_EQ(empty.open(dir.write("e.zip", end_record(0, 0, 0, 0, 0))), 0);
  Bytes buf(347);
  ZipArgs a;
  a.pointer = buf.data();
  a.length = 347;
  EXPECT_EQ(empty.command(ZIP_CMD_FIRST_ENTRY, a), ZIP_CANCELLED);
}

TEST(ZipDirectory, EntriesComeWithTheirPositions) {
  Bytes archive = three_members().build();
  TempDir dir;
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("a.zip", archive)), 0);
  EXPECT_EQ(std::memcmp(run.end_record, "PK\x05\x06", 4), 0);
  Bytes buf(347);
  ZipArgs a;
  a.pointer = buf.data();
  a.length = 347;
  auto full = full_central_entries(archive);
  uint32_t expected = get32(run.end_record + END_DIRECTORY_OFFSET);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(run.command(i ? ZIP_CMD_NEXT_ENTRY : ZIP_CMD_FIRST_ENTRY, a), 0);
    expected += uint32_t(full[i].size());
    EXPECT_EQ(a.result, expected);
    EXPECT_EQ(std::memcmp(buf.data(), full[i].data(), CEN_FIXED_SIZE + get16(&buf[CEN_NAME_LENGTH])), 0);
  }
  EXPECT_EQ(run.command(ZIP_CMD_NEXT_ENTRY, a), ZIP_CANCELLED);
  // Command 3 starts the walk over; command 9 resumes it at a position that
  // command 4 returned.
  ASSERT_EQ(run.command(ZIP_CMD_FIRST_ENTRY, a), 0);
  ZipArgs seek;
  seek.number = a.result;
  ASSERT_EQ(run.command(ZIP_CMD_NEXT_ENTRY, a), 0);
  run.command(ZIP_CMD_SEEK, seek);
  EXPECT_EQ(run.engine.reader_count, 0u);
  ASSERT_EQ(run.command(ZIP_CMD_NEXT_ENTRY, a), 0);
  EXPECT_EQ(std::string(buf.begin() + CEN_FIXED_SIZE, buf.begin() + CEN_FIXED_SIZE + 11), "dir/two.txt");
  ASSERT_EQ(run.command(ZIP_CMD_FIRST_ENTRY, a), 0);
  EXPECT_EQ(std::string(buf.begin() + CEN_FIXED_SIZE, buf.begin() + CEN_FIXED_SIZE + 7), "one.txt");
}

// A 347-byte entry buffer takes names of up to 299 characters.
TEST(ZipDirectory, NameLengthAgainstBuffer) {
  TempDir dir;
  for (size_t len : {299u, 300u}) {
    FixtureArchive fa;
    fa.members.push_back(stored(std::string(len, 'n'), to_bytes("x")));
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("a.zip", fa.build())), 0);
    std::vector<Bytes> entries;
    EXPECT_EQ(run.walk(&entries, 347), len == 299 ? 0 : ZIP_MSG_BAD_DIRECTORY_SIZE) << len;
  }
  // An extra field cut off by the end of the file.
  FixtureArchive fa;
  fa.members.push_back(stored("x", {}));
  fa.members[0].central_extra.assign(40, 'e');
  Bytes a = fa.build();
  auto full = full_central_entries(a);
  Bytes cut = end_record(0, 0, 1, uint32_t(full[0].size()), 22);
  cut.insert(cut.end(), full[0].begin(), full[0].end() - 20);
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("b.zip", cut)), 0);
  std::vector<Bytes> entries;
  EXPECT_EQ(run.walk(&entries), ZIP_MSG_BAD_DIRECTORY_SIZE);
}

// Esc is looked for between passes of the end-record search (FFFFh) and
// every 32 bytes of the signature scan (73); other keys are not Esc.
TEST(ZipDirectory, EscCancels) {
  TempDir dir;
  FixtureArchive long_comment = three_members();
  long_comment.comment.assign(3000, 'c');
  {
    EngineRun run;
    run.io.esc_at_poll = 1;
    EXPECT_EQ(run.open(dir.write("a.zip", long_comment.build())), ZIP_CANCELLED);
  }
  FixtureArchive noisy = three_members();
  noisy.between_entries.assign(100, 'g');
  {
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("b.zip", noisy.build())), 0);
    run.io.esc_at_poll = 1;
    std::vector<Bytes> entries;
    EXPECT_EQ(run.walk(&entries), ZIP_MSG_USER_CANCEL);
    EXPECT_EQ(entries.size(), 1u);  // the first entry needs no scan
  }
  {
    // Without garbage the scan never runs 32 bytes: no poll at all.
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("c.zip", three_members().build())), 0);
    run.io.esc_at_poll = 1;
    std::vector<Bytes> entries;
    EXPECT_EQ(run.walk(&entries), 0);
    EXPECT_EQ(run.io.polls, 0);
  }
}

// Three volumes; the directory starts on volume 1 and ends on volume 2. The
// walk reads volume 2 from its start, then volume 1 from the directory
// offset, and never asks for volume 0.
TEST(ZipDirectory, SpannedWalkGoesBackwards) {
  FixtureArchive fa;
  for (int i = 0; i < 4; ++i) fa.members.push_back(stored("m" + std::to_string(i), to_bytes("data")));
  auto entries_of = [&](size_t from, size_t to) {
    Bytes b;
    auto full = full_central_entries(fa.build());
    for (size_t i = from; i < to; ++i) b.insert(b.end(), full[i].begin(), full[i].end());
    return b;
  };
  Bytes vol0(500, 'a');
  Bytes vol1(300, 'b');
  const uint32_t dir_offset = uint32_t(vol1.size());
  Bytes part1 = entries_of(0, 2);
  vol1.insert(vol1.end(), part1.begin(), part1.end());
  Bytes vol2 = entries_of(2, 4);
  Bytes rec = end_record(2, 1, 4, 0, dir_offset);
  vol2.insert(vol2.end(), rec.begin(), rec.end());
  TempDir dir;
  dir.write("SPAN.z01", vol0);
  dir.write("SPAN.z02", vol1);
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("SPAN.zip", vol2)), 0);
  EXPECT_TRUE(run.engine.spanned);
  std::vector<Bytes> entries;
  ASSERT_EQ(run.walk(&entries), 0);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entry_name(entries[0]), "m2");
  EXPECT_EQ(entry_name(entries[1]), "m3");
  EXPECT_EQ(entry_name(entries[2]), "m0");
  EXPECT_EQ(entry_name(entries[3]), "m1");
  EXPECT_EQ(run.io.volume_requests, std::vector<uint16_t>{1});
  EXPECT_EQ(run.engine.current_disk, 1);

  // A cancelled disk change comes back unchanged, as FFFFh; the entries
  // still to read tell the caller that the walk did not reach the end.
  EngineRun cancel;
  ASSERT_EQ(cancel.open(dir.path() + "/SPAN.zip"), 0);
  ::unlink((dir.path() + "/SPAN.z02").c_str());
  Bytes buf(347);
  ZipArgs a;
  a.pointer = buf.data();
  a.length = 347;
  EXPECT_EQ(cancel.command(ZIP_CMD_FIRST_ENTRY, a), 0);
  EXPECT_EQ(cancel.command(ZIP_CMD_NEXT_ENTRY, a), 0);
  EXPECT_EQ(cancel.command(ZIP_CMD_NEXT_ENTRY, a), ZIP_CANCELLED);
  EXPECT_EQ(cancel.engine.entries_remaining, 2);
}

// An end record whose number of this disk is 0 makes an ordinary archive.
TEST(ZipDirectory, DiskZeroIsNotSpanned) {
  TempDir dir;
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("a.zip", three_members().build())), 0);
  EXPECT_FALSE(run.engine.spanned);
  std::vector<Bytes> entries;
  ASSERT_EQ(run.walk(&entries), 0);
  Bytes out;
  EXPECT_EQ(run.extract(entries[1], &out), 0);
  EXPECT_TRUE(run.io.volume_requests.empty());
}

TEST(ZipDirectory, RefusedMemberNames) {
  struct Case {
    const char* name;
    bool refused;
  } cases[] = {
      {"../x", true},       {"/etc/x", true},      {"C:\\x", true},  {"c:x", true},
      {"a/../../x", true},  {"a\\..\\x", true},    {"\\x", true},    {"..", true},
      {"", true},           {"a/b/c.txt", false},  {"..a/b", false}, {"a..b", false},
      {"dir/", false},      {"./x", false},        {"1:x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(member_path_refused(reinterpret_cast<const uint8_t*>(c.name), unsigned(std::strlen(c.name))),
              c.refused)
        << c.name;
}
