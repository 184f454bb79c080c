// Inflate: stored, fixed-code and dynamic-code blocks of RFC 1951 into a
// 32 KB window. The hot loop keeps the bit buffer in locals, refills 64 bits
// at a time while at least 8 input bytes remain, and decodes every symbol
// through one first-level table lookup (two for long codes).
#include <cstring>
#include <initializer_list>

#include "zip/engine/decode_table.h"
#include "zip/engine/decoders.h"
#include "zip/engine/zip_messages.h"

namespace vxr::zip {

namespace {

// Internal result: the compressed data ran out; the decoder stops and the
// CRC decides.
constexpr uint16_t END_OF_INPUT = 1;

// Indexed by symbol - 257. Symbol 266 has base 13 and one extra bit, so it stands for lengths 13
// and 14.
constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol. Symbol 10 has base 33 and four extra bits, covering distances 33
// to 48.
constexpr uint16_t DIST_BASE[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the code length code's own lengths; those left off the
// end stay 0.
constexpr uint8_t CODELEN_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Payloads {
  uint32_t litlen[288];
  uint32_t dist[32];
  uint32_t codelen[19];
};

// The bit counts stay 0 because build_decode_table ORs them in. Length and distance entries carry
// only their extra-bit count as tag, so the absence of LITERAL, END and BAD is what marks a length
// in huffman_block.
constexpr Payloads make_payloads() {
  Payloads p{};
  for (uint32_t s = 0; s < 256; ++s) p.litlen[s] = make_entry(s, TAG_LITERAL, 0);
  p.litlen[256] = make_entry(0, TAG_END, 0);
  for (uint32_t s = 257; s < 286; ++s)
    p.litlen[s] = make_entry(LENGTH_BASE[s - 257], LENGTH_EXTRA[s - 257], 0);
  // These two symbols take part in the fixed code but have no meaning, so decoding one gives
  // TAG_BAD. The same holds for distances 30 and 31.
  p.litlen[286] = p.litlen[287] = make_entry(0, TAG_BAD, 0);
  for (uint32_t s = 0; s < 30; ++s) p.dist[s] = make_entry(DIST_BASE[s], DIST_EXTRA[s], 0);
  p.dist[30] = p.dist[31] = make_entry(0, TAG_BAD, 0);
  for (uint32_t s = 0; s < 19; ++s) p.codelen[s] = make_entry(s, TAG_LITERAL, 0);
  return p;
}
constexpr Payloads PAYLOADS = make_payloads();

// Canonical codes from code lengths, then the table. A set that over-fills
// the code space, or leaves part of it empty while having more than one
// code, is 67. The codes live in a temporary memory block while the table
// is built; none available is 51.
uint16_t build_canonical(uint32_t* table, size_t capacity, unsigned root_bits, const uint8_t* lengths,
                         const uint32_t* payload, unsigned n, MemoryBlocks* blocks) {
  unsigned count[16] = {};
  for (unsigned s = 0; s < n; ++s) count[lengths[s]]++;
  // Symbols without a code must not count, or the first code value computed below would be
  // shifted.
  count[0] = 0;
  int left = 1;
  unsigned codes_total = 0;
  for (unsigned len = 1; len < 16; ++len) {
    // left is the number of unassigned codes at this length. Lengths 1, 2, 2 give 2-1=1, then
    // 2-2=0, a full code; a third code of length 2 would give -1.
    left = (left << 1) - int(count[len]);
    if (left < 0) return ZIP_MSG_BAD_DECODE_TABLE;
    codes_total += count[len];
  }
  // A single code, or none at all, may leave space empty; its unused patterns become TAG_BAD.
  if (left > 0 && codes_total > 1) return ZIP_MSG_BAD_DECODE_TABLE;

  uint16_t local[320];
  uint16_t* codes = local;
  uint8_t* block = nullptr;
  if (blocks) {
    // Two bytes per code, rounded up to 16-byte paragraphs: 288 symbols take 36.
    block = blocks->alloc_block((2 * n + 15) / 16);
    if (!block) return ZIP_MSG_NO_MEMORY_EXTRACT;
    codes = reinterpret_cast<uint16_t*>(block);
  }
  unsigned next[16];
  unsigned code = 0;
  for (unsigned len = 1; len < 16; ++len) {
    // The first code of a length follows the last shorter one, extended by a zero bit. Lengths 1,
    // 2, 2 give codes 0, 10 and 11, stored bit-reversed as 0, 01 and 11.
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned s = 0; s < n; ++s)
    codes[s] = lengths[s] ? uint16_t(reverse_bits(next[lengths[s]]++, lengths[s])) : 0;
  bool ok = build_decode_table(table, capacity, root_bits, lengths, codes, payload, n);
  // Released before the result is looked at, so a failed build keeps no block.
  if (block) blocks->free_block(block);
  return ok ? ZIP_OK : ZIP_MSG_BAD_DECODE_TABLE;
}

struct FixedTables {
  uint32_t litlen[LITLEN_TABLE_SIZE];
  uint32_t dist[DIST_TABLE_SIZE];
  FixedTables() {
    uint8_t lengths[288];
    // All 288 lengths are needed to fill the code space: 152 codes of 8 bits, 112 of 9 and 24 of
    // 7. Without symbols 286 and 287 build_canonical would reject the set as incomplete.
    for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    build_canonical(litlen, LITLEN_TABLE_SIZE, LITLEN_ROOT_BITS, lengths, PAYLOADS.litlen, 288, nullptr);
    for (unsigned s = 0; s < 32; ++s) lengths[s] = 5;
    build_canonical(dist, DIST_TABLE_SIZE, DIST_ROOT_BITS, lengths, PAYLOADS.dist, 32, nullptr);
  }
};

const FixedTables& fixed_tables() {
  // Built on the first call and shared read-only by later members.
  static const FixedTables tables;
  return tables;
}

// The fixed tables are built once, but take the same temporary memory each
// time, so that a machine short of memory fails as it would building them.
uint16_t claim_fixed_table_memory(MemoryBlocks* blocks) {
  if (!blocks) return ZIP_OK;
  // One block at a time, as build_canonical would take them: 36 paragraphs, then 4.
  for (unsigned n : {288u, 32u}) {
    uint8_t* b = blocks->alloc_block((2 * n + 15) / 16);
    if (!b) return ZIP_MSG_NO_MEMORY_EXTRACT;
    blocks->free_block(b);
  }
  return ZIP_OK;
}

// Copies a stored block in two stages, since the bit reader may already hold some of its bytes.
// Leaves the reader on a byte boundary for the next block header.
uint16_t stored_block(BitReader& br, Window& w) {
  br.align();
  uint32_t len = br.take(16);
  uint32_t nlen = br.take(16);
  if (br.exhausted()) return END_OF_INPUT;
  if ((len ^ nlen) != 0xFFFF) return ZIP_MSG_BAD_DECODE_TABLE;
  // Whole bytes still in the bit buffer come first, then the pieces directly.
  while (len && br.count >= 8) {
    uint8_t b = uint8_t(br.take(8));
    if (br.exhausted()) return END_OF_INPUT;
    w.put(b);
    --len;
  }
  if (!len) return ZIP_OK;
  // Stale bits above count would otherwise be ORed with different bytes at the next refill.
  br.bits = 0;  // drop the look-ahead copy of bytes about to be taken directly
  br.count = 0;
  while (len) {
    if (br.in == br.end) {
      if (br.ended || !br.source->next_piece(br.in, br.end)) {
        // Makes later refills pad with zeros instead of asking the source again.
        br.ended = true;
        return END_OF_INPUT;
      }
      continue;
    }
    // Guarantees room, so that limit - pos below is above zero and the copy advances.
    if (w.pos >= w.limit) w.slide();
    size_t n = len;
    if (n > size_t(br.end - br.in)) n = size_t(br.end - br.in);
    if (n > w.limit - w.pos) n = w.limit - w.pos;
    std::memcpy(w.buf + w.pos, br.in, n);
    w.pos += n;
    br.in += n;
    len -= uint32_t(n);
  }
  return ZIP_OK;
}

// Reads the code length code, uses it to decode the literal/length and distance lengths, and
// builds both tables in ws.inflate. Its code length table is done with before the other two are
// built.
uint16_t read_dynamic_tables(BitReader& br, DecoderWorkspace& ws, MemoryBlocks* blocks) {
  auto& t = ws.inflate;
  br.refill();
  unsigned hlit = br.take(5) + 257;
  unsigned hdist = br.take(5) + 1;
  unsigned hclen = br.take(4) + 4;
  if (br.exhausted()) return END_OF_INPUT;
  // The 5-bit fields can express up to 288 and 32, but the last two symbols of each alphabet are
  // not allowed here. The sum is then at most 316, within lengths[320].
  if (hlit > 286 || hdist > 30) return ZIP_MSG_BAD_DECODE_TABLE;
  uint8_t cl_lengths[19] = {};
  br.refill();
  for (unsigned i = 0; i < hclen; ++i) cl_lengths[CODELEN_ORDER[i]] = uint8_t(br.take(3));
  if (br.exhausted()) return END_OF_INPUT;
  // These lengths are 3-bit numbers, at most 7, so the first level alone holds every code and no
  // second-level space is needed.
  uint16_t st = build_canonical(t.codelen, 1u << CODELEN_ROOT_BITS, CODELEN_ROOT_BITS, cl_lengths,
                                PAYLOADS.codelen, 19, blocks);
  if (st) return st;

  // Both sets form one sequence, so a repeat may run from the literal/length part into the
  // distances.
  const unsigned total = hlit + hdist;
  unsigned i = 0;
  while (i < total) {
    br.refill();
    uint32_t e = t.codelen[br.peek(CODELEN_ROOT_BITS)];
    br.drop(entry_bits(e));
    // Checked before the tag, so that cut-off input ends quietly rather than as a bad table.
    if (br.exhausted()) return END_OF_INPUT;
    if (entry_tag(e) & TAG_BAD) return ZIP_MSG_BAD_DECODE_TABLE;
    unsigned sym = entry_value(e);
    if (sym < 16) {
      t.lengths[i++] = uint8_t(sym);
      continue;
    }
    unsigned repeat;
    uint8_t value = 0;
    if (sym == 16) {
      if (i == 0) return ZIP_MSG_BAD_DECODE_TABLE;
      value = t.lengths[i - 1];
      repeat = 3 + br.take(2);
    } else if (sym == 17) {
      repeat = 3 + br.take(3);
    } else {
      repeat = 11 + br.take(7);
    }
    if (br.exhausted()) return END_OF_INPUT;
    // Must precede the memset, which would otherwise write past the announced lengths.
    if (i + repeat > total) return ZIP_MSG_BAD_DECODE_TABLE;
    std::memset(t.lengths + i, value, repeat);
    i += repeat;
  }
  if (t.lengths[256] == 0) return ZIP_MSG_BAD_DECODE_TABLE;  // a block that cannot end
  st = build_canonical(t.litlen, LITLEN_TABLE_SIZE, LITLEN_ROOT_BITS, t.lengths, PAYLOADS.litlen, hlit,
                       blocks);
  if (st) return st;
  return build_canonical(t.dist, DIST_TABLE_SIZE, DIST_ROOT_BITS, t.lengths + hlit, PAYLOADS.dist, hdist,
                         blocks);
}

constexpr uint32_t LITLEN_MASK = (1u << LITLEN_ROOT_BITS) - 1;
constexpr uint32_t DIST_MASK = (1u << DIST_ROOT_BITS) - 1;

// Decodes symbols until the end-of-block code, an error or the end of input. Reader and window
// state is copied into locals, and each way out calls save first, so the next block continues from
// the right bit and output position.
uint16_t huffman_block(BitReader& br, Window& w, const uint32_t* lit, const uint32_t* dist) {
  uint64_t bits = br.bits;
  unsigned count = br.count;
  const uint8_t* in = br.in;
  const uint8_t* end = br.end;
  // Zero bytes that refill_slow made up sit at the top of the buffer, so count below pad_bits
  // means that some of them were consumed.
  uint64_t pad_bits = uint64_t(br.padding) * 8;
  uint8_t* const buf = w.buf;
  size_t pos = w.pos;
  const size_t limit = w.limit;

  auto save = [&] {
    br.bits = bits;
    br.count = count;
    br.in = in;
    br.end = end;
    w.pos = pos;
  };
  // buf and limit are not reloaded: the loop relies on slide changing only the position.
  auto load = [&] {
    bits = br.bits;
    count = br.count;
    in = br.in;
    end = br.end;
    pad_bits = uint64_t(br.padding) * 8;
    pos = w.pos;
  };

  for (;;) {
    if (end - in >= 8) {
      // Loads eight bytes but counts only the whole ones that fit. With count 13, in moves 6 bytes
      // and count becomes 61; the surplus bits equal the bytes read next, so ORing them in again
      // does no harm.
      bits |= load64le(in) << count;
      in += (63 - count) >> 3;
      count |= 56;
    } else {
      save();
      br.refill_slow();
      load();
    }
    // Checked once per turn, so a turn may write past limit: up to 258 bytes of match plus 7 of
    // copy overrun, which the window margin must absorb.
    if (pos >= limit) {
      save();
      w.slide();
      load();
    }

    uint32_t e = lit[bits & LITLEN_MASK];
    if (e & (TAG_SUB << 8)) {
      bits >>= LITLEN_ROOT_BITS;
      count -= LITLEN_ROOT_BITS;
      e = lit[entry_value(e) + (bits & ((1u << entry_extra(e)) - 1))];
    }
    bits >>= entry_bits(e);
    count -= entry_bits(e);
    if (count < pad_bits) break;  // the code ran into made-up bits

    if (e & (TAG_LITERAL << 8)) {
      buf[pos++] = uint8_t(entry_value(e));
      // A second literal often fits in what is left of the buffer.
      e = lit[bits & LITLEN_MASK];
      // Needs a first-level literal made wholly of real bits; anything else is left unconsumed for
      // the next turn, after a refill.
      if ((e & ((TAG_LITERAL | TAG_SUB) << 8)) == (TAG_LITERAL << 8) && count >= pad_bits + entry_bits(e)) {
        bits >>= entry_bits(e);
        count -= entry_bits(e);
        buf[pos++] = uint8_t(entry_value(e));
      }
      continue;
    }
    if (e & ((TAG_END | TAG_BAD) << 8)) {
      save();
      return (e & (TAG_END << 8)) ? ZIP_OK : ZIP_MSG_BAD_DECODE_TABLE;
    }

    // No refill is needed before the distance: 15 + 5 bits for the length and 15 + 13 for the
    // distance make 48, and each turn starts with at least 56.
    unsigned extra = entry_extra(e);
    uint32_t len = entry_value(e) + uint32_t(bits & ((1u << extra) - 1));
    bits >>= extra;
    count -= extra;

    e = dist[bits & DIST_MASK];
    if (e & (TAG_SUB << 8)) {
      bits >>= DIST_ROOT_BITS;
      count -= DIST_ROOT_BITS;
      e = dist[entry_value(e) + (bits & ((1u << entry_extra(e)) - 1))];
    }
    bits >>= entry_bits(e);
    count -= entry_bits(e);
    extra = entry_extra(e);
    uint32_t d = entry_value(e) + uint32_t(bits & ((1u << extra) - 1));
    bits >>= extra;
    count -= extra;
    // Comes before the tag and range checks, because a distance read from padding says nothing
    // about the data.
    if (count < pad_bits) break;
    if (e & (TAG_BAD << 8)) {
      save();
      return ZIP_MSG_BAD_DECODE_TABLE;
    }
    if (d > pos) {  // before the start of the member's output
      save();
      return ZIP_MSG_BAD_DECODE_TABLE;
    }

    uint8_t* dst = buf + pos;
    const uint8_t* src = dst - d;
    pos += len;
    // At distance 8 or more each 8-byte chunk reads only finished bytes. The last chunk may write
    // up to 7 bytes too many; pos excludes them, so later output overwrites them.
    if (d >= 8) {
      uint8_t* stop = dst + len;
      do {
        std::memcpy(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < stop);
    } else if (d == 1) {
      std::memset(dst, *src, len);
    } else {
      // Source and target overlap, and byte order repeats the pattern: distance 3 after abc with
      // length 6 yields abcabc.
      for (uint32_t k = 0; k < len; ++k) dst[k] = src[k];
    }
  }
  save();
  return END_OF_INPUT;
}

}  // namespace

// Runs the blocks in turn over one BitReader and one Window, so matches can reach back into
// earlier blocks.
uint16_t inflate_member(ByteSource& in, ByteSink& out, MemoryBlocks* blocks, DecoderWorkspace& ws) {
  BitReader br(in);
  Window w;
  w.init(ws.window, WINDOW_SIZE, WINDOW_HISTORY, false, WINDOW_MARGIN, out);
  const FixedTables& fixed = fixed_tables();
  for (;;) {
    br.refill();
    unsigned final_block = br.take(1);
    unsigned type = br.take(2);
    if (br.exhausted()) break;
    uint16_t st;
    switch (type) {
      case 0:
        st = stored_block(br, w);
        break;
      case 1:
        st = claim_fixed_table_memory(blocks);
        if (!st) st = huffman_block(br, w, fixed.litlen, fixed.dist);
        break;
      case 2:
        st = read_dynamic_tables(br, ws, blocks);
        if (!st) st = huffman_block(br, w, ws.inflate.litlen, ws.inflate.dist);
        break;
      default:
        st = ZIP_MSG_BAD_DECODE_TABLE;
        break;
    }
    // Cut-off input still flushes what was decoded and returns 0, whereas an error returns at
    // once, without the final flush.
    if (st == END_OF_INPUT) break;
    if (st) return st;
    if (final_block) break;
  }
  w.flush();
  return ZIP_OK;
}

}  // namespace vxr::zip
