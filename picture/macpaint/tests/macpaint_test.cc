/*
 * Checks the MacPaint decoder against netpbm's macptopbm on generated and corpus files, and on
 * hand-made bytes for short files, bad headers and Esc. Peer tests write a picture, pack it with
 * pbmtomacp and compare both readings pixel by pixel; they are skipped without netpbm. wrapped()
 * puts a MacBinary header before a plain file, so both layouts can be fed the same rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture/macpaint/macpaint_decoder.h"
#include "picture/shell/tests/decoder_test.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::macpaint;
using namespace vxr::picture::testing_support;
using vxr::test_support::have_tool;
namespace fs = std::filesystem;

namespace {

Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22, const ConsoleHooks& hooks = {}) {
  return decode_with(decode_macpaint, p, memory, hooks);
}

void expect_matches_macptopbm(const fs::path& mac, const std::string& what) {
  Decoded d = decode(mac);
  ASSERT_EQ(d.result, 0) << what;
  Image peer = peer_image("macptopbm '" + mac.string() + "'");
  ASSERT_GT(peer.width, 0) << what << ": macptopbm read nothing";
  EXPECT_EQ(first_difference(to_rgb(d), peer), "") << what;
}

// A MacBinary header of type PNTG in front of a plain file.
std::vector<uint8_t> wrapped(const std::vector<uint8_t>& plain) {
  // Byte 1 is the length of the name that follows. The decoder looks only for PNTG at offset 65;
  // the four bytes after it are the creator.
  std::vector<uint8_t> b(128, 0);
  b[1] = 5;
  std::copy_n("pic.m", 5, b.begin() + 2);
  std::copy_n("PNTGMPNT", 8, b.begin() + 65);
  b.insert(b.end(), plain.begin(), plain.end());
  return b;
}

}  // namespace

TEST(MacPaintPeer, PbmtomacpFilesMatchMacptopbm) {
  if (!have_tool("pbmtomacp") || !have_tool("macptopbm")) GTEST_SKIP() << "needs netpbm";
  fs::path pbm = work() / "src.pbm", mac = work() / "src.mac";
  write_pbm(pbm, pattern(576, 720, 2, 9));
  for (const char* options : {"", "-norle"}) {
    ASSERT_TRUE(run(std::string("pbmtomacp ") + options + " '" + pbm.string() + "' > '" + mac.string() + "'")) << options;
    expect_matches_macptopbm(mac, options);
  }
  // The same picture behind a MacBinary header: rows from offset 640.
  auto plain = slurp(mac);
  // The file left by the loop's last option is used, and both versions go through our decoder, so
  // only the place of the rows differs.
  spit(work() / "wrapped.mac", wrapped(plain));
  Decoded a = decode(mac), b = decode(work() / "wrapped.mac");
  ASSERT_EQ(b.result, 0);
  EXPECT_EQ(a.rows, b.rows);
  // A picture smaller than 576 x 720 is padded by the writer.
  write_pbm(pbm, pattern(100, 50, 2, 3));
  ASSERT_TRUE(run("pbmtomacp '" + pbm.string() + "' > '" + mac.string() + "'"));
  expect_matches_macptopbm(mac, "small picture");
}

TEST(MacPaintPeer, CorpusFiles) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "macpaint";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("macptopbm")) GTEST_SKIP() << "needs netpbm";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    expect_matches_macptopbm(e.path(), e.path().filename().string());
    n++;
  }
  // The count is exact, so a file added to or taken from the corpus directory has to be matched
  // here.
  EXPECT_EQ(n, 3);
}

TEST(MacPaintDecoder, ShortFilesAndBadHeaders) {
  // 300 rows of 72 zero bytes (B9h 00h each) behind a version 2 header.
  std::vector<uint8_t> b(512, 0);
  // The version is a big-endian long, so 2 sits in byte 3 and bytes 0 to 2 stay zero, which is
  // what the decoder accepts as a plain header.
  b[3] = 2;
  // B9h is 185 and repeats the next byte 257 - 185 = 72 times, so these two bytes make one full
  // row.
  for (int r = 0; r < 300; r++) b.insert(b.end(), {0xB9, 0xAA});
  spit(work() / "short.mac", b);
  for (size_t memory : {size_t(1) << 20, size_t(0)}) {
    Decoded d = decode(work() / "short.mac", memory);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.header.width, 576);
    // Rows 0 to 299 unpack and the next finds no input, so the height is cut from 720 to 300.
    EXPECT_EQ(d.header.height, 300);
    EXPECT_EQ(d.rows, std::vector<uint8_t>(300 * 72, 0xAA));
  }
  // An early end is an error only in the first row. In the last case 10h announces 17 literal
  // bytes and 2 follow, so not even one row is complete.
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"shorter than 128 bytes", std::vector<uint8_t>(100, 0), MACPAINT_NOT_A_PICTURE},
      {"neither PNTG nor a plain header", std::vector<uint8_t>(700, 1), MACPAINT_NOT_A_PICTURE},
      {"no rows", std::vector<uint8_t>(512, 0), MACPAINT_NO_ROWS},
      {"MacBinary without rows", wrapped(std::vector<uint8_t>(512, 0)), MACPAINT_NO_ROWS},
      {"a first row cut short", [] { std::vector<uint8_t> v(512, 0); v.insert(v.end(), {0x10, 1, 2}); return v; }(),
       MACPAINT_NO_ROWS},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.mac", c.bytes);
    EXPECT_EQ(decode(work() / "bad.mac").result, c.code) << c.what;
  }
  ConsoleHooks esc;
  // 011Bh is the BIOS code of Esc: scan code 01h, character 1Bh. The hook returns it on every
  // call, as if the key were held ready.
  esc.read_key_if_ready = [] { return 0x011B; };
  EXPECT_EQ(decode(work() / "short.mac", size_t(1) << 20, esc).result, PV_ESCAPE);
}
