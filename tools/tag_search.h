// The search of tagged files, one file at a time: the pattern as the user's
// text folds into it, and the walk through a file in blocks that carry the
// end of each block into the next, so that no match is lost at a seam.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vxr::tools {

inline constexpr size_t SEARCH_BLOCK = 0x6000;
// Each attempt sees at most this many characters from its first one.
inline constexpr int SEARCH_WINDOW = 80;
// What is carried into the next block: a whole window, so that an attempt
// cut by the block's end is made again whole in the next block.
inline constexpr size_t SEARCH_CARRY = SEARCH_WINDOW;

// Blank runs made one blank, letters upper case, "**" a literal "*".
std::string prepare_tag_pattern(std::string_view text);

enum class FileSearch : uint8_t {
  FOUND,
  NOT_FOUND,
  UNREADABLE,  // the open or a read failed
  CANCELLED,   // a critical error the user cancelled (FFFFh)
  STOPPED,     // a key was waiting
};

// The file as the search reads it: the bytes read (0 at its end) or a DOS
// error code; and whether a key is waiting, asked before every block.
struct SearchSource {
  std::function<std::optional<size_t>(std::span<uint8_t>, uint16_t* error)> read;
  std::function<bool()> key_waiting;
  std::function<void(size_t)> bytes_read;  // may be empty
};
inline constexpr uint16_t CRITICAL_CANCELLED = 0xFFFF;

FileSearch search_source(std::string_view pattern, const SearchSource& source);

}  // namespace vxr::tools
