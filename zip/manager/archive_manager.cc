/*
 * Runs the full-screen archive manager: it logs an archive, shows its directories and files in
 * windows and works keys and mouse presses until a command ends it. run takes the path from table
 * 1, logs it and enters main_loop, where dispatch looks a key up and run_command carries it out.
 * Commands change the tree, the list or the screen and set bits in pending; run_pending_redraws
 * draws from those bits, so that a waiting key can cut drawing short. The tree cursor is the
 * current node, tree_top and tree_row together; tree_up and tree_down keep the three in step.
 */
#include "zip/manager/archive_manager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "lib/help_handoff.h"
#include "lib/help_lines.h"
#include "lib/pull_down_menu.h"
#include "lib/history.h"
#include "lib/interface_block.h"
#include "lib/key_ring.h"
#include "lib/line_editor.h"
#include "lib/number_text.h"
#include "lib/text_script.h"
#include "platform/bios/keys.h"
#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/run_context.h"
#include "zip/engine/zip_io_dos.h"
#include "zip/manager/archive_log.h"
#include "zip/manager/catalog_print.h"
#include "zip/manager/command_context.h"
#include "zip/manager/delete_command.h"
#include "zip/manager/extract_command.h"
#include "zip/manager/member_view.h"
#include "zip/manager/sort_dialog.h"
#include "zip/manager/file_spec.h"
#include "zip/manager/filespec_command.h"
#include "zip/manager/key_tables.h"
#include "zip/manager/message_box.h"
#include "zip/manager/module_services.h"
#include "zip/manager/tagging.h"
#include "zip/manager/tree_text.h"
#include "zip/manager/window_layout.h"

namespace vxr::zip {

namespace {

constexpr uint8_t PANEL_COLUMN = 60, DIVIDER_COLUMN = 59;
constexpr uint16_t HELP_MAIN = lib::help_topic('1', '1');
// In timer ticks, about 18 to the second on a PC, so a held press waits a third of a second before
// it repeats.
constexpr uint32_t FIRST_REPEAT_TICKS = 6;

// Configuration bytes the manager reads.
constexpr size_t CFG_SORT_CRITERION = 0xF4, CFG_SORT_ORDER = 0xF5, CFG_SEPARATOR = 0xF2, CFG_TREE_PAGING = 0xEF,
                 CFG_BYPASS_SMALL = 0xF3;


// The menu bars: each item's text, its highlighted letter (0: none) and
// the key it pushes.
struct MenuSpec {
  const char* text;
  char letter;
  uint16_t key;
  bool separator = false;
};
// Key words hold the scan code in the high byte and the ASCII code in the low one. The helpers
// below fill in one half: key_of('q') is 0071h, ctrl_of('b') is 0002h and alt_of(0x21) is 2100h.
constexpr uint16_t K_F1 = 0x3B00, K_ENTER = 0x1C0D, K_BACKSPACE = 0x0E08;
constexpr uint16_t key_of(char c) { return uint16_t(uint8_t(c)); }
constexpr uint16_t ctrl_of(char c) { return uint16_t(c & 0x1F); }
constexpr uint16_t alt_of(uint8_t scan) { return uint16_t(scan << 8); }

const std::vector<MenuSpec> VEXAR_MENU = {
    {" Help          F1 ", 'H', K_F1}, {"", 0, 0, true}, {" Quit to Vexar  Q ", 'Q', key_of('q')}};
const std::vector<MenuSpec> WINDOW_MENU_TREE = {
    {" Directory files        Enter ", 'D', K_ENTER},   {" Branch files               B ", 'B', key_of('b')},
    {" Branch tagged         Ctrl+B ", 'r', ctrl_of('b')}, {" All files (Showall)        S ", 'S', key_of('s')},
    {" All tagged            Ctrl+S ", 't', ctrl_of('s')}, {"", 0, 0, true},
    {" File specification...      F ", 'F', key_of('f')}, {" File display columns   Alt+F ", 'c', alt_of(0x21)},
    {" Sort criteria...       Alt+S ", 'o', alt_of(0x1F)}};
const std::vector<MenuSpec> TAG_MENU_TREE = {
    {" Directory files            T ", 'D', key_of('t')}, {" All zip files         Ctrl+T ", 'A', ctrl_of('t')},
    {"untag", 0, 0, true},
    {" Directory files            U ", 0, key_of('u')},   {" All zip files         Ctrl+U ", 0, ctrl_of('u')}};
const std::vector<MenuSpec> VOLUME_MENU = {{" Print...   P ", 'P', key_of('p')}};
const std::vector<MenuSpec> FILE_MENU = {
    {" Delete...          D ", 'D', key_of('d')}, {" Extract...         E ", 'E', key_of('e')},
    {" Print...           P ", 'P', key_of('p')}, {" View...            V ", 'V', key_of('v')},
    {" View ZIP list  Alt+V ", 'Z', alt_of(0x2F)}};
const std::vector<MenuSpec> TAGGED_MENU = {
    {" Delete files...        Ctrl+D ", 'D', ctrl_of('d')}, {" Extract files...       Ctrl+E ", 'E', ctrl_of('e')},
    {" Extract with paths...   Alt+E ", 'w', alt_of(0x12)}};
const std::vector<MenuSpec> TAG_MENU_FILE = {
    {" File                       T ", 'F', key_of('t')}, {" All in window         Ctrl+T ", 'A', ctrl_of('t')},
    {"untag", 0, 0, true},
    {" File                       U ", 0, key_of('u')},   {" All in window         Ctrl+U ", 0, ctrl_of('u')},
    {"", 0, 0, true},
    {" Invert file tag            I ", 'I', key_of('i')}, {" Invert all tags       Ctrl+I ", 'n', ctrl_of('i')}};
const std::vector<MenuSpec> WINDOW_MENU_FILE = {
    {" Tree                   Enter ", 'T', K_BACKSPACE}, {"", 0, 0, true},
    {" File specification...      F ", 'F', key_of('f')}, {" File display columns   Alt+F ", 'c', alt_of(0x21)},
    {" Sort criteria...       Alt+S ", 'o', alt_of(0x1F)}};

void fill_menu(lib::PullDownMenu& m, const std::vector<MenuSpec>& specs) {
  m.items.clear();
  for (const MenuSpec& s : specs) {
    lib::MenuItem it;
    it.text = s.text;
    it.command = s.key;
    if (s.separator) {
      it.flags = lib::MI_SEPARATOR;
    } else if (s.letter) {
      // The search starts behind the leading blank and minds case: 'r' in " Branch tagged" is
      // found at 2. A letter that is not in the text leaves the item without a highlight.
      size_t at = std::string_view(s.text).find(s.letter, 1);
      it.hot = at == std::string_view::npos ? lib::MI_NO_HOT : uint8_t(at);
    }
    m.items.push_back(it);
  }
}

// The two bars with their drop-downs, built once per module run.
struct MenuBars {
  lib::PullDownMenu vexar, volume, tag_tree, window_tree, file, tagged, tag_file, window_file;
  lib::PullDownMenu tree_bar, file_bar;
  MenuBars() {
    fill_menu(vexar, VEXAR_MENU);
    fill_menu(volume, VOLUME_MENU);
    fill_menu(tag_tree, TAG_MENU_TREE);
    fill_menu(window_tree, WINDOW_MENU_TREE);
    fill_menu(file, FILE_MENU);
    fill_menu(tagged, TAGGED_MENU);
    fill_menu(tag_file, TAG_MENU_FILE);
    fill_menu(window_file, WINDOW_MENU_FILE);
    // The bars point at the drop-downs of this same object, and both use the Vexar one. A copied
    // or moved MenuBars would go on pointing into the old object.
    tree_bar.items = {{1, " Vexar ", 0, &vexar}, {1, " Volume ", 0, &volume}, {1, " Tag ", 0, &tag_tree},
                      {1, " Window ", 0, &window_tree}};
    file_bar.items = {{1, " Vexar ", 0, &vexar}, {1, " File ", 0, &file}, {1, " Tagged ", 0, &tagged},
                      {1, " Tag ", 0, &tag_file}, {1, " Window ", 0, &window_file}};
  }
};

// Holds the whole state of one run. The members are built in the order they are declared, and some
// are built from earlier ones: keys from source, engine from io. The hooks and callbacks capture
// this, so the object has to stay where it was built.
struct Manager {
  lib::ModuleLink& link;
  host::HostServices& host;
  dos::Dos& dos;
  bios::Machine& machine;
  lib::BiosKeySource source;
  lib::KeyInput keys;
  // Used when the link names no history segment; what is typed then lasts for this run alone.
  std::vector<uint8_t> own_history = std::vector<uint8_t>(lib::HISTORY_BLOCK_SIZE, 0);
  std::unique_ptr<lib::History> history;
  std::unique_ptr<lib::LineEditor> editor;
  lib::CommandLine command_line;
  lib::TrapFrames frames;
  ArchiveTree tree;
  DosZipIo io;
  ZipEngine engine;
  std::unique_ptr<ArchiveLogger> logger;
  std::unique_ptr<MessageBox> box;
  FileSpec spec;
  MenuBars bars;

