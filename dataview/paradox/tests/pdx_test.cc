// The Paradox reader: the header checks, the value encodings and texts,
// the walk along the chain of blocks with its cache, and the tables read
// by pxlib (through px_peer) as we read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dataview/paradox/pdx_table.h"
#include "dataview/paradox/tests/pdx_builder.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;
using B = PdxBuilder;

// Counts the seeks, so a test sees how far a walk went.
class CountingFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  bool seek(uint32_t at) override {
    ++seeks;
    return MemoryFile::seek(at);
  }
  int seeks = 0;
};

// Records of 10 + 2 + 8 + 8 + 4 = 32 bytes with one field of each type the value tests decode. The
// first two put both signs through the number encodings, and the last shows what blank fields
// become.
PdxBuilder typed_table() {
  PdxBuilder b;
  b.field(1, 10, "Name").field(3, 2, "Count").field(6, 8, "Value").field(5, 8, "Price").field(2, 4, "Day");
  b.record({B::alpha("Smith"), B::short_int(-5), B::number(1.5), B::number(1234.5), B::date(730119)});
  b.record({B::alpha("Jones"), B::short_int(300), B::number(-1.5), B::number(-0.25), B::date(730120)});
  b.record({});  // every field blank
  return b;
}

TEST(Paradox, ValuesAndTheirTexts) {
  EXPECT_EQ(pdx_day_to_date(1).year, 1);
  struct Date {
    long days;
    int y, m, d;
  } dates[] = {{1, 1, 1, 1}, {365, 1, 12, 31}, {366, 2, 1, 1}, {730119, 1999, 12, 31}, {730120, 2000, 1, 1},
               {730179, 2000, 2, 29}, {693596, 1900, 1, 1}, {693961, 1901, 1, 1}};
  for (const Date& d : dates) {
    PdxDate x = pdx_day_to_date(d.days);
    // Year, month and day are packed into one number, so a single comparison covers the whole
    // date: 1999-12-31 compares as 19991231.
    EXPECT_EQ(x.year * 10000 + x.month * 100 + x.day, d.y * 10000 + d.m * 100 + d.d) << d.days;
  }
  const std::vector<uint8_t> bytes = typed_table().bytes();
  // The flags go to the model's constructor, and the record counts from 0. The texts carry their
  // padding: 1.5 in the 12 places of Value is rounded to 2 and filled up with blanks, and a blank
  // number shows as 0 rather than as nothing.
  struct Case {
    uint8_t flags;
    uint32_t record;
    std::vector<std::string> texts;
  } cases[] = {
      {0, 0, {"Smith", "-5    ", "2           ", "     1234.50", "12-31-99"}},
      {0, 1, {"Jones", "300   ", "-2          ", "       -0.25", "01-01-00"}},
      {0, 2, {"", "0     ", "0           ", "        0.00", "00-00-00"}},
      {5, 0, {"Smith", "-5    ", "2           ", "     1234,50", "31-12-99"}},  // day first, decimal comma
  };
  for (const Case& c : cases) {
    MemoryFile f(bytes);
    PdxModel m(c.flags);
    ASSERT_EQ(m.open(f), TableOpen::OK);
    ASSERT_TRUE(m.read(c.record));
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(m.display(i), c.texts[i]) << c.record << " " << i;
  }
  MemoryFile f(bytes);
  PdxModel m(0);
  ASSERT_EQ(m.open(f), TableOpen::OK);
  // Display widths: N and $ four more than their size, S at least 6, D 8, a longer name wider.
  const int widths[] = {10, 6, 12, 12, 8};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m.columns()[i].width, widths[i]) << i;
  EXPECT_EQ(m.structure_title(), " Fields   5  Width   32 ");
  // The argument counts from 0 and the number shown counts from 1, so row 2 is field 3.
  EXPECT_EQ(m.structure_row(2), "     3  Value                      Numeric           8");
  // The model adds 1 before it asks the table, so this asks for a fourth record where there are
  // three.
  EXPECT_FALSE(m.read(3));
}

