// The engine (through zipeng) against Info-ZIP zip/unzip/zipinfo and 7-Zip:
// their archives read by us, and ours read by them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "zip/engine/tests/legacy_encoders.h"
#include "zip/engine/tests/test_support.h"
#include "zip/engine/zip_layout.h"
#include "tests/support/shell.h"

using namespace vxr::zip;
using namespace vxr::zip::test;
using vxr::test_support::have_tool;
using vxr::test_support::shell_quote;
using vxr::test_support::shell_status;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty instead of failing the test.
Bytes slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

const std::string ZIPENG = ZIPENG_PATH;

// One directory entry as either lister reports it. Equality leaves refused out, since rows from
// zipinfo_list keep its default. A method of -1 marks one that zipinfo_list did not recognise.
struct Listed {
  std::string name;
  uint32_t offset = 0, crc = 0, csize = 0, usize = 0;
  int method = -1;
  unsigned disk = 0;
  bool refused = false;
  bool operator==(const Listed& o) const {
    return name == o.name && offset == o.offset && crc == o.crc && csize == o.csize && usize == o.usize &&
           method == o.method && disk == o.disk;
  }
};

// gtest prints values through this when a comparison fails; the switch back to decimal keeps the
// sizes after the CRC readable.
std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << l.name << " off=" << l.offset << " m=" << l.method << " crc=" << std::hex << l.crc << std::dec
            << " c=" << l.csize << " u=" << l.usize << " disk=" << l.disk;
}

std::vector<Listed> zipeng_list(const std::string& archive, int* rc = nullptr) {
  std::string out;
  int r = shell_status(shell_quote(ZIPENG) + " list " + shell_quote(archive), &out);
  if (rc) *rc = r;
  std::vector<Listed> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("zipeng:", 0) == 0) continue;
    std::istringstream ls(line);
    Listed l;
    std::string crc, flags, status;
    ls >> l.offset >> l.method >> crc >> l.csize >> l.usize >> l.disk >> flags >> status;
    l.crc = uint32_t(std::stoul(crc, nullptr, 16));
    l.refused = status == "refused";
    // The name is the last field and is taken to the end of the line, so names with spaces
    // survive. Only the one separating space is removed, which keeps a name's own leading spaces.
    std::getline(ls, l.name);
    if (!l.name.empty() && l.name[0] == ' ') l.name.erase(0, 1);
    v.push_back(l);
  }
  return v;
}

// Reads the verbose report as a small state machine: an entry heading opens a new row, the next
// line of substance is its name, and labelled lines after that fill the fields until the next
// heading. Lines that match no label are passed over.
std::vector<Listed> zipinfo_list(const std::string& archive) {
  std::string out;
  shell_status("zipinfo -v " + shell_quote(archive), &out);
  std::vector<Listed> v;
  std::istringstream in(out);
  std::string line;
  bool want_name = false;
  auto value = [](const std::string& l) {
    size_t c = l.find(':');
    std::string s = l.substr(c + 1);
    return s.substr(s.find_first_not_of(' '));
  };
  const std::map<std::string, int> methods = {
      {"none (stored)", 0}, {"shrunk", 1}, {"imploded", 6}, {"deflated", 8}, {"bzipped", 12}};
  while (std::getline(in, line)) {
    if (line.rfind("Central directory entry #", 0) == 0) {
      v.emplace_back();
      want_name = true;
      continue;
    }
    // Whatever comes before the first heading describes the archive, not an entry.
    if (v.empty()) continue;
    Listed& l = v.back();
    if (want_name) {
      // Between a heading and its name there may be blank lines, rules of dashes and a note on
      // extra bytes. The name itself is indented by two spaces, which are cut off below.
      if (line.empty() || line[0] == '-' || line.find("There are an extra") != std::string::npos) continue;
      l.name = line.substr(2);
      want_name = false;
    } else if (line.find("offset of local header from start of archive:") != std::string::npos) {
      l.offset = uint32_t(std::stoul(value(line)));
    } else if (line.find("compression method:") != std::string::npos) {
      std::string m = value(line);
      auto it = methods.find(m);
      // Reduce is printed with its factor, the digit at index 16: factor 1 is method 2, factor 4
      // is method 5.
      if (it != methods.end()) l.method = it->second;
      else if (m.rfind("reduced (factor ", 0) == 0) l.method = 1 + (m[16] - '0');
    } else if (line.find("32-bit CRC value (hex):") != std::string::npos) {
      l.crc = uint32_t(std::stoul(value(line), nullptr, 16));
    } else if (line.find("  compressed size:") != std::string::npos) {
      // The two leading blanks in the label keep this branch from taking the "uncompressed size:"
      // line as well.
      l.csize = uint32_t(std::stoul(value(line)));
    } else if (line.find("uncompressed size:") != std::string::npos) {
      l.usize = uint32_t(std::stoul(value(line)));
    } else if (line.find("disk number on which file begins:") != std::string::npos) {
      // The value reads like "disk 1" and counts from 1, while zipeng counts from 0.
      l.disk = unsigned(std::stoul(value(line).substr(5))) - 1;
    }
  }
  return v;
}

