// The engine's byte input and output. Input: one buffer with a stack of
// given-back bytes in front of it (spilling into a virtual buffer beyond its
// limit). Output: two halves, of which the one filled last stays in memory,
// so a reader can take bytes back, even across a half already on disk (that
// half is read back and later written over the same place). Hooks let a
// reader feed the input from elsewhere or catch the output.
// The intermediate format's writers and readers work on these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "convert/engine/progress.h"

namespace vxr::conv {

class Engine;

inline constexpr uint32_t PUSH_BACK_LIMIT = 1024;
inline constexpr uint32_t PUSH_BACK_OVERFLOW = 2048;  // the virtual buffer beyond the stack
inline constexpr uint32_t STREAM_BLOCK_EXTRA = 17;
inline constexpr uint32_t PAST_END_WARNING = 50;      // reached on the 25th read after the end

// Input modes.
inline constexpr int INPUT_BUFFER = 0;
inline constexpr int INPUT_FUNCTION = 1;             // a get function
inline constexpr int INPUT_FUNCTION_AND_UNGET = 2;   // a get and a give-back function

using GetFunction = std::function<int()>;            // next byte, or -1
using GiveBackFunction = std::function<void(int)>;
using PutFunction = std::function<void(uint8_t)>;
using TakeBackFunction = std::function<int()>;       // the byte taken back, or -1
using TraceFunction = std::function<void(int)>;

class Streams {
 public:
  explicit Streams(Engine& engine);
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;

  // Buffers of size bytes (3000 in link mode, at most the size limit) over
  // an input and an output handle (-1 = none); the size shrinks by a quarter
  // while memory is short. Loads the first input block. 0, 2 (read error) or 8.
  int openBuffers(int input, int output, uint32_t size);
  // Writes what is pending and lets the buffers go. A failed write raises 4,
  // a write that wrote less than asked 10.
  int closeBuffers();
  // The same in the builds whose readers call them so.
  int openBuffersAlt(int input, int output, uint32_t size) { return openBuffers(input, output, size); }
  int closeBuffersAlt() { return closeBuffers(); }

  // Input from memory in place of the input handle; output into memory in
  // place of the output handle (after openBuffers, or with buffers of 4096).
  void readFrom(std::span<const uint8_t> bytes);
  void writeTo(std::vector<uint8_t>* sink);

  int inputHandle() const { return inputHandle_; }
  int outputHandle() const { return outputHandle_; }
  // Forget the handles (their files were closed by whoever owns them).
  void dropHandles() { inputHandle_ = outputHandle_ = -1; }

  // ---- input
  // The next input byte, or -1 at the end; bytes given back come first, the
  // most recent first. A read error raises 2; from the 25th read after the
  // end on, each read records warning 5.
  int getByte() {
    // Up to fastEnd_ nothing happens but the byte: no reload, no percent, no
    // hook. What is read so is counted when the long way is next taken.
    if (in_ < fastEnd_) return *in_++;
    return getByteSlow();
  }
  // Gives a byte back; it is read again before anything else. The end of
  // input (-1) is not a byte and is ignored.
  int ungetByte(int byte) {
    if (byte < 0) return 0;
    if (plainGiveBack_ && stackTop_ < stackLimit_) {
      stack_[stackTop_++] = static_cast<uint8_t>(byte);
      plainInput_ = false;
      fastEnd_ = in_;
      return 0;
    }
    return ungetByteSlow(byte);
  }
  // Up to count bytes with getByte, stopping at the end (the handle is not used).
  int32_t getBytes(int handle, void* buffer, uint32_t count);

  void redirectInput(GetFunction get);
  void redirectInputAndUnget(GetFunction get, GiveBackFunction giveBack);
  void restoreInput();
  int inputMode() const { return inputMode_; }
  // Every byte read and every byte given back is also shown to these.
  void setInputTrace(TraceFunction onGet, TraceFunction onGiveBack);
  void clearInputTrace();
  // The input again from its start; given-back bytes are read away. 0 or 2.
  int rewindInput();

  // Bytes asked of the file by whole buffer loads; calls of getByte.
  uint32_t getFilePosition() const { return fileBytes_; }
  uint32_t getInputCount() const { return readCount_ + static_cast<uint32_t>(in_ - countedFrom_); }
  // Bytes put less bytes taken back.
  uint32_t getOutputCount() const { return writeCount_ + static_cast<uint32_t>(out_ - outMark_); }
  // An upper bound for the buffer size of later openBuffers (0 = none).
  void setBufferSizeLimit(uint32_t size) { sizeLimit_ = size; }
  uint32_t bufferSize() const { return size_; }

