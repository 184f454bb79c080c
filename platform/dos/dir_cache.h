// Per-directory listings for case-insensitive lookup and find-first: every
// Linux name with the DOS name it is shown under (its own 8.3 name, or a
// VFAT-style alias). A listing is used again while the directory's change
// time says it is current; changes made through the layer are applied to it
// in place, so a program filling a large directory never reads it again.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/names.h"

namespace vxr::dos {

struct DirEntry {
  std::string linux_name;  // empty: removed
  FcbName dos;
  uint8_t dtype;  // DT_* from the listing (DT_UNKNOWN: ask stat)
};

// The number an alias was shown with before (0: none); such a name gets it
// back before other names are numbered.
using AliasHint = std::function<unsigned(const std::string& linux_name)>;

struct DirListing {
  std::vector<DirEntry> entries;                        // in the order they came
  std::vector<uint32_t> order;                          // the live ones by Linux name, bytewise
  std::unordered_map<std::string, uint32_t> by_upper;   // upper-cased Linux name: first in order
  std::unordered_map<std::string, uint32_t> by_dos;     // the 11-byte fixed form
  std::unordered_map<std::string, uint32_t> by_name;    // the Linux name
  std::unordered_map<std::string, unsigned> next_alias; // per basis, the next number to try
  std::unordered_map<std::string, uint32_t> upper_count; // names per upper-cased form

  size_t size() const { return order.size(); }
  const DirEntry& at(size_t i) const { return entries[order[i]]; }  // in name order
  const DirEntry* find_upper(const std::string& upper) const;
  const DirEntry* find_dos(const FcbName& f) const;
  const DirEntry* find_name(const std::string& name) const;

  // A name made through the layer. False when it would change what other
  // names are shown as (a name differing only in case): read the directory again.
  bool add(const std::string& name, uint8_t dtype, const AliasHint& hint = {});
  // False when another name may take over what this one held.
  bool remove(const std::string& name);
};

// Builds a listing from names in any order: sorts, gives 8.3 names their
// own form (the first of several that differ only in case keeps it), and
// numbers aliases BASIS~1, ~2 ... in order, skipping names already taken;
// names the hint knows keep their number.
void build_listing(std::vector<DirEntry>&& names, DirListing& out, const AliasHint& hint = {});

// The N of an alias BASIS~N, 0 for a name that is no alias.
unsigned alias_number(const FcbName& f);

class DirCache {
 public:
  static constexpr size_t CAPACITY = 64;
  using HintSource = std::function<unsigned(uint8_t drive, const std::string& rel, const std::string& name)>;
  void set_alias_hints(HintSource h) { hints_ = std::move(h); }

  // The listing of rel (beneath the drive's root fd), or null with errno set.
  // open_dir opens rel for reading as a directory, or returns -errno.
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
  // Our own changes to a cached directory.
  void added(uint8_t drive, int rootfd, const std::string& rel, const std::string& name, uint8_t dtype);
  void removed(uint8_t drive, int rootfd, const std::string& rel, const std::string& name);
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
    bool racy = false;  // listed within one time step of a change: read again later
    timespec listed_at{};
    int64_t margin_ns = 0;
    uint64_t last_use = 0;
    DirListing listing;
  };
  Slot* find_slot(uint8_t drive, const std::string& rel);
  Slot* lookup(uint8_t drive, int rootfd, const std::string& rel);
  const DirListing* fill(uint8_t drive, const std::string& rel, int fd);  // closes fd
  void refresh(Slot& s, int rootfd);

  std::vector<Slot> slots_ = std::vector<Slot>(CAPACITY);
  uint64_t clock_ = 0;
  std::unordered_map<std::string, timespec> own_;  // directory time after our last change to it
  HintSource hints_;
  AliasHint hint_for(uint8_t drive, const std::string& rel);
};

}  // namespace vxr::dos
