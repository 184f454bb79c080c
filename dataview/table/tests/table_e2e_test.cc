// The table viewers end to end under vxr headless: the viewer hands a dBase
// or Paradox table over with result 3; the grid, the title row, the
// structure view, go to, search, gather and the way back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dataview/dbase/tests/dbf_builder.h"
#include "dataview/paradox/tests/pdx_builder.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;
using test_support::run_view;
using test_support::ViewRunOptions;

// Flattens a report to "program=result " for each hop, so a whole chain compares as one string.
// The viewer handing over, the table viewer handing back and the viewer ending read
// "vxr_view.vxp=3 vxr_vdbf.vxp=3 vxr_view.vxp=0 ". Each hop leaves a blank behind it, which is why
// the expected strings end in one.
std::string hops(const std::string& report) {
  std::string out;
  size_t at = 0;
  while ((at = report.find("\"program\": \"", at)) != std::string::npos) {
    // 12 is the length of the searched text up to and including the value's opening quote. Moving
    // past it also makes the next search find the next hop rather than this one again.
    at += 12;
    out += report.substr(at, report.find('"', at) - at);
    // The result is the first one after the program name, so this relies on the report writing a
    // hop's program before its result. The number has no quotes and ends at a comma, a line end or
    // a closing brace.
    size_t r = report.find("\"result\": ", at);
    if (r != std::string::npos) out += "=" + report.substr(r + 10, report.find_first_of(",\n}", r + 10) - r - 10);
    out += " ";
  }
  return out;
}

