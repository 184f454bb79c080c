// The command lines at the bottom of a module's screen: a text script of
// prompts and key hints, mouse hot zones over the words that act like keys,
// and fields where the module writes an answer or a value. The host offers
// the same operations as host command 1Ah with the function codes below; its
// side runs on this same code.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/host_services.h"

namespace vxr::lib {

using host::ScriptRef;

// Zone table entries are 5 bytes (row code, first column, last column, key
// word); a zero word ends the table. Row code 2 is the bottom line, 1 the one
// above it (0 the one above that).
inline constexpr size_t HOT_ZONE_SIZE = 5;
// Pseudo keys of zones, turned into keys by the keyboard layer.
inline constexpr uint16_t ZONE_KEY_HISTORY = 0xF002;
inline constexpr uint16_t ZONE_KEY_CLEAR_ENTER = 0xF003;
// A highlight covers at most one screen row.
inline constexpr uint8_t HIGHLIGHT_MAX = 80;

struct ZoneHit {
  uint16_t key = 0;
  uint8_t row = 0, first = 0, width = 0;  // screen row and first column, 1-based
  bool operator==(const ZoneHit&) const = default;
};

// The hit test: mouse row and column 0-based, as the host's mouse commands
// give them. The first zone whose row code and columns hold the mouse wins.
std::optional<ZoneHit> find_hot_zone(ScriptRef zones, uint8_t lines, uint8_t mouse_row, uint8_t mouse_col);

// A field of a field table (count byte, then column, row, width per field;
// rows FDh-FFh count from the bottom). Fields are numbered from 1.
struct Field {
  uint8_t column = 0, row = 0, width = 0;
};
std::optional<Field> field_of(ScriptRef table, uint8_t n);

// Screen cell offset of a 1-based position in 160-byte rows.
inline constexpr uint16_t cell_offset(uint8_t row, uint8_t col) {
  return uint16_t(((row - 1) * 80 + col - 1) * 2);
}

// A table or script reference that names nothing (no image, or offset 0).
inline bool is_none(ScriptRef r) { return r.image.empty() || r.offset == 0; }

class CommandLine {
 public:
  explicit CommandLine(host::HostServices& host) : host_(host) {}

  void show_command_line(ScriptRef script);
  // The previous table comes back; a none table switches clicks off.
  ScriptRef swap_hot_zones(ScriptRef zones);
  void show_command_line_zones(ScriptRef script, ScriptRef zones);
  // The key word of the zone under the mouse (highlighted), or 0 (the carry):
  // no table, no mouse, or no zone there; the highlight is then removed.
  uint16_t click_command_line();
  void track_command_line_mouse(ScriptRef zones, uint8_t mouse_row, uint8_t mouse_col);

  // Fields of the current field table. None (the carry) for field 0 or one
  // past the count; nothing is drawn then.
  void set_field_table(ScriptRef table) { fields_ = table; }
  ScriptRef field_table() const { return fields_; }
  std::optional<uint8_t> goto_field_width(uint8_t n);
  bool goto_field1() { return goto_field_width(1).has_value(); }
  bool goto_field2() { return goto_field_width(2).has_value(); }
  bool put_script_field(uint8_t n, ScriptRef script);
  bool put_script_field1(ScriptRef s) { return put_script_field(1, s); }
  bool put_script_field2(ScriptRef s) { return put_script_field(2, s); }
  // Exactly the field's width: the text up to its NUL, then NULs (which show blank).
  bool put_text_field(uint8_t n, std::string_view text);
  bool put_text_field1(std::string_view t) { return put_text_field(1, t); }
  bool put_text_field2(std::string_view t) { return put_text_field(2, t); }
  bool clear_field(uint8_t n);
  bool show_prompt_goto_field1(ScriptRef script, ScriptRef zones);
  std::optional<uint8_t> show_prompt_field1_width(ScriptRef script, ScriptRef zones);

  // The function-code interface of host command 1Ah: 0 when done, the key
  // word for FF02h, FFFFh for an unknown code or a field that is not there.
  uint16_t box_function(uint16_t function, const host::BoxArgument& argument);

 private:
  void track(const std::optional<ZoneHit>& hit);
  void remove_highlight();
  bool mouse_present();

  host::HostServices& host_;
  ScriptRef zones_{};
  ScriptRef fields_{};
  bool zones_changed_ = false;
  // The highlighted zone (width 0: none), the cells under it as they were and
  // as the highlight drew them.
  uint8_t lit_row_ = 0, lit_col_ = 0, lit_width_ = 0;
  std::array<uint8_t, HIGHLIGHT_MAX * 2> under_{}, drawn_{};
};

// The compressor's form over host command 1Ah: it keeps the script, zone
// table and field table last set, so that a dialog can save them and bring
// the previous command line back.
class RememberedCommandLine {
 public:
  struct Triple {
    ScriptRef script, zones, fields;
  };
  explicit RememberedCommandLine(host::HostServices& host) : host_(host) {}

  uint16_t set_zones(ScriptRef zones);
  uint16_t draw_script(ScriptRef script);
  uint16_t set_fields(ScriptRef fields);
  uint16_t poll();
  Triple save() const { return last_; }
  // Draws the script again when asked, then sets the zones and the fields.
  void restore(const Triple& t, bool redraw);

 private:
  host::HostServices& host_;
  Triple last_{};
};

}  // namespace vxr::lib
