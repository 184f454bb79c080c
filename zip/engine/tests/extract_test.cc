// Member extraction (command 8) and member copy (command 10): the checks in
// their order, decryption, the output cap, and every failure's message.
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

// Bits least significant first, codes most significant bit first: enough to
// write small Deflate streams by hand.
struct Bits {
  Bytes out;
  uint32_t acc = 0;
  unsigned n = 0;
  Bits& put(uint32_t v, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) bit((v >> i) & 1);
    return *this;
  }
  Bits& code(uint32_t c, unsigned len) {
    for (int i = int(len) - 1; i >= 0; --i) bit((c >> i) & 1);
    return *this;
  }
  void bit(unsigned b) {
    acc |= b << n;
    if (++n == 8) {
      out.push_back(uint8_t(acc));
      acc = 0;
      n = 0;
    }
  }
  Bytes done() {
    if (n) out.push_back(uint8_t(acc));
    return out;
  }
};

FixtureMember raw_deflate_member(const Bytes& stream, uint32_t usize = 10) {
  FixtureMember m = stored("raw", Bytes(usize, 'r'));
  m.method = 8;
  m.data = stream;
  return m;
}

struct Extracted {
  uint16_t status;
  Bytes out;
  Bytes entry;  // the caller's copy after the command
};

Extracted extract_one(const FixtureArchive& fa, size_t index, const std::string& password = "",
                      std::function<void(Bytes&)> patch = nullptr) {
  TempDir dir;
  EngineRun run;
  if (run.open(dir.write("a.zip", fa.build())) != 0) return {0xEEEE, {}, {}};
  std::vector<Bytes> entries;
  if (run.walk(&entries) != 0) return {0xEEEE, {}, {}};
  Bytes entry = entries.at(index);
  if (patch) patch(entry);
  Extracted r;
  ZipArgs p;
  p.pointer = reinterpret_cast<uint8_t*>(const_cast<char*>(password.c_str()));
  run.command(ZIP_CMD_SET_PASSWORD, p);
  int fd = memfd_create("out", 0);
  ZipArgs a;
  a.pointer = entry.data();
  a.handle = uint16_t(fd);
  r.status = run.command(ZIP_CMD_EXTRACT, a);
  off_t size = lseek(fd, 0, SEEK_END);
  r.out.resize(size_t(size));
  if (size && pread(fd, r.out.data(), size_t(size), 0) != size) r.status = 0xEEEE;
  close(fd);
  r.entry = entry;
  return r;
}

}  // namespace

