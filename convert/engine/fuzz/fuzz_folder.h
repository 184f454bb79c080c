// A private folder for a converter's fuzz runs: made once, and removed with
// what it holds when the run ends, whichever way it ends normally.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vxr::conv::fuzz {

class FuzzFolder {
 public:
  explicit FuzzFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    path_ = pattern;
  }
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

}  // namespace vxr::conv::fuzz
