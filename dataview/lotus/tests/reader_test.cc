// The Lotus reader on worksheets made in memory: families, length checks,
// values, limits and widths, and seeks against a plain walk.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "dataview/lotus/tests/wks_builder.h"
#include "dataview/lotus/wks_reader.h"

namespace vxr::dataview::test {
namespace {

// The vector is moved into bytes first and file is then built from that member, not from the
// emptied parameter; the declaration order guarantees this.
struct Opened {
  std::vector<uint8_t> bytes;
  MemoryFile file;
  WksReader reader;
  explicit Opened(std::vector<uint8_t> b) : bytes(std::move(b)), file(bytes), reader(file) {}
};

// Each row is a record header, type and length as little-endian words, followed by the version:
// 06h 04h reads as 0406h. A known version with length 3 is still refused.
TEST(LotusReader, TheFamilyComesFromTheBof) {
  struct Case {
    std::vector<uint8_t> bof;
    bool ok;
    WksFamily family;
  } cases[] = {
      {{0, 0, 2, 0, 0x06, 0x04}, true, WksFamily::PLAIN},
      {{0, 0, 2, 0, 0x0B, 0x0A}, true, WksFamily::NO_FORMULAS},
      {{0, 0, 2, 0, 0x20, 0x51}, true, WksFamily::EXTENDED},
      {{0, 0, 2, 0, 0x07, 0x22}, true, WksFamily::PLAIN},
      {{0, 0, 2, 0, 0x99, 0x04}, false, WksFamily::PLAIN},  // unknown version
      {{0, 0, 3, 0, 0x06, 0x04, 0}, false, WksFamily::PLAIN},
      {{1, 0, 2, 0, 0x06, 0x04}, false, WksFamily::PLAIN},  // not a BOF
      {{0, 0, 2}, false, WksFamily::PLAIN},                  // short
  };
  for (const Case& k : cases) {
    Opened o(k.bof);
    EXPECT_EQ(o.reader.open(), k.ok);
    // The family means something only after a successful open, so the PLAIN in the refused rows is
    // a filler.
    if (k.ok) {
      EXPECT_EQ(o.reader.family(), k.family);
    }
  }
  // WK3: the word after the version must be 4.
  auto wk3 = WksBuilder::wk3().end().bytes;
  Opened good(wk3);
  ASSERT_TRUE(good.reader.open());
  EXPECT_TRUE(good.reader.wk3());
  // Four header bytes and the two version bytes come first, so index 6 is the low byte of the word
  // that must be 4. The reader in good keeps its own copy and is not affected.
  wk3[6] = 5;
  Opened bad(wk3);
  EXPECT_FALSE(bad.reader.open());
}

TEST(LotusReader, CellsAndTheirValues) {
  auto w = WksBuilder::wk1();
  w.integer(0, 0, -7).number(1, 0, 2.5).label(2, 0, "'Text").end();
  Opened o(w.bytes);
  ASSERT_TRUE(o.reader.open());
  ASSERT_EQ(o.reader.prescan(), Prescan::OK);
  SheetRecord r;
  WksCell c;
  ASSERT_GT(o.reader.next_cell(r), 0);
  o.reader.cell_value(r, c, 2049);
  EXPECT_EQ(c.kind, 'i');
  EXPECT_EQ(c.integer, -7);
  ASSERT_GT(o.reader.next_cell(r), 0);
  o.reader.cell_value(r, c, 2049);
  EXPECT_EQ(c.kind, 'd');
  EXPECT_EQ(c.number, 2.5);
  ASSERT_GT(o.reader.next_cell(r), 0);
  o.reader.cell_value(r, c, 4);
  EXPECT_EQ(c.kind, 's');
  EXPECT_EQ(c.text, "'Te");  // cut to the limit less one
  EXPECT_EQ(o.reader.next_cell(r), 0);
}

TEST(LotusReader, WK3NumbersAndSpecialValues) {
  // An even code is a signed integer doubled: 0006h is 3 and FFFEh is -1. In an odd code bits 1 to
  // 3 choose a factor and the bits above hold the count: 0015h is 1 times 0.05, and 0021h is 2
  // times 5000.
  struct Case {
    uint16_t code;
    char kind;
    double value;
  } small[] = {{0x0005, 'd', 0.0}, {0x0006, 'i', 3}, {0x0015, 'd', 0.05}, {0xFFFE, 'i', -1}, {0x0021, 'd', 10000}};
  for (const Case& k : small) {
    auto w = WksBuilder::wk3();
    w.wk3_small(0, 0, 0, k.code).end();
    Opened o(w.bytes);
    ASSERT_TRUE(o.reader.open());
    ASSERT_EQ(o.reader.prescan(), Prescan::OK);
    SheetRecord r;
    ASSERT_GT(o.reader.next_cell(r), 0);
    WksCell c;
    o.reader.cell_value(r, c, 2049);
    EXPECT_EQ(c.kind, k.kind) << std::hex << k.code;
    EXPECT_DOUBLE_EQ(c.kind == 'i' ? c.integer : c.number, k.value) << std::hex << k.code;
  }
  // 80-bit reals: 1.0, -2.5, 0.1 (rounded at bit 11), zero, and the marks.
  struct Real {
    // Eight mantissa bytes, lowest first, then a word with the sign and the exponent biased by
    // 3FFFh. For -2.5 the word C000h means negative with exponent 1, and the mantissa A0h... is
    // 1.25, giving -1.25 * 2.
    std::vector<uint8_t> ten;
    double value;
  } reals[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
      {{0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}, -2.5},
      {{0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}, 0.1},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 0.0},
  };
  for (const Real& k : reals) EXPECT_DOUBLE_EQ(wk3_real_to_double(k.ten.data()), k.value);
  // An exponent word of FFFFh makes the value a mark, and the top mantissa byte tells which: D0h
  // is NA, E0h is no value, and the 12h used here reads as ERR.
  uint8_t na[10] = {0, 0, 0, 0, 0, 0, 0, 0xD0, 0xFF, 0xFF}, err[10] = {0, 0, 0, 0, 0, 0, 0, 0x12, 0xFF, 0xFF},
          none[10] = {0, 0, 0, 0, 0, 0, 0, 0xE0, 0xFF, 0xFF};
  EXPECT_TRUE(is_wks_na(wk3_real_to_double(na)));
  EXPECT_TRUE(is_wks_err(wk3_real_to_double(err)));
  EXPECT_TRUE(is_wks_no_value(wk3_real_to_double(none)));
  // A formula whose value is the FFFFh/E0h mark shows the string record after it.
  auto w = WksBuilder::wk3();
  w.wk3_real(25, 0, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0xE0, 0xFF, 0xFF}, {3});
  auto s = WksBuilder::wk3_place(0, 1, 1);
  for (char ch : std::string("shown")) s.push_back(uint8_t(ch));
  s.push_back(0);
  w.record(26, s).end();
  Opened o(w.bytes);
  ASSERT_TRUE(o.reader.open());
  ASSERT_EQ(o.reader.prescan(), Prescan::OK);
  SheetRecord r;
  ASSERT_GT(o.reader.next_cell(r), 0);
  WksCell c;
  o.reader.cell_value(r, c, 2049);
  // Kind 'g' tells text taken from the string record of a formula apart from the 's' of a label.
  EXPECT_EQ(c.kind, 'g');
  EXPECT_EQ(c.text, "shown");
}

