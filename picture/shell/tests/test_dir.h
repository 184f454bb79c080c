// A temporary folder of this test process's own: test programs of several
// builds and worktrees run side by side on one machine.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vxr::picture::testing_support {

struct ProcessDir {
  std::filesystem::path path;
  ProcessDir() {
    path = std::filesystem::path(testing::TempDir()) / ("vxr_picture_" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~ProcessDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// `name` inside the process's folder, created empty when `fresh`.
inline std::filesystem::path test_dir(const std::string& name, bool fresh = false) {
  static ProcessDir base;
  std::filesystem::path p = base.path / name;
  if (fresh) std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

}  // namespace vxr::picture::testing_support
