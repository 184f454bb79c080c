// Cell texts and status lines of Lotus cells.
#include <gtest/gtest.h>

#include "dataview/lotus/cell_display.h"
#include "dataview/lotus/tests/wks_builder.h"

namespace vxr::dataview::test {
namespace {

TEST(LotusDisplay, NumberFormats) {
  struct Case {
    double value;
    uint8_t format;
    int width;
    const char* text;
  } cases[] = {
      {1234.5, 0x22, 12, "$1,234.50"},      {-1234.5, 0x22, 12, "($1,234.50)"}, {0.5, 0x71, 9, "0.5"},
      {1.2e11, 0x71, 9, "*********"},       {3, 0x70, 9, "+++"},                 {-2.7, 0x70, 9, "--"},
      {36526, 0x72, 9, "01-Jan-00"},        {60, 0x72, 9, "29-Feb-00"},          {65400, 0x72, 9, "31-Dec-78"},
      {0.75, 0x77, 12, "06:00:00 PM"},      {0.75, 0x7B, 9, "18:00:00"},         {0.5, 0x78, 9, "12:00 PM"},
      {0.01, 0x77, 12, "12:14:24 AM"},      {12345.678, 0x02, 9, "12345.68"},    {123456.789, 0x02, 8, "1.23E+05"},
      {0.125, 0x31, 9, "12.5%"},            {12345, 0x12, 9, "1.23E+04"},        {-1.5, 0x40, 9, "(2)"},
      {1234567, 0x40, 12, "1,234,567"},     {36526, 0x79, 9, "01-01-00"},        {2.5, 0x7D, 9, "2.5"},
      {-0.0000001, 0x71, 9, "0"},    {42, 0x60, 9, "42"},                 {36526, 0x74, 9, "Jan-00"},
  };
  for (const Case& k : cases) {
    CellLook look{k.format, k.width, 80, {}};
    EXPECT_EQ(format_number(k.value, look), k.text) << k.value << " " << std::hex << int(k.format);
  }
  CellLook hidden{0x76, 9, 80, {}};
  EXPECT_EQ(format_number(5, hidden), "");
  EXPECT_EQ(format_number(wks_na_value(), CellLook{0x02, 9, 80, {}}), "NA");
  EXPECT_EQ(format_number(wks_err_value(), CellLook{0x02, 9, 80, {}}), "ERR");
  // A formula without a stored value shows a fixed word, whatever its number format.
  EXPECT_EQ(format_number(wks_no_value(), CellLook{0x02, 9, 80, {}}), "(formula)");
  // The second flag swaps the separators: a point groups the thousands and a comma starts the
  // decimals.
  CellLook euro{0x42, 12, 80, {false, true}};
  EXPECT_EQ(format_number(1234.5, euro), "1.234,50");
  // Serial 36900 is 9 January 2001, so the first flag puts the day ahead of the month.
  CellLook intl{0x79, 9, 80, {true, false}};
  EXPECT_EQ(format_number(36900, intl), "09-01-01");
}

TEST(LotusDisplay, CellTextsAndTheStatusLine) {
  auto w = WksBuilder::wk1();
  w.record(8, {1, 0, 12})  // column B is 12 wide
      .number(1, 2, 1234.5, 0x02)
      .number(0, 0, 1234.5, 0x22)
      .label(2, 0, "\\-")
      .label(3, 0, "\"right")
      .label(4, 0, "^mid")
      .end();
  std::vector<uint8_t> bytes = w.bytes;
  MemoryFile f(bytes);
  WksReader reader(f);
  ASSERT_TRUE(reader.open());
  ASSERT_EQ(reader.prescan(), Prescan::OK);
  SheetRecord r;
  std::vector<std::string> texts;
  // These widths go to the look in place of the reader's own, so column B is laid out 9 wide
  // although its record says 12.
  int widths[] = {12, 9, 5, 9, 9};
  while (reader.next_cell(r) > 0) {
    CellPlace p = reader.place(r);
    CellLook look{effective_format(reader.cell_format(r), reader.default_format), widths[p.column], 80, {}};
    texts.push_back(cell_text(reader, r, look));
  }
  ASSERT_EQ(texts.size(), 5u);
  // The walk follows the order of the records, not of the rows, so B3 comes first because it was
  // written first. Numbers keep one blank at the right: 7 characters in a width of 9 leave one on
  // each side.
  EXPECT_EQ(texts[0], " 1234.50 ");
  EXPECT_EQ(texts[1], "  $1,234.50 ");
  EXPECT_EQ(texts[2], "-----");
  EXPECT_EQ(texts[3], "    right");
  EXPECT_EQ(texts[4], "   mid   ");
  ASSERT_GT(reader.seek_cell(r, 0, 2, 1), 0);
  // [W12] comes from the column width record, not from the 9 used for the look above.
  EXPECT_EQ(status_line(reader, &r, 0, 2, 1), "B3: (F2) U [W12] 1234.500000");
  // Without a record just the address is given; column 27 counts from 0, so it is 26 + 1, or AB,
  // and row 7 shows as 8.
  EXPECT_EQ(status_line(reader, nullptr, 0, 7, 27), "AB8: ");
}

}  // namespace
}  // namespace vxr::dataview::test
