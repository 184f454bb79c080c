// A FAT12 or FAT16 volume on an image: the geometry from the boot sector,
// the first FAT copy held in memory and written back to every copy, and the
// allocation DOS does (a next-free hint, clusters taken in ascending order
// from it, wrapping to cluster 2).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/dos/image_sectors.h"

namespace vxr::dos {

struct FatGeometry {
  uint16_t bytes_per_sector = SECTOR_SIZE;
  uint8_t sectors_per_cluster = 0;
  uint8_t cluster_shift = 0;
  uint16_t reserved_sectors = 0;  // the first FAT sector
  uint8_t fat_count = 0;
  uint16_t root_entries = 0;
  uint32_t total_sectors = 0;
  uint8_t media = 0;
  uint16_t sectors_per_fat = 0;
  uint16_t first_root_sector = 0;
  uint16_t root_sectors = 0;
  uint16_t first_data_sector = 0;
  uint16_t highest_cluster = 0;  // cluster count + 1, as DOS keeps it
  bool fat12 = false;            // highest cluster FF6h or less
  uint32_t serial = 0;           // 0 when the boot sector has no extended BPB
  uint32_t cluster_bytes() const { return uint32_t(sectors_per_cluster) * bytes_per_sector; }
};

// The BPB of a boot sector this layer serves: 512-byte sectors, FAT12 or
// FAT16, every region inside 16-bit sector numbers as DOS's parameter block
// holds them. False for anything else.
bool parse_boot_sector(const uint8_t* sector, FatGeometry& g);

inline constexpr uint16_t FAT_FREE = 0;
inline constexpr uint16_t FAT_EOC = 0xFFFF;  // written as FFFh on FAT12

class FatVolume {
 public:
  // Reads the boot sector and the first FAT. A boot sector that is no FAT
  // volume gives "unknown media"; the disk's own errors pass through.
  SectorStatus mount(ImageSectors& dev);
  bool mounted() const { return dev_ != nullptr; }
  void unmount();
  const FatGeometry& geometry() const { return g_; }
  ImageSectors& device() { return *dev_; }

  bool valid_cluster(uint32_t c) const { return c >= 2 && c <= g_.highest_cluster; }
  uint16_t entry(uint16_t cluster) const;
  void set_entry(uint16_t cluster, uint16_t value);
  // A value that ends a chain (FF8h-FFFh, FFF8h-FFFFh).
  bool end_of_chain(uint16_t v) const { return g_.fat12 ? v >= 0xFF8 : v >= 0xFFF8; }
  // The next cluster of a chain, or 0 at its end or on a value that leads nowhere.
  uint16_t next(uint16_t cluster) const;
  // Writes the FAT sectors changed since the last flush to every copy.
  SectorStatus flush();

  uint32_t cluster_sector(uint16_t cluster) const {
    return g_.first_data_sector + (uint32_t(cluster - 2) << g_.cluster_shift);
  }

  uint32_t free_clusters() const;
  // DOS's search: the first free cluster after the hint, wrapping from the
  // highest cluster to 2; marks it end of chain and makes it the hint. 0 when
  // the disk is full.
  uint16_t allocate(uint16_t& hint);
  // Frees a chain from its first cluster (0: nothing).
  void free_chain(uint16_t first);
  // The cluster at a position of a chain (0 = the first), 0 past the end.
  uint16_t nth(uint16_t first, uint32_t index) const;
  // Clusters on the chain, at most the disk's cluster count.
  uint32_t chain_length(uint16_t first) const;

 private:
  ImageSectors* dev_ = nullptr;
  FatGeometry g_{};
  std::vector<uint8_t> fat_;
  std::vector<uint8_t> dirty_;  // one byte a FAT sector
};

}  // namespace vxr::dos