  uint8_t lines = 25;
  WindowLayout layout;
  uint8_t column_mode = 15;
  ColumnGeometry geometry;
  lib::ScrollList list;
  // The directory the file list was built for. When it differs from the current node,
  // draw_file_list and dispatch build the list anew.
  uint16_t listed_node = 0;
  uint16_t screen_state = 0x8000, pending = 0;
  // The node on the window's first tree row. The current node stands tree_row - 1 visible nodes
  // below it, with tree_row counted from 1.
  uint16_t tree_top = 0;
  uint8_t tree_row = 1;
  // The modifier set by F4 or by a press on the command lines; dispatch drops it after a command
  // has run.
  uint8_t sticky = 0;
  bool fixed_paging = false;
  bool mouse_present = false;
  bool clock_running = false;  // set once the windows are up
  bool uninterrupted = false;  // the pass draws everything without key checks
  uint32_t repeat_at = 0;      // the tick of a held press's next step (0: not begun)
  uint8_t hint_modifier = 0xFF;  // what the hint lines show: the modifier and the screen
  uint16_t hint_screen = 0;
  host::ScriptRef current_zones{};
  lib::ScriptImage no_tagged_zones = [] {
    lib::ScriptBuilder b;
    // The zone covers columns 73 to 80, where no_tagged_files writes its ok, and stands for Esc.
    b.label("ok").zones({{2, 73, 80, bios::KW_ESC}});
    return b.build();
  }();
  // Length of the path text of the branch on show, such as 6 for A:\SUB; 0 when no branch is shown
  // or the branch is the root, which is the whole archive.
  uint16_t branch_root_length = 0;
  uint8_t typed_ascii = 0;
  // No masked tick can be FFh, since update_clock clears bit 0, so this value makes the clock draw
  // at the next pass.
  uint8_t last_tick = 0xFF;
  bool has_paths = false, fully_logged = false;
  char separator = '.';
  uint8_t international = 0;
  bool list_view_only = false;
  std::string destination;

  // Gathers what a command needs. It is made new for each command, as the screen, the options and
  // the list change in between; the three callbacks lead back into this object.
  CommandContext context() {
    CommandContext c{link, host, dos, keys, *editor, command_line, frames, tree, engine, *logger, *box, list,
                     screen_state, branch_root_length, destination, lines, separator, international, list_view_only, {}, {}, {}};
    c.request = [this](uint16_t bits) { request(bits); };
    c.rebuild_list = [this] { rebuild_file_list(); };
    // Draws at once and without key checks, so a command need not return to the main loop before
    // its changes show.
    c.draw_now = [this] {
      request(REDRAW_UNINTERRUPTED);
      run_pending_redraws();
    };
    return c;
  }

  Manager(lib::ModuleLink& l, dos::Dos& d, bios::Machine& m)
      : link(l), host(l.host()), dos(d), machine(m), source(m.keyboard()),
        keys(l.host(), source, &m.speaker(), l.config()), command_line(l.host()), tree(d), io(d, &m.keyboard()),
        engine(io) {
    std::span<uint8_t> block(own_history);
    // A history block passed on by the link is used in place, so lines typed here stay in it after
    // the module ends.
    if (l.history_segment) block = std::span<uint8_t>(l.arena().far(l.history_segment, 0), lib::HISTORY_BLOCK_SIZE);
    history = std::make_unique<lib::History>(block);
    editor = std::make_unique<lib::LineEditor>(keys, history.get());
    keys.set_command_line(&command_line);
    keys.set_help_handoff([this](uint16_t topic) { context_help(topic); });
    // While a command waits in a prompt or a box the clock goes on.
    keys.set_idle_hook([this] {
      // In the main loop the topic is HELP_MAIN and run_pending_redraws draws the clock itself.
      // Topic 0 is set while the menus are up, whose bar covers the clock's row.
      if (keys.help_context == HELP_MAIN || keys.help_context == 0 || !clock_running) return;
      // The prompt's cursor is saved and put back, or the text written for the clock would leave
      // it on row 1.
      host::CursorState cursor = host.host_get_cursor();
      host.host_hide_cursor();
      update_clock();
      host.host_set_cursor(cursor);
    });
    box = std::make_unique<MessageBox>(host, keys, command_line, frames, l.critical_errors);
    LogHooks hooks;
    hooks.show_message = [this](uint16_t n) { box->show_message(n); };
    hooks.show_status = [this](const ArchiveLogState& s) { show_log_status(s); };
    hooks.show_count = [this](uint16_t n) { show_logged_count(n); };
    hooks.escape_waiting = [this] { return keys.poll_escape(); };
    hooks.insert_disk = [this](uint16_t disk) { return ask_for_disk(disk); };
    hooks.retry_wrong_disk = [this] { return ask_line("Wrong or bad ZIP disk present!", " retry") ; };
    hooks.retry_last_disk = [this] {
      return ask_line("Please install last disk of multi volume ZIP backup set.", " Retry ZIP Directory Log?");
    };
    logger = std::make_unique<ArchiveLogger>(tree, engine, io, d, frames, hooks);
    // Links the reader to the logger: when the engine's data goes on in another volume, the logger
    // asks for the disk and gives the handle.
    io.volume_request = [this](uint16_t disk, uint16_t* h) { return logger->request_volume_disk(disk, h); };
  }

  const lib::ConfigurationRecord& config() const { return link.config(); }
  void request(uint16_t bits) { pending |= bits; }
  bool file_window() const { return screen_state & FILE_WINDOW_MASK; }
  bool tree_shown() const { return screen_state & TREE_SHOWN_MASK; }
  // The tree screen and the small file window share one place on the screen; in other states the
  // file list takes the large window.
  uint8_t files_top() const { return screen_state == SCREEN_TREE || screen_state == SCREEN_DIRECTORY_FILES
                                           ? layout.small_top : layout.large_top; }
  uint8_t files_rows() const { return screen_state == SCREEN_TREE || screen_state == SCREEN_DIRECTORY_FILES
                                            ? layout.small_height : layout.large_height; }

  // ---- Small screen helpers
  void write_at(uint8_t row, uint8_t col, std::string_view text, uint8_t color) {
    host.host_set_attribute(color);
    host.host_write_chars_at(text, row, col);
  }
  // Cuts as well as pads: text longer than width loses its end.
  static std::string padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
  }
  // Right-aligned in 11 columns: a text of 5 characters gets 6 blanks in front, one of 12 loses
  // its first.
  std::string number11(uint32_t v) const {
    lib::NumberFormatter f = lib::NumberFormatter::for_options(international);
    std::string s = f.format_long_grouped(v);
    return s.size() >= 11 ? s.substr(s.size() - 11) : std::string(11 - s.size(), ' ') + s;
  }

  // ---- Logging's screen
  void show_log_status(const ArchiveLogState& s) {
    host.host_goto(1, 1);
    host.host_set_attribute(COLOR_TEXT);
    host.host_clear_to_line_end();
    write_at(uint8_t(lines - 2), 1, padded("LOGGING ZIP:", 14), COLOR_FRAME);
    write_at(uint8_t(lines - 2), 15, padded(s.archive_path, 63), COLOR_TEXT);
    write_at(uint8_t(lines - 1), 1, padded("Files logged:", 14), COLOR_FRAME);
    write_at(lines, 1, std::string(80, ' '), COLOR_TEXT);
  }
  void show_logged_count(uint16_t n) {
    lib::NumberFormatter f = lib::NumberFormatter::for_options(international);
    std::string s = f.format_long_grouped(n);
    // The count is 16 bits wide, so with one separator 65535 just fills the six columns.
    if (s.size() > 6) s = std::string(6, '#');
    write_at(uint8_t(lines - 1), 15, std::string(6 - s.size(), ' ') + s, COLOR_TEXT);
  }
  // One question on the bottom line; Enter says yes.
  bool ask_line(std::string_view text, std::string_view enter_word) {
    // The three bytes draw an Enter arrow in the PC character set. They start in column 52, as the
    // question is padded or cut to 51.
    std::string line = padded(std::string(text), 51) + "\x11\xC4\xD9" + std::string(enter_word);
    write_at(lines, 1, padded(line, 80), COLOR_FRAME);
    keys.error_beep();
    uint16_t k = keys.get_key();
    write_at(lines, 1, std::string(80, ' '), COLOR_TEXT);
    return k == bios::KW_ENTER;
  }
  bool ask_for_disk(uint16_t disk) {
    // Disks count from 0 inside and from 1 on the screen, right-aligned in three places: disk 9 is
    // shown as " 10".
    std::string n = std::to_string(disk + 1);
    std::string line = "Please insert ZIP disk # " + std::string(3 - std::min<size_t>(3, n.size()), ' ') + n;
    write_at(lines, 1, padded(line, 80), COLOR_FRAME);
    uint16_t k = keys.get_key_upper();
    write_at(lines, 1, std::string(80, ' '), COLOR_TEXT);
    return k == bios::KW_ENTER;
  }

