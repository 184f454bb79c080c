// vxr_zip1 end to end under vxr, headless: archives made from tagged files,
// read back by Info-ZIP unzip and zipinfo, 7-Zip and Python's zipfile, and
// updates of archives that zip made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"
#include "zip/engine/crc32.h"
#include "zip/engine/zip_crypt.h"
#include "zip/engine/zip_layout.h"
#include "tests/support/shell.h"

namespace fs = std::filesystem;
using vxr::test_support::read_file;
using namespace vxr::zip;
using vxr::test_support::have_tool;
using vxr::test_support::shell_status;

namespace {

// Plain substring search, used on screen snapshots, tool output and the JSON report alike. An
// empty part would match everything.
bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// What a test needs of an archive: each member's records and data, in the
// central directory's order, and the archive comment.
struct Member {
  std::string name;
  // The central vector is the whole directory record, that is the 46 fixed bytes, name, extra
  // field and comment, so tests can index it with the CEN_ offsets. The data vector holds the
  // bytes as they lie in the archive, still compressed and, for an encrypted member, still
  // encrypted with the 12-byte header in front.
  std::vector<uint8_t> central, local_extra, central_extra, data;
  // The version comes from the local header, while flags and method come from the central record.
  // Tests compare the local version with the directory's, because a stored encrypted member has a
  // different one in each.
  uint16_t version_needed_local = 0, flags = 0, method = 0;
};
struct Archive {
  std::vector<Member> members;
  std::string comment;
  // Set only when every directory entry was read. A false value can come with some members already
  // filled in, so tests assert it before they look at the members.
  bool ok = false;
};

// Reads an archive independently of the code under test: finds the end record, walks the central
// directory from it, and follows each entry to its local header. A missing signature or a header
// past the end of the bytes returns early with ok still false.
Archive parse(const std::string& bytes) {
  Archive a;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  if (n < 22) return a;
  // The end record is 22 bytes plus a comment of unknown length, so the search starts at the last
  // place it can lie and moves back. Without a comment the first comparison hits; a 13-byte
  // comment takes 13 steps.
  size_t end = n - 22;
  while (end > 0 && std::memcmp(b + end, SIG_END, 4) != 0) --end;
  // The loop also stops at offset 0 without having compared there, so the signature is tested once
  // more to tell a hit from a failed search.
  if (std::memcmp(b + end, SIG_END, 4) != 0) return a;
  a.comment.assign(bytes, end + 22, get16(b + end + END_COMMENT_LENGTH));
  size_t at = get32(b + end + END_DIRECTORY_OFFSET);
  for (unsigned i = 0; i < get16(b + end + END_TOTAL_ENTRIES); ++i) {
    if (at + 46 > n || std::memcmp(b + at, SIG_CENTRAL, 4) != 0) return a;
    Member m;
    unsigned nl = get16(b + at + CEN_NAME_LENGTH), el = get16(b + at + CEN_EXTRA_LENGTH),
             cl = get16(b + at + CEN_COMMENT_LENGTH);
    m.central.assign(b + at, b + at + 46 + nl + el + cl);
    m.name.assign(bytes, at + 46, nl);
    m.central_extra.assign(b + at + 46 + nl, b + at + 46 + nl + el);
    m.flags = get16(b + at + CEN_FLAGS);
    m.method = get16(b + at + CEN_METHOD);
    size_t loc = get32(b + at + CEN_LOCAL_OFFSET);
    if (loc + 30 > n || std::memcmp(b + loc, SIG_LOCAL, 4) != 0) return a;
    m.version_needed_local = get16(b + loc + LOC_VERSION_NEEDED);
    // The local header has its own name and extra lengths. The extra field often differs in size
    // from the central one, so the start of the data must be worked out from these and not from
    // the central lengths.
    unsigned lnl = get16(b + loc + LOC_NAME_LENGTH), lel = get16(b + loc + LOC_EXTRA_LENGTH);
    m.local_extra.assign(b + loc + 30 + lnl, b + loc + 30 + lnl + lel);
    size_t data = loc + 30 + lnl + lel;
    // The compressed size is taken from the directory, since a local header may hold zero there
    // when a data descriptor follows the data.
    m.data.assign(b + data, b + data + get32(b + at + CEN_COMPRESSED));
    a.members.push_back(m);
    // The next entry starts after the three variable parts. With a 5-byte name and no extra field
    // or comment the step is 46 + 5 = 51 bytes.
    at += 46 + nl + el + cl;
  }
  a.ok = true;
  return a;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t c : bytes) {
    // Two digits and the terminating zero. The result is what the --t3 option is given, and it
    // also makes readable failure messages when records are compared.
    char b[3];
    std::snprintf(b, sizeof b, "%02X", c);
    s += b;
  }
  return s;
}