// The stream is a temporary, closed at the end of its statement, so the bytes are on disk before a
// test starts vxr on the returned path. Binary mode keeps them unchanged.
std::string write(test_support::TempDir& d, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = d.file(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Reads by stream buffer, so blanks and CR LF pairs survive for exact comparison. A file that
// can't be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a dBase table of count records: record i holds "rec i", "i.50" and "T". The predictable
// text lets a test tell from a screen row which record it shows. A count of 0 gives a table with
// fields but no records.
std::vector<uint8_t> people(int count) {
  DbfBuilder b;
  b.field("NAME", 'C', 10).field("AMOUNT", 'N', 8, 2).field("LONGERNAME", 'L', 1);
  // Record 3 alone carries the deleted mark, so tables of three or more records have one to check.
  for (int i = 1; i <= count; ++i) b.record({"rec " + std::to_string(i), std::to_string(i) + ".50", "T"}, i == 3);
  return b.bytes();
}

TEST(e2e, VdbfShowsATableRecordByRecord) {
  test_support::TempDir d;
  const std::string table = write(d, "people.dbf", people(30));
  ViewRunOptions o;
  // The snapshots depend on each other, as each key starts from the record the last one left. The
  // final J hands the file back to the viewer, which Esc then ends; that gives the third hop.
  o.keys = "key F; snap grid; key Down; key Down; snap deleted; key S; snap structure; key Esc; snap back; "
           "key F2; type \"25\"; key Enter; snap goto; key F2; type \"0\"; key Enter; snap zero; "
           "key F2; type \"31\"; key Enter; snap beyond; key F9; type \"REC 1*\"; key Enter; snap found; key Space; "
           "snap again; key End; snap end; key Home; key Tab; snap tab; key Right; key Right; snap right; key J; key Esc";
  auto r = run_view(table, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hops(r.report), "vxr_view.vxp=3 vxr_vdbf.vxp=3 vxr_view.vxp=0 ");
  EXPECT_EQ(r.table3.substr(2, 2), "04");
  EXPECT_EQ(r.row("grid", 1), "File: PEOPLE.DBF                        Record: 1/30                            ");
  // NAME padded to 10, AMOUNT to 8, a blank apart; the long name widens its column.
  EXPECT_EQ(r.row("grid", 3).substr(0, 32), "NAME       AMOUNT   LONGERNAME  ");
  EXPECT_EQ(r.row("grid", 4).substr(0, 32), "rec 1      1.50     T           ");
  EXPECT_EQ(r.row("deleted", 1).substr(40), "Record: 3/30                    DELETED ");
  // The width is the whole record: 10 + 8 + 1 for the fields and 1 byte for dBase's deleted mark,
  // 20 in all.
  EXPECT_EQ(r.row("structure", 10).substr(16, 47), " Last updated  3/09/24  Fields   3  Width   20 ");
  EXPECT_EQ(r.row("structure", 12).substr(16, 44), "     1  NAME         Character     10       ");
  EXPECT_EQ(r.row("structure", 13).substr(16, 44), "     2  AMOUNT       Numeric        8      2");
  EXPECT_TRUE(r.shows("structure", "VIEW      Structure"));
  EXPECT_EQ(r.row("back", 1).substr(40, 12), "Record: 3/30");
  EXPECT_EQ(r.row("goto", 1).substr(40, 13), "Record: 25/30");
  // Records fill 18 rows from row 4. Putting 25 at the top would leave rows empty, so the grid
  // stops at 30 - 18 + 1 = 13 and the current record sits further down.
  EXPECT_EQ(r.row("goto", 4).substr(0, 6), "rec 13") << "the last screenful";
  // Record numbers run from 1 to 30; 0 and 31 are outside, and both leave the current record at
  // 25.
  EXPECT_EQ(r.row("zero", 1).substr(40, 13), "Record: 25/30");
  EXPECT_EQ(r.row("beyond", 1).substr(40, 13), "Record: 25/30");
  // The search starts at 25, finds no match up to 30 and wraps round to record 1. "REC 1*" matches
  // "rec 1", so case is ignored. Space repeats the search, and the next name starting with "rec 1"
  // is record 10.
  EXPECT_EQ(r.row("found", 1).substr(40, 13), "Record: 1/30 ") << r.row("found", 1);
  EXPECT_EQ(r.row("again", 1).substr(40, 13), "Record: 10/30");
  EXPECT_EQ(r.row("end", 1).substr(40, 13), "Record: 30/30");
  // Tab moves the left edge on by a field, while Right moves it by one character, so two of them
  // cut "AMOUNT" to "OUNT".
  EXPECT_EQ(r.row("tab", 3).substr(0, 8), "AMOUNT  ");
  EXPECT_EQ(r.row("right", 3).substr(0, 8), "OUNT   L");
}

TEST(e2e, VdbfGathersRecords) {
  test_support::TempDir d;
  const std::string table = write(d, "people.dbf", people(10));
  const std::string target = d.file("out.txt");
  ViewRunOptions o;
  // The first Enter starts the block at record 2 and the second ends it at record 4, after which
  // the target file's name is asked for.
  o.keys = "key F; key Down; key G; snap armed; key Enter; key Down; key Down; snap marked; key Enter; type \"" + target +
           "\"; key Enter; key Esc";
  auto r = run_view(table, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("armed", " to begin marking text"));
  EXPECT_TRUE(r.shows("marked", " to finish marking text"));
  // Both ends of the block are included, and so is record 3 despite its deleted mark. Columns keep
  // their grid padding but the blanks after the last value are dropped; an empty line closes the
  // block.
  EXPECT_EQ(read_file(target), "rec 2      2.50     T\r\nrec 3      3.50     T\r\nrec 4      4.50     T\r\n\r\n");
}

// An empty table shows "0/0"; a file too small for a table goes back to
// the viewer without a box; a table that fails its checks shows its box.
TEST(e2e, VdbfEmptySmallAndInvalidTables) {
  test_support::TempDir d;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* shown;
    const char* hops;
  } cases[] = {
      {"empty.dbf", people(0), "Record: 0/0", "vxr_view.vxp=3 vxr_vdbf.vxp=0 "},
      {"small.dbf", std::vector<uint8_t>(40, 3), nullptr, "vxr_view.vxp=0 "},  // the viewer keeps it
      {"bad.dbf", std::vector<uint8_t>(300, 0), "Error: Invalid database file BAD.DBF", "vxr_view.vxp=3 vxr_vdbf.vxp=3 vxr_view.vxp=0 "},
  };
  for (const Case& c : cases) {
    const std::string table = write(d, c.name, c.bytes);
    ViewRunOptions o;
    // End and Home come before Esc so that the empty table has to take movement keys with no
    // record to move to.
    o.keys = "key F; snap s; key End; key Home; key Enter; key Esc";
    auto r = run_view(table, o);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    // The small file has no text to look for; its single hop is the check, as it shows that the
    // table viewer was never started.
    if (c.shown) {
      EXPECT_TRUE(r.shows("s", c.shown)) << c.name << "\n" << r.row("s", 1) << "\n" << r.row("s", 24);
    }
    EXPECT_EQ(hops(r.report), c.hops) << c.name;
  }
}

TEST(e2e, VpdxShowsAParadoxTable) {
  const fs::path corpus = fs::path(VXR_CORPUS_DIR) / "paradox" / "country.db";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus file " << corpus;
  ViewRunOptions o;
  // The structure view is reached through the menu here, not by the S key of the dBase test.
  o.keys = "key F; snap grid; key F10; key Right; key Right; type \"s\"; wait 10; snap structure; key Esc; click 8 10; snap click; "
           "key PgDn; snap page; key Tab; key Tab; key Tab; snap tab; key A; key Esc";
  auto r = run_view(corpus.string(), o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hops(r.report), "vxr_view.vxp=3 vxr_vpdx.vxp=3 vxr_view.vxp=0 ");
  EXPECT_EQ(r.row("grid", 1), "File: COUNTRY.DB                        Record: 1/18                            ");
  EXPECT_EQ(r.row("grid", 3), "Name                     Capital                  Continent                Area ");
  EXPECT_EQ(r.row("grid", 4), "Argentina                Buenos Aires             South America            27778");
  // Three text fields of 24 and two numeric ones of 8 make 88. Unlike dBase, no byte is added for
  // a deleted mark.
  EXPECT_EQ(r.row("structure", 10).substr(11, 24), " Fields   5  Width   88 ");
  EXPECT_EQ(r.row("structure", 15).substr(11, 54), "     4  Area                       Numeric           8");
  // Row 4 holds record 1, so a click on row 8 selects record 5.
  EXPECT_EQ(r.row("click", 1).substr(40, 13), "Record: 5/18 ");
  // A page down from record 5 would pass the end, so it stops at the last record, 18.
  EXPECT_EQ(r.row("page", 1).substr(40, 13), "Record: 18/18");
  // Three tabs pass Name, Capital and Continent. Area now has room for its full value, 2777815, of
  // which the grid's right edge let only 27778 show.
  EXPECT_EQ(r.row("tab", 3).substr(0, 26), "Area         Population   ");
  EXPECT_EQ(r.row("tab", 4).substr(0, 26), "2777815      32300003     ");
}

TEST(e2e, VpdxRefusals) {
  test_support::TempDir d;
  // One table is refused for its encryption value, the other for its field type. Each shows its
  // own box, and both go back to the viewer.
  PdxBuilder locked;
  locked.field(1, 4, "a").encryption = 99;
  PdxBuilder other;
  other.field(4, 4, "Long");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* shown;
  } cases[] = {
      {"locked.db", locked.bytes(), "Error: Can't view password protected file"},
      {"other.db", other.bytes(), "Error: Invalid database file OTHER.DB"},
  };
  for (const Case& c : cases) {
    const std::string table = write(d, c.name, c.bytes);
    ViewRunOptions o;
    o.keys = "key F; snap s; key Enter; key Esc";
    auto r = run_view(table, o);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_TRUE(r.shows("s", c.shown)) << c.name << "\n" << r.row("s", 24);
    EXPECT_EQ(hops(r.report), "vxr_view.vxp=3 vxr_vpdx.vxp=3 vxr_view.vxp=0 ") << c.name;
  }
}

