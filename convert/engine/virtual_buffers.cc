#include "convert/engine/virtual_buffers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "convert/engine/engine.h"

namespace vxr::conv {

namespace {
constexpr uint32_t BLOCK_EXTRA = 16;
constexpr uint32_t MIN_SIZE = 2;  // one byte a page: anything smaller has no page at all
constexpr const char* UNINITIALIZED_TEXT = "\r\nError - Using an unintialized buffer\r\n";

std::string spillFileName(const std::string& directory, uint32_t counter) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "QJ%06u.TMP", static_cast<unsigned>(counter % SPILL_NAMES));
  return directory + digits;
}
}  // namespace

VirtualBuffers::~VirtualBuffers() {
  closeSpill();
  for (VirtualBufferHead& b : slots_)
    if (b.data != nullptr && !b.spillName.empty()) engine_.files.deleteFile(b.spillName.c_str());
}

bool VirtualBuffers::checkSlot(int slot) {
  if (valid(slot)) return true;
  if (engine_.profile().diagnostic) engine_.console().write(UNINITIALIZED_TEXT);
  return false;
}

int VirtualBuffers::createVirtualBuffer(uint32_t size) {
  if (count_ >= VIRTUAL_BUFFER_SLOTS) return -1;
  size = std::clamp(size, MIN_SIZE, VIRTUAL_BUFFER_MAX);
  void* block = nullptr;
  int64_t granted = size;
  for (; granted >= MIN_SIZE; granted -= VIRTUAL_BUFFER_STEP) {
    block = engine_.memory.allocMemory(static_cast<size_t>(granted) + BLOCK_EXTRA);
    if (block != nullptr) break;
  }
  if (block == nullptr) return -1;
  int slot = 0;
  while (slots_[slot].data != nullptr) ++slot;
  VirtualBufferHead& b = slots_[slot];
  b = VirtualBufferHead{};
  b.data = static_cast<uint8_t*>(block);
  b.pageSize = static_cast<uint32_t>(granted) / 2;
  b.capacity = 2 * b.pageSize;
  ++count_;
  return slot;
}

// ---- the one spill handle

void VirtualBuffers::closeSpill() {
  if (spillHandle_ >= 0) engine_.files.closeFile(spillHandle_);
  spillHandle_ = -1;
  spillPosition_ = 0;
  lastUser_ = -1;
}

void VirtualBuffers::afterSpillAccess() {
  // A linked caller may run for long between calls: keep no handle open.
  if (engine_.link.active) closeSpill();
}

void VirtualBuffers::useSpillFile(int slot, VirtualBufferHead& b) {
  if (lastUser_ == slot && spillHandle_ >= 0) return;
  closeSpill();
  const int h = engine_.files.reopenFile(b.spillName.c_str());
  if (h < 0) engine_.raiseError(ERR_OPEN_TARGET);
  spillHandle_ = h;
  lastUser_ = slot;
}

void VirtualBuffers::seekSpill(uint64_t position) {
  if (spillPosition_ == position) return;
  if (engine_.files.seekFile(spillHandle_, static_cast<int64_t>(position), 0) < 0) engine_.raiseError(ERR_SEEK);
  spillPosition_ = position;
}

std::string VirtualBuffers::nextSpillName(const std::string& directory) {
  return spillFileName(directory, nameCounter_++);
}

void VirtualBuffers::spillSecondPage(int slot, VirtualBufferHead& b) {
  if (b.spillName.empty()) {
    if (spillHandle_ >= 0) closeSpill();
    // Created new and exclusive: a name someone else holds is skipped, never
    // opened, and a directory we cannot write ends the run rather than a
    // million tries.
    const std::string directory = splitPath(engine_.options.targetName, PathPart::DIRECTORY);
    int h = -1;
    for (uint32_t tries = 0; h < 0; ++tries) {
      if (tries == SPILL_NAMES) engine_.raiseError(ERR_OPEN_TARGET);
      const std::string name = nextSpillName(directory);
      bool exists = false;
      h = engine_.files.createNewFile(name.c_str(), &exists);
      if (h >= 0) b.spillName = name;
      else if (!exists) engine_.raiseError(ERR_OPEN_TARGET);
    }
    spillHandle_ = h;
    spillPosition_ = 0;
    lastUser_ = slot;
  } else {
    useSpillFile(slot, b);
    seekSpill(static_cast<uint64_t>(b.pagesSpilled) * b.pageSize);
  }
  const int32_t n = engine_.files.writeFile(spillHandle_, b.data + b.pageSize, b.pageSize);
  if (n < 0) engine_.raiseError(ERR_WRITE);
  // A short write is a full disk: the page would be lost.
  if (static_cast<uint32_t>(n) < b.pageSize) engine_.raiseError(ERR_DISK_FULL);
  spillPosition_ += static_cast<uint32_t>(n);
  lastUser_ = slot;
  afterSpillAccess();
}

