// Damaged and hostile archives: entries that run past the declared directory,
// members whose data overlap (archive bombs), self-extractors whose offsets
// leave out their program, and the engine's secrets and 32-bit limits.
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

FixtureArchive three_members() {
  FixtureArchive a;
  a.members.push_back(stored("one.txt", to_bytes("first member\n")));
  a.members.push_back(deflated("dir/two.txt", sample_data(5000, 0)));
  a.members.push_back(stored("three.bin", sample_data(700, 1)));
  return a;
}

size_t end_record_at(const Bytes& archive, size_t comment) { return archive.size() - END_FIXED_SIZE - comment; }

// Extracts every entry of an open, walked archive into memory files; the
// statuses in order.
std::vector<uint16_t> extract_all(EngineRun& run, const std::vector<Bytes>& entries, std::vector<Bytes>* outs) {
  std::vector<uint16_t> st;
  for (const Bytes& e : entries) {
    Bytes out;
    st.push_back(run.extract(e, &out));
    if (outs) outs->push_back(out);
  }
  return st;
}

}  // namespace

// The walk stops at the end of the directory that the end record declares:
// an entry reaching past it is damaged (58), and no entry is taken from
// behind it, however the file goes on.
TEST(DamagedDirectory, EntriesPastTheDeclaredEndAre58) {
  FixtureArchive fa = three_members();
  fa.members.back().central_extra.assign(12, 'e');
  // A whole central entry in the comment, where a walk that ignores the
  // directory's end would find a fourth member.
  fa.comment = full_central_entries(three_members().build()).front();
  const Bytes good = fa.build();
  const size_t rec = end_record_at(good, fa.comment.size());
  const uint32_t size = get32(&good[rec + END_DIRECTORY_SIZE]);
  const uint32_t last = size - uint32_t(full_central_entries(good).back().size());
  const uint32_t name = uint32_t(fa.members.back().name.size());

  struct Case {
    const char* what;
    uint32_t declared_size;
    uint16_t entries;
    uint16_t walk_status;
    size_t walked;
  } cases[] = {
      {"whole directory", size, 3, 0, 3},
      {"ends in the fixed part", last + 20, 3, 58, 2},
      {"ends in the name", last + CEN_FIXED_SIZE + 2, 3, 58, 2},
      {"ends in the extra field", last + CEN_FIXED_SIZE + name + 5, 3, 58, 2},
      {"ends before the last entry", last, 3, 57, 2},
      {"one entry more than there are", size, 4, 57, 3},
  };
  TempDir dir;
  for (const auto& c : cases) {
    Bytes a = good;
    put32(&a[rec + END_DIRECTORY_SIZE], c.declared_size);
    put16(&a[rec + END_DISK_ENTRIES], c.entries);
    put16(&a[rec + END_TOTAL_ENTRIES], c.entries);
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("a.zip", a)), 0) << c.what;
    std::vector<Bytes> entries;
    EXPECT_EQ(run.walk(&entries), c.walk_status) << c.what;
    EXPECT_EQ(entries.size(), c.walked) << c.what;
  }
}

// Members whose data overlap each other or the central directory are found
// after the walk, before anything is extracted; sound archives pass.
TEST(DamagedDirectory, OverlappingMembersAre58) {
  auto shared = [] {
    FixtureArchive a;
    a.members.push_back(deflated("bomb0", Bytes(200000, 0)));
    for (uint32_t i = 1; i < 20; ++i) {
      FixtureMember m = a.members[0];
      m.name = "bomb" + std::to_string(i);
      m.shares_member = 0;
      a.members.push_back(m);
    }
    return a;
  };
  auto into_next = [] {
    FixtureArchive a = three_members();
    a.members[0].central_compressed = uint32_t(a.members[0].data.size() + 1);
    return a;
  };
  auto into_directory = [] {
    FixtureArchive a = three_members();
    a.members[2].central_compressed = uint32_t(a.members[2].data.size() + 1);
    return a;
  };
  auto junk_before_local = [] {
    FixtureArchive a = three_members();
    a.members[1].junk_before_local = to_bytes("junk");
    return a;
  };
  auto descriptors = [] {
    FixtureArchive a = three_members();
    for (auto& m : a.members) m.flags |= FLAG_DATA_DESCRIPTOR;
    return a;
  };
  auto self_extractor = [](bool adjusted) {
    FixtureArchive a = three_members();
    a.prefix = to_bytes("MZ stub");
    a.prefix.resize(3000, 'z');
    a.offsets_leave_out_prefix = !adjusted;
    return a;
  };
  struct Case {
    const char* what;
    FixtureArchive archive;
    uint16_t status;
  } cases[] = {
      {"sound archive", three_members(), 0},
      {"twenty entries share one member", shared(), 58},
      {"data runs into the next header", into_next(), 58},
      {"data runs into the directory", into_directory(), 58},
      {"junk before a local header", junk_before_local(), 0},
      {"data descriptors", descriptors(), 0},
      {"self-extractor", self_extractor(true), 0},
      {"self-extractor, offsets not adjusted", self_extractor(false), 0},
  };
  TempDir dir;
  for (const auto& c : cases) {
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("a.zip", c.archive.build())), 0) << c.what;
    std::vector<Bytes> entries;
    ASSERT_EQ(run.walk(&entries), 0) << c.what;
    EXPECT_EQ(zip_check_member_spans(run.engine), c.status) << c.what;
  }
}

