/*
 * Turns a typed archive name into a full DOS path, or into the message that refuses it. The text
 * is normalised on its own first; DOS then gives the directory's full name by a change into it and
 * a look at the current directory, and the file name is joined on. The drive's own directory is
 * read before that visit, because it has to be put back afterwards.
 */
#include "zip/front/archive_name.h"

#include "platform/dos/dos.h"
#include "zip/front/compress_handoff.h"

namespace vxr::zip {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// One name of a path, cut to 8.3: the extension is what follows the first dot.
std::string cut_name(std::string_view part) {
  if (part == "." || part == "..") return std::string(part);
  size_t dot = part.find('.');
  std::string out(part.substr(0, std::min<size_t>(dot, 8)));
  if (dot != std::string_view::npos) {
    std::string_view ext = part.substr(dot + 1);
    // Only the text up to a second dot counts, so ARCHIVE.TAR.GZ becomes ARCHIVE.TAR.
    ext = ext.substr(0, std::min(ext.find('.'), size_t(3)));
    out += '.';
    out += ext;
  }
  return out;
}

}  // namespace

std::string normalise_archive_name(std::string_view typed) {
  std::string s;
  for (char c : typed) s += c == '/' ? '\\' : upper(c);
  // A drive prefix stays as it is; the names behind it are cut.
  size_t start = s.size() >= 2 && s[1] == ':' ? 2 : 0;
  std::string out = s.substr(0, start);
  size_t at = start;
  for (;;) {
    size_t sep = s.find('\\', at);
    out += cut_name(std::string_view(s).substr(at, sep == std::string::npos ? std::string::npos : sep - at));
    if (sep == std::string::npos) break;
    out += '\\';
    at = sep + 1;
  }
  return out;
}

std::string path_extension(std::string_view path) {
  // The last name is split off first, so a dot in a directory name is not taken for an extension.
  size_t sep = path.find_last_of("\\:");
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext;
  for (char c : name.substr(dot + 1)) ext += upper(c);
  return ext;
}

ArchiveName resolve_archive_name(dos::Dos& d, std::string_view typed) {
  std::string s = normalise_archive_name(typed);
  size_t sep = s.find_last_of("\\:");
  std::string dir = sep == std::string::npos ? "" : s.substr(0, sep + 1);
  std::string name = sep == std::string::npos ? s : s.substr(sep + 1);
  // The leading dot also catches "." and "..", which name directories.
  if (name.empty() || name[0] == '.') return {{}, NAME_MISSING};

  // The directory's drive (1 = A), then a visit to the directory to learn its
  // full name; the drive's own directory is put back after.
  uint8_t drive = dir.size() >= 2 && dir[1] == ':' ? uint8_t(dir[0] - 'A' + 1) : uint8_t(d.current_drive() + 1);
  if (drive < 1 || drive > 26) return {{}, NAME_BAD_PATH};
  auto before = d.getcwd(drive);
  if (!before.ok()) return {{}, NAME_BAD_PATH};
  std::string letter(1, char('A' + drive - 1));
  std::string target = dir;
  if (target.size() > 1 && target.back() == '\\' && target[target.size() - 2] != ':') target.pop_back();
  if (!target.empty() && target != letter + ":") {
    if (!d.chdir(target).ok()) return {{}, NAME_BAD_PATH};
  }
  auto full = d.getcwd(drive);
  // This comes before the check of full, so a failed getcwd does not leave the drive in the
  // visited directory.
  d.chdir(letter + ":\\" + before.value);
  if (!full.ok()) return {{}, NAME_BAD_PATH};

  std::string path = letter + ":\\" + full.value;
  if (!full.value.empty()) path += '\\';
  path += name;
  if (name.find('.') == std::string::npos) path += ".ZIP";
  // Table 1 needs a byte for the NUL, so 255 characters is the longest path accepted.
  if (path.size() >= HANDOFF_TABLE1_SIZE) return {{}, NAME_BAD_PATH};
  auto attr = d.get_attributes(path);
  if (attr.ok() && (attr.value & dos::ATTR_DIRECTORY)) return {{}, NAME_IS_DIRECTORY};
  return {path, {}};
}

}  // namespace vxr::zip
