/*
 * Drives the archive manager's path helpers, destination prompt, message box, filespec command,
 * hit tests, scroll bars and help call on a headless machine, with keys read from a script.
 * PromptRig puts drive C on a temporary folder and wires key input, line editor and command line
 * to one host; a test then builds the prompt or box on those parts. The script is fixed before the
 * call, so its keys must follow the order in which the questions come. Outcomes are read from the
 * returned status, the emulated screen and the folder on disk. Where an archive is needed, members
 * are filed into a TreeFixture.
 */
#include "zip/manager/archive_prompts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/tests/host_rig.h"
#include "lib/help_handoff.h"
#include "tests/support/temp_dir.h"
#include "zip/manager/filespec_command.h"
#include "zip/manager/message_box.h"
#include "zip/manager/module_services.h"
#include "zip/manager/tests/tree_fixture.h"

using namespace vxr;
using namespace vxr::zip;
using vxr::host::testing::HostRig;
using vxr::test_support::TempDir;

namespace {

// A headless machine with drive C on a folder, keys from a script, and the
// library's key input, line editor and command line over the host.
struct PromptRig {
  // Declared first, so it is destroyed last: the folder behind drive C outlives the machine that
  // uses it.
  TempDir dir;
  dos::DosConfig cfg;
  std::unique_ptr<HostRig> rig;
  std::unique_ptr<lib::BiosKeySource> source;
  lib::ConfigurationRecord config = lib::factory_configuration_record();
  std::unique_ptr<lib::KeyInput> keys;
  // Has to stay ahead of history, whose initializer takes this block; members are built in order
  // of declaration.
  std::vector<uint8_t> block = std::vector<uint8_t>(lib::HISTORY_BLOCK_SIZE, 0);
  lib::History history{block};
  std::unique_ptr<lib::LineEditor> editor;
  std::unique_ptr<lib::CommandLine> command_line;
  lib::TrapFrames frames;

  // exec_need is counted in 16-byte paragraphs: the default 0x1000 is 64 KB. A test that wants a
  // program start to fail for lack of memory passes a large value.
  explicit PromptRig(const std::string& script, uint16_t exec_need = 0x1000) {
    // HOME must exist before HostRig is built, because the configuration names it as the starting
    // directory.
    std::filesystem::create_directories(dir.path() + "/HOME");
    cfg.drives = "C=" + dir.path();
    cfg.linux_cwd = dir.path() + "/HOME";
    cfg.exec_need_paras = exec_need;
    rig = std::make_unique<HostRig>(25, script, &cfg);
    source = std::make_unique<lib::BiosKeySource>(rig->m->keyboard());
    keys = std::make_unique<lib::KeyInput>(*rig->host, *source, &rig->m->speaker(), config);
    editor = std::make_unique<lib::LineEditor>(*keys, &history);
    command_line = std::make_unique<lib::CommandLine>(*rig->host);
    // Key input is built before the command line exists, so the two are joined last.
    keys->set_command_line(command_line.get());
  }
  // C:\HOME is also the directory the rig starts in, so a test can check that it is current again
  // after the prompt.
  DestinationPrompt prompt() {
    return DestinationPrompt(*rig->host, *rig->dos, *keys, *editor, *command_line, "C:\\HOME");
  }
};

}  // namespace