class CompressRun : public ::testing::Test {
 protected:
  struct Run {
    int status = -1;
    std::string err, report;
  };
  // Table 3 as its bytes: encryption, volume, paths, speed, kept method,
  // new, relative prefix, self-extracting, method.
  struct Options {
    // Values as the tests use them: volume 1 is a spanned set and 2 an ordinary archive; paths 1
    // stores full paths, 2 bare names, 3 paths relative to the folder; speed runs from 1 (maximum)
    // to 4 (superfast); method 1 adds, 2 updates, 3 freshens.
    uint8_t encryption = 0, volume = 2, paths = 3, speed = 2, method = 1, self_extracting = 0;
    bool relative = true;
  };
  // Builds the 16-byte table as 32 hex digits. Bytes that are not set here stay zero.
  std::string t3(const Options& o) {
    std::vector<uint8_t> t(16, 0);
    // The method goes into two places, byte 6 (the kept method) and byte 14 (the method of this
    // run), and both get the same value here.
    t[2] = o.encryption, t[3] = o.volume, t[4] = o.paths, t[5] = o.speed, t[6] = o.method, t[13] = o.self_extracting;
    t[14] = o.method;
    // Length of the prefix to drop from each name. For a folder C:\TMP\VXAB it is 11. Zero means
    // that no prefix is given.
    t[12] = o.relative ? uint8_t(dos_dir().size()) : 0;  // names from the folder on
    return hex(t);
  }
  // The folder's DOS path ("C:\TMP\VX...").
  std::string dos_dir() {
    std::string p = "C:" + tmp_.path();
    std::replace(p.begin(), p.end(), '/', '\\');
    // The cast to uint8_t matters: toupper has undefined behaviour for a negative char, which a
    // byte above 127 is where char is signed.
    std::transform(p.begin(), p.end(), p.begin(), [](char c) { return char(std::toupper(uint8_t(c))); });
    return p;
  }
  // Only the folder part is converted. A slash inside the name stays a slash, so a caller that
  // needs one kind of separator must replace the rest.
  std::string dos(const std::string& name) { return dos_dir() + "\\" + name; }
  // Runs the compressor once under vxr and waits for it. Each run writes the same r.json, so the
  // report is read into the result before another run can replace it. Tags are passed in the order
  // given, which the compressor checks. Keys is the script of key presses and screen snapshots;
  // extra holds further vxr options.
  Run zip1(const std::string& archive, const Options& o, const std::vector<std::string>& tags,
           const std::string& keys = "", std::vector<std::string> extra = {}) {
    vxr::test_support::Spawn spawn;
    spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp_.file("r.json"), "--snap-dir", tmp_.path(),
                  "--work-dir", work_.path(), "--t1", dos(archive), "--t3", t3(o), "--keys-text", keys};
    for (const std::string& t : tags) spawn.argv.insert(spawn.argv.end(), {"--tag", tmp_.file(t)});
    // Extra options have to go in before the program's path, which comes last on the command line.
    spawn.argv.insert(spawn.argv.end(), extra.begin(), extra.end());
    spawn.argv.push_back(prog_ + "/vxr_zip1.vxp");
    spawn.cwd = tmp_.path();
    spawn.err = vxr::test_support::Stream::CAPTURE;
    spawn.time_limit_s = 120;
    vxr::test_support::SpawnRun r = vxr::test_support::spawn_program(spawn);
    return {r.status, r.err, read_file(tmp_.file("r.json"))};
  }
  // Screen text saved by a "snap name" step of the key script. The run gets --snap-dir set to the
  // same folder, so the file is name.txt there.
  std::string snap(const std::string& name) { return read_file(tmp_.file(name + ".txt")); }
  std::string file(const std::string& name) { return read_file(tmp_.file(name)); }
  // Creates parent folders as needed, then sets the modification time if one is given. Update and
  // freshen decide by that time, so tests about them must pass it; otherwise the file is dated
  // now.
  void write(const std::string& name, const std::string& content, const char* when = nullptr) {
    fs::create_directories(fs::path(tmp_.file(name)).parent_path());
    tmp_.write(name, content);
    if (when) shell_status("touch -d '" + std::string(when) + "' " + tmp_.file(name));
  }
  // Extracts one member with unzip and returns its bytes. The exit status is not looked at: the
  // shell empties member.out before unzip starts, so a failed extraction shows as wrong content
  // and not as the content of an earlier call.
  std::string member(const std::string& archive, const std::string& name, const std::string& password = "") {
    std::string out;
    shell_status("unzip -p " + (password.empty() ? "" : "-P " + password + " ") + tmp_.file(archive) + " '" + name +
              "' > " + tmp_.file("member.out"),
          nullptr);
    return file("member.out");
  }
  bool work_dir_empty() { return fs::is_empty(work_.path()); }

  vxr::test_support::TempDir tmp_, work_;
  // Folder that the compressor is started from. The self-extracting test points it at a folder of
  // its own, to control which support file lies beside the program.
  std::string prog_ = VXR_BIN_DIR;
};

// Text that deflates well but is not one repeated line. As 7919 and 10007 are both prime, the
// numbers run 0, 7919, 5831 and so on, and do not repeat within the first 10007 lines.
std::string text_of(size_t lines) {
  std::string s;
  for (size_t i = 0; i < lines; ++i) s += "line " + std::to_string(i * 7919 % 10007) + " of a text file\r\n";
  return s;
}

// Repeatable noise from a linear congruential generator. The same size and seed give the same
// bytes, so a test can build the expected content again instead of keeping it. Bits 16 to 23 of
// the state are used, as the low bits have short cycles; seed 1 yields 0xC6 first.
std::string random_of(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

// Random letters: they shrink, but not below what memory holds of a member.
std::string letters_of(size_t n) {
  std::string s = random_of(n, 11);
  // Through uint8_t, since a negative char would give a negative remainder and a character below
  // 'a'. Byte 200 gives 200 % 26 = 18, the letter 's'. With 26 letters a byte carries about 4.7
  // bits, so 400000 letters need some 235000 bytes.
  for (char& c : s) c = char('a' + uint8_t(c) % 26);
  return s;
}

}  // namespace

