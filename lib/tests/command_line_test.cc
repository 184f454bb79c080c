#include "lib/command_line.h"

#include <gtest/gtest.h>

#include "lib/script_image.h"
#include "host/tests/host_rig.h"
#include "platform/bios/keys.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

namespace {

// The file specification prompt: four zones on the bottom line, one field.
ScriptImage prompt_image() {
  ScriptBuilder b;
  b.label("zones").zones({{2, 41, 51, ZONE_KEY_HISTORY},
                          {2, 52, 59, bios::KW_ENTER},
                          {2, 60, 68, bios::KW_F1},
                          {2, 69, 80, bios::KW_ESC}});
  b.label("fields").fields({{21, 0xFD, 58}});
  b.label("prompt").go(1, 0xFD).label_color().text("FILE SPEC: ");
  b.go(41, 0xFF).key_color().text("\x18 history ").text(" ok ").text(" F1 help ").text(" ESC cancel ").end();
  b.label("value").cstring("*.TXT");
  b.label("mark").key_color().text(">>").end();
  return b.build();
}

}  // namespace

TEST(CommandLine, HitTestCountsRowsFromTheBottom) {
  ScriptImage img = prompt_image();
  ScriptRef zones = img.at("zones");
  std::optional<ZoneHit> hit = find_hot_zone(zones, 25, 24, 72);  // column 73 of the bottom line
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, (ZoneHit{bios::KW_ESC, 25, 69, 12}));
  EXPECT_FALSE(find_hot_zone(zones, 25, 24, 39));  // column 40
  EXPECT_FALSE(find_hot_zone(zones, 25, 23, 72));  // the line above
  EXPECT_EQ(find_hot_zone(zones, 25, 24, 40)->key, ZONE_KEY_HISTORY);
  // On 50 lines, zone code 1 is line 49.
  ScriptBuilder b;
  b.label("z").zones({{1, 1, 10, 0x1234}, {0, 1, 80, 0x5678}});
  ScriptImage i2 = b.build();
  EXPECT_EQ(find_hot_zone(i2.at("z"), 50, 48, 0)->row, 49);
  EXPECT_EQ(find_hot_zone(i2.at("z"), 50, 47, 5)->key, 0x5678);  // code 0: the third line from the bottom
  EXPECT_FALSE(find_hot_zone({}, 25, 24, 72));
  // A table cut short by the image's end is read no further.
  std::vector<uint8_t> cut = {0, 2, 1, 80, 0x1B};
  EXPECT_FALSE(find_hot_zone({cut, 1}, 25, 24, 5));
}

TEST(CommandLine, ClickHighlightsAndRestores) {
  ScriptImage img = prompt_image();
  HostRig r;
  CommandLine cl(*r.host);
  cl.show_command_line_zones(img.at("prompt"), img.at("zones"));
  std::string before = r.row_attrs(25);
  r.m->mouse().move_to_cell(24, 72);
  EXPECT_EQ(cl.click_command_line(), bios::KW_ESC);
  std::string lit = r.row_attrs(25);
  EXPECT_EQ(lit.substr(68 * 2, 24), "707070707070707070707070");
  EXPECT_EQ(lit.substr(0, 68 * 2), before.substr(0, 68 * 2));
  // The next zone: the first one's cells come back before the second is lit.
  r.m->mouse().move_to_cell(24, 60);
  EXPECT_EQ(cl.click_command_line(), bios::KW_F1);
  lit = r.row_attrs(25);
  EXPECT_EQ(lit.substr(68 * 2), before.substr(68 * 2));
  EXPECT_EQ(lit.substr(59 * 2, 18), "707070707070707070");
  // Off every zone: no key, no highlight.
  r.m->mouse().move_to_cell(10, 10);
  EXPECT_EQ(cl.click_command_line(), 0);
  EXPECT_EQ(r.row_attrs(25), before);
}

