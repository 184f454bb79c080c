/*
 * Sets one bit for each column in range, so the stops' order and repeats don't matter: column 10
 * counted from 1 is bit 9, 40h of byte 1.
 */
#include "convert/doswp/tab_bitmap.h"

#include <algorithm>

namespace vxr::conv::doswp {

TabBitmap buildTabBitmap(std::span<const int> stops, int firstColumn, size_t size) {
  TabBitmap map;
  map.size = std::min(size, TAB_BITMAP_MAX);
  for (int column : stops) {
    const long bit = static_cast<long>(column) - firstColumn;
    if (bit < 0 || bit >= static_cast<long>(map.size * 8)) continue;
    map.bytes[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
  return map;
}

}  // namespace vxr::conv::doswp
