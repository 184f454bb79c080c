// The viewer's screen: row 1 with the title and the status, the two rules
// with the position bar, the text rows from the line table, the command
// bar, and the boxes of the formatted view.
#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/help_viewer.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"
#include "viewer/ok_box.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

// Rows and columns are 1-based here. The constants fit together: "File: " plus TITLE_MAX fills
// exactly the columns before STATUS_COLUMN, so changing one means changing the other.
constexpr int SCREEN_COLUMNS = 80;
constexpr int TITLE_MAX = 56;
constexpr int STATUS_COLUMN = 63;
constexpr uint8_t RULE = 0xC4, BAR = 0xCD;
constexpr uint8_t ROW_BAR1 = 0xFD, ROW_BAR2 = 0xFE;  // lines - 2 and lines - 1

struct BarItem {
  char hot;
  const char* rest;
};

// A click zone of the bar: row code 0 is row lines - 2, 1 is lines - 1.
struct Zone {
  // Both end columns belong to the zone, and both must fit a byte, as zone_table writes the fields
  // out as they stand.
  uint8_t row_code, first, last;
  uint16_t key;
};
using Zones = std::vector<Zone>;

// A key text at the builder's column, with its zone.
void key_text(lib::ScriptBuilder& b, Zones& z, int& col, uint8_t row_code, const char* key, const char* label,
              uint16_t word) {
  // The next text starts at col + width, but the zone stops one column short of the text's end. F1
  // with its label at column 62 has width 9: the text takes 62 to 70, the zone 62 to 69, and ESC
  // follows at 71. The caller must keep col equal to the builder's real column, because nothing
  // here moves the builder there.
  b.key_color().text(key).label_color().text(label);
  const int width = int(std::strlen(key) + std::strlen(label));
  z.push_back({row_code, uint8_t(col), uint8_t(col + width - 2), word});
  col += width;
}

// Items run from column 11 with one blank after each: ASCII takes 11 to 15 and the next letter
// stands at 17. F1 and ESC have a fixed start at 62, so the items must end before it. The hex
// context uses all the room, its last item ending at 60 and the blank at 61; one more letter there
// would run into F1.
void bar_items(lib::ScriptBuilder& b, Zones& z, const char* label, std::initializer_list<BarItem> items) {
  b.go(1, ROW_BAR1).label_color().text(label);
  b.go(11, ROW_BAR1);
  int col = 11;
  for (const BarItem& i : items) {
    b.hot(i.hot).label_color().text(i.rest).blanks(1);
    const int width = 1 + int(std::strlen(i.rest));
    z.push_back({0, uint8_t(col), uint8_t(col + width - 1), bios::key_for_char(uint8_t(i.hot))});
    col += width + 1;
  }
  b.go(62, ROW_BAR1);
  col = 62;
  key_text(b, z, col, 0, "F1", " help  ", bios::KW_F1);
  key_text(b, z, col, 0, "ESC", " cancel", bios::KW_ESC);
}

// The column is counted by hand past texts that get no zone: F2-F6 with its label fills 10 to 24,
// which puts F9 at 25, and the arrows with their label add 10. If one of these texts changes, its
// number must change too, or the later zones slide off their words.
void commands_row(lib::ScriptBuilder& b, Zones& z) {
  b.go(1, ROW_BAR2).label_color().text("COMMANDS");
  b.go(10, ROW_BAR2).key_color().text("F2-F6").label_color().text(" bookmark ");
  int col = 25;
  key_text(b, z, col, 1, "F9", " search ", 0x4300);
  key_text(b, z, col, 1, "SPACE", " search again ", 0x3920);
  b.key_color().text("\x18\x19").label_color().text(" scroll ");
  col += 10;
  key_text(b, z, col, 1, "F10", " commands", 0x4400);
  b.end();
}