// A small tree of text, binary, empty and nested files.
void make_tree(const std::string& root) {
  fs::create_directories(root + "/docs/deep");
  Bytes text = sample_data(40000, 0);
  std::ofstream(root + "/docs/readme.txt", std::ios::binary) << std::string(text.begin(), text.end());
  Bytes bin = sample_data(150000, 1, 4);
  std::ofstream(root + "/data.bin", std::ios::binary).write(reinterpret_cast<char*>(bin.data()), long(bin.size()));
  std::ofstream(root + "/empty.txt");
  std::ofstream(root + "/docs/deep/small.txt") << "small\n";
}

// name is the full path; an empty password means the archive is not encrypted.
struct PeerArchive {
  std::string name;
  std::string password;
};

// Archives by zip at every level, zip -e, 7-Zip plain and with ZipCrypto.
std::vector<PeerArchive> make_peer_archives(const TempDir& dir) {
  const std::string tree = dir.path() + "/tree";
  make_tree(tree);
  std::vector<PeerArchive> list;
  // The level is also the index in the list, which ListMatchesZipinfo relies on when it takes
  // archives[6]. Each command changes into the tree first, so member names are relative to it.
  for (int level = 0; level <= 9; ++level) {
    std::string name = dir.path() + "/z" + std::to_string(level) + ".zip";
    shell_status("cd " + shell_quote(tree) + " && zip -q -r -" + std::to_string(level) + " " + shell_quote(name) + " .");
    list.push_back({name, ""});
  }
  std::string enc = dir.path() + "/ze.zip";
  shell_status("cd " + shell_quote(tree) + " && zip -q -r -e -P secret " + shell_quote(enc) + " .");
  list.push_back({enc, "secret"});
  // 7-Zip is optional here: without it the list ends after eleven archives, with it there are
  // thirteen.
  if (have_tool("7z")) {
    std::string s7 = dir.path() + "/s7.zip", s7e = dir.path() + "/s7e.zip";
    shell_status("cd " + shell_quote(tree) + " && 7z a -tzip " + shell_quote(s7) + " . >/dev/null");
    shell_status("cd " + shell_quote(tree) + " && 7z a -tzip -mem=ZipCrypto -psecret " + shell_quote(s7e) + " . >/dev/null");
    list.push_back({s7, ""});
    list.push_back({s7e, "secret"});
  }
  return list;
}

// Inserts garbage behind the first central directory entry (the end record's
// directory size grows with it).
void insert_garbage_between_entries(const std::string& path) {
  // The archive must carry no comment, since its end record is taken to be the last 22 bytes.
  Bytes a = slurp(path);
  auto entries = full_central_entries(a);
  size_t end = a.size() - 22;
  uint32_t dir = get32(&a[end + END_DIRECTORY_OFFSET]);
  // The junk lands behind entry 0 and ahead of entry 1. The directory's offset stays valid because
  // nothing before it moves; its size and the position of the end record both grow by the junk's
  // length.
  size_t at = dir + entries[0].size();
  // It holds beginnings of a signature that never become a full PK\1\2, so a search for the next
  // entry has to compare all four bytes.
  Bytes junk = to_bytes("garbage PK\x01 PK between entries");
  a.insert(a.begin() + long(at), junk.begin(), junk.end());
  end += junk.size();
  put32(&a[end + END_DIRECTORY_SIZE], get32(&a[end + END_DIRECTORY_SIZE]) + uint32_t(junk.size()));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(a.data()), long(a.size()));
}

}  // namespace