// Every check of command 8 and its message, one fixture each.
TEST(ZipExtract, FailuresAndTheirMessages) {
  const Bytes text = sample_data(3000, 0);
  auto base = [&] { return deflated("m.txt", text); };
  struct Case {
    const char* what;
    FixtureMember member;
    const char* password;
    uint16_t status;
  };
  std::vector<Case> cases;
  cases.push_back({"plain deflated", base(), "", 0});
  {
    FixtureMember m = base();
    m.method = 9;
    m.local_method = 9;
    cases.push_back({"method 9", m, "", 59});
  }
  {
    FixtureMember m = base();
    m.version_needed = 45;
    cases.push_back({"version needed 4.5", m, "", 59});
  }
  {
    // Never an empty success, even with a CRC of 0.
    FixtureMember m = stored("t", {});
    m.method = 7;
    m.local_method = 7;
    cases.push_back({"method 7", m, "", 59});
  }
  {
    FixtureMember m = base();
    encrypt(m, "pw");
    cases.push_back({"encrypted without password", m, "", 60});
    cases.push_back({"encrypted with password", m, "pw", 0});
    cases.push_back({"wrong password", m, "wrong", 65});
  }
  {
    FixtureMember m = base();
    m.junk_before_local = to_bytes("junk before the local header PK\x03");
    cases.push_back({"junk before the local header", m, "", 0});
  }
  {
    FixtureMember m = base();
    m.local_crc = 0;
    cases.push_back({"local CRC 0 without a data descriptor", m, "", 62});
  }
  {
    FixtureMember m = base();
    m.flags |= FLAG_DATA_DESCRIPTOR;
    cases.push_back({"data descriptor", m, "", 0});
    FixtureMember e = m;
    encrypt(e, "pw");  // the check byte is then the time's high byte
    cases.push_back({"encrypted with a data descriptor", e, "pw", 0});
  }
  {
    FixtureMember m = base();
    m.local_method = 0;
    cases.push_back({"local method differs", m, "", 63});
  }
  {
    FixtureMember m = base();
    m.local_time = uint16_t(m.time + 1);
    cases.push_back({"local time differs", m, "", 64});
  }
  {
    FixtureMember m = base();
    m.crc ^= 1;
    m.local_crc = m.crc;
    cases.push_back({"wrong CRC", m, "", 66});
  }
  {
    FixtureMember m = stored("empty", {});
    cases.push_back({"zero-length stored", m, "", 0});
  }
  // Deflate streams that no decoder may accept.
  cases.push_back({"block type 3", raw_deflate_member(Bits().put(1, 1).put(3, 2).done()), "", 67});
  {
    Bits b;
    b.put(1, 1).put(0, 2).put(0, 5).put(5, 16).put(0, 16);
    cases.push_back({"stored length and complement differ", raw_deflate_member(b.done()), "", 67});
  }
  {
    // Four code-length codes of one bit each over-fill the code space.
    Bits b;
    b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(0, 4);
    for (int i = 0; i < 4; ++i) b.put(1, 3);
    cases.push_back({"over-subscribed code lengths", raw_deflate_member(b.done()), "", 67});
  }
  {
    // Code-length codes 8 and 18, one bit each; then two runs of 138 zeros
    // for 258 lengths.
    Bits b;
    b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(1, 4);
    for (unsigned len : {0u, 0u, 1u, 0u, 1u}) b.put(len, 3);
    b.code(1, 1).put(127, 7).code(1, 1).put(127, 7);
    cases.push_back({"repeat past the number of lengths", raw_deflate_member(b.done()), "", 67});
  }
  {
    // A fixed block whose first symbol is a match: nothing to refer to.
    Bits b;
    b.put(1, 1).put(1, 2).code(1, 7).code(0, 5);
    cases.push_back({"distance before the start", raw_deflate_member(b.done()), "", 67});
  }
  {
    Bits b;  // fixed block, distance code 30
    b.put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(1, 7).code(30, 5).code(0, 7);
    cases.push_back({"distance code 30", raw_deflate_member(b.done()), "", 67});
  }

  for (const auto& c : cases) {
    FixtureArchive fa;
    fa.members.push_back(stored("first", to_bytes("before")));
    fa.members.push_back(c.member);
    Extracted r = extract_one(fa, 1, c.password);
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.status == 0 && c.member.method == 8) {
      EXPECT_EQ(r.out, text) << c.what;
    }
  }
}

// Method and version are judged before any disk is asked for or any byte read.
TEST(ZipExtract, UnknownMethodTouchesNothing) {
  FixtureArchive fa;
  fa.members.push_back(stored("a", to_bytes("x")));
  TempDir dir;
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("a.zip", fa.build())), 0);
  std::vector<Bytes> entries;
  ASSERT_EQ(run.walk(&entries), 0);
  run.engine.spanned = true;  // would ask for a disk
  Bytes e = entries[0];
  put16(&e[CEN_METHOD], 9);
  Bytes out;
  EXPECT_EQ(run.extract(e, &out), 59);
  EXPECT_TRUE(run.io.volume_requests.empty());
}

TEST(ZipExtract, LocalHeaderMustBeFound) {
  FixtureArchive fa;
  fa.members.push_back(stored("a", to_bytes("no signature in here")));
  Extracted r = extract_one(fa, 0, "", [](Bytes& e) { put32(&e[CEN_LOCAL_OFFSET], 40); });
  EXPECT_EQ(r.status, ZIP_MSG_NO_IMAGE_RECORD);
}

