#include <cstring>

#include "zip/deflate/deflate_work.h"

namespace vxr::deflate {
namespace {

// Reads until the buffer holds target or the file has ended.
void fill(Window& w, uint32_t target) {
  while (w.have < target && !w.input_done) {
    if (target - w.origin > BUFFER_BYTES) {
      std::memmove(w.buf, w.at(w.base), w.have - w.base);
      w.origin = w.base;
    }
    uint64_t want = BUFFER_BYTES - (w.have - w.origin);
    if (want > w.remaining) want = w.remaining;
    if (want == 0) {
      w.input_done = true;
      break;
    }
    long got = w.in->read(w.buf + (w.have - w.origin), size_t(want));
    if (got < 0) w.status = int(got);
    if (got <= 0) {
      w.input_done = true;
      break;
    }
    if (uint64_t(got) > want) got = long(want);  // never trust an input past what was asked
    w.have += uint32_t(got);
    w.remaining -= uint64_t(got);
  }
  // One byte past the window tells whether the file goes on.
  w.more = w.have > w.base + WINDOW_BYTES;
  w.end = w.more ? w.base + WINDOW_BYTES : w.have;
  w.limit = w.more ? w.end - MAX_MATCH : w.end;
  w.bytes_read = w.slid + (w.end - w.base);
}

void insert_hashes(DeflateWork& w) {
  if (w.win.end < w.win.base + 2) return;
  const uint32_t upto = w.win.end - 2;
  const uint8_t* s = w.win.at(w.inserted);
  // Locals, so that the stores into the tables need not reload them.
  uint32_t* head = w.head;
  uint32_t* fine_head = w.fine_head;
  uint16_t* delta = w.delta;
  FineLink* fine = w.fine;
  uint16_t* hash_count = w.hash_count;
  for (uint32_t j = w.inserted; j < upto; ++j, ++s) {
    const unsigned h = hash3(s);
    const unsigned f = fine_hash3(s, h);
    const uint32_t r = j & RING_MASK;
    const uint32_t d = j - head[h];
    const uint32_t fd = j - fine_head[f];
    head[h] = j;
    fine_head[f] = j;
    delta[r] = d < LINK_RING ? uint16_t(d) : 0;
    fine[r] = FineLink{fd < LINK_RING ? uint16_t(fd) : uint16_t(0), ++hash_count[h]};
  }
  if (upto > w.inserted) w.inserted = upto;
}

void rebase(DeflateWork& w, uint32_t& pos) {
  Window& v = w.win;
  v.origin -= REBASE_BY;
  v.base -= REBASE_BY;
  v.end -= REBASE_BY;
  v.limit -= REBASE_BY;
  v.have -= REBASE_BY;
  v.rebased += REBASE_BY;
  w.inserted -= REBASE_BY;
  pos -= REBASE_BY;
  auto lower = [](uint32_t& x) { x = x > REBASE_BY ? x - REBASE_BY : 0; };
  for (auto& h : w.head) lower(h);
  for (auto& h : w.fine_head) lower(h);
  for (auto& b : w.buckets) lower(b[0]), lower(b[1]);
}

}  // namespace

int window_begin(DeflateWork& w, DeflateInput& in, uint64_t file_size, uint32_t step, bool chains) {
  Window& v = w.win;
  v.in = &in;
  v.buf = w.buffer;
  // A file's positions start past the last file's, far enough that no link
  // reaches back into it, so the large fine table needs no clearing between
  // files; it is cleared when the positions start over.
  uint32_t start = v.have + LINK_RING;
  if (!w.fine_heads_valid || v.have == 0 || start >= REBASE_BY) {
    std::memset(w.fine_head, 0, sizeof w.fine_head);
    w.fine_heads_valid = true;
    start = POS_START;
  }
  v.origin = v.base = v.have = v.start = start;
  v.step = step;
  v.input_done = false;
  v.status = 0;
  v.remaining = file_size;
  v.slid = 0;
  v.rebased = 0;
  w.chains = chains;
  w.inserted = start;
  if (chains) std::memset(w.head, 0, sizeof w.head);
  else std::memset(w.buckets, 0, sizeof w.buckets);
  fill(v, v.base + WINDOW_BYTES + 1);
  if (chains) insert_hashes(w);
  return v.status;
}

int window_slide(DeflateWork& w, uint32_t& pos) {
  Window& v = w.win;
  v.base += v.step;
  v.slid += v.step;
  fill(v, v.base + WINDOW_BYTES + 1);
  if (v.base >= REBASE_AT) rebase(w, pos);
  if (w.chains) insert_hashes(w);
  return v.status;
}

}  // namespace vxr::deflate
