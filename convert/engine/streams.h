// The engine's byte input and output: getByte with give-back, putByte into a
// buffer that goes to the output file (or to a linked caller) block by block.
// The intermediate format's writers and readers work on these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vxr::conv {

class Engine;

class Streams {
 public:
  explicit Streams(Engine& engine) : engine_(engine) {}
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;

  // Buffers of size bytes (3000 in link mode) over an input and an output
  // handle (-1 = none); reads the first input block. 0, 2 (read error) or 8.
  int openBuffers(int input, int output, uint32_t size);
  // Writes what is pending and lets the buffers go. A failed write raises 4,
  // a write that wrote less than asked 10.
  int closeBuffers();

  // Input from memory and output into memory, in place of the handles.
  void readFrom(std::span<const uint8_t> bytes);
  void writeTo(std::vector<uint8_t>* sink);

  int inputHandle() const { return inputHandle_; }
  int outputHandle() const { return outputHandle_; }
  // Forget the handles (their files were closed by whoever owns them).
  void dropHandles() { inputHandle_ = outputHandle_ = -1; }

  // The next input byte, or -1 at the end; bytes given back come first, the
  // most recent first. A read error raises 2.
  int getByte() {
    if (!back_.empty()) {
      const uint8_t b = back_.back();
      back_.pop_back();
      return b;
    }
    if (in_ != inEnd_) return *in_++;
    return refill();
  }
  // Gives a byte back to the input; the end of input (-1) is not a byte.
  void ungetByte(int byte) {
    if (byte >= 0) back_.push_back(static_cast<uint8_t>(byte));
  }
  void putByte(uint8_t byte) {
    if (out_ != outEnd_) {
      *out_++ = byte;
      return;
    }
    flushAndPut(byte);
  }

 private:
  int refill();
  void flushAndPut(uint8_t byte);
  void flush();

  Engine& engine_;
  int inputHandle_ = -1;
  int outputHandle_ = -1;
  std::vector<uint8_t> inBuffer_, outBuffer_;
  const uint8_t* in_ = nullptr;
  const uint8_t* inEnd_ = nullptr;
  uint8_t* out_ = nullptr;
  uint8_t* outEnd_ = nullptr;
  std::vector<uint8_t> back_;
  std::vector<uint8_t>* memoryOut_ = nullptr;
};

}  // namespace vxr::conv
