/*
 * Turns the argument words and the characters of an environment variable into settings and two
 * file names, or into a stop with its text and exit code. start_compare applies the defaults, then
 * the variable, then the words from left to right, so later options act on top of earlier ones. It
 * then has resolve_file_names try the names on the file system, where a file in a directory or a
 * backup can become file 2. The helpers that build names work on text alone and open nothing.
 */
#include "compare/command_line.h"

#include "compare/file_access.h"

namespace vxr::compare {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

StartResult stop(int code, std::string text, bool pause = false) {
  StartResult r;
  r.exit_code = code;
  r.output = std::move(text);
  r.pause = pause;
  return r;
}

StartResult usage_stop(Failure f, const std::string& arg) {
  return stop(failure_text(f).exit_code, failure_message(f, arg) + usage_text(), true);
}

StartResult failure_stop(Failure f, const std::string& a = {}, const std::string& b = {}) {
  return stop(failure_text(f).exit_code, failure_message(f, a, b), true);
}

// "/" opens an option word as "-" does, but Linux names begin with it too: a
// "/" word is a name when it names something that exists or holds a
// character that is no option letter.
bool is_option_word(const std::string& a) {
  if (a.empty()) return false;
  // A "-" word counts as options even when its letters are bad, so a typing error ends in
  // INVALID_OPTION and is not taken for a file name.
  if (a[0] == '-') return true;
  if (a[0] != '/' || a.size() == 1 || name_exists(a)) return false;
  // The trial parse fills a throwaway record, so a "/" word that turns out to be a name leaves the
  // real settings alone.
  CompareSettings scratch;
  for (size_t i = 1; i < a.size(); ++i)
    if (a[i] != '?' && !parse_compare_options(scratch, a[i])) return false;
  return true;
}

// "C:" in front of a name, as two characters.
bool has_drive(const std::string& s) { return s.size() >= 2 && s[1] == ':'; }

}  // namespace

size_t name_part_start(const std::string& path) {
  size_t p = path.find_last_of(":\\/");
  return p == std::string::npos ? 0 : p + 1;
}

size_t extension_start(const std::string& path) {
  size_t dot = path.rfind('.');
  // A dot before the name part belongs to a directory: in "a.d/file" the dot is at 1 and the name
  // starts at 4, so there is no extension.
  if (dot == std::string::npos || dot < name_part_start(path)) return std::string::npos;
  return dot;
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  if (last == ':' || is_separator(last)) return dir + name;
  // Keep the style of separator the directory already uses.
  size_t p = dir.find_last_of("\\/");
  char sep = (p != std::string::npos && dir[p] == '\\') ? '\\' : '/';
  return dir + sep + name;
}

// With '~': "a" and "a." give "a.~~~", "a.c" gives "a.c~~", "a.txt" gives "a.tx~". A longer
// extension is cut to two letters first.
std::string backup_name_replace(const std::string& path, char c) {
  size_t dot = extension_start(path);
  if (dot == std::string::npos) return path + "." + std::string(3, c);
  std::string ext = path.substr(dot + 1);
  std::string base = path.substr(0, dot + 1);
  if (ext.empty()) return base + std::string(3, c);
  if (ext.size() == 1) return base + ext + std::string(2, c);
  return base + ext.substr(0, 2) + c;
}

// With '~': "a.txt" gives "a.~tx", "a.c" gives "a.~c" and "a" gives "a.~".
std::string backup_name_insert(const std::string& path, char c) {
  size_t dot = extension_start(path);
  if (dot == std::string::npos) return path + "." + c;
  std::string ext = path.substr(dot + 1);
  std::string base = path.substr(0, dot + 1);
  if (ext.empty()) return base + c;
  return base + c + ext.substr(0, 2);
}

