// Link mode: a caller in the same process takes every output block itself
// and may stop the conversion after any of them. There is no way to reach
// link mode from a command line: /L there is bad option data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::conv {

class LinkSink;

// What the caller answers for a block: 0 goes on, anything else stops the
// conversion (the status is stored in the caller's result word). A caller may
// name another sink for the next block.
struct LinkReply {
  uint16_t status = 0;
  LinkSink* next = nullptr;
};

class LinkSink {
 public:
  virtual ~LinkSink() = default;
  virtual LinkReply takeBlock(const uint8_t* data, size_t length) = 0;
};

struct LinkState {
  bool active = false;
  LinkSink* sink = nullptr;
  uint16_t* resultWord = nullptr;  // none: the caller has no result word
};

// The pseudo file of link mode: a target name with this in it is handle 0.
inline constexpr const char* LINK_TARGET_NAME = "viewer.on";
// Output blocks handed to a linked caller are at most this long.
inline constexpr uint32_t LINK_BUFFER_SIZE = 3000;

}  // namespace vxr::conv
