#include "host/local_host.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"
#include "host/block_setup.h"
#include "host/recording_host.h"
#include "host/tests/host_rig.h"

using namespace vxr;
using namespace vxr::host;

using vxr::host::testing::HostRig;

TEST(LocalHost, GotoCountsFromTheBottom) {
  struct Case { int rows; uint8_t row, col; int want_row, want_col; } cases[] = {
      {60, 0xFF, 1, 60, 1}, {60, 0xFE, 5, 59, 5}, {60, 0xFD, 80, 58, 80}, {25, 0xFF, 1, 25, 1},
      {25, 0, 0, 1, 1},     {25, 40, 99, 25, 80}, {50, 12, 34, 12, 34},
  };
  for (const auto& c : cases) {
    HostRig r(c.rows);
    r.host->host_goto(c.row, c.col);
    EXPECT_EQ(r.host->host_read_cursor(), (c.want_row << 8) | c.want_col) << c.rows << " " << int(c.row);
  }
  HostRig r(60);
  ScreenSize s = r.host->host_get_screen_size();
  EXPECT_EQ(s.rows, 60);
  EXPECT_EQ(s.cols, 80);
}

TEST(LocalHost, ColourIndexesThroughTheRecord) {
  HostRig r;
  EXPECT_EQ(r.host->host_set_attribute(1), 0);
  r.host->host_write_char('x');
  EXPECT_EQ(r.screen().attr_at(0, 0), 0x1B);  // colour set, index 1
  EXPECT_EQ(r.host->host_set_output_mode(8), 0);
  r.host->host_use_highlight_color();  // group 8, role +2: index 10
  r.host->host_write_char('y');
  EXPECT_EQ(r.screen().attr_at(0, 1), 0x7F);
  r.host->host_use_frame_color();  // index 8
  r.host->host_write_char('z');
  EXPECT_EQ(r.screen().attr_at(0, 2), 0x3E);
  // A mono record takes the first set.
  r.arena.wr8(mem::linear(mem::IFACE_SEG, mem::IFACE_CONFIG_OFF + lib::CFG_MONITOR_TYPE), 0);
  r.host->host_set_attribute(1);
  r.host->host_write_char('w');
  EXPECT_EQ(r.screen().attr_at(0, 3), 0x07);
}

