// Excel number texts: the built-in formats by version, the format parser on
// the edge cases of its language, dates in both systems, cell alignment.
#include <gtest/gtest.h>

#include "dataview/excel/cell_formats.h"

namespace vxr::dataview::test {
namespace {

// The same form is reached through different indexes: 0.75 gives 6:00 PM from 16 in version 2, 18
// in version 3 and 22 in version 4. Serial 60 checks the 29 February that Excel gives 1900.
TEST(ExcelFormats, BuiltInFormatsByVersion) {
  struct Case {
    int version;
    uint8_t format;
    double value;
    const char* text;
  } cases[] = {
      {2, 12, 1, "1/1/00"},        {2, 12, 60, "2/29/00"},          {2, 12, 36892, "1/1/01"},
      {2, 3, 1234567, "1,234,567"}, {2, 5, -1234, "($1,234)"},       {2, 5, 1234, "$1,234 "},
      {4, 5, -1234, "(1,234)"},    {4, 9, -1234, "($1,234)"},       {4, 9, 1234, "$1,234 "},
      {2, 9, 0.256, "26%"},        {2, 10, 0.256, "25.60%"},        {2, 11, 12345, "1.23E+04"},
      {2, 16, 0.75, "6:00 PM"},    {2, 16, 0.5, "12:00 PM"},        {2, 16, 0.0, "12:00 AM"},
      {2, 17, 0.25, "6:00:00 AM"}, {2, 13, 36526, "1-Jan-00"},      {2, 15, 36526, "Jan-00"},
      {4, 22, 0.75, "6:00 PM"},    {3, 18, 0.75, "6:00 PM"},        {4, 16, 2.5, "2.50"},
      {2, 0, 0.5, "0.5"},          {2, 0, 1234.5678, "1234.568"},   {2, 20, 36526.5, "1/1/00 12:00"},
  };
  for (const Case& k : cases) {
    XlsContext c;
    c.version = k.version;
    CellAttributes a{0, k.format, 0};
    EXPECT_EQ(xls_number_text(k.value, a, 12, c), k.text) << k.version << " " << int(k.format) << " " << k.value;
  }
  XlsContext intl;
  intl.version = 2;
  intl.punctuation.international_dates = true;
  // 36892 is 1 January 2001, so 36900 is the 9th; with international dates the day comes first.
  EXPECT_EQ(xls_number_text(36900, {0, 12, 0}, 12, intl), "9/1/01");
  XlsContext euro;
  euro.version = 2;
  euro.punctuation.european = true;
  EXPECT_EQ(xls_number_text(1234.5, {0, 4, 0}, 12, euro), "1.234,50");
  XlsContext y1904;
  y1904.version = 2;
  y1904.date_1904 = true;
  EXPECT_EQ(xls_number_text(0, {0, 12, 0}, 12, y1904), "1/1/04");
}

// The width is 6 for these cases, which sets how far 0*- is filled. The pairs differ in one
// detail: a comma after dddd refuses the format, h pads 6 to two places where hh writes 06, and E-
// drops the plus that E+ shows.
TEST(ExcelFormats, TheFormatLanguage) {
  struct Case {
    const char* format;
    double value;
    bool handled;
    const char* text;
  } cases[] = {
      {"dddd mmmm d yyyy", 36526, true, "Saturday January 1 2000"},
      {"dddd, mmmm d yyyy", 36526, false, ""},
      {"h:mm AM/PM", 0.75, true, " 6:00 PM"},
      {"h:mm AM/PM", 0.25, true, "6:00 AM"},
      {"hh:mm AM/PM", 0.75, true, "06:00 PM"},
      {"h:mm AM/PM", 0.5, true, "12:00 PM"},
      {"h:mm AM/PM", 0.0, true, "12:00 AM"},
      {"mm:ss", 36526, true, "01:00"},
      {"0.00E+00", 12345, true, "1.23E+04"},
      {"0.00E-00", 12345, true, "1.23E04"},
      {"#,##0.00;(#,##0.00)", -1234.5, true, "(1,234.50)"},
      {"#,##0.00;(#,##0.00)", 0, true, "0.00"},
      {"0;-0;\"zero\"", 0, true, "zero"},
      {"[<0]\"neg\";0", -5, true, "neg"},
      {"[<0]\"neg\";0", 5, true, "5"},
      {"00.00", 1.5, true, "01.50"},
      {"000", 5, true, "005"},
      {"0%", 0.5, true, "50%"},
      {"D", 1, false, ""},
      {"%", 1, false, ""},
      {"0*-", 5, true, "5-----"},
      {"\"Total\" 0", 7, true, "Total 7"},
      {"yy-mm-dd", 36526, true, "00-01-01"},
      {"ddd", 36527, true, "Sun"},
  };
  XlsContext c;
  c.version = 4;
  for (const Case& k : cases) {
    std::string out;
    EXPECT_EQ(xls_format_parse(k.format, k.value, 6, c, out), k.handled) << k.format;
    // The text is compared only when the format was handled, because a refused one can leave a
    // partial text: "dddd, mmmm d yyyy" stops at the comma with Saturday already written.
    if (k.handled) {
      EXPECT_EQ(out, k.text) << k.format;
    }
  }
  XlsContext v2;
  v2.version = 2;
  std::string out;
  // Version 2 refuses conditions and the _ code, both of which version 4 takes.
  EXPECT_FALSE(xls_format_parse("[<0]0;0", 1, 9, v2, out));
  EXPECT_FALSE(xls_format_parse("0_)", 1, 9, v2, out));
}

TEST(ExcelFormats, AlignmentAndSpecialCells) {
  // The three values are the hidden flag, held in 0x80, then the format and the alignment, where 2
  // is centred and 4 is fill.
  CellAttributes general{0, 0, 0}, centre{0, 0, 2}, fill{0, 0, 4}, hidden{0x80, 0, 1};
  EXPECT_EQ(xls_align("12", general, DisplayClass::NUMBER, 6), "   12 ");  // the last place stays blank
  EXPECT_EQ(xls_align("1234567", general, DisplayClass::NUMBER, 6), "######");
  // The width test comes before the hidden one, so a hidden number that does not fit still shows #
  // marks, while the hidden label below it is blank.
  EXPECT_EQ(xls_align("1234567", hidden, DisplayClass::NUMBER, 6), "######");
  EXPECT_EQ(xls_align("text", hidden, DisplayClass::LABEL, 6), "      ");
  EXPECT_EQ(xls_align("ab", centre, DisplayClass::LABEL, 6), "  ab  ");
  // Three copies take six of the seven places; a fourth would not fit whole, so a blank is left.
  EXPECT_EQ(xls_align("ab", fill, DisplayClass::LABEL, 7), "ababab ");
  EXPECT_EQ(xls_boolerr_text(1, 0, general, 8), "  TRUE  ");
  // The flag turns 7 into an error code; with flag 0 it would read TRUE.
  EXPECT_EQ(xls_boolerr_text(7, 1, general, 9), " #DIV/0! ");
  EXPECT_EQ(xls_weekday(1, 1, 2000), 0);  // Saturday
}

}  // namespace
}  // namespace vxr::dataview::test