TEST_F(CompressRun, EveryLevelIsReadByThePeersAndGivesTheFilesBack) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  VXR_REQUIRE_TOOL("7z", "p7zip-full");
  std::map<std::string, std::string> files = {
      {"A.TXT", text_of(9000)},          {"B.BIN", random_of(150000, 7)}, {"EMPTY.TXT", ""},
      {"SMALL.TXT", "hello\n"},          {"SUB/MIXED.DAT", text_of(3000) + random_of(40000, 3) + text_of(3000)},
      {"LETTERS.TXT", letters_of(400000)},  // more compressed data than memory holds
      {"SUB/ONE.DAT", std::string(1 << 20, 'x')},
  };
  // The map iterates in name order, so the tags come out sorted. The compressor refuses tags that
  // are out of order.
  std::vector<std::string> tags;
  for (const auto& [name, content] : files) write(name, content), tags.push_back(name);
  // zipinfo's name of each level's flag bits.
  const char* levels[] = {"maximum", "normal", "fast", "superfast"};
  for (uint8_t speed = 1; speed <= 4; ++speed) {
    std::string archive = "L" + std::to_string(speed) + ".ZIP";
    Options o;
    o.speed = speed;
    Run r = zip1(archive, o, tags);
    ASSERT_EQ(r.status, 0) << r.err << r.report;
    std::string out;
    EXPECT_EQ(shell_status("unzip -t " + tmp_.file(archive), &out), 0) << out;
    EXPECT_EQ(shell_status("7z t " + tmp_.file(archive), &out), 0) << out;
    EXPECT_TRUE(has(out, "Everything is Ok")) << out;
    for (const auto& [name, content] : files) EXPECT_EQ(member(archive, name), content) << archive << " " << name;
    shell_status("zipinfo -v " + tmp_.file(archive), &out);
    // Speeds count from 1 and the array from 0, so speed 1 must show as maximum and speed 4 as
    // superfast.
    EXPECT_TRUE(has(out, std::string("compression sub-type (deflation):               ") + levels[speed - 1])) << out;
    EXPECT_TRUE(has(out, "version of encoding software:                   2.0"));
    Archive a = parse(file(archive));
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.members.size(), files.size());
    for (const Member& m : a.members) {
      // The others must be stored: EMPTY.TXT has nothing to compress, the 6 bytes of SMALL.TXT
      // gain nothing from deflate, and B.BIN is noise.
      bool shrinks = m.name == "A.TXT" || m.name == "SUB/MIXED.DAT" || m.name == "SUB/ONE.DAT" || m.name == "LETTERS.TXT";
      EXPECT_EQ(m.method, shrinks ? 8 : 0) << m.name;
      EXPECT_EQ(m.version_needed_local, shrinks ? 20 : 10) << m.name;  // stored: version 10
    }
    // The quote and bracket after the name close a JSON list, so this matches the archive as the
    // last entry of that list.
    EXPECT_TRUE(has(r.report, archive + "\"]")) << "told to the host";
    EXPECT_TRUE(work_dir_empty());  // the work file went
  }
  // The member's order is the name order: a directory's files first.
  Archive a = parse(file("L2.ZIP"));
  std::vector<std::string> names;
  for (const Member& m : a.members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.BIN", "EMPTY.TXT", "LETTERS.TXT", "SMALL.TXT", "SUB/MIXED.DAT",
                                             "SUB/ONE.DAT"}));
}

TEST_F(CompressRun, UpdateOfAZipArchiveKeepsTheOldMembers) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("unzip", "unzip");
  write("A.TXT", text_of(500), "2020-01-01 10:00");
  write("B.TXT", text_of(800), "2020-01-01 10:00");
  write("C.TXT", "old c\n", "2020-01-01 10:00");
  std::string out;
  // Members go in as C, B, A on purpose, so the sorted order checked below must come from the
  // compressor. The second zip call reads the archive comment from its standard input.
  ASSERT_EQ(shell_status("cd " + tmp_.path() + " && zip -q OLD.ZIP C.TXT B.TXT A.TXT && echo 'kept comment' | zip -qz OLD.ZIP",
                  &out),
            0)
      << out;
  // Parsed before the run, because the compressor replaces the archive under the same name.
  Archive before = parse(file("OLD.ZIP"));
  ASSERT_TRUE(before.ok);
  // A is newer now, B as old as its member, D new.
  write("A.TXT", text_of(600), "2021-06-01 12:00");
  write("D.TXT", "new d\n", "2021-06-01 12:00");
  Options o;
  // Update: a file replaces its member only if it is newer, and files without a member are added.
  // So A is replaced, B is kept, D is added, and C, which is not tagged, stays.
  o.method = 2;
  Run r = zip1("OLD.ZIP", o, {"A.TXT", "B.TXT", "D.TXT"});
  ASSERT_EQ(r.status, 0) << r.err << r.report;
  EXPECT_EQ(shell_status("unzip -t " + tmp_.file("OLD.ZIP"), &out), 0) << out;
  Archive after = parse(file("OLD.ZIP"));
  ASSERT_TRUE(after.ok);
  std::vector<std::string> names;
  for (const Member& m : after.members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "D.TXT"}));  // sorted
  EXPECT_EQ(after.comment, before.comment);
  ASSERT_FALSE(after.comment.empty());
  for (const Member& old : before.members) {
    // A is the one member that was replaced, so its bytes and its record are expected to differ.
    if (old.name == "A.TXT") continue;
    auto m = std::find_if(after.members.begin(), after.members.end(), [&](const Member& x) { return x.name == old.name; });
    ASSERT_NE(m, after.members.end()) << old.name;
    EXPECT_EQ(m->data, old.data) << old.name;  // the same bytes
    EXPECT_EQ(m->central_extra, old.central_extra) << old.name;
    EXPECT_EQ(m->local_extra, old.local_extra) << old.name;
    // The central record as zip wrote it, but for the local header's offset.
    std::vector<uint8_t> a = old.central, b = m->central;
    // Sorting and the new size of A move the kept members, so the offset is zeroed in both copies.
    // Everything else, such as times, attributes and extra fields, must match byte for byte.
    std::fill_n(a.begin() + CEN_LOCAL_OFFSET, 4, 0);
    std::fill_n(b.begin() + CEN_LOCAL_OFFSET, 4, 0);
    EXPECT_EQ(hex(a), hex(b)) << old.name;
  }
  EXPECT_EQ(member("OLD.ZIP", "A.TXT"), text_of(600));
  EXPECT_EQ(member("OLD.ZIP", "D.TXT"), "new d\n");
  // The temporary archive beside the old one must be gone once the new one has taken its place.
  EXPECT_FALSE(fs::exists(tmp_.file("OLD.$AA")));
}

