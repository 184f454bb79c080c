/*
 * Runs the undelete screen: run sizes the memory and repeats scan_cycle, which checks the drive,
 * loads the FAT into one DOS block, scans the directory for erased entries and hands over to
 * key_loop. An undelete attempt ends key_loop with AGAIN, so the next list comes from a new read
 * of the disk. Candidates stay in scan order; order_ holds their sorted indices, and list_ walks
 * order_. candidate_before and check_new_name need no screen or disk and stand outside the class.
 * The block, the reserve and the recovered_ flag carry over from one cycle to the next.
 */
#include "tools/undelete_module.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include "lib/help_handoff.h"
#include "lib/number_text.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "platform/memory/memory_map.h"
#include "zip/front/message_box.h"
#include "zip/manager/module_services.h"

namespace vxr::tools {

namespace {

constexpr std::string_view BANNER = "Vexarium Undelete (tm) Version 3.01";
constexpr std::string_view SCANNING = "Scanning Directory";
constexpr std::string_view RECOVERED = "File has been recovered . . .";
constexpr std::string_view NAME_HISTORY = "un=";
constexpr uint16_t NAME_ROOM = 12;
// The warnings before a recovery that may not give the file's own bytes back.
constexpr std::string_view CONFLICT_WARNING = "Clusters shared with another erased file: undelete anyway?";
constexpr std::string_view SLOT_WARNING = "This takes the entry of the file marked **: undelete anyway?";
// In paragraphs: 32 KB set aside for the FAT to begin with, 8 KB on top of that demanded at the
// start, and 1 KB beyond what FAT and directory sector take.
constexpr uint16_t RESERVE_START = 2048, RESERVE_MARGIN = 512, RESERVE_EXTRA = 64;
constexpr size_t CANDIDATE_BYTES = 64;  // two 32-byte pool blocks
constexpr uint8_t SHIFT_CTRL = 0x04, SHIFT_ALT = 0x08;
// Screen: the list on the left, the statistics panel on the right.
constexpr uint8_t LIST_LEFT = 3, LIST_TOP = 6, PANEL_LEFT = 58, TITLE_ROW = 3, BAR_COLUMN = PANEL_LEFT - 2;
constexpr std::string_view NAME_CHARS = "!#$&'()-@`{}~^_";

constexpr uint16_t topic(const char* t) { return lib::help_topic(t[0], t[1]); }

bool valid_name_char(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80 ||
         NAME_CHARS.find(char(c)) != std::string_view::npos;
}

// What the name prompt lets into its field: the characters of DOS names,
// and "*", "?" and "." so that a wildcard can be refused with its message.
bool prompt_accepts(uint8_t c) { return valid_name_char(c) || c == '*' || c == '?' || c == '.'; }

std::string shown_name(const std::array<char, 11>& n) {
  std::string base(n.data(), 8), ext(n.data() + 8, 3);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

}  // namespace

// Gives std::stable_sort the strict order it needs. The chosen key is compared first and the
// others settle ties. Descending turns that result round, but entries equal in name, date, time
// and size still go by number, so 3 stands before 7 in both directions.
bool candidate_before(const UndeleteCandidate& a, const UndeleteCandidate& b, SortKey key, bool ascending) {
  auto name = [](const UndeleteCandidate& c) { return std::string_view(c.name.data(), 11); };
  auto base = [](const UndeleteCandidate& c) { return std::string_view(c.name.data(), 8); };
  auto ext = [](const UndeleteCandidate& c) { return std::string_view(c.name.data() + 8, 3); };
  int r = 0;
  auto cmp = [&](auto x, auto y) {
    if (r == 0 && x != y) r = x < y ? -1 : 1;
  };
  switch (key) {
    case SortKey::EXTENSION:
      cmp(ext(a), ext(b)), cmp(base(a), base(b)), cmp(a.date, b.date), cmp(a.time, b.time), cmp(a.size, b.size);
      break;
    case SortKey::DATE_TIME:
      cmp(a.date, b.date), cmp(a.time, b.time), cmp(name(a), name(b)), cmp(a.size, b.size);
      break;
    case SortKey::SIZE:
      cmp(a.size, b.size), cmp(name(a), name(b)), cmp(a.date, b.date), cmp(a.time, b.time);
      break;
    case SortKey::NAME:
      cmp(name(a), name(b)), cmp(a.date, b.date), cmp(a.time, b.time), cmp(a.size, b.size);
      break;
  }
  if (!ascending) r = -r;
  return r != 0 ? r < 0 : a.number < b.number;
}

// The E5h and question mark tests come before the general ones, so that those names get their own
// message. A name like FILE. passes with an empty extension; A.B.C fails, since the text after the
// first dot still holds a dot.
uint16_t check_new_name(const std::string& name) {
  if (name.empty()) return MSG_INVALID_SPEC;
  // E5h in first place is how a FAT directory marks an erased entry, so a file named that way
  // would still look erased.
  if (uint8_t(name[0]) == 0xE5) return MSG_FIRST_E5;
  if (name[0] == '?') return MSG_FIRST_WILDCARD;
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return MSG_INVALID_SPEC;
  for (char c : base + ext)
    if (!valid_name_char(uint8_t(c))) return MSG_INVALID_SPEC;
  return UNDEL_OK;
}

namespace {

// One run of the module. It owns the DOS block in block_, which take_memory replaces and run frees
// at its end, so a new way out of run after the first cycle has to pass that free.
class Undelete {
 public:
  explicit Undelete(lib::ModuleLink& link) : link_(link), h_(link.host()), d_(*link.dos()) {}
  uint16_t run();

