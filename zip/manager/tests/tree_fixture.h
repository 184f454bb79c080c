// A DOS of its own with an archive tree on it, for the tests: members filed
// by name, the tree and the lists dumped as text.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "zip/manager/archive_tree.h"
#include "zip/manager/member_filing.h"

namespace vxr::zip::test {

struct Member {
  std::string name;
  uint32_t size = 0;
  uint16_t date = 0x1C21, time = 0;
  uint8_t attribute = 0x20;
  uint32_t compressed = 0;
  uint32_t offset = 0;
  uint16_t disk = 0;
};

// A central directory entry (46 bytes and the name) for a member.
std::vector<uint8_t> central_entry(const Member& m);

class TreeFixture {
 public:
  // memory_paras: the DOS's conventional memory; the program keeps
  // image_paras of it as a module does after start-up.
  explicit TreeFixture(uint16_t memory_paras = 0x8000, uint16_t image_paras = 0x400);
  ~TreeFixture();

  mem::Arena arena;
  std::unique_ptr<dos::Dos> dos;
  std::unique_ptr<ArchiveTree> tree;
  uint16_t ordinal = 0;
  bool has_paths = false;

  bool set_up();
  FileEntryResult file(const Member& m, uint16_t* record = nullptr);
  FileEntryResult file(const std::string& name, uint32_t size = 0) { return file(Member{name, size}); }
  // One line a directory in tree order: the tree line with its graphics in
  // ASCII ("|" "`--" "+--" "*"), trailing blanks dropped.
  std::string dump_tree();
  // The paths of every member in member-chain order, one a line.
  std::string dump_member_paths();
  // The dotted names of the window list's first count slots, blank-separated.
  std::string dump_list(uint16_t count);
  // The file record of a path, "A:\DIR\NAME.EXT".
  uint16_t record(const std::string& path);
};

}  // namespace vxr::zip::test
