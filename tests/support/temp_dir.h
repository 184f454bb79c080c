// A fresh folder under /tmp, removed with what it holds. The default prefix
// gives an 8.3 name ("/tmp/vxXXXXXX"), so DOS programs under test see the
// folder as it is, never through a long name's alias (which folders of other
// runs appearing beside it can move).
#pragma once
#include <string>

namespace vxr::test_support {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vx");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file in the folder; its path.
  std::string write(const std::string& name, const std::string& content) const;
  // What a file in the folder holds (empty when it is not there).
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

// The bytes of a file (empty when it cannot be read).
std::string read_file(const std::string& path);

}  // namespace vxr::test_support
