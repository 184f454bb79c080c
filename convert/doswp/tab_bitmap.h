// Tab stops as the column bitmap that readers without the engine's tab
// table write: bit 80h of a byte is its first column, and each reader's
// tab-stops code follows the bitmap with its own fields (kinds, zeros).
// The layouts are data, one row a reader.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "convert/engine/idf_write.h"

namespace vxr::conv::doswp {

inline constexpr size_t TAB_BITMAP_MAX = 32;

struct TabBitmap {
  std::array<uint8_t, TAB_BITMAP_MAX> bytes{};
  size_t size = 0;
};

// The columns in `stops`, counted so that `firstColumn` is bit 80h of byte
// 0, into a bitmap of `size` bytes (at most 32); columns outside it are left
// out.
TabBitmap buildTabBitmap(std::span<const int> stops, int firstColumn, size_t size);

// The tab-leader code: `zeros` zero bytes, then the bitmap's bytes.
template <ByteWriter Out>
void writeTabLeaderCode(Out& out, std::span<const uint8_t> bitmap, size_t zeros = 0) {
  beginCode(out, Code::TAB_LEADER);
  for (size_t i = 0; i < zeros; ++i) writeHexByteParam(out, 0);
  for (const uint8_t b : bitmap) writeHexByteParam(out, b);
  endCode(out);
}

template <ByteWriter Out>
void writeTabLeaderCode(Out& out, const TabBitmap& bitmap) {
  writeTabLeaderCode(out, std::span(bitmap.bytes).first(bitmap.size));
}

// What a reader's tab-stops code holds after the bitmap.
enum class TabField : uint8_t { ZEROS, KINDS };
struct TabLayoutPart {
  TabField field;
  uint8_t count;  // hex bytes
};
struct TabLayout {
  uint8_t bitmapBytes;
  int firstColumn;
  std::array<TabLayoutPart, 2> after;  // a part of count 0 is none
};

// The tab-stops code: the bitmap, then the layout's parts; kind bytes are
// `kinds` in order (zero beyond them).
template <ByteWriter Out>
void writeTabBitmapCode(Out& out, const TabLayout& layout, std::span<const int> stops,
                        std::span<const uint8_t> kinds) {
  const TabBitmap map = buildTabBitmap(stops, layout.firstColumn, layout.bitmapBytes);
  beginCode(out, Code::TAB_STOPS);
  for (size_t i = 0; i < map.size; ++i) writeHexByteParam(out, map.bytes[i]);
  for (const TabLayoutPart& part : layout.after)
    for (size_t i = 0; i < part.count; ++i)
      writeHexByteParam(out, part.field == TabField::KINDS && i < kinds.size() ? kinds[i] : 0);
  endCode(out);
}

}  // namespace vxr::conv::doswp

namespace vxr::conv::doswp {

// The readers' layouts.
inline constexpr TabLayout VOLKSWRITER_DELUXE_TABS{32, 1, {{{TabField::ZEROS, 20}, {TabField::ZEROS, 0}}}};
inline constexpr TabLayout OFFICE_WRITER_TABS{20, 0, {{{TabField::ZEROS, 12}, {TabField::KINDS, 20}}}};
inline constexpr TabLayout SAMNA_TABS{32, 0, {{{TabField::KINDS, 20}, {TabField::ZEROS, 0}}}};

}  // namespace vxr::conv::doswp