// Started on its own with table 1 (as the viewer's hand-off does): a file
// without a table's extension, and a table whose descriptors the file cuts
// short (a short read: "Cannot read file"), show their boxes and go back.
TEST(e2e, VdbfChecksTheExtensionAndReadErrors) {
  test_support::TempDir d;
  std::vector<uint8_t> cut = people(5);
  cut.resize(80);  // the header's 4 descriptors end past the file
  // Byte 8 is the low byte of the header length: 32 + 4 * 32 + 1 = 161. The 80 bytes kept hold the
  // 32 byte header and one and a half descriptors, yet are more than the 64 below which a dBase
  // file goes back without a box.
  cut[8] = 161;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* shown;
  } cases[] = {
      {"table.txt", people(5), "Error: Invalid database file TABLE.TXT"},
      {"cut.dbf", cut, "Error: Cannot read file"},
  };
  for (const Case& c : cases) {
    const std::string path = write(d, c.name, c.bytes);
    // Turns the host path into a DOS one: "/tmp/a.dbf" becomes "C:\TMP\A.DBF". The cast to uint8_t
    // matters because toupper is undefined for negative char values.
    std::string dos = "C:";
    for (char ch : path) dos += ch == '/' ? '\\' : char(std::toupper(uint8_t(ch)));
    // Both cases name their snapshot "s", so each needs its own directory.
    const std::string snaps = d.file(std::string("snaps_") + c.name);
    fs::create_directory(snaps);
    const std::string command = std::string(VXR_BIN_DIR) + "/vxr --work-dir none --t1 " + test_support::shell_quote(dos) +
                                " --keys-text 'snap s; key Enter; key Esc' --snap-dir " + test_support::shell_quote(snaps) +
                                " vxr_vdbf.vxp";
    std::string out;
    test_support::shell_status(command, &out);
    const std::string screen = read_file(snaps + "/s.txt");
    EXPECT_NE(screen.find(c.shown), std::string::npos) << c.name << "\n" << out << screen.substr(0, 2200);
  }
}

