/*
 * Cuts a batch text into lines and turns those that aren't blank into steps for the caller;
 * nothing is run here. The splitter drops blank lines first, because the step builder counts on
 * finding a character other than a blank or tab. A bare CD, or ECHO with anything but OFF, stays
 * UNKNOWN with its text kept.
 */
#include "host/menu_batch.h"

namespace vxr::host {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 0x20) : c; }

// Only w is folded to upper case, so name must be given in capitals.
bool word_is(std::string_view w, std::string_view name) {
  if (w.size() != name.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (upper(w[i]) != name[i]) return false;
  return true;
}

BatchStep step_of(std::string_view line) {
  BatchStep s;
  s.line = std::string(line);
  size_t b = line.find_first_not_of(" \t");
  std::string_view t = line.substr(b);
  if (!t.empty() && t[0] == '@') t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // The command word ends at a blank or at the characters DOS ends it at.
  size_t end = t.find_first_of(" \t/\\.;,=");
  if (end == 0 && !t.empty() && (t[0] == '\\' || t[0] == '.')) end = t.find_first_of(" \t");
  std::string_view word = t.substr(0, end), rest = end == std::string_view::npos ? "" : t.substr(end);
  if (t.size() == 2 && t[1] == ':' && ((t[0] | 0x20) >= 'a' && (t[0] | 0x20) <= 'z')) {
    s.kind = BatchStep::DRIVE;
    s.argument = std::string(1, upper(t[0]));
    return s;
  }
  if (word_is(word, "ECHO")) {
    size_t a = rest.find_first_not_of(" \t");
    std::string_view arg = a == std::string_view::npos ? "" : rest.substr(a);
    if (word_is(arg, "OFF")) s.kind = BatchStep::ECHO_OFF;
    return s;
  }
  // The word also ends at path characters, so CD\DOS gives the word CD and the argument \DOS.
  if (word_is(word, "CD") || word_is(word, "CHDIR")) {
    size_t a = rest.find_first_not_of(" \t");
    if (a == std::string_view::npos) return s;  // CD alone only shows the directory
    s.kind = BatchStep::CHDIR;
    s.argument = std::string(rest.substr(a));
    return s;
  }
  // Cut at the first blank, not at the word's end: C:\BIN\X.COM /A keeps its whole path as the
  // program, and the tail is " /A" with its blank.
  size_t blank = t.find_first_of(" \t");
  s.kind = BatchStep::RUN;
  s.argument = std::string(t.substr(0, blank));
  if (blank != std::string_view::npos) s.tail = std::string(t.substr(blank));
  return s;
}

}  // namespace

std::vector<BatchStep> parse_menu_batch(std::string_view text) {
  std::vector<BatchStep> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    out.push_back(step_of(line));
  }
  return out;
}

}  // namespace vxr::host
