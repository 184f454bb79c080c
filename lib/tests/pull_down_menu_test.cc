#include "lib/pull_down_menu.h"

#include <gtest/gtest.h>

#include "host/tests/host_rig.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

namespace {

struct Menus {
  PullDownMenu file, view, bar;
  Menus() {
    file.items = {{0, "Display    ", 0x4464}, {0, "Eight", 0x0038, nullptr, 0},
                  {MI_NO_HOT, "", 0, nullptr, MI_SEPARATOR}, {0, "Print", 0x5070, nullptr, MI_DISABLED},
                  {0, "Help\tF1", 0x3B00}, {0, "Quit", 0x5171}};
    view.items = {{0, "Hex   ", 0x4868}, {0, "Ascii", 0x4161}};
    bar.items = {{1, " File ", 0, &file}, {1, " View ", 0, &view}};
  }
};

struct MenuRig {
  HostRig rig;
  int ticks = 0;
  PullDownMenus menus;
  explicit MenuRig(const std::string& script, uint8_t pulldown_options = 0)
      : rig(25, script), menus(*rig.host, nullptr, hooks()) {
    rig.arena.wr8(mem::linear(mem::IFACE_SEG, uint16_t(mem::IFACE_CONFIG_OFF + CFG_PULLDOWN_OPTIONS)),
                  pulldown_options);
  }
  MenuHooks hooks() {
    MenuHooks h;
    h.wait_tick = [this] { ++ticks; };
    return h;
  }
};

}  // namespace

TEST(PullDownMenu, ShadowAttributeRules) {
  struct Case {
    uint8_t under, shadow;
  } cases[] = {{0x1F, 0x07}, {0x9E, 0x16}, {0x70, 0x07}, {0xF7, 0x70}, {0x08, 0x07}, {0x4C, 0x04}};
  for (const Case& c : cases) EXPECT_EQ(shadow_attribute(c.under), c.shadow) << int(c.under);
}

TEST(PullDownMenu, KeysInADropDown) {
  HostRig rig;
  PullDownMenus pd(*rig.host);
  Menus m;
  pd.layout_drop_down(m.file, 3, 3);
  struct Case {
    uint16_t start, key;
    int result;
    uint16_t current;
  } cases[] = {
      {5, 0x2064, PD_CHOSEN, 0},     // "d"
      {5, 0x2044, PD_CHOSEN, 0},     // "D"
      {5, 0x0938, PD_CHOSEN, 1},     // "8" on the main row chooses the 0038h item
      {1, 0x4838, PD_MOVED, 0},      // keypad 8 with NumLock moves up
      {0, 0x4800, PD_MOVED, 5},      // Up at the first wraps to the last
      {5, 0x5000, PD_MOVED, 0},      // Down at the last wraps to the first
      {1, 0x5000, PD_MOVED, 4},      // the separator and the disabled item are skipped
      {4, 0x4800, PD_MOVED, 1},
      {3, 0x4900, PD_MOVED, 0},      // PgUp: the first selectable
      {0, 0x4F00, PD_MOVED, 5},      // End: the last selectable
      {0, 0x3920, PD_MOVED, 1},      // Space is Down
      {0, 0x3B00, PD_NOTHING, 0},    // F1 asks for the descriptions
      {0, 0x2368, PD_CHOSEN, 4},     // the F1 item by its hot letter
      {0, 0x1970, PD_NOTHING, 3},    // "p": a disabled item becomes current, not chosen
      {2, 0x1C0D, PD_NOTHING, 2},    // Enter on a separator
      {0, 0x4B00, PD_PREVIOUS, 0},
      {0, 0x4D00, PD_NEXT, 0},
      {0, 0x011B, PD_CANCEL, 0},
      {0, 0x2D78, PD_NOTHING, 0},    // "x": no item
  };
  for (const Case& c : cases) {
    m.file.current = c.start;
    pd.help_request = 0;
    EXPECT_EQ(pd.pd_menu_key(m.file, c.key), c.result) << std::hex << c.key;
    EXPECT_EQ(m.file.current, c.current) << std::hex << c.key;
  }
  m.file.current = 0;
  pd.pd_menu_key(m.file, 0x3B00);
  EXPECT_EQ(pd.help_request, -1);
}

TEST(PullDownMenu, RunByKeyChoosesAndFlashesWithTheOption) {
  for (bool flash : {false, true}) {
    MenuRig r("key Right; type \"a\"", flash ? PULLDOWN_FLASH : 0);
    Menus m;
    EXPECT_EQ(r.menus.pd_run(m.bar, false), 0x4161);
    EXPECT_EQ(r.ticks, flash ? 4 : 0);
  }
}

TEST(PullDownMenu, TheBoxItsShadowAndTheScreenAfter) {
  MenuRig r("key Down Down Esc");
  Menus m;
  for (int row = 1; row <= 25; ++row) {
    r.rig.host->host_goto(uint8_t(row), 1);
    r.rig.host->host_write_string(std::string(80, '.'));
  }
  std::string before = r.rig.cells();
  bool checked = false;
  MenuHooks hooks;
  hooks.idle = [&] {
    if (checked) return;
    checked = true;
    // Box from row 2, column 2 to row 9 (six items), its text and its shadow.
    EXPECT_EQ(r.rig.row_text(2).substr(1, 13), "┌───────────┐") << r.rig.row_text(2);
  };
  PullDownMenus pd(*r.rig.host, nullptr, hooks);
  (void)pd;
  EXPECT_EQ(r.menus.pd_run(m.bar, false), -1);
  EXPECT_EQ(r.rig.cells().substr(160), before.substr(160));  // all but the bar is as it was
  EXPECT_NE(r.rig.row_text(1).find(" File   View "), std::string::npos) << r.rig.row_text(1);
}

TEST(PullDownMenu, TooLargeADropDownShowsPdSize) {
  MenuRig r("");
  PullDownMenu big, bar;
  for (int i = 0; i < 30; ++i) big.items.push_back({0, std::string(30, 'x'), uint16_t(0x4100 + i)});
  bar.items = {{1, " Big ", 0, &big}};
  EXPECT_EQ(r.menus.pd_run(bar, false), -1);
  EXPECT_NE(r.rig.row_text(3).find(" PD SIZE "), std::string::npos);
}

TEST(PullDownMenu, MouseReleaseOverAnItemChoosesIt) {
  // Press on the View title, drag to its second item, release there.
  MenuRig r("down left; mouse 1 9; mouse 4 11; up left");
  Menus m;
  r.rig.m->mouse().move_to_cell(0, 8);
  EXPECT_EQ(r.menus.pd_run(m.bar, true), 0x4161);
}