// A wrong password whose check byte matches by chance decrypts to garbage;
// the CRC then catches it.
TEST(ZipExtract, CheckByteCollisionEndsInWrongCrc) {
  FixtureArchive fa;
  fa.members.push_back(stored("s", sample_data(2000, 0)));
  encrypt(fa.members[0], "right");
  std::string wrong;
  for (int i = 0; i < 100000 && wrong.empty(); ++i) {
    std::string pw = "p" + std::to_string(i);
    ZipKeys k;
    k.init(pw.c_str());
    Bytes head(fa.members[0].data.begin(), fa.members[0].data.begin() + 12);
    k.decrypt(head.data(), 12);
    if (head[11] == uint8_t(fa.members[0].crc >> 24)) wrong = pw;
  }
  ASSERT_FALSE(wrong.empty());
  EXPECT_EQ(extract_one(fa, 0, wrong).status, ZIP_MSG_WRONG_CRC);
  EXPECT_EQ(extract_one(fa, 0, "right").status, 0);
}

// An encrypted Stored member of 1000 bytes: 1012 read, 1000 written, and
// the caller's entry afterwards shows 1000.
TEST(ZipExtract, EncryptedStoredMemberLowersTheEntrysSize) {
  FixtureArchive fa;
  Bytes content = sample_data(1000, 1);
  fa.members.push_back(stored("s", content));
  encrypt(fa.members[0], "pw");
  ASSERT_EQ(fa.members[0].data.size(), 1012u);
  Extracted r = extract_one(fa, 0, "pw");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, content);
  EXPECT_EQ(get32(&r.entry[CEN_COMPRESSED]), 1000u);
}

// Output stops at the entry's uncompressed size; the CRC decides.
TEST(ZipExtract, OutputIsCutAtTheUncompressedSize) {
  Bytes content = sample_data(200000, 0);
  Bytes head(content.begin(), content.begin() + 1000);
  FixtureArchive fa;
  FixtureMember m = deflated("d", content);
  m.uncompressed = 1000;
  m.crc = zlib_crc(head);
  fa.members.push_back(m);
  Extracted r = extract_one(fa, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, head);
  // Stored members copy their compressed size.
  FixtureArchive fs;
  FixtureMember s = stored("s", content);
  s.uncompressed = 10;
  fs.members.push_back(s);
  r = extract_one(fs, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), content.size());
}

// Compressed data that ends early (the entry claims less than the stream
// needs): the decoder stops at the end of what there is and the CRC speaks.
TEST(ZipExtract, ShortDataEndsInWrongCrc) {
  for (uint16_t method : {0, 8}) {
    Bytes content = sample_data(50000, 0);
    FixtureArchive fa;
    fa.members.push_back(method ? deflated("d", content) : stored("s", content));
    const uint32_t half = uint32_t(fa.members[0].data.size() / 2);
    Extracted r = extract_one(fa, 0, "", [&](Bytes& e) { put32(&e[CEN_COMPRESSED], half); });
    EXPECT_EQ(r.status, ZIP_MSG_WRONG_CRC) << method;
    EXPECT_GT(r.out.size(), 0u);
    EXPECT_TRUE(std::equal(r.out.begin(), r.out.end(), content.begin())) << method;
  }
}