  // ---- output
  int putByte(uint8_t byte) {
    if (out_ < outLimit_) {
      *out_++ = byte;
      return 0;
    }
    return putByteSlow(byte);
  }
  int putByteAlt(uint8_t byte) { return putByte(byte); }
  // count bytes with putByte; returns count.
  int32_t putBytes(int handle, const void* buffer, uint32_t count);
  // Takes back the last byte put and returns it; -1 when there is none.
  int unputByte() {
    if (out_ > outStart_) return *--out_;
    return unputByteSlow();
  }
  // Writes one block: to the linked caller in link mode, else to the file.
  // A failed write raises 4, a short or empty one 10.
  int32_t writeBlock(int handle, const uint8_t* block, uint32_t length);

  void redirectOutput(PutFunction put, TakeBackFunction takeBack);
  void restoreOutput();
  bool outputRedirected() const { return redirected_; }

  // The text count: bytes put while counting is on, less those taken back
  // while it is on; readers may add to it.
  void setTextCounting(bool on) {
    syncOutputCount();
    textCounting_ = on ? 1 : 0;
  }
  uint32_t getTextCount() const { return textCount_ + (textCounting_ ? static_cast<uint32_t>(out_ - outMark_) : 0); }

  // The progress display's count is brought up to date before it is changed.
  void syncProgress() { syncInput(); }
  void progressChanged() { refreshFast(); }
  int addToTextCount(int16_t amount) {
    textCount_ += static_cast<uint32_t>(static_cast<int32_t>(amount));
    return 0;
  }

 private:
  int getByteSlow();
  int ungetByteSlow(int byte);
  int popGivenBack();
  int readBuffer();
  void loadInput();
  void traceGet(int byte) {
    if (trace_ && traceGet_ && byte >= 0) traceGet_(byte);
  }
  void updateInputFlags();
  // Counts what the short way read (read count, progress units).
  void syncInput() {
    const auto n = static_cast<uint32_t>(in_ - countedFrom_);
    readCount_ += n;
    progress_->counter += n;
    countedFrom_ = in_;
  }
  // How far the short way may go: to the byte before the buffer's last and
  // before the next percent.
  void refreshFast();
  // Counts what the short ways put and took back.
  void syncOutputCount() {
    const auto n = static_cast<uint32_t>(out_ - outMark_);
    writeCount_ += n;
    textCount_ += textCounting_ ? n : 0;
    outMark_ = out_;
  }

  int putByteSlow(uint8_t byte);
  int unputByteSlow();
  void halfFull();
  void writeHalf(int half, uint32_t length);
  bool readBackHalf(int half);
  void syncOutput();
  void freeBlocks();
  uint8_t* takeBlock(uint32_t size);

  Engine& engine_;
  Progress* progress_;

  int inputHandle_ = -1;
  int outputHandle_ = -1;
  uint32_t size_ = 0;
  uint32_t sizeLimit_ = 0;
  std::vector<void*> blocks_;  // what openBuffers took from the memory layer

  // input
  uint8_t* inBuffer_ = nullptr;
  const uint8_t* in_ = nullptr;
  const uint8_t* inEnd_ = nullptr;
  const uint8_t* fastEnd_ = nullptr;     // getByte's short way stops here
  const uint8_t* countedFrom_ = nullptr; // bytes read from here on are not yet counted
  std::span<const uint8_t> memoryIn_;
  bool fromMemory_ = false;
  uint8_t* stack_ = nullptr;
  uint32_t stackTop_ = 0;      // one above the limit while the overflow buffer is in use
  uint32_t stackLimit_ = 0;
  int overflow_ = -1;
  uint32_t pastEnd_ = 0;
  uint32_t fileBytes_ = 0;
  uint32_t readCount_ = 0;
  int inputMode_ = INPUT_BUFFER;
  GetFunction get_;
  GiveBackFunction giveBack_;
  bool trace_ = false;
  TraceFunction traceGet_, traceGiveBack_;
  bool plainInput_ = true;     // mode 0, nothing given back, no trace: getByte's short way
  bool plainGiveBack_ = true;  // mode 0 or 1, no trace: ungetByte's short way

  // output
  uint8_t* half_[2] = {nullptr, nullptr};
  bool pending_[2] = {false, false};
  int current_ = 0;
  uint8_t* out_ = nullptr;
  uint8_t* outEnd_ = nullptr;
  uint8_t* outLimit_ = nullptr;     // putByte's short way stops here
  uint8_t* outStart_ = nullptr;     // unputByte's short way stops here
  uint8_t* outMark_ = nullptr;      // bytes put or taken back since here are not yet counted
  uint64_t written_ = 0;            // stream bytes on the output (its position)
  uint64_t writtenHigh_ = 0;        // the most ever written: beyond written_ is stale
  uint32_t writeCount_ = 0;
  bool redirected_ = false;
  PutFunction put_;
  TakeBackFunction takeBack_;
  std::vector<uint8_t>* memoryOut_ = nullptr;
  uint32_t textCounting_ = 0;
  uint32_t textCount_ = 0;
};

}  // namespace vxr::conv
