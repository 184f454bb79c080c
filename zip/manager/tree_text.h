// Texts of the archive tree: the path of a node, the line of a node in the
// tree window, the archive's name and title, a member's compression ratio
// and the longest path among the tagged files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zip/manager/archive_tree.h"

namespace vxr::zip {

// The commands keep paths in buffers of this size, the NUL included.
inline constexpr size_t PATH_BUFFER_SIZE = 256;
inline constexpr uint8_t TREE_WINDOW_WIDTH = 58;
inline constexpr uint8_t TREE_DRAWN_LEVELS = 13;

// "A:\" for the root, else "A:\DOCS\SUB". None when the text and its NUL
// do not fit the buffer: such a path is refused, never cut.
std::optional<std::string> node_path_text(const ArchiveTree& t, uint16_t node, size_t capacity = PATH_BUFFER_SIZE);
std::optional<std::string> file_directory_path_text(const ArchiveTree& t, uint16_t record,
                                                    size_t capacity = PATH_BUFFER_SIZE);
// The name of a record or node in the dotted 8.3 form.
std::string dotted_name(const ArchiveTree& t, uint16_t block);

struct TreeLine {
  std::string text;     // graphics and name, code page 437
  uint8_t blanks = 0;   // cells left to the window's width
};
TreeLine tree_line_text(const ArchiveTree& t, uint16_t node);

std::string_view archive_file_name(std::string_view archive_path);
// "X.ZIP: \DOCS" for the node; none when the node's path does not fit.
std::optional<std::string> archive_path_title(const ArchiveTree& t, std::string_view archive_path, uint16_t node);

// Percent saved, 0 to 99.
uint8_t compression_ratio(uint32_t size, uint32_t compressed);
uint8_t record_compression_ratio(const ArchiveTree& t, uint16_t record);

// The longest directory path (separators counted, plus 2) among the tagged
// records of the window list.
uint16_t measure_tagged_paths(ArchiveTree& t, uint16_t count);

}  // namespace vxr::zip
