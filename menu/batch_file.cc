/*
 * Turns script lines into batch text, picks the path for it and puts it on disk. A caller gets the
 * path and the text first, then passes both to the writer, whose result is a DOS error number. No
 * state is kept between calls.
 */
#include "menu/batch_file.h"

namespace vxr::menu {

std::string_view echo_line(uint8_t major, uint8_t minor) {
  // Packing both numbers into one value lets a single comparison order them: 3.30 gives 0x031E,
  // 4.0 gives 0x0400, and 3.20 gives 0x0314, which falls short.
  return (major << 8 | minor) >= (3 << 8 | 30) ? "@echo off" : "echo off";
}

std::string batch_text(uint8_t major, uint8_t minor, const std::vector<std::string>& lines) {
  std::string out(echo_line(major, minor));
  out += "\r\n";
  for (const std::string& l : lines) {
    if (l.empty()) continue;
    for (size_t i = 0; i < l.size(); ++i) {
      // Pairs are taken from the left: "a!!!b" gives "a", a line break, then "!b".
      if (l[i] == '!' && i + 1 < l.size() && l[i + 1] == '!') {
        out += "\r\n";
        ++i;
      } else {
        out += l[i];
      }
    }
    out += "\r\n";
  }
  return out;
}

std::string batch_file_path(const std::optional<std::string>& work_directory, const lib::ConfigurationRecord& config) {
  std::string dir = work_directory.value_or("");
  if (dir.empty()) dir = std::string(config.work_directory());
  if (dir.empty()) dir = std::string(config.program_directory());
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + BATCH_FILE_NAME;
}

uint16_t write_batch_file(dos::Dos& dos, const std::string& path, std::string_view text) {
  // The host runs what is there later: never a file someone else put in place.
  dos.remove(path);
  dos::Result<uint16_t> h = dos.create_new(path, 0);
  // A failure that carries no code becomes 5, since 0 would tell the caller the file was written.
  if (!h.ok()) return h.error ? h.error : 5;
  dos::Result<uint32_t> n = dos.write(h.value, text.data(), uint32_t(text.size()));
  dos::Status closed = dos.close(h.value);
  if (!n.ok() || n.value != text.size() || !closed.ok()) {
    dos.remove(path);
    return !n.ok() ? n.error : n.value != text.size() ? uint16_t(0x27) : closed.error;
  }
  return 0;
}

size_t script_line_count(const std::vector<std::string>& lines) {
  size_t n = lines.size();
  while (n > 0 && lines[n - 1].empty()) --n;
  return n;
}

}  // namespace vxr::menu
