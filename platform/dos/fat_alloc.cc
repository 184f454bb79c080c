// Allocation as DOS does it: free clusters are taken in ascending order
// from the search start that the drive parameter block keeps, so a program
// that sets the start (undelete) knows which clusters a file will get.
#include "platform/dos/fat_volume.h"

namespace vxr::dos {

uint32_t FatVolume::free_clusters() const {
  uint32_t n = 0;
  for (uint32_t c = 2; c <= g_.highest_cluster; ++c) n += entry(uint16_t(c)) == FAT_FREE;
  return n;
}

uint16_t FatVolume::allocate(uint16_t& hint) {
  uint32_t start = hint + 1u;
  if (start < 2 || start > g_.highest_cluster) start = 2;
  uint32_t c = start;
  do {
    if (entry(uint16_t(c)) == FAT_FREE) {
      set_entry(uint16_t(c), FAT_EOC);
      hint = uint16_t(c);
      return uint16_t(c);
    }
    c = c >= g_.highest_cluster ? 2 : c + 1;
  } while (c != start);
  return 0;
}

void FatVolume::free_chain(uint16_t first) {
  // Bounded by the cluster count, so a chain that loops ends.
  uint16_t c = valid_cluster(first) ? first : 0;
  for (uint32_t steps = 0; c && steps < g_.highest_cluster; ++steps) {
    uint16_t n = next(c);
    set_entry(c, FAT_FREE);
    c = n;
  }
}

uint16_t FatVolume::nth(uint16_t first, uint32_t index) const {
  uint16_t c = valid_cluster(first) ? first : 0;
  for (uint32_t i = 0; c && i < index; ++i) {
    if (i >= g_.highest_cluster) return 0;
    c = next(c);
  }
  return c;
}

uint32_t FatVolume::chain_length(uint16_t first) const {
  uint32_t n = 0;
  for (uint16_t c = valid_cluster(first) ? first : 0; c && n < g_.highest_cluster; c = next(c)) ++n;
  return n;
}

}  // namespace vxr::dos