  // F1: the default topic is the tree's page or the file window's.
  void context_help(uint16_t topic) {
    if (topic == 0) return;
    // The main topic stands for the page of the screen in use, so it is swapped here; topic 0
    // means that no help is given.
    if (topic == HELP_MAIN) topic = screen_state == SCREEN_TREE ? lib::help_topic('0', '7') : lib::help_topic('3', '7');
    request(REDRAW_HINT_LINES);
    std::string_view m = run_context_help(link, topic);
    if (!m.empty()) box->show_text(m);
  }

  // ---- The tree cursor
  uint16_t current() const { return tree.current_node(); }
  // Lists node itself and the visible nodes after it, n at most. Callers that want the count of
  // the whole visible tree pass FFFFh, which then also limits that count.
  std::vector<uint16_t> visible_from(uint16_t node, size_t n) const {
    std::vector<uint16_t> out;
    for (std::optional<uint16_t> v = node; v && out.size() < n; v = tree.nodes.node_next_visible(*v)) out.push_back(*v);
    return out;
  }
  // Changes the node but not tree_row or tree_top; tree_up and tree_down set those first. The file
  // list is left alone here, since the changed node makes listed_node differ and the list is built
  // when it is next needed.
  void set_current(uint16_t node) {
    if (node == current()) return;
    tree.set_current_node(node);
    directory_statistics(tree, node);
    request(REDRAW_TREE_MOVE | REDRAW_CURRENT_FILE | REDRAW_STATISTICS);
  }
  // The paging margins: fixed mode keeps the highlight on row 4 once there.
  uint8_t top_margin() const { return fixed_paging ? 4 : 1; }
  uint8_t bottom_margin() const { return fixed_paging ? 4 : layout.tree_height; }
  // With a tree of 12 rows this is 11, so that one old line stays in sight, and 8 with fixed
  // paging.
  uint8_t page_step() const { return uint8_t(layout.tree_height - (fixed_paging ? 4 : 1)); }

  // The highlight moves down to the bottom margin, then the tree scrolls under it. False at the
  // last visible node, which ends the loops built on this method.
  bool tree_down() {
    std::optional<uint16_t> next = tree.nodes.node_next_visible(current());
    if (!next) return false;
    if (tree_row < bottom_margin()) ++tree_row;
    else if (std::optional<uint16_t> t = tree.nodes.node_next_visible(tree_top)) tree_top = *t;
    set_current(*next);
    return true;
  }
  // With fixed paging the highlight rises to row 4, the tree scrolls until the root is at the top,
  // and then the highlight goes on to row 1.
  bool tree_up() {
    std::optional<uint16_t> prev = tree.nodes.node_prev_visible(current());
    if (!prev) return false;
    if (tree_row > top_margin()) {
      --tree_row;
    } else if (std::optional<uint16_t> t = tree.nodes.node_prev_visible(tree_top)) {
      tree_top = *t;  // the tree scrolls under the highlight
    } else if (tree_row > 1) {
      --tree_row;     // nothing above to scroll in
    }
    set_current(*prev);
    return true;
  }
  // A press away from the margin just brings the highlight there; from the margin on, a press
  // moves a page.
  void tree_page_up() {
    if (tree_row <= top_margin()) {
      for (int i = 0; i < page_step() && tree_up(); ++i) {
      }
    } else {
      while (tree_row > top_margin() && tree_up()) {
      }
    }
  }
  void tree_page_down() {
    if (tree_row >= bottom_margin()) {
      for (int i = 0; i < page_step() && tree_down(); ++i) {
      }
    } else {
      while (tree_row < bottom_margin() && tree_down()) {
      }
    }
  }
  // Tab (forward) and Shift+Tab: the nearest sibling, never past the parent's level.
  void tree_sibling(bool forward) {
    // The root has no siblings, so both directions step down to its first visible directory.
    if (current() == tree.root()) {
      tree_down();
      return;
    }
    uint8_t depth = tree.nodes.node_level(current());
    std::optional<uint16_t> n = current();
    // Deeper nodes are passed over. From level 2 the walk skips levels 3 and 4, stops at the next
    // 2 and moves there; if it meets level 1 first, nothing moves.
    while ((n = forward ? tree.nodes.node_next_visible(*n) : tree.nodes.node_prev_visible(*n)) &&
           tree.nodes.node_level(*n) > depth) {
    }
    if (!n || tree.nodes.node_level(*n) != depth) return;
    uint16_t target = *n;
    // Goes there step by step, which keeps the row and the top node right.
    while (current() != target && (forward ? tree_down() : tree_up())) {
    }
  }

  // After directories left the tree: the window starts at the root again,
  // the current directory on its row.
  void settle_tree_view() {
    // The old top node may be gone, so the position is built from the root down to the remembered
    // node.
    tree_top = tree.root();
    tree_row = 1;
    uint16_t target = current();
    tree.set_current_node(tree.root());
    while (current() != target && tree_down()) {
    }
    // Marks the list as belonging to this directory, so draw_file_list does not rebuild it for a
    // changed node.
    listed_node = current();
    request(REDRAW_TREE_MOVE | REDRAW_STATISTICS | REDRAW_CURRENT_FILE);
  }