TEST(CommandLine, RedrawnLineIsLeftAlone) {
  ScriptImage img = prompt_image();
  HostRig r;
  CommandLine cl(*r.host);
  cl.show_command_line_zones(img.at("prompt"), img.at("zones"));
  r.m->mouse().move_to_cell(24, 55);
  EXPECT_EQ(cl.click_command_line(), bios::KW_ENTER);
  // The module draws something else over the line; the highlight's removal
  // must not paint the old cells back.
  r.host->host_goto(25, 1);
  r.host->host_set_attribute(2);
  r.host->host_write_char_repeat('=', 80);
  std::string redrawn = r.cells();
  r.m->mouse().move_to_cell(0, 0);
  EXPECT_EQ(cl.click_command_line(), 0);
  EXPECT_EQ(r.cells(), redrawn);
}

TEST(CommandLine, SwappedZonesRedrawTheHighlight) {
  ScriptImage img = prompt_image();
  HostRig r;
  CommandLine cl(*r.host);
  cl.show_command_line_zones(img.at("prompt"), img.at("zones"));
  r.m->mouse().move_to_cell(24, 70);
  EXPECT_EQ(cl.click_command_line(), bios::KW_ESC);
  // Same place, same table: nothing is drawn again, so a cell changed under
  // the highlight stays changed.
  r.screen().put(24, 70, 'Q', 0x70);
  EXPECT_EQ(cl.click_command_line(), bios::KW_ESC);
  EXPECT_EQ(r.screen().char_at(24, 70), 'Q');
  // After a swap the next poll draws the highlight afresh over the same zone.
  ScriptRef old = cl.swap_hot_zones(img.at("zones"));
  EXPECT_EQ(old.offset, img.offset_of("zones"));
  r.host->host_set_attribute(1);
  r.host->host_goto(25, 70);
  r.host->host_write_char('Z');
  EXPECT_EQ(cl.click_command_line(), bios::KW_ESC);
  EXPECT_EQ(r.screen().char_at(24, 69), 'Z');
  EXPECT_EQ(r.screen().attr_at(24, 69), 0x70);
  // No table: no key.
  cl.swap_hot_zones({});
  EXPECT_EQ(cl.click_command_line(), 0);
}

TEST(CommandLine, Fields) {
  ScriptImage img = prompt_image();
  HostRig r;
  CommandLine cl(*r.host);
  cl.set_field_table(img.at("fields"));
  EXPECT_EQ(cl.show_prompt_field1_width(img.at("prompt"), img.at("zones")), 58);
  EXPECT_EQ(r.host->host_read_cursor(), (23 << 8) | 21);
  EXPECT_TRUE(cl.put_text_field1("*.DOC"));
  EXPECT_EQ(r.row_text(23).substr(20, 6), std::string("*.DOC\0", 6));
  EXPECT_TRUE(cl.put_script_field1(img.at("mark")));
  EXPECT_EQ(r.row_text(23).substr(20, 5), ">>DOC");
  EXPECT_TRUE(cl.clear_field(1));
  EXPECT_EQ(r.row_text(23).substr(20, 58), std::string(58, '\0'));
  EXPECT_FALSE(cl.goto_field_width(0));
  EXPECT_FALSE(cl.goto_field2());
  EXPECT_FALSE(cl.put_text_field2("x"));
}

