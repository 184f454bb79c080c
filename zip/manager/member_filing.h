// One central directory entry filed into the archive tree: its path made
// a tree path under "A:\", its name the file record's 8+3 name, its
// directory data a member record at the end of the member chain.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zip/manager/archive_tree.h"

namespace vxr::zip {

inline constexpr size_t TREE_PATH_SIZE = 300;  // "A:\", the name and a NUL
inline constexpr size_t CENTRAL_FIXED_SIZE = 46;

enum class FileEntryResult : uint8_t {
  FILED,
  NOTHING,      // a directory entry, or a name ending in "."
  REFUSED,      // a name that leaves the tree, or does not fit the tree path
  OUT_OF_MEMORY
};

// The tree path of a member name ("docs/a.txt" -> "A:\docs", "a.txt") and
// whether it lies below the root; none when the name is refused.
struct MemberPath {
  std::string directory;  // "A:\" or "A:\DIR\SUB" (as the name gives it)
  std::string file;       // the part behind the last separator
  bool below_root = false;
};
std::optional<MemberPath> member_tree_path(std::string_view name);

// entry: the 46 fixed bytes and the name. A filed entry sets *has_paths
// when it lies below the root; *record gets its file record.
FileEntryResult file_central_entry(ArchiveTree& t, const uint8_t* entry, size_t length, uint16_t ordinal,
                                   bool* has_paths = nullptr, uint16_t* record = nullptr);

}  // namespace vxr::zip