void VirtualBuffers::readSpilledPage(int slot, VirtualBufferHead& b, uint32_t page, uint8_t* into) {
  useSpillFile(slot, b);
  seekSpill(static_cast<uint64_t>(page) * b.pageSize);
  const int32_t n = engine_.files.readFile(spillHandle_, into, b.pageSize);
  // A page that does not come back whole would hand out bytes never put.
  if (n < 0 || static_cast<uint32_t>(n) != b.pageSize) engine_.raiseError(ERR_READ);
  spillPosition_ += static_cast<uint32_t>(n);
}

void VirtualBuffers::dropSpillFile(int slot, VirtualBufferHead& b) {
  if (lastUser_ == slot) closeSpill();
  if (!b.spillName.empty()) engine_.files.deleteFile(b.spillName.c_str());
  b.spillName.clear();
  b.pagesSpilled = b.pagesReadBack = 0;
}

// Every spilled page is back: the file stays for the buffer's next spill,
// which writes from its start again (a buffer that fills a page at a time,
// such as a page of text, would otherwise make and delete a file each time).
void VirtualBuffers::spillReadBack(VirtualBufferHead& b) { b.pagesSpilled = b.pagesReadBack = 0; }

// ---- bytes

int VirtualBuffers::putBufferByteSlow(int byte, int slot) {
  if (!checkSlot(slot)) return -1;
  VirtualBufferHead& b = slots_[slot];
  if (++b.writePosition < b.capacity) {
    b.data[b.writePosition] = static_cast<uint8_t>(byte);
    return 0;
  }
  spillSecondPage(slot, b);
  ++b.pagesSpilled;
  b.writePosition = b.pageSize;
  b.data[b.writePosition] = static_cast<uint8_t>(byte);
  return 0;
}

int VirtualBuffers::putBufferBytes(int slot, const void* memory, uint32_t count) {
  const auto* p = static_cast<const uint8_t*>(memory);
  for (uint32_t i = 0; i < count; ++i)
    if (putBufferByte(p[i], slot) < 0) return -1;
  return 0;
}

int VirtualBuffers::getBufferByteSlow(int slot) {
  if (!checkSlot(slot)) return -1;
  VirtualBufferHead& b = slots_[slot];
  if (b.hasOverflow) {
    const int c = popBufferByte(b.overflow);
    if (c >= 0) return c;
    closeVirtualBuffer(b.overflow);
    b.hasOverflow = false;
    b.overflow = -1;
  }
  if (b.writePosition <= b.readPosition) {
    spillReadBack(b);
    b.writePosition = b.readPosition = 0;
    return -1;
  }
  if (++b.readPosition < b.pageSize) return b.data[b.readPosition];
  if (b.pagesSpilled <= b.pagesReadBack) {
    // The first page is used up and nothing waits on disk: the second page
    // moves to the front.
    std::memmove(b.data, b.data + b.pageSize, b.writePosition - b.pageSize + 1);
    b.writePosition -= b.pageSize;
    b.readPosition = 0;
    return b.data[0];
  }
  readSpilledPage(slot, b, b.pagesReadBack, b.data);
  ++b.pagesReadBack;
  b.readPosition = 0;
  if (b.pagesReadBack == b.pagesSpilled) spillReadBack(b);
  afterSpillAccess();
  return b.data[0];
}

uint32_t VirtualBuffers::getBufferBytes(int slot, void* memory, uint32_t count) {
  auto* p = static_cast<uint8_t*>(memory);
  uint32_t n = 0;
  for (int c; n < count && (c = getBufferByte(slot)) >= 0; ++n) p[n] = static_cast<uint8_t>(c);
  return n;
}

