/*
 * Builds the text listing of an archive's window list and writes it to a file. list_view_text puts
 * the header and totals around the lines that list_view_line makes from a file record and its
 * member record, and the alternate form leaves just the paths. write_list_view builds the whole
 * text in memory first, then passes it line by line to the engine's buffered output. The engine's
 * work memory must be allocated before the first write and kept until the flush, and both error
 * paths after the allocation give it back.
 */
#include "zip/manager/list_view.h"

#include <array>
#include <cstdio>

#include "platform/dos/dos.h"
#include "zip/manager/tree_text.h"
#include "zip/manager/window_layout.h"

namespace vxr::zip {

namespace {

constexpr std::array<std::string_view, 9> METHOD_NAMES = {"Stored ", "Shrunk ", "Reduce1", "Reduce2", "Reduce3",
                                                          "Reduce4", "Implode", "Unknown", "Deflate"};

// Decimal, right-aligned in width cells; '#' in every cell when it does not fit.
std::string number_field(uint32_t v, size_t width) {
  std::string s = std::to_string(v);
  // 123456789 in 8 cells becomes eight '#' marks, so the columns behind it stay in place and no
  // cut number passes for a real one.
  if (s.size() > width) return std::string(width, '#');
  return std::string(width - s.size(), ' ') + s;
}

std::string ratio_field(uint32_t size, uint32_t compressed) {
  return number_field(compression_ratio(size, compressed), 2) + "%";
}

}  // namespace

std::string_view method_name(uint16_t method) {
  // Entry 7 doubles as the answer for numbers beyond the table, so it must remain the "Unknown"
  // one if the table grows.
  return method < METHOD_NAMES.size() ? METHOD_NAMES[method] : METHOD_NAMES[7];
}

std::string member_tree_path(const ArchiveTree& t, uint16_t record) {
  // A path too long for the commands' buffers is shown from its own
  // parts, never refused here: the line cuts it.
  std::string dir = file_directory_path_text(t, record, 0xFFFF).value_or("A:\\");
  // The root "A:\" is exactly three characters and adds no prefix; "A:\DOCS" leaves "DOCS\".
  std::string path = dir.size() > 3 ? dir.substr(3) + "\\" : std::string();
  return path + dotted_name(t, record);
}

std::string list_view_line(const ArchiveTree& t, uint16_t r, const ListOptions& o) {
  std::string line;
  size_t path_max = LIST_ALTERNATE_PATH_MAX;
  if (!o.alternate) {
    path_max = LIST_PATH_MAX;
    uint16_t m = t.word(r, AF_MEMBER);
    uint32_t size = t.record_size(r), compressed = m ? t.pool.dword(m, MR_COMPRESSED) : 0;
    // A file record may have no member record (segment 0). It is still listed, with method 7 for
    // "Unknown" and zeros for the compressed size and the CRC.
    uint16_t method = m ? t.word(m, MR_METHOD) : 7;
    uint32_t crc = m ? t.pool.dword(m, MR_CRC) : 0;
    line = number_field(size, 8) + " " + std::string(method_name(method)) + "  " + number_field(compressed, 8) + "  " +
           ratio_field(size, compressed) + "  ";
    uint16_t date = t.word(r, AF_DATE), time = t.word(r, AF_TIME);
    // Unpacks the DOS date and time words. The time 0x6DAF gives hour 13, minute 45 and 15
    // two-second steps, thus 13:45:30; years count from 1980.
    line += format_clock(uint16_t(1980 + (date >> 9)), uint8_t((date >> 5) & 15), uint8_t(date & 31),
                         uint8_t(time >> 11), uint8_t((time >> 5) & 63), uint8_t((time & 31) * 2), o.international);
    line += ' ';
    if (o.international & 0x02) line += "   ";
    // Eight hex digits and the NUL.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", crc);
    line += hex;
    line += ' ';
  }
  std::string path = member_tree_path(t, r);
  // The mark takes the place of the last cell: with a limit of 189, a path of 200 keeps 188
  // characters and the mark, so the line length stays bounded.
  if (path.size() > path_max) path = path.substr(0, path_max - 1) + LIST_CUT_MARK;
  return line + path + "\r\n";
}

std::string list_view_text(const ArchiveTree& t, std::string_view archive_path, uint16_t count,
                           const ListOptions& o) {
  std::string out;
  if (!o.alternate) {
    out += " ZIP File List for: " + std::string(archive_path) + "\r\n";
    if (o.list_view_only && !o.complete_in_one_pass) out += "\r\n Partial list ZIP that was not fully logged\r\n";
    if (!o.list_view_only) out += " Alternate file list view\r\n";
    out += std::string(70, ' ') + "\r\n";
    out += " Length   Method    Size   Ratio   Date      Time      CRC-32  Name   \r\n";
    out += "-------- -------- -------- ----- -------- ----------- -------- -------\r\n";
  }
  uint32_t total = 0, total_compressed = 0;
  uint16_t members = 0;
  // count must not exceed the filled slots of the window list, as each slot is used as a record
  // without a check.
  for (uint16_t k = 0; k < count; ++k) {
    uint16_t r = t.pool.list_slot(k);
    out += list_view_line(t, r, o);
    uint16_t m = t.word(r, AF_MEMBER);
    total += t.record_size(r);
    total_compressed += m ? t.pool.dword(m, MR_COMPRESSED) : 0;
    ++members;
  }
  if (!o.alternate) {
    out += "--------          -------- -----                               -------\r\n";
    out += number_field(total, 8) + std::string(10, ' ') + number_field(total_compressed, 8) + "  " +
           ratio_field(total, total_compressed) + std::string(34, ' ') + number_field(members, 5) + "\r\n";
  }
  return out;
}

uint16_t write_list_view(CommandContext& c, const std::string& path, uint16_t count, const ListOptions& o) {
  ZipArgs a;
  // Comes before the file is created, so a failure here leaves nothing on disk to remove.
  if (uint16_t st = zip_interface(c.engine, ZIP_CMD_ALLOC, a)) return st;
  dos::Result<uint16_t> h = create_private_file(c.dos, path);
  if (!h.ok()) {
    // No file exists yet, but the work memory does and has to go back.
    zip_interface(c.engine, ZIP_CMD_FREE, a);
    return h.error;
  }
  zip_interface(c.engine, ZIP_CMD_RESET_OUTPUT, a);
  std::string text = list_view_text(c.tree, c.logger.state.archive_path, count, o);
  uint16_t st = 0;
  // Line by line through the buffered output, as the listing is built.
  for (size_t at = 0; at < text.size() && !st;) {
    // Relies on the text ending in a line feed. Without one, find would return npos, end would
    // become 0 and the loop would start over from the beginning.
    size_t end = text.find('\n', at) + 1;
    ZipArgs w;
    w.handle = h.value;
    w.pointer = reinterpret_cast<uint8_t*>(text.data() + at);
    w.length = uint16_t(end - at);
    st = zip_interface(c.engine, ZIP_CMD_WRITE, w);
    at = end;
  }
  // The last lines may still sit in the engine's buffer, so the flush has to come before the
  // memory is freed and the handle closed, and its status counts as a write error.
  if (!st) {
    ZipArgs f;
    f.handle = h.value;
    st = zip_interface(c.engine, ZIP_CMD_FLUSH, f);
  }
  zip_interface(c.engine, ZIP_CMD_FREE, a);
  c.dos.close(h.value);
  // The handle is closed by now, so a partial listing can be deleted.
  if (st) c.dos.remove(path);
  return st;
}

}  // namespace vxr::zip
