// The viewer's start and end: table 3 read and written back, the file
// opened through the host, the window read over the host's file services,
// and the temporary files of the formatted view removed at the end.
#include <algorithm>
#include <cstring>

#include "lib/interface_block.h"
#include "viewer/child_commands.h"
#include "viewer/converter_table.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

constexpr uint16_t DATA_WORD = 0x5643;  // what the data segment's first word holds

// A table's text up to its NUL, never past the table (tables from outside
// may lack the NUL).
template <size_t N>
std::string table_string(const std::array<uint8_t, N>& table) {
  const uint8_t* end = std::find(table.begin(), table.end(), 0);
  return std::string(table.begin(), end);
}

uint32_t read32(const std::array<uint8_t, 16>& t, size_t at) {
  return uint32_t(t[at]) | uint32_t(t[at + 1]) << 8 | uint32_t(t[at + 2]) << 16 | uint32_t(t[at + 3]) << 24;
}

// A byte of 5 or more becomes ASCII, so no value outside the enum reaches the view from the table.
ViewMode mode_of(uint8_t byte) { return byte <= VIEW_PACK ? ViewMode(byte) : VIEW_ASCII; }

void take_settings(Viewer& v) {
  auto& t3 = v.link.tables().table3;
  FileView& fv = *v.view;
  if (t3[T3_MASK] == 0) return;  // nothing stored: the defaults hold
  fv.settings.mask = t3[T3_MASK] == MASK_7BIT ? MASK_7BIT : MASK_NONE;
  fv.mode = mode_of(t3[T3_MODE]);
  v.previous_mode = mode_of(t3[T3_PREVIOUS]);
  v.scroll_speed = t3[T3_SPEED];
  v.carried = t3[T3_CARRIED];
  v.start_offset = read32(t3, T3_OFFSET);
  if (t3[T3_ASCII_TAB] != 0) {
    fv.settings.ascii_tab = t3[T3_ASCII_TAB] == 4 ? 4 : 8;
    fv.settings.wrap_tab = t3[T3_WRAP_TAB] == 1 ? 1 : 4;
  }
}

// The start offset is not stored back. view_main zeroes it in the table once take_settings has
// read it, so it does not carry over to a later start by itself.
void put_settings(Viewer& v) {
  auto& t3 = v.link.tables().table3;
  t3[T3_MASK] = v.mask();
  t3[T3_MODE] = uint8_t(v.mode());
  t3[T3_PREVIOUS] = uint8_t(v.previous_mode);
  t3[T3_SPEED] = uint8_t(v.scroll_speed);
  t3[T3_CARRIED] = v.carried;
  t3[T3_ASCII_TAB] = uint8_t(v.view->settings.ascii_tab);
  t3[T3_WRAP_TAB] = uint8_t(v.view->settings.wrap_tab);
}

// A mismatch is reported and waits for a key, but does not stop the read around it.
void check_guard(Viewer& v, const char* when) {
  if (v.data_word == v.guard_copy) return;
  v.host.host_use_frame_color();
  v.host.host_goto(1, 1);
  v.host.host_write_chars(std::string("data_seg:0 changed, ") + when + " press any key ");
  v.keys->get_key();
  v.redraw = true;
}

// Needs v.embedded already set. With 25 screen rows the text takes rows 3 to 21, 19 in all, and
// the status row is 23; embedded, columns 18 to 79 give a width of 62.
void set_geometry(Viewer& v) {
  const int lines = v.host.host_get_screen_size().rows;
  v.screen_rows = lines;
  v.status_row = lines - 2;
  v.last_row = lines - 4;
  v.first_row = 3;
  v.left_column = v.embedded ? 18 : 1;
  v.right_column = v.embedded ? 79 : 80;
  v.view->rows = v.rows();
  v.view->columns = v.columns();
  v.view->settings.width = v.columns();
}

// Both ways out of view_main come through here, so the settings are stored even when the file did
// not open.
uint16_t end_viewer(Viewer& v, uint16_t result) {
  put_settings(v);
  if (v.conversion_ran) {
    v.host.host_delete_file(work_file(v, TEXT_FILE_NAME));
    v.host.host_delete_file(work_file(v, INTERMEDIATE_FILE_NAME));
  }
  v.host.host_module_end();
  v.host.host_work_end();
  return result;
}

}  // namespace