TEST(peer, ListMatchesZipinfo) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("zipinfo", "unzip");
  TempDir dir;
  auto archives = make_peer_archives(dir);
  // Comments of 8000 bytes and 9000 bytes, and one that ends in "PK\5\6".
  std::string base = archives[6].name;
  // base is a copy of the path, not a reference, because the push_back calls below may move the
  // vector's elements. That archive has no comment of its own, so the end record is its last
  // END_FIXED_SIZE bytes and the new comment can simply be appended.
  auto with_comment = [&](const std::string& name, const std::string& comment) {
    // Written into the end record directly: zip -z folds long lines.
    Bytes a = slurp(base);
    size_t end = a.size() - END_FIXED_SIZE;
    put16(&a[end + END_COMMENT_LENGTH], uint16_t(comment.size()));
    a.insert(a.end(), comment.begin(), comment.end());
    return dir.write(name, a);
  };
  archives.push_back({with_comment("c8000.zip", std::string(8000, 'c')), ""});
  // The signature inside the comment is what a search from the end of the file meets first; it
  // must be passed over for the real record.
  archives.push_back({with_comment("sig.zip", "comment that ends in PK\x05\x06!"), ""});
  std::string garbage = dir.path() + "/garbage.zip";
  fs::copy_file(base, garbage);
  insert_garbage_between_entries(garbage);
  archives.push_back({garbage, ""});
  for (const auto& a : archives) {
    auto ours = zipeng_list(a.name);
    // zipinfo stops at the garbage; the scan skips it and finds what
    // zipinfo lists for the archive without it.
    auto theirs = zipinfo_list(a.name == garbage ? base : a.name);
    ASSERT_EQ(ours.size(), theirs.size()) << a.name;
    // The tree has four files and two directories, so fewer than six rows would mean that entries
    // are missing from both lists.
    ASSERT_GE(ours.size(), 6u);
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << a.name;
  }
  // 9000 bytes of comment put the end record out of reach.
  int rc;
  auto none = zipeng_list(with_comment("c9000.zip", std::string(9000, 'c')), &rc);
  EXPECT_EQ(rc, 2);
  std::string out;
  // zipeng_list drops the tool's messages, so the command runs again to get the text.
  shell_status(shell_quote(ZIPENG) + " list " + shell_quote(dir.path() + "/c9000.zip"), &out);
  EXPECT_NE(out.find("No ending record found in file (56)"), std::string::npos) << out;
}

TEST(peer, ExtractMatchesUnzip) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("unzip", "unzip");
  TempDir dir;
  for (const auto& a : make_peer_archives(dir)) {
    std::string out = a.name + ".out";
    std::string pw = a.password.empty() ? "" : " -P " + a.password + " ";
    ASSERT_EQ(shell_status(shell_quote(ZIPENG) + pw + " extract " + shell_quote(a.name) + " " + shell_quote(out)), 0) << a.name;
    for (const auto& l : zipeng_list(a.name)) {
      if (l.name.back() == '/') continue;
      std::string theirs;
      shell_status("unzip -p " + pw + shell_quote(a.name) + " " + shell_quote(l.name), &theirs);
      Bytes ours = slurp(out + "/" + l.name);
      EXPECT_EQ(std::string(ours.begin(), ours.end()), theirs) << a.name << " " << l.name;
    }
    if (!a.password.empty()) {
      std::string msg;
      // The ZipCrypto header lets a reader check a password by only a byte or two, so a wrong one
      // can get past it and fail later on the data. Either code is accepted.
      EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " -P wrong test " + shell_quote(a.name), &msg), 1);
      EXPECT_TRUE(msg.find("(65)") != std::string::npos || msg.find("(66)") != std::string::npos) << msg;
    }
  }
}