std::string backup_name_bak(const std::string& path) {
  size_t dot = extension_start(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".BAK";
}

std::vector<std::string> backup_candidates(const std::string& path, bool oldest_first) {
  std::vector<std::string> names;
  // Puts the '~' name ahead of the '_' name. It comes up again below, which at worst repeats an
  // open that has already failed.
  if (oldest_first) names.push_back(backup_name_replace(path, '~'));
  names.push_back(backup_name_replace(path, '_'));
  names.push_back(backup_name_replace(path, '~'));
  names.push_back(backup_name_bak(path));
  names.push_back(backup_name_insert(path, '~'));
  return names;
}

Failure resolve_file_names(CompareRequest& r, std::string& combined) {
  if (!file_opens(r.file1)) return Failure::CANT_OPEN_FILE1;
  if (!r.file2.empty()) {
    if (file_opens(r.file2)) return Failure::NONE;
    // File 2 did not open as a file, so it is tried as a directory: "src/a.c" with "old" gives
    // "old/a.c". The caller gets this name back for its message.
    combined = join_path(r.file2, r.file1.substr(name_part_start(r.file1)));
    if (file_opens(combined)) {
      r.file2 = combined;
      return Failure::NONE;
    }
    return Failure::CANT_OPEN_FILE2;
  }
  for (const std::string& name : backup_candidates(r.file1, r.settings.oldest_backup_first)) {
    if (file_opens(name)) {
      r.file2 = name;
      break;
    }
  }
  return Failure::NONE;
}

StartResult start_compare(const std::vector<std::string>& args, const char* qdx_env, CompareRequest& r) {
  if (args.size() <= 1) return stop(EXIT_HELP_OR_SYNTAX, usage_text());
  r.settings = default_settings();
  // Characters of the variable that are not options are ignored.
  for (const char* p = qdx_env; p && *p; ++p) parse_compare_options(r.settings, *p);

  for (size_t n = 1; n < args.size(); ++n) {
    const std::string& a = args[n];
    // The Linux spelling of a help request: the whole help, and success.
    if (a == "--help") return stop(0, usage_text() + key_help_text());
    if (!a.empty() && a[0] == '?') return stop(EXIT_HELP_OR_SYNTAX, usage_text() + key_help_text());
    if (is_option_word(a)) {
      // Letters before a bad one stay applied, so a pause option among them still holds when the
      // caller reports the stop. A lone "-" changes nothing.
      for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == '?') return stop(EXIT_HELP_OR_SYNTAX, usage_text() + key_help_text());
        if (!parse_compare_options(r.settings, a[i])) return usage_stop(Failure::INVALID_OPTION, a);
      }
      continue;
    }
    if (r.file1.empty()) {
      // "C:D:\path" names the same path on two drives.
      if (a.size() >= 4 && a[1] == ':' && a[3] == ':') {
        r.file1 = a.substr(0, 2) + a.substr(4);
        r.file2 = a.substr(2, 2) + a.substr(4);
      } else {
        r.file1 = a;
      }
    } else if (r.file2.empty()) {
      if (a[0] == ':') {
        if (a.size() < 2) return usage_stop(Failure::FILE2_SYNTAX, a);
        // Only the character after ":" is used: ":D" turns "C:\x.txt" into "D:\x.txt", and a file
        // 1 without a drive, "x.txt", into "D:x.txt".
        r.file2 = std::string(1, a[1]) + ":" + (has_drive(r.file1) ? r.file1.substr(2) : r.file1);
      } else {
        r.file2 = a;
      }
    } else {
      return usage_stop(Failure::TOO_MANY_NAMES, a);
    }
  }
  if (r.file1.empty()) return stop(EXIT_HELP_OR_SYNTAX, usage_text());

  for (int round = 0;; ++round) {
    std::string given = r.file2;
    std::string combined;
    Failure f = resolve_file_names(r, combined);
    if (f == Failure::CANT_OPEN_FILE1) return failure_stop(f, r.file1);
    if (f == Failure::CANT_OPEN_FILE2) return failure_stop(f, given, combined);
    // A search without a hit comes back as Failure::NONE with file 2 empty, so it has to be caught
    // here, before same_file sees the names.
    if (r.file2.empty()) return failure_stop(Failure::BACKUP_NOT_FOUND, r.file1);
    if (!same_file(r.file1, r.file2)) break;
    // File 2 is file 1 under another name: look for a backup instead, once.
    if (round == 1) return failure_stop(Failure::CANNOT_FIND_FILE2);
    // An empty file 2 sends the next round into the backup search.
    r.file2.clear();
  }
  StartResult ok;
  ok.run = true;
  return ok;
}

}  // namespace vxr::compare