TEST_F(CompressRun, FreshenUpdateAndAddRules) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  write("A.TXT", "first a\n", "2020-01-01 10:00");
  write("B.TXT", "first b\n", "2020-01-01 10:00");
  ASSERT_EQ(zip1("X.ZIP", {}, {"A.TXT", "B.TXT"}).status, 0);
  std::string made = file("X.ZIP");
  // Freshen adds nothing and replaces nothing that is not newer.
  write("C.TXT", "new c\n", "2022-01-01 10:00");
  Options fresh;
  fresh.method = 3;
  // Neither file qualifies: A is as old as its member and C has no member. The script snapshots
  // the message and then presses Enter to answer it.
  Run r = zip1("X.ZIP", fresh, {"A.TXT", "C.TXT"}, "snap none; key Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("none"), "None of the tagged files require compression.")) << snap("none");
  EXPECT_EQ(file("X.ZIP"), made);  // untouched
  // Freshen with a newer file replaces it; update as old keeps it; add replaces anyway.
  write("A.TXT", "second a\n", "2023-01-01 10:00");
  ASSERT_EQ(zip1("X.ZIP", fresh, {"A.TXT", "C.TXT"}).status, 0);
  EXPECT_EQ(member("X.ZIP", "A.TXT"), "second a\n");
  EXPECT_EQ(parse(file("X.ZIP")).members.size(), 2u);  // C.TXT never added
  // Different text with the same time as the member. Update goes by the time and not by the
  // content, so the old text must survive the next run.
  write("B.TXT", "other b\n", "2020-01-01 10:00");
  Options update;
  update.method = 2;
  ASSERT_EQ(zip1("X.ZIP", update, {"B.TXT"}, "key Enter").status, 0);
  EXPECT_EQ(member("X.ZIP", "B.TXT"), "first b\n");
  // Default options mean method 1, add, which replaces the member whatever the two times are.
  ASSERT_EQ(zip1("X.ZIP", {}, {"B.TXT"}).status, 0);
  EXPECT_EQ(member("X.ZIP", "B.TXT"), "other b\n");
}

TEST_F(CompressRun, EscLeavesTheArchiveAlone) {
  // Enough files that pass 1 is still checking them when the Esc comes
  // (the script's keys arrive some polls into the run).
  std::vector<std::string> tags;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    // Zero padding keeps the tags in name order. Without it F10 would sort before F2 and the run
    // would be refused for its order instead of being stopped by the Esc.
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    write(name, "file " + std::to_string(i) + "\n");
    tags.push_back(name);
  }
  ASSERT_EQ(zip1("X.ZIP", {}, {tags[0]}).status, 0);
  std::string made = file("X.ZIP");
  Run r = zip1("X.ZIP", {}, tags, "ahead Esc");
  // A run ended by Esc still exits with status 0. That it stopped shows in the unchanged archive
  // and the empty list of changed files.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file("X.ZIP"), made);
  EXPECT_FALSE(fs::exists(tmp_.file("X.$AA")));
  EXPECT_TRUE(has(r.report, "\"files_changed\": []")) << r.report;
  // A new archive is not left behind either.
  ASSERT_EQ(zip1("NEW.ZIP", {}, tags, "ahead Esc").status, 0);
  EXPECT_FALSE(fs::exists(tmp_.file("NEW.ZIP")));
  // Esc while a big file is compressed (pass 2): the same.
  write("BIG.TXT", text_of(800000));
  r = zip1("X.ZIP", {}, {"BIG.TXT"}, "ahead Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file("X.ZIP"), made);
  EXPECT_FALSE(fs::exists(tmp_.file("X.$AA")));
  EXPECT_TRUE(work_dir_empty());
}

TEST_F(CompressRun, NamesPathsAndTheArchiveItself) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  write("X/A.TXT", "older\n", "2020-01-01 10:00");
  write("Y/A.TXT", "newer\n", "2021-01-01 10:00");
  Options none;
  // Bare names: both tagged files become A.TXT. One member may be left, and it must be the newer
  // file although it comes second.
  none.paths = 2;
  ASSERT_EQ(zip1("N.ZIP", none, {"X/A.TXT", "Y/A.TXT"}).status, 0);
  Archive a = parse(file("N.ZIP"));
  ASSERT_EQ(a.members.size(), 1u);
  EXPECT_EQ(a.members[0].name, "A.TXT");
  EXPECT_EQ(member("N.ZIP", "A.TXT"), "newer\n");
  // Tagged with the rest, the archive is not compressed into itself.
  ASSERT_EQ(zip1("N.ZIP", none, {"X/A.TXT", "N.ZIP"}).status, 0);
  a = parse(file("N.ZIP"));
  ASSERT_EQ(a.members.size(), 1u);
  EXPECT_EQ(member("N.ZIP", "A.TXT"), "older\n");
  // Full paths: from the drive's root.
  Options full;
  full.paths = 1;
  ASSERT_EQ(zip1("F.ZIP", full, {"X/A.TXT"}).status, 0);
  // Drops the three characters "C:\" so that the name starts below the root. ZIP names use forward
  // slashes, hence the replacement.
  std::string want = dos("X/A.TXT").substr(3);
  std::replace(want.begin(), want.end(), '\\', '/');
  EXPECT_EQ(parse(file("F.ZIP")).members.at(0).name, want);
  // Out of order from the host: refused.
  Run r = zip1("O.ZIP", {}, {"Y/A.TXT", "X/A.TXT"}, "snap e; key Enter");
  EXPECT_TRUE(has(snap("e"), "Internal error 1; call customer support")) << snap("e");
  EXPECT_FALSE(fs::exists(tmp_.file("O.ZIP")));
}