TEST(LotusReader, LengthChecksAndTheirFaults) {
  // A 2-D label of 264 bytes: invalid data.
  auto w = WksBuilder::wk1();
  // Format byte, column and row take 5 bytes, the prefix and 257 letters 258, and the NUL 1:
  // together 264.
  w.label(0, 0, "'" + std::string(257, 'x')).end();
  ASSERT_EQ(w.bytes.size() - 6, 4 + 264 + 4u);
  Opened o(w.bytes);
  ASSERT_TRUE(o.reader.open());
  EXPECT_EQ(o.reader.prescan(), Prescan::INVALID);
  EXPECT_EQ(o.reader.fault(), ReadFault::INVALID_DATA);
  EXPECT_EQ(o.reader.error_number(), 220);
  // A password record refuses the file.
  Opened p(WksBuilder::wk1().record(75, {1, 2, 3, 4}).end().bytes);
  ASSERT_TRUE(p.reader.open());
  EXPECT_EQ(p.reader.prescan(), Prescan::PASSWORD);
  // A record longer than 2080 bytes is skipped unchecked; one past the end ends the walk.
  auto big = WksBuilder::wk1();
  // Type 15 is a label, the kind refused above at 264 bytes, so a clean prescan shows that the
  // length rule was not applied to this one.
  big.record(15, std::vector<uint8_t>(3000, 'a')).integer(0, 0, 5);
  // The header promises 7 bytes of data and just 1 follows. There is no end record either, so the
  // cut itself must stop the walk.
  big.bytes.insert(big.bytes.end(), {13, 0, 7, 0, 0});  // cut short
  Opened b(big.bytes);
  ASSERT_TRUE(b.reader.open());
  ASSERT_EQ(b.reader.prescan(), Prescan::OK);
  SheetRecord r;
  ASSERT_GT(b.reader.next_cell(r), 0);
  EXPECT_EQ(b.reader.place(r).column, 0);
  EXPECT_EQ(b.reader.next_cell(r), 0);
}

