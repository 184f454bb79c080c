// The viewer module end to end: `vxr view FILE` headless, with stand-in
// converters that log their command lines, and with the real WordPerfect
// converters and the output pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/spawn.h"
#include "tests/support/tmux_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"
#include "lib/configuration_record.h"

namespace fs = std::filesystem;
using vxr::test_support::formatted_rows;
using vxr::test_support::read_file;
using vxr::test_support::run_view;
using vxr::test_support::TempDir;
using vxr::test_support::text_rows;
using vxr::test_support::ViewRun;
using vxr::test_support::ViewRunOptions;
namespace lib = vxr::lib;

namespace {

const std::string BIN = VXR_BIN_DIR;

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A WordPerfect 5.1 prefix: the signature, product 1, type 10, version 0.1.
std::string wp51_header() {
  std::string h("\xFF" "WPC\x10\0\0\0\x01\x0A\0\x01\0\0\0\0", 16);
  return h + "Some text of a document.";
}

// A program directory of its own: the viewer from the build, and stand-ins
// (copies of the stub) under the names the viewer looks for.
class e2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
    fs::create_directory(progs());
    fs::create_symlink(BIN + "/vxr_view.vxp", progs() + "/vxr_view.vxp");
  }
  std::string progs() const { return tmp_.file("p"); }
  std::string doc(const std::string& name, const std::string& bytes) const {
    write(tmp_.file(name), bytes);
    return tmp_.file(name);
  }
  void stub(const std::string& name, const std::string& exit = "0") {
    fs::copy_file(VIEWER_STUB, progs() + "/" + name, fs::copy_options::overwrite_existing);
    write(progs() + "/" + name + ".exit", exit);
  }
  std::string log() const { return read_file(progs() + "/stub.log"); }
  ViewRun view(const std::string& file, const std::string& keys, std::vector<std::string> more = {}) {
    ViewRunOptions o;
    o.keys = keys;
    o.program_directory = progs();
    o.vxr_options = std::move(more);
    return run_view(file, o);
  }
  TempDir tmp_;
};

}  // namespace

// A text file: row 1, the status from column 63, the text, the rules; Q
// gives result 0 and the settings in table 3.
TEST_F(e2e, TextFileAndQuit) {
  std::string file = doc("hello.txt", "Hello world\r\nSecond\tline\r\n");
  ViewRun r = view(file, "snap first; key Q");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string row1 = r.row("first", 1);
  EXPECT_EQ(row1.rfind("File: C:\\", 0), 0u) << row1;
  EXPECT_TRUE(has(row1, "HELLO.TXT")) << row1;
  EXPECT_EQ(row1.substr(62), " ASCII (no mask)  ");
  EXPECT_EQ(r.row("first", 3).substr(0, 12), "Hello world ");
  EXPECT_EQ(r.row("first", 4).substr(0, 20), "Second  line        ");
  EXPECT_EQ(r.row("first", 2), repeat("─", 80));
  EXPECT_EQ(r.row("first", 22), repeat("═", 80));  // a file of up to 80 bytes fills the bar
  EXPECT_TRUE(has(r.report, "\"result\": 0")) << r.report;
  EXPECT_EQ(r.table3, "000000FF010000000000000008040000");
}