// A self-extractor whose offsets count from the archive's own start is read
// shifted by its program's length, as unzip reads it; the stub's own "PK"
// bytes do not mislead the local header scan.
TEST(DamagedDirectory, UnadjustedSelfExtractorIsReadShifted) {
  for (bool adjusted : {true, false}) {
    FixtureArchive fa = three_members();
    fa.prefix = to_bytes("MZ stub with PK\x03\x04 inside it ");
    fa.prefix.resize(2500, 's');
    fa.offsets_leave_out_prefix = !adjusted;
    TempDir dir;
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("sfx.exe", fa.build())), 0);
    EXPECT_EQ(run.engine.archive_shift, adjusted ? 0u : 2500u);
    std::vector<Bytes> entries;
    ASSERT_EQ(run.walk(&entries), 0);
    ASSERT_EQ(entries.size(), 3u);
    std::vector<Bytes> outs;
    EXPECT_EQ(extract_all(run, entries, &outs), (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(outs[1], sample_data(5000, 0));
    EXPECT_EQ(outs[2], sample_data(700, 1));
  }
  // Garbage between the directory and the end record is no shift: the
  // directory is where the end record says.
  FixtureArchive fa = three_members();
  Bytes a = fa.build();
  a.insert(a.end() - END_FIXED_SIZE, 40, 'g');
  TempDir dir;
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("g.zip", a)), 0);
  EXPECT_EQ(run.engine.archive_shift, 0u);
  std::vector<Bytes> entries;
  ASSERT_EQ(run.walk(&entries), 0);
  EXPECT_EQ(extract_all(run, entries, nullptr), (std::vector<uint16_t>{0, 0, 0}));
}

// Command 8 leaves no key and no decrypted header behind, whether the member
// extracted or failed.
TEST(EngineSecrets, KeysAndHeaderAreWipedAfterExtraction) {
  FixtureArchive fa;
  fa.members.push_back(stored("s.txt", to_bytes("a secret text")));
  encrypt(fa.members[0], "pw");
  TempDir dir;
  for (const char* password : {"pw", "wrong"}) {
    EngineRun run;
    ASSERT_EQ(run.open(dir.write("e.zip", fa.build())), 0);
    std::vector<Bytes> entries;
    ASSERT_EQ(run.walk(&entries), 0);
    Bytes out;
    const uint16_t st = run.extract(entries[0], &out, password);
    EXPECT_EQ(st, std::string(password) == "pw" ? 0 : ZIP_MSG_WRONG_PASSWORD);
    EXPECT_EQ(run.engine.keys.k0 | run.engine.keys.k1 | run.engine.keys.k2, 0u) << password;
    EXPECT_EQ(Bytes(run.engine.encryption_header, run.engine.encryption_header + ENCRYPTION_HEADER_SIZE),
              Bytes(ENCRYPTION_HEADER_SIZE, 0))
        << password;
    EXPECT_FALSE(run.engine.decrypt_on_read);
  }
}

// Offsets are 32-bit: buffered output and member copies that would pass
// 4 GiB are refused with 12, not wrapped.
TEST(EngineLimits, OutputPast4GiBIsRefused) {
  FixtureArchive fa = three_members();
  TempDir dir;
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("a.zip", fa.build())), 0);
  std::vector<Bytes> entries;
  ASSERT_EQ(run.walk(&entries), 0);
  int fd = memfd_create("out", 0);
  ZipArgs a;
  a.handle = uint16_t(fd);
  run.command(ZIP_CMD_RESET_OUTPUT, a);
  run.engine.output_count = UINT32_MAX - 5;
  uint8_t bytes[10] = {};
  a.pointer = bytes;
  a.length = 6;
  EXPECT_EQ(run.command(ZIP_CMD_WRITE, a), ZIP_MSG_WRITE_FAILURE);
  a.length = 5;
  EXPECT_EQ(run.command(ZIP_CMD_WRITE, a), 0);
  EXPECT_EQ(run.engine.output_count, UINT32_MAX);
  Bytes entry = entries[0];
  a.pointer = entry.data();
  EXPECT_EQ(run.command(ZIP_CMD_COPY_MEMBER, a), ZIP_MSG_WRITE_FAILURE);
  close(fd);
}
