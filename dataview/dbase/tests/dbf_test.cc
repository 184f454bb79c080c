// The dBase reader: the header checks, field texts, the file window, and
// the corpus tables against dbfread's reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "dataview/dbase/dbf_table.h"
#include "dataview/dbase/tests/dbf_builder.h"
#include "tests/support/shell.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;

int open_error(const std::vector<uint8_t>& bytes) {
  MemoryFile f(bytes);
  DbfTable t(f);
  return t.open();
}

DbfBuilder name_amount() {
  DbfBuilder b;
  b.field("NAME", 'C', 10).field("AMOUNT", 'N', 8, 2);
  return b;
}

TEST(Dbase, HeaderChecks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int error;
  };
  DbfBuilder wide;
  wide.field("WIDE", 'C', 256).record({"x"});
  DbfBuilder spare = name_amount();
  spare.spare_descriptors = 3;
  DbfBuilder mismatch = name_amount();
  mismatch.record_length_delta = 1;
  DbfBuilder logical;
  logical.field("OK", 'L', 1, 2);
  std::vector<uint8_t> byte15 = name_amount().bytes();
  byte15[15] = 1;
  std::vector<uint8_t> small_header = name_amount().bytes();
  small_header[8] = 63, small_header[9] = 0;
  std::vector<uint8_t> no_cr = name_amount().bytes();
  no_cr[32 * 3] = ' ';
  std::vector<uint8_t> cut = name_amount().bytes();
  cut.resize(40);
  Case cases[] = {
      {"the usual layout", name_amount().record({"a", "1.00"}).bytes(), 0},
      {"spare descriptors after a CR", spare.bytes(), 0},
      {"a 256-wide C field", wide.bytes(), 0},
      {"record length one more", mismatch.bytes(), DBF_LAYOUT},
      {"byte 15 set", byte15, DBF_BYTE15},
      {"header of 63 bytes", small_header, DBF_LAYOUT},
      {"decimals on an L field", logical.bytes(), DBF_DECIMALS},
      {"no CR after the descriptors", no_cr, DBF_NO_CR},
      {"a cut descriptor", cut, DBF_SHORT},
      {"no header at all", std::vector<uint8_t>(10, 0), DBF_SHORT},
  };
  for (const Case& c : cases) EXPECT_EQ(open_error(c.bytes), c.error) << c.what;
  const std::vector<uint8_t> wide_bytes = wide.bytes();
  MemoryFile f(wide_bytes);
  DbfTable t(f);
  ASSERT_EQ(t.open(), 0);
  EXPECT_EQ(t.fields[1].width, 256);
  EXPECT_EQ(t.record_length, 257u);
  EXPECT_TRUE(dbf_error_is_read(DBF_SHORT) && dbf_error_is_read(DBF_SEEK) && !dbf_error_is_read(DBF_LAYOUT));
}

// The grid's texts: C and D as stored less trailing blanks, N and L as
// stored, M as "Memo"; the deleted mark; the heading widths.
TEST(Dbase, FieldTextsAndColumns) {
  DbfBuilder b = name_amount();
  b.field("OK", 'L', 1).field("WHEN", 'D', 8).field("NOTE", 'M', 10).field("LONGFIELDNM", 'C', 3);
  b.record({"Smith", "  123.45", "?", "20240309", "         7", "abc"});
  b.record({"Jones", "   -1.50", "T", "", "", ""}, true);
  std::vector<uint8_t> bytes = b.bytes();
  MemoryFile f(bytes);
  DbfModel m;
  ASSERT_EQ(m.open(f), TableOpen::OK);
  ASSERT_EQ(m.columns().size(), 6u);
  EXPECT_EQ(m.columns()[0].width, 10);
  EXPECT_EQ(m.columns()[1].width, 8);
  EXPECT_EQ(m.columns()[2].width, 2);   // the name is wider than the field
  EXPECT_EQ(m.columns()[5].width, 11);
  ASSERT_TRUE(m.read(0));
  EXPECT_FALSE(m.deleted());
  const char* shown[] = {"Smith", "  123.45", "?", "20240309", "Memo", "abc"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(m.display(i), shown[i]) << i;
  EXPECT_EQ(m.search_text(4), "         7");  // a memo is searched by its block number
  ASSERT_TRUE(m.read(1));
  EXPECT_TRUE(m.deleted());
  EXPECT_FALSE(m.read(2));
  EXPECT_EQ(m.structure_title(), " Last updated  3/09/24  Fields   6  Width   41 ");
  EXPECT_EQ(m.structure_heading().size(), 45u);
  EXPECT_EQ(m.structure_row(1), "     2  AMOUNT       Numeric        8      2");
  EXPECT_EQ(m.structure_row(0), "     1  NAME         Character     10       ");
  EXPECT_EQ(m.structure_row(0).size(), 44u);
}

// The window over a large table gives every record as the file holds it,
// reading forwards, backwards and at random; a count past the end of the
// file is cut to what the file holds, and a cut last record ends in blanks.
TEST(Dbase, TheWindowGivesTheFilesRecords) {
  DbfBuilder b;
  b.field("N", 'N', 7).field("T", 'C', 20);
  const int count = 20000;
  for (int i = 0; i < count; ++i) b.record({std::to_string(i), "row " + std::to_string(i)});
  std::vector<uint8_t> bytes = b.bytes();
  MemoryFile f(bytes);
  DbfTable t(f);
  ASSERT_EQ(t.open(), 0);
  ASSERT_EQ(t.record_count, uint32_t(count));
  auto check = [&](uint32_t k) {
    ASSERT_TRUE(t.read_record(k)) << k;
    EXPECT_EQ(t.field_text(1), std::to_string(k)) << k;
    EXPECT_EQ(t.field_text(2), "row " + std::to_string(k)) << k;
  };
  for (uint32_t k = 0; k < uint32_t(count); ++k) check(k);
  const uint64_t forwards = t.window_loads;
  EXPECT_LT(forwards, 10u);  // 20000 records of 28 bytes through a window of 98304
  for (uint32_t k = uint32_t(count); k-- > 0;) check(k);
  EXPECT_LT(t.window_loads - forwards, 200u);
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) check(rng() % uint32_t(count));

  bytes.resize(bytes.size() - 1 - 19);  // the 0x1A and 19 bytes of the last record go
  MemoryFile cut(bytes);
  DbfTable c(cut);
  ASSERT_EQ(c.open(), 0);
  ASSERT_TRUE(c.read_record(uint32_t(count - 1)));
  EXPECT_EQ(c.field_text(2), "r");
  std::vector<uint8_t> claims = b.bytes();
  claims[4] = 0xFF, claims[5] = 0xFF, claims[6] = 0xFF;  // a count far past the file
  MemoryFile big(claims);
  DbfTable g(big);
  ASSERT_EQ(g.open(), 0);
  EXPECT_EQ(g.record_count, uint32_t(count));
}

