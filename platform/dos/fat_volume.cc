// The boot sector's geometry and the FAT in memory.
#include "platform/dos/fat_volume.h"

#include <algorithm>

#include "platform/dos/dos_types.h"

namespace vxr::dos {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }

}  // namespace

bool parse_boot_sector(const uint8_t* b, FatGeometry& g) {
  g = FatGeometry{};
  g.bytes_per_sector = le16(b + 0x0B);
  g.sectors_per_cluster = b[0x0D];
  g.reserved_sectors = le16(b + 0x0E);
  g.fat_count = b[0x10];
  g.root_entries = le16(b + 0x11);
  // The 16-bit count comes first; zero there means the 32-bit field holds the total.
  g.total_sectors = le16(b + 0x13) ? le16(b + 0x13) : le32(b + 0x20);
  g.media = b[0x15];
  g.sectors_per_fat = le16(b + 0x16);
  if (g.bytes_per_sector != SECTOR_SIZE) return false;
  uint8_t spc = g.sectors_per_cluster;
  // Only a power of two passes, since clusters are turned into sectors by shifting: 8 & 7 is 0,
  // but 6 & 5 is 4.
  if (spc == 0 || (spc & (spc - 1)) != 0) return false;
  while ((1u << g.cluster_shift) < spc) ++g.cluster_shift;
  if (g.reserved_sectors == 0 || g.fat_count == 0 || g.fat_count > 4 || g.root_entries == 0 || g.sectors_per_fat == 0)
    return false;
  uint32_t root_sectors = (uint32_t(g.root_entries) * 32 + SECTOR_SIZE - 1) / SECTOR_SIZE;
  uint32_t root = g.reserved_sectors + uint32_t(g.fat_count) * g.sectors_per_fat;
  uint32_t data = root + root_sectors;
  // DOS's parameter block keeps these as words.
  if (data > 0xFFFF || data >= g.total_sectors) return false;
  // With 2880 sectors, 1 reserved, two FATs of 9 and 224 root entries, the root starts at 19 and
  // data at 33. That leaves 2847 one-sector clusters, numbered 2 to 2848, so FAT12.
  uint32_t clusters = (g.total_sectors - data) >> g.cluster_shift;
  if (clusters == 0 || clusters > 0xFFF4) return false;
  g.first_root_sector = uint16_t(root);
  g.root_sectors = uint16_t(root_sectors);
  g.first_data_sector = uint16_t(data);
  g.highest_cluster = uint16_t(clusters + 1);
  g.fat12 = g.highest_cluster <= 0xFF6;
  // The FAT must hold an entry for every cluster.
  uint32_t fat_bytes = g.fat12 ? (uint32_t(g.highest_cluster) + 1) * 3 / 2 + 1 : (uint32_t(g.highest_cluster) + 1) * 2;
  // This bound lets entry() and set_entry() index the table unchecked for clusters up to the
  // highest.
  if (fat_bytes > uint32_t(g.sectors_per_fat) * SECTOR_SIZE) return false;
  if (b[0x26] == 0x29) g.serial = le32(b + 0x27);
  return true;
}

// Geometry and FAT are built in locals and kept only once both reads succeed, so a failed mount
// leaves the volume unmounted. The device is held by pointer and must outlive the mount.
SectorStatus FatVolume::mount(ImageSectors& dev) {
  unmount();
  uint8_t boot[SECTOR_SIZE];
  SectorStatus s = dev.read(0, 1, boot);
  if (!s.ok()) return s;
  FatGeometry g;
  if (!parse_boot_sector(boot, g) || g.total_sectors > dev.sector_count()) return {CRIT_UNKNOWN_MEDIA};
  std::vector<uint8_t> fat(size_t(g.sectors_per_fat) * SECTOR_SIZE);
  s = dev.read(g.reserved_sectors, g.sectors_per_fat, fat.data());
  if (!s.ok()) return s;
  g_ = g;
  fat_ = std::move(fat);
  dirty_.assign(g.sectors_per_fat, 0);
  dev_ = &dev;
  return {};
}

void FatVolume::unmount() {
  dev_ = nullptr;
  fat_.clear();
  dirty_.clear();
}

uint16_t FatVolume::entry(uint16_t c) const {
  if (g_.fat12) {
    // Two FAT12 entries share three bytes: cluster 2 is the low 12 bits at byte 3, cluster 3 the
    // high 12 bits at byte 4.
    size_t at = size_t(c) + c / 2;
    uint16_t w = uint16_t(fat_[at] | fat_[at + 1] << 8);
    return (c & 1) ? uint16_t(w >> 4) : uint16_t(w & 0x0FFF);
  }
  size_t at = size_t(c) * 2;
  return uint16_t(fat_[at] | fat_[at + 1] << 8);
}

void FatVolume::set_entry(uint16_t c, uint16_t v) {
  size_t at;
  if (g_.fat12) {
    at = size_t(c) + c / 2;
    v &= 0x0FFF;
    if (c & 1) {
      // The other nibble of the shared byte belongs to the neighbouring cluster and must survive.
      fat_[at] = uint8_t((fat_[at] & 0x0F) | (v << 4));
      fat_[at + 1] = uint8_t(v >> 4);
    } else {
      fat_[at] = uint8_t(v);
      fat_[at + 1] = uint8_t((fat_[at + 1] & 0xF0) | (v >> 8));
    }
  } else {
    at = size_t(c) * 2;
    fat_[at] = uint8_t(v);
    fat_[at + 1] = uint8_t(v >> 8);
  }
  dirty_[at / SECTOR_SIZE] = 1;
  // A FAT12 entry can straddle sectors: cluster 341 lies in bytes 511 and 512, so both are marked.
  if ((at + 1) / SECTOR_SIZE < dirty_.size()) dirty_[(at + 1) / SECTOR_SIZE] = 1;
}

uint16_t FatVolume::next(uint16_t c) const {
  uint16_t v = entry(c);
  // Free, bad and end-of-chain values all fall outside the valid range and give 0.
  return valid_cluster(v) ? v : 0;
}

SectorStatus FatVolume::flush() {
  for (size_t i = 0; i < dirty_.size(); ++i) {
    if (!dirty_[i]) continue;
    for (uint8_t copy = 0; copy < g_.fat_count; ++copy) {
      uint32_t sector = g_.reserved_sectors + uint32_t(copy) * g_.sectors_per_fat + uint32_t(i);
      SectorStatus s = dev_->write(sector, 1, fat_.data() + i * SECTOR_SIZE);
      if (!s.ok()) return s;
    }
    // Cleared only after every copy is written, so a sector that failed is tried again by the next
    // flush.
    dirty_[i] = 0;
  }
  return {};
}

}  // namespace vxr::dos