// F on a WordPerfect 5.1 document: both command lines exactly, the progress
// texts at row 11 column 14, the output pass's text in the nested view, and
// after Esc neither temporary file left.
TEST_F(e2e, FormattedViewRunsBothPasses) {
  stub("vxr_vwp5.vxp");
  stub("vxr_v_to.vxp");
  std::string file = doc("report.wp5", wp51_header());
  ViewRun r = view(file, "key F; snap formatted; key Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string lines = log();
  const size_t cut = lines.find('\n');
  ASSERT_NE(cut, std::string::npos) << lines;
  const std::string one = lines.substr(0, cut), two = lines.substr(cut + 1);
  // The document and the work directory as DOS paths.
  const std::string d = "C:" + std::string(tmp_.path()) + "/REPORT.WP5";
  std::string dos_doc, dos_work;
  for (char c : d) dos_doc += c == '/' ? '\\' : char(std::toupper(c));
  EXPECT_TRUE(has(one, "vxr_vwp5.vxp|" + dos_doc + "|/B|/V1|/T=")) << one;
  EXPECT_TRUE(has(one, "\\vxr_view.tmp|tail= " + dos_doc + " /B /V1 /T=")) << one;
  EXPECT_TRUE(has(one, "|row11=Conversion pass one - WordPerfect 5.0,5.1,Windows")) << one;
  EXPECT_TRUE(has(two, "vxr_v_to.vxp|")) << two;
  EXPECT_TRUE(has(two, "\\vxr_view.asc|/B|/V1|/T=")) << two;
  EXPECT_TRUE(has(two, "\\vxr_view.tmp|%0A|tail= ")) << two;  // the line feed after the blank
  EXPECT_TRUE(has(two, "\\vxr_view.tmp %0A|row11=Conversion pass two - WordPerfect 5.0,5.1,Windows")) << two;
  EXPECT_EQ(r.row("formatted", 1).substr(62), " FORMATTED VIEW   ");
  EXPECT_EQ(r.row("formatted", 3).substr(0, 14), "Stub line one ");
  EXPECT_EQ(r.row("formatted", 4).substr(0, 14), "Stub line two ");
  EXPECT_TRUE(r.shows("formatted", "FORMATTED ASCII Dump Gather Hex Wordwrap")) << r.row("formatted", 23);
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
  EXPECT_TRUE(has(r.report, "\"result\": 0"));
  EXPECT_EQ(r.table3.substr(0, 10), "000000FF01");
}

// Each exit code of the converter: the message, and whether pass two and
// the nested view run.
TEST_F(e2e, ConverterExitCodes) {
  struct Case {
    const char* exit;
    const char* message;  // nullptr: none
    bool pass_two;
  } cases[] = {
      {"0", nullptr, true},
      {"1", "Conversion input/output error. ", false},
      {"4", "Conversion input/output error. ", false},
      {"10", "Conversion input/output error. ", false},
      {"5", "Invalid data in conversion. ", false},
      {"9", "Invalid data in conversion. ", false},
      {"11", "Invalid data in conversion. ", false},
      {"12", "Invalid data in conversion. ", true},
      {"8", "Insufficient memory to complete conversion. ", false},
      {"13", "Conversion cancelled. ", false},
      {"14", "Invalid conversion options. ", false},
      {"15", "Document is encrypted. ", false},
      {"16", "Conversion seek error. ", false},
      {"99", "Conversion program failed. ", false},
      {"signal", "Conversion program failed. ", false},
  };
  std::string file = doc("report.wp5", wp51_header());
  stub("vxr_v_to.vxp");
  for (const Case& c : cases) {
    fs::remove(progs() + "/stub.log");
    stub("vxr_vwp5.vxp", c.exit);
    ViewRun r = view(file, "key F; snap box; key Up; snap after; key Q; key Q");
    EXPECT_EQ(r.status, 0) << c.exit << r.err;
    const std::string lines = log();
    EXPECT_EQ(has(lines, "vxr_v_to.vxp|"), c.pass_two) << c.exit;
    if (c.message) {
      EXPECT_TRUE(r.shows("box", std::string("Error: ") + c.message)) << c.exit;
      EXPECT_TRUE(r.shows("box", "FORMATTED VIEW")) << c.exit;
    }
    // After the message the document is shown again, or the text when the view goes on.
    EXPECT_EQ(r.row("after", 1).substr(62), c.pass_two ? " FORMATTED VIEW   " : " ASCII (no mask)  ") << c.exit;
    EXPECT_TRUE(r.work_files.empty()) << c.exit;
  }
}

// What F does without a converter: a missing module, an unknown format, the
// files never converted, a tail too long for DOS.
TEST_F(e2e, FormattedViewRefusals) {
  stub("vxr_v_to.vxp");
  struct Case {
    std::string name, bytes;
    const char* shown;  // nullptr: nothing visible, the file as it was
  } cases[] = {
      {"report.wp5", wp51_header(), "Error: Formatted view overlay cannot be reached. "},
      {"notes.txt", "Plain text\r\n", "Error: Unknown word processor file type"},
      {"x.exe", wp51_header(), nullptr},
      {"x.c", wp51_header(), nullptr},
  };
  for (const Case& c : cases) {
    fs::remove(progs() + "/stub.log");
    ViewRun r = view(doc(c.name, c.bytes), "key F; snap box; key Up; snap after; key Q");
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    if (c.shown) EXPECT_TRUE(r.shows("box", c.shown)) << c.name << "\n" << r.row("box", 11);
    else EXPECT_EQ(r.snaps["box"], r.snaps["after"]) << c.name;
    EXPECT_EQ(log(), "") << c.name;
    EXPECT_TRUE(r.shows("after", " ASCII (no mask)  ")) << c.name;
  }
  // With the converter present, a long path is still refused: the tail would pass 126 characters.
  stub("vxr_vwp5.vxp");
  std::string deep = "d1234567/d1234567/d1234567/d1234567/d1234567/d1234567/d1234567/d1234567/d1234567";
  fs::create_directories(tmp_.file(deep));
  ViewRun r = view(doc(deep + "/report.wp5", wp51_header()), "key F; snap box; key Enter; key Q");
  EXPECT_TRUE(r.shows("box", "Error: Formatted view overlay cannot be reached. "));
  EXPECT_EQ(log(), "");
}

// A path with blanks reaches the converter as one argument.
TEST_F(e2e, PathWithBlanksIsOneArgument) {
  stub("vxr_vwp5.vxp");
  stub("vxr_v_to.vxp");
  doc("my report.wp5", wp51_header());
  std::string dos_dir;
  for (char c : tmp_.path()) dos_dir += c == '/' ? '\\' : c;
  ViewRun r = view("", "key F; snap formatted; key Esc", {"--t1", "C:" + dos_dir + "\\my report.wp5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(log(), "\\my report.wp5|/B|/V1|/T=")) << log();
  EXPECT_TRUE(has(log(), "|tail= \"C:")) << log();
  EXPECT_TRUE(r.shows("formatted", "Stub line one"));
}

// An output pass that ends well but leaves no text file: the view says so.
TEST_F(e2e, MissingTextFileIsReported) {
  stub("vxr_vwp5.vxp");
  stub("vxr_v_to.vxp", "0 nowrite");
  ViewRun r = view(doc("report.wp5", wp51_header()), "key F; snap box; key Up; snap after; key Q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("box", "Error: Conversion input/output error. "));
  EXPECT_EQ(r.row("after", 1).substr(62), " ASCII (no mask)  ");
  EXPECT_TRUE(r.work_files.empty());
}

// X.ZIP on F: table 1 emptied, result 0.
TEST_F(e2e, ZipFileOnFEndsTheViewer) {
  ViewRun r = view(doc("x.zip", "PK\x03\x04 not really"), "key F");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.report, "\"table1\": \"\"")) << r.report;
  EXPECT_TRUE(has(r.report, "\"result\": 0"));
}

namespace {

// Both passes run by hand, as a user would from a shell: the text the
// formatted view should show.
std::string converted_by_hand(const std::string& converter, const std::string& document) {
  TempDir dir;
  vxr::test_support::Spawn s;
  s.cwd = dir.path();
  s.time_limit_s = 60;
  s.argv = {BIN + "/" + converter, document, "/B", "/V1", "/T=doc.tmp"};
  if (vxr::test_support::spawn_program(s).status != 0) return "";
  s.argv = {BIN + "/vxr_v_to.vxp", "doc.asc", "/B", "/V1", "/T=doc.tmp"};
  if (vxr::test_support::spawn_program(s).status != 0) return "";
  return dir.read("doc.asc");
}

// Writes a fixture builder's documents into a folder; false when the tool is not built.
bool build_fixtures(const std::string& tool, const std::string& folder) {
  const std::string exe = std::string(fs::path(BIN).parent_path() / "tools" / tool);
  if (!fs::exists(exe)) return false;
  fs::create_directories(folder);
  vxr::test_support::Spawn s;
  s.argv = {exe, folder};
  s.out = vxr::test_support::Stream::DISCARD;
  return vxr::test_support::spawn_program(s).status == 0;
}

}  // namespace

// The real road: F on WordPerfect 5.1 and 6 documents of our fixture
// builders shows what the converter and the output pass write, and after
// Esc neither temporary file is left. D in the formatted view goes back to
// the document in Dump mode.
TEST_F(e2e, RealConvertersThroughTheViewer) {
  struct Road {
    const char* tool;
    const char* fixture;
    const char* converter;
  } roads[] = {
      {"wp5fixtures", "plain.wp", "vxr_vwp5.vxp"},
      {"wp5fixtures", "notes.wp", "vxr_vwp5.vxp"},
      {"wp6fixtures", "plain.wpd", "vxr_vwp6.vxp"},
      {"wp6fixtures", "version61.wpd", "vxr_vwp6.vxp"},
  };
  int ran = 0;
  for (const Road& road : roads) {
    const std::string folder = tmp_.file(road.tool);
    if (!fs::exists(folder) && !build_fixtures(road.tool, folder)) continue;
    const std::string document = folder + "/" + road.fixture;
    if (!fs::exists(BIN + "/" + road.converter)) continue;
    ASSERT_TRUE(fs::exists(document)) << document;
    const std::string text = converted_by_hand(road.converter, document);
    ASSERT_FALSE(text.empty()) << road.fixture;
    ViewRunOptions o;
    o.keys = "key F; snap formatted; key D; snap dump; key Q";
    ViewRun r = run_view(document, o);
    ASSERT_EQ(r.status, 0) << road.fixture << r.err;
    const std::vector<std::string> expected = formatted_rows(text);
    EXPECT_NE(expected, formatted_rows("")) << road.fixture << ": no text";
    EXPECT_EQ(text_rows(r.snaps["formatted"]), expected) << road.fixture;
    EXPECT_EQ(r.row("formatted", 1).substr(62), " FORMATTED VIEW   ") << road.fixture;
    EXPECT_TRUE(has(r.execs(), road.converter)) << r.execs();
    EXPECT_TRUE(r.shows("formatted", "FORMATTED ASCII Dump Gather Hex Wordwrap"));
    EXPECT_EQ(r.row("dump", 1).substr(62), " DUMP  (no mask)  ") << road.fixture;
    EXPECT_EQ(r.table3.substr(0, 8), "000200FF") << road.fixture;  // D then Q: Dump kept
    EXPECT_TRUE(r.work_files.empty()) << road.fixture << ": " << r.work_files.front();
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "the WordPerfect converters or their fixture builders are not built";
}

// The same road in a real terminal: F shows the document formatted, Esc
// ends the viewer, the shell gets its terminal back and no temporary file
// is left.
TEST_F(e2e, FormattedViewInTheTerminal) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  const std::string folder = tmp_.file("wp5");
  if (!build_fixtures("wp5fixtures", folder) || !fs::exists(BIN + "/vxr_vwp5.vxp"))
    GTEST_SKIP() << "the WordPerfect 5 converter or its fixture builder is not built";
  fs::create_directory(tmp_.file("work"));
  vxr::test_support::TmuxSession t("vxr_view", "view", tmp_.path());
  vxr::test_support::TmuxStart how;
  how.cols = 80;
  how.rows = 25;
  t.start(BIN + "/vxr --work-dir " + tmp_.file("work") + " view " + folder + "/plain.wp", how);
  ASSERT_TRUE(t.wait_for(" ASCII (no mask)", 10)) << t.capture();
  t.send_keys("F");
  ASSERT_TRUE(t.wait_for("Paragraph 1 has words that run on", 10)) << t.capture();
  EXPECT_NE(t.capture().find("FORMATTED VIEW"), std::string::npos) << t.capture();
  t.send_keys("Escape");
  std::string status = t.status(10);
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
  EXPECT_TRUE(fs::is_empty(tmp_.file("work")));
}

namespace {

// The hops of a run's report, as "program result" words.
std::string hops(const ViewRun& r) {
  std::string out;
  size_t at = 0;
  while ((at = r.report.find("{\"program\": \"", at)) != std::string::npos) {
    size_t end = r.report.find('"', at + 13);
    const std::string program = r.report.substr(at + 13, end - at - 13);
    size_t res = r.report.find("\"result\": ", end);
    size_t close = r.report.find('}', end);
    if (res == std::string::npos || res > close) break;  // the execs list follows
    out += program + " " + r.report.substr(res + 10, r.report.find_first_of(",}", res) - res - 10) + "; ";
    at = close;
  }
  return out;
}

}  // namespace

// The data viewers' rows: a worksheet or table larger than its row's
// minimum goes to its module (result 3, table 2 its name) from the
// recognise-first start and from F; a file too small or a missing module
// keeps the viewer.
TEST_F(e2e, DataViewerHandOffs) {
  struct Case {
    const char* name;
    size_t size;
    bool module;
    const char* t3;
    const char* keys;
    bool hands_off;
  } cases[] = {
      {"report.wk1", 11, true, "04", "", true},
      {"report.wk1", 11, true, "00", "key F", true},
      {"REPORT.WK1", 11, true, "04", "", true},
      {"report.wk1", 10, true, "04", "key Q", false},
      {"report.wk1", 11, false, "04", "key Q", false},
      {"report.wk1", 11, false, "00", "key F; key Q", false},
      {"table.db", 64, true, "04", "key Q", false},
      {"table.db", 65, true, "04", "", true},
      {"sheet.xls", 11, true, "00", "key F", true},
  };
  for (const Case& c : cases) {
    const std::string module = std::string(c.name).find(".db") != std::string::npos ? "vxr_vpdx.vxp"
                               : std::string(c.name).find(".xls") != std::string::npos ? "vxr_vwke.vxp"
                                                                                        : "vxr_vwks.vxp";
    fs::remove(progs() + "/" + module);
    if (c.module) stub(module);
    ViewRun r = view(doc(c.name, std::string(c.size, 'x')), c.keys, {"--t3", c.t3});
    const std::string what = std::string(c.name) + " " + std::to_string(c.size) + " t3=" + c.t3;
    if (c.hands_off) {
      // The host starts the module next (the stand-in takes no block: its result is null).
      EXPECT_EQ(hops(r), "vxr_view.vxp 3; " + module + " null; ") << what;
      EXPECT_TRUE(has(r.report, "\"table2\": \"" + module + "\"")) << what;
      EXPECT_EQ(r.table3.substr(0, 2), "00") << what;  // the recognise-first bit cleared
    } else {
      EXPECT_EQ(r.status, 0) << what << r.err;
      EXPECT_EQ(hops(r), "vxr_view.vxp 0; ") << what;
    }
    fs::remove(tmp_.file(c.name));
  }
}

// Settings from table 3: a restart in the mode and at the offset a data
// viewer or the hex editor left; byte 3 = 0 means none are stored; the
// recognise-first bit stays when the record switches detection off.
TEST_F(e2e, SettingsFromTable3) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) {
    char line[17];
    std::snprintf(line, sizeof line, "line %010d\n", i);
    lines += line;
  }
  const std::string file = doc("lines.txt", lines);
  struct Case {
    const char* t3;
    const char* status;  // row 1 from column 63
    const char* row3;    // start of the first text row
    const char* t3_out;  // table 3 after Q
  } cases[] = {
      {"000404FF01000000", " PACK  (no mask)  ", "line 00line 001", "000404FF010000000000000008040000"},
      {"000303FF01070000" "00100000", " HEX   (no mask)  ", " 001000   6C 69 6E 65  20 30 30 30  30 30 30 30  32 35 36 0A", "000303FF010700000000000008040000"},
      {"000100FF02000000" "0000000004010000", " WRAP  (no mask)  ", "line 0000000000", "000100FF020000000000000004010000"},
      {"0004040001000000" "00100000", " ASCII (no mask)  ", "line 0000000000", "000000FF010000000000000008040000"},
  };
  for (const Case& c : cases) {
    ViewRun r = view(file, "snap first; key Q", {"--t3", c.t3});
    EXPECT_EQ(r.status, 0) << c.t3 << r.err;
    EXPECT_EQ(r.row("first", 1).substr(62), c.status) << c.t3;
    EXPECT_EQ(r.row("first", 3).rfind(c.row3, 0), 0u) << c.t3 << ": " << r.row("first", 3);
    EXPECT_EQ(r.table3, c.t3_out) << c.t3;
  }
}

