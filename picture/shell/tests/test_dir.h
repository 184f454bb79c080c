// A temporary folder of this test process's own: test programs of several
// builds and worktrees run side by side on one machine. The names are valid
// 8.3 names, so the programs under test see them as they are (a long name's
// DOS alias is numbered among its neighbours, which other runs change).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace vxr::picture::testing_support {

struct ProcessDir {
  std::filesystem::path path;
  ProcessDir() {
    char name[16];
    std::snprintf(name, sizeof name, "vp%06x", unsigned(getpid()) & 0xFFFFFFu);
    path = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::create_directories(path);
  }
  ~ProcessDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A folder for `name` inside the process's folder (an 8.3 name of its own),
// created empty when `fresh`.
inline std::filesystem::path test_dir(const std::string& name, bool fresh = false) {
  static ProcessDir base;
  static std::map<std::string, std::string> short_names;
  auto it = short_names.find(name);
  if (it == short_names.end())
    it = short_names.emplace(name, "d" + std::to_string(short_names.size())).first;
  std::filesystem::path p = base.path / it->second;
  if (fresh) std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

}  // namespace vxr::picture::testing_support