// A corpus table of 31 fields: the first page and the structure view,
// scrolled by a page and a field.
TEST(e2e, VdbfCorpusTableAndItsStructure) {
  const fs::path corpus = fs::path(VXR_CORPUS_DIR) / "dbase" / "dbase_03.dbf";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus file " << corpus;
  ViewRunOptions o;
  o.keys = "key F; snap grid; key S; snap s1; key PgDn; key Down; snap s2; key Esc; key Esc";
  auto r = run_view(corpus.string(), o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("grid", 1), "File: DBASE_03.DBF                      Record: 1/14                            ");
  EXPECT_EQ(r.row("grid", 3), "Point_ID     Type                 Shape                Circular_D           Non_");
  EXPECT_EQ(r.row("grid", 4), "0507121      CMP                  circular             12                       ");
  // The 14 records fill rows 4 to 17, so this is the last one.
  EXPECT_EQ(r.row("grid", 17), "05071236     CMP                  circular             12                       ");
  const std::vector<std::string> first = {
      "                 Last updated  7/13/05  Fields  31  Width  590                  ",
      "                 Field  Name         Type       Width    Dec                    ",
      "                     1  Point_ID     Character     12                           ",
      "                     9  Date_Visit   Date           8                           "};
  EXPECT_EQ(r.row("s1", 10), first[0]);
  EXPECT_EQ(r.row("s1", 11), first[1]);
  EXPECT_EQ(r.row("s1", 12), first[2]);
  EXPECT_EQ(r.row("s1", 20), first[3]);
  // Row 12 showed field 1; a page of 10 fields and one Down bring it to field 12.
  EXPECT_EQ(r.row("s2", 12), "                    12  Max_HDOP     Numeric        5      1                    ");
}

// Embedded in a panel: the heading on row 3 from column 18, no title row
// or bar; Shift+Down scrolls, a plain Down leaves the key to the host and
// ends the module with result 0.
TEST(e2e, VdbfEmbeddedInAPanel) {
  test_support::TempDir d;
  const std::string path = write(d, "panel.dbf", people(30));
  std::string dos = "C:";
  for (char ch : path) dos += ch == '/' ? '\\' : char(std::toupper(uint8_t(ch)));
  const std::string snaps = d.file("snaps");
  fs::create_directory(snaps);
  const std::string report = d.file("report.json");
  // "shift shift" holds Shift for the two Down keys, and the bare "shift" lets it go before the
  // last one.
  const std::string command = std::string(VXR_BIN_DIR) + "/vxr --work-dir none --t1 " + test_support::shell_quote(dos) +
                              " --t3 0200 --keys-text 'snap a; shift shift; key Down; key Down; snap b; shift; key Down'"
                              " --snap-dir " + test_support::shell_quote(snaps) + " --report " + test_support::shell_quote(report) +
                              " vxr_vdbf.vxp";
  std::string out;
  EXPECT_EQ(test_support::shell_status(command, &out), 0) << out;
  for (const char* snap : {"/a.txt", "/b.txt"}) {
    const std::string screen = read_file(snaps + snap);
    // The 17 blanks after a line end pin the heading to column 18. It must be there in both
    // snapshots, as scrolling moves the records and not the heading. An unread snapshot is empty
    // and fails here, so the two absence checks below can't pass unnoticed.
    EXPECT_NE(screen.find("\n" + std::string(17, ' ') + "NAME       AMOUNT   LONGERNAME"), std::string::npos) << screen.substr(0, 800);
    EXPECT_EQ(screen.find("Record:"), std::string::npos);
    EXPECT_EQ(screen.find("COMMANDS"), std::string::npos);
  }
  // A single hop: the module was started directly, and the plain Down ends it without a hand-over
  // to the viewer.
  EXPECT_EQ(hops(read_file(report)), "vxr_vdbf.vxp=0 ");
}

}  // namespace
}  // namespace vxr::dataview::test
