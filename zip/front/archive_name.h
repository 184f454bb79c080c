// The archive name the user typed, made into a full DOS path: "/" turned
// into "\", each name cut to 8 characters and its extension to 3, the
// directory resolved through DOS, ".ZIP" added to a name without extension.
#pragma once
#include <string>
#include <string_view>

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

inline constexpr std::string_view NAME_MISSING = "File name must be specified";
inline constexpr std::string_view NAME_BAD_PATH = "Invalid file path";
inline constexpr std::string_view NAME_IS_DIRECTORY = "Name specifies a directory";

// "/" to "\", upper case, 8.3 per part ("." and ".." kept).
std::string normalise_archive_name(std::string_view typed);

// The full path, or the message that refuses the name (path empty then).
// The current directories of the drives are as they were afterwards.
struct ArchiveName {
  std::string path;
  std::string_view message;
  bool ok() const { return message.empty(); }
};
ArchiveName resolve_archive_name(dos::Dos& d, std::string_view typed);

// The extension of the path's last name, upper-cased ("" when it has none).
std::string path_extension(std::string_view path);

}  // namespace vxr::zip