// The recognise-first start picks the automatic mode (A.EXE: dump, masked)
// unless the record switches detection off (+FFh bit 0): then the bit stays
// in table 3 and the file shows in the stored mode. A title in table 2
// names a formatted pair: "C;" becomes "C:".
TEST_F(e2e, RecogniseFirstAndTitle) {
  const std::string exe = doc("a.exe", "MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0 program bytes");
  ViewRun r = view(exe, "snap first; key Q", {"--t3", "04"});
  EXPECT_EQ(r.row("first", 1).substr(62), " DUMP  (masked )  ");
  EXPECT_EQ(r.table3.substr(0, 8), "0002027F");

  lib::ConfigurationRecord record = lib::factory_configuration_record();
  record.set_byte(lib::CFG_VIEWING_OPTIONS, record.byte(lib::CFG_VIEWING_OPTIONS) | lib::VIEWING_MANUAL_DETECTION);
  write(progs() + "/VEXRUM.CFG", std::string(record.bytes.begin(), record.bytes.end()));
  r = view(exe, "snap first; key Q", {"--t3", "04"});
  EXPECT_EQ(r.row("first", 1).substr(62), " ASCII (no mask)  ");
  EXPECT_EQ(r.table3.substr(0, 8), "040000FF");
  fs::remove(progs() + "/VEXRUM.CFG");

  r = view(exe, "snap first; key Q", {"--t3", "08", "--t2", "C;\\ARC\\X.ZIP"});
  EXPECT_EQ(r.row("first", 1).rfind("File: C:\\ARC\\X.ZIP ", 0), 0u) << r.row("first", 1);
  EXPECT_EQ(r.row("first", 1).substr(62), " FORMATTED VIEW   ");
  EXPECT_TRUE(r.shows("first", "FORMATTED ASCII Dump Gather Hex Wordwrap"));
}

