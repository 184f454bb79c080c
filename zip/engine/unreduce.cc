// Reduce: a follower-set stage (each byte coded against the set of bytes
// that tend to follow the previous one) under a run stage in which DLE (90h)
// introduces a length and a distance into a 4 KB window.
#include "zip/engine/decoders.h"
#include "zip/engine/zip_messages.h"

namespace vxr::zip {

namespace {

constexpr uint8_t DLE = 0x90;
constexpr size_t REDUCE_WINDOW = 4096;

// Bits of a follower index into a set of n (1-32) bytes.
unsigned follower_index_bits(unsigned n) {
  unsigned bits = 1;
  while ((1u << bits) < n) ++bits;
  return bits;
}

}  // namespace

uint16_t unreduce_member(ByteSource& in, ByteSink& out, uint32_t size, unsigned factor,
                         DecoderWorkspace& ws) {
  auto& t = ws.reduce;
  BitReader br(in);
  for (int j = 255; j >= 0; --j) {
    unsigned n = br.take(6);
    if (br.exhausted()) return ZIP_OK;
    if (n > 32) return ZIP_MSG_BAD_DECODE_TABLE;
    t.count[j] = uint8_t(n);
    for (unsigned k = 0; k < n; ++k) t.followers[j][k] = uint8_t(br.take(8));
  }
  if (br.exhausted()) return ZIP_OK;

  Window w;
  w.init(ws.window, WINDOW_SIZE, REDUCE_WINDOW, true, WINDOW_MARGIN, out);
  const unsigned len_mask = 0xFFu >> factor;
  uint8_t last = 0;
  unsigned state = 0, v = 0, len = 0;
  while (w.total() < size) {
    uint8_t c;
    unsigned n = t.count[last];
    if (n == 0 || br.take(1)) {
      c = uint8_t(br.take(8));
    } else {
      unsigned index = br.take(follower_index_bits(n));
      if (br.exhausted()) break;
      if (index >= n) return ZIP_MSG_BAD_DECODE_TABLE;
      c = t.followers[last][index];
    }
    if (br.exhausted()) break;
    last = c;
    switch (state) {
      case 0:
        if (c == DLE) state = 1;
        else w.put(c);
        break;
      case 1:
        if (c) {
          v = c;
          len = v & len_mask;
          state = len == len_mask ? 2 : 3;
        } else {
          w.put(DLE);
          state = 0;
        }
        break;
      case 2:
        len += c;
        state = 3;
        break;
      default: {
        size_t dist = ((size_t(v) >> (8 - factor)) << 8) + c + 1;
        w.copy(dist, len + 3);
        state = 0;
        break;
      }
    }
  }
  w.flush();
  return ZIP_OK;
}

}  // namespace vxr::zip
