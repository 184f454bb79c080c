// What kind of file an archive name names: a ZIP archive, a disk of a
// spanned archive, or something else. The first eight bytes decide; a file
// they do not place is a spanned disk when its drive's label says so.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

enum ArchiveKind : uint8_t { KIND_ZIP = 2, KIND_OTHER = 3, KIND_SPANNED = 6 };

// Compress opens the file for reading and writing (a file it cannot open so
// counts as new), open for reading only.
enum class KindOpen : uint8_t { COMPRESS, OPEN };

struct KindResult {
  ArchiveKind kind = KIND_OTHER;
  bool exists = false;  // the file could be opened
};

// The kind the first bytes give, or none when only the label can tell.
std::optional<ArchiveKind> kind_of_header(std::span<const uint8_t> first);
// A label (as find-first shows it, "PKBACK#.001") that marks a spanned disk.
bool is_spanned_label(std::string_view label);

KindResult detect_archive_kind(dos::Dos& d, std::string_view path, KindOpen mode);

}  // namespace vxr::zip
