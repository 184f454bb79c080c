// The editor's commands: add, delete, move, rename, undo, fold and expand,
// import, quit to DOS, help, the pull-down menus, and running an item or a
// DOS command through the batch file.
#include <algorithm>

#include <span>

#include "lib/help_handoff.h"
#include "lib/help_lines.h"
#include "menu/batch_file.h"
#include "menu/menu_editor.h"
#include "platform/bios/keys.h"
#include "zip/manager/module_services.h"

namespace vxr::menu {

namespace {

constexpr size_t CFG_QUIET = 0xFD;
// With this bit set, context_help beeps where it would otherwise show its error box.
constexpr uint8_t QUIET_OVERLAY = 0x08;
// Adding and renaming share this key, so a description typed in one is offered to the other's
// history as well.
constexpr char DESCRIPTION_HISTORY[] = "md=";
constexpr char COMMAND_HISTORY[] = "mx=";
constexpr uint16_t MENU_HELP_LINES = 7;  // the menu's section of vxr_help.pd0

// Each entry carries the key word of its shortcut, scan code in the high byte and character in the
// low one, so a choice from the menu comes back as that key: 0x1071 is the Q key with 'q', 0x2D00
// is Alt+X with no character.
constexpr PullItem VEXAR_ITEMS[] = {{" Help              F1 ", 'H', bios::KW_F1},
                                    {" Dos commands   Alt+X ", 'D', 0x2D00},
                                    {" Exit to DOS    Alt+Q ", 'E', 0x1000},
                                    {" Quit to Vexar      Q ", 'Q', 0x1071}};
constexpr PullItem EDIT_ITEMS[] = {{" Undo changes ", 'U', 0x1675}, {" Add item     ", 'A', 0x1E61},
                                   {" Delete items ", 'D', 0x2064}, {" Move item    ", 'M', 0x326D},
                                   {" Rename item  ", 'R', 0x1372}, {" Edit script  ", 'E', 0x1265}};
constexpr PullItem SCRIPT_VEXAR_ITEMS[] = {{" Help       F1 ", 'H', bios::KW_F1}, {" Quit edit     ", 'Q', bios::KW_ESC}};
// Two entries begin with "Copy"; the scrap one takes 'o' as its hot letter because 'C' belongs to
// "Copy line".
constexpr PullItem SCRIPT_EDIT_ITEMS[] = {{" Undo changes     ", 'U', 0x1675}, {" Copy to scrap    ", 'o', 0x186F},
                                          {" Paste from scrap ", 'P', 0x1970}, {" Copy line        ", 'C', 0x2E63},
                                          {" Delete line      ", 'D', 0x2064}, {" Edit line        ", 'E', 0x1265},
                                          {" Insert line      ", 'I', 0x1769}, {" Move line        ", 'M', 0x326D}};
constexpr PullItem SCRIPT_ITEM_ITEMS[] = {{" Rename item        ", 'R', 0x1372},
                                          {" Next item      TAB ", 'N', bios::KW_TAB},
                                          {" Prev item  BACKTAB ", 'P', bios::KW_SHIFT_TAB}};
constexpr uint16_t SCRIPT_HELP_LINES = 8;
constexpr PullItem OPTION_ITEMS[] = {{" Graphics toggle    ", 'G', 0x2267},
                                     {" Expand 1 level   + ", 'x', 0x0D2B},
                                     {" Expand branch    * ", 'b', 0x092A},
                                     {" Collapse branch  - ", 'C', 0x0C2D}};

void fill(lib::PullDownMenu& m, std::span<const PullItem> items) {
  m.items.clear();
  for (const PullItem& p : items) {
    lib::MenuItem it;
    it.text = p.text;
    it.command = p.key;
    // The search minds case and takes the first match: 'b' in " Expand branch    * " gives offset
    // 8. A letter that isn't in the text leaves the item without a hot letter.
    size_t at = std::string_view(p.text).find(p.hot);
    it.hot = at == std::string_view::npos ? lib::MI_NO_HOT : uint8_t(at);
    m.items.push_back(it);
  }
}

}  // namespace

std::optional<uint16_t> MenuEditor::run_pull_down(const std::vector<std::pair<const char*, std::span<const PullItem>>>& bar_menus,
                                                  uint16_t help_section) {
  // Sized in full before the loop because the bar keeps pointers to these elements; growing the
  // vector later would leave them dangling.
  std::vector<lib::PullDownMenu> drops(bar_menus.size());
  lib::PullDownMenu bar;
  for (size_t i = 0; i < bar_menus.size(); ++i) {
    fill(drops[i], bar_menus[i].second);
    bar.items.push_back({1, bar_menus[i].first, 0, &drops[i]});
  }
  lib::MenuHooks hooks;
  hooks.open_close = [this] { zip::clear_menu_help_area(host); };
  lib::HelpLines help_lines(host, link_.config(), help_section, 12000);
  lib::PullDownMenus menus(host, &help_lines, hooks);
  // The context is 0 while the menus run, which makes context_help return at once, and is put back
  // afterwards.
  uint16_t help = keys_.help_context;
  keys_.help_context = 0;
  menus.layout_bar(bar);
  menus.pd_draw_bar(bar);
  int32_t chosen = menus.pd_run(bar, false);
  keys_.help_context = help;
  // Zero, negative values and 0xFFFF all count as nothing chosen; anything else is the key word of
  // the item picked.
  if (chosen > 0 && chosen != 0xFFFF) return uint16_t(chosen);
  return std::nullopt;
}

std::optional<uint16_t> MenuEditor::pull_down() {
  std::vector<std::pair<const char*, std::span<const PullItem>>> bar = {{" Vexar ", VEXAR_ITEMS}};
  // Without the right to edit, the bar goes straight from Vexar to Options.
  if (may_edit_) bar.push_back({" Edit ", EDIT_ITEMS});
  bar.push_back({" Options ", OPTION_ITEMS});
  return run_pull_down(bar, MENU_HELP_LINES);
}

std::optional<uint16_t> MenuEditor::script_pull_down() {
  return run_pull_down({{" Vexar ", SCRIPT_VEXAR_ITEMS}, {" Edit ", SCRIPT_EDIT_ITEMS}, {" Item ", SCRIPT_ITEM_ITEMS}},
                       SCRIPT_HELP_LINES);
}

// The item is made before its description is asked for, so the outline already shows its place
// behind the prompt. Every way out after that point must either keep it or delete it and move the
// view back.
void MenuEditor::add_item() {
  if (tree_.free_blocks() < ADD_RESERVE_BLOCKS) return show_message(MSG_OUT_OF_MEMORY);
  uint16_t cur = view_.current;
  if (tree_.level(cur) > MAX_ADD_LEVEL) return show_message(MSG_TOO_DEEP);
  // A new child of a folded item would sit hidden.
  if (tree_.flags(cur) & MN_FOLDED) tree_.nodes().tree_toggle_branch(cur);
  std::optional<uint16_t> n = tree_.node_add_first_child(cur);
  if (!n) return show_message(MSG_OUT_OF_MEMORY);
  // The new first child sits directly below its parent, so one step down makes it current; the
  // failure paths undo this with view_up.
  view_down(tree_, view_);
  draw_outline();
  std::string text;
  if (!ask_line("", "Enter item description", text, DESCRIPTION_KEPT, DESCRIPTION_FIELD, DESCRIPTION_HISTORY) ||
      text.empty()) {
    tree_.node_delete(*n);
    view_up(tree_, view_);
    view_settle(tree_, view_);
    return;
  }
  if (!tree_.set_item_text(*n, {text, {}})) {
    tree_.node_delete(*n);
    view_up(tree_, view_);
    return show_message(MSG_OUT_OF_MEMORY);
  }
  // Reached only when the item stays, so a cancelled add doesn't mark the menu as changed.
  save_.structure_changed = true;
}

// The whole branch goes, not just the item named in the question.
void MenuEditor::delete_item() {
  uint16_t cur = view_.current;
  if (cur == tree_.root()) return show_message(MSG_DELETE_FIRST);
  if (!ask_yes_no("DELETE item: " + tree_.item_text(cur).description, "Delete this item?")) return;
  // Looked up before the delete, while the current item still exists to search from.
  std::optional<uint16_t> above = tree_.nodes().node_prev_visible(cur);
  tree_.delete_branch(cur);
  view_.current = above ? *above : tree_.root();
  // The bar goes up a row with the selection, unless it is already on the first one.
  if (view_.row > view_.first_row) --view_.row;
  view_settle(tree_, view_);
  save_.structure_changed = true;
}

// Each arrow key changes the tree at once. Enter and Esc both just end the loop, so Esc doesn't
// take back moves already made.
void MenuEditor::move_item() {
  uint16_t cur = view_.current;
  if (cur == tree_.root()) return show_message(MSG_MOVE_FIRST);
  for (;;) {
    draw_outline();
    host.host_draw_box(uint8_t(rows_ - 2), 24, rows_, 57, 2, ' ', 4, 5);
    host.host_set_attribute(5);
    host.host_write_chars_at("Arrows move the item tree", uint8_t(rows_ - 1), 28);
    uint16_t k = keys_.get_key();
    bool moved = false;
    uint16_t line = view_cursor_line(tree_, view_);
    if (k == bios::KW_UP) moved = tree_.move_branch_up(cur);
    else if (k == bios::KW_DOWN) moved = tree_.move_branch_down(cur);
    else if (k == bios::KW_LEFT) moved = tree_.move_branch_left(cur);
    else if (k == bios::KW_RIGHT) moved = tree_.move_branch_right(cur);
    else if (k == bios::KW_ENTER || k == bios::KW_ESC) break;
    else if (k != 0) keys_.error_beep();
    if (moved) {
      save_.structure_changed = true;
      // The bar goes with the item.
      int row = int(view_.row) + int(view_cursor_line(tree_, view_)) - int(line);
      view_.row = uint16_t(std::clamp(row, int(view_.first_row), int(view_.last_row)));
      view_settle(tree_, view_);
    }
  }
  draw_screen();
}

void MenuEditor::rename_item() {
  uint16_t cur = view_.current;
  std::string text = tree_.item_text(cur).description;
  if (!ask_line("", "Enter item description", text, DESCRIPTION_KEPT, DESCRIPTION_FIELD, DESCRIPTION_HISTORY) ||
      text.empty())
    return;
  // The full text is read and only its description replaced, so the script lines are written back
  // unchanged.
  ItemText t = tree_.item_text(cur);
  t.description = text;
  if (!tree_.set_item_text(cur, t)) return show_message(MSG_OUT_OF_MEMORY);
  save_.structure_changed = true;
}

void MenuEditor::undo_changes() {
  if (!ask_yes_no("UNDO", "Throw away changes in VexarMenu?")) return;
  // The changes are dropped by reading the menu again; the screen is redrawn only if that
  // succeeds.
  if (read_menu()) draw_screen();
}

// Folding and then unfolding opens the branch, as in expand_branch; toggling the direct children
// that have children of their own then folds them, which leaves one level showing.
void MenuEditor::expand_level() {
  uint16_t cur = view_.current;
  if (tree_.children(cur) == 0) return;
  auto& nodes = tree_.nodes();
  if (!(tree_.flags(cur) & MN_FOLDED)) nodes.tree_toggle_branch(cur);
  nodes.tree_toggle_branch(cur);
  uint8_t l = tree_.level(cur);
  // The walk ends at the first item no deeper than the current one, which is where the branch
  // ends, or at 0 after the last item. For a current item at level 1, items at level 2 are toggled
  // and those at level 3 passed over.
  for (uint16_t n = tree_.next(cur); n != 0 && tree_.level(n) > l; n = tree_.next(n))
    if (tree_.level(n) == l + 1 && tree_.children(n) != 0) nodes.tree_toggle_branch(n);
}

void MenuEditor::expand_branch() {
  uint16_t cur = view_.current;
  if (tree_.children(cur) == 0) return;
  // An open branch may still hold folded parts, so it is folded first; the next toggle then starts
  // from the same state in either case.
  if (!(tree_.flags(cur) & MN_FOLDED)) tree_.nodes().tree_toggle_branch(cur);
  tree_.nodes().tree_toggle_branch(cur);
}

void MenuEditor::collapse_branch() {
  uint16_t cur = view_.current;
  // The flag must be tested, because toggling a branch that is already folded would open it.
  if (tree_.children(cur) != 0 && !(tree_.flags(cur) & MN_FOLDED)) tree_.nodes().tree_toggle_branch(cur);
}

// Makes the same checks as add_item, then adds an empty child for import_file to fill.
void MenuEditor::import_menu() {
  if (tree_.free_blocks() < ADD_RESERVE_BLOCKS) return show_message(MSG_OUT_OF_MEMORY);
  uint16_t cur = view_.current;
  if (tree_.level(cur) > MAX_ADD_LEVEL) return show_message(MSG_TOO_DEEP);
  if (tree_.flags(cur) & MN_FOLDED) tree_.nodes().tree_toggle_branch(cur);
  std::optional<uint16_t> n = tree_.node_add_first_child(cur);
  if (!n) return show_message(MSG_OUT_OF_MEMORY);
  view_down(tree_, view_);
  if (!import_file(*n)) {
    // Nothing came in: the empty item goes again.
    tree_.delete_branch(*n);
    view_up(tree_, view_);
    view_settle(tree_, view_);
    return;
  }
  save_.structure_changed = true;
}

bool MenuEditor::quit_to_dos() {
  if (!ask_yes_no("QUIT", "Quit Vexarium and return to DOS?")) return false;
  // Set only after a yes; a refusal leaves the table untouched and returns false.
  link_.tables().table3[0] = 1;
  return true;
}

void MenuEditor::context_help() {
  if (keys_.help_context == 0) return;
  std::string_view m = zip::run_context_help(link_, keys_.help_context);
  // An empty result means help ran without an error, and the screen must be drawn again; otherwise
  // the result is the message to report.
  if (m.empty()) {
    draw_screen();
    return;
  }
  if (link_.config().byte(CFG_QUIET) & QUIET_OVERLAY) {
    keys_.error_beep();
    return;
  }
  show_text_box("Error:", m);
}

// The file is written first, and the path and result code are set only once that has succeeded.
// The return value tells the caller whether there is something to run.
bool MenuEditor::hand_over(const std::vector<std::string>& lines) {
  auto [major, minor] = dos_.version();
  std::string path = batch_file_path(host.host_query_work_directory(), link_.config());
  uint16_t err = write_batch_file(dos_, path, batch_text(major, minor, lines));
  // Code 0x27 is also what write_batch_file gives for a short write. Path not found (3), access
  // denied (5) and file exists (0x50) are reported as a failed create, the rest as a failed write.
  if (err != 0) {
    // Nothing is handed over: the host would run a file that is not whole.
    show_message(err == 0x27 ? MSG_DISK_FULL : err == 5 || err == 3 || err == 0x50 ? MSG_CREATE_FILE : MSG_WRITE_FAILURE);
    return false;
  }
  host.host_file_changed(path);
  auto& t2 = link_.tables().table2;
  // Clearing the table first removes any longer path left from before, and copying at most size
  // minus one bytes keeps a zero at the end.
  t2.fill(0);
  std::copy_n(path.begin(), std::min(path.size(), t2.size() - 1), t2.begin());
  result_ = lib::RESULT_MENU_BATCH;
  return true;
}

bool MenuEditor::run_item() {
  uint16_t cur = view_.current;
  ItemText t = tree_.item_text(cur);
  // A folded item with children is opened instead of run, even if it has a script; running it
  // takes a second call once it is open.
  if (tree_.children(cur) != 0 && (tree_.flags(cur) & MN_FOLDED)) {
    tree_.nodes().tree_toggle_branch(cur);
    return false;
  }
  // Trailing empty lines don't count, so a script of nothing but empty lines hands over nothing.
  size_t count = script_line_count(t.lines);
  if (count == 0) return false;
  t.lines.resize(count);
  return hand_over(t.lines);
}

bool MenuEditor::run_dos_command() {
  std::string line;
  if (!ask_line("DOS command: ", "Enter DOS command line", line, COMMAND_FIELD, 74, COMMAND_HISTORY) ||
      line.empty())
    return false;
  // The line goes through batch_text like a script line, so "!!" splits it too: "cd games!!dir"
  // becomes two batch lines.
  return hand_over({line});
}

}  // namespace vxr::menu