// Entries are five bytes each and a zero word ends the table. A real entry cannot look like that
// end, since its second byte is a first column and the zones here start at column 10 or later.
void zone_table(lib::ScriptBuilder& b, const std::string& label, const Zones& z) {
  b.label(label);
  for (const Zone& zone : z) b.byte(zone.row_code).byte(zone.first).byte(zone.last).word(zone.key);
  b.word(0);
}

lib::ScriptImage bar_scripts() {
  lib::ScriptBuilder b;
  struct Context {
    const char* label;
    const char* name;
    std::initializer_list<BarItem> items;
  };
  const Context contexts[] = {
      {"view", "VIEW", {{'A', "SCII"}, {'D', "ump"}, {'F', "ormatted"}, {'G', "ather"}, {'H', "ex"}, {'M', "ask"},
                        {'W', "ordwrap"}}},
      {"hex", "VIEW", {{'A', "SCII"}, {'D', "ump"}, {'E', "dit"}, {'F', "ormatted"}, {'G', "ather"}, {'H', "ex"},
                       {'M', "ask"}, {'W', "ordwrap"}}},
      {"titled", "VIEW", {{'A', "SCII"}, {'D', "ump"}, {'G', "ather"}, {'H', "ex"}, {'M', "ask"}, {'W', "ordwrap"}}},
      {"formatted", "FORMATTED", {{'A', "SCII"}, {'D', "ump"}, {'G', "ather"}, {'H', "ex"}, {'W', "ordwrap"}}},
  };
  for (const Context& c : contexts) {
    Zones z;
    b.label(c.label);
    bar_items(b, z, c.name, c.items);
    commands_row(b, z);
    zone_table(b, std::string(c.label) + "_zones", z);
  }
  Zones z;
  b.label("tagged");
  bar_items(b, z, "VIEW ALL", {{'A', "SCII"}, {'D', "ump"}, {'G', "ather"}, {'H', "ex"}, {'M', "ask"}, {'W', "ordwrap"}});
  b.go(1, ROW_BAR2).label_color().text("COMMANDS");
  b.go(10, ROW_BAR2);
  int col = 10;
  key_text(b, z, col, 1, "F9", " search ", 0x4300);
  key_text(b, z, col, 1, "SPACE", " search again ", 0x3920);
  b.hot('N').label_color().text("ext tagged file ");
  z.push_back({1, uint8_t(col), uint8_t(col + 14), bios::key_for_char('N')});
  col += 16;
  b.key_color().text("\x18\x19").label_color().text(" scroll ");
  col += 10;
  key_text(b, z, col, 1, "F10", " commands", 0x4400);
  b.end();
  zone_table(b, "tagged_zones", z);
  b.label("shift");
  b.go(1, ROW_BAR1).label_color().text("SHIFT").go(1, ROW_BAR2).text("COMMANDS");
  b.go(10, ROW_BAR2).key_color().text("F2 F3 F4 F5 F6").label_color().text(" scroll speed  ");
  b.key_color().text("\x18\x19").label_color().text(" auto scroll").end();
  b.label("alt");
  b.go(1, ROW_BAR1).label_color().text("ALT").go(1, ROW_BAR2).text("COMMANDS");
  b.go(10, ROW_BAR2).key_color().text("F2 F3 F4 F5 F6").label_color().text(" set bookmark").end();
  b.label("message");
  // "Error:" ends at column 19, so the message that show_message_box writes on this row from
  // column 21 follows after one blank.
  b.go(14, 11).label_color().text("Error:").end();
  return b.build();
}

const lib::ScriptImage& scripts() {
  static const lib::ScriptImage image = bar_scripts();
  return image;
}

