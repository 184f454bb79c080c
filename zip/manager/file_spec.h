// The file specification: name patterns with "*" and "?", patterns to leave
// out ("-"), and date limits ("<", ">", "="). Every file record carries
// whether it matches in its flags (AF_MATCHES).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zip/manager/archive_tree.h"

namespace vxr::zip {

inline constexpr size_t FILESPEC_MAX_LENGTH = 221;
inline constexpr size_t FILESPEC_MAX_PATTERNS = 28;
inline constexpr uint8_t PATTERN_INCLUDE = 0, PATTERN_EXCLUDE = 2;

struct FilePattern {
  std::array<char, 11> name{};  // 8 + 3, blank-filled
  uint8_t flag = PATTERN_INCLUDE;
};

struct FileSpec {
  std::string text = "*.*";
  bool day_first = false;  // the configuration's date order (10Ah bit 0)
  uint16_t pattern_count = 0;
  std::array<FilePattern, FILESPEC_MAX_PATTERNS> patterns{};
  uint16_t low_date = 0, high_date = 0xFFFF;
  uint8_t default_match = 2;  // 2: a record matches unless a pattern says otherwise
  bool has_limits = false, has_includes = false;

  bool is_default() const { return text == "*.*"; }
};

// Commas and semicolons to blanks, everything up to the first ":" dropped
// (later ones to blanks), blanks folded, letters upper-cased.
std::string normalise_filespec(std::string_view text);
// Parses into spec (text, patterns, limits) only when the whole text is
// good; on failure spec is as it was.
bool parse_filespec(FileSpec& spec, std::string_view text);
void init_filespec(FileSpec& spec);
// A DOS date word, or none when the text holds no date DOS would take.
std::optional<uint16_t> parse_date_time(std::string_view text, bool day_first);
// A calendar check in place of setting the system clock: 1980 to 2099,
// the days each month has.
bool dos_date_valid(unsigned year, unsigned month, unsigned day);

bool pattern_matches(const std::array<char, 11>& pattern, const uint8_t* name11);
void apply_filespec(const FileSpec& spec, ArchiveTree& t, uint16_t record);
// Every file record of every drive tree.
void reapply_filespec(const FileSpec& spec, ArchiveTree& t);

}  // namespace vxr::zip