  // ---- Screens
  void enter_screen(uint16_t state) {
    // The state is set first because files_top and files_rows depend on it. The list is merely
    // asked for here; a caller that needs its count at once calls rebuild_file_list itself.
    screen_state = state;
    geometry = column_geometry(column_mode);
    request(REDRAW_REBUILD_LIST | REDRAW_FULL_FRAME | REDRAW_TREE | REDRAW_PATH_LINE | REDRAW_FILE_LIST);
  }
  void back_to_tree() {
    if (!has_paths || screen_state == SCREEN_TREE) return;
    // recompute_branch_totals has replaced the archive's totals with those of the branch, so they
    // are worked out again on the way back.
    if (branch_root_length) recompute_totals(tree);
    branch_root_length = 0;
    host.host_set_output_mode(0);
    enter_screen(SCREEN_TREE);
  }
  void recompute_branch_totals() {
    tree.totals = FileTotals{};
    walk_branch_nodes(tree, current(), [&](uint16_t n) {
      walk_directory_files(tree, n, [&](uint16_t r) {
        add_member_to(tree.totals, r);
        return true;
      });
      return true;
    });
    request(REDRAW_STATISTICS);
  }
  // The groups overlap: a file that matches and is tagged counts in all three.
  void add_member_to(FileTotals& f, uint16_t r) {
    uint32_t size = tree.record_size(r);
    uint8_t flags = tree.byte(r, AF_FLAGS);
    ++f.files;
    f.bytes += size;
    if (flags & AF_MATCHES) ++f.matching_files, f.matching_bytes += size;
    if (flags & AF_TAGGED) ++f.tagged_files, f.tagged_bytes += size;
  }
  // A press of the left button (the main loop asks while no key waits):
  // false when there was nothing to do.
  bool handle_mouse() {
    if (!mouse_present) return false;
    host::CommandRegs m = host.host_mouse_state();
    // Bit 0 is the left button and bit 1 the right; with neither down the caller goes on to its
    // idle poll.
    if (!(m.bx & 3)) return false;
    // The right button presses in tag mode.
    bool tag_mode = m.bx & 2;
    // The host counts from 0, with the row in the high byte: 0511h becomes row 6, column 18.
    uint8_t row = uint8_t((m.dx >> 8) + 1), col = uint8_t((m.dx & 0xFF) + 1);
    if (row == 1) {
      host.host_wait_button_release();
      if (tag_mode) back_to_tree();
      else open_menu_bar(true);
      host.host_mouse_event_done();
      return true;
    }
    if (row > lines - 3) {
      // The command lines: a zone runs its key, elsewhere F4's cycle.
      host.host_wait_button_release();
      // Zones are counted from 0, unlike row and col here. A hit pushes the zone's key, which the
      // main loop then treats as typed.
      std::optional<lib::ZoneHit> hit = lib::find_hot_zone(current_zones, lines, uint8_t(row - 1), uint8_t(col - 1));
      if (hit) {
        keys.push_key(hit->key);
      } else {
        sticky = cycle_modifier(sticky, 0);
        request(REDRAW_HINT_LINES);
      }
      host.host_mouse_event_done();
      return true;
    }
    bool in_tree = tree_area(row, col), in_files = files_area(row, col);
    // Where the press began decides which window it steers, even after the pointer has left that
    // window.
    bool tree_press = in_tree || tree_bar(row, col), files_press = in_files || files_bar(row, col);
    // A press in the other window switches to it first.
    if (tree_press && file_window()) back_to_tree();
    if (files_press && !file_window()) {
      if (list.item_count == 0) return release_done();
      run_command(ZipCommand::TREE_ENTER, 0);
      // TREE_ENTER changes the window, and list_item_at_position below needs the rows and columns
      // of the new one.
      rebuild_file_list();
    }
    // The cursor follows the pointer while the button stays down; in tag
    // mode the first entry decides whether what is passed is tagged or untagged.
    std::optional<TagOperation> op;
    // The node or record changed last, so a pointer resting on an entry does not change it at each
    // step.
    uint16_t last_changed = 0;
    repeat_at = 0;
    // Step 0 is the press itself, the one step that can be a double press. The limit ends the loop
    // even if no release is seen.
    for (int steps = 0; steps < 100000; ++steps) {
      if (tree_press && tree_bar(row, col)) {
        tree_to_bar_row(row);
      } else if (files_press && files_bar(row, col)) {
        files_to_bar_row(row);
      } else if (tree_press && !tree_area(row, col) && host.host_tick_elapsed()) {
        // Above or below the window: one directory a tick.
        if (row < layout.tree_top) tree_up();
        else if (row >= layout.tree_top + layout.tree_height) tree_down();
      } else if (files_press && !files_area(row, col)) {
        // Above or below the list: to the column's edge and one line on;
        // after the first step a pause of 6 ticks, then a step a tick.
        uint32_t now = machine.clock().ticks();
        // A first step at tick 100 sets repeat_at to 106; after that the next steps come at 106,
        // 107 and on.
        if (!repeat_at || now >= repeat_at) {
          bool up = row < files_top();
          if (up || row >= files_top() + files_rows()) {
            // Slots run down the columns, so the slot modulo the rows is the row. The loop goes to
            // the column's edge, and the single step after it crosses over or scrolls.
            while (list.cursor_slot % list.rows != (up ? 0 : list.rows - 1u) &&
                   (up ? lib::list_cursor_up(list) : lib::list_cursor_down(list))) {
            }
            up ? lib::list_cursor_up(list) : lib::list_cursor_down(list);
            request(REDRAW_FILE_LIST | REDRAW_PATH_LINE);
          }
          repeat_at = now + (repeat_at ? 1 : FIRST_REPEAT_TICKS);
        }
      } else if (in_tree && tree_area(row, col)) {
        uint8_t wanted = uint8_t(row - layout.tree_top + 1);
        if (steps == 0 && !tag_mode && wanted == tree_row && double_press()) {
          host.host_wait_button_release();
          // On the graphics left of the name: fold; on the name: its files.
          if (col < layout.tree_left + 3 * tree.nodes.node_level(current())) {
            run_command(current() == tree.root() ? ZipCommand::FOLD_LEVELS : ZipCommand::FOLD_BRANCH, 0);
          } else {
            run_command(ZipCommand::TREE_ENTER, 0);
          }
          break;
        }
        while (tree_row < row - layout.tree_top + 1 && tree_down()) {
        }
        while (tree_row > row - layout.tree_top + 1 && tree_up()) {
        }
        if (tag_mode && current() != last_changed) {
          // Decided on the first entry and kept until release: dragging from a fully tagged
          // directory untags, from another one tags.
          if (!op) op = directory_all_tagged(current()) ? TagOperation::UNTAG : TagOperation::TAG;
          tag_directory(tree, *op, current());
          last_changed = current();
          request(REDRAW_FILE_LIST | REDRAW_STATISTICS);
        }
      } else if (in_files && files_area(row, col)) {
        std::optional<uint16_t> at = list_item_at_position(list, row, col);
        if (steps == 0 && at && *at == list.current_item() && double_press()) {
          host.host_wait_button_release();
          // In tag mode the entry's tag changes and the member is shown.
          if (tag_mode) {
            uint16_t r = tree.pool.list_slot(list.current_item());
            apply_tag(tree, (tree.byte(r, AF_FLAGS) & AF_TAGGED) ? TagOperation::UNTAG : TagOperation::TAG, r);
            request(REDRAW_FILE_LIST | REDRAW_STATISTICS);
            run_command(ZipCommand::VIEW, 0);
          }
          break;
        }
        if (std::optional<uint16_t> index = at) {
          while (list.current_item() < *index && lib::list_cursor_down(list)) {
          }
          while (list.current_item() > *index && lib::list_cursor_up(list)) {
          }
          uint16_t r = tree.pool.list_slot(list.current_item());
          if (tag_mode && r != last_changed) {
            if (!op) op = (tree.byte(r, AF_FLAGS) & AF_TAGGED) ? TagOperation::UNTAG : TagOperation::TAG;
            apply_tag(tree, *op, r);
            last_changed = r;
            request(REDRAW_STATISTICS);
          }
          request(REDRAW_FILE_LIST | REDRAW_PATH_LINE);
        }
      }
      run_pending_redraws();
      keys.poll_idle();
      m = host.host_mouse_state();
      if (!(m.bx & 3)) break;
      row = uint8_t((m.dx >> 8) + 1);
      col = uint8_t((m.dx & 0xFF) + 1);
    }
    host.host_mouse_event_done();
    return true;
  }
  // The host's mouse information byte says FFh for a press that repeats
  // the one before on the same place.
  bool double_press() { return (host.host_mouse_info().ax >> 8) == 0xFF; }
  bool tree_area(uint8_t row, uint8_t col) const {
    return has_paths && tree_shown() && row >= layout.tree_top && row < layout.tree_top + layout.tree_height &&
           col >= 2 && col <= DIVIDER_COLUMN - 1;
  }
  bool files_area(uint8_t row, uint8_t col) const {
    return row >= files_top() && row < files_top() + files_rows() && col >= 2 && col <= DIVIDER_COLUMN - 1;
  }
  // The scroll bars: the frame columns beside the tree, column 1 beside the files.
  bool tree_bar(uint8_t row, uint8_t col) const {
    return has_paths && tree_shown() && (col == 1 || col == DIVIDER_COLUMN) && row >= layout.tree_top &&
           row < layout.tree_top + layout.tree_height;
  }
  bool files_bar(uint8_t row, uint8_t col) const {
    return col == 1 && row >= files_top() && row < files_top() + files_rows();
  }
  // Home, then down in proportion to the pressed row; End on the last row.
  void tree_to_bar_row(uint8_t row) {
    uint8_t r = uint8_t(row - layout.tree_top);
    while (tree_up()) {
    }
    // The last row goes to the end, as the proportion below is rounded down and could fall short.
    if (r + 1 >= layout.tree_height) {
      while (tree_down()) {
      }
      return;
    }
    size_t visible = visible_from(tree.root(), 0xFFFF).size();
    // With 50 visible nodes and 12 rows one bar row is worth 50 / 11 = 4 nodes, so the sixth row
    // (r = 5) moves 20 down.
    size_t steps = visible <= layout.tree_height ? r : r * (visible / (layout.tree_height - 1u));
    for (size_t i = 0; i < steps && tree_down(); ++i) {
    }
  }
  void files_to_bar_row(uint8_t row) {
    if (!list.item_count) return;
    uint8_t r = uint8_t(row - files_top());
    list.top_index = 0;
    list.cursor_slot = 0;
    if (r + 1 >= files_rows()) {
      while (lib::list_cursor_down(list)) {
      }
    } else if (r > 0) {
      // With 100 files and 10 rows a bar row is worth 10 files, so r = 3 moves 30 down. Fewer
      // files than rows would give 0, hence the least step of 1.
      unsigned step = std::max(1u, unsigned(list.item_count) / files_rows());
      for (unsigned i = 0; i < r * step && lib::list_cursor_down(list); ++i) {
      }
    }
    request(REDRAW_FILE_LIST | REDRAW_PATH_LINE);
  }
  // Looks at matching files alone. One untagged file ends the walk, and a directory without a
  // matching file counts as not tagged, so a drag that starts there tags.
  bool directory_all_tagged(uint16_t node) const {
    bool all = true, any = false;
    walk_directory_files(tree, node, [&](uint16_t r) {
      if (!(tree.byte(r, AF_FLAGS) & AF_MATCHES)) return true;
      any = true;
      all = all && (tree.byte(r, AF_FLAGS) & AF_TAGGED);
      return all;
    });
    return any && all;
  }
  bool release_done() {
    host.host_wait_button_release();
    host.host_mouse_event_done();
    return true;
  }

