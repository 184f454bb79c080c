/*
 * Resolves DOS paths, keeps a copy of the screen, and runs the prompt that turns typed text into a
 * destination directory. ask_destination_path saves the screen, lets the line editor read keys
 * through filter_key, and hands the text to canonical_directory, which enters the directory to
 * prove that it exists; when that fails, offer_to_make may create it. Entering a directory changes
 * DOS's own state, so the prompt goes back to the host's directory before an edit and at the end.
 * The tree helpers find one directory or member under several logged drives by comparing path
 * texts.
 */
#include "zip/manager/archive_prompts.h"

#include "host/host_strings.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "zip/manager/tree_text.h"

namespace vxr::zip {

namespace {

constexpr uint8_t SCREEN_COPY_LINES = 51;
constexpr std::string_view SWALLOWED = " <>|%?*";
constexpr uint8_t F2_SCAN = 0x3C;

bool has_drive(std::string_view p) { return p.size() >= 2 && p[1] == ':'; }

}  // namespace

// ---- Path helpers

std::string append_path(std::string_view base, std::string_view tail) {
  // The base supplies the drive, so the tail's own is dropped: "C:\" and "D:\A\" join as "C:\\\A\"
  // and come out as "C:\A".
  if (has_drive(tail)) tail.remove_prefix(2);
  std::string joined = std::string(base) + "\\" + std::string(tail);
  std::string out;
  for (char c : joined)
    if (!(c == '\\' && !out.empty() && out.back() == '\\')) out += c;
  // A root keeps its backslash: "C:\" is three characters with a colon in second place. A lone "\"
  // stays as well.
  if (out.size() > 1 && out.back() == '\\' && !(out.size() == 3 && out[1] == ':')) out.pop_back();
  return out;
}

// With "\" sorted as 1, a directory's contents come before names that merely begin alike: "A\X" is
// placed ahead of "A-B", although "-" is below "\" in ASCII.
int compare_paths_backslash_first(std::string_view a, std::string_view b) {
  auto key = [](std::string_view s) {
    std::string k(host::until_nul(s));
    for (char& c : k)
      if (c == '\\') c = '\x01';
    return k;
  };
  return host::compare_bytes(key(a), key(b));
}

int compare_paths(host::HostServices& host, std::string_view a, std::string_view b) {
  std::string x(host::until_nul(a)), y(host::until_nul(b));
  append_char_once(x, '\\');
  append_char_once(y, '\\');
  return host.host_order_names(x, y);
}

void replace_char(std::string& text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
}

void append_char_once(std::string& text, char c) {
  if (text.empty() || text.back() != c) text += c;
}

void remove_trailing_char(std::string& text, char c) {
  if (!text.empty() && text.back() == c) text.pop_back();
}

// The text is rewritten only on success. The directory entered stays current afterwards, so a
// caller that needs the former one must go back to it.
bool canonical_directory(dos::Dos& dos, std::string& text) {
  if (!dos.chdir(text).ok()) return false;
  uint8_t drive0 = has_drive(text) ? uint8_t(host::ascii_upper(uint8_t(text[0])) - 'A') : dos.current_drive();
  // drive0 counts from 0, while getcwd is given a number that starts at 1 for A.
  dos::Result<std::string> cwd = dos.getcwd(uint8_t(drive0 + 1));
  if (!cwd.ok()) return false;
  std::string dir = cwd.value;
  if (!dir.empty() && dir[0] == '\\') dir.erase(0, 1);
  text = std::string(1, char('A' + drive0)) + ":\\" + dir;
  return true;
}

bool return_to_host_directory(dos::Dos& dos, std::string_view host_directory) {
  if (!has_drive(host_directory)) return false;
  // In DOS, chdir sets the current directory of a drive without making that drive current, so the
  // drive is selected first.
  dos.select_drive(uint8_t(host::ascii_upper(uint8_t(host_directory[0])) - 'A'));
  return dos.chdir(host_directory).ok();
}

bool same_member(const ArchiveTree& t, uint16_t a, uint16_t b) {
  for (uint16_t off = AF_NAME; off < AF_MEMBER; ++off)
    if (t.byte(a, off) != t.byte(b, off)) return false;
  return t.byte(a, AF_ATTRIBUTE) == t.byte(b, AF_ATTRIBUTE);
}

void for_each_logged_copy(host::HostServices& host, const ArchiveTree& t, std::string_view path,
                          const std::function<void(uint16_t node)>& visit) {
  if (!has_drive(path)) return;
  uint8_t letter = host::ascii_upper(uint8_t(path[0]));
  if (letter < 'A' || letter > 'Z' || t.drive_paths[letter - 'A'].empty()) return;
  // If C stands for "C:\" and D for "C:\WORK", the path "D:\A" becomes "C:\WORK\A". The loop then
  // looks up "C:\WORK\A" on C and "D:\A" on D, and visits those that exist.
  std::string combined = append_path(t.drive_paths[letter - 'A'], path);
  for (uint8_t d = 0; d < lib::DRIVE_COUNT; ++d) {
    const std::string& text = t.drive_paths[d];
    if (text.empty() || t.drives.records[d][lib::DR_STATE] == 0) continue;
    if (combined.size() < text.size() || compare_paths(host, text, combined.substr(0, text.size())) != 0) continue;
    std::string rest = combined.substr(text.size());
    std::string own = append_path(std::string(1, char('A' + d)) + ":\\", rest);
    if (std::optional<uint16_t> n = find_path_node(t, own)) visit(*n);
  }
}

void find_member_everywhere(host::HostServices& host, const ArchiveTree& t, uint16_t member,
                            const std::function<void(uint16_t record)>& visit) {
  std::optional<std::string> path = file_directory_path_text(t, member);
  if (!path) return;
  for_each_logged_copy(host, t, *path, [&](uint16_t node) {
    uint16_t found = 0;
    walk_directory_files(t, node, [&](uint16_t r) {
      if (same_member(t, r, member)) found = r;
      return found == 0;
    });
    // The directory that holds the member is among the copies, so the member can find itself; it
    // is not reported.
    if (found && found != member) visit(found);
  });
}

// ---- Screen copy

void ScreenCopy::save_screen() {
  host::ScreenSize s = host_.host_get_screen_size();
  uint8_t lines = s.rows < SCREEN_COPY_LINES ? s.rows : SCREEN_COPY_LINES;
  // A line is 160 bytes: 80 cells of two bytes, character and attribute.
  cells_.assign(size_t(lines) * 160, 0);
  host_.host_pointer_hide();
  host_.host_read_cells(0, cells_);
  host_.host_screen_end();
}

void ScreenCopy::restore_screen() {
  if (cells_.empty()) return;
  host_.host_screen_begin();
  host_.host_write_cells(cells_, 0);
  host_.host_screen_end();
}

void ScreenCopy::restore_command_lines() {
  // 480 bytes are the last three lines saved. With 25 lines the copy has 4000 bytes, so writing
  // starts at offset 3520, the start of the 23rd line.
  if (cells_.size() < 480) return;
  host_.host_screen_begin();
  host_.host_write_cells(std::span<const uint8_t>(cells_).subspan(cells_.size() - 480), uint16_t(cells_.size() - 480));
  host_.host_screen_end();
}

// ---- The destination prompt

DestinationPrompt::DestinationPrompt(host::HostServices& host, dos::Dos& dos, lib::KeyInput& keys,
                                     lib::LineEditor& editor, lib::CommandLine& command_line,
                                     std::string host_directory, lib::CriticalErrorHandler* critical)
    : host_(host), dos_(dos), keys_(keys), editor_(editor), command_line_(command_line),
      host_directory_(std::move(host_directory)), critical_(critical), screen_(host) {
  lib::ScriptBuilder b;
  b.label("make").zones({{2, 60, 64, uint16_t('Y')}, {2, 65, 68, uint16_t('N')}, {2, 69, 80, bios::KW_ESC}});
  zones_ = b.build();
}

std::optional<uint16_t> DestinationPrompt::filter_key() {
  for (;;) {
    uint16_t k = keys_.get_key_upper();
    char c = char(k & 0xFF);
    // Swallowing means reading on: the editor sees nothing until an acceptable key arrives.
    if (c && SWALLOWED.find(c) != std::string_view::npos) continue;
    if (c == '/') return uint16_t((k & 0xFF00) | '\\');
    if ((k >> 8) == F2_SCAN && c == 0) {
      // Esc makes the editor return as cancelled; pick_requested_ is what tells
      // ask_destination_path that the picker was meant.
      pick_requested_ = true;
      return bios::KW_ESC;
    }
    return k;
  }
}

DestinationStatus DestinationPrompt::offer_to_make(std::string& path) {
  uint8_t row = host_.host_get_screen_size().rows;
  host_.host_use_text_color();
  host_.host_goto(row, 1);
  host_.host_clear_to_line_end();
  // The question's 41 characters and 19 blanks put "Yes" at offset 60, "No" at 65 and "ESC" at 69,
  // where the hot zones of the constructor begin. Change the text and the zones together.
  std::string line = std::string(MAKE_PATH_QUESTION) + std::string(19, ' ') + "Yes  No  ESC cancel ";
  host_.host_write_chars_at(line, row, 1);
  host_.host_goto(row, 43);
  lib::ScriptRef old = command_line_.swap_hot_zones(zones_.at("make"));
  uint8_t flag = keys_.swap_command_zones_flag(0xFF);
  keys_.error_beep();
  lib::YesNo answer = keys_.ask_yes_no_default_no();
  // The flag and the zones are put back before the answer is looked at, so that every way out
  // leaves them as they were.
  keys_.swap_command_zones_flag(flag);
  command_line_.swap_hot_zones(old);
  if (answer != lib::YesNo::YES) return DestinationStatus::CANCELLED;
  // Each level in turn; one that exists already is no error.
  for (size_t i = 1; i <= path.size(); ++i) {
    // For "C:\A\B" the loop stops at i = 2, which is skipped, then at 4 to make "C:\A" and at 6 to
    // make the whole path.
    if (i < path.size() && path[i] != '\\') continue;
    if (i == 2 && path[1] == ':') continue;  // "X:" itself
    dos::Status st = dos_.mkdir(path.substr(0, i));
    if (!st.ok() && critical_ && critical_->cancel_flag) return DestinationStatus::CANCELLED;
  }
  // Failed mkdir calls were passed over, so whether the whole path can be entered decides the
  // result.
  if (!canonical_directory(dos_, path)) return DestinationStatus::UNUSABLE;
  created_path = true;
  return DestinationStatus::USABLE;
}

DestinationStatus DestinationPrompt::ask_destination_path(uint8_t row, uint8_t col, uint8_t width) {
  screen_.save_screen();
  DestinationStatus status = DestinationStatus::CANCELLED;
  std::array<char, DESTINATION_MAX + 1> buffer{};
  std::string text = destination;
  for (;;) {
    created_path = false;
    // A relative path is resolved from the host's directory, also after the picker has been used.
    return_to_host_directory(dos_, host_directory_);
    pick_requested_ = false;
    buffer.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), DESTINATION_MAX), buffer.begin());
    host_.host_use_text_color();
    host_.host_goto(row, col);
    bool cancelled = editor_.edit_line(buffer, DESTINATION_MAX, width, DESTINATION_HISTORY,
                                       [this] { return filter_key(); }, !text.empty());
    if (cancelled) {
      if (pick_requested_) {
        std::array<char, 256> picked{};
        // This copy replaces the one taken at the start, and restore_command_lines below then uses
        // it.
        screen_.save_screen();
        bool got = host_.host_query_pick_directory(picked);
        screen_.restore_screen();
        if (got && picked[0]) text = std::string(picked.data());
        continue;
      }
      created_path = false;
      status = DestinationStatus::CANCELLED;
      break;
    }
    text = std::string(buffer.data());
    if (text.empty()) {
      status = DestinationStatus::CANCELLED;
      break;
    }
    std::string path = text;
    // A letter alone is that drive as it stands ("D:", its current
    // directory); "D:" typed is its root.
    if (path.size() == 1 && path[0] >= 'A' && path[0] <= 'Z') path += ':';
    else if (path.size() == 2 && path[1] == ':') path += '\\';
    if (canonical_directory(dos_, path)) {
      destination = path;
      status = DestinationStatus::USABLE;
    } else {
      status = offer_to_make(path);
      if (status == DestinationStatus::USABLE) destination = path;
    }
    break;
  }
  // Without a usable directory the text itself is kept, before any drive completion, and the next
  // prompt starts with it. An emptied field leaves it empty.
  if (status != DestinationStatus::USABLE) destination = text;
  return_to_host_directory(dos_, host_directory_);
  editor_.history_add_edit_line();
  screen_.restore_command_lines();
  host_.host_use_text_color();
  host_.host_goto(row, col);
  host_.host_write_string_n(std::string(destination.substr(0, width)), width);
  return status;
}

}  // namespace vxr::zip
