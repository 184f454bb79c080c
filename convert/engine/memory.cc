/*
 * Hands out heap blocks and counts the bytes in use. live_ holds each block until it is freed and
 * decides whether an address may be released; table_ is a second, bounded list, kept when the
 * profile asks for it, of blocks to report and free at exit. Diagnostic blocks carry guard bytes,
 * so their address differs from what malloc returned, and freeing looks up the base in live_.
 */
#include "convert/engine/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "convert/engine/engine.h"

namespace vxr::conv {

namespace {
constexpr size_t GUARD_BYTES = 6;
constexpr size_t TABLE_BYTES = MemoryLayer::MAX_RECORDED_BLOCKS * 2;  // near pointers
}  // namespace

MemoryLayer::~MemoryLayer() {
  // Whatever is still live goes as the process would have taken it.
  for (auto& [block, b] : live_) std::free(b.base);
}

void* MemoryLayer::take(size_t size, bool guarded) {
  const size_t total = size + (guarded ? GUARD_BYTES : 0);
  // Comparing total with the limit first keeps limit_ - total from wrapping below zero.
  if (limit_ != 0 && (total > limit_ || inUse_ > limit_ - total)) return nullptr;
  // malloc(0) may return nullptr, which would look like a lack of memory.
  auto* base = static_cast<uint8_t*>(std::malloc(total == 0 ? 1 : total));
  if (base == nullptr) return nullptr;
  uint8_t* block = base;
  if (guarded) {
    base[0] = 0xFF;
    base[1] = 0xFF;
    base[2] = static_cast<uint8_t>(size >> 8);
    base[3] = static_cast<uint8_t>(size);
    block = base + 4;
    block[size] = 0xFF;
    block[size + 1] = 0xFF;
  }
  live_.emplace(block, Block{base, size, guarded});
  inUse_ += total;
  return block;
}

void MemoryLayer::release(void* block) {
  auto it = live_.find(block);
  inUse_ -= it->second.size + (it->second.guarded ? GUARD_BYTES : 0);
  std::free(it->second.base);
  live_.erase(it);
}

bool MemoryLayer::guardsHold(const Block& b, const uint8_t* block) const {
  return b.base[0] == 0xFF && b.base[1] == 0xFF && block[b.size] == 0xFF && block[b.size + 1] == 0xFF;
}

void MemoryLayer::recordBlock(void* block) {
  // The table's 700 bytes are charged at the first request, even a failed one that passes nullptr.
  if (!tableMade_) {
    if (limit_ != 0 && (TABLE_BYTES > limit_ || inUse_ > limit_ - TABLE_BYTES))
      engine_.exitConversion(ERR_NO_MEMORY);
    inUse_ += TABLE_BYTES;
    table_.reserve(MAX_RECORDED_BLOCKS);
    tableMade_ = true;
  }
  if (block != nullptr && table_.size() < MAX_RECORDED_BLOCKS) table_.push_back(block);
}

int MemoryLayer::forgetBlock(void* block) {
  auto it = std::find(table_.begin(), table_.end(), block);
  if (it == table_.end()) {
    engine_.reportDebugError(DIAG_BAD_FREE);
    return -1;
  }
  table_.erase(it);
  return 0;
}

void* MemoryLayer::allocMemory(size_t size) {
  const EngineProfile& p = engine_.profile();
  void* block = take(size, p.diagnostic);
  if (block == nullptr && p.diagnostic) engine_.reportDebugError(ERR_NO_MEMORY);
  if (p.blockTable) recordBlock(block);
  return block;
}

int MemoryLayer::freeMemory(void* block) {
  const EngineProfile& p = engine_.profile();
  auto it = live_.find(block);
  if (p.diagnostic && it != live_.end() && it->second.guarded) {
    auto* b = static_cast<uint8_t*>(block);
    // Checked before either list changes, so a damaged block stays in live_ and the destructor
    // still frees it if nothing else does.
    if (!guardsHold(it->second, b)) {
      engine_.reportDebugError(DIAG_BAD_FREE);
      return -1;  // a damaged block is left alone
    }
    std::memset(b, 0x11, it->second.size);
  }
  int result = 0;
  if (p.blockTable) result = forgetBlock(block);
  if (it != live_.end()) release(block);
  else result = -1;  // never ours: nothing to free
  return result;
}

void* MemoryLayer::nearAlloc(size_t size) { return take(size, false); }

void MemoryLayer::nearFree(void* block) {
  if (live_.count(block) != 0) release(block);
}

int MemoryLayer::freeAllMemory() {
  if (!engine_.profile().blockTable) return 0;
  if (!table_.empty()) {
    engine_.reportDebugError(DIAG_BLOCKS_LEFT);
    // nearFree can release a recorded block without taking it off table_, hence the test against
    // live_.
    for (void* block : table_)
      if (live_.count(block) != 0) release(block);
    table_.clear();
  }
  if (tableMade_) {
    inUse_ -= TABLE_BYTES;
    table_.shrink_to_fit();
    tableMade_ = false;
  }
  return 0;
}

}  // namespace vxr::conv