  // A command on the tagged files with none tagged: the line, a beep, a key.
  void no_tagged_files() {
    write_at(uint8_t(lines - 2), 1, std::string(80, ' '), COLOR_TEXT);
    write_at(uint8_t(lines - 1), 1, std::string(80, ' '), COLOR_TEXT);
    std::string line = padded("Error:  There are no tagged files to operate with.", 72) + "\x11\xC4\xD9 ok ";
    write_at(lines, 1, padded(line, 80), COLOR_FRAME);
    // The zones and the flag are shared with the rest of the manager, so both are put back after
    // the key.
    host::ScriptRef old = command_line.swap_hot_zones(no_tagged_zones.at("ok"));
    uint8_t flag = keys.swap_command_zones_flag(0xFF);
    keys.error_beep();
    keys.get_key();
    keys.swap_command_zones_flag(flag);
    command_line.swap_hot_zones(old);
    request(REDRAW_HINT_LINES);
  }

  // F10: the bar of the current screen; a chosen item's key goes into the
  // key ring and runs as if typed.
  void open_menu_bar(bool by_mouse) {
    bool tree_bar = !file_window();
    lib::HelpLines lines_of_help(host, config(), tree_bar ? 5 : 6, 12000);
    lib::MenuHooks hooks;
    hooks.open_close = [this] { clear_menu_help_area(host); };
    lib::PullDownMenus menus(host, &lines_of_help, hooks);
    sticky = 0;
    uint16_t help = keys.help_context;
    // Topic 0 makes context_help return at once and stops the idle hook from drawing the clock
    // into the menu bar's row.
    keys.help_context = 0;
    host.host_pointer_hide();
    // Row 1 as 80 cells of character and attribute, 160 bytes, to be written back when the menus
    // close.
    std::vector<uint8_t> row1(160);
    host.host_read_cells(0, row1);
    lib::PullDownMenu& bar = tree_bar ? bars.tree_bar : bars.file_bar;
    menus.layout_bar(bar);
    menus.pd_draw_bar(bar);
    uint8_t end = 1;
    // The first column behind the last item; from there to column 59 the row is blanked, and the
    // 21 cells of the clock from column 60 are shaded.
    for (const lib::MenuItem& t : bar.items) end = std::max<uint8_t>(end, uint8_t(t.last_col + 1));
    if (end < 60) write_at(1, end, std::string(60 - end, ' '), COLOR_FRAME);
    host.host_goto(1, 60);
    host.host_shade_cells(21);
    int32_t chosen = menus.pd_run(bar, by_mouse);
    host.host_write_cells(row1, 0);
    keys.help_context = help;
    request(REDRAW_HINT_LINES | REDRAW_FULL_FRAME | REDRAW_TREE | REDRAW_FILE_LIST | REDRAW_PATH_LINE);
    // Zero, a negative value and FFFFh bring no key. A real choice goes through dispatch like a
    // typed key, so the same checks hold for it.
    if (chosen > 0 && chosen != 0xFFFF) keys.push_key(uint16_t(chosen));
  }

  // Alt+L: the pool anew, and the log on from where it stopped.
  bool log_more() {
    // Order matters: the archive is closed before a new scan opens it, and the pool is released
    // before a new tree is set up. Node numbers from the old pool mean nothing afterwards, so the
    // cursor starts at the new root. The new tree holds the members read in this pass, not the
    // earlier ones.
    logger->close_archive();
    release_node_pool(tree.pool);
    if (!set_up_archive_tree(tree)) return false;
    tree.set_current_node(tree.root());
    tree_top = tree.root();
    tree_row = 1;
    directory_statistics(tree, tree.root());
    if (!logger->resume_log()) return false;
    fully_logged = logger->state.complete;
    // Stays true once paths were seen, even if this part of the archive has none.
    has_paths = has_paths || logger->state.has_paths;
    screen_state = 0;
    enter_screen(has_paths ? SCREEN_TREE : SCREEN_FILE_WINDOW);
    request(REDRAW_HINT_LINES | REDRAW_STATISTICS | REDRAW_STATS_TITLE | REDRAW_CURRENT_FILE);
    return true;
  }

  // ---- Drawing
  void draw_frame() {
    last_tick = 0xFF;  // row 1 is cleared: the clock comes back at once
    host.host_goto(1, 1);
    host.host_set_attribute(COLOR_FRAME);
    host.host_clear_to_line_end();
    uint8_t bottom = uint8_t(lines - 3);
    host.host_draw_box(2, 1, bottom, 80, 1, ' ', COLOR_FRAME, COLOR_TEXT);
    write_at(2, DIVIDER_COLUMN, "\xC2", COLOR_FRAME);
    for (uint8_t r = 3; r < bottom; ++r) write_at(r, DIVIDER_COLUMN, "\xB3", COLOR_FRAME);
    write_at(bottom, DIVIDER_COLUMN, "\xC1", COLOR_FRAME);
    host.host_draw_divider(4, DIVIDER_COLUMN, 80, 1, 1, COLOR_FRAME);
    host.host_draw_divider(8, DIVIDER_COLUMN, 80, 1, 1, COLOR_FRAME);
    static constexpr std::pair<uint8_t, const char*> LABELS[] = {
        {3, "FILE  "}, {5, "ZIP File"}, {7, "  Bytes "}, {10, " Total"}, {11, "  Files "}, {12, "  Bytes "},
        {13, " Matching"}, {14, "  Files "}, {15, "  Bytes "}, {16, " Tagged"}, {17, "  Files "}, {18, "  Bytes "},
        {21, "  Bytes "}};
    for (auto [row, text] : LABELS) write_at(row, PANEL_COLUMN, text, COLOR_FRAME);
    uint8_t divider = uint8_t(layout.small_top - 1);
    if (tree_shown()) host.host_draw_divider(divider, 1, DIVIDER_COLUMN, 1, 1, COLOR_FRAME);
    else if (has_paths) {
      write_at(divider, 1, "\xB3", COLOR_FRAME);
      write_at(divider, DIVIDER_COLUMN, "\xB3", COLOR_FRAME);
    }
  }

  void draw_tree() {
    if (!tree_shown()) return;
    std::vector<uint16_t> rows = visible_from(tree_top, layout.tree_height);
    for (uint8_t r = 0; r < layout.tree_height; ++r) {
      uint8_t row = uint8_t(layout.tree_top + r);
      if (r >= rows.size()) {
        write_at(row, layout.tree_left, std::string(layout.tree_width - 1, ' '), COLOR_TEXT);
        continue;
      }
      TreeLine line = tree_line_text(tree, rows[r]);
      std::string text = line.text;
      if (rows[r] == tree.root() && text.size() > 3) {
        text.erase(1, 1);   // the drive letter left out,
        text[1] = ' ';      // the colon a blank: " \"
        text += ' ';
      }
      std::string full = padded(text, layout.tree_width - 1);
      bool cur = rows[r] == current();
      write_at(row, layout.tree_left, full, COLOR_TEXT);
      // While the tree is active the highlight starts at the name, behind 1 column and 3 more for
      // each level, 7 for level 2. While a file window is active an arrow behind the name marks
      // the directory instead.
      if (cur && !file_window()) {
        size_t name_at = 1 + 3 * std::min<size_t>(tree.nodes.node_level(rows[r]), TREE_DRAWN_LEVELS);
        write_at(row, uint8_t(layout.tree_left + name_at), text.substr(std::min(name_at, text.size())), COLOR_HIGHLIGHT);
      } else if (cur) {
        size_t end = text.find_last_not_of(' ') + 1;
        write_at(row, uint8_t(layout.tree_left + end), "\x1B", COLOR_TEXT);
      }
      // Once the cursor's line stands, a waiting key cuts the rest short.
      if (cur && !uninterrupted && keys.key_waiting()) {
        // The bit was cleared before the drawing began, so it is set again for the next pass.
        request(REDRAW_TREE);
        return;
      }
    }
    std::optional<uint16_t> pos = tree_node_ordinal(tree.nodes, tree.root(), current());
    uint16_t count = uint16_t(visible_from(tree.root(), 0xFFFF).size());
    uint8_t thumb = tree_thumb_row(pos.value_or(1), count, tree_row, layout.tree_height);
    draw_scroll_bar(host, layout.tree_top, 1, layout.tree_height, SCROLL_THUMB, thumb, false);
  }

  void rebuild_file_list() {
    // Cleared here since commands and dispatch also call this directly; the next pass would build
    // the list a second time otherwise.
    pending &= uint16_t(~REDRAW_REBUILD_LIST);
    uint16_t count;
    if (screen_state & SCREEN_ALL_FILES) {
      // In a branch the current node limits the list; with branch_root_length 0 the whole archive
      // is listed, which also covers a branch begun at the root.
      count = build_window_list(tree, screen_state & SCREEN_TAGGED_ONLY ? ListKind::ARCHIVE_TAGGED : ListKind::ARCHIVE_MATCHING,
                                0, branch_root_length ? current() : 0);
      sort_window_list(tree, count);
    } else {
      count = build_window_list(tree, ListKind::DIRECTORY_MATCHING, current());
    }
    listed_node = current();
    list = lib::ScrollList{};
    list.item_count = count;
    list.columns = geometry.columns;
    list.rows = files_rows();
    list.left_column = layout.files_left;
    list.top_row = files_top();
    list.column_width = geometry.column_width;
    list.last_slot = uint16_t(list.rows * list.columns - 1);
    lib::list_reset(list);
  }

