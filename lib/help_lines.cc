/*
 * Looks up the description of a menu item and writes it on the help line. The file starts with an
 * index of id and offset pairs; help_line_section copies one menu's section out, and
 * help_line_text walks that copy. HelpLines loads its section on the first item that needs it and
 * keeps it for later calls.
 */
#include "lib/help_lines.h"

#include <string>

namespace vxr::lib {

namespace {

constexpr int INDEX_PAIRS = 32;

uint16_t word_at(std::span<const uint8_t> b, size_t off) { return uint16_t(b[off] | (b[off + 1] << 8)); }

}  // namespace

bool help_line_section(std::span<const uint8_t> file, uint16_t menu_id, size_t buffer_size,
                       std::vector<uint8_t>* section) {
  if (file.size() < HELP_LINE_INDEX_SIZE || menu_id == 0) return false;
  for (int i = 0; i < INDEX_PAIRS; ++i) {
    uint16_t id = word_at(file, size_t(i) * 4);
    if (id == 0) return false;
    if (id != menu_id) continue;
    size_t start = word_at(file, size_t(i) * 4 + 2);
    // The section ends where the next pair's offset begins; the last pair's
    // ends with the file.
    size_t stop = i + 1 < INDEX_PAIRS ? word_at(file, size_t(i + 1) * 4 + 2) : file.size();
    // A zero pair ends the index, so the last section in use reads a stop of 0 here and runs to
    // the end of the file instead.
    if (i + 1 < INDEX_PAIRS && word_at(file, size_t(i + 1) * 4) == 0 && stop == 0) stop = file.size();
    // A start below 128 would lie inside the index itself.
    if (start < HELP_LINE_INDEX_SIZE || stop < start || stop > file.size() || stop - start > buffer_size)
      return false;
    section->assign(file.begin() + long(start), file.begin() + long(stop));
    return true;
  }
  return false;
}

std::string_view help_line_text(std::span<const uint8_t> section, uint16_t item_id) {
  // Each record is an id word, a length byte and the text. A record at 0 with length 5 has its
  // text at 3 and the next record at 8. An id of 0 or a text running past the section ends the
  // walk.
  for (size_t p = 0; p + 3 <= section.size();) {
    uint16_t id = word_at(section, p);
    if (id == 0) break;
    size_t len = section[p + 2];
    size_t text = p + 3;
    if (text + len > section.size()) break;
    if (id == item_id) {
      std::string_view t(reinterpret_cast<const char*>(section.data() + text), len);
      return t.substr(0, t.find('\0'));
    }
    p = text + len;
  }
  return {};
}

bool HelpLines::load_help_lines() {
  host::HostServices& h = host_;
  std::string path = config_.program_directory_prefix() + std::string(HELP_LINE_FILE);
  auto f = h.host_open_file(path);
  if (!f.ok()) return false;
  bool ok = false;
  auto size = h.host_file_size(f.value);
  // Index offsets are 16-bit words, so a larger file could not be fully addressed.
  if (size.ok() && size.value <= 0xFFFF) {
    std::vector<uint8_t> file(size.value);
    auto r = h.host_read_file(f.value, file);
    ok = r.ok() && r.value == file.size() && help_line_section(file, menu_id_, buffer_size_, &section_);
  }
  h.host_close_file(f.value);
  return ok;
}

void HelpLines::show(std::string_view text) {
  host_.host_goto(0xFE, 2);
  host_.host_use_frame_color();
  host_.host_write_string(text);
  host_.host_clear_to_line_end();
}

void HelpLines::show_menu_help_line(uint16_t item_id) {
  if (!active || item_id == 0) return show("");
  if (item_id == HELP_LINE_HINT_ID) return show(HELP_LINE_HINT);
  if (!loaded) {
    host_.host_query_help_line(0);
    // Set before the load, so the file is tried once even if that fails.
    loaded = true;
    if (!load_help_lines()) {
      host_.host_query_help_line(0xFFFF);
      // The error is shown this one time; with active off, later calls give a blank line, the hint
      // included.
      active = false;
      return show(HELP_LINE_LOAD_ERROR);
    }
  }
  show(help_line_text(section_, item_id));
}

}  // namespace vxr::lib
