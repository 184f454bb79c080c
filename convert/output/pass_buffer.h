// A byte queue of the output pass: written at the end, read from the front.
// The layout keeps lines, pages, headers and notes in these while it builds
// them; reading a buffer to its end leaves it empty for reuse.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vxr::conv {

class PassBuffer {
 public:
  void putByte(uint8_t b) { bytes_.push_back(b); }
  void put(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void putRepeated(uint8_t b, size_t count) { bytes_.insert(bytes_.end(), count, b); }
  void putBytes(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

  // The bytes not yet read, in order.
  std::span<const uint8_t> unread() const { return {bytes_.data() + read_, bytes_.size() - read_}; }
  // Marks the first count unread bytes as read.
  void consume(size_t count) {
    read_ += count;
    if (read_ >= bytes_.size()) clear();
  }
  bool empty() const { return read_ >= bytes_.size(); }
  size_t size() const { return bytes_.size() - read_; }
  // The last byte written and not yet read, or -1.
  int lastByte() const { return empty() ? -1 : bytes_.back(); }
  void clear() {
    bytes_.clear();
    read_ = 0;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t read_ = 0;
};

}  // namespace vxr::conv