  void draw_file_list() {
    if (listed_node != current() || (pending & REDRAW_REBUILD_LIST)) rebuild_file_list();
    uint8_t top = files_top(), rows = files_rows();
    for (uint8_t r = 0; r < rows; ++r) write_at(uint8_t(top + r), layout.files_left, std::string(57, ' '), COLOR_TEXT);
    if (list.item_count == 0) {
      write_at(top, layout.files_left, " No Files!", COLOR_TEXT);
      draw_scroll_bar(host, top, 1, rows, SCROLL_THUMB, NO_THUMB, false);
      return;
    }
    for (uint16_t slot = 0; slot <= list.last_slot; ++slot) {
      uint16_t index = uint16_t(list.top_index + slot);
      if (index >= list.item_count) break;
      // Looks for a key at every second slot; what is already drawn stays until the next pass.
      if (slot > 0 && slot % 2 == 0 && !uninterrupted && keys.key_waiting()) {
        request(REDRAW_FILE_LIST);  // drawn again from the start
        return;
      }
      lib::ListPosition p = lib::list_item_position(list, slot);
      std::string text = format_file_entry(tree, tree.pool.list_slot(index), column_mode, separator, international);
      text.insert(0, 1, ' ');
      bool cur = slot == list.cursor_slot && file_window();
      write_at(p.row, p.column, text, cur ? COLOR_HIGHLIGHT : COLOR_TEXT);
    }
    uint8_t thumb = file_thumb_row(list.current_item(), list.item_count, uint8_t(list.cursor_slot % list.rows), rows);
    draw_scroll_bar(host, top, 1, rows, SCROLL_THUMB, thumb, false);
    if (file_window()) draw_current_file();
  }

  void draw_current_file() {
    if (!list.item_count) return;
    uint16_t r = tree.pool.list_slot(list.current_item());
    std::string entry = format_file_entry(tree, r, 0, separator, international);
    write_at(20, 62, entry.substr(0, 12) + "     ", COLOR_TEXT);
    write_at(21, 68, number11(tree.record_size(r)), COLOR_TEXT);
  }

  void draw_current_directory() {
    // In a file window rows 20 and 21 belong to the current file, drawn by draw_current_file.
    if (file_window()) return;
    directory_statistics(tree, current());
    write_at(21, 68, number11(tree.directory_totals.bytes), COLOR_TEXT);
    std::string name = current() == tree.root() ? "\\" : dotted_name(tree, current());
    write_at(20, 62, padded(name, 18), COLOR_TEXT);
  }

  void draw_statistics() {
    // Twelve characters fit; an arrow to the right shows that the specification goes on.
    bool long_spec = spec.text.size() > 12;
    write_at(3, 66, padded(spec.text.substr(0, 12), 12) + (long_spec ? "\x1A" : " "),
             spec.is_default() ? COLOR_TEXT : COLOR_HIGHLIGHT);
    write_at(6, 62, padded(logger->state.display_name, 12), COLOR_TEXT);
    write_at(7, 68, number11(logger->state.archive_size), COLOR_TEXT);
    // The screens of one directory show its own totals. Others use tree.totals, which holds the
    // archive's numbers or, after recompute_branch_totals, the branch's.
    bool directory = screen_state == SCREEN_DIRECTORY_FILES || screen_state == SCREEN_FILE_WINDOW;
    const FileTotals& f = directory ? tree.directory_totals : tree.totals;
    const std::pair<uint8_t, uint32_t> numbers[] = {{11, f.files}, {12, f.bytes}, {14, f.matching_files},
                                                    {15, f.matching_bytes}, {17, f.tagged_files}, {18, f.tagged_bytes}};
    for (auto [row, v] : numbers) write_at(row, 68, number11(v), COLOR_TEXT);
  }

  void draw_stats_title() {
    write_at(19, PANEL_COLUMN, file_window() ? " Current File      " : " Current Directory ", COLOR_FRAME);
    const char* title = screen_state == SCREEN_TREE            ? "ZIP Statistics"
                        : branch_root_length                   ? "ZIP Branch Stats"
                        : (screen_state & SCREEN_ALL_FILES)    ? "ZIP Showall Stats"
                                                               : "ZIP Directory Stats";
    std::string t = title;
    // Character 04h is a diamond in the PC set and marks a screen of tagged files.
    t += (screen_state & SCREEN_TAGGED_ONLY) ? '\x04' : ' ';
    write_at(9, PANEL_COLUMN, padded(t, 20), COLOR_FRAME);
  }

  void draw_path_line() {
    if (!has_paths) {
      write_at(1, 1, "  No Path ZIP  ", COLOR_FRAME);
      return;
    }
    write_at(1, 1, "  Path: ", COLOR_FRAME);
    uint16_t node = current();
    // A list over many directories can hold files from several of them, so the path comes from the
    // file under the cursor.
    if (file_window() && list.item_count) node = tree.word(tree.pool.list_slot(list.current_item()), AF_DIRECTORY);
    std::string title = archive_path_title(tree, logger->state.archive_path, node).value_or("");
    // The stored length counts the drive and colon, which the part of the title behind ": " leaves
    // out: a length of 6 for A:\SUB lowers four characters, giving \sub.
    if (branch_root_length) {
      // The part that names the branch root in lower case.
      size_t start = title.find(": ") + 2, n = branch_root_length - 2;
      for (size_t i = start; i < title.size() && i < start + n; ++i)
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = char(title[i] + 32);
    }
    write_at(1, 9, padded(title, 50), COLOR_FRAME);
  }

  // A sticky modifier outweighs the keys held down. In the BIOS shift byte 04h is Ctrl and 08h
  // Alt.
  uint8_t shown_modifier() const { return sticky ? sticky : uint8_t(machine.keyboard().shift_state() & 0x0C); }

  // The key check between drawing steps: a held Ctrl or Alt (or a new
  // screen) changes the hint lines at once, without a key; then one idle
  // poll, and whether a key waits.
  bool key_check() {
    if (clock_running && (shown_modifier() != hint_modifier || screen_state != hint_screen)) {
      host.host_screen_begin();
      draw_hint_lines();
      host.host_screen_end();
    }
    return keys.key_waiting();
  }

  void draw_hint_lines() {
    uint8_t shown = shown_modifier();
    hint_modifier = shown;
    hint_screen = screen_state;
    HintLine l = choose_hint_line(!file_window(), shown, has_paths, fully_logged);
    host.host_set_attribute(COLOR_FRAME);
    lib::draw_text_script(host, hint_script(l));
    // The zones are changed with the text, so a press on a word runs the key that word now shows.
    // handle_mouse reads the same zones.
    current_zones = hint_zones(l);
    command_line.swap_hot_zones(current_zones);
    if (screen_state == SCREEN_DIRECTORY_FILES && l == HintLine::ZIP_FILE) write_at(lines, 5, "more ", COLOR_TEXT);
  }

  void update_clock() {
    uint8_t tick = uint8_t(machine.clock().ticks() & 0xFE);  // bit 0 ignored: at most every two ticks
    // Ticks 100 and 101 both mask to 100, so the second draws nothing.
    if (tick == last_tick) return;
    last_tick = tick;
    host::HostDateTime now = host.host_get_date_time();
    std::string text = format_clock(now.year, now.month, now.day, now.hour, now.minute, now.second, international);
    write_at(1, 60, padded(text, 21), COLOR_FRAME);
  }