TEST_F(CompressRun, SelfExtractingArchiveWithTheSupportFile) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  VXR_REQUIRE_TOOL("7z", "p7zip-full");
  fs::create_directory(tmp_.file("prog"));
  // A link to the real compressor lets the test pair it with a support file of its own making.
  fs::create_symlink(std::string(VXR_BIN_DIR) + "/vxr_zip1.vxp", tmp_.file("prog/vxr_zip1.vxp"));
  // 2 + 1022 = 1024 bytes with a recognisable start, enough to prove that the support file is
  // copied unchanged to the front of the archive.
  std::string stub = "MZ" + std::string(1022, '\x90');
  tmp_.write("prog/VXR_ZIP3.VXP", stub);
  prog_ = tmp_.file("prog");
  write("A.TXT", text_of(100));
  Options o;
  o.self_extracting = 1;
  Run r = zip1("SELF.EXE", o, {"A.TXT"}, "", {"--prog-dir", prog_});
  ASSERT_EQ(r.status, 0) << r.err << r.report;
  std::string made = file("SELF.EXE");
  EXPECT_EQ(made.substr(0, stub.size()), stub);
  std::string out;
  EXPECT_EQ(shell_status("unzip -t " + tmp_.file("SELF.EXE"), &out), 0) << out;
  EXPECT_FALSE(has(out, "extra bytes")) << out;  // offsets count from the file's start
  EXPECT_EQ(shell_status("7z t " + tmp_.file("SELF.EXE"), &out), 0) << out;
  if (have_tool("python3")) {
    // testzip reads every member and checks its CRC; it returns None when all are good. The read
    // by name then checks that the directory leads to the data.
    EXPECT_EQ(shell_status("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                    "print(z.read('A.TXT')[:4])\" " + tmp_.file("SELF.EXE"), &out), 0) << out;
  }
  // Without the support file: the message, and no archive.
  fs::remove(tmp_.file("prog/VXR_ZIP3.VXP"));
  r = zip1("SELF2.EXE", o, {"A.TXT"}, "snap e; key Enter", {"--prog-dir", prog_});
  EXPECT_TRUE(has(snap("e"), "Error: Cannot open self extracting support file")) << snap("e");
  EXPECT_FALSE(fs::exists(tmp_.file("SELF2.EXE")));
}

TEST_F(CompressRun, RefusalsLoseNothing) {
  write("A.TXT", "a\n");
  // A path the compressor cannot hold is refused, never cut.
  std::string deep = "D1234567/D1234567/D1234567/D1234567/D1234567/D1234567";
  fs::create_directories(tmp_.file(deep));
  Run r = zip1(deep + "/LONG.ZIP", {}, {"A.TXT"}, "snap e; key Enter");
  EXPECT_TRUE(has(snap("e"), "Error: Zip file path is too long")) << snap("e");
  EXPECT_FALSE(fs::exists(tmp_.file(deep + "/LONG.ZIP")));
  // Something there that is no file is not replaced by a new archive.
  fs::create_directory(tmp_.file("DIR.ZIP"));
  r = zip1("DIR.ZIP", {}, {"A.TXT"}, "snap e; key Enter");
  EXPECT_TRUE(has(snap("e"), "Error: Cannot open Zip file")) << snap("e");
  EXPECT_TRUE(fs::is_directory(tmp_.file("DIR.ZIP")));
  // Not a ZIP archive: left as it was.
  write("TEXT.ZIP", "no archive at all, just text that is long enough\n");
  r = zip1("TEXT.ZIP", {}, {"A.TXT"}, "snap e; key Enter");
  EXPECT_TRUE(has(snap("e"), "Error: Cannot open Zip file")) << snap("e");
  EXPECT_EQ(file("TEXT.ZIP"), "no archive at all, just text that is long enough\n");
  // A file of 4 GiB is refused with a message.
  {
    std::ofstream big(tmp_.file("BIG.DAT"), std::ios::binary);
  }
  // Growing the file by resizing leaves it sparse on most file systems. The 10 bytes past 4 GiB
  // matter: a size cut to 32 bits would read as 10, a harmless small file.
  fs::resize_file(tmp_.file("BIG.DAT"), 4294967296ull + 10);
  // A.TXT alone would be fine. One file that is too large stops the whole run, and no archive is
  // made of the rest.
  r = zip1("BIG.ZIP", {}, {"A.TXT", "BIG.DAT"}, "snap e; key Enter");
  EXPECT_TRUE(has(snap("e"), "Error: File of 4 GB or more cannot be compressed")) << snap("e");
  EXPECT_FALSE(fs::exists(tmp_.file("BIG.ZIP")));
  fs::remove(tmp_.file("BIG.DAT"));
}