// Streamed members (data descriptor) are read; methods without a decoder and
// Zip64 members are 59.
TEST(peer, DescriptorsAndUnknownMethods) {
  VXR_REQUIRE_TOOL("zip", "zip");
  TempDir dir;
  make_tree(dir.path() + "/tree");
  const std::string tree = shell_quote(dir.path() + "/tree");
  std::string dd = dir.path() + "/dd.zip", bz = dir.path() + "/bz.zip", z64 = dir.path() + "/z64.zip";
  // A pipe cannot be rewound, so zip cannot go back to fill in sizes and CRC and puts them in a
  // descriptor behind the data.
  shell_status("cd " + tree + " && zip -q - data.bin docs/readme.txt | cat > " + shell_quote(dd));
  shell_status("cd " + tree + " && zip -q -Z bzip2 " + shell_quote(bz) + " data.bin");
  // Input and output are both streams here, so zip does not know the size in advance and writes
  // the member as Zip64.
  shell_status("printf x | zip -q - - | cat > " + shell_quote(z64));
  std::string out;
  EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " test " + shell_quote(dd), &out), 0) << out;
  EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " test " + shell_quote(bz), &out), 1);
  EXPECT_NE(out.find("Unknown compressed file version (59)"), std::string::npos) << out;
  EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " test " + shell_quote(z64), &out), 1);
  EXPECT_NE(out.find("(59)"), std::string::npos) << out;
  if (have_tool("7z")) {
    std::string d64 = dir.path() + "/d64.zip";
    shell_status("cd " + tree + " && 7z a -tzip -mm=Deflate64 " + shell_quote(d64) + " data.bin >/dev/null");
    EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " test " + shell_quote(d64), &out), 1);
    EXPECT_NE(out.find("(59)"), std::string::npos) << out;
  }
}

// Archives of the test encoders pass unzip -t and 7z t, and the engine gives
// the input back.
TEST(peer, TestEncoderArchivesPassPeers) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  const Bytes text = sample_data(120000, 0, 21), bin = sample_data(60000, 1, 22);
  FixtureArchive fa;
  auto add = [&](const std::string& name, uint16_t method, uint16_t flags, const Bytes& z, const Bytes& in) {
    // The member starts as a stored one made from the plain input, and then only method, flags,
    // data and version are replaced, because the uncompressed size and CRC in the headers have to
    // describe the unpacked bytes.
    FixtureMember m = stored(name, in);
    m.method = method;
    m.flags = flags;
    m.data = z;
    m.version_needed = 10;
    fa.members.push_back(m);
  };
  ShrinkStats stats;
  add("shrunk.txt", 1, 0, shrink_encode(text, &stats), text);
  add("shrunk.bin", 1, 0, shrink_encode(bin), bin);
  // Makes sure the text was long enough to fill the code table; without a clear, that part of the
  // stream would go untested.
  ASSERT_GT(stats.partial_clears, 0u);
  for (int v = 0; v < 4; ++v) {
    // Bit 0 of v picks the window and bit 1 the trees, so v = 3 is the 8 KB window with three
    // trees and makes imploded8k3.
    ImplodeOptions opt{bool(v & 1), bool(v & 2), false};
    std::string suffix = std::string(opt.big_window ? "8k" : "4k") + (opt.literal_tree ? "3" : "2");
    add("imploded" + suffix + ".txt", 6, implode_flags(opt), implode_encode(text, opt), text);
    add("imploded" + suffix + ".bin", 6, implode_flags(opt), implode_encode(bin, opt), bin);
  }
  TempDir dir;
  std::string path = dir.write("legacy.zip", fa.build());
  std::string out;
  EXPECT_EQ(shell_status("unzip -t " + shell_quote(path), &out), 0) << out;
  if (have_tool("7z")) {
    EXPECT_EQ(shell_status("7z t " + shell_quote(path), &out), 0) << out;
  }
  EngineRun engine;
  ASSERT_EQ(engine.open(path), 0);
  std::vector<Bytes> entries;
  ASSERT_EQ(engine.walk(&entries), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    Bytes got;
    ASSERT_EQ(engine.extract(entries[i], &got), 0) << i;
    // Members were added in pairs, text and then bin, so even positions hold text. A new member
    // has to keep to that order.
    EXPECT_TRUE(got == (i % 2 ? bin : text)) << i;
  }
}

