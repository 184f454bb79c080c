/*
 * Turns the text of a file specification into patterns and date limits, and marks the file records
 * of the archive tree that pass them. parse_filespec normalises the text, sorts its words into
 * dates and name patterns and fills a copy, which replaces the caller's spec only at the end.
 * apply_filespec then sets or clears AF_MATCHES in one record. The flags do not follow a changed
 * spec by themselves, so reapply_filespec has to run after a successful parse.
 */
#include "zip/manager/file_spec.h"

#include <vector>

#include "host/host_strings.h"
#include "lib/wildcard_name.h"

namespace vxr::zip {

namespace {

constexpr std::string_view DATE_SEPARATORS = ":;.,/\\|-*`'";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The words are views into s, so the string behind it must outlive them, as norm does in
// parse_filespec. Runs of blanks yield no empty words, so w[0] can be read without a check.
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> w;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find(' ', pos);
    if (end == std::string_view::npos) end = s.size();
    if (end > pos) w.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return w;
}

// One number of one or more digits, kept as its low 8 bits.
bool read_number(std::string_view s, size_t& pos, uint8_t& value) {
  if (pos >= s.size() || !is_digit(s[pos])) return false;
  unsigned v = 0;
  while (pos < s.size() && is_digit(s[pos])) v = (v * 10 + unsigned(s[pos++] - '0')) & 0xFF;
  value = uint8_t(v);
  return true;
}

bool read_separator(std::string_view s, size_t& pos) {
  if (pos >= s.size() || DATE_SEPARATORS.find(s[pos]) == std::string_view::npos) return false;
  ++pos;
  return true;
}

}  // namespace

