// The formatted view's tables: converter rows, data-viewer hand-offs, the
// excluded extensions and the exit-code verdicts.
#include "viewer/converter_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vxr::viewer;

TEST(ConverterTable, RowsAndUnknownCodes) {
  const ConverterRow* wp5 = find_converter(7);
  // Stops the test on a null row, since the two checks below read its fields and would crash
  // instead of reporting a failure.
  ASSERT_NE(wp5, nullptr);
  EXPECT_STREQ(wp5->title, " WordPerfect 5.0,5.1,Windows");
  EXPECT_STREQ(wp5->module, "vxr_vwp5.vxp");
  EXPECT_STREQ(find_converter(43)->module, "vxr_vwwr.vxp");
  EXPECT_STREQ(find_converter(48)->module, "vxr_vwp6.vxp");
  int rows = 0;
  // Adding the bool counts the codes from 0 to 999 that have a row, so adding or removing a row
  // for one of them means changing 39 as well. A second row for a code already present would leave
  // the count as it is.
  for (int code = 0; code < 1000; ++code) rows += find_converter(code) != nullptr;
  EXPECT_EQ(rows, 39);
  // The chain's own classes of files no converter reads.
  for (int code : {0, 1, 12, 20, 21, 34, 36, 37, 42, 45, 62, 101, 502, 512, 603, 707, 770})
    EXPECT_EQ(find_converter(code), nullptr) << code;
}

TEST(ConverterTable, ExtensionsAndHandoffs) {
  // The text after the last dot comes back without the dot and in its original case. A dot in a
  // directory name does not count, so C:\A.B\NAME has no extension.
  EXPECT_EQ(file_extension("C:\\DOCS\\REPORT.WK1"), "WK1");
  EXPECT_EQ(file_extension("C:\\A.B\\NAME"), "");
  EXPECT_EQ(file_extension("x.tar.gz"), "gz");
  struct Row {
    const char* path;
    const char* module;
    long minimum;
  };
  // A null module marks a path that must get no hand-off. XLS and wkp both match, so the case of
  // the extension does not matter; a bare WK1 without a dot does not match.
  const Row rows[] = {
      {"C:\\REPORT.WK1", "vxr_vwks.vxp", 10}, {"budget.XLS", "vxr_vwke.vxp", 10},
      {"a.wkp", "vxr_vwks.vxp", 10},         {"T.DBF", "vxr_vdbf.vxp", 64},
      {"x.db", "vxr_vpdx.vxp", 64},           {"x.dbt", nullptr, 0},
      {"WK1", nullptr, 0},                    {"dir.wk1\\name", nullptr, 0},
  };
  for (const Row& r : rows) {
    const SheetHandoffRow* row = find_sheet_handoff(r.path);
    if (!r.module) {
      EXPECT_EQ(row, nullptr) << r.path;
      continue;
    }
    ASSERT_NE(row, nullptr) << r.path;
    EXPECT_STREQ(row->module, r.module) << r.path;
    EXPECT_EQ(row->minimum, r.minimum) << r.path;
  }
  EXPECT_TRUE(is_binary_extension("EXE"));
  EXPECT_TRUE(is_binary_extension("db"));
  EXPECT_FALSE(is_binary_extension("doc"));
  EXPECT_TRUE(is_plain_text_extension("C"));
  EXPECT_TRUE(is_plain_text_extension("bat"));
  EXPECT_FALSE(is_plain_text_extension(""));
}

TEST(ConverterTable, ExitCodeVerdicts) {
  struct Row {
    ChildEnd end;
    const char* message;
    bool go_on;
  };
  // Code 12 goes on although it has a message, so go_on cannot be worked out from the message. The
  // last row fails with exit code 0 because the second number of its end is 11: a zero code alone
  // is not success.
  const Row rows[] = {
      {{0, 0}, nullptr, true},
      {{1, 0}, "Conversion input/output error. ", false},
      {{2, 0}, "Conversion input/output error. ", false},
      {{3, 0}, "Conversion input/output error. ", false},
      {{4, 0}, "Conversion input/output error. ", false},
      {{5, 0}, "Invalid data in conversion. ", false},
      {{6, 0}, "Invalid data in conversion. ", false},
      {{7, 0}, "Invalid data in conversion. ", false},
      {{8, 0}, "Insufficient memory to complete conversion. ", false},
      {{9, 0}, "Invalid data in conversion. ", false},
      {{10, 0}, "Conversion input/output error. ", false},
      {{11, 0}, "Invalid data in conversion. ", false},
      {{12, 0}, "Invalid data in conversion. ", true},
      {{13, 0}, "Conversion cancelled. ", false},
      {{14, 0}, "Invalid conversion options. ", false},
      {{15, 0}, "Document is encrypted. ", false},
      {{16, 0}, "Conversion seek error. ", false},
      {{99, 0}, "Conversion program failed. ", false},
      {{0, 11}, "Conversion program failed. ", false},
  };
  for (const Row& r : rows) {
    ConversionVerdict v = conversion_verdict(r.end);
    // A null in the table means no message may be set. The label holds just the exit code, so a
    // failure marked 0 can come from the first row or the last.
    if (r.message) EXPECT_STREQ(v.message, r.message) << r.end.exit_code;
    else EXPECT_EQ(v.message, nullptr);
    EXPECT_EQ(v.go_on, r.go_on) << r.end.exit_code;
  }
}

}  // namespace
