// Bits out, least significant first, into a 2048-byte buffer whose full
// contents go to the sink.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "zip/deflate/deflate.h"

namespace vxr::deflate {

static_assert(std::endian::native == std::endian::little, "bit output stores words as they lie");

class BitOutput {
 public:
  static constexpr size_t PIECE = 2048;

  void begin(DeflateSink* sink) {
    sink_ = sink;
    acc_ = 0;
    nbits_ = 0;
    used_ = 0;
    flushed_ = 0;
    status_ = 0;
  }

  // value holds count bits (count <= 32).
  void put(uint32_t value, unsigned count) {
    acc_ |= uint64_t(value) << nbits_;
    nbits_ += count;
    if (nbits_ >= 32) {
      uint32_t w = uint32_t(acc_);
      std::memcpy(buf_ + used_, &w, 4);
      used_ += 4;
      acc_ >>= 32;
      nbits_ -= 32;
      if (used_ >= PIECE) flush_piece();
    }
  }

  // Pads with zero bits to the next byte.
  void align() {
    unsigned pad = (8 - (nbits_ & 7)) & 7;
    if (pad) put(0, pad);
    while (nbits_ >= 8) {
      buf_[used_++] = uint8_t(acc_);
      acc_ >>= 8;
      nbits_ -= 8;
      if (used_ >= PIECE) flush_piece();
    }
  }

  // Whole bytes, after align().
  void put_bytes(const uint8_t* p, size_t n) {
    while (n) {
      size_t k = PIECE - used_;
      if (k > n) k = n;
      std::memcpy(buf_ + used_, p, k);
      used_ += k;
      p += k;
      n -= k;
      if (used_ >= PIECE) flush_piece();
    }
  }

  // Writes what is left, the last byte padded with zero bits.
  int finish() {
    align();
    if (used_ && status_ == 0) {
      status_ = sink_->write(buf_, used_);
      flushed_ += used_;
    }
    used_ = 0;
    return status_;
  }

  uint64_t bit_position() const { return (flushed_ + used_) * 8 + nbits_; }
  // Bytes finished so far, including those still in the buffer.
  uint64_t finished_bytes() const { return flushed_ + used_ + nbits_ / 8; }
  int status() const { return status_; }

 private:
  void flush_piece() {
    if (status_ == 0) status_ = sink_->write(buf_, PIECE);
    flushed_ += PIECE;
    used_ -= PIECE;
    std::memmove(buf_, buf_ + PIECE, used_);
  }

  DeflateSink* sink_ = nullptr;
  uint64_t acc_ = 0;
  unsigned nbits_ = 0;
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  int status_ = 0;
  uint8_t buf_[PIECE + 8];
};

}  // namespace vxr::deflate