// Zero-filled windows: Implode matches that reach before the first byte.
TEST(peer, ImplodeZeroWindowPassesUnzip) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  // With zero_window the very first byte can start a match at distance 1 into the prefix. With two
  // trees the longest match is 2 + 63 + 255 = 320, so six cover 1920 of these zeros and a seventh
  // starts on the last 80.
  Bytes in(2000, 0);
  Bytes tail = sample_data(5000, 0);
  in.insert(in.end(), tail.begin(), tail.end());
  FixtureArchive fa;
  for (int v = 0; v < 4; ++v) {
    ImplodeOptions opt{bool(v & 1), bool(v & 2), true};
    FixtureMember m = stored("zero" + std::to_string(v), in);
    m.method = 6;
    m.flags = implode_flags(opt);
    m.data = implode_encode(in, opt);
    m.version_needed = 10;
    fa.members.push_back(m);
  }
  TempDir dir;
  std::string path = dir.write("zero.zip", fa.build());
  std::string out;
  EXPECT_EQ(shell_status("unzip -t " + shell_quote(path), &out), 0) << out;
  EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " test " + shell_quote(path), &out), 0) << out;
}

// Members that would leave the target are listed as refused and never
// written; the rest extract.
TEST(peer, MemberPathsThatLeaveTheTargetAreRefused) {
  FixtureArchive fa;
  // The order matters: the checks below expect the first four to be refused and the fifth to pass.
  for (const char* n : {"../x", "/etc/x", "C:\\x", "a/../../x", "ok/fine.txt"})
    fa.members.push_back(stored(n, to_bytes("payload")));
  TempDir dir;
  std::string path = dir.write("evil.zip", fa.build());
  auto listed = zipeng_list(path);
  ASSERT_EQ(listed.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(listed[i].refused) << listed[i].name;
  EXPECT_FALSE(listed[4].refused);
  // The target sits one level down, so that ../x and a/../../x would both land in out/x, which is
  // still inside the temporary directory and can be checked.
  fs::create_directories(dir.path() + "/out/target");
  std::string out;
  EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " extract " + shell_quote(path) + " " + shell_quote(dir.path() + "/out/target"), &out), 1);
  EXPECT_NE(out.find("../x: Bad size directory record found (58)"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/target/ok/fine.txt"));
  EXPECT_FALSE(fs::exists(dir.path() + "/out/x"));
  EXPECT_FALSE(fs::exists(dir.path() + "/x"));
  size_t files = 0;
  // Counting across all of out also catches a file written under an unexpected name, such as one
  // with a backslash in it.
  for (auto& e : fs::recursive_directory_iterator(dir.path() + "/out")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// Info-ZIP's split archive, read volume by volume, equals what 7-Zip makes of it.
TEST(peer, SpannedCorpusMatches7z) {
  VXR_REQUIRE_TOOL("7z", "p7zip-full");
  // Of a split archive, the volume that ends in .zip is the last one and holds the end record, so
  // both tools are started on it.
  const std::string split = std::string(VXR_CORPUS_DIR) + "/zip-spanned/split_zip_created_by_zip.zip";
  if (!fs::exists(split)) GTEST_SKIP() << "corpus not present";
  TempDir dir;
  std::string out;
  ASSERT_EQ(shell_status(shell_quote(ZIPENG) + " extract " + shell_quote(split) + " " + shell_quote(dir.path() + "/ours"), &out), 0) << out;
  ASSERT_EQ(shell_status("7z x -o" + shell_quote(dir.path() + "/theirs") + " " + shell_quote(split), &out), 0) << out;
  EXPECT_EQ(shell_status("diff -r " + shell_quote(dir.path() + "/ours") + " " + shell_quote(dir.path() + "/theirs"), &out), 0) << out;
}

// Directories marked only by the DOS attribute (no closing slash) extract as
// directories, so members inside them land where 7-Zip puts them (unzip
// makes such an entry a file and then fails on the member inside it).
TEST(peer, DirectoryAttributeMatches7z) {
  VXR_REQUIRE_TOOL("7z", "p7zip-full");
  const std::string msdos = std::string(VXR_CORPUS_DIR) + "/zip/test_read_format_zip_msdos.zip";
  if (!fs::exists(msdos)) GTEST_SKIP() << "corpus not present";
  TempDir dir;
  std::string out;
  ASSERT_EQ(shell_status(shell_quote(ZIPENG) + " extract " + shell_quote(msdos) + " " + shell_quote(dir.path() + "/ours"), &out), 0) << out;
  ASSERT_EQ(shell_status("7z x -o" + shell_quote(dir.path() + "/theirs") + " " + shell_quote(msdos), &out), 0) << out;
  // Checked by itself, since the diff alone would also pass if both tools made def a file.
  EXPECT_TRUE(fs::is_directory(dir.path() + "/ours/def"));
  EXPECT_EQ(shell_status("diff -r " + shell_quote(dir.path() + "/ours") + " " + shell_quote(dir.path() + "/theirs"), &out), 0) << out;
}

// Members copied by command 10 into a new archive pass unzip -t.
TEST(peer, CopiedMembersPassUnzip) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("unzip", "unzip");
  TempDir dir;
  make_tree(dir.path() + "/tree");
  std::string src = dir.path() + "/src.zip", dst = dir.path() + "/dst.zip";
  shell_status("cd " + shell_quote(dir.path() + "/tree") + " && zip -q -r -9 " + shell_quote(src) + " .");
  Bytes archive = slurp(src);
  auto entries = full_central_entries(archive);
  EngineRun eng;
  ASSERT_EQ(eng.open(src), 0);
  int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // One argument block serves the commands in turn: handle stays set throughout, pointer and
  // length are filled in as needed, and result carries an answer back.
  ZipArgs a;
  a.handle = uint16_t(fd);
  // The count read after the copies becomes the directory's offset, so it has to start from zero
  // here.
  eng.command(ZIP_CMD_RESET_OUTPUT, a);
  Bytes directory;
  for (auto& e : entries) {
    a.pointer = e.data();
    ASSERT_EQ(eng.command(ZIP_CMD_COPY_MEMBER, a), 0);
    // Appended after the command has run, so a change it makes to the entry would reach the new
    // directory too.
    directory.insert(directory.end(), e.begin(), e.end());
  }
  // Asked for after the last copy and before the directory is written: the result is where the
  // directory begins.
  eng.command(ZIP_CMD_OUTPUT_COUNT, a);
  Bytes end(22, 0);
  std::memcpy(end.data(), SIG_END, 4);
  put16(&end[END_DISK_ENTRIES], uint16_t(entries.size()));
  put16(&end[END_TOTAL_ENTRIES], uint16_t(entries.size()));
  put32(&end[END_DIRECTORY_SIZE], uint32_t(directory.size()));
  put32(&end[END_DIRECTORY_OFFSET], a.result);
  directory.insert(directory.end(), end.begin(), end.end());
  a.pointer = directory.data();
  // length has 16 bits, so directory and end record together must stay below 64 KB.
  a.length = uint16_t(directory.size());
  ASSERT_EQ(eng.command(ZIP_CMD_WRITE, a), 0);
  ASSERT_EQ(eng.command(ZIP_CMD_FLUSH, a), 0);
  ::close(fd);
  std::string out;
  EXPECT_EQ(shell_status("unzip -t " + shell_quote(dst), &out), 0) << out;
}

// An archive whose twenty entries share one member's data: unzip refuses it
// as overlapping, and so do we, before a single file is written.
TEST(peer, OverlappingMembersAreRefusedLikeUnzip) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  FixtureArchive fa;
  fa.members.push_back(deflated("bomb0", Bytes(1 << 20, 0)));
  for (uint32_t i = 1; i < 20; ++i) {
    FixtureMember m = fa.members[0];
    m.name = "bomb" + std::to_string(i);
    // Index of the member whose data this one points to, so twenty names lead to one compressed
    // megabyte of zeros.
    m.shares_member = 0;
    fa.members.push_back(m);
  }
  TempDir dir;
  std::string path = dir.write("bomb.zip", fa.build());
  std::string out;
  EXPECT_NE(shell_status("unzip -o -d " + shell_quote(dir.path() + "/theirs") + " " + shell_quote(path), &out), 0) << out;
  EXPECT_NE(out.find("overlapped components"), std::string::npos) << out;
  // Status 2 here, against 1 in the tests where single members fail: the archive is refused as a
  // whole.
  EXPECT_EQ(shell_status(shell_quote(ZIPENG) + " extract " + shell_quote(path) + " " + shell_quote(dir.path() + "/ours"), &out), 2);
  EXPECT_NE(out.find("Bad size directory record found (58)"), std::string::npos) << out;
  EXPECT_EQ(fs::exists(dir.path() + "/ours") ? std::distance(fs::directory_iterator(dir.path() + "/ours"), {}) : 0, 0);
}

// A self-extractor made by putting a program in front of an archive without
// adjusting its offsets: unzip extracts it (with a warning), and so do we.
TEST(peer, UnadjustedSelfExtractorMatchesUnzip) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("unzip", "unzip");
  TempDir dir;
  make_tree(dir.path() + "/tree");
  const std::string bare = dir.path() + "/bare.zip", sfx = dir.path() + "/sfx.exe";
  ASSERT_EQ(shell_status("cd " + shell_quote(dir.path() + "/tree") + " && zip -q -r " + shell_quote(bare) + " ."), 0);
  Bytes stub = to_bytes("MZ a program that is not the archive, PK\x03\x04 and all");
  // The offsets stored in the archive are now 4096 too small. The text above also holds a local
  // header signature, so taking the first one in the file as the archive's start would lead to the
  // wrong place.
  stub.resize(4096, 0x90);
  Bytes archive = slurp(bare);
  stub.insert(stub.end(), archive.begin(), archive.end());
  dir.write("sfx.exe", stub);
  std::string out;
  EXPECT_LE(shell_status("unzip -q -o -d " + shell_quote(dir.path() + "/theirs") + " " + shell_quote(sfx), &out), 1) << out;
  ASSERT_EQ(shell_status(shell_quote(ZIPENG) + " extract " + shell_quote(sfx) + " " + shell_quote(dir.path() + "/ours"), &out), 0) << out;
  EXPECT_EQ(shell_status("diff -r " + shell_quote(dir.path() + "/ours") + " " + shell_quote(dir.path() + "/theirs"), &out), 0) << out;
}