TEST(LocalHost, BoxAndDivider) {
  HostRig r;
  r.host->host_draw_box(2, 3, 5, 8, 1, ' ', 0, 1);
  EXPECT_EQ(r.row_text(2).substr(2, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(r.row_text(3).substr(2, 6), "\xB3    \xB3");
  EXPECT_EQ(r.row_text(5).substr(2, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(r.screen().attr_at(1, 2), 0x1F);
  EXPECT_EQ(r.screen().attr_at(2, 3), 0x1B);
  r.host->host_draw_divider(4, 3, 8, 1, 2, 0);  // single line in a double frame
  EXPECT_EQ(r.row_text(4).substr(2, 6), "\xC7\xC4\xC4\xC4\xC4\xB6");
  // A box past the screen's edge is clipped, not wrapped.
  r.host->host_draw_box(24, 78, 30, 90, 2, 0, 0, 0);
  EXPECT_EQ(r.row_text(24).substr(77), "\xC9\xCD\xCD");
  EXPECT_EQ(r.screen().char_at(25 - 1, 78), ' ');  // frame only, nothing below row 25 drawn
}

TEST(LocalHost, WritesStopAtTheScreenEnd) {
  HostRig r;
  r.host->host_goto(25, 78);
  r.host->host_write_char_repeat('A', 100);
  EXPECT_EQ(r.row_text(25).substr(77), "AAA");
  EXPECT_EQ(r.row_text(1).substr(0, 3), "   ");
  EXPECT_EQ(r.host->host_read_cursor(), (25 << 8) | 80);
  r.host->host_goto(1, 79);
  EXPECT_EQ(r.host->host_write_string(std::string_view("abcd\0zz", 7)), 5u);
  EXPECT_EQ(r.row_text(2).substr(0, 2), "cd");  // wrapped to the next row
  r.host->host_goto(3, 1);
  r.host->host_write_string_n("toolong", 4);
  r.host->host_write_string_n("ab", 4);
  r.host->host_write_char('|');
  EXPECT_EQ(r.row_text(3).substr(0, 9), "toolab  |");
}

TEST(LocalHost, CellServicesClampToTheScreen) {
  HostRig r;
  std::vector<uint8_t> cells(400, 0x41);
  r.host->host_write_cells(cells, uint16_t(25 * 160 - 100));  // the last 50 cells
  EXPECT_EQ(r.screen().char_at(24, 79), 0x41);
  EXPECT_EQ(r.screen().char_at(24, 29), ' ');
  std::vector<uint8_t> out(400, 0xEE);
  r.host->host_read_cells(uint16_t(25 * 160 - 4), out);
  EXPECT_EQ(out[0], 0x41);
  EXPECT_EQ(out[4], 0xEE);  // nothing read past the screen
  r.host->host_write_cells(cells, 0xFFF0);
  out.assign(out.size(), 0xEE);
  r.host->host_read_cells(0xFFF0, out);
  EXPECT_EQ(out[0], 0xEE);
  // Shading repaints attributes only, and not past the end.
  r.host->host_goto(25, 79);
  r.host->host_set_shadow_attribute(0x70);
  r.host->host_shade_cells(10);
  EXPECT_EQ(r.screen().attr_at(24, 78), 0x70);
  EXPECT_EQ(r.screen().char_at(24, 78), 0x41);
}

TEST(LocalHost, CursorStateRoundTrips) {
  HostRig r;
  r.host->host_goto(5, 7);
  r.host->host_cursor_insert_shape();
  CursorState saved = r.host->host_get_cursor();
  EXPECT_EQ(saved.dx, 0x0507);
  EXPECT_EQ(saved.ax, 1);
  EXPECT_EQ(r.host->host_set_cursor_visible(0), 1);
  EXPECT_FALSE(r.screen().cursor().visible);
  r.host->host_cursor_overtype_shape();
  r.host->host_goto(1, 1);
  r.host->host_set_cursor(saved);
  EXPECT_EQ(r.host->host_get_cursor(), saved);
  EXPECT_TRUE(r.screen().cursor().visible);
}

TEST(LocalHost, TagsTextsAndQueries) {
  HostRig r;
  TagBuffer buf;
  buf.fill(0x5A);
  EXPECT_FALSE(r.host->host_first_tagged(buf));
  EXPECT_EQ(buf[0], 0x5A);
  EXPECT_EQ(r.host->host_command(CMD_QUERY, 0, QUERY_WORK_DIRECTORY, 0).ax, 0xFFFF);
  EXPECT_EQ(r.host->host_query_work_directory(), std::nullopt);
  r.host->state().set_work_directory("C:\\TMP");
  EXPECT_EQ(r.host->host_query_work_directory(), "C:\\TMP");
  EXPECT_TRUE(r.host->host_match_prefix("view=", "VIEW=C:\\X"));
  r.host->host_set_edit_text("needle");
  char text[4];
  r.host->host_get_edit_text(text);
  EXPECT_STREQ(text, "nee");
  EXPECT_EQ(r.host->host_query_menu_flash(), 1);          // factory +FBh = 06h
  EXPECT_EQ(r.host->host_query_menu_help_setting(), 0xFFFF);
  EXPECT_EQ(r.host->host_command(CMD_HISTORY_SEGMENT, 0, 0, 0).ax, mem::HISTORY_SEG);
  EXPECT_EQ(r.host->host_command(CMD_GET_EDIT_TEXT, 0, 0, 0).ax, 0xFFFF);  // needs the typed form
}

TEST(LocalHost, KeysFromTheScript) {
  HostRig r(25, "key F1 Esc");
  RecordingHost rec(r.host.get());
  EXPECT_EQ(rec.host_wait_key(), 0x3B00);
  EXPECT_EQ(rec.host_command(CMD_READ_KEY, 0, 0, 0).ax, 0x011B);
  EXPECT_EQ(rec.count_command(CMD_READ_KEY), 1u);
}

// Files, the int 24h hook and the printer go through the process's DOS.
TEST(LocalHost, FilesHookAndPrinter) {
  dos::test::TempDir c, a;
  dos::DosConfig cfg;
  cfg.drives = "C=" + c.path + ";A=" + a.path + ",notready=1";
  cfg.linux_cwd = c.path;
  cfg.printer = c.at("printer.out");
  HostRig r(25, "", &cfg);
  LocalHost& h = *r.host;

  auto f = h.host_create_file("C:\\NOTE.TXT");
  ASSERT_TRUE(f.ok());
  const uint8_t data[] = {'a', 'b', 'c'};
  EXPECT_EQ(h.host_write_file(f.value, data).value, 3);
  EXPECT_EQ(h.host_file_size(f.value).value, 3u);
  EXPECT_TRUE(h.host_close_file(f.value).ok());
  EXPECT_TRUE(h.host_file_exists(std::string_view("C:\\NOTE.TXT\0junk", 16)));
  EXPECT_FALSE(h.host_file_exists("C:\\"));
  EXPECT_TRUE(h.host_is_directory("C:\\"));
  auto missing = h.host_open_file("C:\\NONE.TXT");
  EXPECT_EQ(missing.error, dos::ERR_FILE_NOT_FOUND);

  // The module's handler sees drive A not ready once; Retry then reads.
  int calls = 0;
  InterruptHookRecord hook;
  hook.handler = [&](dos::Dos&, const dos::CritInfo& ci) {
    ++calls;
    EXPECT_EQ(ci.drive, 0);
    return dos::CritAnswer::RETRY;
  };
  h.host_hook_interrupt(hook);
  h.host_set_hook_segment(0x2000);
  a.put("X.TXT", "x");
  auto x = h.host_open_file("A:\\X.TXT");
  EXPECT_TRUE(x.ok());
  EXPECT_EQ(calls, 1);
  h.host_unhook_interrupt(hook);
  EXPECT_FALSE(bool(r.dos->get_vector(0x24).handler));

  PrintJob job = h.host_query_print_begin("title");
  ASSERT_NE(job.ax, 0xFFFF);
  const uint8_t line[] = {'P', '\r', '\n'};
  h.host_write_file(job.ax, line);
  h.host_query_print_end();
  EXPECT_EQ(c.get("printer.out"), "P\r\n");
}

// The host-only script words: the pick-directory answer and the command poll.
TEST(LocalHost, PickdirAndHostcmdFromTheScript) {
  HostRig r(25, "pickdir C:\\WORK\\OUT; key Esc; hostcmd stop; key Esc");
  RecordingHost rec(r.host.get());
  char small[8];
  char dir[64];
  EXPECT_TRUE(rec.host_query_pick_directory(small));
  EXPECT_STREQ(small, "C:\\WORK");  // cut to the caller's buffer
  EXPECT_FALSE(rec.host_query_pick_directory(dir));  // answered once: then asked, the user cancels
  int polls = 0, stops = 0;
  for (; polls < 2000; ++polls) stops += rec.host_command(CMD_POLL_COMMAND, 0, 0, 0).ax == 0xFFFF;
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(rec.host_wait_key(), 0x011B);
  EXPECT_EQ(rec.count_command(CMD_POLL_COMMAND), 2000u);
}

// 1Fh with no dialog left for help answers as cancelled; after F1 it goes
// on with the text typed before.
TEST(LocalHost, ResumeDialogOnlyAfterHelp) {
  HostRig r(25, "type \"ab\"; key F1; type \"c\"; key Enter");
  EXPECT_EQ(r.host->host_resume_dialog(), 1);
  EXPECT_EQ(r.host->host_input_dialog({}, {}), 0x3B00);
  EXPECT_EQ(r.host->host_resume_dialog(), 0x1C0D);
  char text[16];
  r.host->host_get_edit_text(text);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(r.host->host_resume_dialog(), 1);  // the dialog ended
}

// What a module leaves set for its screen does not reach the next hop, and
// the nesting of 21h/22h and the terminal's hold always agree.
TEST(LocalHost, EachHopStartsWithTheHostsScreenState) {
  HostRig r;
  auto hold = [&r] { return r.m->state().video.update_hold; };
  for (int i = 0; i < 256; ++i) r.host->host_screen_begin();
  EXPECT_EQ(r.host->state().header().screen_nesting, 0xFF);
  EXPECT_EQ(hold(), 0xFFu);
  for (int i = 0; i < 256; ++i) r.host->host_screen_end();
  EXPECT_EQ(hold(), 0u);

  const int shown = r.m->state().mouse.show_count;
  r.host->host_screen_begin();
  r.host->host_set_output_mode(8);
  r.host->host_hide_cursor();
  r.host->host_pointer_hide();
  r.host->host_pointer_hide();
  r.host->host_goto(25, 80);
  r.host->host_write_string("xy");  // fills the last cell: past the end
  r.host->start_hop();
  const HostStateHeader& h = r.host->state().header();
  EXPECT_EQ(hold(), 0u);
  EXPECT_EQ(h.screen_nesting, 0);
  EXPECT_EQ(h.color_set, 0);
  EXPECT_EQ(h.cursor_visible, 1);
  EXPECT_EQ(h.past_end, 0);
  EXPECT_EQ(h.pointer_hidden, 0);
  EXPECT_EQ(r.m->state().mouse.show_count, shown);
  EXPECT_EQ(r.screen().cursor().shape & bios::TextScreen::HIDDEN_SHAPE, 0);
}

// Progress (host command 26h item 0) is drawn on the last row: done, total,
// the bar and the percent; the cursor stays where the module left it.
TEST(LocalHost, ProgressIsDrawn) {
  HostRig r;
  r.host->host_goto(5, 7);
  r.host->host_query_show_progress({2500, 10000, 0, 0});
  std::string bar = std::string(5, '\xDB') + std::string(15, '\xB0');
  std::string want = " 2500 of 10000 " + bar + "  25% ";
  EXPECT_EQ(r.row_text(25).substr(80 - want.size()), want);
  EXPECT_EQ(r.host->host_read_cursor(), (5 << 8) | 7);
  r.host->host_query_show_progress({12000, 10000, 0, 0});  // more than all: full
  EXPECT_EQ(r.row_text(25).substr(80 - 6), " 100% ");
  r.host->host_query_show_progress({0, 0, 0, 0});
  EXPECT_EQ(r.row_text(25).substr(80 - 6), " 100% ");
  EXPECT_EQ(r.host->state().header().progress_done, 0u);
}

// Numeric host commands go through the service table: a command without
// arguments answers by number, one that needs a buffer or no command at all
// answers FFFFh.
TEST(LocalHost, NumericCommandsFromTheTable) {
  HostRig r;
  r.host->host_command(CMD_SCREEN_BEGIN, 0, 0, 0);
  EXPECT_EQ(r.host->state().header().screen_nesting, 1);
  r.host->host_command(CMD_SCREEN_END, 0, 0, 0);
  EXPECT_EQ(r.host->state().header().screen_nesting, 0);
  EXPECT_EQ(r.host->host_command(CMD_KEY_WAITING, 0, 0, 0).ax, 0);
  EXPECT_EQ(r.host->host_command(CMD_MOUSE_INFO, 7, 8, 9), (CommandRegs{r.host->host_mouse_info().ax, 7, 8, 9}));
  EXPECT_NE(r.host->host_command(CMD_QUERY, 0, QUERY_MENU_FLASH, 0).ax, 0xFFFF);
  EXPECT_EQ(r.host->host_command(CMD_QUERY, 0, QUERY_PICK_DIRECTORY, 0).ax, 0xFFFF);  // a buffer: typed form
  EXPECT_EQ(r.host->host_command(CMD_FIRST_TAGGED, 0, 0, 0).ax, 0xFFFF);
  EXPECT_EQ(r.host->host_command(0x06, 0, 0, 0).ax, 0xFFFF);
}