// Command 10 copies every member; the new local headers carry the central
// fields and extra field, the data (encryption header included) unchanged.
TEST(ZipCopy, MembersCopyIntoANewArchive) {
  FixtureArchive fa;
  fa.prefix = to_bytes("prefix bytes");
  fa.members.push_back(deflated("a.txt", sample_data(100000, 0)));
  fa.members.push_back(stored("b.bin", sample_data(70000, 1)));
  fa.members.push_back(stored("c", to_bytes("secret")));
  encrypt(fa.members[2], "pw");
  fa.members[0].local_extra = to_bytes("LOCAL-EXTRA");
  fa.members[0].central_extra = to_bytes("CX");
  Bytes archive = fa.build();
  TempDir dir;
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("a.zip", archive)), 0);
  auto full = full_central_entries(archive);
  int fd = ::open((dir.path() + "/new.zip").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ZipArgs a;
  a.handle = uint16_t(fd);
  run.command(ZIP_CMD_RESET_OUTPUT, a);
  for (auto& e : full) {
    a.pointer = e.data();
    ASSERT_EQ(run.command(ZIP_CMD_COPY_MEMBER, a), 0);
  }
  run.command(ZIP_CMD_OUTPUT_COUNT, a);
  const uint32_t dir_offset = a.result;
  Bytes directory;
  for (auto& e : full) directory.insert(directory.end(), e.begin(), e.end());
  Bytes end(22, 0);
  std::memcpy(end.data(), SIG_END, 4);
  put16(&end[END_DISK_ENTRIES], uint16_t(full.size()));
  put16(&end[END_TOTAL_ENTRIES], uint16_t(full.size()));
  put32(&end[END_DIRECTORY_SIZE], uint32_t(directory.size()));
  put32(&end[END_DIRECTORY_OFFSET], dir_offset);
  directory.insert(directory.end(), end.begin(), end.end());
  a.pointer = directory.data();
  a.length = uint16_t(directory.size());
  ASSERT_EQ(run.command(ZIP_CMD_WRITE, a), 0);
  ASSERT_EQ(run.command(ZIP_CMD_FLUSH, a), 0);
  close(fd);

  EXPECT_EQ(get32(&full[0][CEN_LOCAL_OFFSET]), 0u);
  EngineRun check;
  ASSERT_EQ(check.open(dir.path() + "/new.zip"), 0);
  std::vector<Bytes> entries;
  ASSERT_EQ(check.walk(&entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  Bytes out;
  EXPECT_EQ(check.extract(entries[0], &out), 0);
  EXPECT_EQ(out, sample_data(100000, 0));
  EXPECT_EQ(check.extract(entries[1], &out), 0);
  EXPECT_EQ(check.extract(entries[2], &out, "pw"), 0);
  EXPECT_EQ(out, to_bytes("secret"));
  // The first local header now holds the central extra field.
  int rfd = ::open((dir.path() + "/new.zip").c_str(), O_RDONLY);
  Bytes head(64);
  ASSERT_EQ(pread(rfd, head.data(), head.size(), 0), 64);
  close(rfd);
  EXPECT_EQ(get16(&head[LOC_EXTRA_LENGTH]), 2);
  EXPECT_EQ(head[LOC_FIXED_SIZE + 5], 'C');
  EXPECT_EQ(head[LOC_FIXED_SIZE + 6], 'X');
}

TEST(ZipCopy, MemberCutShortIsReadFailure) {
  FixtureArchive fa;
  fa.members.push_back(stored("a", sample_data(5000, 1)));
  Bytes archive = fa.build();
  auto full = full_central_entries(archive);
  put32(&full[0][CEN_COMPRESSED], 1u << 30);
  TempDir dir;
  EngineRun run;
  ASSERT_EQ(run.open(dir.write("a.zip", archive)), 0);
  int fd = memfd_create("out", 0);
  ZipArgs a;
  a.handle = uint16_t(fd);
  run.command(ZIP_CMD_RESET_OUTPUT, a);
  a.pointer = full[0].data();
  EXPECT_EQ(run.command(ZIP_CMD_COPY_MEMBER, a), ZIP_MSG_READ_FAILURE);
  put32(&full[0][CEN_LOCAL_OFFSET], uint32_t(archive.size() - 10));
  EXPECT_EQ(run.command(ZIP_CMD_COPY_MEMBER, a), ZIP_MSG_NO_IMAGE_RECORD);
  close(fd);
}