  // One idle pass in the fixed order; between the groups a waiting key
  // ends the pass (what is left stays pending for the next one).
  void run_pending_redraws() {
    struct Step {
      uint16_t bit;
      void (Manager::*draw)();
    };
    static constexpr Step GROUPS[3][3] = {
        {{REDRAW_FRAME, &Manager::draw_frame}, {REDRAW_TREE, &Manager::draw_tree}, {REDRAW_PATH_LINE, &Manager::draw_path_line}},
        {{REDRAW_STATISTICS, &Manager::draw_statistics}, {REDRAW_STATS_TITLE, &Manager::draw_stats_title},
         {REDRAW_FILE_LIST, &Manager::draw_file_list}},
        {{REDRAW_CURRENT_FILE, &Manager::draw_current_directory}, {REDRAW_HINT_LINES, &Manager::draw_hint_lines}, {0, nullptr}}};
    host.host_screen_begin();
    if (pending & REDRAW_UNINTERRUPTED) {
      static constexpr Step ORDER[] = {{REDRAW_FRAME, &Manager::draw_frame},
                                       {REDRAW_TREE, &Manager::draw_tree},
                                       {REDRAW_PATH_LINE, &Manager::draw_path_line},
                                       {REDRAW_FILE_LIST, &Manager::draw_file_list},
                                       {REDRAW_CURRENT_FILE, &Manager::draw_current_directory},
                                       {REDRAW_HINT_LINES, &Manager::draw_hint_lines},
                                       {REDRAW_STATISTICS, &Manager::draw_statistics},
                                       {REDRAW_STATS_TITLE, &Manager::draw_stats_title}};
      // Makes draw_tree and draw_file_list skip their key checks, so the requested parts are
      // complete when this returns.
      uninterrupted = true;
      for (const Step& s : ORDER)
        if (pending & s.bit) {
          // Cleared before the call, not after: a method that stops early asks for itself again,
          // and a later clear would lose that.
          pending &= uint16_t(~s.bit);
          (this->*s.draw)();
        }
      pending &= uint16_t(~REDRAW_UNINTERRUPTED);
      uninterrupted = false;
      update_clock();
      host.host_screen_end();
      return;
    }
    for (size_t g = 0; g < 3; ++g) {
      for (const Step& s : GROUPS[g])
        if (s.bit && (pending & s.bit)) {
          pending &= uint16_t(~s.bit);
          (this->*s.draw)();
        }
      // A key after the first or second group leaves the later bits pending. After the third there
      // is nothing left to put off.
      if (g < 2 && key_check()) break;
    }
    update_clock();
    host.host_screen_end();
  }

  // ---- Commands
  void tag_and_redraw() { request(REDRAW_FILE_LIST | REDRAW_STATISTICS); }

  bool file_move(bool (*move)(lib::ScrollList&)) {
    bool moved = move(list);
    request(REDRAW_FILE_LIST | REDRAW_PATH_LINE);
    return moved;
  }

  // False when the module is to end.
  bool run_command(ZipCommand c, uint16_t key) {
    // False tells main_loop through dispatch to leave. Mouse presses call in here directly and so
    // skip dispatch's checks and help topics.
    switch (c) {
      case ZipCommand::QUIT: return false;
      case ZipCommand::ESCAPE:
        // Esc leaves the module from the tree, or when there is no tree to go back to; from a file
        // window it first goes back.
        if (!has_paths || screen_state == SCREEN_TREE) return false;
        back_to_tree();
        break;
      case ZipCommand::CONTEXT_HELP: context_help(keys.help_context); break;
      case ZipCommand::TREE_UP: tree_up(); break;
      case ZipCommand::TREE_DOWN: tree_down(); break;
      case ZipCommand::TREE_HOME: while (tree_up()) {} break;
      case ZipCommand::TREE_END: while (tree_down()) {} break;
      case ZipCommand::TREE_PAGE_UP: tree_page_up(); break;
      case ZipCommand::TREE_PAGE_DOWN: tree_page_down(); break;
      case ZipCommand::TREE_PARENT:
        // From level 2 on the cursor steps up until it meets the parent; a directory directly
        // below the root stays.
        if (tree.nodes.node_level(current()) >= 2) {
          uint16_t parent = tree.nodes.node_parent(current());
          while (current() != parent && tree_up()) {
          }
        }
        break;
      case ZipCommand::TREE_CHILD: {
        std::optional<uint16_t> next = tree.nodes.node_next_visible(current());
        if (current() == tree.root() || (next && tree.nodes.node_level(*next) >= 2)) tree_down();
        break;
      }
      // Tab carries ASCII 09h and Shift+Tab does not, which gives the direction.
      case ZipCommand::SIBLING: tree_sibling(typed_ascii == 0x09); break;
      case ZipCommand::BRANCH:
      case ZipCommand::BRANCH_TAGGED: {
        if (!has_paths) break;
        std::string p = node_path_text(tree, current()).value_or("");
        // Three characters or fewer is the root A:\, whose branch is the whole archive; it needs
        // no totals of its own.
        branch_root_length = p.size() <= 3 ? 0 : uint16_t(p.size());
        host.host_set_output_mode(4);
        enter_screen(uint16_t(SCREEN_ALL_FILES | (c == ZipCommand::BRANCH_TAGGED ? SCREEN_TAGGED_ONLY : 0)));
        rebuild_file_list();
        if (list.item_count == 0) {
          // Zeroed first so back_to_tree does not work out totals that were never replaced.
          branch_root_length = 0;
          back_to_tree();
        } else if (branch_root_length) {
          recompute_branch_totals();
        }
        break;
      }
      case ZipCommand::LOG_MORE: if (!log_more()) return false; break;
      case ZipCommand::MENU_BAR: open_menu_bar(false); break;
      case ZipCommand::FOLD_BRANCH: tree.nodes.tree_toggle_branch(current()); request(REDRAW_TREE); break;
      case ZipCommand::FOLD_LEVELS: tree.nodes.tree_fold_children(current()); request(REDRAW_TREE); break;
      case ZipCommand::TREE_ENTER:
        if (!has_paths || list.item_count == 0) break;
        directory_statistics(tree, current());
        enter_screen(config().byte(CFG_BYPASS_SMALL) ? SCREEN_FILE_WINDOW : SCREEN_DIRECTORY_FILES);
        break;
      case ZipCommand::FILE_ENTER:
        if (!has_paths) break;
        // Enter leads from the small window to the large one and from there back to the tree.
        if (screen_state == SCREEN_DIRECTORY_FILES) enter_screen(SCREEN_FILE_WINDOW);
        else back_to_tree();
        break;
      case ZipCommand::BACK_TO_TREE: back_to_tree(); break;
      case ZipCommand::SHOWALL:
      case ZipCommand::ALL_TAGGED:
        if (!has_paths) break;
        branch_root_length = 0;
        host.host_set_output_mode(4);
        enter_screen(uint16_t(SCREEN_ALL_FILES | (c == ZipCommand::ALL_TAGGED ? SCREEN_TAGGED_ONLY : 0)));
        rebuild_file_list();
        if (list.item_count == 0) back_to_tree();
        break;
      case ZipCommand::FILE_UP: file_move(lib::list_cursor_up); break;
      case ZipCommand::FILE_DOWN: file_move(lib::list_cursor_down); break;
      case ZipCommand::FILE_LEFT: file_move(lib::list_column_left); break;
      case ZipCommand::FILE_RIGHT: file_move(lib::list_column_right); break;
      case ZipCommand::FILE_HOME:
        list.top_index = 0;
        list.cursor_slot = 0;
        request(REDRAW_FILE_LIST | REDRAW_PATH_LINE);
        break;
      case ZipCommand::FILE_END: while (lib::list_cursor_down(list)) {} request(REDRAW_FILE_LIST | REDRAW_PATH_LINE); break;
      // Moves one row less than the window holds, 9 for 10 rows.
      case ZipCommand::FILE_PAGE_UP: for (int i = 1; i < list.rows && lib::list_cursor_up(list); ++i) {} request(REDRAW_FILE_LIST); break;
      case ZipCommand::FILE_PAGE_DOWN: for (int i = 1; i < list.rows && lib::list_cursor_down(list); ++i) {} request(REDRAW_FILE_LIST); break;
      case ZipCommand::TAG_DIRECTORY:
      case ZipCommand::UNTAG_DIRECTORY:
        tag_directory(tree, c == ZipCommand::TAG_DIRECTORY ? TagOperation::TAG : TagOperation::UNTAG, current());
        // Moves on, so that repeated keys work through the directories one after the other.
        tree_down();
        tag_and_redraw();
        break;
      case ZipCommand::TAG_ARCHIVE:
      case ZipCommand::UNTAG_ARCHIVE:
        tag_archive(tree, c == ZipCommand::TAG_ARCHIVE ? TagOperation::TAG : TagOperation::UNTAG);
        tag_and_redraw();
        break;
      case ZipCommand::TAG_FILE:
      case ZipCommand::UNTAG_FILE:
      case ZipCommand::INVERT_FILE: {
        TagOperation op = c == ZipCommand::TAG_FILE ? TagOperation::TAG : c == ZipCommand::UNTAG_FILE ? TagOperation::UNTAG : TagOperation::INVERT;
        apply_tag(tree, op, tree.pool.list_slot(list.current_item()));
        lib::list_cursor_down(list);
        tag_and_redraw();
        break;
      }
      case ZipCommand::TAG_WINDOW:
      case ZipCommand::UNTAG_WINDOW:
      case ZipCommand::INVERT_WINDOW: {
        TagOperation op = c == ZipCommand::TAG_WINDOW ? TagOperation::TAG : c == ZipCommand::UNTAG_WINDOW ? TagOperation::UNTAG : TagOperation::INVERT;
        tag_window_list(tree, op, list.item_count);
        tag_and_redraw();
        break;
      }
      case ZipCommand::FILESPEC:
        if (filespec_command(host, *editor, *box, spec, tree)) request(REDRAW_REBUILD_LIST);
        request(REDRAW_FULL_FRAME | REDRAW_FILE_LIST | REDRAW_TREE | REDRAW_PATH_LINE);
        break;
      case ZipCommand::FILE_COLUMNS: {
        uint16_t item = list.current_item();
        column_mode = next_column_mode(column_mode);
        geometry = column_geometry(column_mode);
        list.columns = geometry.columns;
        list.column_width = geometry.column_width;
        // Going from 3 columns to 1 with 10 rows lowers last_slot from 29 to 9. Entry 25 with the
        // top at 0 then moves the top to 16 and the cursor to slot 9.
        list.last_slot = uint16_t(list.rows * list.columns - 1);
        // The same entry stays under the cursor.
        while (item - list.top_index > list.last_slot) ++list.top_index;
        list.cursor_slot = uint16_t(item - list.top_index);
        request(REDRAW_FILE_LIST);
        break;
      }
      case ZipCommand::EXTRACT:
      case ZipCommand::EXTRACT_TAGGED:
      case ZipCommand::EXTRACT_PATHS: {
        CommandContext cc = context();
        run_extract(cc, c == ZipCommand::EXTRACT ? ExtractKind::CURRENT
                        : c == ZipCommand::EXTRACT_TAGGED ? ExtractKind::TAGGED : ExtractKind::TAGGED_WITH_PATHS);
        request(REDRAW_HINT_LINES);
        break;
      }
      case ZipCommand::VIEW: {
        CommandContext cc = context();
        view_member(cc);
        break;
      }
      case ZipCommand::LIST_VIEW:
      case ZipCommand::ALT_LIST_VIEW: {
        CommandContext cc = context();
        list_view_command(cc, c == ZipCommand::ALT_LIST_VIEW, list.item_count);
        break;
      }
      case ZipCommand::DELETE:
      case ZipCommand::DELETE_TAGGED: {
        CommandContext cc = context();
        // With no member left there is nothing to show, so the module ends. Otherwise directories
        // may be gone and the tree position is rebuilt.
        if (run_delete(cc, c == ZipCommand::DELETE_TAGGED) == DeleteOutcome::ARCHIVE_EMPTY) return false;
        settle_tree_view();
        break;
      }
      case ZipCommand::PRINT: {
        CommandContext cc = context();
        print_catalog(cc, has_paths);
        break;
      }
      case ZipCommand::SORT_CRITERIA: {
        CommandContext cc = context();
        sort_criteria_dialog(cc);
        break;
      }
      default:
        (void)key;
        break;
    }
    return true;
  }

