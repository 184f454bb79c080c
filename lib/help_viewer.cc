/*
 * Shows help pages full screen and follows the links between them. show_help saves the screen and
 * cursor, loads the file named by the topic's first character, finds the topic's page and then
 * alternates between drawing and reading keys. A chosen link's text is split by
 * help_link_commands, and its commands change the topic, the page or the file in hand. Visited
 * topics go into a HelpTopicHistory so that a link can lead back. Both the normal and the failure
 * path end by restoring the screen and cursor.
 */
#include "lib/help_viewer.h"

#include <algorithm>

#include "lib/screen_wrappers.h"
#include "platform/bios/keys.h"

namespace vxr::lib {

namespace {

constexpr size_t SAVED_LINES_MAX = 26;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c; }

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Directory C:\VXR, name HELP and suffix D give C:\VXR\HELPD0. An empty directory adds no
// backslash, so the path stays relative.
std::string file_path(std::string_view dir, std::string_view name, char suffix) {
  std::string p(dir);
  if (!p.empty() && p.back() != '\\') p += '\\';
  p += name;
  p += suffix;
  p += '0';
  return p;
}

}  // namespace

int check_help_header(std::span<const uint8_t> f) {
  if (f.size() < HELP_HEADER_SIZE || f[0x3F] != 0x1A || f[0x40] != 2 || f[0x44] != 2) return -1;
  // Both words are stored low byte first. The first page is a number from 1 to the page count,
  // which is why a count of 0 is refused too.
  uint16_t pages = uint16_t(f[0x45] | (f[0x46] << 8)), first = uint16_t(f[0x47] | (f[0x48] << 8));
  return pages && first >= 1 && first <= pages ? 0 : -1;
}

int load_help_file(host::HostServices& h, const std::string& path, std::vector<uint8_t>* file) {
  auto f = h.host_open_file(path);
  if (!f.ok()) return 1;
  auto size = h.host_file_size(f.value);
  int rc = 0;
  if (!size.ok() || size.value > 0xFFFF) {
    rc = 2;
  } else {
    file->assign(size.value, 0);
    auto r = h.host_read_file(f.value, *file);
    if (!r.ok() || r.value != file->size()) rc = 2;
  }
  // The file is closed after a read error as well, and a close error is reported only when nothing
  // failed before it.
  if (!h.host_close_file(f.value).ok() && !rc) rc = 3;
  if (!rc && check_help_header(*file)) rc = 4;
  return rc;
}

std::vector<HelpCommand> help_link_commands(std::string_view t) {
  static constexpr std::pair<std::string_view, HelpCommandKind> NAMES[] = {
      {"jump", HelpCommandKind::JUMP}, {"file", HelpCommandKind::FILE},
      {"setvar", HelpCommandKind::SETVAR}, {"rem", HelpCommandKind::REM}};
  std::vector<HelpCommand> out;
  // Each pass takes one bracketed name and the text up to the next bracket. [jump]D2[rem] gives
  // JUMP with D2, then REM with an empty argument. Text before the first bracket, or a bracket
  // that is not closed, ends the list.
  while (!t.empty() && t[0] == '[') {
    size_t close = t.find(']');
    if (close == std::string_view::npos) break;
    std::string_view name = t.substr(1, close - 1);
    t.remove_prefix(close + 1);
    size_t next = t.find('[');
    std::string_view arg = t.substr(0, next);
    t.remove_prefix(next == std::string_view::npos ? t.size() : next);
    auto k = std::find_if(std::begin(NAMES), std::end(NAMES), [&](const auto& n) { return same_word(n.first, name); });
    if (k == std::end(NAMES)) break;
    out.push_back({k->second, std::string(arg)});
  }
  return out;
}

void HelpTopicHistory::push(const std::string& topic) {
  if (!topics.empty() && topics.front() == topic) return;
  topics.push_front(topic);
  if (topics.size() > HELP_HISTORY_SIZE) topics.pop_back();
}

std::optional<std::string> HelpTopicHistory::back() {
  // The front entry is the topic on show, so going back needs two. With D2 in front of D1, D2 is
  // dropped and D1 is returned, staying in front as the new current topic.
  if (topics.size() < 2) return std::nullopt;
  topics.pop_front();
  return topics.front();
}

