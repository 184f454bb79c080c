// A private folder for a fuzz target's files, under TMPDIR (or /tmp). Its
// name carries the process id, so that the next run of any target can remove
// the folders of runs that were killed (a timeout or a crash runs no
// destructors) instead of leaving them behind.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vxr::test_support {

// Folders named <prefix>_<pid>_XXXXXX whose process is gone.
inline void remove_stale_fuzz_folders(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string head = prefix + "_";
  for (fs::directory_iterator it(fs::temp_directory_path(ec), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, head.size(), head) != 0) continue;
    char* rest = nullptr;
    const long pid = std::strtol(name.c_str() + head.size(), &rest, 10);
    if (pid <= 0 || rest == nullptr || *rest != '_' || pid == long(getpid())) continue;
    if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

// Makes the folder; its path. Aborts when it cannot: a fuzz run without its
// folder would test nothing.
inline std::string make_fuzz_folder(const std::string& prefix) {
  remove_stale_fuzz_folders(prefix);
  std::error_code ec;
  std::string pattern =
      (std::filesystem::temp_directory_path(ec) / (prefix + "_" + std::to_string(getpid()) + "_XXXXXX")).string();
  if (ec || mkdtemp(pattern.data()) == nullptr) abort();
  return pattern;
}

// The folder as a record: removed with what it holds when the run ends normally.
class FuzzFolder {
 public:
  explicit FuzzFolder(const char* prefix) : path_(make_fuzz_folder(prefix)) {}
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  std::string file(const char* name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

  // Whether the folder holds only these names.
  bool holdsOnly(std::initializer_list<const char*> names) const {
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      bool known = false;
      for (const char* n : names) known = known || e.path().filename() == n;
      if (!known) return false;
    }
    return true;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vxr::test_support
