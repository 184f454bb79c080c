// Formula code back to formula text.
#include <gtest/gtest.h>

#include <cstring>

#include "dataview/lotus/formula_text.h"
#include "dataview/lotus/tests/wks_builder.h"

namespace vxr::dataview::test {
namespace {

// Members are built in the order they are declared, each from the one before it, so bytes must
// stay ahead of file and file ahead of reader.
struct Sheet {
  std::vector<uint8_t> bytes;
  MemoryFile file;
  WksReader reader;
  explicit Sheet(uint16_t version) : bytes(WksBuilder::wk1(version).end().bytes), file(bytes), reader(file) {
    EXPECT_TRUE(reader.open());
  }
};

// A number constant: opcode 0 and the double.
std::vector<uint8_t> number(double v) {
  // Byte 0 stays zero as the opcode. The double is copied in the host's byte order, which has to
  // be little-endian to match the file.
  std::vector<uint8_t> b(9, 0);
  std::memcpy(b.data() + 1, &v, 8);
  return b;
}

// Operands come first and operators wrap or join the texts before them; opcode 3 ends the code. In
// the first case the words 8002h and 8001h are relative: column 2 + 2 = 4 is E, and row 4 + 1 = 5
// shows as 6. Words without the top bit are absolute and get dollar signs. @SUM is followed by a
// count of its arguments, whereas @IF takes its three without one.
TEST(LotusFormula, CodeToText) {
  Sheet plain(0x0406);
  struct Case {
    std::vector<uint8_t> code;
    int column, row;
    int result;
    const char* text;
  } cases[] = {
      {{1, 0x02, 0x80, 0x01, 0x80, 3}, 2, 4, 0, "E6"},
      {{5, 10, 0, 5, 20, 0, 9, 4, 5, 3, 0, 11, 3}, 0, 0, 0, "(10+20)*3"},
      {{2, 0, 0, 0, 0, 1, 0, 3, 0, 0x50, 1, 3}, 0, 0, 0, "@SUM($A$1..$B$4)"},
      {{6, 'a', '"', 'b', 0, 3}, 0, 0, 0, "\"a\"\"b\""},
      {{5, 1, 0, 8, 0x21, 3}, 0, 0, 0, "@ABS(-1)"},
      {{0x26, 5, 2, 0, 11, 3}, 0, 0, 0, "@PI()*2"},
      {{5, 1, 0, 5, 2, 0, 5, 3, 0, 0x3B, 3}, 0, 0, 0, "@IF(1,2,3)"},
      {{1, 0xFF, 0x80, 0x00, 0x00, 3}, 0, 0, -1, ""},  // column -1
      {{0x7A, 0, 3}, 0, 0, -1, ""},                    // beyond the plain table
      {{5, 1}, 0, 0, -1, ""},                          // ends early
      {{6, 'a', 'b'}, 0, 0, -1, ""},                   // string without its NUL
      {{0xFE, 3}, 0, 0, -1, ""},
  };
  for (const Case& k : cases) {
    std::string out;
    EXPECT_EQ(formula_to_text(plain.reader, k.column, k.row, k.code, out), k.result) << k.text;
    EXPECT_EQ(out, k.text);
  }
  std::string out;
  auto c = number(2.5);
  c.push_back(3);
  EXPECT_EQ(formula_to_text(plain.reader, 0, 0, c, out), 0);
  EXPECT_EQ(out, "2.5");
  c = number(3.0);
  c.push_back(3);
  formula_to_text(plain.reader, 0, 0, c, out);
  EXPECT_EQ(out, "3");
  // The capacity counts the NUL: "E6" needs 3.
  std::vector<uint8_t> e6{1, 0x02, 0x80, 0x01, 0x80, 3};
  EXPECT_EQ(formula_to_text(plain.reader, 2, 4, e6, out, 3), 0);
  EXPECT_EQ(formula_to_text(plain.reader, 2, 4, e6, out, 2), -1);
  // 66 pending texts fail.
  EXPECT_EQ(formula_to_text(plain.reader, 0, 0, std::vector<uint8_t>{5, 1, 0, 4, 4, 4, 3}, out), 0);
  EXPECT_EQ(out, "(((1)))");
  // Opcode 4 puts parentheses round the latest text, and each one still counts as pending, so 66
  // of them exceed the limit of 65.
  std::vector<uint8_t> nested{5, 1, 0};
  for (int i = 0; i < 66; ++i) nested.push_back(4);
  nested.push_back(3);
  EXPECT_EQ(formula_to_text(plain.reader, 0, 0, nested, out), -1);
  // The extended family knows 7Ah; WK3 and no-formula files never give a text.
  Sheet extended(0x5120);
  // In this family six bytes stand ahead of the code, which begins at the 5. The byte after 7Ah is
  // the argument count.
  std::vector<uint8_t> block{0, 0, 4, 0, 4, 0, 5, 1, 0, 0x7A, 1, 3};
  EXPECT_EQ(formula_to_text(extended.reader, 0, 0, block, out), 0);
  EXPECT_EQ(out, "@STDS(1)");
  Sheet none(0x0A0B);
  // The same bytes gave E6 for the plain sheet, so the refusal here comes from the family alone.
  EXPECT_EQ(formula_to_text(none.reader, 2, 4, e6, out), -1);
}

}  // namespace
}  // namespace vxr::dataview::test
