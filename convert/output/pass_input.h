// The input of the output pass: the engine's input stream, with room for a
// detour in front of it. A text-column section is laid out from bytes the
// pass makes itself (the columns' lines side by side); rather than pushing
// a whole section back into the engine's input, byte by byte through its
// give-back stack, the section is handed out from its source as it is read,
// and the engine's input follows when the source has no more.
#pragma once
#include <cstdint>
#include <vector>

#include "convert/engine/streams.h"

namespace vxr::conv {

// Bytes made by the pass; -1 once there are no more.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int nextByte() = 0;
};

class PassInput {
 public:
  explicit PassInput(Streams& io) : io_(io) {}

  int getByte() {
    if (!detoured_) return io_.getByte();
    return detourByte();
  }
  // Given back bytes come first again: in front of the detour while there
  // is one, else straight to the engine's input.
  void ungetByte(int b) {
    if (b < 0) return;
    if (detoured_) given_.push_back(static_cast<uint8_t>(b));
    else io_.ungetByte(b);
  }

  // The source is read before the engine's input until it has no more; it
  // must live until then, or until endDetour.
  void detour(ByteSource* source) {
    source_ = source;
    detoured_ = true;
  }
  // Forgets the source; bytes given back meanwhile are still read first.
  void endDetour() {
    source_ = nullptr;
    detoured_ = !given_.empty();
  }
  bool detoured() const { return source_ != nullptr; }

 private:
  int detourByte() {
    if (!given_.empty()) {
      const int b = given_.back();
      given_.pop_back();
      detoured_ = source_ != nullptr || !given_.empty();
      return b;
    }
    if (source_ != nullptr) {
      const int b = source_->nextByte();
      if (b >= 0) return b;
      source_ = nullptr;
    }
    detoured_ = false;
    return io_.getByte();
  }

  Streams& io_;
  ByteSource* source_ = nullptr;
  bool detoured_ = false;       // a source or given-back bytes come before io_
  std::vector<uint8_t> given_;  // given back while detoured, the next on top
};

}  // namespace vxr::conv
