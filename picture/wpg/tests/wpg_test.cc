/*
 * Tests decode_wpg against ImageMagick's reading of the same files and against rows, headers and
 * codes worked out by hand. The builders nest: encode_rows() packs pixel rows, bitmap() and
 * colour_map() wrap their data through record(), and wpg_file() joins records behind a file
 * header. Hand-built files are written to work() and decoded from there, with names reused from
 * case to case. The WpgPeer tests skip when convert is missing, while the WpgDecoder tests compare
 * with fixed values and do not call it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/shell/tests/decoder_test.h"
#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"
#include "picture/wpg/wpg_decoder.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::wpg;
using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;
using vxr::test_support::have_tool;

namespace {

// Quotes a path for the shell, so that spaces in it survive; the path itself must not hold a
// single quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }
Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22) { return decode_file(p, decode_wpg, work(), memory); }

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// A record with the length in the short, word or two-word form.
Bytes record(int type, const Bytes& data, int form = 0) {
  Bytes b = {uint8_t(type)};
  size_t n = data.size();
  // FFh in the length byte announces a longer form, so the short form ends at 254 bytes. Data too
  // long for the form asked for moves on to the next one.
  if (form == 0 && n < 0xFF) {
    b.push_back(uint8_t(n));
  } else if (form <= 1 && n < 0x8000) {
    // The word form ends at 7FFFh, because bit 15 marks a length of two words.
    b.push_back(0xFF);
    put16(b, int(n));
  } else {
    b.push_back(0xFF);
    // A length of 70000 is 11170h and is written as the words 8001h and 1170h.
    put16(b, int(0x8000 | (n >> 16)));
    put16(b, int(n & 0xFFFF));
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes wpg_file(const std::vector<Bytes>& records, bool end = true, int version = 1) {
  // The 16 in bytes 4 to 7 is the position of the first record, right behind this header; the
  // version is byte 10.
  Bytes b = {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, uint8_t(version), 0, 0, 0, 0, 0};
  for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
  // Without the end record the input stops after the last record, which the tests of early ends
  // need.
  if (end) {
    Bytes e = record(WPG_END, {});
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

Bytes bitmap(int w, int h, int depth, const Bytes& rows, int form = 0) {
  Bytes d;
  for (int v : {w, h, depth, 75, 75}) put16(d, v);
  d.insert(d.end(), rows.begin(), rows.end());
  return record(WPG_BITMAP, d, form);
}

Bytes colour_map(int first, int count, uint32_t seed = 5) {
  Bytes d;
  put16(d, first);
  put16(d, count);
  // The colours follow from the seed alone, so two maps in a file can be told apart by giving them
  // different seeds. `first` plus `count` may pass 256.
  for (int i = 0; i < count; i++) {
    seed = seed * 1103515245u + 12345u;
    d.insert(d.end(), {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)});
  }
  return record(WPG_COLOUR_MAP, d);
}

// WPG run-length rows: repeats for runs of three or more, literals between,
// and 00h m for rows equal to the one before.
Bytes encode_rows(const std::vector<Bytes>& rows) {
  Bytes out;
  for (size_t r = 0; r < rows.size();) {
    // Counts rows equal to the last one written, which needs r > 0. The count has one byte, so
    // more than 255 equal rows take several codes. Rows A A A B come out as A, 00h 02h, B.
    size_t same = 0;
    while (r > 0 && r + same < rows.size() && same < 255 && rows[r + same] == rows[r - 1]) same++;
    if (same > 0) {
      out.insert(out.end(), {0x00, uint8_t(same)});
      r += same;
      continue;
    }
    const Bytes& row = rows[r++];
    for (size_t i = 0; i < row.size();) {
      // Stops at 127, the largest count that seven bits hold.
      size_t run = 1;
      while (i + run < row.size() && run < 127 && row[i + run] == row[i]) run++;
      if (run >= 3) {
        // FFh goes out in its own form, 80h and a count, so the value byte is left out.
        if (row[i] == 0xFF) {
          out.insert(out.end(), {0x80, uint8_t(run)});
        } else {
          out.insert(out.end(), {uint8_t(0x80 | run), row[i]});
        }
        i += run;
        continue;
      }
      // Literals stop where three equal bytes begin. At least one byte is taken, since a run of
      // three at i was handled above; a count of 0 would be written as 00h, the code of a row
      // repeat.
      size_t lit = 0;
      while (i + lit < row.size() && lit < 127 &&
             !(i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]))
        lit++;
      out.push_back(uint8_t(lit));
      out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + lit));
      i += lit;
    }
  }
  return out;
}

// Rows of packed pixels with runs, noise and repeated rows.
std::vector<Bytes> pattern_rows(int w, int h, int depth, uint32_t seed) {
  // Rows are rounded up to whole bytes: 53 pixels of one bit take 7.
  size_t bytes = (size_t(w) * size_t(depth) + 7) / 8;
  std::vector<Bytes> rows;
  for (int y = 0; y < h; y++) {
    // Rows 3, 10, 17 and so on copy the one before, which gives encode_rows() repeats to find. Row
    // 0 is not among them, so rows.back() has a row to return.
    if (y % 7 == 3) {
      rows.push_back(rows.back());
      continue;
    }
    Bytes row(bytes);
    for (size_t x = 0; x < bytes; x++) {
      seed = seed * 1103515245u + 12345u;
      // A third of the four-byte blocks hold one value and the others noise. In row 1, bytes 8 to
      // 11 are all 13, a run long enough for a repeat code.
      row[x] = (x / 4 + size_t(y)) % 3 == 0 ? uint8_t(y * 13) : uint8_t(seed >> 20);
      // Single FFh bytes at 5, 16, 27 and so on break up some of those blocks.
      if (x % 11 == 5) row[x] = 0xFF;
    }
    rows.push_back(row);
  }
  return rows;
}

// Ours against ImageMagick's reading; two-colour pictures show the darker
// colour of the map for set bits.
void expect_matches_peer(const fs::path& file, const std::string& what) {
  Decoded d = decode(file);
  ASSERT_EQ(d.result, 0) << what;
  Image peer = peer_image("/usr/bin/convert " + q(file) + " ppm:-");
  ASSERT_GT(peer.width, 0) << what << ": ImageMagick read nothing";
  Image ours;
  if (d.header.storage == 1) {
    const uint8_t* a = d.header.palette;
    const uint8_t* b = d.header.palette + 3;
    // On a tie colour 0 counts as the darker, as in the decoder; another choice here would swap
    // the colours of such a picture.
    bool a_darker = 30 * a[0] + 59 * a[1] + 11 * a[2] <= 30 * b[0] + 59 * b[1] + 11 * b[2];
    ours = to_rgb(d, a_darker ? a : b, a_darker ? b : a);
  } else {
    ours = to_rgb(d);
  }
  EXPECT_EQ(first_difference(ours, peer), "") << what;
}

}  // namespace

TEST(WpgPeer, HandBuiltBitmapsMatchImageMagick) {
  if (!have_tool("/usr/bin/convert")) GTEST_SKIP() << "needs imagemagick";
  // ImageMagick takes neither a map after the bitmap nor one that passes entry 255.
  struct Case { const char* what; int w, h, depth, map_first, map_count; bool map_after; int form; } cases[] = {
      {"1 bit, colour map first", 53, 30, 1, 0, 2, false, 0},
      {"4 bits, word record length", 31, 20, 4, 0, 16, false, 1},
      {"4 bits, odd width", 7, 5, 4, 0, 16, false, 0},
      {"8 bits, two-word record length", 300, 120, 8, 0, 256, false, 2},
      {"8 bits, odd width", 41, 9, 8, 0, 256, false, 0},
  };
  for (const auto& c : cases) {
    Bytes rows = encode_rows(pattern_rows(c.w, c.h, c.depth, uint32_t(c.w * 3 + c.depth)));
    Bytes map = colour_map(c.map_first, c.map_count), bits = bitmap(c.w, c.h, c.depth, rows, c.form);
    Bytes vector_record = record(1, {1, 2});  // a vector record to pass over
    spit(work() / "p.wpg", c.map_after ? wpg_file({vector_record, bits, map}) : wpg_file({map, vector_record, bits}));
    expect_matches_peer(work() / "p.wpg", c.what);
  }
}

TEST(WpgPeer, CorpusFiles) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "wpg";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("/usr/bin/convert")) GTEST_SKIP() << "needs imagemagick";
  expect_matches_peer(dir / "gm_input1_1.wpg", "gm_input1_1.wpg");
  // Bitmaps of the second kind (type 20), version 2 records, vectors only:
  // nothing this viewer shows.
  EXPECT_EQ(decode(dir / "gm_input1_8_1.wpg").result, WPG_NO_BITMAP);
  EXPECT_EQ(decode(dir / "gm_input2_8.wpg").result, WPG_UNSUPPORTED);
  EXPECT_EQ(decode(dir / "lo_WPG1.wpg").result, WPG_NO_BITMAP);
}

TEST(WpgDecoder, RowsRepeatsAndEarlyEnds) {
  // An 8-bit row, then 00h 4: the row and four copies of it.
  Bytes rows = {3, 1, 2, 3, 0x00, 4, 0x83, 9};
  spit(work() / "r.wpg", wpg_file({colour_map(0, 256), bitmap(3, 6, 8, rows)}));
  Decoded r = decode(work() / "r.wpg");
  ASSERT_EQ(r.result, 0);
  // The repeat gives rows 1 to 4 and 83h 09h gives row 5, so the next code after a repeat starts a
  // new row.
  EXPECT_EQ(r.rows, (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 9, 9}));

  // 40 of 100 rows: a picture 40 rows high.
  Bytes forty;
  for (int y = 0; y < 40; y++) forty.insert(forty.end(), {0x84, uint8_t(y)});
  spit(work() / "e.wpg", wpg_file({bitmap(4, 100, 8, forty)}, false));
  Decoded e = decode(work() / "e.wpg");
  ASSERT_EQ(e.result, 0);
  // Row 40 finds no more data. Because rows came before it, the decoder succeeds and cuts the
  // header down to 40 rows of 4 bytes, 160 in all.
  EXPECT_EQ(e.header.height, 40);
  EXPECT_EQ(e.header.total_bytes, 160u);
  EXPECT_EQ(e.rows[159], 39);
  EXPECT_EQ(e.header.palette[3 * 200], 200) << "eight bits without a map: a grey ramp";

  expect_escape_leaves_nothing(decode_wpg, work() / "e.wpg");

  // 80h m gives m bytes of FFh; 4-bit pixels come high nibble first and,
  // without a map, in the EGA's colours.
  spit(work() / "f.wpg", wpg_file({bitmap(4, 1, 4, {0x80, 1, 0x01, 0x5A})}));
  Decoded f = decode(work() / "f.wpg");
  ASSERT_EQ(f.result, 0);
  // 80h 01h yields one FFh byte, or two pixels of 15, and the literal 5Ah yields 5 and 10.
  EXPECT_EQ(f.rows, (Bytes{15, 15, 5, 10}));
  // Entry 9 of the EGA table is {85, 85, 255}, and this is its blue.
  EXPECT_EQ(f.header.palette[3 * 9 + 2], 255);

  // One bit without a map: colour 0 is black, so its pixels are the set bits.
  spit(work() / "m.wpg", wpg_file({bitmap(9, 1, 1, {0x02, 0xF0, 0x80})}));
  Decoded m = decode(work() / "m.wpg");
  ASSERT_EQ(m.result, 0);
  // F0h 80h inverted. Whole bytes are flipped, so the seven padding bits after the ninth pixel
  // come out set too.
  EXPECT_EQ(m.rows, (Bytes{0x0F, 0x7F}));

  // Only the first colour map counts, after the bitmap too; entries past 255
  // are read past.
  Bytes map = colour_map(250, 10, 1);
  spit(work() / "c.wpg", wpg_file({bitmap(2, 1, 8, {0x02, 1, 2}), map, colour_map(0, 256, 2)}));
  Decoded c = decode(work() / "c.wpg");
  ASSERT_EQ(c.result, 0);
  // The second map starts at entry 0, so zeros here show that it was not applied.
  EXPECT_EQ(Bytes(c.header.palette, c.header.palette + 3 * 250), Bytes(3 * 250, 0));
  // Six bytes of the record come before the colours: type, length and two words. Of its ten
  // colours, six fit in entries 250 to 255, which makes 18 bytes.
  EXPECT_EQ(Bytes(c.header.palette + 3 * 250, c.header.palette + 768), Bytes(map.begin() + 6, map.begin() + 6 + 18));
}

TEST(WpgDecoder, BadFilesFailCleanly) {
  // The second case puts the first record at 0100h = 256 in a file of 18 bytes. The last one
  // breaks off inside row 0, which is an error, whereas an end after a complete row gives a
  // shorter picture.
  struct Case { const char* what; Bytes bytes; int code; } cases[] = {
      {"not a WPG", {0xFF, 'W', 'P', 'D', 16, 0, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0}, WPG_NOT_A_WPG},
      {"first record beyond the file", {0xFF, 'W', 'P', 'C', 0, 1, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0, 16, 0}, WPG_NOT_A_WPG},
      {"version 2", wpg_file({bitmap(2, 1, 8, {0x82, 1})}, true, 2), WPG_UNSUPPORTED},
      {"no bitmap", wpg_file({colour_map(0, 2)}), WPG_NO_BITMAP},
      {"zero width", wpg_file({bitmap(0, 1, 8, {0x82, 1})}), WPG_NO_BITMAP},
      {"2001 wide", wpg_file({bitmap(2001, 1, 8, {0x82, 1})}), WPG_TOO_WIDE},
      {"depth 2", wpg_file({bitmap(4, 1, 2, {0x81, 1})}), WPG_UNSUPPORTED},
      {"a run past the row", wpg_file({bitmap(2, 1, 8, {0x83, 1})}), WPG_BAD_ROW},
      {"00h inside a row", wpg_file({bitmap(4, 1, 8, {0x01, 7, 0x00, 2})}), WPG_BAD_ROW},
      {"first row cut short", wpg_file({bitmap(4, 3, 8, {0x02, 7})}, false), WPG_BAD_ROW},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.wpg", c.bytes);
    // The same code, and no leftover vxr_view.tmp, is expected with a megabyte of memory and with
    // none.
    for (size_t memory : {size_t(1) << 20, size_t(0)}) {
      EXPECT_EQ(decode(work() / "bad.wpg", memory).result, c.code) << c.what;
      EXPECT_FALSE(fs::exists(work() / "vxr_view.tmp")) << c.what;
    }
  }
}