TEST(Dbase, AnEmptyTableOpens) {
  std::vector<uint8_t> bytes = name_amount().bytes();
  MemoryFile f(bytes);
  DbfModel m;
  ASSERT_EQ(m.open(f), TableOpen::OK);
  EXPECT_EQ(m.record_count(), 0u);
  EXPECT_FALSE(m.read(0));
}

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// dbfread's reading: the fields, then each record (the ones kept first,
// then the deleted ones) as its fields' stored bytes less trailing blanks,
// one line each. (Its typed values do not parse every real file: numbers
// padded with NULs, say.)
constexpr const char* DBFREAD =
    "import sys, dbfread\n"
    "t = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True, raw=True, recfactory=None)\n"
    "print('fields', ' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n"
    "def show(r, mark):\n"
    "  print('\\x1f'.join([mark] + [v.decode('latin-1').rstrip(' ') for name, v in r]))\n"
    "for r in t.records: show(r, ' ')\n"
    "for r in t.deleted: show(r, '*')\n";

struct CorpusFile {
  const char* name;
  TableOpen result;
};
// The corpus's tables and how the reader takes them: the dBase II table has
// another header layout (its byte 15 is not 0).
constexpr CorpusFile CORPUS[] = {
    {"dbase_03.dbf", TableOpen::OK},       {"dbase_83.dbf", TableOpen::OK},
    {"dbase_83_missing_memo.dbf", TableOpen::OK}, {"lo_DBTest.dbf", TableOpen::OK},
    {"lo_forms_testDB.dbf", TableOpen::OK}, {"tika_testOCTET_header.dbase3", TableOpen::OK},
    {"dbase_02.dbf", TableOpen::INVALID},
};

TEST(DbaseCorpus, EveryTableReadsAsDbfreadReadsIt) {
  const fs::path dir = fs::path(VXR_CORPUS_DIR) / "dbase";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus folder " << dir;
  const bool peer = std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
  const fs::path script = fs::temp_directory_path() / ("dbfread_" + std::to_string(getpid()) + ".py");
  std::ofstream(script) << DBFREAD;
  int compared = 0;
  for (const CorpusFile& c : CORPUS) {
    if (!fs::exists(dir / c.name)) continue;
    std::vector<uint8_t> bytes = read_file(dir / c.name);
    MemoryFile f(bytes);
    DbfModel m;
    ASSERT_EQ(m.open(f), c.result) << c.name;
    if (c.result != TableOpen::OK || !peer) continue;
    DbfTable& t = m.table();
    std::istringstream lines(test_support::shell_output("/usr/bin/python3 " + test_support::shell_quote(script) +
                                                        " " + test_support::shell_quote((dir / c.name).string())));
    std::string line;
    std::getline(lines, line);
    std::string fields = "fields";
    for (size_t i = 1; i < t.fields.size(); ++i)
      fields += (i == 1 ? " " : " ") + t.fields[i].name + ":" + t.fields[i].type + ":" + std::to_string(t.fields[i].width) +
                ":" + std::to_string(t.fields[i].decimals);
    EXPECT_EQ(line, fields) << c.name;
    // Ours in dbfread's order: the records kept, then the deleted ones.
    std::vector<std::string> ours[2];
    for (uint32_t k = 0; k < t.record_count; ++k) {
      ASSERT_TRUE(t.read_record(k)) << c.name << " " << k;
      std::string row = t.deleted() ? "*" : " ";
      for (size_t i = 1; i < t.fields.size(); ++i) {
        row += "\x1f" + t.field_text(i);
      }
      ours[t.deleted()].push_back(row);
    }
    size_t n = 0;
    for (int d = 0; d < 2; ++d)
      for (const std::string& want : ours[d]) {
        ASSERT_TRUE(std::getline(lines, line)) << c.name << ": dbfread has fewer records";
        EXPECT_EQ(want, line) << c.name << " record " << n;
        ++n;
      }
    EXPECT_FALSE(std::getline(lines, line)) << c.name << ": dbfread has more records";
    compared += int(n);
  }
  fs::remove(script);
  if (!peer) GTEST_SKIP() << "dbfread is missing (Debian package python3-dbfread)";
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace vxr::dataview::test
