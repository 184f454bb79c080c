/*
 * Keeps one directory as two parallel members: the list of its disk sectors and the bytes of those
 * sectors in the same order. Loading fills both, after which lookups scan memory alone by entry
 * index. Changing an entry updates the bytes and writes its sector at once. Growing takes a
 * cluster through the volume's FAT and extends both members, so an index keeps its meaning.
 */
#include "platform/dos/fat_dir.h"

namespace vxr::dos {

SectorStatus FatDirectory::load(FatVolume& vol, uint16_t first_cluster) {
  const FatGeometry& g = vol.geometry();
  first_ = first_cluster;
  sectors_.clear();
  if (first_cluster == 0) {
    for (uint16_t i = 0; i < g.root_sectors; ++i) sectors_.push_back(uint32_t(g.first_root_sector) + i);
  } else {
    uint32_t steps = 0;
    // 65536 entries of 32 bytes are 4096 sectors. The step count also ends a chain that loops.
    const size_t most = size_t(DIR_ENTRIES_MAX) * DIR_ENTRY_SIZE / SECTOR_SIZE;
    for (uint16_t c = vol.valid_cluster(first_cluster) ? first_cluster : 0;
         c && steps < g.highest_cluster && sectors_.size() < most; c = vol.next(c), ++steps)
      for (uint32_t i = 0; i < g.sectors_per_cluster; ++i) sectors_.push_back(vol.cluster_sector(c) + i);
  }
  bytes_.assign(sectors_.size() * SECTOR_SIZE, 0);
  // Contiguous runs in one read each: a root is one run, most chains few.
  for (size_t i = 0; i < sectors_.size();) {
    // Sectors 19, 20, 21, 40 become two reads, of three sectors and of one.
    size_t j = i + 1;
    while (j < sectors_.size() && sectors_[j] == sectors_[j - 1] + 1) ++j;
    SectorStatus s = vol.device().read(sectors_[i], uint32_t(j - i), bytes_.data() + i * SECTOR_SIZE);
    if (!s.ok()) return s;
    i = j;
  }
  return {};
}

FatDirEntry FatDirectory::get(uint32_t index) const {
  FatDirEntry e;
  std::memcpy(e.b.data(), bytes_.data() + size_t(index) * DIR_ENTRY_SIZE, DIR_ENTRY_SIZE);
  return e;
}

SectorStatus FatDirectory::put(FatVolume& vol, uint32_t index, const FatDirEntry& e) {
  std::memcpy(bytes_.data() + size_t(index) * DIR_ENTRY_SIZE, e.b.data(), DIR_ENTRY_SIZE);
  // Entry 17 starts at byte 544, so sector 1 of the list is written.
  size_t sector = size_t(index) * DIR_ENTRY_SIZE / SECTOR_SIZE;
  return vol.device().write(sectors_[sector], 1, bytes_.data() + sector * SECTOR_SIZE);
}

int32_t FatDirectory::find(const FcbName& name, bool labels) const {
  for (uint32_t i = 0; i < count(); ++i) {
    FatDirEntry e = get(i);
    if (e.end()) break;
    // A label and a file may carry the same name, so the volume bit must match what was asked.
    if (!e.in_use() || bool(e.attr() & ATTR_VOLUME) != labels) continue;
    if (e.name() == name) return int32_t(i);
  }
  return -1;
}

int32_t FatDirectory::find_label() const {
  for (uint32_t i = 0; i < count(); ++i) {
    FatDirEntry e = get(i);
    if (e.end()) break;
    if (e.in_use() && (e.attr() & ATTR_VOLUME)) return int32_t(i);
  }
  return -1;
}

int32_t FatDirectory::first_free() const {
  for (uint32_t i = 0; i < count(); ++i) {
    FatDirEntry e = get(i);
    // Taking the end slot relies on a zero first byte in the slot after it to end the scans.
    if (e.erased() || e.end()) return int32_t(i);
  }
  return -1;
}

bool FatDirectory::grow(FatVolume& vol, uint16_t& hint, SectorStatus& s) {
  s = {};
  if (first_ == 0 || count() >= DIR_ENTRIES_MAX) return false;
  uint16_t last = 0;
  for (uint16_t c = first_, steps = 0; c && steps < vol.geometry().highest_cluster; c = vol.next(c), ++steps) last = c;
  uint16_t c = vol.allocate(hint);
  if (!c) return false;
  const FatGeometry& g = vol.geometry();
  std::vector<uint8_t> zero(g.cluster_bytes(), 0);
  // Zeroed before it is linked, so the chain never leads to stale bytes that would read as
  // entries.
  s = vol.device().write(vol.cluster_sector(c), g.sectors_per_cluster, zero.data());
  if (!s.ok()) {
    vol.set_entry(c, FAT_FREE);
    return false;
  }
  if (last) vol.set_entry(last, c);
  s = vol.flush();
  if (!s.ok()) return false;
  for (uint32_t i = 0; i < g.sectors_per_cluster; ++i) sectors_.push_back(vol.cluster_sector(c) + i);
  bytes_.resize(bytes_.size() + zero.size(), 0);
  return true;
}

bool FatDirectory::empty_dir() const {
  for (uint32_t i = 0; i < count(); ++i) {
    FatDirEntry e = get(i);
    if (e.end()) break;
    if (!e.in_use()) continue;
    FcbName n = e.name();
    if (n[0] == '.') continue;
    return false;
  }
  return true;
}

}  // namespace vxr::dos
