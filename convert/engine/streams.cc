#include "convert/engine/streams.h"

#include "convert/engine/engine.h"

namespace vxr::conv {

namespace {
constexpr uint32_t MEMORY_OUTPUT_BLOCK = 4096;
}

int Streams::openBuffers(int input, int output, uint32_t size) {
  if (engine_.link.active) size = LINK_BUFFER_SIZE;
  if (size == 0) return ERR_NO_MEMORY;
  inputHandle_ = input;
  outputHandle_ = output;
  inBuffer_.assign(size, 0);
  outBuffer_.assign(size, 0);
  out_ = outBuffer_.data();
  outEnd_ = out_ + outBuffer_.size();
  in_ = inEnd_ = inBuffer_.data();
  back_.clear();
  if (input >= 0) {
    const int32_t n = engine_.files.readFile(input, inBuffer_.data(), size);
    if (n < 0) return ERR_READ;
    inEnd_ = inBuffer_.data() + n;
  }
  return 0;
}

void Streams::readFrom(std::span<const uint8_t> bytes) {
  inputHandle_ = -1;
  back_.clear();
  in_ = bytes.data();
  inEnd_ = bytes.data() + bytes.size();
}

void Streams::writeTo(std::vector<uint8_t>* sink) {
  memoryOut_ = sink;
  outputHandle_ = -1;
  outBuffer_.assign(MEMORY_OUTPUT_BLOCK, 0);
  out_ = outBuffer_.data();
  outEnd_ = out_ + outBuffer_.size();
}

int Streams::refill() {
  if (inputHandle_ < 0 || inBuffer_.empty()) return -1;
  const int32_t n = engine_.files.readFile(inputHandle_, inBuffer_.data(), static_cast<uint32_t>(inBuffer_.size()));
  if (n < 0) engine_.raiseError(ERR_READ);
  if (n <= 0) {
    in_ = inEnd_ = inBuffer_.data();
    return -1;
  }
  in_ = inBuffer_.data();
  inEnd_ = in_ + n;
  return *in_++;
}

void Streams::flush() {
  const auto pending = static_cast<uint32_t>(out_ - outBuffer_.data());
  out_ = outBuffer_.data();
  if (pending == 0) return;
  if (memoryOut_ != nullptr) {
    memoryOut_->insert(memoryOut_->end(), outBuffer_.data(), outBuffer_.data() + pending);
    return;
  }
  if (outputHandle_ < 0) return;  // no output: bytes are dropped
  const int32_t n = engine_.files.writeFile(outputHandle_, outBuffer_.data(), pending);
  if (n < 0) engine_.raiseError(ERR_WRITE);
  else if (static_cast<uint32_t>(n) < pending) engine_.raiseError(ERR_DISK_FULL);
}

void Streams::flushAndPut(uint8_t byte) {
  if (outBuffer_.empty()) {
    // Nothing opened: keep the byte in memory so nothing is lost silently.
    outBuffer_.assign(MEMORY_OUTPUT_BLOCK, 0);
    out_ = outBuffer_.data();
    outEnd_ = out_ + outBuffer_.size();
  } else {
    out_ = outEnd_;
    flush();
  }
  *out_++ = byte;
}

int Streams::closeBuffers() {
  if (!outBuffer_.empty()) flush();
  outBuffer_.clear();
  outBuffer_.shrink_to_fit();
  out_ = outEnd_ = nullptr;
  inBuffer_.clear();
  inBuffer_.shrink_to_fit();
  in_ = inEnd_ = nullptr;
  back_.clear();
  return 0;
}

}  // namespace vxr::conv
