// Per-directory listings for case-insensitive lookup and find-first: every
// Linux name with the DOS name it is shown under (its own 8.3 name, or a
// VFAT-style alias), in sorted order. A listing is used again while the
// directory's change time says it is current; changes made through the
// layer drop it at once.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/names.h"

namespace vxr::dos {

struct DirEntry {
  std::string linux_name;
  FcbName dos;
  uint8_t dtype;  // DT_* from the listing (DT_UNKNOWN: ask stat)
};

struct DirListing {
  std::vector<DirEntry> entries;                        // by Linux name, bytewise
  std::unordered_map<std::string, uint32_t> by_upper;   // upper-cased Linux name: first in order
  std::unordered_map<std::string, uint32_t> by_dos;     // the 11-byte fixed form
  const DirEntry* find_upper(const std::string& upper) const;
  const DirEntry* find_dos(const FcbName& f) const;
};

// Builds a listing from names in any order: sorts, gives 8.3 names their
// own form (the first of several that differ only in case keeps it), and
// numbers aliases BASIS~1, ~2 ... in order, skipping names already taken.
void build_listing(std::vector<DirEntry>&& names, DirListing& out);

class DirCache {
 public:
  static constexpr size_t CAPACITY = 64;

  // The listing of rel (beneath the drive's root fd), or null with errno set.
  // dirfd_opener opens rel for reading as a directory, or returns -errno.
  template <class Opener>
  const DirListing* get(uint8_t drive, int rootfd, const std::string& rel, Opener&& open_dir) {
    Slot* s = lookup(drive, rootfd, rel);
    if (s) return &s->listing;
    int fd = open_dir(rel);
    if (fd < 0) {
      errno = -fd;
      return nullptr;
    }
    return fill(drive, rel, fd);
  }
  void invalidate(uint8_t drive, const std::string& rel);
  void clear();

 private:
  struct Slot {
    bool used = false;
    uint8_t drive = 0;
    std::string rel;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    bool racy = false;  // listed too soon after a change to trust the time
    uint64_t last_use = 0;
    DirListing listing;
  };
  Slot* lookup(uint8_t drive, int rootfd, const std::string& rel);
  const DirListing* fill(uint8_t drive, const std::string& rel, int fd);  // closes fd

  std::vector<Slot> slots_ = std::vector<Slot>(CAPACITY);
  uint64_t clock_ = 0;
};

}  // namespace vxr::dos
