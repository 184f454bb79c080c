/*
 * Buffers a converter's input and output byte by byte. Input comes from given-back bytes first,
 * then from the file block, a span in memory or a function; output fills two halves in turn, and a
 * full half stays in memory until the next one fills, so that bytes can be taken back cheaply. The
 * Slow methods handle what the quick pointer ranges exclude: block ends, percent ticks, traces and
 * redirection. Changes of mode or position recompute those ranges through updateInputFlags,
 * refreshFast or syncOutput. closeBuffers must end the run, as it writes the last bytes.
 */
#include "convert/engine/streams.h"

#include <algorithm>
#include <cstring>

#include "convert/engine/engine.h"

namespace vxr::conv {

namespace {
constexpr uint32_t MEMORY_OUTPUT_BLOCK = 4096;
constexpr uint32_t PAST_END_CAP = 0x7FFFFFFF;  // a reader that spins on -1 must not wrap the count
}  // namespace

Streams::Streams(Engine& engine) : engine_(engine), progress_(&engine.progress) {}

uint8_t* Streams::takeBlock(uint32_t size) {
  void* block = engine_.memory.allocMemory(size);
  if (block != nullptr) blocks_.push_back(block);
  return static_cast<uint8_t*>(block);
}

void Streams::freeBlocks() {
  for (void* block : blocks_) engine_.memory.freeMemory(block);
  blocks_.clear();
  inBuffer_ = stack_ = nullptr;
  half_[0] = half_[1] = nullptr;
}

// ---- opening and closing

int Streams::openBuffers(int input, int output, uint32_t requested) {
  uint32_t size = requested;
  if (engine_.link.active) size = LINK_BUFFER_SIZE;
  if (sizeLimit_ != 0 && sizeLimit_ < size) size = sizeLimit_;
  freeBlocks();
  if (overflow_ >= 0) engine_.buffers.closeVirtualBuffer(overflow_);

  inputHandle_ = input;
  outputHandle_ = output;
  redirected_ = false;
  inputMode_ = INPUT_BUFFER;
  trace_ = false;
  fromMemory_ = false;
  memoryOut_ = nullptr;
  syncInput();
  syncOutputCount();
  readCount_ = writeCount_ = fileBytes_ = 0;
  written_ = writtenHigh_ = 0;
  stackLimit_ = std::min(size, PUSH_BACK_LIMIT);

  // Input buffer, half A, half B, in that order (only the input buffer
  // without an output, only the halves without an input); a size that does
  // not fit is lowered by a quarter of the one asked for.
  const int needed = input < 0 ? 2 : (output < 0 ? 1 : 3);
  const uint32_t quarter = std::max<uint32_t>(size / 4, 1);
  // A size of 1000 is tried as 1000, 750, 500 and 250, then gives up at 0; a size of 0 fails at
  // once. The counter is signed, so the last subtraction may pass below 0.
  for (int64_t s = size;; s -= quarter) {
    if (s <= 0) return ERR_NO_MEMORY;
    const auto n = static_cast<uint32_t>(s);
    uint8_t* got[3] = {nullptr, nullptr, nullptr};
    int i = 0;
    while (i < needed && (got[i] = takeBlock(n + STREAM_BLOCK_EXTRA)) != nullptr) ++i;
    if (i == needed) {
      inBuffer_ = input >= 0 ? got[0] : nullptr;
      half_[0] = needed == 1 ? nullptr : got[needed - 2];
      half_[1] = needed == 1 ? nullptr : got[needed - 1];
      size_ = n;
      break;
    }
    freeBlocks();
  }

  current_ = 0;
  pending_[0] = pending_[1] = false;
  out_ = half_[0];
  outEnd_ = half_[0] != nullptr ? half_[0] + size_ : nullptr;
  stackTop_ = 0;
  overflow_ = -1;
  pastEnd_ = 0;
  stack_ = takeBlock(stackLimit_ + 16);
  if (stack_ == nullptr) {
    freeBlocks();
    return ERR_NO_MEMORY;
  }
  in_ = inEnd_ = countedFrom_ = inBuffer_;
  outMark_ = out_;
  updateInputFlags();
  syncOutput();

  if (input >= 0) {
    // The first block is read at once, as readBuffer takes in_ == inEnd_ to mean the end of the
    // input.
    const int32_t n = engine_.files.readFile(input, inBuffer_, size_);
    if (n < 0) return ERR_READ;
    fileBytes_ += size_;
    inEnd_ = inBuffer_ + n;
    if (n == 0) pastEnd_ = 1;
    refreshFast();
  }
  return 0;
}

int Streams::closeBuffers() {
  syncInput();
  syncOutputCount();
  if (half_[0] != nullptr && (outputHandle_ >= 0 || memoryOut_ != nullptr)) {
    const int other = 1 - current_;
    // The other half, if pending, holds older bytes than the current one and has to be written
    // first.
    if (pending_[other]) {
      pending_[other] = false;
      writeHalf(other, size_);
    }
    const auto filled = static_cast<uint32_t>(out_ - half_[current_]);
    if (filled != 0) writeHalf(current_, filled);
    // Bytes taken back from the file must not linger after its new end.
    if (written_ < writtenHigh_) {
      // With halves of 100, 300 bytes written, one half read back and 40 of its bytes kept,
      // written_ ends at 240 and the 60 bytes beyond are cut.
      if (memoryOut_ != nullptr) memoryOut_->resize(written_);
      else if (!engine_.link.active && engine_.files.truncateFile(outputHandle_) != 0) engine_.raiseError(ERR_WRITE);
    }
  }
  if (overflow_ >= 0) engine_.buffers.closeVirtualBuffer(overflow_);
  overflow_ = -1;
  freeBlocks();
  in_ = inEnd_ = countedFrom_ = nullptr;
  out_ = outEnd_ = outMark_ = nullptr;
  stackTop_ = stackLimit_ = 0;
  memoryOut_ = nullptr;
  fromMemory_ = false;
  size_ = 0;
  updateInputFlags();
  syncOutput();
  return 0;
}

// Reads straight from the caller's bytes without a copy, so they must stay in place until reading
// is over. With no handle, loadInput finds no further block, and the end of the span is the end of
// the input.
void Streams::readFrom(std::span<const uint8_t> bytes) {
  syncInput();
  inputHandle_ = -1;
  memoryIn_ = bytes;
  fromMemory_ = true;
  in_ = countedFrom_ = bytes.data();
  inEnd_ = bytes.data() + bytes.size();
  pastEnd_ = bytes.empty() ? 1 : 0;
  updateInputFlags();
}

// Output goes to sink from offset 0, over anything it already holds. The last halves reach it only
// in closeBuffers, so it must live until then.
void Streams::writeTo(std::vector<uint8_t>* sink) {
  syncOutputCount();
  if (half_[0] == nullptr) {
    size_ = size_ != 0 ? size_ : MEMORY_OUTPUT_BLOCK;
    half_[0] = takeBlock(size_ + STREAM_BLOCK_EXTRA);
    half_[1] = takeBlock(size_ + STREAM_BLOCK_EXTRA);
    if (half_[0] == nullptr || half_[1] == nullptr) engine_.raiseError(ERR_NO_MEMORY);
    current_ = 0;
    out_ = outMark_ = half_[0];
    outEnd_ = out_ + size_;
  }
  memoryOut_ = sink;
  outputHandle_ = -1;
  written_ = writtenHigh_ = 0;
  syncOutput();
}

// ---- input

void Streams::updateInputFlags() {
  syncInput();
  plainGiveBack_ = inputMode_ != INPUT_FUNCTION_AND_UNGET && !trace_;
  // Bytes may come straight from the block only when nothing given back waits ahead of them and no
  // function or trace must see the call.
  plainInput_ = inputMode_ == INPUT_BUFFER && !trace_ && stackTop_ == 0;
  refreshFast();
}

void Streams::refreshFast() {
  syncInput();
  fastEnd_ = in_;
  if (!plainInput_ || inEnd_ - in_ <= 1 || progress_->counter + 1 >= progress_->step) return;
  // With 100 bytes left, a step of 50 and a count of 40, room is 9: nine bytes go the quick way
  // and the tenth reaches readBuffer, which ticks. Likewise the last byte of a block is held back,
  // so that readBuffer loads the next one.
  const uint64_t room = progress_->step - progress_->counter - 1;
  fastEnd_ = in_ + std::min<uint64_t>(static_cast<uint64_t>(inEnd_ - in_ - 1), room);
}

int Streams::getByteSlow() {
  syncInput();
  ++readCount_;
  int byte;
  if (inputMode_ == INPUT_FUNCTION_AND_UNGET) {
    byte = get_ ? get_() : -1;
  } else {
    byte = stackTop_ > 0 ? popGivenBack() : -1;
    // (an overflow buffer found empty over an empty stack gives nothing)
    if (byte < 0) byte = inputMode_ == INPUT_FUNCTION ? (get_ ? get_() : -1) : readBuffer();
  }
  countedFrom_ = in_;  // the byte taken here is counted already
  refreshFast();
  traceGet(byte);
  return byte;
}

// Returns the newest given-back byte. stackTop_ above stackLimit_ means the overflow buffer is in
// use, and it holds newer bytes than the stack. Once it is found empty it is closed, stackTop_
// falls back to the limit and the same call goes on with the stack.
int Streams::popGivenBack() {
  int byte = -1;
  if (stackTop_ > stackLimit_) {
    byte = engine_.buffers.popBufferByte(overflow_);
    if (byte < 0) {
      engine_.buffers.closeVirtualBuffer(overflow_);
      overflow_ = -1;
      stackTop_ = stackLimit_;
    }
  }
  if (byte < 0 && stackTop_ > 0) byte = stack_[--stackTop_];
  updateInputFlags();
  return byte;
}

int Streams::readBuffer() {
  if (pastEnd_ != 0 || in_ == inEnd_) {
    // The oldest builds ask the file again each time; the answer is the same.
    if (engine_.profile().rereadsAtEnd && inputHandle_ >= 0 && inBuffer_ != nullptr &&
        engine_.files.readFile(inputHandle_, inBuffer_, size_) < 0)
      engine_.raiseError(ERR_READ);
    if (pastEnd_ == 0) pastEnd_ = 1;
    // The first call past the end leaves 3 here and each later one adds 2, so a reader that
    // ignores -1 ends up raising WARN_INTERNAL.
    if (pastEnd_ < PAST_END_CAP) pastEnd_ += 2;
    if (pastEnd_ > PAST_END_WARNING) engine_.raiseError(WARN_INTERNAL);
    return -1;
  }
  if (++progress_->counter >= progress_->step) {
    progress_->counter = 0;
    progress_->tickProgress();
  }
  const int byte = *in_++;
  if (in_ == inEnd_) loadInput();
  return byte;
}

void Streams::loadInput() {
  fileBytes_ += size_;
  int32_t n = 0;
  if (inputHandle_ >= 0 && inBuffer_ != nullptr) {
    n = engine_.files.readFile(inputHandle_, inBuffer_, size_);
    if (n < 0) engine_.raiseError(ERR_READ);
  }
  if (n <= 0) {
    // The end met: the byte just taken is still returned.
    pastEnd_ = 1;
    return;
  }
  in_ = inBuffer_;
  inEnd_ = inBuffer_ + n;
}

int Streams::ungetByteSlow(int byte) {
  if (trace_ && traceGiveBack_) traceGiveBack_(byte);
  if (inputMode_ == INPUT_FUNCTION_AND_UNGET) {
    if (giveBack_) giveBack_(byte);
    return 0;
  }
  if (stackTop_ < stackLimit_) {
    stack_[stackTop_++] = static_cast<uint8_t>(byte);
  } else {
    if (overflow_ < 0) {
      overflow_ = engine_.buffers.openVirtualBuffer(PUSH_BACK_OVERFLOW);
      // Without it the byte would be lost and the reader would go wrong.
      if (overflow_ < 0) engine_.raiseError(ERR_NO_MEMORY);
      // Just a mark: stackTop_ stays at this value however many bytes go into the overflow buffer.
      stackTop_ = stackLimit_ + 1;
    }
    engine_.buffers.putBufferByte(byte, overflow_);
  }
  updateInputFlags();
  return 0;
}

// Goes through getByte, so given-back bytes and redirection apply as for single bytes. A short
// count, down to 0, marks the end.
int32_t Streams::getBytes(int, void* buffer, uint32_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t n = 0;
  for (int c; n < count && (c = getByte()) >= 0; ++n) p[n] = static_cast<uint8_t>(c);
  return static_cast<int32_t>(n);
}

// Bytes given back still go to the stack and are delivered before get is asked again; the block
// keeps its place for restoreInput.
void Streams::redirectInput(GetFunction get) {
  get_ = std::move(get);
  giveBack_ = nullptr;
  inputMode_ = INPUT_FUNCTION;
  updateInputFlags();
}

void Streams::redirectInputAndUnget(GetFunction get, GiveBackFunction giveBack) {
  get_ = std::move(get);
  giveBack_ = std::move(giveBack);
  inputMode_ = INPUT_FUNCTION_AND_UNGET;
  updateInputFlags();
}

void Streams::restoreInput() {
  inputMode_ = INPUT_BUFFER;
  updateInputFlags();
}

void Streams::setInputTrace(TraceFunction onGet, TraceFunction onGiveBack) {
  traceGet_ = std::move(onGet);
  traceGiveBack_ = std::move(onGiveBack);
  trace_ = true;
  updateInputFlags();
}

void Streams::clearInputTrace() {
  trace_ = false;
  updateInputFlags();
}

int Streams::rewindInput() {
  fileBytes_ = 0;
  syncInput();
  // Emptying the stack byte by byte also closes the overflow buffer and passes each dropped byte
  // to traceGet.
  while (stackTop_ > 0) {
    ++readCount_;
    traceGet(popGivenBack());
  }
  pastEnd_ = 0;
  updateInputFlags();
  if (fromMemory_) {
    in_ = countedFrom_ = memoryIn_.data();
    inEnd_ = in_ + memoryIn_.size();
    if (memoryIn_.empty()) pastEnd_ = 1;
    refreshFast();
    return 0;
  }
  if (inputHandle_ < 0 || inBuffer_ == nullptr) return 0;
  if (engine_.files.seekFile(inputHandle_, 0, 0) < 0) return ERR_READ;
  const int32_t n = engine_.files.readFile(inputHandle_, inBuffer_, size_);
  if (n < 0) return ERR_READ;
  fileBytes_ += size_;
  in_ = countedFrom_ = inBuffer_;
  inEnd_ = inBuffer_ + n;
  if (n == 0) pastEnd_ = 1;
  refreshFast();
  return 0;
}

// ---- output

void Streams::syncOutput() {
  if (redirected_ || half_[0] == nullptr || (outputHandle_ < 0 && memoryOut_ == nullptr)) {
    // Every call takes the long way (to the hooks, or to nowhere).
    outLimit_ = out_;
    outStart_ = out_;
  } else {
    // One cell short of the end, so that the byte filling a half goes through putByteSlow, where
    // the halves change over.
    outLimit_ = outEnd_ - 1;
    outStart_ = half_[current_];
  }
}

int Streams::putByteSlow(uint8_t byte) {
  if (redirected_) {
    if (put_) put_(byte);
    return 0;
  }
  // No output at all: nothing can take the byte.
  if (half_[0] == nullptr || (outputHandle_ < 0 && memoryOut_ == nullptr)) return 0;
  *out_++ = byte;
  if (out_ == outEnd_) {
    syncOutputCount();
    halfFull();
    outMark_ = out_;
  }
  syncOutput();
  return 0;
}

void Streams::halfFull() {
  // The half just filled stays in memory until the next one fills, so the
  // file is always one full half behind what was put.
  const int other = 1 - current_;
  // With halves of 4096, byte 4096 only marks the first half pending; byte 8192 writes it and
  // leaves the second pending.
  if (pending_[other]) {
    pending_[other] = false;
    writeHalf(other, size_);
  }
  pending_[current_] = true;
  current_ = other;
  out_ = half_[current_];
  outEnd_ = out_ + size_;
}

void Streams::writeHalf(int half, uint32_t length) {
  writeBlock(outputHandle_, half_[half], length);
  written_ += length;
  writtenHigh_ = std::max(writtenHigh_, written_);
}

int32_t Streams::writeBlock(int handle, const uint8_t* block, uint32_t length) {
  if (memoryOut_ != nullptr && handle < 0) {
    // Grown only when needed: after a half was read back, its place is written over.
    if (memoryOut_->size() < written_ + length) memoryOut_->resize(written_ + length);
    std::memcpy(memoryOut_->data() + written_, block, length);
    return static_cast<int32_t>(length);
  }
  const int32_t n = engine_.files.writeFile(handle, block, length);
  if (n < 0) engine_.raiseError(ERR_WRITE);
  else if (static_cast<uint32_t>(n) < length) engine_.raiseError(ERR_DISK_FULL);
  return n;
}

// Brings the last written half back into memory and moves written_ back by its size. Gives false
// when less than a full half has been written, or when the file cannot be read and repositioned.
bool Streams::readBackHalf(int half) {
  if (memoryOut_ != nullptr) {
    if (written_ < size_) return false;
    written_ -= size_;
    std::memcpy(half_[half], memoryOut_->data() + written_, size_);
    return true;
  }
  FileLayer& files = engine_.files;
  const int64_t here = files.seekFile(outputHandle_, 0, 1);
  if (here < static_cast<int64_t>(size_)) return false;
  const int64_t start = files.seekFile(outputHandle_, -static_cast<int64_t>(size_), 1);
  const int32_t n = start < 0 ? -1 : files.readFile(outputHandle_, half_[half], size_);
  // The half is written again over the same place.
  if (n != static_cast<int32_t>(size_) || files.seekFile(outputHandle_, start, 0) != start) {
    files.seekFile(outputHandle_, here, 0);
    return false;
  }
  written_ -= size_;
  return true;
}

int Streams::unputByteSlow() {
  if (redirected_) return takeBack_ ? takeBack_() : -1;
  syncOutputCount();
  if (writeCount_ == 0 || half_[0] == nullptr) return -1;
  if (out_ == half_[current_]) {
    // The current half is empty: step back into the other one.
    const int other = 1 - current_;
    if (pending_[other]) {
      pending_[other] = false;  // still in memory, as it was
    } else if (engine_.link.active) {
      // The caller has taken that half: bytes put again would reach it twice.
      return -1;
    } else if (!readBackHalf(other)) {
      // Nothing is lost: the file is where it was and the output goes on.
      return -1;
    }
    current_ = other;
    outEnd_ = half_[current_] + size_;
    // A half that was full is entered at its end, so the next step back yields its last byte;
    // outMark_ moves too, so the jump is not counted.
    out_ = outMark_ = outEnd_;
  }
  --out_;
  const int byte = *out_;
  syncOutput();
  return byte;
}

int32_t Streams::putBytes(int, const void* buffer, uint32_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (uint32_t i = 0; i < count; ++i) putByte(p[i]);
  return static_cast<int32_t>(count);
}

// While redirected, the halves keep what they hold, and after restoreOutput new bytes go on behind
// it.
void Streams::redirectOutput(PutFunction put, TakeBackFunction takeBack) {
  put_ = std::move(put);
  takeBack_ = std::move(takeBack);
  redirected_ = true;
  syncOutput();
}

void Streams::restoreOutput() {
  redirected_ = false;
  syncOutput();
}

}  // namespace vxr::conv
