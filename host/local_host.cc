#include "host/local_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

#include "lib/text_script.h"
#include "platform/bios/keys.h"
#include "platform/bios/machine.h"
#include "host/host_strings.h"
#include "platform/memory/memory_map.h"

namespace vxr::host {

using lib::ConfigurationRecord;

namespace {

// Frame pieces by style: top-left, top, top-right, side, bottom-left, bottom-right.
struct FrameStyle {
  uint8_t tl, h, tr, v, bl, br;
};
constexpr FrameStyle FRAMES[] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},  // 1 single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},  // 2 double
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // 3 solid
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 4 blanks
};
const FrameStyle& frame_style(uint8_t style) { return FRAMES[style >= 1 && style <= 4 ? style - 1 : 0]; }

// Divider pieces: [line style][frame kind] = left end, right end; the line
// itself is C4h (single) or CDh (double). Frame kind 0 has no end pieces.
constexpr uint8_t DIVIDER_ENDS[2][3][2] = {
    {{0xC4, 0xC4}, {0xC3, 0xB4}, {0xC7, 0xB6}},  // single line in no, single, double frame
    {{0xCD, 0xCD}, {0xC6, 0xB5}, {0xCC, 0xB9}},  // double line
};

constexpr uint16_t INSERT_SHAPE = 0x0007;  // a block in the BIOS's 8-line terms

}  // namespace

LocalHost::LocalHost(bios::Machine& machine, dos::Dos* dos)
    : machine_(machine), dos_(dos), state_(machine.arena()), box_(*this) {}

uint8_t LocalHost::config_byte(size_t off) const {
  return machine_.arena().rd8(mem::linear(mem::IFACE_SEG, uint16_t(mem::IFACE_CONFIG_OFF + off)));
}

