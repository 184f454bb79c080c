// The hex editor end to end through vxr: from the viewer's Hex mode (E)
// and back, and started on its own (`vxr hex FILE`).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/configuration_record.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/view_run.h"

namespace fs = std::filesystem;
using namespace vxr::test_support;

namespace {

const std::string BIN = VXR_BIN_DIR;

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::string bytes_of(size_t size) {
  std::string s;
  for (size_t i = 0; i < size; ++i) s += char(i * 7 + i / 256);
  return s;
}

class HexEditorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_hexx.vxp")) GTEST_SKIP() << "vxr is not built";
    // The configuration record with hex editing allowed (+107h bit 2).
    vxr::lib::ConfigurationRecord r = vxr::lib::factory_configuration_record();
    r.bytes[vxr::lib::CFG_PERMISSIONS] |= vxr::lib::PERMIT_HEX_EDIT;
    std::ofstream(cfg(), std::ios::binary).write(reinterpret_cast<const char*>(r.bytes.data()), long(r.bytes.size()));
  }
  std::string cfg() const { return tmp_.file("VEXRUM.CFG"); }
  std::string file(const std::string& name, const std::string& bytes) const {
    std::ofstream(tmp_.file(name), std::ios::binary) << bytes;
    return tmp_.file(name);
  }
  ViewRun run(const std::string& path, const std::string& keys, const std::string& word = "view",
              std::vector<std::string> more = {}) {
    ViewRunOptions o;
    o.keys = keys;
    o.word = word;
    o.vxr_options = {"--cfg", cfg()};
    o.vxr_options.insert(o.vxr_options.end(), more.begin(), more.end());
    return run_view(path, o);
  }
  TempDir tmp_;
};

std::string hops(const ViewRun& r) {
  std::string out;
  for (size_t at = r.report.find("\"program\": \""); at != std::string::npos;
       at = r.report.find("\"program\": \"", at + 1)) {
    const size_t from = at + 12;
    out += r.report.substr(from, r.report.find('"', from) - from) + " ";
    const size_t result = r.report.find("\"result\": ", at);
    out += r.report.substr(result + 10, r.report.find_first_of(",}", result) - result - 10) + "; ";
  }
  return out;
}

}  // namespace

