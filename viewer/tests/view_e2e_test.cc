// The viewer module end to end: `vxr view FILE` headless, with stand-in
// converters that log their command lines, and with the real WordPerfect
// converters and the output pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/spawn.h"
#include "tests/support/tmux_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace fs = std::filesystem;
using vxr::test_support::formatted_rows;
using vxr::test_support::read_file;
using vxr::test_support::run_view;
using vxr::test_support::TempDir;
using vxr::test_support::text_rows;
using vxr::test_support::ViewRun;
using vxr::test_support::ViewRunOptions;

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