// Without the host's work directory the temporary files go to the
// record's work directory (+B7h), and with that empty to the program
// directory (+44h).
TEST_F(e2e, WorkDirectoryFallbacks) {
  stub("vxr_vwp5.vxp");
  stub("vxr_v_to.vxp");
  auto dos = [](const std::string& linux_path) {
    std::string out = "C:";
    for (char c : linux_path) out += c == '/' ? '\\' : char(std::toupper(c));
    return out;
  };
  const std::string file = doc("report.wp5", wp51_header());
  fs::create_directory(tmp_.file("w2"));
  lib::ConfigurationRecord record = lib::factory_configuration_record();
  for (const std::string& work : {dos(tmp_.file("w2")), std::string()}) {
    fs::remove(progs() + "/stub.log");
    record.set_text(lib::CFG_WORK_DIR, lib::CFG_WORK_DIR_SIZE, work);
    write(progs() + "/VEXRUM.CFG", std::string(record.bytes.begin(), record.bytes.end()));
    ViewRun r = view(file, "key F; snap formatted; key Esc", {"--work-dir", "none"});
    const std::string want = "/T=" + (work.empty() ? dos(progs()) : work) + "\\vxr_view.tmp|";
    EXPECT_TRUE(has(log(), want)) << want << "\n" << log();
    EXPECT_TRUE(r.shows("formatted", "Stub line one"));
  }
  EXPECT_TRUE(fs::is_empty(tmp_.file("w2")));
  EXPECT_FALSE(fs::exists(progs() + "/vxr_view.asc"));
}

// A text as the JSON report writes it (backslashes doubled), as a regular
// expression that finds it.
std::string json(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\\' ? "\\\\\\\\" : std::string(1, c);
  return out;
}

