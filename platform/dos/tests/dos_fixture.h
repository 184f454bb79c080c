// Temporary drives and a fresh arena for each test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/dos/dos.h"

namespace vxr::dos::test {

// A directory that lives as long as the test.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char t[] = "/tmp/vxrdosXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() {
    std::error_code ec;
    // Tests may take permissions away. Each entry gets the owner's back before the walk steps into
    // it, so that remove_all can empty the directories.
    for (auto& e : std::filesystem::recursive_directory_iterator(path, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string at(const std::string& rel) const { return path + "/" + rel; }
  void put(const std::string& rel, const std::string& data) const {
    std::filesystem::create_directories(std::filesystem::path(at(rel)).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when put
    // returns.
    std::ofstream(at(rel), std::ios::binary) << data;
  }
  // A missing file reads as an empty string; has tells the two apart.
  std::string get(const std::string& rel) const {
    std::ifstream f(at(rel), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool has(const std::string& rel) const {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as present.
    return lstat(at(rel).c_str(), &st) == 0;
  }
  void mkdir(const std::string& rel) const { std::filesystem::create_directories(at(rel)); }
};

class DosTest : public ::testing::Test {
 protected:
  TempDir c;
  mem::Arena arena;
  // Declared last so that it is destroyed before the arena and the directory it works on.
  std::unique_ptr<Dos> dos;

  // C: is the temporary directory; extra drives follow it.
  DosConfig config(const std::string& more_drives = "") {
    DosConfig cfg;
    cfg.drives = "C=" + c.path + (more_drives.empty() ? "" : ";" + more_drives);
    cfg.linux_cwd = c.path;
    // The length keeps the NULs inside the literal: 22 + 1 for COMSPEC and 12 + 1 for VEXRUM make
    // 36.
    cfg.environment = std::string("COMSPEC=C:\\COMMAND.COM\0VEXRUM=C:\\VX\0", 36);
    cfg.program = c.path + "/TEST.EXE";
    cfg.tail = " 4096:0";
    return cfg;
  }
  void start(DosConfig cfg) {
    // The old Dos must go before its arena is made anew. If that fails, dos stays null.
    dos.reset();
    ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    dos = std::make_unique<Dos>(arena, std::move(cfg));
  }
  void SetUp() override { start(config()); }

  // Opens, reads all, closes through the layer.
  std::string slurp(const std::string& path) {
    auto h = dos->open(path, OPEN_READ);
    // The error number goes into the text, so a failed comparison shows why the open was refused.
    if (!h.ok()) return "<error " + std::to_string(h.error) + ">";
    std::string out;
    char buf[4096];
    for (;;) {
      auto n = dos->read(h.value, buf, sizeof buf);
      if (!n.ok() || n.value == 0) break;
      out.append(buf, n.value);
    }
    dos->close(h.value);
    return out;
  }
  uint16_t open_error(const std::string& path, uint8_t mode = OPEN_READ) {
    auto h = dos->open(path, mode);
    if (h.ok()) dos->close(h.value);
    return h.error;
  }
};

}  // namespace vxr::dos::test