TEST(PathHelpers, JoinCompareAndMembers) {
  struct {
    const char *base, *tail, *joined;
  } joins[] = {{"C:\\", "D:\\X\\\\Y\\", "C:\\X\\Y"}, {"C:\\A", "B", "C:\\A\\B"}, {"C:\\", "", "C:\\"},
               {"A:\\DOCS\\", "\\SUB\\", "A:\\DOCS\\SUB"}};
  for (auto& j : joins) EXPECT_EQ(append_path(j.base, j.tail), j.joined) << j.base << " + " << j.tail;
  EXPECT_LT(compare_paths_backslash_first("A:\\X\\Y", "A:\\X-Y"), 0);  // "\" sorts before "-"
  // In plain byte order "A" (0x41) would come before the backslash (0x5C); here the backslash
  // sorts first, which keeps a directory's contents next to it.
  EXPECT_GT(compare_paths_backslash_first("A:\\XA", "A:\\X\\"), 0);
  std::string s = "a/b/c";
  replace_char(s, '/', '\\');
  EXPECT_EQ(s, "a\\b\\c");
  append_char_once(s, '\\');
  // The second call changes nothing, since the string already ends in a backslash.
  append_char_once(s, '\\');
  EXPECT_EQ(s, "a\\b\\c\\");
  remove_trailing_char(s, '\\');
  EXPECT_EQ(s, "a\\b\\c");

  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  // Three members share one path. The first two agree in every field, the third differs only in
  // its size, 6 for 5, and that is enough to make it another member.
  f.file(test::Member{"d/x.txt", 5, 0x1C21, 7});
  f.file(test::Member{"d/x.txt", 5, 0x1C21, 7});
  f.file(test::Member{"d/x.txt", 6, 0x1C21, 7});
  uint16_t n = build_window_list(*f.tree, ListKind::DIRECTORY_ALL, *find_path_node(*f.tree, "A:\\D"));
  ASSERT_EQ(n, 3);
  uint16_t a = f.tree->pool.list_slot(0), b = f.tree->pool.list_slot(1), c = f.tree->pool.list_slot(2);
  EXPECT_TRUE(same_member(*f.tree, a, b));
  EXPECT_FALSE(same_member(*f.tree, a, c));
  HostRig rig;
  std::vector<uint16_t> found;
  // The first equal record met is the copy found; met for itself, nothing.
  find_member_everywhere(*rig.host, *f.tree, a, [&](uint16_t r) { found.push_back(r); });
  EXPECT_TRUE(found.empty());
  find_member_everywhere(*rig.host, *f.tree, b, [&](uint16_t r) { found.push_back(r); });
  EXPECT_EQ(found, std::vector<uint16_t>{a});
  // Letter case and a closing backslash do not count in this comparison.
  EXPECT_EQ(compare_paths(*rig.host, "a:\\d", "A:\\D\\"), 0);
  EXPECT_FALSE(find_path_node(*f.tree, "B:\\"));  // a drive never logged
}

TEST(DestinationPrompt, SlashesUpperCaseAndMakingTheMissingLevels) {
  // The blank and the asterisk are dropped from the typed path, giving C:\TEMP\OUT. Neither level
  // exists yet, so the final "y" agrees to making them.
  PromptRig r("type \"c:/te mp*/out\"; key Enter; type \"y\"");
  DestinationPrompt p = r.prompt();
  EXPECT_EQ(p.ask_destination_path(23, 20, 50), DestinationStatus::USABLE);
  EXPECT_EQ(p.destination, "C:\\TEMP\\OUT");
  EXPECT_TRUE(p.created_path);
  EXPECT_TRUE(std::filesystem::is_directory(r.dir.path() + "/TEMP/OUT"));
  // DOS counts drives from 1 here, so 3 is C. The directory comes back without drive or leading
  // backslash.
  EXPECT_EQ(r.rig->dos->getcwd(3).value, "HOME");  // the host's directory again
}

