/*
 * Keeps a chain of blocks in arena memory, each headed by a one-paragraph MCB whose size leads to
 * the next. init() lays down the first block; allocate(), release(), resize() and largest_free()
 * run check() before they walk, since a program can overwrite the headers. Freed neighbours are
 * not joined on release but by merge_free() during later walks.
 */
#include "platform/dos/mcb_chain.h"

namespace vxr::dos {

namespace {
constexpr uint8_t MCB_MORE = 'M';
constexpr uint8_t MCB_LAST = 'Z';
}  // namespace

McbChain::Mcb McbChain::get(uint16_t mcb) const {
  uint32_t a = uint32_t(mcb) << 4;
  return {arena_.rd8(a), arena_.rd16(a + 1), arena_.rd16(a + 3)};
}

void McbChain::put(uint16_t mcb, const Mcb& m) {
  uint32_t a = uint32_t(mcb) << 4;
  arena_.wr8(a, m.sig);
  arena_.wr16(a + 1, m.owner);
  arena_.wr16(a + 3, m.size);
}

// The MCB itself takes one paragraph, so paras must be at least 1: init(0x1000, 0x9000) gives a
// block of 0x8FFF whose end is 0xA000.
void McbChain::init(uint16_t first, uint16_t paras) {
  first_ = first;
  paras_ = paras;
  for (uint32_t i = 0; i < 16; ++i) arena_.wr8((uint32_t(first) << 4) + i, 0);
  put(first, {MCB_LAST, 0, uint16_t(paras - 1)});
}

bool McbChain::check() const {
  if (!paras_) return false;
  uint32_t mcb = first_;
  const uint32_t end = uint32_t(first_) + paras_;
  for (;;) {
    Mcb m = get(uint16_t(mcb));
    // Summed in 32 bits so that a corrupt size cannot wrap back into the chain. Each step moves up
    // by at least one paragraph, so the walk ends.
    uint32_t next = mcb + 1 + m.size;
    if (next > end) return false;
    if (m.sig == MCB_LAST) return next == end;
    if (m.sig != MCB_MORE || next == end) return false;
    mcb = next;
  }
}

// The caller must have checked the chain and know that the block at mcb may grow. Each join also
// gains the MCB swallowed: sizes 10 and 5 make 16.
void McbChain::merge_free(uint16_t mcb) {
  Mcb m = get(mcb);
  while (m.sig == MCB_MORE) {
    uint16_t next = uint16_t(mcb + 1 + m.size);
    Mcb n = get(next);
    if (n.owner != 0) break;
    m.size = uint16_t(m.size + 1 + n.size);
    // Taking over the signature keeps the end mark when the block joined was the last.
    m.sig = n.sig;
  }
  put(mcb, m);
}

Result<uint16_t> McbChain::allocate(uint16_t paras, uint16_t owner) {
  if (!check()) return {ERR_MCB_DESTROYED, 0};
  uint16_t largest = 0;
  uint16_t mcb = first_;
  for (;;) {
    Mcb m = get(mcb);
    if (m.owner == 0) {
      merge_free(mcb);
      m = get(mcb);
      if (m.size >= paras) {
        if (m.size > paras) {
          // The remainder needs a paragraph for its own MCB: 40 out of 100 leaves a free block of
          // 59, and 99 out of 100 leaves one of size 0. It inherits the old signature before this
          // block becomes 'M'.
          uint16_t rest = uint16_t(mcb + 1 + paras);
          put(rest, {m.sig, 0, uint16_t(m.size - paras - 1)});
          m.sig = MCB_MORE;
          m.size = paras;
        }
        m.owner = owner;
        put(mcb, m);
        return {ERR_NONE, uint16_t(mcb + 1)};
      }
      if (m.size > largest) largest = m.size;
    }
    if (m.sig == MCB_LAST) return {ERR_NO_MEMORY, largest};
    mcb = uint16_t(mcb + 1 + m.size);
  }
}

Status McbChain::release(uint16_t seg) {
  if (!check()) return {ERR_MCB_DESTROYED};
  for (uint16_t mcb = first_;;) {
    Mcb m = get(mcb);
    if (mcb + 1 == seg) {
      // Releasing a block twice is an error, not a no-op.
      if (m.owner == 0) return {ERR_INVALID_BLOCK};
      m.owner = 0;
      put(mcb, m);
      return {};
    }
    if (m.sig == MCB_LAST) return {ERR_INVALID_BLOCK};
    mcb = uint16_t(mcb + 1 + m.size);
  }
}

Result<uint16_t> McbChain::resize(uint16_t seg, uint16_t paras) {
  if (!check()) return {ERR_MCB_DESTROYED, 0};
  uint16_t mcb = first_;
  for (;;) {
    Mcb m = get(mcb);
    if (mcb + 1 == seg && m.owner != 0) break;
    if (m.sig == MCB_LAST) return {ERR_INVALID_BLOCK, 0};
    mcb = uint16_t(mcb + 1 + m.size);
  }
  // Take in the free blocks behind, then cut back to the size asked for.
  Mcb m = get(mcb);
  // The owner is set aside while the block is joined as a free one, and put back before the result
  // is known, so a failed resize still leaves the block allocated.
  uint16_t owner = m.owner;
  m.owner = 0;
  put(mcb, m);
  merge_free(mcb);
  m = get(mcb);
  m.owner = owner;
  uint16_t room = m.size;
  // With a block of 10 and a free 5 behind it, room is 16. Asking for 12 leaves a free block of 3;
  // asking for 20 gives 16 and error 8.
  uint16_t want = paras <= room ? paras : room;
  if (m.size > want) {
    uint16_t rest = uint16_t(mcb + 1 + want);
    put(rest, {m.sig, 0, uint16_t(m.size - want - 1)});
    m.sig = MCB_MORE;
    m.size = want;
  }
  put(mcb, m);
  if (paras > room) return {ERR_NO_MEMORY, room};
  return {ERR_NONE, paras};
}

Result<uint16_t> McbChain::largest_free() {
  if (!check()) return {ERR_MCB_DESTROYED, 0};
  uint16_t largest = 0;
  for (uint16_t mcb = first_;;) {
    Mcb m = get(mcb);
    if (m.owner == 0) {
      // Joining first makes neighbouring free blocks count as one, so this query rewrites MCBs.
      merge_free(mcb);
      m = get(mcb);
      if (m.size > largest) largest = m.size;
    }
    if (m.sig == MCB_LAST) return {ERR_NONE, largest};
    mcb = uint16_t(mcb + 1 + m.size);
  }
}

uint16_t McbChain::size_of(uint16_t seg) const {
  // seg may equal end(): a last block of size 0 has its MCB in the final paragraph.
  if (seg <= first_ || seg > end()) return 0;
  Mcb m = get(uint16_t(seg - 1));
  return (m.sig == MCB_MORE || m.sig == MCB_LAST) ? m.size : 0;
}

// seg must be a block's segment, as nothing is checked here. Owner 0 would mark the block free.
void McbChain::set_owner(uint16_t seg, uint16_t owner) {
  Mcb m = get(uint16_t(seg - 1));
  m.owner = owner;
  put(uint16_t(seg - 1), m);
}

// The name fills bytes 8 to 15 of the MCB, which put() leaves alone, and needs no terminating
// zero.
void McbChain::set_name(uint16_t seg, const char name[8]) {
  arena_.write((uint32_t(seg - 1) << 4) + 8, name, 8);
}

}  // namespace vxr::dos
