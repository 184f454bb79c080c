// Test-only encoders for the methods that no tool on this machine writes:
// Shrink (method 1), Reduce (methods 2-5) and Implode (method 6), written from
// the published ZIP format description. They exist to make fixtures; they
// aim at correct streams, not at good compression.
#pragma once
#include <cstdint>
#include <vector>

namespace vxr::zip::test {

using Bytes = std::vector<uint8_t>;

struct ShrinkStats {
  unsigned partial_clears = 0;
  unsigned widest_code = 9;
};

Bytes shrink_encode(const Bytes& in, ShrinkStats* stats = nullptr);

// factor 1-4. With zero_window the matches may reach into the zero bytes
// that the window holds before the first byte of output.
Bytes reduce_encode(const Bytes& in, unsigned factor, bool zero_window = false);

struct ImplodeOptions {
  bool big_window = false;    // 8 KB (flag bit 1), else 4 KB
  bool literal_tree = false;  // three trees (flag bit 2), else two
  bool zero_window = false;
};

Bytes implode_encode(const Bytes& in, const ImplodeOptions& opt);

inline uint16_t implode_flags(const ImplodeOptions& opt) {
  return uint16_t((opt.big_window ? 2 : 0) | (opt.literal_tree ? 4 : 0));
}

}  // namespace vxr::zip::test