 private:
  enum class Cycle { AGAIN, END };
  Cycle scan_cycle();
  Cycle key_loop();
  bool take_memory();
  void message(uint16_t n) { zip::show_message_box(h_, link_.config(), undelete_message_text(n), true, "77"); }
  bool confirm(std::string_view text) { return zip::show_message_box(h_, link_.config(), text, false, "78"); }
  void help(const char* t);
  void sort();
  void draw_frame(std::string_view title);
  void draw_list();
  bool mouse_press();
  void draw_stats();
  void draw_commands(bool banner);
  std::string candidate_line(const UndeleteCandidate& c) const;
  void sort_dialog();
  void undelete_current();
  std::optional<std::string> ask_name(const UndeleteCandidate& c);
  // Needs a list that is not empty. The reference points into scan_, which the next cycle
  // replaces.
  const UndeleteCandidate& current() const { return scan_.candidates[order_[list_.current_item()]]; }
  uint8_t rows() { return h_.host_get_screen_size().rows; }

  lib::ModuleLink& link_;
  host::HostServices& h_;
  dos::Dos& d_;
  std::string dir_;
  // reserve_ and largest_ count paragraphs; block_ is a segment, 0 while nothing is held. reserve_
  // only grows during a run.
  uint16_t reserve_ = RESERVE_START, largest_ = 0, block_ = 0;
  DiskParameters params_;
  uint32_t free_bytes_ = 0;
  ScanResult scan_;
  std::vector<uint16_t> order_;
  SortKey key_ = SortKey::NAME;
  bool ascending_ = true, recovered_ = false;
  lib::ScrollList list_;
  lib::ScriptImage commands_;
};

void Undelete::help(const char* t) {
  std::string_view m = zip::run_context_help(link_, topic(t));
  if (!m.empty()) zip::show_message_box(h_, link_.config(), m, true, t);
}

// The old block goes back first, because largest_ is about all the memory there is and two such
// blocks would not fit. block_ is cleared before the request so that a failed one leaves nothing
// to free twice.
bool Undelete::take_memory() {
  if (block_) d_.free_block(block_);
  block_ = 0;
  dos::Result<uint16_t> r = d_.allocate(largest_);
  if (!r.ok()) return false;
  block_ = r.value;
  return true;
}

void Undelete::draw_frame(std::string_view title) {
  const uint8_t r = rows();
  h_.host_screen_begin();
  h_.host_hide_cursor();
  h_.host_use_text_color();
  h_.host_clear_screen();
  h_.host_draw_box(1, 1, uint8_t(r - 3), 80, 2, ' ', 0, 1);
  h_.host_draw_box(2, LIST_LEFT - 1, 4, PANEL_LEFT - 2, 1, ' ', 0, 1);
  h_.host_use_frame_color();
  // Centres the title in the 53 columns from LIST_LEFT: 35 characters leave 18, so they start at 3
  // + 9 = 12. The subtraction is unsigned, so a title may not be longer than 53.
  h_.host_write_chars_at(title, TITLE_ROW, uint8_t(LIST_LEFT + (PANEL_LEFT - 2 - LIST_LEFT - title.size()) / 2));
  host::HostDateTime now = h_.host_get_date_time();
  h_.host_use_text_color();
  h_.host_write_chars_at((h_.host_format_date(now) + h_.host_format_time(now)).substr(0, 20), 1, 60);
  h_.host_screen_end();
}

std::string Undelete::candidate_line(const UndeleteCandidate& c) const {
  const lib::ConfigurationRecord& cfg = link_.config();
  std::string line(c.name.data(), 8);
  line += char(cfg.name_separator() ? cfg.name_separator() : ' ');
  line.append(c.name.data() + 8, 3);
  line += ' ';
  std::array<char, 9> size{};
  std::fill(size.begin(), size.end(), ' ');
  lib::format_size8(c.size, size, 1, cfg.european_numbers() ? '.' : ',');
  line.append(size.data() + 1, 8);
  line += ' ';
  std::string status(4, '\xFA');
  if (c.flags & CANDIDATE_CONFLICT) status = "????";
  // Laid over the conflict marks, so an entry with both flags shows ?**?.
  if (c.flags & CANDIDATE_FIRST_SLOT) status[1] = status[2] = '*';
  line += status;
  line += lib::format_dos_date(c.date, cfg.byte(lib::CFG_INTERNATIONAL));
  line += lib::format_dos_time(c.time, cfg.byte(lib::CFG_INTERNATIONAL));
  return line;
}

void Undelete::draw_list() {
  h_.host_screen_begin();
  for (uint16_t s = 0; s < list_.rows; ++s) {
    const uint16_t i = uint16_t(list_.top_index + s);
    std::string text = i < order_.size() ? candidate_line(scan_.candidates[order_[i]]) : "";
    text.resize(BAR_COLUMN - LIST_LEFT, ' ');
    if (i < order_.size() && s == list_.cursor_slot) h_.host_use_highlight_color();
    else h_.host_use_text_color();
    h_.host_write_chars_at(text, uint8_t(LIST_TOP + s), LIST_LEFT);
  }
  // The scroll bar beside the list: its thumb at the highlight's place, or
  // a plain line when the configuration asks for one.
  const uint16_t count = uint16_t(order_.size());
  // Scales the highlight to the bar: index 50 of 101 entries in 15 rows gives 50 * 14 / 100 = 7. A
  // single entry would make the divisor 0, so the thumb then stays at the top.
  const uint8_t thumb = count > 1 && list_.rows > 1
                            ? uint8_t(uint32_t(list_.current_item()) * (list_.rows - 1) / (count - 1))
                            : 0;
  h_.host_use_frame_color();
  zip::draw_scroll_bar(h_, LIST_TOP, BAR_COLUMN, uint8_t(list_.rows), zip::SCROLL_THUMB, thumb,
                       link_.config().scroll_bar_arrows());
  h_.host_screen_end();
  draw_stats();
}

// A press in the list makes its line the highlight; on the scroll bar the
// highlight goes to the place pressed.
bool Undelete::mouse_press() {
  host::CommandRegs m = h_.host_mouse_state();
  if (!(m.bx & 1)) return false;
  h_.host_wait_button_release();
  // Row and column arrive counted from 0 in the two halves of DX; the screen calls count from 1.
  const int row = (m.dx >> 8) + 1, col = (m.dx & 0xFF) + 1;
  const int slot = row - LIST_TOP;
  if (slot < 0 || slot >= list_.rows || order_.empty()) return false;
  uint16_t target;
  if (col == BAR_COLUMN) {
    // The thumb's formula turned round: slot 7 of 15 rows with 101 entries gives 7 * 100 / 14 =
    // 50.
    target = list_.rows > 1 ? uint16_t(uint32_t(slot) * (order_.size() - 1) / (list_.rows - 1)) : 0;
  } else if (col >= LIST_LEFT && col < BAR_COLUMN && list_.top_index + slot < int(order_.size())) {
    target = uint16_t(list_.top_index + slot);
  } else {
    return false;
  }
  // Steps the highlight instead of setting it, so the list code keeps top_index and cursor_slot in
  // agreement. A step that cannot move ends the loop.
  while (list_.current_item() < target && lib::list_cursor_down(list_)) {
  }
  while (list_.current_item() > target && lib::list_cursor_up(list_)) {
  }
  draw_list();
  return true;
}

void Undelete::draw_stats() {
  const uint8_t c = PANEL_LEFT;
  const lib::ModuleTables& t = link_.tables();
  std::string volume(reinterpret_cast<const char*>(t.table1.data()), strnlen(reinterpret_cast<const char*>(t.table1.data()), 11));
  auto number = [&](uint32_t v, uint8_t row) {
    std::array<char, 12> f{};
    std::fill(f.begin(), f.end(), ' ');
    lib::format_size8(v, f, 3, link_.config().european_numbers() ? '.' : ',');
    h_.host_use_text_color();
    h_.host_write_chars_at(std::string(f.data(), 11), row, uint8_t(c + 8));
  };
  h_.host_screen_begin();
  h_.host_use_frame_color();
  h_.host_write_chars_at("UNDELETE Stats", 2, uint8_t(c + 3));
  h_.host_write_chars_at("DISK", 4, c);
  h_.host_use_text_color();
  h_.host_write_chars_at(std::string(1, dir_[0]) + ":" + volume, 4, uint8_t(c + 5));
  h_.host_use_frame_color();
  h_.host_write_chars_at(" Available", 5, c);
  h_.host_write_chars_at("  Bytes", 6, c);
  number(free_bytes_, 6);
  h_.host_write_chars_at("FILE", 8, c);
  const uint16_t total = uint16_t(scan_.candidates.size());
  const char* labels[] = {" Total", " Matching", " Conflicting"};
  const uint32_t values[] = {total, total, scan_.conflicting()};
  for (int k = 0; k < 3; ++k) {
    h_.host_use_frame_color();
    h_.host_write_chars_at(labels[k], uint8_t(9 + 2 * k), c);
    h_.host_write_chars_at("  Files", uint8_t(10 + 2 * k), c);
    number(values[k], uint8_t(10 + 2 * k));
  }
  h_.host_use_frame_color();
  h_.host_write_chars_at(" Current File", 15, c);
  h_.host_write_chars_at("  Bytes", 16, c);
  number(order_.empty() ? 0 : current().size, 16);
  h_.host_use_frame_color();
  h_.host_write_chars_at("  Path: ", uint8_t(rows() - 4), LIST_LEFT);
  h_.host_use_text_color();
  h_.host_write_chars(dir_.substr(0, 60));
  h_.host_screen_end();
}

// With banner set, as while Ctrl or Alt is held, the line shows the program's name and the mouse
// zones are taken away, so a click finds no command.
void Undelete::draw_commands(bool banner) {
  zip::clear_command_lines(h_);
  lib::ScriptBuilder b;
  if (banner) {
    b.label("box").go(1, 0xFE).key_color().text(BANNER).end();
  } else {
    b.label("box").go(1, 0xFE).label_color().text("UNDELETE  ").key_color().hot('U').text("Undelete  ");
    b.hot('S').text("Sort criteria");
    b.go(1, 0xFF).label_color().text("COMMANDS  ").key_color().text("F1").label_color().text(" help  ");
    b.key_color().text("ESC").label_color().text(" exit").end();
  }
  // Columns must follow the wording above: in the first row the ten characters of the heading put
  // Undelete at 11-18, and Sort criteria comes at 21-33.
  b.label("zones").zones({{1, 11, 18, 'U'}, {1, 21, 33, 'S'}, {2, 11, 17, bios::KW_F1}, {2, 19, 26, bios::KW_ESC}});
  // The host keeps the zones where they are: the image lives with the module.
  commands_ = b.build();
  h_.host_box(host::BOX_SET_ZONES, banner ? host::BoxArgument{} : host::BoxArgument{commands_.at("zones"), 0});
  h_.host_box(host::BOX_DRAW_SCRIPT, {commands_.at("box"), 0});
}

// Only the indices move; scan_.candidates stays in scan order, and drawing and recovery reach it
// through order_.
void Undelete::sort() {
  std::stable_sort(order_.begin(), order_.end(), [&](uint16_t a, uint16_t b) {
    return candidate_before(scan_.candidates[a], scan_.candidates[b], key_, ascending_);
  });
}

void Undelete::sort_dialog() {
  // Works on copies, so Escape leaves the list's order as it was; Enter stores them and sorts.
  SortKey key = key_;
  bool ascending = ascending_;
  // Indexed by the SortKey value, so the order here has to match the enum.
  const char* names[] = {"Name", "Ext", "Date & Time", "Size"};
  for (;;) {
    h_.host_draw_box(8, 14, 16, 46, 2, ' ', 0, 1);
    h_.host_use_frame_color();
    h_.host_write_chars_at("SORT FILE DISPLAY BY: ", 9, 16);
    for (int k = 0; k < 4; ++k) {
      if (int(key) == k) h_.host_use_highlight_color();
      else h_.host_use_text_color();
      h_.host_write_chars_at(std::string(SortKey(k) == key ? "\x10 " : "  ") + names[k], uint8_t(10 + k), 18);
    }
    h_.host_use_text_color();
    h_.host_write_chars_at(std::string("Order ") + (ascending ? "(ascending) " : "(descending)"), 14, 20);
    uint16_t k = zip::wait_box_key(h_);
    if (zip::is_help_key(k)) {
      help("C9");
      continue;
    }
    if (zip::is_escape_key(k)) return;
    if (zip::is_enter_key(k)) {
      key_ = key;
      ascending_ = ascending;
      sort();
      return;
    }
    switch (h_.host_to_upper(uint8_t(k))) {
      case 'N': key = SortKey::NAME; break;
      case 'E': key = SortKey::EXTENSION; break;
      case 'D': key = SortKey::DATE_TIME; break;
      case 'S': key = SortKey::SIZE; break;
      case 'O': ascending = !ascending; break;
      default: break;
    }
  }
}

// Returns the full path of a name that passed the checks, or none when the prompt is left with a
// key other than Enter or help. A refused name clears the field and asks again.
std::optional<std::string> Undelete::ask_name(const UndeleteCandidate& c) {
  const std::string old = shown_name(c.name);
  lib::ScriptBuilder b;
  b.label("prompt").go(1, 0xFD).label_color().text("UNDELETE file: ").key_color().text(old);
  b.go(50, 0xFD).key_color().text("Undelete this file?");
  b.go(1, 0xFF).label_color().text("Enter new file name");
  zip::command_buttons(b, true, true);
  b.go(1, 0xFE).label_color().text("as: ").go(5, 0xFE).end();
  zip::command_button_zones(b, true, true);
  lib::ScriptImage img = b.build();
  std::array<char, NAME_ROOM + 1> typed{};
  bool first_time = true;
  for (;;) {
    uint16_t k = zip::command_line_input(h_, img, typed, NAME_ROOM, NAME_HISTORY, false, prompt_accepts);
    h_.host_hide_cursor();
    if (zip::is_help_key(k)) {
      help("78");
      continue;
    }
    if (!zip::is_enter_key(k)) return std::nullopt;
    std::string name(typed.data());
    // Nothing typed: the erased name to edit; one character: the erased
    // name with it in front, to confirm.
    if (name.empty() || (first_time && name.size() == 1)) {
      std::string filled = old;
      // Typing r for an erased name ending in EADME.TXT fills the field with README.TXT.
      if (!name.empty()) filled[0] = char(h_.host_to_upper(uint8_t(name[0])));
      std::fill(typed.begin(), typed.end(), '\0');
      std::copy_n(filled.begin(), std::min(filled.size(), typed.size() - 1), typed.begin());
      // An empty entry leaves first_time set, so a single letter entered next still completes the
      // old name. After that a single letter is a whole name.
      first_time = first_time && name.empty();
      if (!name.empty()) first_time = false;
      continue;
    }
    first_time = false;
    for (char& ch : name) ch = char(h_.host_to_upper(uint8_t(ch)));
    std::string full = dir_ + (dir_.back() == '\\' ? "" : "\\") + name;
    uint16_t m = check_new_name(name);
    if (!m && d_.get_attributes(full).ok()) m = MSG_NAME_EXISTS;
    if (m) {
      message(m);
      std::fill(typed.begin(), typed.end(), '\0');
      continue;
    }
    return full;
  }
}

// Whatever happens here, key_loop asks for a new scan afterwards, even if the prompt was left.
// Both warnings come before recover_candidate, so answering no to either means it is not called.
void Undelete::undelete_current() {
  const UndeleteCandidate c = current();
  std::optional<std::string> name = ask_name(c);
  if (!name) return;
  // Recovery over another erased file's clusters, or into the slot of the
  // erased file marked **, loses what that one still holds: asked first.
  if ((c.flags & CANDIDATE_CONFLICT) && !confirm(CONFLICT_WARNING)) return;
  // True when some entry is marked ** and the chosen one is not. Choosing a marked entry itself
  // raises no question here.
  const bool slot_taken = !(c.flags & CANDIDATE_FIRST_SLOT) &&
                          std::any_of(scan_.candidates.begin(), scan_.candidates.end(),
                                      [](const UndeleteCandidate& o) { return o.flags & CANDIDATE_FIRST_SLOT; });
  if (slot_taken && !confirm(SLOT_WARNING)) return;
  uint16_t m = recover_candidate(d_, params_, c, *name);
  if (m) {
    message(m);
  } else {
    recovered_ = true;
    h_.host_file_changed(*name);
  }
}

// Builds a fresh list each time it is entered. Sorting therefore returns through a new call, which
// sets the highlight anew and draws the list over the dialog's box.
Undelete::Cycle Undelete::key_loop() {
  const uint8_t r = rows();
  list_ = lib::ScrollList{};
  list_.item_count = uint16_t(order_.size());
  // On a 25-row screen 25 - 4 - 6 leaves 15 rows, 6 to 20, with the path line below them at 21.
  list_.rows = uint16_t(std::max(1, int(r) - 4 - LIST_TOP));
  list_.left_column = LIST_LEFT;
  list_.top_row = LIST_TOP;
  lib::list_reset(list_);
  draw_list();
  bool held = false;
  draw_commands(false);
  for (;;) {
    const bool now_held = h_.host_get_shift_state() & (SHIFT_CTRL | SHIFT_ALT);
    if (now_held != held) draw_commands(held = now_held);
    if (!h_.host_key_waiting()) {
      uint16_t zone = h_.host_box(host::BOX_POLL, {});
      // A zone counts only with the button down. Otherwise a press is tried on the list, and the
      // host gets its idle call if nothing came of it.
      if (!(zone && (h_.host_mouse_position().bx & 1))) {
        if (!mouse_press()) h_.host_idle();
        continue;
      }
      h_.host_wait_button_release();
      h_.host_box(host::BOX_SET_ZONES, {});
      draw_commands(false);
      if (!held) {
        if (zone == 'U') return (undelete_current(), Cycle::AGAIN);
        if (zone == 'S') {
          sort_dialog();
          return key_loop();
        }
        if (zone == bios::KW_ESC) return Cycle::END;
        if (zone == bios::KW_F1) help("77");
      }
      continue;
    }
    uint16_t k = h_.host_read_key();
    const uint8_t scan = uint8_t(k >> 8), ch = uint8_t(h_.host_to_upper(uint8_t(k)));
    if (zip::is_escape_key(k) || (!held && ch == 'Q')) return Cycle::END;
    if (zip::is_help_key(k)) {
      help("77");
      draw_list();
      draw_commands(false);
      continue;
    }
    bool moved = true;
    switch (scan) {
      case 0x48: lib::list_cursor_up(list_); break;                 // Up
      case 0x50: case 0x39: lib::list_cursor_down(list_); break;    // Down, Space
      case 0x49: for (int i = 0; i < list_.rows; ++i) lib::list_cursor_up(list_); break;    // PgUp
      case 0x51: for (int i = 0; i < list_.rows; ++i) lib::list_cursor_down(list_); break;  // PgDn
      case 0x47: while (lib::list_cursor_up(list_)) {} break;       // Home
      case 0x4F: while (lib::list_cursor_down(list_)) {} break;     // End
      default: moved = false;
    }
    if (moved) {
      draw_list();
      continue;
    }
    // With Ctrl or Alt held, movement, help and Escape still work, but the letters do not.
    if (held) continue;
    if (ch == 'U') {
      undelete_current();
      return Cycle::AGAIN;
    }
    if (ch == 'S') {
      sort_dialog();
      return key_loop();
    }
  }
}

// Drive, parameters, free space, FAT and candidates are all fetched anew, since a recovery may
// have changed the disk. An END on failure shows its message first and leaves block_ for run to
// free.
Undelete::Cycle Undelete::scan_cycle() {
  draw_frame(recovered_ ? RECOVERED : BANNER);
  h_.host_use_text_color();
  h_.host_write_chars_at(SCANNING, LIST_TOP, LIST_LEFT);
  CheckedDrive checked = check_drive(d_, h_.host_get_current_dir());
  if (checked.message) return (message(checked.message), Cycle::END);
  dir_ = checked.path;
  // Taken from the checked path, since a substituted letter has been replaced there by the real
  // drive's.
  const uint8_t drive = uint8_t((dir_[0] & ~0x20) - 'A');
  // Only a disk whose sectors are really there (a FAT image) can give a
  // file back: a directory drive has none.
  std::optional<DiskParameters> p = read_disk_parameters(d_, drive);
  if (!p) return (message(MSG_CANNOT_UNDELETE_HERE), Cycle::END);
  params_ = *p;
  // Given no buffer, since it only serves to work out the FAT's size.
  UndeleteDisk sizing(d_, params_, {});
  // A FAT of 200 sectors of 512 bytes takes 6400 paragraphs, the directory sector 32 and the extra
  // 64: 6496, more than the 2048 reserved, so reserve_ rises to that.
  const uint32_t need = sizing.fat_paragraphs() + params_.bytes_per_sector / 16 + RESERVE_EXTRA;
  if (need > reserve_) reserve_ = uint16_t(std::min<uint32_t>(need, 0xFFFF));
  if (!take_memory()) return (message(MSG_OUT_OF_MEMORY_COMMON), Cycle::END);
  std::optional<FreeSpace> space = free_space_query(d_, drive);
  if (!space) return (message(MSG_DISK_CHANGED), Cycle::END);
  free_bytes_ = space->free_bytes;

  // When the reserve is larger than the block, the buffer is cut to the block, and read_fat
  // reports a FAT that does not fit.
  const size_t fat_room = size_t(std::min(reserve_, largest_)) * 16;
  // What lies past the reserve only limits the number of candidates: 36864 paragraphs less 2048
  // leave 557056 bytes, or 8704 entries of 64.
  const size_t pool = largest_ > reserve_ ? size_t(largest_ - reserve_) * 16 : 0;
  UndeleteDisk disk(d_, params_, {d_.arena().at(mem::linear(block_, 0)), fat_room});
  uint16_t m = disk.read_fat();
  if (m) return (message(m), Cycle::END);
  std::optional<uint16_t> first = directory_first_cluster(d_, dir_);
  if (!first) return (message(MSG_NO_DIRECTORY), Cycle::END);
  scan_ = scan_for_erased(disk, *first, free_bytes_, pool / CANDIDATE_BYTES);
  if (scan_.message) return (message(scan_.message), Cycle::END);
  if (scan_.candidates.empty()) return (message(recovered_ ? MSG_NO_MORE_FILES : MSG_NO_FILES), Cycle::END);
  order_.resize(scan_.candidates.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = uint16_t(i);
  sort();
  draw_frame(recovered_ ? RECOVERED : BANNER);
  return key_loop();
}

uint16_t Undelete::run() {
  const lib::ConfigurationRecord& cfg = link_.config();
  // The largest free block, an even number of paragraphs, with room for
  // the FAT reserve and some.
  dos::Result<uint16_t> probe = d_.allocate(0xFFFF);
  if (probe.ok()) d_.free_block(probe.value);
  // FFFFh paragraphs are asked for so that DOS refuses and answers with the size of its largest
  // free block, which is what value then holds.
  largest_ = uint16_t((probe.ok() ? 0xFFFF : probe.value) & ~1u);
  if (largest_ < RESERVE_START + RESERVE_MARGIN) return lib::RESULT_NO_MEMORY;
  switch (cfg.byte(lib::CFG_INITIAL_SORT)) {
    case 1: key_ = SortKey::EXTENSION; break;
    case 2: key_ = SortKey::DATE_TIME; break;
    case 3: key_ = SortKey::SIZE; break;
    default: key_ = SortKey::NAME; break;
  }
  ascending_ = cfg.byte(lib::CFG_SORT_ORDER) != 0;
  h_.host_set_output_mode(0);
  while (scan_cycle() == Cycle::AGAIN) {
  }
  if (block_) d_.free_block(block_);
  // The host still points at the zones in commands_, which goes away with this object, so they are
  // taken from it first.
  h_.host_box(host::BOX_SET_ZONES, {});
  zip::clear_command_lines(h_);
  h_.host_refresh_files();
  return lib::RESULT_RETURN;
}

}  // namespace

uint16_t run_undelete(lib::ModuleLink& link) { return Undelete(link).run(); }

}  // namespace vxr::tools
