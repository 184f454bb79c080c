// The archive listing the viewer shows (Alt+V; Ctrl+B and Ctrl+V for the
// paths alone): a header, a line a member of the window list with its
// sizes, method, ratio, date, time and CRC-32, and the totals.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "zip/manager/command_context.h"

namespace vxr::zip {

inline constexpr size_t LIST_LINE_SIZE = 256;
inline constexpr size_t LIST_COLUMNS = 63;
// The most path characters a line holds behind its columns (the alternate
// listing has none): a longer path is cut, its last cell a mark.
inline constexpr size_t LIST_PATH_MAX = 189, LIST_ALTERNATE_PATH_MAX = 252;
inline constexpr char LIST_CUT_MARK = '\x10';

struct ListOptions {
  bool alternate = false;
  bool list_view_only = false;
  bool complete_in_one_pass = true;
  uint8_t international = 0;
};

// "Stored ", "Shrunk ", ..., "Deflate"; "Unknown" for 7 and 9 on.
std::string_view method_name(uint16_t method);

// The member's path in the tree without "A:\", dotted 8.3 names.
std::string member_tree_path(const ArchiveTree& t, uint16_t record);
// One listing line, CR LF included.
std::string list_view_line(const ArchiveTree& t, uint16_t record, const ListOptions& o);
// The whole listing of the first count slots of the window list.
std::string list_view_text(const ArchiveTree& t, std::string_view archive_path, uint16_t count,
                           const ListOptions& o);

// Writes the listing into a new file through the engine's buffered output
// (its work memory taken and given back): 0, or the message number. A
// failed file is removed.
uint16_t write_list_view(CommandContext& c, const std::string& path, uint16_t count, const ListOptions& o);

}  // namespace vxr::zip
