// The configuration item pages: one table row an item, tying the dialog
// item's key word to its field of the working record.
#include <algorithm>
#include <string>
#include <vector>

#include "config/config_program.h"
#include "platform/bios/keys.h"

namespace vxr::config {

namespace {

// How a field is stored in the working record. BYTE and WORD are used whole and MASK is reduced to
// 0 or 1. TEXT takes no part in read_value and store_value; its callers use the record's text
// functions.
enum class ValueType : uint8_t { BYTE, WORD, MASK, TEXT };
enum class Kind : uint8_t { TEXT = 2, NUMBER = 3, CHOICE = 4 };
enum Hook : uint8_t { NO_HOOK, SNOW_HOOK, MOUSE_HOOK };

// A bit of ConfigItemDescriptor::flags: fill_page_values makes such a row unselectable while
// module_mode is set.
constexpr uint16_t NOT_IN_MODULE = 1;
// LINE_END is the last column painted, so widths are LINE_END + 1 less the start: 77 - 52 leaves
// 25 columns for a choice.
constexpr int VALUE_COLUMN = 52, VALUE_WIDTH = 20, LINE_END = 76;

// The value is compared with what read_value returns, so a MASK row lists 0 and 1 here, not the
// bit itself.
struct Choice {
  uint16_t value;
  const char* text;
};

// The key must equal the value word of the dialog item, which is the sole link between the two.
// For TEXT and NUMBER rows, limit is the most characters the editor takes and prompt names the
// dialog drawn around the field; minimum and maximum are tested for NUMBER alone.
struct ConfigItemDescriptor {
  uint16_t key, flags;
  uint16_t offset;
  ValueType type;
  uint8_t mask;
  Kind kind;
  std::vector<Choice> choices;
  uint16_t limit, minimum, maximum;
  Hook hook;
  const char* prompt;
};

// The order within a list is the order in which edit_choice_item steps through it.
const std::vector<Choice> NO_YES = {{0, "NO"}, {1, "YES"}}, OFF_ON = {{0, "OFF"}, {1, "ON"}},
                          MEMORY = {{1, "ALL MEMORY"}, {0, "AVAILABLE MEMORY"}};

ConfigItemDescriptor mask(uint16_t key, uint16_t off, uint8_t m, std::vector<Choice> c, uint16_t flags = 0) {
  return {key, flags, off, ValueType::MASK, m, Kind::CHOICE, std::move(c), 0, 0, 0, NO_HOOK, nullptr};
}
ConfigItemDescriptor byte_choice(uint16_t key, uint16_t off, std::vector<Choice> c, Hook h = NO_HOOK, uint16_t flags = 0) {
  return {key, flags, off, ValueType::BYTE, 0, Kind::CHOICE, std::move(c), 0, 0, 0, h, nullptr};
}
ConfigItemDescriptor word_choice(uint16_t key, uint16_t off, std::vector<Choice> c, Hook h = NO_HOOK) {
  return {key, 0, off, ValueType::WORD, 0, Kind::CHOICE, std::move(c), 0, 0, 0, h, nullptr};
}

// Built once, on the first call, and not changed afterwards, so the row pointers given out by
// row_of_key stay valid.
const std::vector<ConfigItemDescriptor>& item_table() {
  static const std::vector<ConfigItemDescriptor> t = {
      mask(0x0501, 0xFD, 0x20, NO_YES),
      mask(0x040A, 0xFD, 0x04, NO_YES),
      {0x0403, 0, 0x77, ValueType::TEXT, 0, Kind::TEXT, {}, 50, 0, 0, NO_HOOK, "EDITOR"},
      mask(0x0404, 0xEC, 0x01, {{0, "QUICK"}, {1, "STANDARD"}}),
      mask(0x0505, 0xEC, 0x20, NO_YES),
      mask(0x0506, 0xEC, 0x40, NO_YES),
      byte_choice(0x0101, 0xED, {{32, "COLOR"}, {0, "MONOCHROME"}}),
      byte_choice(0x0102, 0x105, {{0, "NO"}, {255, "YES"}}, SNOW_HOOK),
      mask(0x0103, 0xFD, 0x01, OFF_ON),
      word_choice(0x0108, 0x108, {{0x0607, "STANDARD"}, {0x0600, "ALTERNATE"}}),
      mask(0x0502, 0xFD, 0x10, NO_YES),
      byte_choice(0x0204, 0xF2, {{32, "\" \""}, {46, "\".\""}}),
      mask(0x0207, 0xFF, 0x01, {{0, "AUTOMATIC"}, {1, "MANUAL"}}),
      byte_choice(0x0201, 0xF1, {{2, "ONE COLUMN"}, {1, "TWO COLUMNS"}, {0, "THREE COLUMNS"}}),
      byte_choice(0x0202, 0xF4, {{0, "NAME"}, {1, "EXTENSION"}, {2, "DATE"}, {3, "SIZE"}, {4, "UNSORTED"}}),
      byte_choice(0x0203, 0xF5, {{0, "DESCENDING"}, {255, "ASCENDING"}}),
      mask(0x0205, 0xFA, 0x10, NO_YES),
      mask(0x0508, 0xFA, 0x01, NO_YES),
      byte_choice(0x0206, 0xF3, {{0, "SELECTABLE"}, {255, "BYPASSED"}}),
      mask(0x0503, 0xFD, 0x40, NO_YES),
      mask(0x040E, 0xFA, 0x80, {{0, "SCROLL BAR"}, {1, "ARROWS"}}),
      mask(0x040F, 0x10A, 0x01, {{0, "MM-DD-YY"}, {1, "DD-MM-YY"}}),
      mask(0x0410, 0x10A, 0x02, {{0, "1:00:00 pm"}, {1, "13:00:00"}}),
      mask(0x0411, 0x10A, 0x04, {{0, "1,234,567"}, {1, "1.234.567"}}),
      mask(0x0301, 0x100, 0x01, MEMORY),
      mask(0x0302, 0x100, 0x02, MEMORY),
      mask(0x0304, 0x100, 0x08, MEMORY),
      mask(0x0407, 0xFD, 0x02, {{1, "COPIED"}, {0, "ONLY ARCHIVE SET"}}),
      byte_choice(0x0405, 0xEE, {{0, "OFF"}, {255, "ON"}}),
      mask(0x0507, 0xFD, 0x08, NO_YES),
      mask(0x040B, 0xFA, 0x02, NO_YES),
      mask(0x040C, 0xFA, 0x20, NO_YES),
      mask(0x0412, 0xFB, 0x02, NO_YES),
      mask(0x0413, 0xFB, 0x04, NO_YES),
      word_choice(0x0106, 0x101, {{0x0810, "STANDARD"}, {0x0408, "HIGH"}}, MOUSE_HOOK),
      mask(0x0504, 0xFD, 0x80, NO_YES),
      {0x0107, 0, 0x104, ValueType::BYTE, 0, Kind::NUMBER, {}, 6, 0, 8, NO_HOOK, "PRNTTABS"},
      mask(0x0307, 0x107, 0x02, NO_YES, NOT_IN_MODULE),
      mask(0x0208, 0x107, 0x04, {{1, "YES"}, {0, "NO"}}, NOT_IN_MODULE),
      byte_choice(0x0305, 0x106, {{0, "NO"}, {255, "YES"}}, NO_HOOK, NOT_IN_MODULE),
      byte_choice(0x0408, 0xFC, {{0, "CURRENT DIRECTORY"}, {255, "ROOT"}}),
      mask(0x040D, 0xFA, 0x08, NO_YES),
      byte_choice(0x0409, 0xEF, {{0, "SCROLLING"}, {255, "FIXED"}}),
      mask(0x0209, 0xFF, 0x02, OFF_ON),  // no page shows it
  };
  return t;
}

// The first row with the key wins, and a key without a row gives null. Page links and plain text
// items come through here too, so callers must test the result.
const ConfigItemDescriptor* row_of_key(uint16_t key) {
  for (const auto& r : item_table())
    if (r.key == key) return &r;
  return nullptr;
}

// A mask is tested, not shifted: with mask 20h a byte of 64h gives 1 and a byte of 44h gives 0.
uint32_t read_value(const lib::ConfigurationRecord& rec, const ConfigItemDescriptor& r) {
  switch (r.type) {
    case ValueType::BYTE: return rec.byte(r.offset);
    case ValueType::WORD: return rec.word(r.offset);
    case ValueType::MASK: return (rec.byte(r.offset) & r.mask) ? 1 : 0;
    default: return 0;
  }
}

void store_value(lib::ConfigurationRecord& rec, const ConfigItemDescriptor& r, uint32_t v) {
  switch (r.type) {
    case ValueType::BYTE: rec.set_byte(r.offset, uint8_t(v)); break;
    case ValueType::WORD: rec.set_word(r.offset, uint16_t(v)); break;
    case ValueType::MASK:
      // The other bits of the byte belong to other items and must survive: clearing mask 20h in
      // 64h stores 44h. The cast drops the high bits that ~ sets after promotion to int.
      rec.set_byte(r.offset, uint8_t(v ? rec.byte(r.offset) | r.mask : rec.byte(r.offset) & ~r.mask));
      break;
    default: break;
  }
}

// A stored value that matches no choice gives an empty text, so its line shows blank.
std::string value_text(const lib::ConfigurationRecord& rec, const ConfigItemDescriptor& r) {
  if (r.kind == Kind::TEXT) return std::string(rec.text(r.offset, lib::CFG_EDITOR_SIZE));
  uint32_t v = read_value(rec, r);
  if (r.kind == Kind::NUMBER) return std::to_string(v);
  for (const Choice& c : r.choices)
    if (c.value == v) return c.text;
  return "";
}

// The settings are taken from the working record, not from the row, so a new value must already be
// stored to have an effect here. A zero at 105h turns the snow check on.
void run_hook(ConfigProgram& p, const ConfigItemDescriptor& r) {
  if (r.hook == SNOW_HOOK) p.screen.set_snow_check(p.working.byte(0x105) == 0);
  if (r.hook == MOUSE_HOOK) p.screen.set_mouse_ratio(p.working.byte(0x101), p.working.byte(0x102));
}

// The value in the item's line: from the value column, the rest blanked up
// to column 76, moved left when it would end past it.
void show_item_value(ConfigProgram& p, const lib::WindowRecord& d, uint8_t item, const ConfigItemDescriptor& r) {
  lib::WindowItem it = d.item(item);
  int row = d.top() + it.row;
  std::string text = value_text(p.working, r);
  // A text row may use more of the line: with a limit of 50 it begins at 52 + 20 - 50 = column 22.
  // Other rows begin at 52.
  int from = r.kind == Kind::TEXT ? VALUE_COLUMN + VALUE_WIDTH - r.limit : VALUE_COLUMN;
  // A text of 30 characters starts at 77 - 30 = 47 and so ends in column 76. For choices and
  // numbers the next line brings the start back to 52, and a longer value is cut instead.
  int start = std::min(VALUE_COLUMN, LINE_END + 1 - int(text.size()));
  start = std::max(start, from);
  p.screen.use_colour(DialogEngine::item_colour(d, item));
  p.screen.goto_row_col(row, from);
  // The whole area is blanked first, or the tail of a longer earlier value would stay beside a
  // shorter new one.
  p.screen.write_char_repeat(' ', LINE_END + 1 - from);
  p.screen.goto_row_col(row, start);
  p.screen.write_string(std::string_view(text).substr(0, size_t(LINE_END + 1 - start)));
}

// Items that cannot be chosen in this mode lose their selectable flag.
void fill_page_values(ConfigProgram& p, lib::WindowRecord& d) {
  for (int i = 1; i <= d.item_count(); ++i) {
    const ConfigItemDescriptor* r = row_of_key(d.item(i).value);
    // Key word 0 marks an item without a configuration field; such items and those without a row
    // keep their flags.
    if (!r || !d.item(i).value) continue;
    // Outside module mode bit 2 decides instead; no row of the table has it, so nothing is
    // switched off there.
    bool off = p.module_mode ? (r->flags & NOT_IN_MODULE) : (r->flags & 2);
    // The flags are the first byte of an item's entry. Items count from 1, entries from 0.
    size_t flags_at = lib::WIN_ITEMS + size_t(i - 1) * lib::WIN_ITEM_SIZE;
    if (off) d.set_byte(flags_at, uint8_t(d.byte(flags_at) & ~(lib::WI_SELECTABLE | lib::WI_KEYS_ONLY)));
  }
  // The current item may just have lost its flag, so the selection goes to the first item that can
  // be chosen. When there is none, it stays where it was.
  if (!(d.item(d.current()).flags & lib::WI_SELECTABLE)) {
    for (int i = 1; i <= d.item_count(); ++i)
      if (d.item(i).flags & lib::WI_SELECTABLE) {
        d.set_current(i);
        break;
      }
  }
}

// Steps to the next choice in table order and from the last back to the first: at F4h, 3 (SIZE)
// becomes 4 (UNSORTED), and 4 becomes 0 (NAME).
void edit_choice_item(ConfigProgram& p, const ConfigItemDescriptor& r) {
  uint32_t v = read_value(p.working, r);
  auto at = std::find_if(r.choices.begin(), r.choices.end(), [&](const Choice& c) { return c.value == v; });
  if (at == r.choices.end()) return;  // no choice holds the value: nothing changes
  ++at;
  if (at == r.choices.end()) at = r.choices.begin();
  store_value(p.working, r, at->value);
  // The hook reads the field back from the record, so it has to follow the store.
  run_hook(p, r);
  p.changed = true;
}

// From the right "," and blanks are passed over; at most five digits.
bool parse_number(const std::string& t, uint32_t* v) {
  // Digits are added from the right with a growing scale: "1,5" gives 5 + 1 * 10 = 15. Five digits
  // reach at most 99999, which fits 32 bits. The result is written on success alone.
  uint32_t value = 0, scale = 1;
  int digits = 0;
  for (size_t i = t.size(); i-- > 0;) {
    char c = t[i];
    if (c == ',' || c == ' ') continue;
    // Leading zeros count as digits too, so "000008" fails; so does a minus sign.
    if (c < '0' || c > '9' || ++digits > 5) return false;
    value += uint32_t(c - '0') * scale;
    scale *= 10;
  }
  // An empty text, or one of blanks and commas, is not taken as 0.
  if (!digits) return false;
  *v = value;
  return true;
}

// The prompt's input line: two rows under its top, three columns in.
void goto_prompt_field(ConfigProgram& p, std::string_view prompt) {
  // Without such a dialog the output position is left as it was.
  std::optional<lib::WindowRecord> d = find_dialog(p.dialogs, prompt);
  if (d) p.screen.goto_row_col(d->top() + 2, d->left() + 3);
}

void edit_number_item(ConfigProgram& p, const ConfigItemDescriptor& r) {
  uint32_t old = read_value(p.working, r), v = old;
  std::string text = std::to_string(old);
  // Repeats until Esc or a number in range. A refused entry is kept in the field for correction,
  // and the prompt is drawn afresh each time.
  for (;;) {
    if (auto d = find_dialog(p.dialogs, r.prompt)) p.engine.draw_dialog(*d);
    goto_prompt_field(p, r.prompt);
    std::string edited = text;
    if (p.engine.edit_field(edited, r.limit, int(r.limit), 0) == 1) break;  // Esc: the old value
    for (char& c : edited) c = char(ScreenLibrary::to_upper(uint8_t(c)));
    if (parse_number(edited, &v) && v >= r.minimum && v <= r.maximum) break;
    text = edited;
    // A parsed number that was out of range is still in v. Without this reset, Esc on the next
    // round would store it: 9 with a maximum of 8, for example.
    v = old;
  }
  p.screen.hide_cursor();
  if (v == old) return;  // nothing changed: no mark
  run_hook(p, r);
  store_value(p.working, r, v);
  p.changed = true;
}

void edit_text_item(ConfigProgram& p, const ConfigItemDescriptor& r) {
  // A copy is edited, so Esc has nothing to undo in the record.
  std::string text(p.working.text(r.offset, lib::CFG_EDITOR_SIZE));
  if (auto d = find_dialog(p.dialogs, r.prompt)) p.engine.draw_dialog(*d);
  goto_prompt_field(p, r.prompt);
  int end = p.engine.edit_field(text, r.limit, int(r.limit), 0);
  p.screen.hide_cursor();
  if (end == 1) return;  // Esc keeps the text
  for (char& c : text) c = char(ScreenLibrary::to_upper(uint8_t(c)));
  p.working.set_text(r.offset, lib::CFG_EDITOR_SIZE, text);
  p.changed = true;
}

}  // namespace

// Runs the pages until Esc, the exit hot key or a page name that is not in the library. Each pass
// looks the page up again, adjusts its flags, lets the user choose one item and then either
// follows a link or edits the item's field.
void edit_item_pages(ConfigProgram& p) {
  std::string page = "PAGE1";
  // While this is set, each item the engine draws gets its value written into its line, which
  // covers first drawing and selection moves alike.
  p.engine.after_item = [&p](const lib::WindowRecord& d, uint8_t item) {
    if (const ConfigItemDescriptor* r = row_of_key(d.item(item).value); r && d.item(item).value)
      show_item_value(p, d, item, *r);
  };
  for (bool redraw = true;;) {
    std::optional<lib::WindowRecord> d = find_dialog(p.dialogs, page);
    if (!d) break;
    // Must come before drawing, since the item colours depend on the flags and the current item.
    fill_page_values(p, *d);
    if (redraw) p.engine.draw_dialog(*d);
    redraw = false;
    uint16_t key = p.engine.run_dialog(*d);
    if (key == DLG_KEY_PAGE_LINK) {
      // A link item carries the name of the next page as its command text.
      page = std::string(d->item_commands(d->current()));
      redraw = true;
      continue;
    }
    if (key == 0 || key == DLG_HELP) {
      if (key == 0) break;
      // F1 leaves the page as drawn and runs it again.
      continue;
    }
    const ConfigItemDescriptor* r = row_of_key(key);
    if (!r) continue;
    if (r->kind == Kind::CHOICE) {
      edit_choice_item(p, *r);
      // One line is enough here: drawing the item calls after_item, which writes the new value.
      p.engine.draw_dialog_item(*d, d->current());
    } else {
      if (r->kind == Kind::NUMBER) edit_number_item(p, *r);
      else edit_text_item(p, *r);
      // The prompt was drawn over the page, so the whole page has to be painted again.
      redraw = true;
    }
  }
  // Dialogs drawn later by the same engine must not get values written into them, and the function
  // holds a reference to p.
  p.engine.after_item = nullptr;
}

}  // namespace vxr::config