// The context's bar, first match wins; with Shift or Alt held their own.
const char* bar_context(const Viewer& v) {
  const uint8_t flags = v.link.tables().table3[T3_FLAGS];
  const bool tagged = flags & T3_TAGGED, titled = flags & T3_TITLED;
  // A null result gives two blank rows and no zones in draw_command_bar. Shift and Alt are tested
  // first because they replace whatever bar the view would have; with tagged files Alt has no bar,
  // as set_bookmark refuses there.
  if (v.shift_bar == SHIFT_BAR_SHIFT) return "shift";
  if (v.shift_bar == SHIFT_BAR_ALT) return tagged ? nullptr : "alt";
  if (v.shift_bar == SHIFT_BAR_NONE) return nullptr;
  if (v.pair_state == 1) return "formatted";
  if (v.pair_state == 2) return "view";
  if (tagged) return "tagged";
  if (v.mode() == VIEW_HEX && v.config().hex_edit_allowed() && !titled) return "hex";
  if (v.formatted_view) return "formatted";
  if (titled) return "titled";
  return "view";
}

// The topic is read when help is asked for, so code that opens a box sets v.help_topic beforehand
// and puts it back afterwards, as end_of_search does.
void show_topic(Viewer& v) {
  lib::show_help(v.host, v.config().program_directory(), "vxr_help.x", v.help_topic);
}

void blank_row(host::HostServices& h, int row) {
  h.host_goto(uint8_t(row), 1);
  h.host_write_char_repeat(' ', SCREEN_COLUMNS);
}

// Every hit of the line from its mark on: the pieces of text to highlight.
std::vector<Match> hits_of(const Viewer& v, const char* text, const LineEntry& e) {
  std::vector<Match> hits;
  if (e.mark_start < 0) return hits;
  hits.push_back({e.mark_start, e.mark_end});
  for (const Match& m : all_matches(text, e.mark_end, v.view->search_pattern)) hits.push_back(m);
  return hits;
}

// One text row: the line past the horizontal offset, its hits in the
// highlight colour (gather marks: the whole line), blanks to the width.
void write_line(Viewer& v, const char* text, const LineEntry& e) {
  host::HostServices& h = v.host;
  const int length = int(std::strlen(text));
  const int skip = v.gather_mode ? 0 : std::min(v.view->horizontal, length);
  if (v.gather_mode) {
    if (e.mark_start >= 0) h.host_use_highlight_color();
    h.host_write_string_n(text, uint16_t(v.columns()));
    h.host_use_text_color();
    return;
  }
  std::vector<Match> hits = v.highlight ? hits_of(v, text, e) : std::vector<Match>{};
  if (hits.empty() || hits.back().end <= skip) {
    h.host_write_string_n(text + skip, uint16_t(v.columns()));
    return;
  }
  const int shown = std::min(length - skip, v.columns());
  size_t next = 0;
  // Hits are half-open ranges in text positions, while i counts screen cells. With skip 30, a hit
  // from 32 to 35 lights cells 2, 3 and 4; at position 35 the loop above moves on to the next hit.
  // A hit that began left of the edge is lit from cell 0.
  for (int i = 0; i < shown; ++i) {
    const int at = skip + i;
    while (next < hits.size() && hits[next].end <= at) ++next;
    const bool lit = next < hits.size() && at >= hits[next].start;
    if (lit) h.host_use_highlight_color();
    else h.host_use_text_color();
    h.host_write_char(uint8_t(text[at]));
  }
  h.host_use_text_color();
  h.host_write_char_repeat(' ', uint16_t(v.columns() - shown));
}

}  // namespace

void draw_title_row(Viewer& v) {
  if (v.embedded) return;
  host::HostServices& h = v.host;
  h.host_use_frame_color();
  h.host_goto(1, 1);
  // The six characters of "File: " and at most 56 of the title make 62, and the status then takes
  // the 18 columns from 63 to 80.
  std::string title = v.title.substr(0, TITLE_MAX);
  h.host_write_string_n("File: " + title, STATUS_COLUMN - 1);
  h.host_write_string_n(status_text(v.mode(), v.mask(), v.formatted_view || v.pair_state == 1),
                        SCREEN_COLUMNS - STATUS_COLUMN + 1);
}

