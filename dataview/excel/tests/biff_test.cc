// The BIFF reader on sheets made in memory: the BOF rules, RK numbers,
// widths, limits and the walk.
#include <gtest/gtest.h>

#include <cstring>

#include "dataview/excel/biff_reader.h"

namespace vxr::dataview::test {
namespace {

// Builds a BIFF stream in memory. record() returns the object itself, so a sheet can be written as
// one chain of calls.
struct Biff {
  std::vector<uint8_t> bytes;
  Biff& record(uint16_t type, std::vector<uint8_t> body) {
    // Type and body length go out as two words, low byte first, so record(0x000A, {}) writes 0A 00
    // 00 00.
    for (uint16_t v : {type, uint16_t(body.size())}) bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  static std::vector<uint8_t> words(std::initializer_list<uint16_t> ws) {
    std::vector<uint8_t> b;
    for (uint16_t w : ws) b.push_back(uint8_t(w)), b.push_back(uint8_t(w >> 8));
    return b;
  }
};

// The record type decides the version, and the body has to suit it: 0x0209 passes with two words
// or three, while 0x0409 is refused with two.
TEST(Biff, BofRules) {
  struct Case {
    uint16_t type;
    std::vector<uint8_t> body;
    int version;  // 0: refused
  } cases[] = {
      {0x0209, Biff::words({0, 0x10}), 3},        {0x0209, Biff::words({0, 0x10, 0}), 3},
      {0x0409, Biff::words({0, 0x10, 0}), 4},     {0x0409, Biff::words({0, 0x10}), 0},
      {0x0009, Biff::words({0, 0x40}), 2},        {0x0209, Biff::words({0, 0x20, 0}), 0},  // a chart
      {0x0809, Biff::words({0, 0x10, 0, 0}), 0},  // BIFF5 and later
  };
  for (const Case& k : cases) {
    Biff b;
    b.record(k.type, k.body).record(0x000A, {});
    MemoryFile f(b.bytes);
    BiffReader r(f);
    EXPECT_EQ(r.open(), k.version != 0) << std::hex << k.type;
    if (k.version) {
      EXPECT_EQ(r.version(), k.version);
    }
  }
}

// Bit 0 of an RK number means divide by 100 and bit 1 means the upper 30 bits are an integer;
// otherwise they are the top of a double. 0x7A is 30 << 2 | 2 and gives 30; 0x7B adds bit 0 and
// gives 0.3.
TEST(Biff, RkNumbers) {
  struct Case {
    uint32_t rk;
    double value;
  } cases[] = {{0x3FF00000, 1.0}, {0x3FF00001, 0.01}, {0x0000007A, 30}, {0x0000007B, 0.3}, {0xFFFFFFFE, -1}};
  for (const Case& k : cases) EXPECT_DOUBLE_EQ(rk_decode(k.rk), k.value) << std::hex << k.rk;
}

TEST(Biff, PrescanAndWalk) {
  Biff b;
  b.record(0x0409, Biff::words({0, 0x10, 0}))
      .record(0x0200, Biff::words({0, 8193, 0, 257, 0}))        // clamps
      .record(0x007D, Biff::words({0, 0, 0x0924, 0, 0, 0}))      // A: 18
      .record(0x007D, Biff::words({1, 1, 0x0900, 0, 0, 0}))      // B: 17
      .record(0x007D, Biff::words({2, 2, 0, 0, 0, 0}))           // C: 8
      .record(0x00AB, Biff::words({0, 0, 1}))                    // GCW: column 16 (Q)
      .record(0x0443, {0, 3, 2, 0, 2, 0})                        // XF 0: hidden, format 3, centre
      .record(0x0201, Biff::words({0, 0, 0}))                    // BLANK before the first cell
      .record(0x027E, Biff::words({1, 2, 0, 0x007A, 0}))         // C2: 30
      .record(0x0204, {3, 0, 0, 0, 0, 0, 40, 0, 'a', 'b'})       // a label longer than its body
      .record(0x000A, {});
  MemoryFile f(b.bytes);
  BiffReader r(f);
  ASSERT_TRUE(r.open());
  ASSERT_EQ(r.prescan(), BiffPrescan::OK);
  // The sizes 8193 and 257 in the sheet are cut to the last row and column the reader allows,
  // counted from 0.
  EXPECT_EQ(r.last_row, 8191);
  EXPECT_EQ(r.last_column, 255);
  EXPECT_EQ(r.widths[0], 18);
  EXPECT_EQ(r.widths[1], 17);
  EXPECT_EQ(r.widths[2], 8);
  // Column 16 has no width record of its own, just its GCW bit, and gets the same 17 as column 5,
  // which has neither.
  EXPECT_EQ(r.widths[16], 17);
  EXPECT_EQ(r.widths[5], 17);  // the default
  SheetRecord rec;
  // The walk starts straight after the pre-scan, with no first_cell() call. The BLANK is passed
  // over, so the first cell is the number in C2.
  ASSERT_GT(r.next_cell(rec), 0);
  BiffCell c;
  r.cell_value(rec, c, 2049);
  EXPECT_EQ(c.kind, 'd');
  EXPECT_EQ(c.number, 30);
  EXPECT_EQ(r.row_of(rec), 1);
  EXPECT_EQ(r.column_of(rec), 2);
  EXPECT_TRUE(r.attributes(rec).hidden());
  EXPECT_EQ(r.attributes(rec).format, 3);
  ASSERT_GT(r.next_cell(rec), 0);
  r.cell_value(rec, c, 2049);
  EXPECT_EQ(c.text, "ab");  // cut at the body
  EXPECT_EQ(r.next_cell(rec), 0);
  // No cell stands at row 1, column 0, so the seek goes on to the next one, in column 2. It also
  // shows that a seek works after the walk has reached its end.
  EXPECT_GT(r.seek_cell(rec, 1, 0), 0);
  EXPECT_EQ(r.column_of(rec), 2);
}

// open() accepts both sheets; the password record and the short NUMBER are found by the pre-scan.
TEST(Biff, FaultsAndRefusals) {
  Biff pass;
  pass.record(0x0209, Biff::words({0, 0x10})).record(0x002F, {0, 0}).record(0x000A, {});
  MemoryFile f(pass.bytes);
  BiffReader r(f);
  ASSERT_TRUE(r.open());
  EXPECT_EQ(r.prescan(), BiffPrescan::PASSWORD);
  Biff bad;
  bad.record(0x0209, Biff::words({0, 0x10})).record(0x0203, Biff::words({0, 0, 0})).record(0x000A, {});
  MemoryFile g(bad.bytes);
  BiffReader s(g);
  ASSERT_TRUE(s.open());
  EXPECT_EQ(s.prescan(), BiffPrescan::INVALID);  // a NUMBER of 6 bytes: invalid data
  EXPECT_EQ(s.fault(), ReadFault::INVALID_DATA);
  EXPECT_EQ(s.error_number(), 240);
}

// Seeks land where a walk from the first cell does, whether the row index
// is right (each row's offset from the first cell of the row before) or
// points anywhere.
TEST(Biff, SeeksFollowTheRowIndexOrAWalk) {
  for (bool good : {true, false}) {
    Biff b;
    b.record(0x0209, Biff::words({0, 0x10}));
    size_t index_at = b.bytes.size();
    b.record(0x020B, Biff::words({0, 0, 0, 0, 0, 0, 0, 0}));  // one block position, patched below
    uint32_t block = uint32_t(b.bytes.size());
    const int rows = 300;
    for (int r = 0; r < rows; ++r) b.record(0x0208, Biff::words({uint16_t(r), 0, 5, 0, 0, 0, 0, 0}));
    // A ROW record is 4 bytes of header and 16 of body. The offset of the first row is counted
    // from the end of the first such record.
    size_t first_row_end = block + 4 + 16;
    std::vector<uint32_t> starts;
    for (int r = 0; r < rows; ++r) {
      starts.push_back(uint32_t(b.bytes.size()));
      // Cells stand in columns 0, 2, 4 and 6, which leaves gaps for the seeks to land in. Their
      // values are RK integers, hence << 2 | 2.
      for (int c = 0; c < 4; ++c) b.record(0x027E, Biff::words({uint16_t(r), uint16_t(c * 2), 0, uint16_t((r * 8 + c) << 2 | 2), 0}));
    }
    b.record(0x000A, {});
    uint8_t* p = &b.bytes[index_at + 4 + 12];
    p[0] = uint8_t(block), p[1] = uint8_t(block >> 8), p[2] = uint8_t(block >> 16), p[3] = uint8_t(block >> 24);
    for (int r = 0; r < rows; ++r) {
      // A row of cells takes 4 * 14 = 56 bytes, so the right offset is 56 from the second row on,
      // and 299 * 20 = 5980 for the first. The wrong index puts 7 in every row.
      uint16_t off = good ? uint16_t(r == 0 ? starts[0] - first_row_end : starts[size_t(r)] - starts[size_t(r) - 1]) : 7;
      uint8_t* o = &b.bytes[block + size_t(r) * 20 + 4 + 10];
      o[0] = uint8_t(off), o[1] = uint8_t(off >> 8);
    }
    MemoryFile f(b.bytes);
    BiffReader reader(f);
    ASSERT_TRUE(reader.open());
    ASSERT_EQ(reader.prescan(), BiffPrescan::OK);
    SheetRecord rec;
    for (int target : {250, 3, 299, 120, 0, 77}) {
      for (int col : {0, 3, 7}) {
        // The expected cell is the first one at or after the target: column 0 stays 0, column 3
        // goes to 4, and column 7 lies past the last cell and moves to column 0 of the next row.
        // After row 299 there is none, so the seek returns 0.
        int want_row = col > 6 ? target + 1 : target, want_col = col > 6 ? 0 : (col + 1) / 2 * 2;
        int n = reader.seek_cell(rec, target, col);
        if (want_row >= rows) {
          EXPECT_EQ(n, 0);
          continue;
        }
        ASSERT_GT(n, 0) << good << " " << target;
        EXPECT_EQ(reader.row_of(rec), want_row) << good << " " << target << "," << col;
        EXPECT_EQ(reader.column_of(rec), want_col) << good << " " << target << "," << col;
      }
    }
    // A row index that points to the wrong place costs a walk but is not reported as a fault.
    EXPECT_EQ(reader.fault(), ReadFault::NONE);
  }
}

}  // namespace
}  // namespace vxr::dataview::test
