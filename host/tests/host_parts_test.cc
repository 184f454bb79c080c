/*
 * Checks the host's parts that work without a running module: text and name helpers, tag and
 * changed-file state, the choice of the next program, the JSON report, option parsing and the
 * service table. Tests of HostState build it over a fresh headless arena and reset it before use;
 * the others call functions on literal data. Where one rule has many cases, a table of inputs and
 * expected answers is walked by a loop.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <set>

#include "host/block_setup.h"
#include "host/chain.h"
#include "host/host_state.h"
#include "host/host_strings.h"
#include "host/run_report.h"
#include "host/vxr_options.h"

using namespace vxr;
using namespace vxr::host;

TEST(HostStrings, NamesAndTexts) {
  EXPECT_TRUE(names_equal("report.wp5", "REPORT.WP5"));
  EXPECT_FALSE(names_equal("REPORT.WP5", "REPORT.WP"));
  EXPECT_EQ(compare_bytes("abc", "abd"), -1);
  EXPECT_EQ(compare_bytes("ab", "abc"), -1);  // the NUL compares below 'c'
  EXPECT_EQ(compare_bytes("\xE0", "a"), 1);   // unsigned bytes
  // The view is four bytes long, but the comparison ends at the NUL after "ab" and does not see
  // the 'x'.
  EXPECT_EQ(compare_bytes(std::string_view("ab\0x", 4), "ab"), 0);
  // As plain bytes 'a' (61h) is above 'B' (42h), so -1 shows that the order ignores case.
  EXPECT_EQ(order_names("alpha", "BETA"), -1);
  // History keys are stored upper case when locked; the prefix still matches.
  EXPECT_TRUE(prefix_matches("view=", "VIEW=C:\\DOCS"));
  EXPECT_TRUE(prefix_matches("", "x"));
  EXPECT_FALSE(prefix_matches("views", "view"));
  char buf[5];
  // The 5 counts the NUL: four characters and the terminator fill the buffer, and the rest of the
  // text is cut.
  EXPECT_EQ(copy_text("abcdefgh", buf), 5u);
  EXPECT_STREQ(buf, "abcd");
}

// The fixed form is eight name and three extension characters, blank padded and without the dot.
// Long parts are cut (LONGERNAME.TEXT becomes LONGERNA and TEX), "." and ".." stay whole instead
// of being split at a dot, and '*' is kept as it is. The way back is not always exact: "NOEXT."
// returns without its dot.
TEST(HostStrings, FixedNames) {
  struct Case { const char* name; const char* fixed; const char* back; } cases[] = {
      {"REPORT.WP5", "REPORT  WP5", "REPORT.WP5"}, {"A", "A          ", "A"},
      {"LONGERNAME.TEXT", "LONGERNATEX", "LONGERNA.TEX"}, {".", ".          ", "."},
      {"..", "..         ", ".."}, {"*.BAK", "*       BAK", "*.BAK"}, {"NOEXT.", "NOEXT      ", "NOEXT"},
  };
  for (const auto& c : cases) {
    auto f = name_to_fixed(c.name);
    EXPECT_EQ(std::string(f.data(), 11), c.fixed) << c.name;
    EXPECT_EQ(fixed_to_name(f), c.back) << c.name;
  }
}

struct ArenaFixture : ::testing::Test {
  mem::Arena arena;
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an arena that was
  // not created.
  void SetUp() override { ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0); }
};

using HostStateTest = ArenaFixture;

TEST_F(HostStateTest, TagRecordLayout) {
  TagFile f{"C:\\DOCS\\REPORT.WP5", "REPORT", "WP5", 0x2A21, 0x6000, 0x00012345, 0x20};
  TagBuffer b = make_tag_record(f);
  ASSERT_EQ(std::string(reinterpret_cast<char*>(b.data())), "C:\\DOCS\\REPORT.WP5");
  // The file record starts right after the path's NUL, so its place moves with the path: 18
  // characters here put it at offset 19.
  const uint8_t* rec = b.data() + f.full_path.size() + 1;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 0x09), 11), "REPORT  WP5");
  EXPECT_EQ(rec[0x14] | rec[0x15] << 8, 0x2A21);
  EXPECT_EQ(rec[0x16] | rec[0x17] << 8, 0x6000);
  // The size 00012345h is stored as two words, 0001h at 18h and 2345h at 1Ah, each with its low
  // byte first. Reading the four bytes as one little-endian number would swap the halves.
  EXPECT_EQ(rec[0x18] | rec[0x19] << 8, 0x0001);  // high word first
  EXPECT_EQ(rec[0x1A] | rec[0x1B] << 8, 0x2345);
  EXPECT_EQ(rec[0x1E], 0x20);
  EXPECT_EQ(rec[0x00], 0);
  TagFile back = parse_tag_record(b);
  EXPECT_EQ(back.full_path, f.full_path);
  EXPECT_EQ(back.name, "REPORT");
  EXPECT_EQ(back.size, f.size);
  // The longest path that fits leaves room for the file record.
  f.full_path = std::string(300, 'X');
  b = make_tag_record(f);
  // The 300 characters are cut to 255. The extension still parses, which shows that the record
  // follows the shortened path intact.
  EXPECT_EQ(parse_tag_record(b).full_path.size(), 255u);
  EXPECT_EQ(parse_tag_record(b).ext, "WP5");
}

TEST_F(HostStateTest, TagIteration) {
  HostState s(arena);
  s.reset();
  TagBuffer buf;
  // The AAh filling makes a write visible: a call that finds no file must leave the caller's
  // buffer alone.
  buf.fill(0xAA);
  EXPECT_FALSE(s.first_tagged(buf));
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xAA; }));
  for (const char* n : {"A", "B", "C"}) ASSERT_TRUE(s.add_tag(make_tag_record({std::string("C:\\") + n, n, ""})));
  ASSERT_TRUE(s.first_tagged(buf));
  EXPECT_EQ(parse_tag_record(buf).full_path, "C:\\A");
  ASSERT_TRUE(s.next_tagged(buf));
  // The current file is the one last handed out. Untagging it must not disturb the walk, so the
  // next call gives C, neither skipping it nor ending early.
  s.untag_current();  // B
  ASSERT_TRUE(s.next_tagged(buf));
  EXPECT_EQ(parse_tag_record(buf).full_path, "C:\\C");
  buf.fill(0xAA);
  EXPECT_FALSE(s.next_tagged(buf));
  EXPECT_EQ(buf[0], 0xAA);
  // Asking again after the end keeps answering false and does not wrap round to A.
  EXPECT_FALSE(s.next_tagged(buf));
  // Untagged files are skipped from then on.
  ASSERT_TRUE(s.first_tagged(buf));
  ASSERT_TRUE(s.next_tagged(buf));
  EXPECT_EQ(parse_tag_record(buf).full_path, "C:\\C");
  // Indexes count from 0 in the order of adding, so B is still found at 1 after it was untagged.
  EXPECT_TRUE(s.untagged(1));
  // Relies on add_tag answering false once the list is full; that is what ends the loop.
  while (s.add_tag({})) {
  }
  EXPECT_EQ(s.tag_count(), TAG_CAPACITY);
}

TEST_F(HostStateTest, TextsAndChangedLog) {
  HostState s(arena);
  s.reset();
  EXPECT_EQ(s.work_directory(), std::nullopt);
  s.set_work_directory("C:\\TMP");
  EXPECT_EQ(s.work_directory(), "C:\\TMP");
  s.set_edit_text(std::string(400, 'e'));
  // Overlong text is cut, not refused, to one less than the field's size.
  EXPECT_EQ(s.edit_text().size(), HOST_TEXT_SIZE - 1);
  // The log keeps the earliest names and drops those past its capacity, but the total goes on
  // counting. The difference, 3 here, is the number cut.
  for (size_t i = 0; i < CHANGED_CAPACITY + 3; ++i) s.log_changed_file("C:\\F" + std::to_string(i));
  EXPECT_EQ(s.changed_files().size(), CHANGED_CAPACITY);
  EXPECT_EQ(s.changed_total(), CHANGED_CAPACITY + 3);  // what the report says was cut
  EXPECT_EQ(s.changed_files().front(), "C:\\F0");
}

TEST(Chain, ResultWords) {
  auto tables = [](const char* t1, const char* t2, uint8_t t3_0) {
    lib::ModuleTables t;
    set_table_text(t.table1, t1);
    set_table_text(t.table2, t2);
    t.table3[0] = t3_0;
    return t;
  };
  // For a row that ends the chain, next and tail are empty. Result 3 runs the program in table 2
  // and ends if there is none. Result 4 also takes the program from table 2 and makes table 1 its
  // tail, with a blank in front. Result 0 normally ends even with table 2 filled, as for vxr_view,
  // but the filled vxr_zipf row goes on; its upper-case full path shows that directory and case do
  // not matter. Result 2 from vxr_menu starts the same module again.
  struct Case {
    const char* program;
    uint16_t result;
    lib::ModuleTables t;
    NextAction action;
    const char* next;
    const char* tail;
  } cases[] = {
      {"vxr_view.vxp", 3, tables("", "vxr_hexx.vxp", 0), NextAction::RUN_MODULE, "vxr_hexx.vxp", ""},
      {"vxr_hexx.vxp", 3, tables("", "", 0), NextAction::END, "", ""},
      {"vxr_view.vxp", 0, tables("", "vxr_hexx.vxp", 0), NextAction::END, "", ""},
      {"C:\\VEXRUM\\VXR_ZIPF.VXP", 0, tables("A.ZIP", "vxr_zip1.vxp", 32), NextAction::RUN_MODULE, "vxr_zip1.vxp", ""},
      {"vxr_zipf.vxp", 0, tables("", "", 0), NextAction::END, "", ""},
      {"vxr_view.vxp", 4, tables("C:\\P.GIF C:\\T\\vxr_view.tmp C:\\V\\vxr_gdrv.vxp", "vxr_ggif.vxp", 0),
       NextAction::RUN_PROGRAM, "vxr_ggif.vxp", " C:\\P.GIF C:\\T\\vxr_view.tmp C:\\V\\vxr_gdrv.vxp"},
      {"vxr_view.vxp", 4, tables("C:\\P.GIF", "", 0), NextAction::END, "", ""},  // no viewer named: no EXEC
      {"vxr_view.vxp", 5, tables("", "", 0), NextAction::END, "", ""},
      {"vxr_menu.vxp", 2, tables("", "", 0), NextAction::RUN_MODULE, "vxr_menu.vxp", ""},
      {"vxr_menu.vxp", 0, tables("", "", 1), NextAction::END, "", ""},
      {"vxr_zip2.vxp", 10, tables("", "", 0), NextAction::END, "", ""},
      {"vxr_zip1.vxp", 1, tables("", "", 0), NextAction::END, "", ""},
  };
  for (const auto& c : cases) {
    NextStep s = next_after_result(c.program, c.result, c.t);
    EXPECT_EQ(s.action, c.action) << c.program << " " << c.result;
    EXPECT_EQ(s.program, c.next) << c.program << " " << c.result;
    EXPECT_EQ(s.tail, c.tail);
    // These results must leave a note for the report. Result 2 needs one although the chain goes
    // on, and result 4 only when it named no viewer.
    if (c.result == 5 || c.result == 10 || c.result == 1 || c.result == 2 || (c.result == 4 && s.action == NextAction::END)) {
      EXPECT_FALSE(s.note.empty());
    }
  }
  EXPECT_TRUE(is_host_module("C:\\VEXRUM\\VXR_VIEW.VXP"));
  EXPECT_FALSE(is_host_module("vxr_vwp5.vxp"));
  EXPECT_FALSE(is_host_module("vxr_ggif.vxp"));
  EXPECT_EQ(find_convenience_word("view")->module, std::string("vxr_view.vxp"));
  // An unknown word gives a null pointer, so a caller has to test the answer before using it.
  EXPECT_EQ(find_convenience_word("frobnicate"), nullptr);
}

TEST(RunReport, Json) {
  RunReport r;
  r.hops.push_back({"testmod_a.vxp", "C:\\BIN\\testmod_a.vxp", " 4096:0", true, 0, 3, ""});
  // A hop started as a plain program has no result word, which must come out as null beside its
  // exit code 2. The quotes in its tail test the escaping.
  r.hops.push_back({"vxr_ggif.vxp", "C:\\BIN\\vxr_ggif.vxp", " a \"b\"", false, 2, std::nullopt, "x"});
  lib::ModuleTables t;
  set_table_text(t.table1, "C:\\\xE9");
  r.tables = t;
  // One row of two cells. The box characters are UTF-8 already and must reach the report
  // unescaped, unlike the byte in table 1.
  r.screen = ScreenCapture{1, 2, 1, 1, {"┌─"}, {"1F1F"}};
  r.files_changed_cut = 3;
  r.execs_cut = 1;
  std::string j = report_json(r);
  EXPECT_NE(j.find("\"files_changed_cut\": 3,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"execs_cut\": 1,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"program\": \"testmod_a.vxp\""), std::string::npos);
  EXPECT_NE(j.find("\"result\": 3"), std::string::npos);
  EXPECT_NE(j.find("\"result\": null"), std::string::npos);
  EXPECT_NE(j.find("\" a \\\"b\\\"\""), std::string::npos);
  EXPECT_NE(j.find("\"table1\": \"C:\\\\\\u00e9\""), std::string::npos);
  EXPECT_NE(j.find("\"text\": [\"┌─\"]"), std::string::npos);
}

TEST(VxrOptions, Parse) {
  VxrOptions o;
  // The parser returns an error text, empty on success. A repeated --tag adds to the list in
  // order, and --t3 takes two hex digits a byte, so 0102 puts 2 in byte 1.
  EXPECT_EQ(parse_vxr_options({"--keys-text", "key Esc", "--report", "r.json", "--rows", "50", "--tag", "a",
                               "--tag", "b", "--t3", "0102", "--work-dir", "none", "testmod_a.vxp"},
                              o),
            "");
  // No argument asks for headless mode by name, yet the flag must be set.
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.keys_text, "key Esc");
  EXPECT_EQ(o.rows, 50);
  EXPECT_EQ(o.tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ((*o.t3)[1], 2);
  EXPECT_EQ(o.work_dir, "none");
  EXPECT_EQ(o.program, "testmod_a.vxp");
  VxrOptions v;
  // Options are read only up to the program or convenience word. What follows belongs to the
  // module, so even an unknown word with dashes is passed on and is no error.
  EXPECT_EQ(parse_vxr_options({"view", "--not-an-option"}, v), "");
  EXPECT_EQ(v.args, std::vector<std::string>{"--not-an-option"});
  VxrOptions d;
  EXPECT_EQ(parse_vxr_options({"--drive", "A=floppy.img,removable", "--drive", "B=,removable", "--drive", "C=/c", "x"}, d), "");
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  // A relative host path is made absolute against the current directory, with its ",removable"
  // suffix kept. An empty path and one that is absolute already stay unchanged.
  EXPECT_EQ(d.drives, (std::vector<std::string>{"A=" + std::string(cwd) + "/floppy.img,removable", "B=,removable", "C=/c"}));
  // In turn: no program at all, a row count of 24, an odd number of hex digits, an unknown option,
  // an option without its value, and a drive without '='.
  struct { std::vector<std::string> argv; } bad[] = {
      {{}}, {{"--rows", "24", "x"}}, {{"--t3", "123", "x"}}, {{"--frob", "x"}}, {{"--keys"}}, {{"--drive", "C", "x"}}};
  for (const auto& b : bad) {
    // A fresh object for each case, so that nothing set by one failed parse can affect the next.
    VxrOptions x;
    EXPECT_NE(parse_vxr_options(b.argv, x), "");
  }
}

// One row a service: no number twice within its kind, and the rows agree
// with the numbers modules call.
TEST(HostServiceTable, OneRowAService) {
  // The key pairs kind with number because the same number may stand for different services in
  // different kinds. insert reports false in second when the pair is there already.
  std::set<std::pair<int, int>> seen;
  for (const HostServiceInfo& s : HOST_SERVICE_TABLE)
    EXPECT_TRUE(seen.insert({int(s.kind), s.number}).second) << s.name;
  // The exact count catches a row lost or added by accident; change it together with the table.
  EXPECT_EQ(std::size(HOST_SERVICE_TABLE), 110u);
  EXPECT_EQ(find_host_service(ServiceKind::SERVICE, SVC_SHADE_CELLS)->name, "host_shade_cells");
  EXPECT_EQ(find_host_service(ServiceKind::COMMAND, CMD_SCREEN_END)->name, "host_screen_end");
  EXPECT_EQ(find_host_service(ServiceKind::QUERY, QUERY_PRINT_END)->name, "host_query_print_end");
  // A number without a row answers null, not a neighbouring service.
  EXPECT_EQ(find_host_service(ServiceKind::SERVICE, 0x01), nullptr);
}
