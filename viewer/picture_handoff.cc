// Pictures and drawings: the viewer recognises them, fills tables 1 and 2
// for the picture viewer (or the drawing viewer) the host runs next, and
// ends with result 4 or 5; a missing program or driver is an error box,
// and in embedded mode a panel tells about the picture instead.
#include <algorithm>
#include <cstdio>

#include "lib/interface_block.h"
#include "viewer/child_commands.h"
#include "viewer/converter_table.h"
#include "viewer/picture_format.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

constexpr const char* NO_DRIVER = "Graphics video driver is not installed!";
constexpr const char* NO_VIEWER = "Graphics viewer for this file is not installed!";
// Our own: the picture viewer's command line does not fit a DOS command tail.
constexpr const char* TOO_LONG = "Graphics viewer command line is too long!";
constexpr size_t TAIL_MAX = 126;

void put_table(std::array<uint8_t, 256>& t, std::string_view text) {
  std::fill(t.begin(), t.end(), 0);
  std::copy_n(text.begin(), std::min(text.size(), t.size() - 1), t.begin());
}

std::string centred(std::string_view text, int width) {
  std::string s(text.substr(0, size_t(width)));
  return std::string(size_t(width - int(s.size())) / 2, ' ') + s;
}

}  // namespace

int picture_handoff(Viewer& v) {
  v.picture_error = nullptr;
  const std::string_view extension = file_extension(v.path);
  const FileWindow& w = v.view->window;
  int result = 0;
  std::string code;
  if (is_picture_extension(extension)) {
    const int number = detect_picture_format(w.buffer, w.length, &v.picture_facts);
    if (const PictureFormatRow* row = find_picture_format(number)) {
      result = lib::RESULT_PICTURE;
      code = row->code;
      v.picture_title = row->title;
    }
  }
  if (result == 0 && is_drawing_extension(extension)) {
    result = lib::RESULT_DRAWING;
    code = "dwg";
    v.picture_title = "AutoCAD Drawing File";
    v.picture_facts = {};
  }
  if (result == 0) return 0;

  const std::string last = result == lib::RESULT_PICTURE ? program_file(v, "vxr_gdrv.vxp")
                                                         : std::string(v.config().program_directory());
  std::string t1 = tail_argument(v.path) + " ";
  if (result == lib::RESULT_PICTURE) t1 += tail_argument(work_file(v, INTERMEDIATE_FILE_NAME)) + " ";
  t1 += tail_argument(last);
  const std::string program =
      result == lib::RESULT_PICTURE ? program_file(v, "vxr_g" + code + ".vxp") : program_file(v, "vxr_gdwg.exe");
  auto& tables = v.link.tables();
  if (t1.size() + 1 > TAIL_MAX) {
    v.picture_error = TOO_LONG;  // the host hands table 1 on as the tail: it must fit one
    return result;
  }
  put_table(tables.table1, t1);
  put_table(tables.table2, program);
  // For a drawing the last path is the program directory, which the host's
  // existence test does not answer for: a directory counts as present.
  const bool last_there = v.host.host_file_exists(last) || (result == lib::RESULT_DRAWING && v.host.host_is_directory(last));
  if (!last_there) v.picture_error = NO_DRIVER;
  else if (!v.host.host_file_exists(program)) v.picture_error = NO_VIEWER;
  return result;
}

int show_picture_error(Viewer& v) {
  if (!v.picture_error) return 0;
  show_error_box(v, std::string("Error: ") + v.picture_error);
  return -1;
}

void show_loading_box(Viewer& v) {
  v.host.host_draw_box(11, 30, 13, 50, 1, ' ', 0, 0);
  v.host.host_use_frame_color();
  v.host.host_write_chars_at("Loading graphics...", 12, 31);
}

void picture_panel(Viewer& v) {
  host::HostServices& h = v.host;
  h.host_use_text_color();
  for (int row = v.first_row; row <= v.last_row; ++row) {
    h.host_goto(uint8_t(row), uint8_t(v.left_column));
    h.host_write_char_repeat(' ', uint16_t(v.columns()));
  }
  std::vector<std::string> lines;
  const size_t slash = v.path.find_last_of('\\');
  lines.push_back(slash == std::string::npos ? v.path : v.path.substr(slash + 1));
  lines.push_back(v.picture_title);
  std::string description = h.host_query_file_description(v.path);
  const size_t first = description.find_first_not_of(' '), end = description.find_last_not_of(' ');
  description = first == std::string::npos ? "" : description.substr(first, end - first + 1);
  lines.push_back(description.empty() ? "Viewer and Vexa have different version numbers!" : description);
  if (v.picture_title != "AutoCAD Drawing File") {
    char text[64];
    std::snprintf(text, sizeof text, v.picture_facts.colors == 1 ? "%u Color" : "%u Colors",
                  unsigned(v.picture_facts.colors));
    lines.push_back(text);
    if (v.picture_facts.width > 1 && v.picture_facts.height > 1) {
      std::snprintf(text, sizeof text, "%u Pixels Wide by %u Pixels High", unsigned(v.picture_facts.width),
                    unsigned(v.picture_facts.height));
      lines.push_back(text);
    }
    if (v.picture_error) lines.push_back(v.picture_error);
  }
  int row = v.first_row + 5;
  for (const std::string& line : lines) {
    if (row > v.last_row) break;
    h.host_write_chars_at(centred(line, v.columns()), uint8_t(row), uint8_t(v.left_column));
    row += 2;
  }
}

}  // namespace vxr::viewer