// A number far too wide for its column is cut there (a %.0f of 1e300 has 301 digits).
TEST(Paradox, TextsStayInTheirColumns) {
  PdxBuilder b;
  b.field(6, 8, "A very long field name 25").record({B::number(1e300)});
  const std::vector<uint8_t> bytes = b.bytes();
  MemoryFile f(bytes);
  PdxModel m(0);
  ASSERT_EQ(m.open(f), TableOpen::OK);
  ASSERT_TRUE(m.read(0));
  // A number of 8 bytes would get 12 places, but the name has 25 characters and widens the column.
  EXPECT_EQ(m.columns()[0].width, 25);
  char wide[400];
  std::snprintf(wide, sizeof wide, "%.0f", 1e300);
  EXPECT_EQ(m.display(0), std::string(wide).substr(0, 25));
}

TEST(Paradox, HeaderChecks) {
  auto result = [](const PdxBuilder& b) {
    const std::vector<uint8_t> bytes = b.bytes();
    MemoryFile f(bytes);
    PdxTable t(f);
    return t.open();
  };
  PdxBuilder name25, name26, index, locked, old_locked, no_records, zero_block, old, short_number;
  name25.field(1, 4, std::string(25, 'n'));
  name26.field(1, 4, std::string(26, 'n'));
  index.field(1, 4, "a").file_type = 3;
  locked.field(1, 4, "a").encryption = 0x1234;
  old_locked.field(1, 4, "a").encryption = 7;
  // Up to version 4 the builder stores the encryption word at byte 37 and not at 92, so this
  // covers the second place where the reader must look.
  old_locked.version = 3;
  old.field(1, 4, "a").record({B::alpha("abc")}).version = 3;
  no_records.field(1, 4, "a");
  zero_block.field(1, 4, "a").block_kb = 0;
  short_number.field(6, 2, "n").record({{0x80, 1}});
  struct Case {
    const char* what;
    // References will do, since the builders above outlive the array.
    const PdxBuilder& table;
    int result;
  } cases[] = {
      {"a name of 25 characters", name25, PDX_OK}, {"a name of 26", name26, PDX_BAD_NAME},
      {"an index file", index, PDX_WRONG_TYPE},    {"an encryption word", locked, PDX_PASSWORD},
      {"the word of an old table", old_locked, PDX_PASSWORD}, {"an old table", old, PDX_OK},
      {"no records", no_records, PDX_OK},          {"block size 0", zero_block, PDX_BAD_LAYOUT},
      {"a number of 2 bytes", short_number, PDX_BAD_LAYOUT},
  };
  for (const Case& c : cases) EXPECT_EQ(result(c.table), c.result) << c.what;
  std::vector<uint8_t> cut = old.bytes();
  // 60 bytes keep the version byte at 57 and end before the field list at 88.
  cut.resize(60);
  MemoryFile f(cut);
  PdxTable t(f);
  EXPECT_EQ(t.open(), PDX_READ);
  PdxModel m(0);
  // The dot of the first path belongs to a folder, that of the second to the file itself. The
  // third has no dot at all and fails by its length, 3 + 90 characters.
  EXPECT_TRUE(m.accepts_path("C:\\DATA.DIR\\COUNTRY"));
  EXPECT_FALSE(m.accepts_path("C:\\DATA\\COUNTRY.OLD"));
  EXPECT_FALSE(m.accepts_path("C:\\" + std::string(90, 'A')));
  PdxBuilder unknown;
  unknown.field(4, 4, "Long");  // a type this reader does not know
  const std::vector<uint8_t> u = unknown.bytes();
  MemoryFile uf(u);
  EXPECT_EQ(PdxModel(0).open(uf), TableOpen::INVALID);
}

// The keys are r1, r2 and so on, so a test can tell from the text of a record which number it
// really got. A record takes 12 + 8 = 20 bytes, so a block of 2048 holds 102.
PdxBuilder many(int count, std::vector<int> chain = {}) {
  PdxBuilder b;
  b.field(1, 12, "Key").field(6, 8, "N");
  for (int i = 1; i <= count; ++i) b.record({B::alpha("r" + std::to_string(i)), B::number(i)});
  b.chain = std::move(chain);
  return b;
}