TEST(DestinationPrompt, ShortFormsCancelsAndThePicker) {
  {
    PromptRig r("type \"c\"; key Enter");
    DestinationPrompt p = r.prompt();
    EXPECT_EQ(p.ask_destination_path(23, 20, 50), DestinationStatus::USABLE);
    EXPECT_EQ(p.destination, "C:\\HOME");  // the drive's current directory as DOS reports it
  }
  {
    // The "n" declines to make the missing directory, which cancels the whole prompt and leaves
    // the disk untouched.
    PromptRig r("type \"c:/nothere\"; key Enter; type \"n\"");
    DestinationPrompt p = r.prompt();
    EXPECT_EQ(p.ask_destination_path(23, 20, 50), DestinationStatus::CANCELLED);
    EXPECT_FALSE(std::filesystem::exists(r.dir.path() + "/NOTHERE"));
  }
  {
    // F2 opens the picker; cancelling it keeps the text, Esc then cancels.
    PromptRig r("type \"c:/x\"; key F2; key Esc; key Esc");
    DestinationPrompt p = r.prompt();
    EXPECT_EQ(p.ask_destination_path(23, 20, 50), DestinationStatus::CANCELLED);
    EXPECT_EQ(p.destination, "");  // the text before the edit
  }
  {
    std::filesystem::path d;
    // pickdir answers the picker that F2 opened; the chosen path lands in the edited line, and
    // Enter then accepts it.
    PromptRig r("key F2; pickdir C:\\HOME; key Enter");
    DestinationPrompt p = r.prompt();
    EXPECT_EQ(p.ask_destination_path(23, 20, 50), DestinationStatus::USABLE);
    EXPECT_EQ(p.destination, "C:\\HOME");
  }
}

TEST(MessageBox, BothLayoutsRestoreTheBottomRowAndEscUnwinds) {
  // One wait and one key for each of the three boxes below: Enter, Esc, Enter.
  PromptRig r("wait 5; key Enter; wait 5; key Esc; wait 5; key Enter");
  r.rig->host->host_write_chars_at("a hint line that must come back", 25, 1);
  // Text and attributes are compared together, so a row restored with the wrong colours fails too.
  std::string before = r.rig->row_text(25) + r.rig->row_attrs(25);
  MessageBox box(*r.rig->host, *r.keys, *r.command_line, r.frames);
  box.show_message(21);
  EXPECT_EQ(r.rig->row_text(25) + r.rig->row_attrs(25), before);
  box.scope = SCOPE_TAGGED;
  // run_trapped gives false when its body is left through the trap. Esc in the tagged scope does
  // that, so show_message does not return normally, yet the bottom row must still be put back.
  bool unwound = !lib::run_trapped(
      r.frames, lib::trap_abandon, [&] { box.show_message(58); }, [](uint16_t) {});
  EXPECT_TRUE(unwound);
  EXPECT_EQ(r.rig->row_text(25) + r.rig->row_attrs(25), before);
  box.show_message(9);  // Enter goes on in the tagged layout
  EXPECT_EQ(r.rig->row_text(25) + r.rig->row_attrs(25), before);
}

TEST(MessageBox, NoSecondBoxAfterACancelledCriticalError) {
  PromptRig r("");
  lib::CriticalErrorHandler crit(*r.rig->host);
  // The flag as a cancelled critical error leaves it. show_message uses it up: the box is skipped,
  // failure is still set, and the flag goes back to 0.
  crit.cancel_flag = 0xFFFF;
  MessageBox quiet(*r.rig->host, *r.keys, *r.command_line, r.frames, &crit);
  quiet.show_message(21);  // no key is read: the script is empty
  EXPECT_TRUE(quiet.failure);
  EXPECT_EQ(crit.cancel_flag, 0);
}

