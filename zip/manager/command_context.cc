/*
 * Small helpers shared by the commands: the message lines at the foot of the screen, and the paths
 * and creation of work files.
 */
#include "zip/manager/command_context.h"

#include "platform/dos/dos.h"

namespace vxr::zip {

void clear_message_lines(host::HostServices& host, uint8_t lines) {
  host.host_set_attribute(COLOR_TEXT);
  // Three rows, the last one included: 23 to 25 when lines is 25.
  for (uint8_t r = uint8_t(lines - 2); r <= lines; ++r) host.host_write_chars_at(std::string(80, ' '), r, 1);
}

void write_message_line(host::HostServices& host, uint8_t row, uint8_t col, std::string_view text, uint8_t color) {
  host.host_set_attribute(color);
  host.host_write_chars_at(text, row, col);
}

// An existing file is removed and creation tried once more, so old contents are never reused. If
// the removal fails, the caller gets the first error.
dos::Result<uint16_t> create_private_file(dos::Dos& dos, const std::string& path) {
  dos::Result<uint16_t> h = dos.create_new(path, 0, dos::NewFile::PRIVATE);
  if (h.ok() || h.error != dos::ERR_FILE_EXISTS) return h;
  if (!dos.remove(path).ok()) return h;
  return dos.create_new(path, 0, dos::NewFile::PRIVATE);
}

// The first non-empty directory wins: the host's, the configured one, then the program's. With
// none, the bare name is returned.
std::string work_directory_path(CommandContext& c, std::string_view name) {
  std::string dir = c.host.host_query_work_directory().value_or("");
  if (dir.empty()) dir = std::string(c.config().work_directory());
  if (dir.empty()) dir = std::string(c.config().program_directory());
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + std::string(name);
}

}  // namespace vxr::zip
