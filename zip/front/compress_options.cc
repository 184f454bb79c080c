/*
 * Holds the rules behind the compress dialog, without drawing anything. options_defaults turns the
 * bytes of table 3 into choices that are in range, options_key steps one choice at a time within
 * the same limits, and write_options puts the result back. Choices count from 1 and their texts
 * from 0, so the lookup by value - 1 relies on those limits being kept.
 */
#include "zip/front/compress_options.h"

namespace vxr::zip {

namespace {

// Value texts by line, indexed by the choice's value - 1 (encryption: off, on).
constexpr std::array<std::string_view, 3> PATHS_TEXT = {"(full)", "(none)", "(relative)"};
constexpr std::array<std::string_view, 2> ENCRYPTION_TEXT = {"(off)", "(on) "};
constexpr std::array<std::string_view, 3> METHOD_TEXT = {"(archive)  ", "(update)", "(freshen)  "};
constexpr std::array<std::string_view, 4> SPEED_TEXT = {"(smallest)", "(normal)  ", "(fast)", "(faster)  "};
constexpr std::array<std::string_view, 2> VOLUME_TEXT = {"(spanned)  ", "(segmented)"};

// A stored 0 is out of range as well and gives the fallback.
uint8_t in_range(uint8_t v, uint8_t last, uint8_t otherwise) { return v >= 1 && v <= last ? v : otherwise; }
// Wraps to 1 after the last choice: with last = 3 the order is 1, 2, 3, 1.
uint8_t step(uint8_t v, uint8_t last) { return v >= last ? 1 : uint8_t(v + 1); }

}  // namespace

CompressOptions options_defaults(const OptionsTable& t3, ArchiveSituation situation, bool removable) {
  CompressOptions o;
  o.situation = situation;
  o.removable = removable;
  o.speed = in_range(t3[ZOPT_SPEED], SPEED_FASTER, SPEED_NORMAL);
  // A self-extracting file is segmented whatever the table remembers; its Volume line is not
  // shown, so V cannot change it.
  o.volume = o.self_extracting() ? uint8_t(VOLUME_SEGMENTED) : in_range(t3[ZOPT_VOLUME], VOLUME_SEGMENTED, VOLUME_SEGMENTED);
  o.max_paths = t3[ZOPT_RELATIVE] ? uint8_t(PATHS_RELATIVE) : uint8_t(PATHS_NONE);
  o.paths = in_range(t3[ZOPT_PATHS], PATHS_RELATIVE, PATHS_FULL);
  // A remembered 3 (relative) under a limit of 2 goes back to 1 (full).
  if (o.paths > o.max_paths) o.paths = PATHS_FULL;
  o.encryption = t3[ZOPT_ENCRYPTION] != 0;
  o.method = o.method_changes() ? in_range(t3[ZOPT_KEPT_METHOD], METHOD_FRESHEN, METHOD_UPDATE) : uint8_t(METHOD_ARCHIVE);
  return o;
}

std::optional<OptionLine> options_key(CompressOptions& o, uint8_t key) {
  switch (key) {
    case 'P':
      o.paths = step(o.paths, o.max_paths);
      return LINE_PATHS;
    case 'E':
      o.encryption = !o.encryption;
      return LINE_ENCRYPTION;
    case 'M':
      if (!o.method_changes()) return std::nullopt;
      o.method = step(o.method, METHOD_FRESHEN);
      return LINE_METHOD;
    case 'S':
      o.speed = step(o.speed, SPEED_FASTER);
      return LINE_SPEED;
    case 'V':
      if (!o.volume_shown()) return std::nullopt;
      o.volume = step(o.volume, VOLUME_SEGMENTED);
      return LINE_VOLUME;
    default:
      return std::nullopt;
  }
}

std::string_view option_value_text(const CompressOptions& o, OptionLine line) {
  switch (line) {
    case LINE_PATHS:
      return PATHS_TEXT[o.paths - 1];
    case LINE_ENCRYPTION:
      return ENCRYPTION_TEXT[o.encryption ? 1 : 0];
    case LINE_METHOD:
      return METHOD_TEXT[o.method - 1];
    case LINE_SPEED:
      return SPEED_TEXT[o.speed - 1];
    case LINE_VOLUME:
    case LINE_COUNT:
      break;
  }
  return VOLUME_TEXT[o.volume - 1];
}

std::string options_title(const CompressOptions& o, std::string_view path) {
  std::string t(o.self_extracting() ? "Self Extracting zip file: " : "Zip file: ");
  return t + shorten_path(path, 60);
}

void write_options(OptionsTable& t3, const CompressOptions& o) {
  // An existing spanned archive counts as fresh too, in step with method_changes.
  bool fresh = o.situation != ArchiveSituation::EXISTING;
  t3[ZOPT_NEW_ARCHIVE] = fresh ? ZOPT_ON : 0;
  // Skipped for a fresh archive, so that its fixed METHOD_ARCHIVE does not replace the remembered
  // update or freshen.
  if (!fresh) t3[ZOPT_KEPT_METHOD] = o.method;
  t3[ZOPT_METHOD] = o.method;
  t3[ZOPT_ENCRYPTION] = o.encryption ? ZOPT_ON : 0;
  t3[ZOPT_SPEED] = o.speed;
  t3[ZOPT_VOLUME] = o.volume;
  t3[ZOPT_PATHS] = o.paths;
  t3[ZOPT_SELF_EXTRACTING] = o.self_extracting() ? 1 : 0;
  t3[ZOPT_STATE] = o.paths == PATHS_NONE ? ZSTATE_COMPRESS_NO_PATHS : ZSTATE_COMPRESS_PATHS;
}

std::string shorten_path(std::string_view path, size_t width) {
  size_t n = width;
  size_t colon = path.find(':');
  // Three characters are held back for a head such as C:\.
  if (colon != std::string_view::npos) n = n > 3 ? n - 3 : 0;
  if (path.size() <= n) return std::string(path);
  size_t from = path.size() + 3 - n;
  size_t cut = path.find('\\', from);
  if (cut == std::string_view::npos) cut = path.find('/', from);
  // With no separator that late there is no tail to cut at, so the start of the path is shown
  // without dots.
  if (cut == std::string_view::npos) return std::string(path.substr(0, n));
  std::string head;
  if (colon != std::string_view::npos) {
    size_t end = colon + 1;
    if (end < path.size() && path[end] == '\\') ++end;
    head = std::string(path.substr(0, end));
  }
  // A colon far from the start (no DOS path) would make the head longer.
  std::string shown = head + "..." + std::string(path.substr(cut));
  if (shown.size() > width) shown.resize(width);
  return shown;
}

}  // namespace vxr::zip