TEST_F(CompressRun, APlantedWorkFileIsNeverFollowed) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  // The work file's name taken by a link to someone's file: the compressor
  // spills into a private file of its own instead, and the file is untouched.
  tmp_.write("VICTIM", "keep me");
  fs::create_symlink(tmp_.file("VICTIM"), work_.path() + "/VEXAZIP$.$$$");
  write("B.BIN", letters_of(300000));  // more compressed data than memory holds
  Run r = zip1("W.ZIP", {}, {"B.BIN"});
  ASSERT_EQ(r.status, 0) << r.err << r.report;
  EXPECT_EQ(file("VICTIM"), "keep me");
  EXPECT_EQ(member("W.ZIP", "B.BIN"), letters_of(300000));
  EXPECT_TRUE(fs::is_symlink(work_.path() + "/VEXAZIP$.$$$"));
  // The test removes its own link first, so that the check for an empty folder covers only what
  // the compressor left.
  fs::remove(work_.path() + "/VEXAZIP$.$$$");
  EXPECT_TRUE(work_dir_empty());  // its own spill file went
  // The archive that replaced the old one is a file of the user's, not a
  // private temporary.
  struct stat st {};
  ASSERT_EQ(::stat(tmp_.file("W.ZIP").c_str(), &st), 0);
  // Group or others must be able to read it. Mode 0644 gives 0044 here; a private 0600 gives 0 and
  // fails.
  EXPECT_NE(st.st_mode & 0044, 0u);
}

TEST_F(CompressRun, TooManyOldMembersIsOutOfMemory) {
  // 8001 stored empty members, written here.
  std::string zipdata, central;
  for (int i = 0; i < 8001; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d", i);
    // Only the signature and version 10 are set. The zeros that follow mean stored, with a CRC and
    // sizes of 0, which is right for an empty member.
    uint8_t loc[30] = {'P', 'K', 3, 4, 10};
    put16(loc + LOC_NAME_LENGTH, 6);
    uint8_t cen[46] = {'P', 'K', 1, 2, 20, 0, 10};
    put16(cen + CEN_NAME_LENGTH, 6);
    // Taken before the local header is appended, so it is that header's own offset. Each member
    // takes 30 + 6 = 36 bytes, which puts the third one at 72.
    put32(cen + CEN_LOCAL_OFFSET, uint32_t(zipdata.size()));
    zipdata.append(reinterpret_cast<char*>(loc), 30).append(name, 6);
    central.append(reinterpret_cast<char*>(cen), 46).append(name, 6);
  }
  uint8_t end[22] = {'P', 'K', 5, 6};
  put16(end + END_DISK_ENTRIES, 8001);
  put16(end + END_TOTAL_ENTRIES, 8001);
  put32(end + END_DIRECTORY_SIZE, uint32_t(central.size()));
  put32(end + END_DIRECTORY_OFFSET, uint32_t(zipdata.size()));
  std::string archive = zipdata + central + std::string(reinterpret_cast<char*>(end), 22);
  tmp_.write("MANY.ZIP", archive);
  write("A.TXT", "a\n");
  Run r = zip1("MANY.ZIP", {}, {"A.TXT"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The compressor's own result appears in the report, while the exit status of vxr stays 0.
  EXPECT_TRUE(has(r.report, "\"result\": 1")) << r.report;
  EXPECT_EQ(file("MANY.ZIP"), archive);
}

// The whole road: the front end asks, the compressor encrypts.
TEST_F(CompressRun, EncryptedThroughTheFrontEnd) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  VXR_REQUIRE_TOOL("7z", "p7zip-full");
  write("A.TXT", text_of(300));
  write("B.BIN", random_of(5000, 9));
  vxr::test_support::Spawn spawn;
  // Paths relative to the folder (byte 12, the host's), asked to compress.
  std::vector<uint8_t> t3(16, 0);
  // Unlike the other tests this one leaves volume, speed and encryption at zero, and gives no
  // archive name or --t1. The typed keys supply the name, which becomes SECRET.ZIP, and the
  // password.
  t3[4] = 3, t3[12] = uint8_t(dos_dir().size()), t3[15] = 1;
  spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp_.file("r.json"), "--work-dir", work_.path(),
                "--t3", hex(t3), "--keys-text",
                "type \"secret\"; key Enter; type \"e\"; key Enter; type \"pa55word\"; key Enter",
                "--tag", tmp_.file("A.TXT"), "--tag", tmp_.file("B.BIN"), "compress"};
  spawn.cwd = tmp_.path();
  spawn.err = vxr::test_support::Stream::CAPTURE;
  spawn.time_limit_s = 60;
  auto run = vxr::test_support::spawn_program(spawn);
  std::string report = file("r.json");
  ASSERT_EQ(run.status, 0) << run.err << report;
  EXPECT_TRUE(has(report, "\"program\": \"vxr_zip1.vxp\"")) << report;
  EXPECT_FALSE(has(report, "pa55word")) << "the tables keep no password";
  std::string out;
  EXPECT_EQ(shell_status("unzip -t -P pa55word " + tmp_.file("SECRET.ZIP"), &out), 0) << out;
  // A wrong password must fail, otherwise the successful test above would not show that the data
  // is encrypted at all.
  EXPECT_NE(shell_status("unzip -t -P wrong " + tmp_.file("SECRET.ZIP"), &out), 0) << out;
  EXPECT_EQ(shell_status("7z t -ppa55word " + tmp_.file("SECRET.ZIP"), &out), 0) << out;
  EXPECT_EQ(member("SECRET.ZIP", "A.TXT", "pa55word"), text_of(300));
  if (have_tool("python3")) {
    EXPECT_EQ(shell_status("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                    "assert z.read('B.BIN', pwd=b'pa55word')[:1]\" " + tmp_.file("SECRET.ZIP"), &out), 0) << out;
  }
  // The 12th decrypted header byte is the CRC's high byte; a stored member
  // says version 10 in its local header and 20 in the directory.
  Archive a = parse(file("SECRET.ZIP"));
  ASSERT_EQ(a.members.size(), 2u);
  for (const Member& m : a.members) {
    EXPECT_EQ(m.flags & 1, 1);
    ZipKeys k;
    // Decrypting changes the key state, so each member starts from freshly set keys, as each was
    // encrypted on its own.
    k.init("pa55word");
    std::vector<uint8_t> head(m.data.begin(), m.data.begin() + 12);
    k.decrypt(head.data(), head.size());
    // The CRC is stored low byte first, so its high byte is at offset 3. Decryption works in place
    // on a copy of the 12 header bytes.
    EXPECT_EQ(head[11], m.central[CEN_CRC + 3]) << m.name;
    EXPECT_EQ(get16(m.central.data() + CEN_VERSION_NEEDED), 20) << m.name;
    EXPECT_EQ(m.version_needed_local, m.method == 8 ? 20 : 10) << m.name;
  }
  EXPECT_TRUE(work_dir_empty());
}

