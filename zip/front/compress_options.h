// The compress options as the front end's dialog edits them: the defaults
// taken from table 3, the keys that step each choice, the value texts, and
// what goes back into table 3 when the user accepts.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zip/front/compress_handoff.h"

namespace vxr::zip {

using OptionsTable = std::array<uint8_t, 16>;

// What the archive name turned out to be.
enum class ArchiveSituation : uint8_t { NEW, SELF_EXTRACTING, EXISTING, EXISTING_SPANNED };

// The dialog's lines, in the order they are shown.
enum OptionLine : uint8_t { LINE_PATHS, LINE_ENCRYPTION, LINE_METHOD, LINE_SPEED, LINE_VOLUME, LINE_COUNT };

struct OptionLineInfo {
  char key;               // the line's first letter, its key
  std::string_view name;  // as shown, key letter first
};
inline constexpr std::array<OptionLineInfo, LINE_COUNT> OPTION_LINES = {{
    {'P', "Paths"}, {'E', "Encryption"}, {'M', "Method"}, {'S', "Speed/size"}, {'V', "Volume"},
}};

struct CompressOptions {
  ArchiveSituation situation = ArchiveSituation::NEW;
  bool removable = false;
  uint8_t paths = PATHS_FULL, max_paths = PATHS_NONE;
  bool encryption = false;
  uint8_t method = METHOD_ARCHIVE;
  uint8_t speed = SPEED_NORMAL;
  uint8_t volume = VOLUME_SEGMENTED;

  bool self_extracting() const { return situation == ArchiveSituation::SELF_EXTRACTING; }
  // Only an existing archive that is not spanned can be updated or freshened.
  bool method_changes() const { return situation == ArchiveSituation::EXISTING; }
  // The Volume line is there (and V acts) on a removable drive only.
  bool volume_shown() const { return removable && !self_extracting(); }
};

// Step 1 of the dialog: the remembered choices, each checked for its range.
CompressOptions options_defaults(const OptionsTable& t3, ArchiveSituation situation, bool removable);

// A key (upper-cased) of the dialog: the line it changed, or none when the
// key is no line's letter or the line cannot change here.
std::optional<OptionLine> options_key(CompressOptions& o, uint8_t key);

// The value text of a line, as the dialog shows it.
std::string_view option_value_text(const CompressOptions& o, OptionLine line);

// The title: "Zip file: " or "Self Extracting zip file: ", then the path
// shortened to 60 characters.
std::string options_title(const CompressOptions& o, std::string_view path);

// Step 6: the choices into table 3, and the state that follows (32 without
// paths, else 64) into byte 15.
void write_options(OptionsTable& t3, const CompressOptions& o);

// A path shortened to n characters for display, as the compressor shows it
// too: "C:\...\rest" from a separator near the end.
std::string shorten_path(std::string_view path, size_t n);

}  // namespace vxr::zip