// Names in UTF-8, by flag bit 11 or by a Unicode path record, reach Linux as
// unzip writes them.
TEST(peer, Utf8NamesMatchUnzip) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  // Builds a Unicode path record: ID 0x7075, a data size, version 1, the CRC of the header's name,
  // then the UTF-8 name. The data size counts version and CRC, 5 bytes, plus the name; for the 13
  // bytes used below it is 18. The CRC ties the record to the stored name, and a reader is to
  // ignore the record if they differ.
  auto record = [](const std::string& stored, const std::string& utf8) {
    Bytes r = {0x75, 0x70, 0, 0, 1, 0, 0, 0, 0};
    put16(&r[2], uint16_t(5 + utf8.size()));
    put32(&r[5], zlib_crc(to_bytes(stored)));
    r.insert(r.end(), utf8.begin(), utf8.end());
    return r;
  };
  FixtureArchive fa;
  FixtureMember flagged = stored("d\xC3\xA9j\xC3\xA0/\xE6\x97\xA5\xE6\x9C\xAC.txt", to_bytes("one"));
  flagged.flags = FLAG_UTF8_NAME;
  flagged.version_made = 0x0314;  // Unix
  fa.members.push_back(flagged);
  FixtureMember recorded = stored("NAIVE.TXT", to_bytes("two"));
  recorded.central_extra = recorded.local_extra = record("NAIVE.TXT", "na\xC3\xAFve-\xC3\xBC.txt");
  fa.members.push_back(recorded);
  fa.members.push_back(stored("plain.txt", to_bytes("three")));
  TempDir dir;
  const std::string path = dir.write("names.zip", fa.build());
  std::string out;
  // The locale lets unzip write UTF-8 names whatever the environment of the test run says.
  ASSERT_EQ(shell_status("LC_ALL=C.UTF-8 unzip -q -o -d " + shell_quote(dir.path() + "/theirs") + " " + shell_quote(path), &out), 0) << out;
  ASSERT_EQ(shell_status(shell_quote(ZIPENG) + " extract " + shell_quote(path) + " " + shell_quote(dir.path() + "/ours"), &out), 0) << out;
  EXPECT_EQ(shell_status("diff -r " + shell_quote(dir.path() + "/ours") + " " + shell_quote(dir.path() + "/theirs"), &out), 0) << out;
  // The diff would also pass if both tools had kept NAIVE.TXT, so the name from the record is
  // checked directly.
  EXPECT_TRUE(fs::exists(fs::u8path(dir.path() + "/ours/na\xC3\xAFve-\xC3\xBC.txt")));
}
