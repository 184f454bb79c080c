#include "convert/engine/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace vxr::conv {

std::string mapDosPath(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 1);
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    name.remove_prefix(2);
    // "C:\X" is absolute on the drive; "C:X" is relative to where we are.
    if (name.empty()) return "/";
  }
  for (char c : name) out += (c == '\\') ? '/' : c;
  return out;
}

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals want without regard to case; the
// smallest such name when several do, so the choice does not depend on the
// directory's order.
bool findNoCase(const std::string& dir, const std::string& want, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, want.c_str()) != 0) continue;
    if (!any || found.compare(e->d_name) > 0) found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

}  // namespace

std::string resolvePath(std::string_view name) {
  const std::string mapped = mapDosPath(name);
  if (mapped.empty() || exists(mapped)) return mapped;

  std::vector<std::string> parts;
  size_t start = 0;
  const bool absolute = mapped[0] == '/';
  while (start <= mapped.size()) {
    size_t slash = mapped.find('/', start);
    if (slash == std::string::npos) slash = mapped.size();
    if (slash > start) parts.emplace_back(mapped, start, slash - start);
    start = slash + 1;
  }
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string next = path + part;
    if (part != "." && part != ".." && !exists(next)) {
      std::string found;
      if (findNoCase(path, part, found)) {
        next = path + found;
      } else {
        // Nothing further can be found: keep the rest as given.
        for (size_t j = i + 1; j < parts.size(); ++j) next += "/" + parts[j];
        if (mapped.back() == '/') next += '/';
        return next;
      }
    }
    path = next;
    if (i + 1 < parts.size() || mapped.back() == '/') path += '/';
  }
  return path;
}

}  // namespace vxr::conv
