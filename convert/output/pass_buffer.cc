/*
 * Builds the queue's bulk operations from single-byte calls and ties an engine buffer slot to the
 * object's lifetime.
 */
#include "convert/output/pass_buffer.h"

namespace vxr::conv {

PassBuffer::PassBuffer(Engine& engine, uint32_t size) : engine_(engine), slot_(engine.buffers.createVirtualBuffer(size)) {
  if (slot_ < 0) engine_.raiseError(ERR_NO_MEMORY);
}

// A moved-from object holds slot -1 and closes nothing.
PassBuffer::~PassBuffer() {
  // After a fatal error the engine has closed every buffer already.
  if (slot_ >= 0 && engine_.buffers.head(slot_) != nullptr) engine_.buffers.closeVirtualBuffer(slot_);
}

void PassBuffer::put(std::string_view text) {
  for (const char c : text) putByte(static_cast<uint8_t>(c));
}

void PassBuffer::putRepeated(uint8_t b, size_t count) {
  for (size_t i = 0; i < count; ++i) putByte(b);
}

void PassBuffer::putBytes(std::span<const uint8_t> bytes) {
  for (const uint8_t b : bytes) putByte(b);
}

// The source must be another buffer: on itself, each byte read would rejoin the end and the loop
// never finish.
void PassBuffer::append(PassBuffer& from) {
  for (int c; (c = from.getByte()) >= 0;) putByte(static_cast<uint8_t>(c));
}

int PassBuffer::lastByte() {
  const int c = popByte();
  // The -1 of an empty buffer must not go back: the cast would store it as 0xFF.
  if (c >= 0) putByte(static_cast<uint8_t>(c));
  return c;
}

// Drains by reading, so the slot stays open for new bytes.
void PassBuffer::clear() {
  while (getByte() >= 0) {
  }
}

}  // namespace vxr::conv