// Pictures: from the recognise-first start and from F, the tables the
// host runs the picture viewer (or the drawing viewer) with, and result 4
// (or 5); a missing program or driver is an error box and the viewer goes
// on (in Dump mode after the recognise-first start).
TEST_F(e2e, PictureHandOffs) {
  const std::string gif = "GIF89a" + std::string("\x0A\x00\x0A\x00\x00\x00\x00", 7) + ",....";
  const std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0\x10\0\0\0\x10\0\0\0\x01\0\x04\0", 16) +
                          std::string(40, '\0');
  auto dos = [](const std::string& linux_path) {
    std::string out = "C:";
    for (char c : linux_path) out += c == '/' ? '\\' : char(std::toupper(c));
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* t3;
    const char* keys;
    const char* viewer;  // stub made in the program directory; "" none
    bool driver;
    int result;          // 4, 5, or 0: the error box, and the viewer goes on
    const char* error;
  } cases[] = {
      {"x.gif", gif, "04", "", "vxr_ggif.vxp", true, 4, nullptr},
      {"x.gif", gif, "00", "key F", "vxr_ggif.vxp", true, 4, nullptr},
      {"x.bmp", bmp, "04", "", "vxr_gbmp.vxp", true, 4, nullptr},
      {"x.gif", gif, "04", "snap box; key Enter; snap after; key Q", "", true, 0,
       "Error: Graphics viewer for this file is not installed!"},
      {"x.gif", gif, "00", "key F; snap box; key Enter; snap after; key Q", "vxr_ggif.vxp", false, 0,
       "Error: Graphics video driver is not installed!"},
      {"x.dat", gif, "04", "snap after; key Q", "vxr_ggif.vxp", true, 0, nullptr},  // not a picture extension
      {"x.dwg", "AC1009", "04", "", "vxr_gdwg.exe", true, 5, nullptr},
  };
  for (const Case& c : cases) {
    for (const char* name : {"vxr_ggif.vxp", "vxr_gbmp.vxp", "vxr_gdwg.exe", "vxr_gdrv.vxp"})
      fs::remove(progs() + "/" + name);
    if (*c.viewer) stub(c.viewer);
    if (c.driver) write(progs() + "/vxr_gdrv.vxp", "driver");
    const std::string file = doc(c.name, c.bytes);
    ViewRun r = view(file, c.keys, {"--t3", c.t3});
    const std::string what = std::string(c.name) + " t3=" + c.t3 + " " + c.keys;
    if (c.result == 4) {
      EXPECT_EQ(hops(r).rfind("vxr_view.vxp 4; ", 0), 0u) << what << ": " << hops(r);
      // Table 1: the picture, the work directory's vxr_view.tmp, the driver.
      const std::regex t1("\"table1\": \"" + json(dos(file)) + " C:[^ \"]*\\\\\\\\WORK\\\\\\\\vxr_view.tmp " +
                          json(dos(progs())) + "\\\\\\\\vxr_gdrv.vxp\"");
      EXPECT_TRUE(std::regex_search(r.report, t1)) << what << r.report;
      EXPECT_TRUE(std::regex_search(r.report, std::regex("\"table2\": \"" + json(dos(progs())) + "\\\\\\\\" + c.viewer + "\""))) << what;
      EXPECT_TRUE(has(log(), std::string(c.viewer) + "|")) << what << log();
    } else if (c.result == 5) {
      EXPECT_EQ(hops(r).rfind("vxr_view.vxp 5; ", 0), 0u) << what << ": " << hops(r);
      EXPECT_TRUE(has(r.report, "vxr_gdwg.exe\"")) << what;
    } else {
      EXPECT_EQ(hops(r), "vxr_view.vxp 0; ") << what;
      if (c.error) {
        EXPECT_TRUE(r.shows("box", c.error)) << what;
      }
      EXPECT_TRUE(r.shows("after", std::string(c.t3) == "04" && c.error ? " DUMP " : "(no mask)")) << what;
    }
    fs::remove(progs() + "/stub.log");
    fs::remove(file);
  }
}

// The real GIF viewer after the hand-off: the host runs it on the picture.
TEST_F(e2e, GifGoesToThePictureViewer) {
  const std::string sample = std::string(VXR_CORPUS_DIR) + "/gif/tika_testGIF.gif";
  if (!fs::exists(sample) || !fs::exists(BIN + "/vxr_ggif.vxp")) GTEST_SKIP() << "no GIF sample or viewer";
  fs::copy_file(sample, tmp_.file("pic.gif"));
  ViewRunOptions o;
  o.keys = "wait 20; key Esc";
  o.vxr_options = {"--t3", "04"};
  ViewRun r = run_view(tmp_.file("pic.gif"), o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hops(r), "vxr_view.vxp 4; vxr_ggif.vxp null; ") << r.report;
  EXPECT_TRUE(r.work_files.empty());
  // F from the text view does the same, and the picture reaches the screen.
  o.keys = "key F; wait 20; snap pic; key Esc";
  o.vxr_options = {};
  r = run_view(tmp_.file("pic.gif"), o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hops(r), "vxr_view.vxp 4; vxr_ggif.vxp null; ") << r.report;
  EXPECT_NE(std::find(r.snap_files.begin(), r.snap_files.end(), "pic.png"), r.snap_files.end());
}

namespace {

std::string numbered(int count, int hit_at, const std::string& hit) {
  std::string out;
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "line %05d plain text here%s\r\n", i, i == hit_at ? hit.c_str() : "");
    out += line;
  }
  return out;
}

// The first text row that holds the text, or 0.
int row_with(const ViewRun& r, const std::string& snap, const std::string& text) {
  for (int row = 3; row <= 21; ++row)
    if (has(r.row(snap, row), text)) return row;
  return 0;
}

}  // namespace

