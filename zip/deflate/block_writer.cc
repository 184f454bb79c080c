/*
 * Collects the parser's tokens into sub-blocks and writes them as Deflate blocks. After begin, the
 * parser adds tokens and calls end_sub_block whenever an add returns true; finish then writes the
 * last block. Closed sub-blocks gather in a store, which emit_block writes out once it is full or,
 * at the maximum level, once the data changes character. After each block update_limit resets the
 * distance limit for three-byte matches, which the chain parser reads back, so the output so far
 * steers later matching.
 */
#include "zip/deflate/block_writer.h"

#include <cstring>

#include "zip/deflate/huffman.h"

namespace vxr::deflate {
namespace {

// Compared with the input bytes a block covers, not its tokens: without a size estimate, 299 bytes
// use the fixed code and 300 a dynamic one.
constexpr unsigned SMALLEST_DYNAMIC = 300;

// All 288 literal lengths take part although 286 and 287 are never sent; without them the 9-bit
// codes would shift and decoders would read other symbols.
struct FixedCode {
  uint8_t lit_len[288];
  uint16_t lit_code[288];
  uint8_t dist_len[30];
  uint16_t dist_code[30];
  FixedCode() {
    for (unsigned s = 0; s < 288; ++s) lit_len[s] = uint8_t(fixed_lit_length(s));
    assign_codes(lit_len, 288, lit_code);
    for (unsigned d = 0; d < 30; ++d) dist_len[d] = 5;
    assign_codes(dist_len, 30, dist_code);
  }
};
const FixedCode FIXED;

// The code lengths of a dynamic block and how they are sent.
struct DynamicCode {
  uint8_t lit_len[LIT_CODES];
  uint16_t lit_code[LIT_CODES];
  uint8_t dist_len[DIST_CODES];
  uint16_t dist_code[DIST_CODES];
  uint8_t cl_len[CL_CODES];
  uint16_t cl_code[CL_CODES];
  unsigned hlit, hdist, hclen;
  LengthItem item[LIT_CODES + DIST_CODES];  // the lengths as sent
  unsigned items;
  uint64_t header_bits;  // HLIT, HDIST, HCLEN, the code-length code and the lengths
  uint64_t data_bits;    // every token and the end-of-block code
};

unsigned rep_extra_bits(unsigned sym) {
  return sym == REP_PREV ? 2 : sym == REP_ZERO_SHORT ? 3 : sym == REP_ZERO_LONG ? 7 : 0;
}

// Works out the bit count before anything is written, so emit_block can still choose a stored
// block. lf must already count the end-of-block symbol.
void build_dynamic(DynamicCode& d, const uint32_t* lf, const uint32_t* df) {
  build_lengths(lf, LIT_CODES, MAX_CODE_BITS, d.lit_len);
  build_lengths(df, DIST_CODES, MAX_CODE_BITS, d.dist_len);
  // Trims unused codes from the end, but keeps 257 literal codes and 1 distance code, because the
  // header sends these counts less 257 and less 1.
  d.hlit = LIT_CODES;
  while (d.hlit > 257 && lf[d.hlit - 1] == 0) --d.hlit;
  d.hdist = DIST_CODES;
  while (d.hdist > 1 && df[d.hdist - 1] == 0) --d.hdist;

  uint8_t seq[LIT_CODES + DIST_CODES];
  std::memcpy(seq, d.lit_len, d.hlit);
  std::memcpy(seq + d.hlit, d.dist_len, d.hdist);
  d.items = run_length_code(seq, d.hlit + d.hdist, d.item);

  uint32_t cf[CL_CODES] = {};
  for (unsigned i = 0; i < d.items; ++i) cf[d.item[i].sym]++;
  build_lengths(cf, CL_CODES, MAX_CL_BITS, d.cl_len);
  assign_codes(d.cl_len, CL_CODES, d.cl_code);
  d.hclen = CL_CODES;
  while (d.hclen > 4 && d.cl_len[CL_ORDER[d.hclen - 1]] == 0) --d.hclen;
  assign_codes(d.lit_len, LIT_CODES, d.lit_code);
  assign_codes(d.dist_len, DIST_CODES, d.dist_code);

  uint64_t h = 5 + 5 + 4 + 3 * d.hclen;
  for (unsigned i = 0; i < d.items; ++i) h += d.cl_len[d.item[i].sym] + rep_extra_bits(d.item[i].sym);
  d.header_bits = h;
  uint64_t b = 0;
  for (unsigned s = 0; s < LIT_CODES; ++s) {
    b += uint64_t(lf[s]) * d.lit_len[s];
    if (s > END_OF_BLOCK) b += uint64_t(lf[s]) * LEN_EXTRA[s - 257];
  }
  for (unsigned s = 0; s < DIST_CODES; ++s) b += uint64_t(df[s]) * (d.dist_len[s] + DIST_EXTRA[s]);
  d.data_bits = b;
}

}  // namespace

void BlockWriter::begin(DeflateLevel level, bool text, uint64_t file_size, BitOutput* out,
                        const uint64_t* bytes_read, DeflateTrace* trace) {
  level_ = level;
  text_ = text;
  out_ = out;
  bytes_read_ = bytes_read;
  trace_ = trace;
  ntok_ = sub_start_ = sub_bytes_ = 0;
  group_ = 0;
  sub_lit_ = sub_matched_ = sub_matches_ = 0;
  store_ = Counts{};
  store_subs_ = 0;
  prev_lit_ = prev_matched_ = 0;
  // First guesses for the farthest distance at which a three-byte match is taken, used until a
  // written block gives a measured ratio.
  if (!text) three_limit_ = 16384;
  else if (level == DeflateLevel::FAST) three_limit_ = 1024;
  else three_limit_ = file_size < 16384 ? 512 : 256;
}

void BlockWriter::close_sub_block() {
  store_.literals += sub_lit_;
  store_.matched += sub_matched_;
  store_.matches += sub_matches_;
  store_subs_++;
  prev_lit_ = sub_lit_;
  prev_matched_ = sub_matched_;
  sub_start_ = ntok_;
  sub_bytes_ = 0;
  group_ = 0;
  sub_lit_ = sub_matched_ = sub_matches_ = 0;
}

void BlockWriter::end_sub_block(const uint8_t* data_end) {
  if (trace_) trace_->sub_block(sub_lit_, sub_matched_, sub_bytes_);
  // The prev_ counts outlive an emitted block, so they are compared only while the store holds the
  // sub-block they describe.
  if (level_ == DeflateLevel::MAXIMUM && store_subs_ > 0) {
    // A sub-block whose mix of literals and matches differs sharply from the
    // one before starts a block of its own, so each gets codes that fit it.
    uint64_t l1 = sub_lit_, m1 = sub_matched_, l0 = prev_lit_, m0 = prev_matched_;
    // Literals and matched bytes must move in opposite directions, each by more than 7/4. Going
    // from 1000 literals and 7000 matched to 2000 and 3000 gives 21000 < 28000 and 8000 > 7000, so
    // they differ.
    bool differs = (7 * m1 < 4 * m0 && 4 * l1 > 7 * l0) || (4 * m1 > 7 * m0 && 7 * l1 < 4 * l0);
    if (differs && m1 > l1 / 32) {
      emit_block(sub_start_, store_, store_subs_, false, true, data_end - (sub_lit_ + sub_matched_));
      // The new tokens move to the front and become the emptied store's first sub-block when
      // close_sub_block runs below.
      std::memmove(tokens_, tokens_ + sub_start_, (ntok_ - sub_start_) * sizeof tokens_[0]);
      ntok_ -= sub_start_;
      sub_start_ = 0;
      store_ = Counts{};
      store_subs_ = 0;
    }
  }
  close_sub_block();
  if (store_subs_ == STORE_SUB_BLOCKS) {
    emit_block(ntok_, store_, store_subs_, false, false, data_end);
    ntok_ = sub_start_ = 0;
    store_ = Counts{};
    store_subs_ = 0;
  }
}

// Writes a block even when no tokens are left, because the stream must end with one that has the
// final bit. For an empty file at the fast level that is 3 header bits and the 7-bit end code.
void BlockWriter::finish(const uint8_t* data_end) {
  unsigned subs = store_subs_;
  if (ntok_ > sub_start_) {
    if (trace_) trace_->sub_block(sub_lit_, sub_matched_, sub_bytes_);
    ++subs;
  }
  Counts all = store_;
  all.literals += sub_lit_;
  all.matched += sub_matched_;
  all.matches += sub_matches_;
  emit_block(ntok_, all, subs, true, false, data_end);
  ntok_ = sub_start_ = 0;
}

void BlockWriter::emit_block(uint32_t ntok, const Counts& c, unsigned subs, bool final, bool split,
                             const uint8_t* data_end) {
  const uint32_t n = c.literals + c.matched;
  const uint64_t bit_start = out_->bit_position();

  uint32_t lf[LIT_CODES] = {}, df[DIST_CODES] = {};
  for (uint32_t i = 0; i < ntok; ++i) {
    // A literal is its bare byte and indexes lf directly. A match of length 5 at distance 100 is
    // 0x80006302: 2 for 5 - 3 and 0x63 for 100 - 1.
    uint32_t t = tokens_[i];
    if (!(t & MATCH_BIT)) {
      lf[t]++;
    } else {
      lf[257 + LEN_CODE[t & 0xFF]]++;
      df[dist_code(((t >> 8) & 0x7FFF) + 1)]++;
    }
  }
  lf[END_OF_BLOCK] = 1;

  // When plain is set, the comparison with a stored block is skipped. At the normal level, 6400
  // literals need at least two matches covering 100 bytes.
  bool plain;
  if (level_ == DeflateLevel::FAST || level_ == DeflateLevel::SUPER_FAST) plain = true;
  else if (level_ == DeflateLevel::MAXIMUM) plain = c.matches >= 4 && c.matched >= c.literals / 32;
  else plain = c.matches >= 2 && c.matched >= c.literals / 64;

  DynamicCode dyn;
  BlockType type;
  uint32_t estimate = 0;
  if (plain) {
    type = n >= SMALLEST_DYNAMIC ? BlockType::DYNAMIC : BlockType::FIXED;
    if (type == BlockType::DYNAMIC) build_dynamic(dyn, lf, df);
  } else {
    build_dynamic(dyn, lf, df);
    // The 10 is the 3-bit block header plus 7 to round up to whole bytes. With n = 1000, an
    // estimate of 1031 stays dynamic and 1032 is stored.
    estimate = uint32_t((dyn.header_bits + dyn.data_bits + 10) / 8);
    type = estimate >= uint64_t(n) + 32 ? BlockType::STORED : BlockType::DYNAMIC;
  }

  if (type == BlockType::STORED) {
    write_stored(data_end - n, n, final);
  } else if (type == BlockType::FIXED) {
    out_->put((final ? 1u : 0u) | (1u << 1), 3);
    write_tokens(ntok, FIXED.lit_len, FIXED.lit_code, FIXED.dist_len, FIXED.dist_code);
  } else {
    out_->put((final ? 1u : 0u) | (2u << 1), 3);
    out_->put(dyn.hlit - 257, 5);
    out_->put(dyn.hdist - 1, 5);
    out_->put(dyn.hclen - 4, 4);
    for (unsigned i = 0; i < dyn.hclen; ++i) out_->put(dyn.cl_len[CL_ORDER[i]], 3);
    for (unsigned i = 0; i < dyn.items; ++i) {
      const LengthItem& it = dyn.item[i];
      out_->put(dyn.cl_code[it.sym], dyn.cl_len[it.sym]);
      if (it.sym == REP_PREV) out_->put(it.rep - 3u, 2);
      else if (it.sym == REP_ZERO_SHORT) out_->put(it.rep - 3u, 3);
      else if (it.sym == REP_ZERO_LONG) out_->put(it.rep - 11u, 7);
    }
    write_tokens(ntok, dyn.lit_len, dyn.lit_code, dyn.dist_len, dyn.dist_code);
  }

  // Runs after the block is written so that its bytes count, and before the trace, which reports
  // the new limit.
  update_limit();

  if (trace_) {
    BlockInfo info{};
    info.type = type;
    info.final = final;
    info.early_split = split;
    info.sub_blocks = subs;
    info.literals = c.literals;
    info.matched = c.matched;
    info.matches = c.matches;
    info.estimate = estimate;
    info.three_byte_limit = three_limit_;
    info.bytes_read = *bytes_read_;
    info.bit_start = bit_start;
    info.bit_end = out_->bit_position();
    if (type == BlockType::DYNAMIC) {
      info.hlit = uint16_t(dyn.hlit);
      info.hdist = uint16_t(dyn.hdist);
      info.hclen = uint16_t(dyn.hclen);
      std::memcpy(info.lit_lengths, dyn.lit_len, sizeof info.lit_lengths);
      std::memcpy(info.dist_lengths, dyn.dist_len, sizeof info.dist_lengths);
      std::memcpy(info.cl_lengths, dyn.cl_len, sizeof info.cl_lengths);
    }
    trace_->block(info);
  }
}

// n fits the 16-bit length field because only blocks with few matches come here: at most 20355
// tokens and under 1000 matched bytes. The window must still hold those n bytes.
void BlockWriter::write_stored(const uint8_t* data, uint32_t n, bool final) {
  out_->put(final ? 1u : 0u, 3);
  out_->align();
  out_->put((n & 0xFFFF) | ((~n & 0xFFFF) << 16), 32);
  out_->put_bytes(data, n);
}

void BlockWriter::write_tokens(uint32_t ntok, const uint8_t* lit_len, const uint16_t* lit_code,
                               const uint8_t* dist_len, const uint16_t* dist_code_of) {
  BitOutput& o = *out_;
  for (uint32_t i = 0; i < ntok; ++i) {
    uint32_t t = tokens_[i];
    if (!(t & MATCH_BIT)) {
      o.put(lit_code[t], lit_len[t]);
      continue;
    }
    unsigned lm = t & 0xFF;
    unsigned lc = LEN_CODE[lm];
    unsigned ls = 257 + lc;
    // The extra bits sit above the code in a single put. Length 12 has base 11 and sends extra bit
    // 1. Even a 15-bit code with 13 extra distance bits stays within put's 32.
    o.put(lit_code[ls] | ((lm + 3 - LEN_BASE[lc]) << lit_len[ls]), lit_len[ls] + LEN_EXTRA[lc]);
    unsigned dist = ((t >> 8) & 0x7FFF) + 1;
    unsigned dc = dist_code(dist);
    o.put(dist_code_of[dc] | ((dist - DIST_BASE[dc]) << dist_len[dc]), dist_len[dc] + DIST_EXTRA[dc]);
  }
  o.put(lit_code[END_OF_BLOCK], lit_len[END_OF_BLOCK]);
}

void BlockWriter::update_limit() {
  // The saving so far in percent, in the 32-bit arithmetic the limit was
  // designed around: large sizes are scaled down so that 100 x C fits.
  uint64_t c = out_->finished_bytes(), r = *bytes_read_;
  if (c > 42949672u) {
    c /= 128;
    r /= 128;
  }
  unsigned p = 0;
  if (r) {
    uint64_t q = 100 * c / r;
    p = q >= 100 ? 0 : unsigned(100 - q);
  }
  // The better the compression, the nearer a three-byte match must be. With c = 400 and r = 1000,
  // p is 60, which gives 1 << 8 = 256 for text and 1 << 14 = 16384 otherwise.
  three_limit_ = text_ ? 1u << (12 - 7 * p / 100) : 1u << (15 - 3 * p / 100);
}

}  // namespace vxr::deflate