// The viewer in Hex mode on a 5000-byte file, E into the editor at the
// viewer's top line, "4" "1" and a "g" in the hex pane, "A" in the character
// pane, Enter and Y: `cmp -l` shows exactly the two bytes, the size stays,
// and the viewer comes back in Hex mode at the same top line.
TEST_F(HexEditorRun, EditFromTheViewerAndBack) {
  const std::string original = bytes_of(5000);
  const std::string path = file("data.bin", original);
  const std::string copy = file("orig.bin", original);
  ViewRun r = run(path, "key H; key PgDn; key PgDn; snap viewer; key E; snap editor; type \"41g\"; key Tab; "
                        "type \"A\"; snap typed; key Enter; snap question; key Y; snap back; key Q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hops(r), "vxr_view.vxp 3; vxr_hexx.vxp 3; vxr_view.vxp 0; ") << r.report;
  const std::string top = r.row("viewer", 3).substr(0, 10);
  EXPECT_EQ(top, " 000240   ");  // two pages of 18 lines
  EXPECT_EQ(r.row("editor", 3).substr(0, 10), top);
  EXPECT_EQ(r.row("editor", 1).substr(63), "Byte: 000240     ");
  EXPECT_TRUE(has(r.row("editor", 23), "HEX EDIT")) << r.row("editor", 23);
  EXPECT_EQ(r.row("typed", 3).substr(10, 12), "41 41 " + r.row("editor", 3).substr(16, 6));
  EXPECT_EQ(r.row("typed", 1).substr(63, 12), "Byte: 000242");
  EXPECT_TRUE(r.shows("question", " Save modifications to disk? "));
  EXPECT_TRUE(has(r.row("question", 25), "Yes  No  F1 help  ESC cancel")) << r.row("question", 25);
  EXPECT_EQ(r.row("back", 3), r.row("typed", 3));
  EXPECT_EQ(r.row("back", 1).substr(62), " HEX   (no mask)  ");

  std::string cmp;
  shell_status("cmp -l " + shell_quote(copy) + " " + shell_quote(path), &cmp);
  const unsigned at = 0x240;
  char want[128];
  std::snprintf(want, sizeof want, "%4u %3o 101\n%4u %3o 101\n", at + 1, unsigned(uint8_t(original[at])), at + 2,
                unsigned(uint8_t(original[at + 1])));
  EXPECT_EQ(cmp, want);
  EXPECT_EQ(fs::file_size(path), 5000u);
  EXPECT_TRUE(has(r.report, "DATA.BIN")) << r.report;  // the host heard of the change

  // After End the viewer's lines start 2048 bytes before the end, off the
  // 16-byte grid: the editor shows the same lines, and so does the viewer after.
  r = run(path, "key H; key End; snap viewer; key E; snap editor; key Esc; snap back; key Q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("viewer", 3).substr(0, 10), " 001258   ");  // 5000 - 2048, then 109 lines down
  EXPECT_EQ(r.row("editor", 3).substr(0, 60), r.row("viewer", 3).substr(0, 60));
  EXPECT_EQ(r.row("back", 3), r.row("viewer", 3));
}

// Esc leaves the file as it was; at the save question before End moves the
// window Esc keeps the edits and the window (the question asked again on
// Enter), N drops them; F8 undoes; End reads the window at 3968.
TEST_F(HexEditorRun, EscapeUndoAndTheQuestionOnAMove) {
  const std::string original = bytes_of(5000);
  const std::string path = file("data.bin", original);
  ViewRun r = run(path, "type \"ff\"; snap typed; key F8; snap undone; type \"12\"; key End; snap question; "
                        "key Esc; snap kept; key End; key n; snap end; type \"00\"; key Esc", "hex");
  ASSERT_EQ(r.status, 77) << r.err;  // the viewer waits for keys after the script
  EXPECT_EQ(r.row("typed", 3).substr(10, 3), "FF ");
  EXPECT_EQ(r.row("undone", 3).substr(10, 3), "00 ");
  EXPECT_TRUE(r.shows("question", " Save modifications to disk? "));
  EXPECT_EQ(r.row("kept", 3).substr(0, 16), " 000000   00 12 ");  // undo left the cursor on byte 1
  EXPECT_EQ(r.row("end", 1).substr(63, 12), "Byte: 001387");
  EXPECT_EQ(r.row("end", 3).substr(0, 7), " 001260");  // the window at 3968, its last line on the last row
  EXPECT_EQ(r.row("end", 21).substr(0, 7), " 001380");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);
  EXPECT_EQ(hops(r).substr(0, 18), "vxr_hexx.vxp 3; vx");
}

// A file that does not open for writing says so and goes back to the
// viewer; an empty file goes back at once; F1 shows the editor's help, and
// the mouse's right button is Esc.
TEST_F(HexEditorRun, RefusalsHelpAndMouse) {
  fs::create_directory(tmp_.file("ro"));
  std::ofstream(tmp_.file("ro/f.bin"), std::ios::binary) << bytes_of(100);
  ViewRun r = run("X:\\F.BIN", "snap box; key Enter; key Q", "hex", {"--drive", "X=" + tmp_.file("ro") + ",ro"});
  EXPECT_TRUE(r.shows("box", "Unable to open file")) << r.row("box", 11);
  EXPECT_EQ(hops(r), "vxr_hexx.vxp 3; vxr_view.vxp 0; ") << r.report;

  r = run(file("empty.bin", ""), "key Q", "hex");
  EXPECT_EQ(hops(r), "vxr_hexx.vxp 3; vxr_view.vxp 0; ") << r.report;

  r = run(file("h.bin", bytes_of(300)), "key F1; snap help; key Esc; type \"7\"; click 10 10 right; wait 5; key Q",
          "hex");
  if (fs::exists(BIN + "/vxr_help.xD0")) {
    EXPECT_TRUE(r.shows("help", " Hex editor ")) << r.row("help", 2);
  }
  EXPECT_EQ(hops(r), "vxr_hexx.vxp 3; vxr_view.vxp 0; ") << r.report;
  std::ifstream in(tmp_.file("h.bin"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes_of(300));
}

// The same chain in a real terminal: Hex mode, E, an edit, Enter, Y, and
// the viewer back in Hex mode; the byte is in the file.
TEST_F(HexEditorRun, ChainInTheTerminal) {
  if (!have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  const std::string path = file("t.bin", bytes_of(5000));
  fs::create_directory(tmp_.file("work"));
  TmuxSession t("vxr_hexx", "hexx", tmp_.path());
  TmuxStart how;
  how.cols = 80;
  how.rows = 25;
  how.cwd = tmp_.path();
  t.start(BIN + "/vxr --cfg " + cfg() + " --work-dir " + tmp_.file("work") + " view " + path, how);
  ASSERT_TRUE(t.wait_for("(no mask)", 10)) << t.capture();
  t.send_keys("h");
  ASSERT_TRUE(t.wait_for(" HEX   (no mask)", 10)) << t.capture();
  t.send_keys("e");
  ASSERT_TRUE(t.wait_for("HEX EDIT", 10)) << t.capture();
  t.send_keys("a b");
  ASSERT_TRUE(t.wait_for(" 000000   AB ", 10)) << t.capture();
  t.send_keys("Enter");
  ASSERT_TRUE(t.wait_for("Save modifications to disk?", 10)) << t.capture();
  t.send_keys("y");
  ASSERT_TRUE(t.wait_for(" HEX   (no mask)", 10)) << t.capture();
  EXPECT_TRUE(t.wait_for(" 000000   AB ", 10)) << t.capture();
  t.send_keys("q");
  const std::string status = t.status(10);
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
  std::ifstream in(path, std::ios::binary);
  std::string now(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(now.size(), 5000u);
  EXPECT_EQ(uint8_t(now[0]), 0xAB);
}

// The command bar's zones answer clicks (F8 undoes, the Enter zone asks the
// question, whose ESC zone keeps the edits), the left button held below the
// window moves the cursor down line by line, and Alt+D shows the buffers.
TEST_F(HexEditorRun, MouseZonesAndDebugLines) {
  const std::string original = bytes_of(5000);
  const std::string path = file("m.bin", original);
  ViewRun r = run(path, "type \"ee\"; click 23 31; wait 3; snap undone; type \"ee\"; click 23 15; wait 3; "
                        "snap question; click 25 72; wait 3; snap kept; mouse 24 40; down; wait 40; up; wait 3; "
                        "snap moved; key Alt+D; snap debug; key Alt+D; snap bar; key Esc; key Q", "hex");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("undone", 3).substr(10, 3), "00 ");
  EXPECT_TRUE(r.shows("question", " Save modifications to disk? "));
  EXPECT_EQ(r.row("kept", 3).substr(10, 6), "00 EE ");
  EXPECT_EQ(r.row("kept", 1).substr(63, 12), "Byte: 000002");
  const std::string moved = r.row("moved", 1).substr(69, 6);
  EXPECT_GT(std::stoul(moved, nullptr, 16), 0x02u) << moved;  // some lines down, same byte of the line
  EXPECT_EQ(std::stoul(moved, nullptr, 16) % 16, 2u) << moved;
  EXPECT_EQ(r.row("debug", 23).substr(0, 42), "Window: 4096 bytes used, 0 unused, not at ");
  EXPECT_EQ(r.row("debug", 24).substr(0, 45), "Window offset: 00000000   File size: 00001388");
  EXPECT_TRUE(has(r.row("bar", 23), "HEX EDIT")) << r.row("bar", 23);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);
}

// A bad sector under the window End reads: "Read failure", then the viewer
// takes over at the line the editor started from (a FAT image made by
// mkfs.fat, the file copied in by mcopy).
TEST_F(HexEditorRun, AReadFailureGoesBackToTheViewer) {
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  const std::string img = tmp_.file("a.img"), data = file("big.bin", bytes_of(70000));
  ASSERT_EQ(shell_status("mkfs.fat -C -F 12 " + shell_quote(img) + " 1440 >/dev/null"), 0);
  ASSERT_EQ(shell_status("mcopy -i " + shell_quote(img) + " " + shell_quote(data) + " ::BIG.BIN"), 0);
  // Data from sector 33 on (boot sector, two FATs of 9, the root of 14):
  // the window at 68976 holds sector 33 + 135.
  ViewRun r = run("A:\\BIG.BIN", "key End; snap failed; key Enter; snap viewer; key Q", "hex",
                  {"--drive", "A=" + img + ",bad=168"});
  EXPECT_TRUE(r.shows("failed", "Read failure")) << r.row("failed", 11);
  EXPECT_EQ(hops(r), "vxr_hexx.vxp 3; vxr_view.vxp 0; ") << r.report;
  EXPECT_TRUE(has(r.row("viewer", 1), "A:\\BIG.BIN")) << r.row("viewer", 1);
  EXPECT_EQ(r.row("viewer", 22).substr(0, 3), "\u2550") << r.row("viewer", 22);  // the bar: at the file's start
}
