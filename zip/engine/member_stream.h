// What every decoder of a member shares: the compressed bytes coming in as
// pieces, a least-significant-bit-first bit reader over them, and the window
// that decoded bytes go through on their way out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vxr::zip {

// Compressed bytes of one member, delivered piece by piece.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Sets [begin, end) to the next piece; false at the end of the data.
  virtual bool next_piece(const uint8_t*& begin, const uint8_t*& end) = 0;
};

// Where decoded bytes go (the engine caps, CRC-sums and writes them).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void put(const uint8_t* data, size_t n) = 0;
};

inline uint64_t load64le(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // little-endian host
}

// Past the end of the data the reader delivers zero bits and counts the bytes
// it made up, so a decoder can tell that it has run out (`exhausted`) instead
// of looping on invented input.
struct BitReader {
  uint64_t bits = 0;        // next bits, least significant first
  unsigned count = 0;       // valid bits in `bits`
  const uint8_t* in = nullptr;
  const uint8_t* end = nullptr;
  uint32_t padding = 0;     // zero bytes made up past the end of the data
  bool ended = false;       // the source has no more pieces
  ByteSource* source = nullptr;

  explicit BitReader(ByteSource& s) : source(&s) {}

  // At least 57 bits in `bits` afterwards.
  void refill() {
    if (end - in >= 8) {
      bits |= load64le(in) << count;
      in += (63 - count) >> 3;
      count |= 56;
    } else {
      refill_slow();
    }
  }
  void refill_slow();
  uint32_t peek(unsigned n) const { return uint32_t(bits & ((uint64_t(1) << n) - 1)); }
  void drop(unsigned n) {
    bits >>= n;
    count -= n;
  }
  // Up to 32 bits; refills first.
  uint32_t take(unsigned n) {
    if (count < n) refill();
    uint32_t v = peek(n);
    drop(n);
    return v;
  }
  // True once a made-up bit has been consumed.
  bool exhausted() const { return uint64_t(count) < uint64_t(padding) * 8; }
  // Drops the bits up to the next byte boundary of the input.
  void align() { drop(count & 7); }
};

// A linear buffer that keeps `history` bytes behind the write position for
// back references: decoders write at `pos`, `slide` passes the new bytes on
// and moves the last `history` bytes to the front. Legacy methods start with
// a zero-filled history (a reference before the start reads zeros).
struct Window {
  uint8_t* buf = nullptr;
  size_t size = 0;       // capacity of buf
  size_t history = 0;    // bytes kept behind pos on a slide
  size_t pos = 0;        // next byte to write
  size_t flushed = 0;    // bytes before this index have been passed on
  size_t limit = 0;      // slide once pos passes this (room for one longest match)
  uint64_t produced = 0; // bytes written in all
  ByteSink* sink = nullptr;

  // `margin`: bytes a decoder may write past `limit` in one step.
  void init(uint8_t* b, size_t sz, size_t hist, bool zero_history, size_t margin, ByteSink& s) {
    buf = b;
    size = sz;
    history = hist;
    sink = &s;
    // The caller gives room for the history, one piece of output and `margin`.
    if (zero_history) std::memset(buf, 0, hist);
    pos = flushed = zero_history ? hist : 0;
    limit = size - margin;
    produced = 0;
  }
  // Bytes that a back reference may reach.
  size_t reach() const { return pos; }
  void flush() {
    if (pos > flushed) sink->put(buf + flushed, pos - flushed);
    produced += pos - flushed;
    flushed = pos;
  }
  void slide() {
    flush();
    if (pos > history) {
      std::memmove(buf, buf + pos - history, history);
      pos = flushed = history;
    }
  }
  void put(uint8_t b) {
    if (pos >= limit) slide();
    buf[pos++] = b;
  }
  // Copies len bytes from dist back (dist <= reach()), byte by byte so that
  // overlapping copies repeat the pattern.
  void copy(size_t dist, size_t len) {
    while (len) {
      if (pos >= limit) slide();
      size_t n = len < limit - pos ? len : limit - pos;
      uint8_t* d = buf + pos;
      const uint8_t* s = d - dist;
      for (size_t i = 0; i < n; ++i) d[i] = s[i];
      pos += n;
      len -= n;
    }
  }
  uint64_t total() const { return produced + (pos - flushed); }
};

}  // namespace vxr::zip