// A new archive in the root of a removable drive: a whole archive on each
// floppy; a file larger than a floppy is skipped after Enter.
TEST_F(CompressRun, SegmentedOverFloppies) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  for (const char* img : {"d1.img", "d2.img"})
    ASSERT_EQ(shell_status("mkfs.fat -C -F 12 " + tmp_.file(img) + " 360 >/dev/null"), 0);
  write("A.BIN", random_of(150000, 1));
  write("B.BIN", random_of(150000, 2));
  write("C.BIN", random_of(400000, 3));  // larger than a floppy
  write("D.BIN", random_of(150000, 4));
  Options o;
  o.paths = 2;
  // The files lie on C: and are stored under bare names, so no prefix length is passed.
  o.relative = false;
  vxr::test_support::Spawn spawn;
  // A 360 KB floppy has 368640 bytes at most. A and B take 300000 and fit, C with 400000 fits on
  // none, and D would make 450000 and needs the second floppy. So the script meets the "too small"
  // message first and "disk full" after it.
  spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp_.file("r.json"), "--snap-dir", tmp_.path(),
                "--work-dir", work_.path(), "--drive", "A=" + tmp_.file("d1.img") + ",removable",
                "--t1", "A:\\SET.ZIP", "--t3", t3(o), "--keys-text",
                "snap toosmall; key Enter; snap full; insert A d2.img; key Enter"};
  for (const char* t : {"A.BIN", "B.BIN", "C.BIN", "D.BIN"}) spawn.argv.insert(spawn.argv.end(), {"--tag", tmp_.file(t)});
  spawn.argv.push_back("vxr_zip1.vxp");
  spawn.cwd = tmp_.path();
  spawn.err = vxr::test_support::Stream::CAPTURE;
  spawn.time_limit_s = 60;
  auto run = vxr::test_support::spawn_program(spawn);
  std::string report = file("r.json");
  ASSERT_EQ(run.status, 0) << run.err << report;
  EXPECT_TRUE(has(snap("toosmall"), "Error: Drive size too small, file must be skipped")) << snap("toosmall");
  EXPECT_TRUE(has(snap("full"), "Error: Disk full. Insert next disk")) << snap("full");
  std::map<std::string, std::vector<std::string>> want = {{"d1.img", {"A.BIN", "B.BIN"}}, {"d2.img", {"D.BIN"}}};
  for (const auto& [img, names] : want) {
    std::string out, copy = tmp_.file(img + ".zip");
    ASSERT_EQ(shell_status("mcopy -n -i " + tmp_.file(img) + " ::SET.ZIP " + copy, &out), 0) << out;
    // Each floppy's copy is tested alone, without the other, since each has to be a complete
    // archive.
    EXPECT_EQ(shell_status("unzip -t " + copy, &out), 0) << out;
    Archive a = parse(file(img + ".zip"));
    std::vector<std::string> got;
    for (const Member& m : a.members) {
      got.push_back(m.name);
      EXPECT_EQ(m.central[CEN_VERSION_MADE], 11) << m.name;
    }
    EXPECT_EQ(got, names) << img;
  }
  std::string out;
  EXPECT_EQ(shell_status("fsck.fat -n " + tmp_.file("d2.img"), &out), 0) << out;
}