int VirtualBuffers::popBufferByte(int slot) {
  if (!valid(slot)) return -1;
  VirtualBufferHead& b = slots_[slot];
  if (b.writePosition <= b.readPosition) {
    if (!b.hasOverflow) return -1;
    // What was given back is read before the rest, so its first byte in is
    // the last of all.
    const int c = getBufferByte(b.overflow);
    if (c < 0 || bufferLength(b.overflow) == 0) {
      closeVirtualBuffer(b.overflow);
      b.hasOverflow = false;
      b.overflow = -1;
    }
    return c;
  }
  const int c = b.data[b.writePosition];
  const bool firstOfSecondPage = b.writePosition == b.pageSize;
  --b.writePosition;
  if (firstOfSecondPage && b.pagesSpilled > b.pagesReadBack) {
    --b.pagesSpilled;
    readSpilledPage(slot, b, b.pagesSpilled, b.data + b.pageSize);
    b.writePosition = b.capacity - 1;
    if (b.pagesSpilled == b.pagesReadBack) spillReadBack(b);
    afterSpillAccess();
  }
  return c;
}

int VirtualBuffers::popBufferBytes(int slot, void* memory, uint32_t count) {
  auto* p = static_cast<uint8_t*>(memory);
  for (uint32_t i = 0; i < count; ++i) p[i] = static_cast<uint8_t>(popBufferByte(slot));
  return 0;
}

int VirtualBuffers::ungetBufferByte(int byte, int slot) {
  if (!valid(slot)) return -1;
  VirtualBufferHead& b = slots_[slot];
  if (!b.hasOverflow && b.readPosition > 0) {
    b.data[b.readPosition--] = static_cast<uint8_t>(byte);
    return 0;
  }
  if (!b.hasOverflow) {
    const int overflow = createVirtualBuffer(std::clamp(b.pageSize, OVERFLOW_MIN, OVERFLOW_MAX));
    // Without room for it the byte would be lost.
    if (overflow < 0) engine_.raiseError(ERR_NO_MEMORY);
    b.overflow = overflow;
    b.hasOverflow = true;
  }
  return putBufferByte(byte, b.overflow);
}

uint32_t VirtualBuffers::bufferLength(int slot) const {
  if (!valid(slot)) return 0;
  const VirtualBufferHead& b = slots_[slot];
  uint32_t n = (b.pagesSpilled - b.pagesReadBack) * b.pageSize + b.writePosition - b.readPosition;
  // Bytes given back are held too.
  if (b.hasOverflow) n += bufferLength(b.overflow);
  return n;
}

// ---- closing

int VirtualBuffers::closeVirtualBuffer(int slot) {
  if (!checkSlot(slot)) return engine_.profile().diagnostic ? -1 : 0;
  VirtualBufferHead& b = slots_[slot];
  if (b.hasOverflow && valid(b.overflow)) closeVirtualBuffer(b.overflow);
  if (!b.spillName.empty()) dropSpillFile(slot, b);
  if (lastUser_ == slot) closeSpill();
  engine_.memory.freeMemory(b.data);
  b = VirtualBufferHead{};
  --count_;
  return 0;
}

int VirtualBuffers::closeAllVirtualBuffers() {
  if (count_ == 0) return 0;
  // Each slot on its own: an overflow buffer is freed where it stands, not
  // through its owner, so the order of the slots does not matter.
  for (int slot = 0; slot < VIRTUAL_BUFFER_SLOTS; ++slot) {
    VirtualBufferHead& b = slots_[slot];
    if (b.data == nullptr) continue;
    if (!b.spillName.empty()) dropSpillFile(slot, b);
    engine_.memory.freeMemory(b.data);
    b = VirtualBufferHead{};
  }
  closeSpill();
  count_ = 0;
  return 0;
}

int VirtualBuffers::makeTempName(const char* path, std::string& name) {
  const std::string directory = splitPath(path != nullptr ? path : "", PathPart::DIRECTORY);
  for (uint32_t tries = 0; tries < SPILL_NAMES; ++tries) {
    std::string candidate = nextSpillName(directory);
    if (engine_.files.fileExists(candidate.c_str()) != 0) {
      name = std::move(candidate);
      return 0;
    }
  }
  return -1;
}

}  // namespace vxr::conv