// 10000 records in 99 blocks: reading them in order loads each block once;
// with nothing cached, record 9990 is found from the last block and 9600
// from the first.
TEST(Paradox, TheWalkAlongTheBlocks) {
  // 98 full blocks hold 9996 records, and the last block holds the other 4.
  const std::vector<uint8_t> bytes = many(10000).bytes();
  {
    MemoryFile f(bytes);
    PdxTable t(f);
    ASSERT_EQ(t.open(), 0);
    ASSERT_EQ(t.per_block, 102);
    std::vector<uint8_t> r;
    for (uint32_t k = 1; k <= 10000; ++k) {
      ASSERT_EQ(t.get_record(k, r), 0) << k;
      // The key is filled up with zero bytes to 12, and c_str() ends the text at the first of
      // them.
      ASSERT_EQ(std::string(r.begin(), r.begin() + 12).c_str(), "r" + std::to_string(k));
    }
    // One load for each block means that the further reads inside a block came from the cache.
    EXPECT_EQ(t.block_loads, 99u);
    // Backwards in steps of 37, shorter than the 102 records of a block, so no full block is
    // skipped on the way from 10000 down to 10.
    for (int k = 10000; k >= 1; k -= 37) ASSERT_EQ(t.get_record(uint32_t(k), r), 0) << k;
    EXPECT_EQ(t.get_record(0, r), PDX_RANGE);
    EXPECT_EQ(t.get_record(10001, r), PDX_RANGE);
  }
  auto seeks_for = [&](uint32_t k) {
    CountingFile f(bytes);
    PdxTable t(f);
    EXPECT_EQ(t.open(), 0);
    // Whatever open has sought is dropped, so the count covers only the one read under test.
    f.seeks = 0;
    std::vector<uint8_t> r;
    EXPECT_EQ(t.get_record(k, r), 0);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 12).c_str(), "r" + std::to_string(k));
    return f.seeks;
  };
  // 9990 lies in block 98 of 99, one step from the end of the chain. 9600 lies in block 95, and
  // from the first block that is 94 links away, which the bound of 90 shows.
  EXPECT_LE(seeks_for(9990), 3);
  EXPECT_GE(seeks_for(9600), 90);
}

// The chain, not the file order, gives the records; a chain that loops, or
// ends early, gives a read error and never a hang.
TEST(Paradox, TheChainOrdersTheBlocks) {
  std::vector<uint8_t> bytes = many(300, {3, 1, 2}).bytes();
  MemoryFile f(bytes);
  PdxTable t(f);
  ASSERT_EQ(t.open(), 0);
  std::vector<uint8_t> r;
  // Both ends of each block along the chain: 1 and 102 in block 3, 103 and 204 in block 1, 205 and
  // 300 in block 2. Then 150 and 1 go back to blocks already visited.
  for (uint32_t k : {1u, 102u, 103u, 204u, 205u, 300u, 150u, 1u}) {
    ASSERT_EQ(t.get_record(k, r), 0) << k;
    EXPECT_EQ(std::string(r.begin(), r.begin() + 12).c_str(), "r" + std::to_string(k));
  }
  std::vector<uint8_t> loop = many(300).bytes();
  PdxBuilder::put16(loop, 2048 + 2 * 2048, 1);  // block 3's next is block 1 again
  // 0x2710 is 10000, low byte first, and the two high bytes of the count are already 0. With the
  // true count of 300, record 5000 would be out of range and the walk would never meet the loop.
  loop[6] = 0x10, loop[7] = 0x27;                // and the table claims 10000 records
  MemoryFile lf(loop);
  PdxTable l(lf);
  ASSERT_EQ(l.open(), 0);
  EXPECT_EQ(l.get_record(5000, r), PDX_READ);
  EXPECT_EQ(l.get_record(8000, r), PDX_READ);
}

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Our reading in px_peer's form: the fields, then the values a record a line.
std::string our_dump(const std::vector<uint8_t>& bytes) {
  MemoryFile f(bytes);
  PdxTable t(f);
  // The output of px_peer starts with the word fields, so this text makes the comparison fail
  // instead of leaving an empty one that could match.
  if (t.open()) return "refused";
  std::ostringstream o;
  o << "fields " << t.fields.size() << " records " << t.record_count << "\n";
  for (const PdxField& fd : t.fields) o << fd.name << "\t" << int(fd.code) << "\t" << fd.size << "\n";
  std::vector<uint8_t> r;
  for (uint32_t k = 1; k <= t.record_count; ++k) {
    if (t.get_record(k, r)) return o.str() + "read error";
    for (size_t i = 0; i < t.fields.size(); ++i) {
      const PdxField& fd = t.fields[i];
      const uint8_t* b = r.data() + fd.offset;
      bool blank = false;
      if (i) o << "\t";
      char text[64];
      switch (fd.letter) {
        // A text that fills its field has no zero byte after it, so the search for the end is
        // limited by the field's size.
        case 'A': o << std::string(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), size_t(fd.size))); break;
        case 'S': {
          int v = pdx_short(b, &blank);
          if (!blank) o << v;
          break;
        }
        case 'N': case '$': {
          double v = pdx_number(b, &blank);
          // 17 digits tell any two doubles apart, so equal texts mean equal values; px_peer prints
          // with the same format.
          std::snprintf(text, sizeof text, "%.17g", v);
          if (!blank) o << text;
          break;
        }
        case 'D': {
          const uint32_t raw = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
          // Only four zero bytes are blank. Day 0 is stored as 80 00 00 00 and would be printed as
          // 0.
          if (raw) o << long(int32_t(raw ^ 0x80000000u));
          break;
        }
        default: break;
      }
    }
    o << "\n";
  }
  return o.str();
}

