// FAT directories: the 32-byte entry and one directory's sectors in memory
// (the fixed root area, or a subdirectory's cluster chain), read, changed
// entry by entry and written back sector by sector.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dos/dos_types.h"
#include "platform/dos/fat_volume.h"
#include "platform/dos/names.h"

namespace vxr::dos {

inline constexpr uint8_t DIR_ENTRY_SIZE = 32;
inline constexpr uint8_t DIR_END = 0x00;     // first byte: no entry here or after
inline constexpr uint8_t DIR_ERASED = 0xE5;  // first byte of an erased entry
inline constexpr uint8_t ATTR_LONG_NAME = 0x0F;
// DOS numbers a directory's entries in a word: a chain longer than that is
// read no further (and a damaged disk costs no more than 2 MB to read).
inline constexpr uint32_t DIR_ENTRIES_MAX = 0x10000;

// One directory entry as it lies on the disk.
struct FatDirEntry {
  std::array<uint8_t, DIR_ENTRY_SIZE> b{};

  FcbName name() const {
    FcbName f;
    std::memcpy(f.data(), b.data(), 11);
    if (uint8_t(f[0]) == 0x05) f[0] = char(0xE5);  // a name that starts with E5h
    return f;
  }
  void set_name(const FcbName& f) {
    std::memcpy(b.data(), f.data(), 11);
    if (b[0] == 0xE5) b[0] = 0x05;
  }
  uint8_t attr() const { return b[11]; }
  uint16_t time() const { return uint16_t(b[22] | b[23] << 8); }
  uint16_t date() const { return uint16_t(b[24] | b[25] << 8); }
  uint16_t cluster() const { return uint16_t(b[26] | b[27] << 8); }
  uint32_t size() const { return uint32_t(b[28] | b[29] << 8 | b[30] << 16) | uint32_t(b[31]) << 24; }
  void set_attr(uint8_t a) { b[11] = a; }
  void set_time(uint16_t t, uint16_t d) {
    b[22] = uint8_t(t), b[23] = uint8_t(t >> 8), b[24] = uint8_t(d), b[25] = uint8_t(d >> 8);
  }
  void set_cluster(uint16_t c) { b[26] = uint8_t(c), b[27] = uint8_t(c >> 8); }
  void set_size(uint32_t s) {
    for (int i = 0; i < 4; ++i) b[28 + i] = uint8_t(s >> (8 * i));
  }
  bool erased() const { return b[0] == DIR_ERASED; }
  bool end() const { return b[0] == DIR_END; }
  // Neither erased nor the end nor a long-name piece.
  bool in_use() const { return !erased() && !end() && attr() != ATTR_LONG_NAME; }
};

class FatDirectory {
 public:
  // Reads a directory whole: cluster 0 is the root. A chain that leads
  // outside the disk ends the directory there.
  SectorStatus load(FatVolume& vol, uint16_t first_cluster);
  uint16_t first_cluster() const { return first_; }
  uint32_t count() const { return uint32_t(bytes_.size() / DIR_ENTRY_SIZE); }
  FatDirEntry get(uint32_t index) const;
  // Changes an entry and writes its sector.
  SectorStatus put(FatVolume& vol, uint32_t index, const FatDirEntry& e);

  // The entry of a name in use (labels only when asked), or -1.
  int32_t find(const FcbName& name, bool labels) const;
  // The root's volume label entry, or -1.
  int32_t find_label() const;
  // The first slot DOS fills: the first erased or end entry, or -1.
  int32_t first_free() const;
  // A subdirectory grows by a zeroed cluster; the root cannot. False with
  // an empty status when the disk or the root is full.
  bool grow(FatVolume& vol, uint16_t& hint, SectorStatus& s);
  // Whether only "." and ".." and erased entries remain.
  bool empty_dir() const;

 private:
  uint16_t first_ = 0;
  std::vector<uint32_t> sectors_;
  std::vector<uint8_t> bytes_;
};

}  // namespace vxr::dos
