// Implode: literals and matches coded with Shannon-Fano trees (two or three)
// into a 4 KB or 8 KB window. Each tree is sent as run-length-coded bit
// lengths; the codes follow from the lengths as the format defines.
#include "zip/engine/decode_table.h"
#include "zip/engine/decoders.h"
#include "zip/engine/zip_layout.h"
#include "zip/engine/zip_messages.h"

namespace vxr::zip {

namespace {

constexpr uint16_t END_OF_INPUT = 1;

uint16_t read_tree(BitReader& br, unsigned n, uint32_t* table, size_t capacity, unsigned root_bits) {
  uint8_t lengths[256];
  unsigned bytes = br.take(8) + 1;
  if (br.exhausted()) return END_OF_INPUT;
  if (bytes - 1 >= n) return ZIP_MSG_BAD_DECODE_TABLE;
  unsigned k = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    unsigned b = br.take(8);
    unsigned len = (b & 0x0F) + 1;
    unsigned run = (b >> 4) + 1;
    if (k + run > n) return ZIP_MSG_BAD_DECODE_TABLE;
    for (unsigned j = 0; j < run; ++j) lengths[k++] = uint8_t(len);
  }
  if (br.exhausted()) return END_OF_INPUT;
  if (k != n) return ZIP_MSG_BAD_DECODE_TABLE;

  // The lengths must fill the code space exactly, or the codes collide.
  uint32_t space = 0;
  for (unsigned s = 0; s < n; ++s) space += 1u << (16 - lengths[s]);
  if (space != 0x10000) return ZIP_MSG_BAD_DECODE_TABLE;

  // Symbols by length, shortest first, ties in symbol order; the longest
  // codes get the lowest code values.
  uint16_t order[256];
  unsigned pos = 0;
  for (unsigned len = 1; len <= 16; ++len)
    for (unsigned s = 0; s < n; ++s)
      if (lengths[s] == len) order[pos++] = uint16_t(s);
  uint16_t codes[256];
  uint32_t code = 0, step = 0;
  unsigned last_len = 0;
  for (int i = int(n) - 1; i >= 0; --i) {
    unsigned s = order[i];
    code = (code + step) & 0xFFFF;
    if (lengths[s] != last_len) {
      last_len = lengths[s];
      step = 1u << (16 - last_len);
    }
    codes[s] = uint16_t(reverse_bits(code >> (16 - last_len), last_len));
  }
  uint32_t payload[256];
  for (unsigned s = 0; s < n; ++s) payload[s] = make_entry(s, TAG_LITERAL, 0);
  if (!build_decode_table(table, capacity, root_bits, lengths, codes, payload, n))
    return ZIP_MSG_BAD_DECODE_TABLE;
  return ZIP_OK;
}

// One symbol; bits must hold the longest code (16). TAG_BAD cannot occur
// with a complete code, but is reported all the same.
inline bool decode(BitReader& br, const uint32_t* table, unsigned root_bits, unsigned* symbol) {
  unsigned consumed;
  uint32_t e = lookup_entry(table, root_bits, br.bits, &consumed);
  br.drop(consumed + entry_bits(e));
  *symbol = entry_value(e);
  return !(entry_tag(e) & TAG_BAD);
}

}  // namespace

uint16_t explode_member(ByteSource& in, ByteSink& out, uint32_t size, uint16_t flags,
                        DecoderWorkspace& ws) {
  auto& t = ws.explode;
  const bool big_window = flags & FLAG_IMPLODE_8K;
  const bool literal_tree = flags & FLAG_IMPLODE_3_TREES;
  BitReader br(in);
  uint16_t st = ZIP_OK;
  if (literal_tree) st = read_tree(br, 256, t.lit, EXPLODE_LIT_TABLE_SIZE, EXPLODE_LIT_ROOT_BITS);
  if (!st) st = read_tree(br, 64, t.len, EXPLODE_TABLE_SIZE, EXPLODE_ROOT_BITS);
  if (!st) st = read_tree(br, 64, t.dist, EXPLODE_TABLE_SIZE, EXPLODE_ROOT_BITS);
  if (st == END_OF_INPUT) return ZIP_OK;
  if (st) return st;

  const unsigned low_bits = big_window ? 7 : 6;
  const unsigned min_match = literal_tree ? 3 : 2;
  Window w;
  w.init(ws.window, WINDOW_SIZE, big_window ? 8192 : 4096, true, WINDOW_MARGIN, out);
  while (w.total() < size) {
    br.refill();
    unsigned sym;
    bool ok = true;
    if (br.take(1)) {
      if (literal_tree) ok = decode(br, t.lit, EXPLODE_LIT_ROOT_BITS, &sym);
      else sym = br.take(8);
      if (br.exhausted()) break;
      if (!ok) return ZIP_MSG_BAD_DECODE_TABLE;
      w.put(uint8_t(sym));
      continue;
    }
    unsigned low = br.take(low_bits);
    unsigned high, len;
    ok = decode(br, t.dist, EXPLODE_ROOT_BITS, &high);
    ok = decode(br, t.len, EXPLODE_ROOT_BITS, &len) && ok;
    if (len == 63) len += br.take(8);
    if (br.exhausted()) break;
    if (!ok) return ZIP_MSG_BAD_DECODE_TABLE;
    w.copy(((size_t(high) << low_bits) | low) + 1, len + min_match);
  }
  w.flush();
  return ZIP_OK;
}

}  // namespace vxr::zip
