// Shrink: LZW over 9- to 13-bit codes. Code 256 is a control code followed by
// 1 (one bit wider) or 2 (partial clear: every string that is no other
// string's prefix is dropped). New strings take the lowest free code.
#include "zip/engine/decoders.h"
#include "zip/engine/zip_messages.h"

#include <cstring>

namespace vxr::zip {

namespace {

constexpr uint16_t FREE = 0xFFFF;     // parent of an unused code
constexpr uint16_t ROOT = 256;        // parent of a literal
constexpr unsigned FIRST_FREE = 257;
constexpr unsigned MAX_WIDTH = 13;

void partial_clear(DecoderWorkspace& ws) {
  auto& t = ws.shrink;
  std::memset(t.has_child, 0, sizeof t.has_child);
  for (unsigned c = FIRST_FREE; c < SHRINK_CODES; ++c) {
    uint16_t p = t.parent[c];
    if (p != FREE && p >= FIRST_FREE) t.has_child[p] = 1;
  }
  for (unsigned c = FIRST_FREE; c < SHRINK_CODES; ++c)
    if (!t.has_child[c]) t.parent[c] = FREE;
}

}  // namespace

uint16_t unshrink_member(ByteSource& in, ByteSink& out, uint32_t size, DecoderWorkspace& ws) {
  auto& t = ws.shrink;
  for (unsigned c = 0; c < 256; ++c) {
    t.parent[c] = ROOT;
    t.value[c] = uint8_t(c);
  }
  t.parent[256] = ROOT;
  for (unsigned c = FIRST_FREE; c < SHRINK_CODES; ++c) t.parent[c] = FREE;

  Window w;
  w.init(ws.window, WINDOW_SIZE, 0, false, 0, out);
  BitReader br(in);
  if (size == 0) return ZIP_OK;

  unsigned width = 9;
  uint32_t prev = br.take(width);
  if (br.exhausted()) return ZIP_OK;
  if (prev > 255) return ZIP_MSG_BAD_DECODE_TABLE;  // the first code must be a byte
  w.put(uint8_t(prev));
  unsigned free_code = FIRST_FREE;

  while (w.total() < size) {
    uint32_t code = br.take(width);
    if (br.exhausted()) break;
    if (code == 256) {
      uint32_t control = br.take(width);
      if (br.exhausted()) break;
      if (control == 1) {
        if (width == MAX_WIDTH) return ZIP_MSG_BAD_DECODE_TABLE;
        ++width;
      } else if (control == 2) {
        partial_clear(ws);
        free_code = FIRST_FREE;
      }
      continue;
    }

    // A free code is the string about to be added: the previous string and
    // its own first byte. Spell the string backwards from its last byte.
    const bool pending = t.parent[code] == FREE;
    unsigned sp = SHRINK_CODES;
    if (pending) --sp;
    unsigned cur = pending ? prev : code;
    while (cur >= FIRST_FREE) {
      // A chain through a free code, or longer than the table, cannot come
      // from an encoder.
      if (t.parent[cur] == FREE || sp == 1) return ZIP_MSG_BAD_DECODE_TABLE;
      t.stack[--sp] = t.value[cur];
      cur = t.parent[cur];
    }
    t.stack[--sp] = uint8_t(cur);
    const uint8_t first = t.stack[sp];
    if (pending) t.stack[SHRINK_CODES - 1] = first;
    for (unsigned i = sp; i < SHRINK_CODES; ++i) w.put(t.stack[i]);

    while (free_code < SHRINK_CODES && t.parent[free_code] != FREE) ++free_code;
    if (free_code < SHRINK_CODES) {
      t.parent[free_code] = uint16_t(prev);
      t.value[free_code] = first;
      ++free_code;
    }
    prev = code;
  }
  w.flush();
  return ZIP_OK;
}

}  // namespace vxr::zip
