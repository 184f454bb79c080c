// Any input, any level, any read size: the stream always inflates back.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "zip/deflate/deflate.h"

using namespace vxr::deflate;

namespace {

class Input : public DeflateInput {
 public:
  Input(const uint8_t* d, size_t n, size_t chunk) : d_(d), n_(n), chunk_(chunk) {}
  long read(uint8_t* buf, size_t n) override {
    if (n > chunk_) n = chunk_;
    // At the end of the data this brings n down to 0, the return value that means end of file.
    if (n > n_ - pos_) n = n_ - pos_;
    if (n) std::memcpy(buf, d_ + pos_, n);
    pos_ += n;
    return long(n);
  }

 private:
  const uint8_t* d_;
  size_t n_, chunk_, pos_ = 0;
};

class Sink : public DeflateSink {
 public:
  int write(const uint8_t* p, size_t n) override {
    out.insert(out.end(), p, p + n);
    return 0;
  }
  std::vector<uint8_t> out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // One Deflater serves all inputs, so each run starts on the tables and positions the previous
  // one left behind.
  static std::unique_ptr<Deflater> d = Deflater::create();
  DeflateLevel level = DeflateLevel(data[0] & 3);
  bool text = data[0] & 4;
  // Ranges from 1 to 255 * 97 + 1 = 24736. The 1 matters: a chunk of 0 would look like the end of
  // the file.
  size_t chunk = 1 + size_t(data[1]) * 97;
  data += 2;
  size -= 2;
  // Tile short inputs so that the window slides and blocks fill.
  std::vector<uint8_t> in(data, data + size);
  // data has moved on by 2, so data[-2] is the first control byte. With size 0 the loop below
  // would insert nothing and never end.
  if (size && (data[-2] & 8))
    while (in.size() < 200000) in.insert(in.end(), data, data + size);

  Input input(in.data(), in.size(), chunk);
  Sink sink;
  DeflateResult r = d->deflate_file(level, in.size(), text, input, sink);
  if (r.status != 0 || r.consumed != in.size() || r.compressed != sink.out.size()) std::abort();

  // The spare byte gives an overlong result room to show up as a wrong length.
  std::vector<uint8_t> back(in.size() + 1);
  z_stream z{};
  // Negative window bits select raw Deflate, without a zlib header or checksum.
  inflateInit2(&z, -15);
  z.next_in = sink.out.data();
  z.avail_in = uInt(sink.out.size());
  z.next_out = back.data();
  z.avail_out = uInt(back.size());
  int rc = inflate(&z, Z_FINISH);
  size_t got = back.size() - z.avail_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END || z.avail_in != 0 || got != in.size() || (got && std::memcmp(back.data(), in.data(), got) != 0))
    std::abort();
  return 0;
}