Viewer::Viewer(lib::ModuleLink& l) : link(l), host(l.host()), view(std::make_unique<FileView>()) {
  // The key input is built on this source, so the source comes first; the member order also has
  // keys destroyed before it.
  key_source = std::make_unique<lib::HostKeySource>(host);
  keys = std::make_unique<lib::KeyInput>(host, *key_source, nullptr, link.config());
}

std::string program_file(const Viewer& v, std::string_view name) {
  return join_directory(v.config().program_directory(), name);
}

std::string work_file(const Viewer& v, std::string_view name) {
  // An empty answer counts as none, and then the record's directory is tried before the program's.
  std::optional<std::string> dir = v.host.host_query_work_directory();
  if (!dir || dir->empty()) {
    std::string_view from_record = v.config().work_directory();
    dir = std::string(from_record.empty() ? v.config().program_directory() : from_record);
  }
  return join_directory(*dir, name);
}

void bind_reads(Viewer& v) {
  // The handle is looked up at each read, so open_shown_file can switch files without binding
  // again. v is captured by reference, so the Viewer must stay at its address while the view can
  // read.
  v.view->read = [&v](uint64_t offset, uint8_t* buffer, int count) -> int {
    if (!v.embedded) {
      v.host.host_use_frame_color();
      v.host.host_write_chars_at("Wait", 1, 1);
    }
    check_guard(v, "before fRead");
    // The seek takes 32 bits; without this test offset 100000000h would be cut to 0 and the file's
    // start read in its place.
    if (offset > UINT32_MAX) return -1;
    if (!v.host.host_seek_file(v.handle, uint32_t(offset)).ok()) return -1;
    host::HostResult<uint16_t> r = v.host.host_read_file(v.handle, {buffer, size_t(count)});
    check_guard(v, "after fRead");
    return r.ok() ? int(r.value) : -1;
  };
}

bool open_shown_file(Viewer& v, const std::string& path) {
  // The new file is opened before the old one is closed, so a failure leaves the old handle and
  // window in use.
  host::HostResult<uint16_t> opened = v.host.host_open_file(path);
  if (!opened.ok()) return false;
  if (v.handle != NO_HANDLE) v.host.host_close_file(v.handle);
  v.handle = opened.value;
  host::HostResult<uint32_t> size = v.host.host_file_size(v.handle);
  FileView& fv = *v.view;
  fv.file_size = size.ok() ? size.value : 0;
  fv.window.start = 0;
  fv.horizontal = 0;
  return true;
}

void read_window(Viewer& v) {
  load_window(*v.view);
  draw_title_row(v);  // "Wait" goes
  v.redraw = true;
}

uint16_t view_main(lib::ModuleLink& link) {
  Viewer v(link);
  v.data_word = v.guard_copy = DATA_WORD;
  auto& tables = link.tables();
  v.path = table_string(tables.table1);
  v.title = v.path;
  if (tables.table3[T3_FLAGS] & T3_TITLED) {
    std::string title = table_string(tables.table2);
    // A ";" as the second character marks a formatted pair: "C;\X" becomes the path "C:\X", kept
    // as the second file and also used as the title.
    if (title.size() > 1 && title[1] == ';') {
      title[1] = ':';
      v.pair_state = 1;
      v.second_path = title;
    }
    v.title = title;
  }
  v.embedded = tables.table3[T3_FLAGS] & T3_EMBEDDED;
  set_geometry(v);

  v.host.host_module_begin();
  start_search_text(v);

  v.host.host_hide_cursor();
  v.host.host_use_frame_color();
  take_settings(v);
  std::fill_n(tables.table3.begin() + T3_OFFSET, 4, 0);

  // This puts the tagged file into v.path, so it has to come before the open.
  if (tables.table3[T3_FLAGS] & T3_TAGGED) fetch_first_tagged(v);
  if (!open_shown_file(v, v.path)) return end_viewer(v, lib::RESULT_RETURN);
  bind_reads(v);
  v.host.host_work_begin();
  int result = view_loop(v);
  if (v.handle != NO_HANDLE) v.host.host_close_file(v.handle);
  // QUIT_VIEW is -1 and would turn into FFFFh as a result word, so negative results go out as 0.
  return end_viewer(v, uint16_t(result < 0 ? 0 : result));
}

}  // namespace vxr::viewer