// F9 asks for the text, the view pages to the first page with a hit,
// Space to the next, and after the last one "End of Search".
TEST_F(e2e, SearchPagesToTheHits) {
  std::string text = numbered(2000, 30, " the Needle is here");
  text.replace(text.find("line 01500 plain text here"), 26, "line 01500 plain text NEEDLE");
  const std::string file = doc("s.txt", text);
  ViewRun r = view(file, "key F9; snap dialog; type \"needle\"; key Enter; snap hit; key Space; snap again; "
                         "key Space; snap end; key Enter; key Q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("dialog", "Search for text:"));
  EXPECT_TRUE(r.shows("dialog", "Enter search string"));
  EXPECT_TRUE(r.shows("dialog", " history  ok  help  cancel"));
  EXPECT_GT(row_with(r, "hit", "the Needle is here"), 0);
  EXPECT_GT(row_with(r, "again", "plain text NEEDLE"), 0);
  EXPECT_TRUE(r.shows("end", "End of Search"));

}

// A 200 MB file with one hit three lines before its end: the search pages
// through it to the last page, lights the hit, and says "End of Search"
// since no page follows.
TEST_F(e2e, SearchThroughTwoHundredMegabytes) {
  const std::string file = tmp_.file("big.txt");
  {
    const std::string line = std::string(252, 'x') + "\r\n";
    std::string block;
    while (block.size() + line.size() <= (1u << 20)) block += line;
    std::ofstream out(file, std::ios::binary);
    const size_t blocks = (200u << 20) / block.size();
    for (size_t i = 0; i < blocks; ++i) out << block;
    out << "the NEEDLE is here\r\n" << line << line;
  }
  ViewRun r = view(file, "key F9; type \"needle\"; key Enter; wait 5000; snap hit; key Enter; key Q");
  fs::remove(file);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(row_with(r, "hit", "the NEEDLE is here"), 19);
  EXPECT_TRUE(r.shows("hit", "End of Search"));
}

// Alt+F2 marks the top line, F2 goes back to it; the marks are gone in tagged-files mode.
TEST_F(e2e, Bookmarks) {
  const std::string file = doc("b.txt", numbered(3000, -1, ""));
  ViewRun r = view(file, "key PgDn; key PgDn; key Alt+F2; key End; snap end; key F2; snap back; key F3; snap unset; key Q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("back", 3).substr(0, 10), "line 00036");  // two pages of 18 lines
  EXPECT_EQ(r.row("end", 21).substr(0, 10), "line 02999");
  EXPECT_EQ(r.row("unset", 3).substr(0, 10), "line 00000");
}

// Tagged-files mode: the first tagged file at the start, N the next one,
// after the last the first again; F2 does nothing there.
TEST_F(e2e, TaggedFilesWalk) {
  const std::string a = doc("a.txt", "first file\r\n"), b = doc("b.txt", "second file\r\n"), c = doc("c.txt", "third\r\n");
  ViewRun r = view("", "snap one; key N; snap two; key N; snap three; key N; snap again; key Q",
                   {"--t3", "01", "--tag", a, "--tag", b, "--tag", c});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("one", 3).substr(0, 10), "first file");
  EXPECT_EQ(r.row("two", 3).substr(0, 11), "second file");
  EXPECT_EQ(r.row("three", 3).substr(0, 5), "third");
  EXPECT_EQ(r.row("again", 3).substr(0, 10), "first file");
  EXPECT_TRUE(has(r.row("two", 1), "B.TXT")) << r.row("two", 1);
}

// G, Enter, three Downs, Enter and a name append the four display lines,
// each with CR LF: to a new file as they are, to a file of 5 bytes right
// after it, to one of 100 bytes ending in 1Ah over that byte after a blank
// line; the host hears of the changed file. In Hex mode the hex lines go.
TEST_F(e2e, GatherAppendsTheMarkedLines) {
  const std::string file = doc("g.txt", numbered(100, -1, ""));
  std::string four;
  for (int i = 0; i < 4; ++i) four += "line 0000" + std::to_string(i) + " plain text here\r\n";
  struct Case {
    const char* target;
    std::string before;  // "" : no file
    std::string after;
    const char* keys;
  } cases[] = {
      {"new.txt", "", four, ""},
      {"five.txt", "abcde", "abcde" + four, ""},
      {"eof.txt", std::string(99, 'x') + "\x1A", std::string(99, 'x') + "\r\n\r\n" + four, ""},
      {"hex.txt", "", " 000000   6C 69 6E 65  20 30 30 30  30 30 20 70  6C 61 69 6E   line 00000 plain\r\n", "key H; "},
  };
  for (const Case& c : cases) {
    const std::string target = tmp_.file(c.target);
    if (!c.before.empty()) write(target, c.before);
    const std::string keys = std::string(c.keys) + "key G; key Enter; " +
                             (std::string(c.keys).empty() ? "key Down; key Down; key Down; " : "") +
                             "key Enter; type \"" + target + "\"; key Enter; key Q";
    ViewRun r = view(file, keys);
    EXPECT_EQ(r.status, 0) << c.target << r.err;
    EXPECT_EQ(read_file(target), c.after) << c.target;
    std::string dos_name;
    for (char ch : std::string(c.target)) dos_name += char(std::toupper(ch));
    const size_t changed = r.report.find("\"files_changed\": [");
    EXPECT_NE(r.report.find("\\\\" + dos_name + "\"", changed), std::string::npos) << c.target << ": " << r.report.substr(changed, 200);
  }
}

// The mode keys toggle back to the mode before when pressed again; the
// menu only selects. F10 opens the menus of the context.
TEST_F(e2e, ModeKeysAndTheMenu) {
  const std::string file = doc("m.txt", numbered(50, -1, ""));
  struct Case {
    const char* keys;
    const char* status;
  } cases[] = {
      {"key H; key Up; snap s; key Q", " HEX   (no mask)  "},
      {"key H; key H; key Up; snap s; key Q", " ASCII (no mask)  "},
      {"key W; key D; key D; key Up; snap s; key Q", " WRAP  (no mask)  "},
      {"key M; key Up; snap s; key Q", " ASCII (masked )  "},
      {"key F10; key Right; key Right; key Right; type \"h\"; key Up; snap s; key Q", " HEX   (no mask)  "},
      {"key H; key F10; key Right; key Right; key Right; type \"h\"; key Up; snap s; key Q", " HEX   (no mask)  "},
      {"key J; key Up; snap s; key Q", " PACK  (no mask)  "},
  };
  for (const Case& c : cases) {
    ViewRun r = view(file, c.keys);
    EXPECT_EQ(r.status, 0) << c.keys << r.err;
    EXPECT_EQ(r.row("s", 1).substr(62), c.status) << c.keys;
  }
  ViewRun r = view(file, "key F10; snap menu; key Right; key Right; key Right; snap view; key Esc; key Q");
  EXPECT_TRUE(r.shows("menu", " Quit view   Q ")) << r.row("menu", 1);
  EXPECT_TRUE(r.shows("view", " Formatted  F "));
  EXPECT_TRUE(r.shows("view", " Mask       M "));
}

// Shift+F2-F6 set the scroll speed in ticks and scroll on until a key or
// the end; the speed goes to table 3.
TEST_F(e2e, AutoScroll) {
  const std::string file = doc("a.txt", numbered(200, -1, ""));
  ViewRun r = view(file, "key Shift+F3; wait 1000; snap end; key Q");
  EXPECT_EQ(r.row("end", 3).substr(0, 10), "line 00181");  // the last page
  EXPECT_EQ(r.table3.substr(8, 2), "01");
  r = view(file, "key Shift+F5; wait 40; snap some; key Q");
  EXPECT_EQ(r.row("some", 3).substr(0, 10), "line 00003");  // steps at once, after 16 and 32 ticks
  EXPECT_EQ(r.table3.substr(8, 2), "10");
  // Shift+Down scrolls on at the speed set; Shift held shows its bar, Alt its own.
  r = view(file, "key Shift+F2; key Home; shift shift; key Down; shift none; wait 100; snap down; "
                 "shift shift; wait 5; snap shift; shift alt; wait 5; snap alt; shift none; wait 5; snap plain; key Q");
  EXPECT_EQ(r.row("down", 3).substr(0, 10), "line 00181");
  EXPECT_EQ(r.row("shift", 23).rfind("SHIFT", 0), 0u) << r.row("shift", 23);
  EXPECT_TRUE(has(r.row("shift", 24), "F2 F3 F4 F5 F6 scroll speed")) << r.row("shift", 24);
  EXPECT_TRUE(has(r.row("alt", 24), "F2 F3 F4 F5 F6 set bookmark")) << r.row("alt", 24);
  EXPECT_EQ(r.row("plain", 23).rfind("VIEW", 0), 0u) << r.row("plain", 23);
}

// Embedded in a host screen: text in columns 18-79 with no frame; Shift+Down
// scrolls, Down alone ends the viewer and leaves the key to the host.
TEST_F(e2e, EmbeddedView) {
  const std::string file = doc("e.txt", numbered(100, -1, ""));
  ViewRun r = view(file, "snap first; shift shift; key Down; snap moved; shift none; key Down", {"--t3", "02"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("first", 3).substr(17, 10), "line 00000");
  EXPECT_EQ(r.row("first", 3).substr(0, 17), std::string(17, ' '));
  EXPECT_FALSE(has(r.row("first", 1), "File:"));
  EXPECT_EQ(r.row("moved", 3).substr(17, 10), "line 00001");
  EXPECT_TRUE(has(r.report, "\"result\": 0"));
}

// A formatted pair: A shows the second file (the title) in ASCII with the
// "VIEW" bar, F goes back to the first.
TEST_F(e2e, FormattedPairSwitch) {
  const std::string text = doc("pair.txt", "the formatted text\r\n");
  const std::string original = doc("orig.dat", "the original bytes\r\n");
  std::string title;
  for (char c : "C;" + original.substr(0)) title += c == '/' ? '\\' : c;
  ViewRun r = view(text, "snap one; key A; key Up; snap two; key F; key Up; snap three; key Q",
                   {"--t3", "08", "--t2", title});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("one", 3).substr(0, 18), "the formatted text");
  EXPECT_EQ(r.row("one", 1).substr(62), " FORMATTED VIEW   ");
  EXPECT_EQ(r.row("two", 3).substr(0, 18), "the original bytes");
  EXPECT_EQ(r.row("two", 1).substr(62), " ASCII (no mask)  ");
  EXPECT_TRUE(r.shows("two", "VIEW      ASCII"));
  EXPECT_EQ(r.row("three", 3).substr(0, 18), "the formatted text");
}

// F1 without a help file says which file it could not load; with the
// build's help files the default bar's topic D1 is the viewer's own page,
// and the Shift bar's topic D2 shows the viewer's keys.
TEST_F(e2e, HelpWithoutAHelpFile) {
  ViewRun r = view(doc("h.txt", "text\r\n"), "key F1; snap help; key Esc; key Q");
  EXPECT_TRUE(r.shows("help", "Can't load file:")) << r.row("help", 12);
  if (!fs::exists(BIN + "/vxr_help.xD0")) return;
  ViewRunOptions o;
  o.keys = "key F1; snap page; key Esc; key Q";
  r = run_view(tmp_.file("h.txt"), o);
  EXPECT_TRUE(r.shows("page", " Viewing a file ")) << r.row("page", 1);
  EXPECT_FALSE(r.shows("page", "A message box tells why"));
  o.keys = "shift shift; wait 3; key F1; snap keys; key Esc; shift none; key Q";
  r = run_view(tmp_.file("h.txt"), o);
  EXPECT_TRUE(r.shows("keys", "Viewer keys")) << r.row("keys", 3);
}

// A real sample of every picture format: its viewer program (a stand-in of
// that name) is what table 2 names, with result 4.
TEST_F(e2e, EveryPictureFormatHandsToItsViewer) {
  const std::string corpus = VXR_CORPUS_DIR;
  if (!fs::exists(corpus)) GTEST_SKIP() << "no sample corpus";
  struct Sample { const char* folder; const char* code; } samples[] = {
      {"gif", "gif"}, {"bmp", "bmp"}, {"pcx", "pcx"}, {"tiff", "tif"}, {"ico", "ico"}, {"iff", "lbm"},
      {"msp", "msp"}, {"wpg", "wpg"}, {"macpaint", "mac"}, {"eps", "tif"},
  };
  write(progs() + "/vxr_gdrv.vxp", "driver");
  int tried = 0;
  for (const Sample& s : samples) {
    if (!fs::exists(corpus + "/" + s.folder)) continue;
    const std::string viewer = std::string("vxr_g") + s.code + ".vxp";
    stub(viewer);
    for (const auto& e : fs::directory_iterator(corpus + "/" + s.folder)) {
      std::string name = "pic" + e.path().extension().string();
      if (name == "pic.tiff") name = "pic.tif";
      if (name == "pic.mcp") name = "pic.mac";
      const std::string file = tmp_.file(name);
      fs::copy_file(e.path(), file, fs::copy_options::overwrite_existing);
      ViewRun r = view(file, "key Q", {"--t3", "04"});
      fs::remove(file);
      if (hops(r).rfind("vxr_view.vxp 4; ", 0) != 0) continue;  // a sample the tests do not take
      EXPECT_EQ(hops(r), "vxr_view.vxp 4; " + viewer + " null; ") << e.path();
      ++tried;
      break;
    }
    fs::remove(progs() + "/" + viewer);
  }
  EXPECT_GE(tried, 9);
}

// Embedded, a picture is not handed on: a panel tells about it.
TEST_F(e2e, EmbeddedPicturePanel) {
  const std::string gif = "GIF89a" + std::string("\x40\x01\xC8\x00\x87\x00\x00", 7) + std::string(768, '\0') +
                          "," + std::string("\0\0\0\0\x40\x01\xC8\x00\0", 9);
  stub("vxr_ggif.vxp");
  write(progs() + "/vxr_gdrv.vxp", "driver");
  ViewRun r = view(doc("x.gif", gif), "snap panel; key Down", {"--t3", "06"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("panel", "X.GIF"));
  EXPECT_TRUE(r.shows("panel", "CompuServe GIF Graphics"));
  EXPECT_TRUE(r.shows("panel", "256 Colors"));
  EXPECT_TRUE(r.shows("panel", "320 Pixels Wide by 200 Pixels High"));
  EXPECT_EQ(hops(r), "vxr_view.vxp 0; ");
}

// Searching all tagged files: the hit in the third file is found from the
// first; on the last page of the last file "End of Search" follows at once.
TEST_F(e2e, SearchAcrossTaggedFiles) {
  const std::string a = doc("a.txt", numbered(50, -1, "")), b = doc("b.txt", numbered(50, -1, "")),
                    c = doc("c.txt", numbered(50, 40, " FOO here"));
  ViewRun r = view("", "key S; snap dialog; type \"foo\"; key Enter; snap hit; key Enter; snap after; key Q",
                   {"--t3", "01", "--tag", a, "--tag", b, "--tag", c});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("dialog", "Search all tagged files for text:"));
  EXPECT_TRUE(has(r.row("hit", 1), "C.TXT")) << r.row("hit", 1);
  EXPECT_TRUE(r.shows("hit", "End of Search"));
  EXPECT_GT(row_with(r, "after", "FOO here"), 0);
  EXPECT_TRUE(r.shows("after", "VIEW ALL"));
}

// The mouse: a click on the mode name steps to the next mode, on the mask
// text masks, on a bar item runs its key, the right button is Esc.
TEST_F(e2e, MouseClicks) {
  const std::string file = doc("m.txt", numbered(50, -1, ""));
  ViewRun r = view(file, "click 1 65; wait 5; key Up; snap wrap; click 1 75; wait 5; key Up; snap masked; "
                         "click 23 40; wait 5; key Up; snap hex; click 5 5 right; wait 5");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("wrap", 1).substr(62), " WRAP  (no mask)  ");
  EXPECT_EQ(r.row("masked", 1).substr(62), " WRAP  (masked )  ");
  EXPECT_EQ(r.row("hex", 1).substr(62), " HEX   (masked )  ");
  EXPECT_TRUE(has(r.report, "\"result\": 0"));
}