void draw_position_bar(Viewer& v) {
  if (v.embedded) return;
  host::HostServices& h = v.host;
  PositionBar bar = position_bar(*v.view);
  h.host_use_frame_color();
  h.host_goto(uint8_t(v.screen_rows - 3), 1);
  // The three runs must add up to 80. A bar from column 21 with width 10 gives 20, 10 and 50.
  // Width 0 sets first to 81, so the first run draws the whole rule and the others get a count of
  // 0.
  const int first = bar.width ? bar.first_column : SCREEN_COLUMNS + 1;
  h.host_write_char_repeat(RULE, uint16_t(first - 1));
  h.host_write_char_repeat(BAR, uint16_t(bar.width));
  h.host_write_char_repeat(RULE, uint16_t(SCREEN_COLUMNS - (first - 1) - bar.width));
}

void draw_command_bar(Viewer& v) {
  if (v.embedded) return;
  host::HostServices& h = v.host;
  h.host_use_frame_color();
  blank_row(h, v.screen_rows - 2);
  blank_row(h, v.screen_rows - 1);
  const char* context = bar_context(v);
  if (context) h.host_box(host::BOX_DRAW_SCRIPT, {scripts().at(context), 0});
  // The bar's zones answer clicks; the Shift and Alt bars have none.
  const std::string zones = context ? std::string(context) + "_zones" : "";
  h.host_box(host::BOX_SET_ZONES, {scripts().has(zones) ? scripts().at(zones) : host::ScriptRef{}, 0});
}

// Text rows are not drawn here and v.redraw is left alone; the search code sets that flag before
// calling, because the cleared screen needs its text again.
void draw_frame(Viewer& v) {
  if (v.embedded) return;
  host::HostServices& h = v.host;
  h.host_screen_begin();
  h.host_use_text_color();
  h.host_clear_screen();
  draw_title_row(v);
  h.host_use_frame_color();
  h.host_goto(2, 1);
  h.host_write_char_repeat(RULE, SCREEN_COLUMNS);
  draw_position_bar(v);
  draw_command_bar(v);
  h.host_screen_end();
}

void draw_screen(Viewer& v) {
  host::HostServices& h = v.host;
  FileView& fv = *v.view;
  h.host_screen_begin();
  h.host_use_text_color();
  for (int row = v.first_row; row <= v.last_row; ++row) {
    h.host_goto(uint8_t(row), uint8_t(v.left_column));
    const int index = fv.top + row - v.first_row;
    const char* text = fv.table.line_text(index);
    if (text) {
      write_line(v, text, fv.table.lines[index]);
    } else {
      h.host_write_char_repeat(' ', uint16_t(v.columns()));
    }
    // A waiting key cuts the drawing short so that held keys do not queue behind full repaints.
    // v.redraw is cleared only past the last row, so on this way out it keeps its value, and the
    // title and position bar are not refreshed. An embedded view is always drawn to the end.
    if (!v.embedded && v.keys->key_waiting()) {
      h.host_screen_end();
      return;  // the rest comes with the next pass
    }
  }
  v.redraw = false;
  draw_title_row(v);
  draw_position_bar(v);
  h.host_screen_end();
}

void show_message_box(Viewer& v, std::string_view message) {
  host::HostServices& h = v.host;
  open_ok_box(h);
  h.host_use_frame_color();
  h.host_write_chars_at(" FORMATTED VIEW ", 10, 32);
  h.host_box(host::BOX_DRAW_SCRIPT, {scripts().at("message"), 0});
  // The script has just set the label colour, so the frame colour must be chosen again for the
  // message.
  h.host_use_frame_color();
  h.host_write_chars_at(message, 11, 21);
  close_ok_box(h, *v.keys, [&v] { show_topic(v); });
}

void show_error_box(Viewer& v, std::string_view text) {
  show_ok_box(v.host, *v.keys, text, [&v] { show_topic(v); });
}

}  // namespace vxr::viewer