TEST(FilespecCommand, TakesAGoodSpecificationAndOffersARefusedOneAgain) {
  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file("a.txt");
  f.file("b.bak");
  {
    PromptRig r("type \"-*.bak\"; key Enter");
    MessageBox box(*r.rig->host, *r.keys, *r.command_line, r.frames);
    FileSpec spec;
    init_filespec(spec);
    EXPECT_TRUE(filespec_command(*r.rig->host, *r.editor, box, spec, *f.tree));
    EXPECT_EQ(spec.text, "-*.bak");
    // The leading minus excludes: of A.TXT and B.BAK only A.TXT still matches, and the command has
    // already brought the tree's totals up to date.
    EXPECT_EQ(f.tree->totals.matching_files, 1);
  }
  {
    // 30 February is refused with message 21; the refused text comes back
    // to be corrected, and Esc then keeps the old specification.
    PromptRig r("type \"<2-30-92\"; key Enter; wait 5; key Enter; key Esc");
    MessageBox box(*r.rig->host, *r.keys, *r.command_line, r.frames);
    FileSpec spec;
    init_filespec(spec);
    EXPECT_FALSE(filespec_command(*r.rig->host, *r.editor, box, spec, *f.tree));
    EXPECT_EQ(spec.text, "*.*");
    // The upper date limit is still the open one from init_filespec, so nothing of the refused
    // date has leaked into the specification.
    EXPECT_EQ(spec.high_date, 0xFFFF);
  }
  {
    PromptRig r("key Enter");  // the text as it stands: "*.*"
    MessageBox box(*r.rig->host, *r.keys, *r.command_line, r.frames);
    FileSpec spec;
    // The specification starts out narrowed to *.TXT and then has its text blanked, so the "*.*"
    // below can't be left over from before.
    ASSERT_TRUE(parse_filespec(spec, "*.TXT"));
    spec.text = "";
    EXPECT_TRUE(filespec_command(*r.rig->host, *r.editor, box, spec, *f.tree));
    EXPECT_EQ(spec.text, "*.*");  // an empty answer
  }
}

TEST(ModuleServices, PositionsInBoxesListsAndTrees) {
  // The box covers rows 5 to 9 and columns 10 to 30. The results are 1 top, 2 bottom, 4 left, 8
  // right and 0 inside. The corner at 5,10 gives 1 and not 5: the top edge wins over the left.
  struct {
    uint8_t row, col;
    uint16_t hit;
  } hits[] = {{5, 10, 1}, {9, 12, 2}, {7, 10, 4}, {7, 30, 8}, {6, 11, 0}, {4, 10, BOX_OUTSIDE}, {7, 31, BOX_OUTSIDE}};
  for (auto& h : hits) EXPECT_EQ(hit_test_box_frame(5, 10, 9, 30, h.row, h.col), h.hit) << int(h.row) << "," << int(h.col);

  lib::ScrollList list;
  list.item_count = 40;
  list.columns = 3;
  list.rows = 4;
  list.left_column = 2;
  list.top_row = 18;
  list.column_width = 19;
  list.top_index = 8;
  // Items run down each column before the next begins. Row 20, column 58 is the third column, (58
  // - 2) / 19 = 2, and the third row, so the index is 8 + 2 * 4 + 2 = 18. Column 59 would be a
  // fourth column, hence none.
  struct {
    uint8_t row, col;
    int index;  // -1: none
  } cells[] = {{18, 2, 8}, {21, 20, 11}, {18, 21, 12}, {20, 58, 18}, {17, 2, -1}, {22, 2, -1}, {18, 59, -1}};
  for (auto& c : cells) {
    std::optional<uint16_t> i = list_item_at_position(list, c.row, c.col);
    EXPECT_EQ(i ? int(*i) : -1, c.index) << int(c.row) << "," << int(c.col);
  }
  // Row 20, column 21 works out to 8 + 4 + 2 = 14, inside the window but beyond a list of 10.
  list.item_count = 10;
  EXPECT_FALSE(list_item_at_position(list, 20, 21));  // past the end

  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  for (const char* n : {"a/b/c/x", "a/d/x", "e/x"}) f.file(n);
  ArchiveTree& t = *f.tree;
  uint16_t a = *find_path_node(t, "A:\\A"), e = *find_path_node(t, "A:\\E"), d = *find_path_node(t, "A:\\A\\D");
  // Ordinals count visible lines from 1 at the root: root, A, B, C, D, E. Folding A hides B, C and
  // D, so E moves from 6 to 3.
  EXPECT_EQ(tree_node_ordinal(t.nodes, t.root(), e), 6);
  t.nodes.tree_toggle_branch(a);
  EXPECT_EQ(tree_node_ordinal(t.nodes, t.root(), e), 3);
  EXPECT_FALSE(tree_node_ordinal(t.nodes, t.root(), d));  // hidden in the folded branch
  t.nodes.tree_toggle_branch(a);
  // Starts on the root in row 1 of a window three rows high.
  TreeCursor c{t.root(), t.root(), 1, 3};
  std::vector<std::string> path;
  while (tree_cursor_down(t.nodes, c)) path.push_back(std::to_string(c.row) + ":" + std::to_string(c.top == t.root()));
  // Each step is the cursor's row and whether the root is still the top line. The cursor goes down
  // to row 3, then stays there while the tree scrolls under it; at E there is no further line and
  // the loop ends.
  EXPECT_EQ(path, (std::vector<std::string>{"2:1", "3:1", "3:0", "3:0", "3:0"}));
  EXPECT_EQ(c.current, e);
  EXPECT_TRUE(tree_cursor_up(t.nodes, c));
  // Going up from the bottom row moves the cursor and not the window.
  EXPECT_EQ(c.row, 2);
}