  // False when the module is to end.
  bool dispatch(uint16_t key) {
    typed_ascii = uint8_t(key);
    // A pass cut short by this key may have left the list to build.
    if ((pending & REDRAW_REBUILD_LIST) || listed_node != current()) rebuild_file_list();
    // The table follows the active window, so one key can mean different commands in the tree and
    // in the file list. A key without a record is ignored.
    const KeyTableRecord* r = find_key_command(file_window() ? file_key_table() : tree_key_table(), key);
    if (!r) return true;
    uint8_t shown = sticky ? sticky : uint8_t(machine.keyboard().shift_state() & 0x0C);
    if (shown == (MODIFIER_CTRL | MODIFIER_ALT)) return true;  // the about line: no key runs
    // Set before the command runs, so F1 in a prompt gives the command's own page; main_loop sets
    // the main topic again.
    keys.help_context = lib::help_topic(r->help[0], r->help[1]);
    if ((r->kind & KIND_NEEDS_LIST) && list.item_count == 0) return true;
    // Rule 2 needs a tagged file, and rule 3 paths in the archive as well. Without paths the key
    // is passed over silently; without tags the user is told.
    uint8_t rule = r->kind & 0x7F;
    if (rule == 3 && !has_paths) return true;
    if ((rule == 2 || rule == 3) && tagged_summary(tree, list.item_count).count == 0) {
      no_tagged_files();
      return true;
    }
    if (r->zones) keys.command_zones_on();
    bool go_on = run_command(r->command, key);
    keys.command_zones_off();
    // A sticky modifier lasts for one command. A key refused above returns earlier and leaves it
    // standing.
    sticky = 0;
    request(REDRAW_HINT_LINES);
    keys.help_context = HELP_MAIN;
    return go_on;
  }

  uint16_t run() {
    // Start-up.
    auto& t1 = link.tables().table1;
    // Table 1 need not end in a zero, so the length is limited to its size.
    std::string path(reinterpret_cast<const char*>(t1.data()), strnlen(reinterpret_cast<const char*>(t1.data()), t1.size()));
    // A second character other than a colon is the caller's sign to list the archive and end; the
    // colon is then put in to make a drive path of it.
    list_view_only = path.size() >= 2 && path[1] != ':';
    if (list_view_only) path[1] = ':';
    lines = host.host_get_screen_size().rows;
    dos.set_break_flag(0);
    if (!set_up_archive_tree(tree)) return ZIP_RESULT_NO_MEMORY;
    layout = compute_window_layout(lines);
    geometry = column_geometry(column_mode);
    fixed_paging = config().byte(CFG_TREE_PAGING) == 0xFF;
    separator = char(config().byte(CFG_SEPARATOR) ? config().byte(CFG_SEPARATOR) : '.');
    international = config().byte(CFG_INTERNATIONAL);
    spec.day_first = international & 0x01;
    init_filespec(spec);
    tree.apply_filespec = [this](uint16_t r) { apply_filespec(spec, tree, r); };
    uint8_t criterion = config().byte(CFG_SORT_CRITERION);
    tree.sort.set_criterion(criterion == 1 ? SORT_EXTENSION : criterion == 2 ? SORT_DATE : criterion == 3 ? SORT_SIZE : SORT_NAME);
    if (config().byte(CFG_SORT_ORDER) == 0) tree.sort.toggle_order();
    tree.sort.set_path_order(config().byte(CFG_OPTIONS) & 0x10);
    mouse_present = read_mouse_state(host).present();
    // Table 3 is cleared for this run and put back after it, also when the log fails.
    std::array<uint8_t, 16> saved_table3 = link.tables().table3;
    link.tables().table3.fill(0);

    logger->state.archive_path = path;
    logger->list_view_only = list_view_only;
    uint16_t logged = logger->log_archive();
    uint16_t result = 0;
    // A log cancelled in the engine's scan has another value and goes on to the windows with the
    // members filed so far.
    if (logged == LOG_FAILED) {
      result = ZIP_RESULT_NOT_LOGGED;
    } else if (list_view_only) {
      // The whole archive listed, shown, and the module ends.
      uint16_t count = build_window_list(tree, ListKind::ARCHIVE_MATCHING, 0);
      sort_window_list(tree, count);
      CommandContext cc = context();
      list_view_command(cc, false, count);
    } else {
      has_paths = logger->state.has_paths;
      fully_logged = logger->state.complete;
      host.host_set_output_mode(0);
      main_loop();
    }
    link.tables().table3 = saved_table3;
    logger->close_archive();
    return result;
  }

  void main_loop() {
    tree.set_current_node(tree.root());
    tree_top = tree.root();
    tree_row = 1;
    directory_statistics(tree, tree.root());
    enter_screen(has_paths ? SCREEN_TREE : SCREEN_FILE_WINDOW);
    request(REDRAW_HINT_LINES | REDRAW_STATISTICS | REDRAW_STATS_TITLE | REDRAW_CURRENT_FILE);
    clock_running = true;
    for (;;) {
      keys.help_context = HELP_MAIN;
      keys.command_zones_off();
      // An empty file window has nothing to steer. While a rebuild is pending the count is that of
      // the old list, so the test waits.
      if (list.item_count == 0 && file_window() && has_paths && !(pending & REDRAW_REBUILD_LIST)) back_to_tree();
      run_pending_redraws();
      if (!key_check()) {
        // The mouse is asked when no key waits, and the idle poll runs when there was no press.
        if (!handle_mouse()) keys.poll_idle();
        continue;
      }
      uint16_t key = keys.get_key();
      if (key == 0) continue;
      // Scan code 3Eh is F4: it steps the modifier and does not reach dispatch.
      if ((key >> 8) == 0x3E) {
        sticky = cycle_modifier(sticky, machine.keyboard().shift_state());
        request(REDRAW_HINT_LINES);
        continue;
      }
      // Changes the key before the lookup, so F4 and a plain key can find the record of the real
      // combination.
      key = apply_sticky_modifier(key, sticky);
      if (!dispatch(key)) return;
    }
  }
};

}  // namespace

uint16_t archive_manager_main(lib::ModuleLink& link) {
  dos::Dos* d = link.dos();
  if (!d) return ZIP_RESULT_NO_MEMORY;
  // Lives on the stack for the whole run, which keeps the addresses captured by its hooks valid.
  Manager m(link, *d, dos::run_context().machine());
  return m.run();
}

}  // namespace vxr::zip