// Spanned output on a floppy: the floppy is wiped after the question; a set
// that fits on it is an ordinary archive (the mark zeroed, no label).
TEST_F(CompressRun, SpannedOutputThatFitsOnOneFloppy) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  std::string img = tmp_.file("a.img"), out;
  ASSERT_EQ(shell_status("mkfs.fat -C -F 12 " + img + " 360 >/dev/null && mmd -i " + img + " ::SUB", &out), 0) << out;
  write("OLD.TXT", "on the floppy before\n");
  ASSERT_EQ(shell_status("mcopy -i " + img + " " + tmp_.file("OLD.TXT") + " ::OLD.TXT", &out), 0) << out;
  write("A.TXT", text_of(2000));
  write("B.BIN", random_of(100000, 8));
  Options o;
  o.volume = 1;
  o.paths = 2;
  // Both runs share the image and the options and differ only in keys and tags, so what happens to
  // the floppy depends on the answer to the question.
  auto run_span = [&](const std::string& keys, const std::vector<std::string>& tags) {
    vxr::test_support::Spawn spawn;
    spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp_.file("r.json"), "--snap-dir", tmp_.path(),
                  "--work-dir", work_.path(), "--drive", "A=" + img + ",removable",
                  "--t1", "A:\\SUB\\SPAN.ZIP", "--t3", t3(o), "--keys-text", keys};
    for (const std::string& t : tags) spawn.argv.insert(spawn.argv.end(), {"--tag", tmp_.file(t)});
    spawn.argv.push_back("vxr_zip1.vxp");
    spawn.cwd = tmp_.path();
    spawn.err = vxr::test_support::Stream::CAPTURE;
    spawn.time_limit_s = 60;
    return vxr::test_support::spawn_program(spawn);
  };
  // Esc at the question: nothing is wiped.
  auto r = run_span("snap ask; key Esc", {"A.TXT", "B.BIN"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("ask"), "Proceed with spanned ZIP on disk number 001")) << snap("ask");
  EXPECT_TRUE(has(snap("ask"), "Caution: All data on disk will be replaced."));
  shell_status("mdir -i " + img + " ::", &out);
  EXPECT_TRUE(has(out, "OLD")) << out;
  // Enter: wiped, and the archive lands in the root.
  r = run_span("key Enter", {"A.TXT", "B.BIN"});
  ASSERT_EQ(r.status, 0) << r.err << file("r.json");
  shell_status("mdir -i " + img + " ::", &out);
  EXPECT_FALSE(has(out, "OLD")) << out;
  // The target named the folder SUB, but wiping the disk removes it, so the archive is fetched
  // from the root.
  ASSERT_EQ(shell_status("mcopy -n -i " + img + " ::SPAN.ZIP " + tmp_.file("span.zip"), &out), 0) << out;
  std::string made = file("span.zip");
  // The first four bytes are where a real set has its mark, and the first local header follows at
  // offset 4. The length 8 is needed because a plain literal would end at the first zero.
  EXPECT_EQ(made.substr(0, 8), std::string("\0\0\0\0PK\3\4", 8));
  EXPECT_EQ(shell_status("unzip -t " + tmp_.file("span.zip"), &out), 0) << out;
  EXPECT_EQ(member("span.zip", "B.BIN"), random_of(100000, 8));
  shell_status("mlabel -s -i " + img + " ::", &out);
  EXPECT_FALSE(has(out, "PKBACK")) << out;
  EXPECT_EQ(shell_status("fsck.fat -n " + img, &out), 0) << out;
}

// A spanned set over three 360 KB floppies: copied out as SPAN.Z01,
// SPAN.Z02 and SPAN.ZIP, 7-Zip tests it and gives the files back.
TEST_F(CompressRun, SpannedOverThreeFloppies) {
  VXR_REQUIRE_TOOL("7z", "p7zip-full");
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  std::string out;
  for (const char* img : {"d1.img", "d2.img", "d3.img"})
    ASSERT_EQ(shell_status("mkfs.fat -C -F 12 " + tmp_.file(img) + " 360 >/dev/null"), 0);
  std::vector<std::string> tags;
  for (int i = 0; i < 3; ++i) {
    std::string name = "F" + std::to_string(i) + ".BIN";
    // Three files of 250000 bytes of noise do not shrink. Their 750000 bytes exceed two floppies
    // (2 * 368640 = 737280), so a third disk is needed.
    write(name, random_of(250000, uint32_t(20 + i)));
    tags.push_back(name);
  }
  Options o;
  o.volume = 1;
  o.paths = 2;
  vxr::test_support::Spawn spawn;
  spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp_.file("r.json"), "--snap-dir", tmp_.path(),
                "--work-dir", work_.path(), "--drive", "A=" + tmp_.file("d1.img") + ",removable",
                "--t1", "A:\\SPAN.ZIP", "--t3", t3(o), "--keys-text",
                "key Enter; snap second; insert A d2.img; key Enter; snap third; insert A d3.img; key Enter"};
  for (const std::string& t : tags) spawn.argv.insert(spawn.argv.end(), {"--tag", tmp_.file(t)});
  spawn.argv.push_back("vxr_zip1.vxp");
  spawn.cwd = tmp_.path();
  spawn.err = vxr::test_support::Stream::CAPTURE;
  spawn.time_limit_s = 60;
  auto run = vxr::test_support::spawn_program(spawn);
  ASSERT_EQ(run.status, 0) << run.err << file("r.json");
  EXPECT_TRUE(has(snap("second"), "Insert spanned ZIP disk number 002")) << snap("second");
  EXPECT_TRUE(has(snap("third"), "Insert spanned ZIP disk number 003")) << snap("third");
  fs::create_directory(tmp_.file("set"));
  // Every floppy holds its part as SPAN.ZIP. Copied side by side they need the names of a split
  // archive, where the last part, the one with the directory, keeps .ZIP.
  const char* copies[][2] = {{"d1.img", "SPAN.Z01"}, {"d2.img", "SPAN.Z02"}, {"d3.img", "SPAN.ZIP"}};
  for (auto& c : copies)
    ASSERT_EQ(shell_status("mcopy -n -i " + tmp_.file(c[0]) + " ::SPAN.ZIP " + tmp_.file(std::string("set/") + c[1]), &out), 0)
        << out;
  EXPECT_EQ(file("set/SPAN.Z01").substr(0, 4), std::string("PK\7\x08", 4));
  for (auto& c : copies) {
    shell_status("mlabel -s -i " + tmp_.file(c[0]) + " ::", &out);
    // The check leaves out the last digit, so one string serves for the labels of all three disks.
    EXPECT_TRUE(has(out, "PKBACK# 00")) << out;
  }
  EXPECT_EQ(shell_status("cd " + tmp_.file("set") + " && 7z t SPAN.ZIP", &out), 0) << out;
  EXPECT_EQ(shell_status("cd " + tmp_.file("set") + " && 7z x -y -oout SPAN.ZIP", &out), 0) << out;
  // The expected bytes are generated again from the seeds 20, 21 and 22 used above.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(file("set/out/F" + std::to_string(i) + ".BIN"), random_of(250000, uint32_t(20 + i))) << i;
}