TEST(LotusReader, PrescanLimitsAndWidths) {
  auto w = WksBuilder::wk1();
  std::vector<uint8_t> range;
  // The words are first column, first row, last column and last row. With 10 after 5 the columns
  // are expected to fall back to 0 through 255, while the last row stays 20.
  for (uint16_t v : {10, 0, 5, 20}) WksBuilder::add16(range, v);  // first column after the last
  std::vector<uint8_t> window(32, 0);
  // Byte 4 of the window record is the default format and byte 6 the default width, which column 4
  // receives below because no record sets it.
  window[4] = 0x02, window[6] = 12;
  w.record(6, range).record(7, window).record(8, {25, 0, 0}).record(8, {30, 0, 1}).record(8, {3, 0, 20});
  w.integer(0, 0, 1).end();
  Opened o(w.bytes);
  ASSERT_TRUE(o.reader.open());
  ASSERT_EQ(o.reader.prescan(), Prescan::OK);
  EXPECT_EQ(o.reader.first_column, 0);
  EXPECT_EQ(o.reader.last_column, 255);
  EXPECT_EQ(o.reader.last_row, 20);
  EXPECT_EQ(o.reader.default_width, 12);
  EXPECT_EQ(o.reader.default_format, 0x02);
  EXPECT_EQ(o.reader.widths[25], 1);  // Z: 0 becomes 1
  EXPECT_EQ(o.reader.widths[30], 2);  // two-letter columns: at least 2
  EXPECT_EQ(o.reader.widths[3], 20);
  EXPECT_EQ(o.reader.widths[4], 12);
}

// Seeks land on the first cell at or after the target, as a walk from the
// start does, whichever cache layout the family uses.
TEST(LotusReader, SeeksMatchAPlainWalk) {
  auto plain = WksBuilder::wk1();
  // A fixed seed gives the same gaps and targets on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int row = 0; row < 600; ++row)
    for (int col = 0; col < 12; ++col)
      if (rng() % 3) plain.integer(col, row, int16_t(row * 16 + col));
  plain.end();
  auto wk3 = WksBuilder::wk3(600, 2, 12);
  // The shift leaves bit 0 clear, so each code is a plain integer and not a scaled one.
  for (int sheet = 0; sheet < 3; ++sheet)
    for (int row = 0; row < 200; ++row)
      for (int col = 0; col < 8; ++col)
        if (rng() % 3) wk3.wk3_small(sheet, col, row, uint16_t((row * 16 + col) << 1));
  wk3.end();
  for (auto* bytes : {&plain.bytes, &wk3.bytes}) {
    Opened o(*bytes);
    ASSERT_TRUE(o.reader.open());
    ASSERT_EQ(o.reader.prescan(), Prescan::OK);
    std::vector<CellPlace> all;
    SheetRecord r;
    o.reader.first_cell();
    while (o.reader.next_cell(r) > 0) all.push_back(o.reader.place(r));
    ASSERT_GT(all.size(), 1000u);
    // Orders cells by sheet, then row, then column, as they were written above. The search below
    // depends on this: the first key not below the target is the nearest cell.
    auto key = [&](const CellPlace& p) { return (int64_t(p.sheet) << 32) | (int64_t(p.row) << 16) | p.column; };
    for (int i = 0; i < 1000; ++i) {
      // Rows and columns run past the data on purpose. In the WK3 file, row 300 of sheet 0 must
      // lead to the first cell of sheet 1, and row 300 of sheet 2 to no cell at all.
      CellPlace t{o.reader.wk3() ? int(rng() % 3) : 0, int(rng() % 610), int(rng() % 14)};
      const CellPlace* want = nullptr;
      for (const CellPlace& p : all)
        if (key(p) >= key(t)) {
          want = &p;
          break;
        }
      // One reader serves all the targets in random order, so a seek must not depend on where the
      // previous one ended.
      int n = o.reader.seek_cell(r, t.sheet, t.row, t.column);
      if (!want) {
        EXPECT_EQ(n, 0);
        continue;
      }
      ASSERT_GT(n, 0);
      CellPlace got = o.reader.place(r);
      EXPECT_EQ(key(got), key(*want)) << t.sheet << ":" << t.row << "," << t.column;
    }
  }
}

TEST(LotusReader, CharacterSets) {
  // The results are code page 437: 82h is e with an acute accent and A4h is n with a tilde.
  std::string wk1 = "A\x81\xE9\xF1";
  wk1_to_pc(wk1);
  EXPECT_EQ(wk1, "A'\x82\xA4");
  struct Case {
    // A group prefix takes the byte after it along, so 01h 46h shrinks to the single byte C6h. 10h
    // takes two more bytes, and the three become one blank.
    std::string in, out;
  } wk3[] = {
      {"plain", "plain"},
      {std::string("caf\x02\x69", 5), "caf "},       // group 2 entry 69h is blank
      {std::string("x\x02\x8A", 3), "x\x8A"},        // from 80h: entry x + 1 = 8Bh -> 8Ah
      {std::string("\x01\x46y", 3), "\xC6y"},
      {std::string("a\x06\x07" "b", 4), "ab"},      // prefixes 06h-0Fh go
      {std::string("\x10\x41\x42z", 4), " z"},
      {"\xBD\xBE", "\x9B\x9D"},
  };
  for (const Case& k : wk3) {
    // The conversion works in place, so a copy keeps the input for the failure message.
    std::string t = k.in;
    lics_to_pc(t);
    EXPECT_EQ(t, k.out) << k.in;
  }
}

}  // namespace
}  // namespace vxr::dataview::test
