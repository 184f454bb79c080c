// The editor's menu file: read through the host's file services in one
// 8191-byte buffer, written whole beside the old file and put in its
// place, or only its header rewritten.
#include "menu/menu_editor.h"

namespace vxr::menu {

namespace {

constexpr char TEMP_NAME[] = "VXR_MENU.$$$";

// The host's read service behind a buffer refilled when it runs empty.
struct BufferedHostFile {
  host::HostServices& host;
  uint16_t handle;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(MENU_BUFFER_SIZE);
  size_t pos = 0, filled = 0;
  bool failed = false;

  int next() {
    if (pos == filled) {
      if (failed) return -1;
      host::HostResult<uint16_t> n = host.host_read_file(handle, buffer);
      if (!n.ok() || n.value == 0) {
        failed = true;
        return -1;
      }
      filled = std::min<size_t>(n.value, buffer.size());
      pos = 0;
    }
    return buffer[pos++];
  }
};

std::string directory_of(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

bool MenuEditor::read_menu() {
  tree_.pool_close();
  if (!tree_.pool_open()) {
    // The pool came back elsewhere: the module cannot go on.
    pool_lost_ = true;
    return false;
  }
  show_text_box_nowait("Initializing...");
  header_ = make_menu_header(0, 1, 0, 0);
  save_ = SaveState{};
  partial_load_ = false;
  host::HostResult<uint16_t> h = host.host_open_file(path_);
  LoadResult r;
  if (!h.ok()) {
    // No menu yet: the first save makes one.
    save_.structure_changed = true;
    r.end = LoadEnd::COMPLETE;
  } else {
    BufferedHostFile f{host, h.value};
    r = menu_file_load(tree_, [&f] { return f.next(); }, tree_.root(), 0, false);
    host.host_close_file(h.value);
    if (r.end != LoadEnd::BAD_VERSION && r.end != LoadEnd::SHORT) header_ = r.header;
    if (r.items == 0 && r.end == LoadEnd::SHORT) r.end = LoadEnd::BAD_VERSION;
    save_.stored_checksum = header_.checksum();
    save_.stored_cursor_line = header_.cursor_line();
    save_.read_old_format = r.version == MENU_OLD_VERSION;
  }
  partial_load_ = !r.complete();
  apply_header();
  if (partial_load_) show_message(r.end == LoadEnd::BAD_VERSION ? 23 : MSG_INVALID_DATA);
  return true;
}

void MenuEditor::apply_header() {
  blank_lines_ = header_.options() & OPTION_BLANK_LINES;
  view_apply(tree_, view_, header_.cursor_line(), header_.window_row());
}

bool MenuEditor::import_file(uint16_t into) {
  host::HostResult<uint16_t> h = host.host_open_file(path_);
  if (!h.ok()) return false;
  BufferedHostFile f{host, h.value};
  LoadResult r = menu_file_load(tree_, [&f] { return f.next(); }, into, tree_.level(into), true);
  host.host_close_file(h.value);
  return r.items > 0;
}

void MenuEditor::save_menu() {
  if (pool_lost_) return;
  // A menu read only in part would lose its unread rest: it is written
  // only after the user changed something.
  if (partial_load_ && !save_.structure_changed) return;
  uint16_t sum = menu_file_checksum(tree_);
  uint16_t cursor = view_cursor_line(tree_, view_);
  SaveKind kind = menu_save_kind(save_, sum, cursor);
  if (kind == SaveKind::NOTHING) return;
  MenuFileHeader h = header_;
  h.bytes[MH_VERSION] = h.bytes[MH_VERSION2] = MENU_VERSION;
  h.set_word(MH_CURSOR_LINE, cursor);
  h.set_word(MH_WINDOW_ROW, view_.row);
  h.set_word(MH_CHECKSUM, sum);
  bool ok = kind == SaveKind::HEADER ? write_header(h) : write_whole(menu_file_bytes(tree_, h));
  if (!ok) {
    show_message(MSG_CANT_CREATE_MENU);
    return;
  }
  header_ = h;
  save_ = SaveState{sum, cursor, false, false};
  partial_load_ = false;
  host.host_file_changed(path_);
}

bool MenuEditor::write_header(const MenuFileHeader& h) {
  host.host_prepare_overwrite(path_);
  host::HostResult<uint16_t> f = host.host_open_file_rw(path_);
  if (!f.ok()) return false;
  host::HostResult<uint16_t> n = host.host_write_file(f.value, h.bytes);
  host::HostResult<bool> closed = host.host_close_file(f.value);
  return n.ok() && n.value == h.bytes.size() && closed.ok();
}

bool MenuEditor::write_whole(const std::vector<uint8_t>& bytes) {
  std::string temp = directory_of(path_) + TEMP_NAME;
  host.host_prepare_overwrite(path_);
  // A file of that name is a save that never finished.
  dos_.remove(temp);
  dos::Result<uint16_t> h = dos_.create_new(temp, 0);
  if (!h.ok()) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size(); at += MENU_BUFFER_SIZE) {
    uint32_t count = uint32_t(std::min(MENU_BUFFER_SIZE, bytes.size() - at));
    dos::Result<uint32_t> n = dos_.write(h.value, bytes.data() + at, count);
    ok = n.ok() && n.value == count;
  }
  ok = dos_.close(h.value).ok() && ok;
  if (ok) ok = dos_.replace(temp, path_).ok();
  if (!ok) dos_.remove(temp);
  return ok;
}

}  // namespace vxr::menu
