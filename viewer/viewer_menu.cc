// The viewer's pull-down menus (F10, or a click on the title row): one bar
// a command-bar context, each item's command the key the loop then runs.
#include <vector>

#include "lib/help_lines.h"
#include "lib/pull_down_menu.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

// The viewer's section of the help-line file, and the room it may take.
constexpr uint16_t VIEWER_HELP_LINES = 2;
constexpr size_t HELP_LINE_BUFFER = 12000;

using lib::MenuItem;
using lib::PullDownMenu;

MenuItem item(uint8_t hot, const char* text, uint16_t key) { return {hot, text, key}; }
MenuItem separator() { return {lib::MI_NO_HOT, "", 0, nullptr, lib::MI_SEPARATOR}; }

// The five menus' drop-downs; the contexts take the ones they show.
struct ViewerMenus {
  PullDownMenu vexar, bookmark, edit, tagged_edit, hex_edit, view, formatted_view, titled_view, tagged_view;
  PullDownMenu bar;

  ViewerMenus() {
    vexar.items = {item(1, " Help       F1 ", 0x3B00), separator(), item(1, " Quit view   Q ", 0x011B)};
    for (int n = 1; n <= 5; ++n) {
      static const char* gotos[] = {" Goto mark 1      F2 ", " Goto mark 2      F3 ", " Goto mark 3      F4 ",
                                    " Goto mark 4      F5 ", " Goto mark 5      F6 "};
      bookmark.items.push_back(item(11, gotos[n - 1], uint16_t((0x3B + n) << 8)));
    }
    bookmark.items.push_back(separator());
    for (int n = 1; n <= 5; ++n) {
      static const char* sets[] = {" Set mark 1   Alt+F2 ", " Set mark 2   Alt+F3 ", " Set mark 3   Alt+F4 ",
                                   " Set mark 4   Alt+F5 ", " Set mark 5   Alt+F6 "};
      bookmark.items.push_back(item(lib::MI_NO_HOT, sets[n - 1], uint16_t((0x68 + n) << 8)));
    }
    const MenuItem gather = item(1, " Gather...         G ", 0x2247);
    const MenuItem search = item(1, " Search...        F9 ", 0x4300);
    const MenuItem again = item(8, " Search again  Space ", 0x3920);
    edit.items = {gather, search, again};
    tagged_edit.items = {gather, item(1, " Next file         N ", 0x314E), item(1, " Search...         S ", 0x4300), again};
    hex_edit.items = {gather, item(1, " Hex edit          H ", 0x1245), search, again};
    const MenuItem ascii = item(1, " Ascii      A ", 0x1E41), dump = item(1, " Dump       D ", 0x2044),
                   formatted = item(1, " Formatted  F ", 0x2146), hex = item(1, " Hex        H ", 0x2348),
                   wrap = item(1, " Word wrap  W ", 0x1157), mask = item(1, " Mask       M ", 0x324D);
    view.items = {ascii, dump, formatted, hex, wrap, separator(), mask};
    formatted_view.items = {ascii, dump, hex, wrap};
    titled_view.items = {ascii, dump, hex, wrap, separator(), mask};
    tagged_view.items = titled_view.items;
  }

  PullDownMenu& for_context(const Viewer& v) {
    const uint8_t flags = v.link.tables().table3[T3_FLAGS];
    PullDownMenu* e = &edit;
    PullDownMenu* w = &view;
    if (flags & T3_TAGGED) e = &tagged_edit, w = &tagged_view;
    else if (v.pair_state == 1 || v.formatted_view) w = &formatted_view;
    else if (v.mode() == VIEW_HEX && v.config().hex_edit_allowed() && !(flags & T3_TITLED)) e = &hex_edit;
    else if (flags & T3_TITLED) w = &titled_view;
    bar.items = {{1, " Vexar ", 0, &vexar}};
    if (!(flags & T3_TAGGED)) bar.items.push_back({1, " Bookmark ", 0, &bookmark});
    bar.items.push_back({1, " Edit ", 0, e});
    bar.items.push_back({1, " View ", 0, w});
    bar.laid_out = false;
    return bar;
  }
};

}  // namespace

uint16_t view_menu(Viewer& v) {
  if (v.embedded) return 0;
  host::HostServices& h = v.host;
  h.host_pointer_hide();
  // The title row's cells, put back after the menu.
  std::vector<uint8_t> row(160);
  h.host_read_cells(0, row);
  ViewerMenus menus;
  // The items' help lines from the program directory's "vxr_help.pd0", when it has the viewer's section.
  lib::HelpLines lines(h, v.config(), VIEWER_HELP_LINES, HELP_LINE_BUFFER);
  const bool have_lines = lines.load_help_lines();
  lib::PullDownMenus pd(h, have_lines ? &lines : nullptr);
  const int32_t chosen = pd.pd_run(menus.for_context(v), false);
  h.host_write_cells(row, 0);
  v.redraw = true;
  draw_frame(v);
  return chosen > 0 ? uint16_t(chosen) : 0;
}

}  // namespace vxr::viewer