TEST(ModuleServices, ScrollBarsWithAThumbOrThePlainLine) {
  HostRig rig;
  auto column = [&](uint8_t col) {
    std::string s;
    // The screen is indexed from 0, while the drawing calls count rows and columns from 1.
    for (int r = 3; r <= 7; ++r) s += char(rig.screen().char_at(r - 1, col - 1));
    return s;
  };
  // The thumb's place is an offset from the bar's first row: 2 puts it in row 5, the third of five
  // cells.
  draw_scroll_bar(*rig.host, 3, 1, 5, SCROLL_THUMB, 2, false);
  EXPECT_EQ(column(1), "\xB0\xB0\xB2\xB0\xB0");
  draw_scroll_bar(*rig.host, 3, 59, 5, 0x19, 0, true);
  EXPECT_EQ(column(59), "\x19\xB3\xB3\xB3\xB3");
  draw_scroll_bar(*rig.host, 3, 60, 5, SCROLL_THUMB, NO_THUMB, false);
  EXPECT_EQ(column(60), "\xB0\xB0\xB0\xB0\xB0");
}

TEST(ModuleServices, ContextHelpTableOneAndItsMessages) {
  PromptRig r("");
  lib::ModuleLink link(r.rig->arena, *r.rig->host);
  ASSERT_EQ(link.attach_interface_block("4096:0"), 0);
  link.config() = lib::factory_configuration_record();
  link.config().set_text(lib::CFG_PROGRAM_DIR, lib::CFG_PROGRAM_DIR_SIZE, "C:\\PROG\\");
  std::filesystem::create_directories(r.dir.path() + "/PROG");
  link.set_dos(r.rig->dos.get());
  // PROG exists but is empty, so the help module is not found.
  EXPECT_EQ(run_context_help(link, lib::help_topic('A', '5')), HELP_MISSING);
  const auto& t1 = link.tables().table1;
  // The topic's two characters and the program directory are in the table even though the help
  // never started.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t1.data()), 10), std::string("A5C:\\PROG\\", 10));
  // The help module is there, but memory is too short to start it.
  PromptRig small("", 0x7FFF);
  std::filesystem::create_directories(small.dir.path() + "/PROG");
  std::string help = small.dir.write("PROG/VXR_HELP.VXP", "#!/bin/sh\n");
  // With the module present and executable, the refusal has to come from the memory need of 0x7FFF
  // paragraphs, just under 512 KB.
  chmod(help.c_str(), 0755);
  lib::ModuleLink link2(small.rig->arena, *small.rig->host);
  ASSERT_EQ(link2.attach_interface_block("4096:0"), 0);
  link2.config() = lib::factory_configuration_record();
  link2.config().set_text(lib::CFG_PROGRAM_DIR, lib::CFG_PROGRAM_DIR_SIZE, "C:\\PROG\\");
  link2.set_dos(small.rig->dos.get());
  EXPECT_EQ(run_context_help(link2, lib::help_topic('D', '1')), HELP_OUT_OF_MEMORY);
}
