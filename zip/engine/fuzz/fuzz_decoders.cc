// One decoder (DECODER: 0 Inflate, 1 Shrink, 2 Reduce, 3 Implode) over
// arbitrary compressed bytes. The first byte picks Reduce's factor or
// Implode's flags, the next three give the uncompressed size.
#include <cstring>
#include <memory>

#include "zip/engine/decoders.h"

using namespace vxr::zip;

namespace {

class Source : public ByteSource {
 public:
  Source(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool next_piece(const uint8_t*& begin, const uint8_t*& end) override {
    if (pos_ >= n_) return false;
    size_t take = n_ - pos_ < 777 ? n_ - pos_ : 777;  // odd pieces cross every boundary
    begin = d_ + pos_;
    end = begin + take;
    pos_ += take;
    return true;
  }

 private:
  const uint8_t* d_;
  size_t n_, pos_ = 0;
};

class Sink : public ByteSink {
 public:
  void put(const uint8_t* data, size_t n) override {
    total += n;
    if (n) last ^= data[n - 1];
  }
  size_t total = 0;
  uint8_t last = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto ws = std::make_unique<DecoderWorkspace>();
  if (size < 4) return 0;
  const unsigned variant = data[0];
  const uint32_t out_size = (uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16) & 0x3FFFF;
  Source src(data + 4, size - 4);
  Sink sink;
  switch (DECODER) {
    case 0:
      inflate_member(src, sink, nullptr, *ws);
      break;
    case 1:
      unshrink_member(src, sink, out_size, *ws);
      break;
    case 2:
      unreduce_member(src, sink, out_size, 1 + variant % 4, *ws);
      break;
    default:
      explode_member(src, sink, out_size, uint16_t(variant & 6), *ws);
      break;
  }
  return 0;
}