TEST(ParadoxPeer, PxlibReadsTheTablesAsWeDo) {
  const std::string peer = std::string(VXR_BIN_DIR) + "/../tools/px_peer";
  if (!fs::exists(peer)) GTEST_SKIP() << "px_peer is not built (Debian package pxlib-dev)";
  test_support::TempDir d;
  struct Table {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Table> tables = {{"typed.db", typed_table().bytes()}, {"many.db", many(2500, {}).bytes()}};
  // 400 records fill three blocks and 94 places of a fourth, so the chain names each of the four
  // once.
  PdxBuilder chained = many(400, {4, 2, 1, 3});
  chained.file_type = 0;
  tables.push_back({"chained.db", chained.bytes()});
  const fs::path corpus = fs::path(VXR_CORPUS_DIR) / "paradox" / "country.db";
  if (fs::exists(corpus)) tables.push_back({"country.db", read_file(corpus)});
  for (const Table& t : tables) {
    const std::string path = d.file(t.name);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // px_peer opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(t.bytes.data()), std::streamsize(t.bytes.size()));
    EXPECT_EQ(our_dump(t.bytes), test_support::shell_output(test_support::shell_quote(peer) + " " + test_support::shell_quote(path)))
        << t.name;
  }
}

// The corpus: the table of the Part's types opens; the others hold types it
// does not know (a long integer, a Paradox 7 table's time and BCD fields).
TEST(ParadoxCorpus, WhichTablesOpen) {
  const fs::path dir = fs::path(VXR_CORPUS_DIR) / "paradox";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus folder " << dir;
  struct Case {
    const char* name;
    TableOpen result;
    uint32_t records;
  } cases[] = {{"country.db", TableOpen::OK, 18}, {"empty.db", TableOpen::INVALID, 0}, {"TypSammlung.DB", TableOpen::INVALID, 0}};
  for (const Case& c : cases) {
    // A corpus file may be absent by itself; the others are still checked.
    if (!fs::exists(dir / c.name)) continue;
    std::vector<uint8_t> bytes = read_file(dir / c.name);
    MemoryFile f(bytes);
    PdxModel m(0);
    ASSERT_EQ(m.open(f), c.result) << c.name;
    // A refused table has no records to ask for, so its case ends here.
    if (c.result != TableOpen::OK) continue;
    EXPECT_EQ(m.record_count(), c.records);
    ASSERT_TRUE(m.read(0));
    EXPECT_EQ(m.display(0), "Argentina");
    EXPECT_EQ(m.display(3), "2777815     ");
  }
}

}  // namespace
}  // namespace vxr::dataview::test
