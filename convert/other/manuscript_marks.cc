// The tab ruler of the Manuscript marks.
#include "convert/other/manuscript_marks.h"

#include <bit>

namespace vxr::conv::other {

int TabRuler::count() const {
  int n = 0;
  for (int i = 0; i < 32; ++i) n += std::popcount(bytes[static_cast<size_t>(i)]);
  return n;
}

// Kinds are stored by a stop's rank, not its position, so a new stop shifts the kinds of all later
// ones; the ruler is therefore unpacked and packed again. A refused stop leaves the bytes
// unchanged.
bool TabRuler::add(int position, Kind kind) {
  if (position < 0 || position > 255) return false;
  struct Stop {
    int position;
    uint8_t kind;
  };
  std::array<Stop, STOPS_MOST + 1> stops{};
  int n = 0;
  bool placed = false;
  for (int p = 0, i = 0; p < 256; ++p) {
    if (p == position && !has(p)) {
      stops[static_cast<size_t>(n++)] = {p, kind};
      placed = true;
    }
    if (!has(p)) continue;
    const uint8_t b = bytes[static_cast<size_t>(32 + i / 2)];
    const uint8_t k = i % 2 == 0 ? b >> 4 : b & 15;
    ++i;
    // A stop set again takes the new kind.
    stops[static_cast<size_t>(n++)] = {p, p == position ? static_cast<uint8_t>(kind) : k};
    if (n > STOPS_MOST) return false;
  }
  // A new stop behind 40 others skips the check inside the loop and is caught here.
  if (placed && n > STOPS_MOST) return false;
  bytes = {};
  for (int i = 0; i < n; ++i) {
    const Stop& s = stops[static_cast<size_t>(i)];
    // Position 10 sets 20h in byte 1; the stop of rank 3 keeps its kind in the low half of byte
    // 33.
    bytes[static_cast<size_t>(s.position / 8)] |= static_cast<uint8_t>(0x80 >> (s.position % 8));
    bytes[static_cast<size_t>(32 + i / 2)] |= static_cast<uint8_t>(i % 2 == 0 ? s.kind << 4 : s.kind);
  }
  return true;
}

int TabRuler::next(int position) const {
  for (int p = std::max(0, position + 1); p < 256; ++p)
    if (has(p)) return p;
  return -1;
}

// Ranks are counted anew, so a dropped stop leaves no gap among the kinds: stops 0 and 6 moved by
// -2 leave one at 4, now of rank 0.
TabRuler TabRuler::shifted(int offset) const {
  if (offset == 0) return *this;
  TabRuler r;
  int kept = 0;
  for (int p = 0, i = 0; p < 256; ++p) {
    if (!has(p)) continue;
    const uint8_t b = bytes[static_cast<size_t>(32 + i / 2)];
    const uint8_t kind = i % 2 == 0 ? b >> 4 : b & 15;
    ++i;
    const int q = p + offset;
    if (q < 0 || q > 255 || kept >= STOPS_MOST) continue;
    r.bytes[static_cast<size_t>(q / 8)] |= static_cast<uint8_t>(0x80 >> (q % 8));
    r.bytes[static_cast<size_t>(32 + kept / 2)] |= static_cast<uint8_t>(kept % 2 == 0 ? kind << 4 : kind);
    ++kept;
  }
  return r;
}

TabRuler defaultRuler() {
  TabRuler r;
  // 82h sets positions 0 and 6; the zero kind bytes make both LEFT.
  r.bytes[0] = 0x82;
  return r;
}

}  // namespace vxr::conv::other