void show_help(host::HostServices& h, std::string_view dir, std::string_view name, std::string topic) {
  // File names and page lookups use the first two characters, so a shorter topic is padded with
  // blanks.
  if (topic.size() < 2) topic.resize(2, ' ');
  host::ScreenSize size = h.host_get_screen_size();
  size_t lines = std::min<size_t>(size.rows, SAVED_LINES_MAX);
  std::vector<uint8_t> screen(lines * 160);
  h.host_read_cells(0, screen);
  CursorStateRecord saved = save_cursor_state(h);

  std::string path = file_path(dir, name, topic[0]);
  std::vector<uint8_t> file;
  HelpTopicHistory history;
  history.push(topic);
  std::optional<WindowRecord> page;
  if (load_help_file(h, path, &file) == 0) page = find_window_record(file, topic);
  // A topic without a page falls back to the first page named in the header. The header is tested
  // again because a failed load can leave bytes in the file buffer.
  if (!page && !file.empty() && check_help_header(file) == 0)
    page = window_record_at(file, uint16_t(file[0x47] | (file[0x48] << 8)));
  if (!page) {
    h.host_goto(1, 1);
    h.host_write_string(std::string(HELP_LOAD_FAILED) + path);
    h.host_goto(2, 1);
    h.host_write_string(HELP_PRESS_KEY);
    for (;;) {
      if (h.host_key_waiting()) {
        h.host_read_key();
        break;
      }
      // The left button works like a key here; waiting for its release keeps the same press from
      // being seen again by whatever runs next.
      if (h.host_mouse_position().bx & 1) {
        h.host_wait_button_release();
        break;
      }
      h.host_idle();
    }
  } else {
    for (bool done = false; !done;) {
      h.host_set_output_mode(file[HELP_COLOR_SET]);
      h.host_set_attribute(0);
      window_draw(h, *page);
      // A 25-row screen gets the rule on row 24 only, since row 26 is beyond it.
      for (uint8_t row : {uint8_t(24), uint8_t(26)}) {
        if (row > size.rows) break;
        h.host_goto(row, 1);
        h.host_write_char_repeat(0xC4, 80);
      }
      uint16_t k = h.host_read_key();
      if (k == bios::KW_ESC) break;
      uint8_t before = page->current();
      window_key(*page, k);
      if (!(page->change_bits() & WC_CHOSEN)) {
        if (page->current() != before) {
          window_draw_item(h, *page, before);
          window_draw_item(h, *page, page->current());
        }
        continue;
      }
      // A link: its commands in turn.
      for (const HelpCommand& c : help_link_commands(page->item_commands(page->current()))) {
        // The order of commands matters: [setvar]D2[file]E first makes D2 the topic, then looks
        // for D2 in the file whose suffix is E.
        if (c.kind == HelpCommandKind::SETVAR) {
          topic = c.argument.substr(0, 2);
        } else if (c.kind == HelpCommandKind::JUMP) {
          std::string to = c.argument.substr(0, 2);
          if (to == "FF") {
            auto prev = history.back();
            // With nothing to go back to, this command is skipped and the rest of the link still
            // runs.
            if (!prev) continue;
            to = *prev;
          } else {
            history.push(to);
          }
          // Another first character names another file; the page stays
          // where it is when the topic is not found.
          std::vector<uint8_t> other;
          // The other file is read into its own buffer and swapped in only once the topic is found
          // there, so a miss leaves the current file and page intact. If it cannot be loaded, the
          // topic is looked up in the file in hand.
          bool elsewhere = to[0] != topic[0] && load_help_file(h, file_path(dir, name, to[0]), &other) == 0;
          if (find_window_record(elsewhere ? other : file, to)) {
            if (elsewhere) file.swap(other);
            page = find_window_record(file, to);
            topic = to;
          }
        } else if (c.kind == HelpCommandKind::FILE && !c.argument.empty()) {
          std::vector<uint8_t> other;
          // The topic stays the same here; only the file changes, and only if it has a page of
          // that name.
          if (load_help_file(h, file_path(dir, name, c.argument[0]), &other) == 0 &&
              find_window_record(other, topic)) {
            file.swap(other);
            page = find_window_record(file, topic);
          }
        }
      }
    }
  }
  h.host_write_cells(screen, 0);
  restore_cursor_state(h, saved);
}

}  // namespace vxr::lib