std::string normalise_filespec(std::string_view text) {
  std::string s(host::until_nul(text));
  size_t colon = s.find(':');
  if (colon != std::string::npos) s.erase(0, colon + 1);
  std::string out;
  for (char c : s) {
    if (c == ',' || c == ';' || c == ':') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += char(host::ascii_upper(uint8_t(c)));
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool dos_date_valid(unsigned year, unsigned month, unsigned day) {
  static constexpr uint8_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= unsigned(DAYS[month - 1] + (month == 2 && leap ? 1 : 0));
}

std::optional<uint16_t> parse_date_time(std::string_view s, bool day_first) {
  size_t pos = 0;
  while (pos < s.size() && !is_digit(s[pos])) ++pos;
  uint8_t f[3];
  for (int i = 0; i < 3; ++i) {
    if (i && !read_separator(s, pos)) return std::nullopt;
    if (!read_number(s, pos, f[i])) return std::nullopt;
  }
  // A time may follow; its form is checked, its value is not kept.
  while (pos < s.size() && !is_digit(s[pos])) ++pos;
  if (pos < s.size()) {
    uint8_t hour, minute, second;
    read_number(s, pos, hour);
    if (!read_separator(s, pos) || !read_number(s, pos, minute)) return std::nullopt;
    if (pos < s.size() && DATE_SEPARATORS.find(s[pos]) != std::string_view::npos) {
      ++pos;
      if (!read_number(s, pos, second)) return std::nullopt;
    }
  }
  unsigned month = day_first ? f[1] : f[0], day = day_first ? f[0] : f[1], year = f[2];
  // A year number below 80 falls in the 2000s: 79 gives 2079, 80 gives 1980.
  year += year < 80 ? 2000 : 1900;
  if (!dos_date_valid(year, month, day)) return std::nullopt;
  // The DOS layout has the year in the top bits, so date words compare in calendar order. For
  // 3/15/95 with the month first this is 15 << 9 | 3 << 5 | 15, or 1E6Fh.
  return uint16_t(((year - 1980) << 9) | (month << 5) | day);
}

bool parse_filespec(FileSpec& spec, std::string_view text) {
  std::string norm = normalise_filespec(text);
  if (norm.empty()) return false;
  FileSpec next = spec;
  next.low_date = 0;
  next.high_date = 0xFFFF;
  std::vector<std::string_view> patterns;
  for (std::string_view w : words_of(norm)) {
    if (w[0] == '<' || w[0] == '>' || w[0] == '=') {
      std::optional<uint16_t> d = parse_date_time(w.substr(1), spec.day_first);
      if (!d) return false;
      // Both limits are inclusive. "=" passes both tests and narrows the range to one day; "<"
      // sets only the high limit and ">" only the low one.
      if (w[0] != '>') next.high_date = *d;
      if (w[0] != '<') next.low_date = *d;
      continue;
    }
    std::string_view p = w[0] == '-' ? w.substr(1) : w;
    if (lib::check_wildcard_spec(p)) return false;
    patterns.push_back(w);
  }
  if (patterns.size() > FILESPEC_MAX_PATTERNS) return false;
  if (patterns.empty()) patterns.push_back("*.*");
  next.has_includes = next.has_limits = false;
  next.default_match = 0;
  next.pattern_count = uint16_t(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    std::string_view w = patterns[i];
    FilePattern& fp = next.patterns[i];
    if (w[0] == '-') {
      fp.flag = PATTERN_EXCLUDE;
      next.has_limits = true;
      w.remove_prefix(1);
    } else {
      fp.flag = PATTERN_INCLUDE;
      next.has_includes = true;
    }
    fp.name = host::name_to_fixed(w);
    // A blank name part stands for any name, so a pattern with only an extension takes every name
    // with that extension.
    if (fp.name[0] == ' ') fp.name[0] = '*';
    if (fp.name[0] == '*' && fp.name[8] == '*') next.default_match = 2;
  }
  if (next.low_date != 0 || next.high_date != 0xFFFF) next.has_limits = true;
  // With exclusions alone, a record that no pattern matches is in: after -*.BAK, A.TXT still
  // matches.
  if (!next.has_includes) next.default_match = 2;
  next.text = std::string(text.substr(0, FILESPEC_MAX_LENGTH));
  spec = next;
  return true;
}

void init_filespec(FileSpec& spec) { parse_filespec(spec, "*.*"); }

bool pattern_matches(const std::array<char, 11>& pattern, const uint8_t* name) {
  auto part = [&](int start, int length) {
    for (int i = start; i < start + length; ++i) {
      char p = pattern[i];
      if (p == '*') return true;
      if (p == '?') continue;
      // Names are blank-filled, so a blank in the pattern ends the part, and the name has to end
      // here too.
      if (p == ' ') return name[i] == ' ';
      if (uint8_t(p) != name[i]) return false;
    }
    return true;
  };
  return part(8, 3) && part(0, 8);
}

void apply_filespec(const FileSpec& spec, ArchiveTree& t, uint16_t record) {
  uint8_t flags = uint8_t(t.byte(record, AF_FLAGS) & ~AF_MATCHES);
  // Neither a date nor a pattern can turn a record away here, so its date and name are not read.
  if (spec.default_match == 2 && !spec.has_limits) {
    t.pool.set_byte(record, AF_FLAGS, uint8_t(flags | AF_MATCHES));
    return;
  }
  uint16_t date = t.word(record, AF_DATE);
  if (date >= spec.low_date && date <= spec.high_date) {
    uint8_t match = spec.default_match & AF_MATCHES;
    uint8_t name[11];
    for (uint16_t i = 0; i < 11; ++i) name[i] = t.byte(record, uint16_t(AF_NAME + i));
    for (uint16_t k = 0; k < spec.pattern_count; ++k)
      if (pattern_matches(spec.patterns[k].name, name)) {
        // The first pattern that matches decides, so order counts: with -*.BAK *.* the file A.BAK
        // meets the exclusion first and stays out. The XOR gives AF_MATCHES for an include and 0
        // for an exclude, which holds only while PATTERN_EXCLUDE and the 2 in default_match are
        // the AF_MATCHES bit.
        match = uint8_t((AF_MATCHES ^ spec.patterns[k].flag) & AF_MATCHES);
        break;
      }
    flags |= match;
  }
  t.pool.set_byte(record, AF_FLAGS, flags);
}

void reapply_filespec(const FileSpec& spec, ArchiveTree& t) {
  walk_all_drive_nodes(t, [&](uint16_t n) {
    walk_directory_files(t, n, [&](uint16_t r) {
      apply_filespec(spec, t, r);
      return true;
    });
    return true;
  });
}

}  // namespace vxr::zip