// Host command 1Ah runs the same code: a module that calls it gets the cells
// the library's own calls give.
TEST(CommandLine, HostCommandDrawsTheSameCells) {
  ScriptImage img = prompt_image();
  HostRig own, hosted;
  CommandLine cl(*own.host);
  cl.show_command_line_zones(img.at("prompt"), img.at("zones"));
  cl.set_field_table(img.at("fields"));
  cl.put_text_field1("*.TXT");
  own.m->mouse().move_to_cell(24, 56);
  EXPECT_EQ(cl.click_command_line(), bios::KW_ENTER);

  host::HostServices& h = *hosted.host;
  EXPECT_EQ(h.host_box(host::BOX_SET_ZONES, {img.at("zones"), 0}), 0);
  EXPECT_EQ(h.host_box(host::BOX_DRAW_SCRIPT, {img.at("prompt"), 0}), 0);
  EXPECT_EQ(h.host_box(host::BOX_SET_FIELDS, {img.at("fields"), 0}), 0);
  EXPECT_EQ(h.host_box(host::BOX_FIELD_TEXT, {img.at("value"), 1}), 0);
  hosted.m->mouse().move_to_cell(24, 56);
  EXPECT_EQ(h.host_box(host::BOX_POLL, {}), bios::KW_ENTER);
  EXPECT_EQ(hosted.cells(), own.cells());

  EXPECT_EQ(h.host_box(host::BOX_CURSOR_TO_FIELD, {{}, 1}), 0);
  EXPECT_EQ(h.host_read_cursor(), (23 << 8) | 21);
  EXPECT_EQ(h.host_box(host::BOX_FIELD_SCRIPT, {img.at("mark"), 1}), 0);
  EXPECT_EQ(hosted.row_text(23).substr(20, 2), ">>");
  EXPECT_EQ(h.host_box(host::BOX_CURSOR_TO_FIELD, {{}, 2}), 0xFFFF);
  EXPECT_EQ(h.host_box(0xFF07, {}), 0xFFFF);
  EXPECT_EQ(h.host_box(0x0001, {}), 0xFFFF);
  EXPECT_EQ(h.host_box(host::BOX_SET_ZONES, {img.at("zones"), 0}), 0);
  EXPECT_EQ(h.host_box(host::BOX_SET_ZONES, {{}, 0}), 0);  // BX 0: no zones
  EXPECT_EQ(h.host_box(host::BOX_POLL, {}), 0);
}

TEST(CommandLine, RememberedTripleComesBack) {
  ScriptImage img = prompt_image();
  HostRig r;
  RememberedCommandLine rc(*r.host);
  rc.set_zones(img.at("zones"));
  rc.draw_script(img.at("prompt"));
  rc.set_fields(img.at("fields"));
  auto lines = [&] { return r.row_text(23) + r.row_text(24) + r.row_text(25); };
  std::string first = lines();
  RememberedCommandLine::Triple saved = rc.save();
  r.host->host_goto(23, 1);
  r.host->host_clear_to_screen_end();
  rc.set_zones({});
  rc.restore(saved, true);
  EXPECT_EQ(lines(), first);
  r.m->mouse().move_to_cell(24, 75);
  EXPECT_EQ(rc.poll(), bios::KW_ESC);
  EXPECT_EQ(rc.save().fields.offset, img.offset_of("fields"));
}

// call_host's numeric form of command 1Ah takes the functions that need no buffer.
TEST(CommandLine, NumericHostCommand) {
  ScriptImage img = prompt_image();
  HostRig r;
  host::HostServices& h = *r.host;
  h.host_box(host::BOX_SET_ZONES, {img.at("zones"), 0});
  h.host_box(host::BOX_SET_FIELDS, {img.at("fields"), 0});
  r.m->mouse().move_to_cell(24, 61);
  EXPECT_EQ(h.host_command(host::CMD_BOX, 0, host::BOX_POLL, 0).ax, bios::KW_F1);
  EXPECT_EQ(h.host_command(host::CMD_BOX, 1, host::BOX_CURSOR_TO_FIELD, 0).ax, 0);
  EXPECT_EQ(h.host_read_cursor(), (23 << 8) | 21);
  EXPECT_EQ(h.host_command(host::CMD_BOX, 0, host::BOX_SET_ZONES, 0).ax, 0);
  EXPECT_EQ(h.host_command(host::CMD_BOX, 0, host::BOX_POLL, 0).ax, 0);
  EXPECT_EQ(h.host_command(host::CMD_BOX, 0x120, host::BOX_SET_ZONES, 0).ax, 0xFFFF);  // a table needs the typed form
  EXPECT_EQ(h.host_command(host::CMD_BOX, 0, host::BOX_DRAW_SCRIPT, 0).ax, 0xFFFF);
}
