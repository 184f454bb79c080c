// A byte queue of the output pass over one of the engine's virtual buffers:
// written at the end, read from the front, and moved into a spill file
// beside the intermediate file when it outgrows its memory. The layout keeps
// lines, pages, headers and notes in these while it builds them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/engine/engine.h"

namespace vxr::conv {

class PassBuffer {
 public:
  // Opens a virtual buffer of the size; without one the run ends with 8.
  PassBuffer(Engine& engine, uint32_t size);
  ~PassBuffer();
  PassBuffer(PassBuffer&& other) noexcept : engine_(other.engine_), slot_(other.slot_) { other.slot_ = -1; }
  PassBuffer(const PassBuffer&) = delete;
  PassBuffer& operator=(const PassBuffer&) = delete;
  PassBuffer& operator=(PassBuffer&&) = delete;

  void putByte(uint8_t b) { engine_.buffers.putBufferByte(b, slot_); }
  void put(std::string_view text);
  void putRepeated(uint8_t b, size_t count);
  void putBytes(std::span<const uint8_t> bytes);
  // Everything of another buffer, which is left empty.
  void append(PassBuffer& from);

  // The oldest byte, or -1 when empty.
  int getByte() { return engine_.buffers.getBufferByte(slot_); }
  // In front: the next getByte returns it.
  void ungetByte(int b) {
    if (b >= 0) engine_.buffers.ungetBufferByte(b, slot_);
  }
  // The newest byte, taken out; -1 when empty.
  int popByte() { return engine_.buffers.popBufferByte(slot_); }
  // The newest byte, left in place; -1 when empty.
  int lastByte();

  bool empty() const { return engine_.buffers.bufferLength(slot_) == 0; }
  uint32_t size() const { return engine_.buffers.bufferLength(slot_); }
  void clear();

 private:
  Engine& engine_;
  int slot_;
};

}  // namespace vxr::conv