// In a real terminal: open a text file, search, set a bookmark and come
// back to it, gather a block into a file, quit.
TEST_F(e2e, SearchAndGatherInTheTerminal) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  const std::string file = doc("t.txt", numbered(300, 150, " the needle"));
  fs::create_directory(tmp_.file("work"));
  vxr::test_support::TmuxSession t("vxr_view2", "view2", tmp_.path());
  vxr::test_support::TmuxStart how;
  how.cols = 80;
  how.rows = 25;
  how.cwd = tmp_.path();
  t.start(BIN + "/vxr --work-dir " + tmp_.file("work") + " view " + file, how);
  ASSERT_TRUE(t.wait_for(" ASCII (no mask)", 10)) << t.capture();
  t.send_keys("F9");
  ASSERT_TRUE(t.wait_for("Search for text:", 10)) << t.capture();
  t.send_keys("needle Enter");
  ASSERT_TRUE(t.wait_for("line 00150 plain text here the needle", 10)) << t.capture();
  // A bookmark on the page of the hit: End goes away, F2 comes back to it.
  const std::string page_top = t.capture().substr(t.capture().find("line "), 10);
  t.send_keys("M-F2");
  t.send_keys("End");
  ASSERT_TRUE(t.wait_for("line 00299", 10)) << t.capture();
  t.send_keys("F2");
  ASSERT_TRUE(t.wait_until(
      [&](const std::string& pane) {
        const size_t first = pane.find("line ");
        return first != std::string::npos && first == pane.find(page_top);
      },
      false, 10))
      << t.capture();
  t.send_keys("g Enter Down Enter");
  ASSERT_TRUE(t.wait_for("Append marked text to file:", 10)) << t.capture();
  // A short name, relative to the folder the viewer runs in: keys typed at
  // once go through the BIOS buffer of 15.
  t.send_keys("-l out.txt");
  t.send_keys("Enter");
  ASSERT_TRUE(t.wait_until([&](const std::string&) { return fs::exists(tmp_.file("out.txt")); }, false, 10))
      << t.capture();
  ASSERT_TRUE(t.wait_for("VIEW      ASCII", 10)) << t.capture();
  t.send_keys("q");
  std::string status = t.status(10);
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
  const std::string out = read_file(tmp_.file("out.txt"));
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_NE(out.find("plain text here"), std::string::npos) << out;
}

// Gather by the mouse: press on a text row, drag, release: the lines in
// between are appended; the right button leaves without writing.
TEST_F(e2e, GatherByTheMouse) {
  const std::string file = doc("g.txt", numbered(100, -1, ""));
  const std::string target = tmp_.file("mouse.txt");
  ViewRun r = view(file, "key G; mouse 5 10; down; mouse 8 10; snap drag; up; wait 3; type \"" + target +
                             "\"; key Enter; key Q");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("drag", "Release the mouse button to finish marking text"));
  std::string want;
  for (int i = 2; i <= 5; ++i) want += "line 0000" + std::to_string(i) + " plain text here\r\n";
  EXPECT_EQ(read_file(target), want);
  r = view(file, "key G; key Enter; key Down; click 10 10 right; wait 3; key Q");
  EXPECT_EQ(r.status, 0) << r.err;
}