ConfigurationRecord LocalHost::config() const {
  ConfigurationRecord r;
  for (size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = config_byte(i);
  return r;
}

// Colour indexes pick an attribute from the set the monitor type names
// (record bytes 00h-1Fh or 20h-3Fh).
uint8_t LocalHost::attribute_of(uint8_t color_index) const {
  uint8_t set = config_byte(lib::CFG_MONITOR_TYPE) == lib::CFG_MONITOR_COLOR ? lib::CFG_COLOR_ATTRIBUTES
                                                                             : lib::CFG_MONO_ATTRIBUTES;
  return config_byte(set + (color_index & 31));
}

// ---- Screen -----------------------------------------------------------------

void LocalHost::put_at_cursor(uint8_t c) {
  bios::TextScreen& s = machine_.screen();
  HostStateHeader& h = state_.header();
  if (h.past_end) return;
  bios::CursorState cur = s.cursor();
  s.put(cur.row, cur.col, c, h.attribute);
  int col = cur.col + 1, row = cur.row;
  if (col >= s.columns()) {
    col = 0;
    ++row;
  }
  if (row >= s.rows()) {
    h.past_end = 1;
    return;
  }
  s.set_cursor(row, col);
}

void LocalHost::clear_from_cursor(int cells) {
  bios::TextScreen& s = machine_.screen();
  if (state_.header().past_end) return;
  bios::CursorState cur = s.cursor();
  int start = cur.row * s.columns() + cur.col;
  int n = std::min(cells, s.rows() * s.columns() - start);
  for (int i = 0; i < n; ++i) {
    int p = start + i;
    s.put(p / s.columns(), p % s.columns(), ' ', state_.header().attribute);
  }
}

void LocalHost::host_draw_box(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t style,
                              uint8_t fill_char, uint8_t frame_color, uint8_t fill_color) {
  bios::TextScreen& s = machine_.screen();
  if (bottom < top || right < left) return;
  const FrameStyle& f = frame_style(style);
  uint8_t fa = attribute_of(frame_color), ia = attribute_of(fill_color);
  int t = top - 1, l = left - 1, b = bottom - 1, r = right - 1;
  for (int row = t; row <= b; ++row) {
    for (int col = l; col <= r; ++col) {
      bool edge_row = row == t || row == b, edge_col = col == l || col == r;
      if (!edge_row && !edge_col) {
        if (fill_char) s.put(row, col, fill_char, ia);
        continue;
      }
      uint8_t ch = row == t   ? (col == l   ? f.tl
                                 : col == r ? f.tr
                                            : f.h)
                   : row == b ? (col == l   ? f.bl
                                 : col == r ? f.br
                                            : f.h)
                              : f.v;
      s.put(row, col, ch, fa);  // the screen clips cells outside it
    }
  }
}

void LocalHost::host_draw_divider(uint8_t row, uint8_t left, uint8_t right, uint8_t style, uint8_t ends,
                                  uint8_t color) {
  if (right < left) return;
  int line = style == 2 ? 1 : 0;
  int kind = ends <= 2 ? ends : 1;
  uint8_t attr = attribute_of(color), mid = line ? 0xCD : 0xC4;
  bios::TextScreen& s = machine_.screen();
  for (int col = left - 1; col <= right - 1; ++col) {
    uint8_t ch = col == left - 1    ? DIVIDER_ENDS[line][kind][0]
                 : col == right - 1 ? DIVIDER_ENDS[line][kind][1]
                                    : mid;
    s.put(row - 1, col, ch, attr);
  }
}

uint8_t LocalHost::host_to_lower(uint8_t c) { return ascii_lower(c); }
uint8_t LocalHost::host_to_upper(uint8_t c) { return ascii_upper(c); }

void LocalHost::host_clear_to_line_end() {
  bios::CursorState cur = machine_.screen().cursor();
  clear_from_cursor(machine_.screen().columns() - cur.col);
}

void LocalHost::host_clear_to_screen_end() {
  clear_from_cursor(machine_.screen().rows() * machine_.screen().columns());
}

void LocalHost::host_clear_screen() {
  bios::TextScreen& s = machine_.screen();
  for (int row = 0; row < s.rows(); ++row) s.fill(row, 0, s.columns(), ' ', state_.header().attribute);
  state_.header().past_end = 0;
  s.set_cursor(0, 0);
}

uint8_t LocalHost::host_set_attribute(uint8_t color_index) {
  HostStateHeader& h = state_.header();
  uint8_t prev = h.color_index;
  h.color_index = color_index;
  h.attribute = attribute_of(color_index);
  return prev;
}

// The colour set picks the group the role colours come from: frame and
// labels at +0, text at +1, the highlight bar at +2.
void LocalHost::host_use_text_color() { host_set_attribute(uint8_t(state_.header().color_set + 1)); }
void LocalHost::host_use_frame_color() { host_set_attribute(state_.header().color_set); }
void LocalHost::host_use_highlight_color() { host_set_attribute(uint8_t(state_.header().color_set + 2)); }

uint8_t LocalHost::host_set_output_mode(uint8_t color_set) {
  uint8_t prev = state_.header().color_set;
  state_.header().color_set = color_set;
  return prev;
}

namespace {
uint16_t shown_shape(uint16_t shape, bool visible) {
  return visible ? uint16_t(shape & ~bios::TextScreen::HIDDEN_SHAPE)
                 : uint16_t(shape | bios::TextScreen::HIDDEN_SHAPE);
}
}  // namespace

void LocalHost::host_cursor_insert_shape() {
  state_.header().cursor_shape = INSERT_SHAPE;
  machine_.screen().set_cursor_shape(shown_shape(INSERT_SHAPE, state_.header().cursor_visible));
}

void LocalHost::host_cursor_overtype_shape() {
  uint16_t shape = config_byte(lib::CFG_CURSOR_UNDERLINE) | (config_byte(lib::CFG_CURSOR_UNDERLINE + 1) << 8);
  if (shape == 0) shape = bios::TextScreen::NORMAL_SHAPE;
  state_.header().cursor_shape = shape;
  machine_.screen().set_cursor_shape(shown_shape(shape, state_.header().cursor_visible));
}

uint8_t LocalHost::host_set_cursor_visible(uint8_t visible) {
  HostStateHeader& h = state_.header();
  uint8_t prev = h.cursor_visible;
  if (h.cursor_shape == 0)
    h.cursor_shape = uint16_t(machine_.screen().cursor().shape & ~bios::TextScreen::HIDDEN_SHAPE);
  h.cursor_visible = visible != 0;
  machine_.screen().set_cursor_shape(shown_shape(h.cursor_shape, h.cursor_visible));
  return prev;
}

void LocalHost::host_hide_cursor() { host_set_cursor_visible(0); }
void LocalHost::host_show_cursor() { host_set_cursor_visible(1); }

CursorState LocalHost::host_get_cursor() {
  bios::CursorState c = machine_.screen().cursor();
  CursorState s;
  s.ax = state_.header().cursor_visible;
  s.cx = state_.header().cursor_shape ? state_.header().cursor_shape
                                      : uint16_t(c.shape & ~bios::TextScreen::HIDDEN_SHAPE);
  s.dx = uint16_t(((c.row + 1) << 8) | (c.col + 1));
  return s;
}

void LocalHost::host_set_cursor(const CursorState& st) {
  state_.header().cursor_shape = st.cx;
  state_.header().cursor_visible = st.ax != 0;
  machine_.screen().set_cursor_shape(shown_shape(st.cx, st.ax != 0));
  host_goto(uint8_t(st.dx >> 8), uint8_t(st.dx));
}

// Rows FDh-FFh count from the bottom line; anything else is clamped.
void LocalHost::host_goto(uint8_t row, uint8_t col) {
  bios::TextScreen& s = machine_.screen();
  int rows = s.rows();
  int r = row >= 0xFD ? rows - (0xFF - row) : row;
  r = std::clamp(r, 1, rows);
  int c = std::clamp(int(col), 1, s.columns());
  state_.header().past_end = 0;
  s.set_cursor(r - 1, c - 1);
}

uint16_t LocalHost::host_read_cursor() {
  bios::CursorState c = machine_.screen().cursor();
  return uint16_t(((c.row + 1) << 8) | (c.col + 1));
}

void LocalHost::host_write_char(uint8_t c) { put_at_cursor(c); }

void LocalHost::host_write_char_repeat(uint8_t c, uint16_t count) {
  for (uint16_t i = 0; i < count && !state_.header().past_end; ++i) put_at_cursor(c);
}

// The library's interpreter, drawing through these same services.
void LocalHost::host_draw_text_script(ScriptRef script) { lib::draw_text_script(*this, script); }

uint16_t LocalHost::host_write_blanks(uint16_t count) {
  host_write_char_repeat(' ', count);
  return count;
}

size_t LocalHost::host_write_string(std::string_view text) {
  size_t nul = text.find('\0');
  std::string_view s = text.substr(0, nul);
  for (char c : s) put_at_cursor(uint8_t(c));
  return nul == std::string_view::npos ? text.size() : nul + 1;
}

void LocalHost::host_write_string_n(std::string_view text, uint16_t width) {
  std::string_view s = until_nul(text).substr(0, width);
  for (char c : s) put_at_cursor(uint8_t(c));
  host_write_char_repeat(' ', uint16_t(width - s.size()));
}

void LocalHost::host_write_chars(std::string_view chars) {
  for (char c : chars) put_at_cursor(uint8_t(c));
}

void LocalHost::host_write_chars_at(std::string_view chars, uint8_t row, uint8_t col) {
  host_goto(row, col);
  host_write_chars(chars);
}

ScreenSize LocalHost::host_get_screen_size() {
  return {uint8_t(machine_.screen().rows()), uint8_t(machine_.screen().columns())};
}

void LocalHost::host_set_shadow_attribute(uint8_t attr) { state_.header().attribute = attr; }

// Cell copies stay within the cells on the screen: an offset and count from
// a module never reach past them.
static size_t cells_on_screen(const bios::TextScreen& s, size_t offset, size_t n) {
  return offset >= s.bytes() ? 0 : std::min(n, s.bytes() - offset);
}

void LocalHost::host_write_cells(std::span<const uint8_t> cells, uint16_t screen_offset) {
  bios::TextScreen& s = machine_.screen();
  s.restore(screen_offset, cells.data(), cells_on_screen(s, screen_offset, cells.size()));
}

void LocalHost::host_read_cells(uint16_t screen_offset, std::span<uint8_t> cells) {
  bios::TextScreen& s = machine_.screen();
  s.save(screen_offset, cells.data(), cells_on_screen(s, screen_offset, cells.size()));
}

Cell LocalHost::host_read_cell() {
  bios::CursorState c = machine_.screen().cursor();
  return {machine_.screen().char_at(c.row, c.col), machine_.screen().attr_at(c.row, c.col)};
}

void LocalHost::host_shade_cells(uint8_t count) {
  bios::TextScreen& s = machine_.screen();
  bios::CursorState cur = s.cursor();
  int start = cur.row * s.columns() + cur.col;
  int n = std::min(int(count), s.rows() * s.columns() - start);
  for (int i = 0; i < n; ++i) {
    int p = start + i;
    s.put(p / s.columns(), p % s.columns(), s.char_at(p / s.columns(), p % s.columns()),
          state_.header().attribute);
  }
}

// ---- Keyboard, mouse, clock ---------------------------------------------------

uint16_t LocalHost::host_wait_key() { return machine_.keyboard().read(); }
bool LocalHost::host_key_available() { return machine_.keyboard().ready(); }
uint8_t LocalHost::host_get_shift_state() { return machine_.keyboard().shift_state() & 0x0F; }
bool LocalHost::host_key_waiting() { return machine_.keyboard().ready(); }
uint16_t LocalHost::host_read_key() { return machine_.keyboard().read(); }

// Mouse replies in 0-based cells: DH row, DL column; buttons in BX (and BL).
CommandRegs LocalHost::host_mouse_state() {
  bios::Mouse& m = machine_.mouse();
  bios::MouseStatus st = m.status();
  CommandRegs r;
  r.dx = uint16_t(((st.y / 8) << 8) | (st.x / 8));
  r.bx = st.buttons;
  r.ax = st.buttons;
  return r;
}

CommandRegs LocalHost::host_mouse_position() {
  CommandRegs r = host_mouse_state();
  // An event is pending while a button is down; the caller acknowledges it with 24h.
  r.ax = r.bx != 0;
  return r;
}

CommandRegs LocalHost::host_mouse_state_other() { return host_mouse_position(); }

void LocalHost::host_wait_button_release() {
  while (machine_.mouse().status().buttons != 0) machine_.idle_wait();
}

// Hides and shows pair up: the count says how many shows the pointer still
// needs, so a hop can undo what the one before left hidden.
void LocalHost::host_pointer_hide() {
  HostStateHeader& h = state_.header();
  if (h.pointer_hidden == 0xFF) return;
  ++h.pointer_hidden;
  machine_.mouse().hide();
}

void LocalHost::host_pointer_show() {
  HostStateHeader& h = state_.header();
  if (h.pointer_hidden == 0) return;
  --h.pointer_hidden;
  machine_.mouse().show();
}

CommandRegs LocalHost::host_mouse_info() {
  CommandRegs r;
  // AH FFh while the last left press is the second of a double press: the
  // modules open, fold or confirm on it.
  const uint8_t ah = machine_.mouse().double_press() ? 0xFF : state_.header().mouse_info_ah;
  r.ax = uint16_t((ah << 8) | (machine_.mouse().present() ? 0 : 0xFF));
  return r;
}

void LocalHost::host_mouse_event_done() {}

bool LocalHost::host_tick_elapsed() {
  uint32_t t = machine_.clock().ticks();
  if (t == state_.header().last_tick) return false;
  state_.header().last_tick = t;
  return true;
}

void LocalHost::host_idle() { machine_.poll(); }

// Headless, the key script's `hostcmd` gives the answer; a terminal has no
// key for it.
uint16_t LocalHost::host_poll_command() { return machine_.take_host_command(); }

// The nesting count and the terminal's hold move together: past FFh neither
// counts, so as many 22h calls as counted 21h calls always release the hold.
void LocalHost::host_screen_begin() {
  HostStateHeader& h = state_.header();
  if (h.screen_nesting == 0xFF) return;
  ++h.screen_nesting;
  bios::bump_shared(machine_.state().video.update_hold);
}

void LocalHost::host_screen_end() {
  HostStateHeader& h = state_.header();
  if (h.screen_nesting == 0) return;
  --h.screen_nesting;
  __atomic_sub_fetch(&machine_.state().video.update_hold, 1u, __ATOMIC_ACQ_REL);
  machine_.screen().touch();
}

void LocalHost::start_hop() {
  HostStateHeader& h = state_.header();
  while (h.screen_nesting) host_screen_end();
  while (h.pointer_hidden) host_pointer_show();
  h.color_set = 0;
  h.past_end = 0;
  host_set_cursor_visible(1);
}

// ---- Strings --------------------------------------------------------------------

bool LocalHost::host_compare_names(std::string_view a, std::string_view b) { return names_equal(a, b); }
int LocalHost::host_compare_strings(std::string_view a, std::string_view b) { return compare_bytes(a, b); }
size_t LocalHost::host_copy_string(std::string_view from, std::span<char> to) { return copy_text(from, to); }
std::array<char, 11> LocalHost::host_name_to_fixed(std::string_view name) { return name_to_fixed(name); }
std::string LocalHost::host_fixed_to_name(std::span<const char, 11> fixed) { return fixed_to_name(fixed); }
void LocalHost::host_string_lower(std::span<char> text) {
  for (char& c : text) {
    if (!c) break;
    c = char(ascii_lower(uint8_t(c)));
  }
}
void LocalHost::host_string_upper(std::span<char> text) {
  for (char& c : text) {
    if (!c) break;
    c = char(ascii_upper(uint8_t(c)));
  }
}
uint16_t LocalHost::host_string_length(std::string_view text) { return uint16_t(until_nul(text).size()); }
int LocalHost::host_order_names(std::string_view a, std::string_view b) { return order_names(a, b); }
bool LocalHost::host_match_prefix(std::string_view prefix, std::string_view text) {
  return prefix_matches(prefix, text);
}
size_t LocalHost::host_string_end(std::string_view text) {
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text.size() : nul + 1;
}

// ---- Host commands ---------------------------------------------------------------

void LocalHost::host_module_begin() { state_.header().module_active = 1; }
void LocalHost::host_module_end() { state_.header().module_active = 0; }
bool LocalHost::host_first_tagged(TagBuffer& buffer) { return state_.first_tagged(buffer); }
bool LocalHost::host_next_tagged(TagBuffer& buffer) { return state_.next_tagged(buffer); }
void LocalHost::host_untag_current() { state_.untag_current(); }
void LocalHost::host_work_end() {}
void LocalHost::host_work_begin() {}
void LocalHost::host_refresh_files() { ++state_.header().refresh_count; }

void LocalHost::host_get_edit_text(std::span<char> buffer) { copy_text(state_.edit_text(), buffer); }
void LocalHost::host_set_edit_text(std::string_view text) { state_.set_edit_text(until_nul(text)); }

// The command line of host command 1Ah is the library's, over this host.
uint16_t LocalHost::host_box(uint16_t function, const BoxArgument& argument) {
  return box_.box_function(function, argument);
}

void LocalHost::host_file_changed(std::string_view full_path) {
  state_.log_changed_file(until_nul(full_path));
}
void LocalHost::host_box_done() {}
uint16_t LocalHost::host_history_segment() { return mem::HISTORY_SEG; }

// The host's gauge on the screen's last row: done and total, a bar of
// twenty cells and the percent, in the text colour of the current set. The
// cursor and the module's own drawing state are left as they are.
void LocalHost::host_query_show_progress(const ProgressRecord& p) {
  HostStateHeader& h = state_.header();
  h.progress_done = p.done;
  h.progress_total = p.total;
  uint32_t done = p.total && p.done > p.total ? p.total : p.done;
  unsigned percent = p.total ? unsigned(uint64_t(done) * 100 / p.total) : 100;
  char numbers[40];
  std::snprintf(numbers, sizeof numbers, " %lu of %lu ", static_cast<unsigned long>(p.done),
                static_cast<unsigned long>(p.total));
  std::string line = numbers;
  constexpr unsigned BAR = 20;
  unsigned full = percent * BAR / 100;
  line.append(full, char(0xDB));
  line.append(BAR - full, char(0xB0));
  char tail[8];
  std::snprintf(tail, sizeof tail, " %3u%% ", percent);
  line += tail;
  bios::TextScreen& s = machine_.screen();
  int col = s.columns() - int(line.size());
  if (col < 0) col = 0;
  s.put_text(s.rows() - 1, col, line.c_str(), attribute_of(uint8_t(h.color_set + 1)));
}
void LocalHost::host_query_child_run(uint8_t) {}
uint16_t LocalHost::host_query_menu_help_setting() {
  return config_byte(lib::CFG_PULLDOWN_OPTIONS) & lib::PULLDOWN_HELP_AUTOMATIC ? 0xFFFF : 0;
}
void LocalHost::host_query_help_line(uint16_t bx) { state_.header().help_line_on = bx != 0; }
uint16_t LocalHost::host_query_menu_flash() {
  return config_byte(lib::CFG_PULLDOWN_OPTIONS) & lib::PULLDOWN_FLASH ? 1 : 0;
}
std::optional<std::string> LocalHost::host_query_work_directory() { return state_.work_directory(); }
std::string LocalHost::host_query_file_description(std::string_view) { return {}; }

// Numeric host commands, as `call_host` sends them. Commands whose argument
// is a buffer in DX:BX have no numeric form here and answer AX = FFFFh.
namespace {

// Where a plain command's answer goes: a flag or a word in AX, a register
// set as it is, "is there one" of a text in AX (0 yes, FFFFh no).
void answer(CommandRegs& r, bool v) { r.ax = v ? 1 : 0; }
void answer(CommandRegs& r, uint16_t v) { r.ax = v; }
void answer(CommandRegs& r, const CommandRegs& v) { r = v; }
void answer(CommandRegs& r, const std::optional<std::string>& v) { r.ax = v ? 0 : 0xFFFF; }

// A host command or query item called with registers alone: every row of
// the service table whose method takes no arguments, found by its number.
// False for the rest, which need their typed form or the few register
// arguments host_command reads itself.
template <class H>
bool call_plain(H& h, ServiceKind kind, uint16_t number, CommandRegs& r) {
#define VXR_CALL_PLAIN(kind_, number_, ret, name, params, args)             \
  if constexpr (ServiceKind::kind_ != ServiceKind::SERVICE) {              \
    if constexpr (requires { h.name(); }) {                                \
      if (kind == ServiceKind::kind_ && number == number_) {               \
        if constexpr (std::is_void_v<decltype(h.name())>) h.name();        \
        else answer(r, h.name());                                          \
        return true;                                                       \
      }                                                                    \
    }                                                                      \
  }
  VXR_HOST_SERVICES(VXR_CALL_PLAIN)
#undef VXR_CALL_PLAIN
  return false;
}

}  // namespace

CommandRegs LocalHost::host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) {
  CommandRegs r{0, bx, cx, dx};
  switch (command) {
    case CMD_BOX:
      // Without a buffer: zones off (BX 0), the poll, the cursor to field BL.
      if ((cx == BOX_SET_ZONES && bx == 0) || cx == BOX_POLL || cx == BOX_CURSOR_TO_FIELD)
        r.ax = box_.box_function(cx, {{}, uint8_t(bx)});
      else
        r.ax = 0xFFFF;
      return r;
    case CMD_MOUSE_INFO:
      r.ax = host_mouse_info().ax;  // BX, CX and DX come back as they went
      return r;
    case CMD_QUERY:
      if (cx == QUERY_CHILD_RUN) host_query_child_run(uint8_t(dx));
      else if (cx == QUERY_HELP_LINE) host_query_help_line(bx);
      else if (!call_plain(*this, ServiceKind::QUERY, cx, r)) r.ax = 0xFFFF;
      return r;
    default:
      if (!call_plain(*this, ServiceKind::COMMAND, command, r)) r.ax = 0xFFFF;
      return r;
  }
}

}  // namespace vxr::host
